// "Save as": what stands at the name the file will have is looked at before anything is asked, a
// regular file is replaced only where the program asks and is told so, and every refusal or
// failure names the file and says why.
#include "platform/dialogs.h"
#include "platform/message_text.h"
#include "platform/save_as.h"
#include "platform/save_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include <gtest/gtest.h>

using namespace platform;

namespace {

const QString kTitle = QStringLiteral("Program testowy");
const QString kFailed = QStringLiteral("Nie można zapisać pliku.");

// A folder with a node of each kind that may stand where the technician wants a file, each under
// the name the file would have (".cfg").
class SaveAsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        put("stary.cfg", "stary");
        put("nowy", "zwykły plik bez rozszerzenia");
        put("fifo", "zwykły plik bez rozszerzenia");
        ASSERT_EQ(::mkfifo(name("fifo.cfg").constData(), 0600), 0);
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.cfg")));
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), path("urzadzenie.cfg")));
        ASSERT_TRUE(QFile::link(path("nigdzie"), path("donikad.cfg")));
        ASSERT_TRUE(QFile::link(path("stary.cfg"), path("dowiazanie.cfg")));
        // A socket, as a program listening on it leaves it.
        m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(m_socket, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray socketName = name("gniazdo.cfg");
        ASSERT_LT(std::size_t(socketName.size()), sizeof address.sun_path);
        std::memcpy(address.sun_path, socketName.constData(), std::size_t(socketName.size()));
        ASSERT_EQ(::bind(m_socket, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    }
    void TearDown() override
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }

    QString path(const QString &n) const { return dir.filePath(n); }
    QByteArray name(const QString &n) const { return QFile::encodeName(path(n)); }
    void put(const QString &n, const QByteArray &bytes) const
    {
        QFile f(path(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray bytesOf(const QString &p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<nieczytelny>");
    }
    static mode_t typeOf(const QString &p)
    {
        struct stat st
        {
        };
        return ::lstat(QFile::encodeName(p).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
    }

    // The request of a program whose files end in ".cfg".
    SaveAsRequest request(bool ask) const
    {
        SaveAsRequest r;
        r.caption = QStringLiteral("Zapisz plik");
        r.folder = dir.path();
        r.filter = QStringLiteral("Pliki (*.cfg)");
        r.finalName = [](const QString &chosen) {
            return QFileInfo(chosen).suffix().isEmpty() ? chosen + QStringLiteral(".cfg") : chosen;
        };
        r.askBeforeOverwrite = ask;
        r.title = kTitle;
        r.failedText = kFailed;
        r.write = [](const QString &p, QString *error) { return writeFileAtomically(p, "nowy", error); };
        return r;
    }

    QTemporaryDir dir;
    int m_socket = -1;
};

struct Row
{
    const char *label;
    QString chosen;            // what the dialog answers; empty: cancelled
    bool ask;                  // whether the program asks before replacing a file
    std::optional<int> answer; // to the overwrite question, when it is asked
    QString written;           // the file written; empty: none
    QString why;               // why none was
    QString said;              // what the error box says after its first line; empty: no box
};

TEST_F(SaveAsTest, WhatStandsAtTheNameDecidesWhatIsAskedAndSaid)
{
    const auto refused = [this](const char *file, const QString &what) {
        return QStringLiteral("%1: %2; pozostawiono go bez zmian").arg(quotedPath(path(file)), what);
    };
    const QString notRegular = QStringLiteral("to jest %1, nie zwykły plik");
    const QString fifo = refused("fifo.cfg", notRegular.arg(QStringLiteral("potok (FIFO)")));
    const QString folder = refused("folder.cfg", notRegular.arg(QStringLiteral("folder")));
    const QString socket = refused("gniazdo.cfg", notRegular.arg(QStringLiteral("gniazdo")));
    const QString device = refused(
        "urzadzenie.cfg",
        QStringLiteral("to dowiązanie symboliczne do „/dev/null”, a to jest urządzenie, nie zwykły plik"));
    const QString dangling =
        refused("donikad.cfg", QStringLiteral("to dowiązanie symboliczne do %1, który nie istnieje")
                                   .arg(quotedPath(path("nigdzie"))));
    // QSaveFile asks the folder for a file without a name first: a user is refused that (no
    // permission), root is told there is nothing to make there.
    const QString uncreatable =
        QStringLiteral("„/proc/nowy.cfg”: w folderze „/proc” nie można utworzyć pliku%1")
            .arg(::geteuid() == 0 ? QString() : QStringLiteral(" (brak uprawnień)"));
    const QString noFolder = QStringLiteral("%1: folder %2 nie istnieje")
                                 .arg(quotedPath(path("brak/nowy.cfg")), quotedPath(path("brak")));
    const QString declined =
        QStringLiteral("nie zgodzono się nadpisać pliku %1").arg(quotedPath(path("stary.cfg")));

    const Row rows[] = {
        {"cancelled", {}, true, {}, {}, QStringLiteral("nie wybrano pliku"), {}},
        // A regular file has the name as chosen, the name with its extension is free: nothing asked.
        {"new file, extension added", path("nowy"), true, {}, path("nowy.cfg"), {}, {}},
        {"regular file overwritten", path("stary.cfg"), true, mrYes, path("stary.cfg"), {}, {}},
        {"regular file kept", path("stary"), true, mrNo, {}, declined, {}},
        {"regular file replaced unasked", path("stary.cfg"), false, {}, path("stary.cfg"), {}, {}},
        {"link to a regular file", path("dowiazanie.cfg"), true, mrYes, path("dowiazanie.cfg"), {}, {}},
        {"FIFO at the final name", path("fifo"), true, {}, {}, fifo, fifo},
        {"FIFO, not asked anyway", path("fifo.cfg"), false, {}, {}, fifo, fifo},
        {"folder", path("folder.cfg"), true, {}, {}, folder, folder},
        {"socket", path("gniazdo"), true, {}, {}, socket, socket},
        {"link to a device", path("urzadzenie"), true, {}, {}, device, device},
        {"dangling link", path("donikad.cfg"), true, {}, {}, dangling, dangling},
        {"file that cannot be made", QStringLiteral("/proc/nowy"), true, {}, {}, uncreatable, uncreatable},
        {"missing folder", path("brak/nowy"), true, {}, {}, noFolder, noFolder},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        put("stary.cfg", "stary");
        QFile::remove(path("nowy.cfg"));
        const mode_t before = typeOf(row.chosen.isEmpty() ? QString() : request(true).finalName(row.chosen));

        DialogRecorder dialogs;
        if (!row.chosen.isEmpty())
            dialogs.fileAnswers = {row.chosen};
        if (row.answer)
            dialogs.messageAnswers = {*row.answer};
        const SavedAs saved = saveAs(request(row.ask));

        EXPECT_EQ(saved.path, row.written);
        EXPECT_EQ(saved.saved(), !row.written.isEmpty());
        EXPECT_EQ(saved.why, row.why);
        const QList<DialogRecorder::Entry> &entries = dialogs.entries();
        ASSERT_FALSE(entries.isEmpty());
        EXPECT_EQ(entries.first().type, DialogRecorder::Type::SaveFile);
        EXPECT_EQ(entries.first().folder, dir.path());
        QList<DialogRecorder::Entry> boxes = entries.mid(1);
        if (row.answer) {
            ASSERT_FALSE(boxes.isEmpty());
            const DialogRecorder::Entry question = boxes.takeFirst();
            // It names the file it would replace: the name the file will have, a link as it is named.
            EXPECT_EQ(question.text, QStringLiteral("Plik „%1” już istnieje. Czy go nadpisać?")
                                         .arg(request(true).finalName(row.chosen)));
            EXPECT_EQ(question.kind, MsgKind::Warning);
            EXPECT_EQ(question.buttons, mbYes | mbNo);
            EXPECT_EQ(question.defaultButton, mbNo);
            EXPECT_EQ(question.caption, kTitle);
        }
        if (row.said.isEmpty()) {
            EXPECT_TRUE(boxes.isEmpty()) << boxes.value(0).text.toStdString();
        } else {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0].text, kFailed + u'\n' + row.said + u'.');
            EXPECT_EQ(boxes[0].kind, MsgKind::Error);
            EXPECT_EQ(boxes[0].caption, kTitle);
        }

        if (!row.written.isEmpty()) {
            EXPECT_EQ(bytesOf(row.written), QByteArray("nowy"));
            EXPECT_EQ(typeOf(row.written), before ? before : mode_t(S_IFREG)); // a link stays a link
        } else if (!row.chosen.isEmpty()) {
            EXPECT_EQ(typeOf(request(true).finalName(row.chosen)), before); // left as it was
        }
        const bool replaced = row.written == path("stary.cfg") || row.written == path("dowiazanie.cfg");
        EXPECT_EQ(bytesOf(path("stary.cfg")), QByteArray(replaced ? "nowy" : "stary"));
        for (const char *plain : {"nowy", "fifo"}) {
            EXPECT_EQ(bytesOf(path(plain)), QByteArray("zwykły plik bez rozszerzenia"));
        }
    }
    EXPECT_TRUE(QDir(path("folder.cfg")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path("nigdzie")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/nowy.cfg")));
}

// The log of a request that tells of the file written has that line for a file written, and only the
// line of its box for one that is not; nothing for a save given up.
TEST_F(SaveAsTest, AFileWrittenIsALineOfTheLogWhereTheRequestSaysSo)
{
    struct Row
    {
        const char *label;
        QString chosen;
        std::optional<int> answer;
        QStringList lines;
    };
    const Row rows[] = {
        {"written", path("nowy"), {}, {configSavedLine(path("nowy.cfg"))}},
        {"cancelled", {}, {}, {}},
        {"overwrite declined", path("stary.cfg"), mrNo, {}},
        {"refused",
         path("folder.cfg"),
         {},
         {QStringLiteral("%1 %2").arg(kFailed, quotedPath(path("folder.cfg")))}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        QFile::remove(path("nowy.cfg"));
        DialogRecorder dialogs;
        if (!row.chosen.isEmpty())
            dialogs.fileAnswers = {row.chosen};
        if (row.answer)
            dialogs.messageAnswers = {*row.answer};
        QStringList logged;
        SaveAsRequest r = request(true);
        r.log = [&logged](const QString &line) { logged << line; };
        r.savedLine = configSavedLine;
        static_cast<void>(saveAs(r));
        ASSERT_EQ(logged.size(), row.lines.size()) << logged.join(u'\n').toStdString();
        for (qsizetype i = 0; i < logged.size(); ++i)
            EXPECT_TRUE(logged[i].startsWith(row.lines[i])) << logged[i].toStdString();
    }
    EXPECT_EQ(configSavedLine(QStringLiteral("/dane/a b.kxms")),
              QStringLiteral("Konfigurację zapisano w pliku „/dane/a b.kxms”."));
}

} // namespace
