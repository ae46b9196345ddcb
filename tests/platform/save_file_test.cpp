// What a write may replace: a regular file or nothing, a link only when it leads to a regular
// file; a FIFO, a device, a folder or a socket (behind a link or not) stays exactly as it was.
#include "platform/daily_log.h"
#include "platform/dialogs.h"
#include "platform/file_read.h"
#include "platform/ini_file.h"
#include "platform/save_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A folder with one node of each kind a technician's folder may hold.
class Nodes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        put("regular", "old\r\n");
        ASSERT_EQ(::mkfifo(name("fifo").constData(), 0600), 0);
        ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
        // A device node of our own (the null device's numbers), never one of the system's.
        haveDevice = ::mknod(name("device").constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
        for (const char *to : {"regular", "fifo", "folder", "device", "nowhere"})
            ASSERT_TRUE(QFile::link(dir.filePath(to), dir.filePath(QStringLiteral("link-to-%1").arg(to))));
        ASSERT_TRUE(QFile::link(dir.filePath("link-to-fifo"), dir.filePath("link-to-link-to-fifo")));
        ASSERT_TRUE(QFile::link(dir.filePath("link-to-nowhere"), dir.filePath("link-to-link-to-nowhere")));
    }
    QString path(const QString &n) const { return dir.filePath(n); }
    QByteArray name(const QString &n) const { return QFile::encodeName(path(n)); }
    void put(const QString &n, const QByteArray &bytes) const
    {
        QFile f(path(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QByteArray bytesOf(const QString &n) const
    {
        QFile f(path(n));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    // The node's type without following a link.
    mode_t typeOf(const QString &n) const
    {
        struct stat st
        {
        };
        return ::lstat(name(n).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
    }

    QTemporaryDir dir;
    bool haveDevice = false;
};

struct Refused
{
    const char *node;
    const char *what; // the words that name it in the message
};

const Refused kRefused[] = {
    {"fifo", "to jest potok (FIFO), nie zwykły plik; pozostawiono go bez zmian."},
    {"folder", "to jest folder, nie zwykły plik; pozostawiono go bez zmian."},
    {"device", "to jest urządzenie, nie zwykły plik; pozostawiono go bez zmian."},
    {"link-to-fifo", "a to jest potok (FIFO), nie zwykły plik; pozostawiono go bez zmian."},
    {"link-to-link-to-fifo", "a to jest potok (FIFO), nie zwykły plik; pozostawiono go bez zmian."},
    {"link-to-link-to-nowhere", "który nie istnieje; pozostawiono go bez zmian."},
    {"link-to-folder", "a to jest folder, nie zwykły plik; pozostawiono go bez zmian."},
    {"link-to-device", "a to jest urządzenie, nie zwykły plik; pozostawiono go bez zmian."},
    {"link-to-nowhere", "który nie istnieje; pozostawiono go bez zmian."},
};

TEST_F(Nodes, OnlyARegularFileOrNothingIsReplaced)
{
    ASSERT_TRUE(writeFileAtomically(path("regular"), "new"));
    EXPECT_EQ(bytesOf("regular"), QByteArray("new"));
    ASSERT_TRUE(writeFileAtomically(path("fresh.ini"), "fresh", nullptr, true));
    EXPECT_EQ(bytesOf("fresh.ini"), QByteArray("fresh"));
    EXPECT_EQ(QFile(path("fresh.ini")).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

// Whether a file could be written, asked before there is anything to write (a simulator's state
// file): said as the write would say it, and nothing is left behind by the asking.
TEST_F(Nodes, WhetherAFileCouldBeWrittenIsSaidAsTheWriteWouldSayIt)
{
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const char *writable : {"new-state.txt", "regular", "link-to-regular"}) {
        QString error;
        EXPECT_TRUE(canWriteFile(path(writable), &error)) << writable << error.toStdString();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), before);
    EXPECT_EQ(bytesOf("regular"), QByteArray("old\r\n"));
    const struct
    {
        QString path;
        QString said;
    } rows[] = {
        {QStringLiteral("/proc/stan.txt"),
         QStringLiteral("„/proc/stan.txt”: w folderze „/proc” nie można utworzyć pliku.")},
        // A file that is there is written anew beside itself: it is said so, not called one to be made.
        {QStringLiteral("/proc/version"), QStringLiteral("„/proc/version”: nie można go zapisać od nowa, bo "
                                                         "w folderze „/proc” nie można utworzyć pliku.")},
        {QStringLiteral("/sys/stan.txt"),
         QStringLiteral("„/sys/stan.txt”: w folderze „/sys” nie można utworzyć pliku (brak uprawnień).")},
        {path("missing/stan.txt"),
         QStringLiteral("%1: folder %2 nie istnieje.")
             .arg(quotedPath(path("missing/stan.txt")), quotedPath(path("missing")))},
        {path("fifo"),
         quotedPath(path("fifo")) +
             QStringLiteral(": to jest potok (FIFO), nie zwykły plik; pozostawiono go bez zmian.")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        QString error;
        EXPECT_FALSE(canWriteFile(row.path, &error));
        EXPECT_EQ(error, row.said);
    }
}

TEST_F(Nodes, ALinkToARegularFileHasItsTargetRewrittenAndStaysALink)
{
    QString error;
    ASSERT_TRUE(writeFileAtomically(path("link-to-regular"), "through the link", &error))
        << error.toStdString();
    EXPECT_EQ(typeOf("link-to-regular"), mode_t(S_IFLNK));
    EXPECT_EQ(bytesOf("regular"), QByteArray("through the link"));
    EXPECT_EQ(replaceableFile(path("link-to-regular")), QFileInfo(path("regular")).canonicalFilePath());
}

TEST_F(Nodes, WhatIsNotARegularFileIsLeftExactlyAsItIsAndNamed)
{
    for (const Refused &row : kRefused) {
        if (QLatin1String(row.node).contains(QLatin1String("device")) && !haveDevice)
            continue; // no device node without the right to make one
        SCOPED_TRACE(row.node);
        const mode_t before = typeOf(row.node);
        const mode_t endBefore = typeOf("fifo");
        QString error;
        EXPECT_FALSE(writeFileAtomically(path(row.node), "x", &error));
        EXPECT_TRUE(error.startsWith(quotedPath(path(row.node)) + QStringLiteral(": ")))
            << error.toStdString();
        EXPECT_TRUE(error.endsWith(QString::fromUtf8(row.what))) << error.toStdString();
        EXPECT_EQ(typeOf(row.node), before);
        EXPECT_EQ(typeOf("fifo"), endBefore);
        EXPECT_FALSE(QFileInfo::exists(path("nowhere")));
    }
    EXPECT_TRUE(QDir(path("folder")).isEmpty());
    // No temporary file is left behind either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("tmp")).size(), 0);
}

// The program's own files (kept values): a link in a file's place is never read or written, wherever
// it leads, and a folder of them that is a link or no folder is named and not used.
TEST_F(Nodes, AnOwnFileIsNeverReachedThroughALink)
{
    for (const char *link :
         {"link-to-regular", "link-to-fifo", "link-to-nowhere", "link-to-link-to-nowhere"}) {
        SCOPED_TRACE(link);
        QString error;
        EXPECT_FALSE(writeFileAtomically(path(link), "x", &error, true, Links::Refuse));
        // Named as an own file's place is named: the link and where it leads.
        EXPECT_EQ(error, quotedPath(path(link)) + QStringLiteral(": ") + notOwnFile(path(link)) +
                             QStringLiteral("; pozostawiono go bez zmian."));
        EXPECT_TRUE(notOwnFile(path(link)).contains(QStringLiteral("dowiązanie symboliczne do „")));
        EXPECT_EQ(typeOf(link), mode_t(S_IFLNK));
        FileReadError readError;
        EXPECT_FALSE(readRegularFile(path(link), 100, &readError, Links::Refuse));
        EXPECT_EQ(readError.reason(), QStringLiteral("to jest dowiązanie symboliczne, nie zwykły plik"));
    }
    EXPECT_EQ(bytesOf("regular"), QByteArray("old\r\n"));
    EXPECT_TRUE(writeFileAtomically(path("regular"), "new", nullptr, true, Links::Refuse));
    EXPECT_EQ(readRegularFile(path("regular"), 100, nullptr, Links::Refuse), QByteArray("new"));

    EXPECT_EQ(ownFolderRefusal(path("folder")), QString());
    EXPECT_EQ(ownFolderRefusal(path("missing")), QString());
    EXPECT_EQ(
        ownFolderRefusal(path("link-to-folder")),
        quotedPath(path("link-to-folder")) +
            QStringLiteral(": to jest dowiązanie symboliczne do %1, nie folder; pozostawiono go bez zmian.")
                .arg(quotedPath(path("folder"))));
    EXPECT_EQ(ownFolderRefusal(path("fifo")),
              quotedPath(path("fifo")) +
                  QStringLiteral(": to jest potok (FIFO), nie folder; pozostawiono go bez zmian."));
}

// A chain of links is named by where it ends, not by a link on the way.
TEST_F(Nodes, AChainOfLinksIsNamedByItsEnd)
{
    const struct
    {
        const char *link;
        const char *end;
        const char *what;
    } rows[] = {
        {"link-to-link-to-fifo", "fifo", "a to jest potok (FIFO), nie zwykły plik"},
        {"link-to-link-to-nowhere", "nowhere", "który nie istnieje"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.link);
        QString error;
        EXPECT_FALSE(writeFileAtomically(path(row.link), "x", &error));
        EXPECT_EQ(error, QStringLiteral("%1: to dowiązanie symboliczne do %2, %3; pozostawiono go bez zmian.")
                             .arg(quotedPath(path(row.link)), quotedPath(path(row.end)),
                                  QString::fromUtf8(row.what)));
    }
    ASSERT_TRUE(QFile::link(path("loop-a"), path("loop-b")));
    ASSERT_TRUE(QFile::link(path("loop-b"), path("loop-a")));
    QString error;
    EXPECT_FALSE(writeFileAtomically(path("loop-a"), "x", &error));
    EXPECT_TRUE(
        error.endsWith(QStringLiteral("to dowiązanie symboliczne, które prowadzi w pętli; pozostawiono go "
                                      "bez zmian.")))
        << error.toStdString();
}

// A file to be written in a folder whose place another node took: that node is named with what
// it is, not the file said to be missing.
TEST_F(Nodes, AFolderOnTheWayThatIsNoFolderIsNamed)
{
    const struct
    {
        const char *folder;
        const char *what;
    } rows[] = {
        {"regular", "zwykły plik"},
        {"fifo", "potok (FIFO)"},
        {"link-to-fifo", "potok (FIFO)"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.folder);
        const QString file = path(row.folder) + QStringLiteral("/20300102030405_001234.pdf");
        QString error;
        EXPECT_FALSE(writeFileAtomically(file, "%PDF", &error));
        EXPECT_EQ(error,
                  QStringLiteral("%1: %2 nie jest folderem, to jest %3.")
                      .arg(quotedPath(file), quotedPath(path(row.folder)), QString::fromUtf8(row.what)));
    }
    QString error;
    EXPECT_FALSE(writeFileAtomically(path("missing/x.ini"), "x", &error));
    EXPECT_EQ(error, QStringLiteral("%1: folder %2 nie istnieje.")
                         .arg(quotedPath(path("missing/x.ini")), quotedPath(path("missing"))));
    // A folder that is there but takes no new file is named, whatever the system's reason (no file
    // said to be missing, no bare "no permission" as if the file were the matter).
    // QSaveFile asks the folder for a file without a name first: a user is refused that (no
    // permission), root is told there is nothing to make there.
    const QString procSaid = QStringLiteral("„/proc/x.ini”: w folderze „/proc” nie można utworzyć pliku%1.")
                                 .arg(::geteuid() == 0 ? QString() : QStringLiteral(" (brak uprawnień)"));
    const QByteArray proc = procSaid.toUtf8();
    const struct
    {
        const char *path;
        const char *said;
    } uncreatable[] = {
        {"/proc/x.ini", proc.constData()},
        {"/sys/nope.kxqm", "„/sys/nope.kxqm”: w folderze „/sys” nie można utworzyć pliku (brak uprawnień)."},
        {"/sys/kernel/x.ini",
         "„/sys/kernel/x.ini”: w folderze „/sys/kernel” nie można utworzyć pliku (brak uprawnień)."},
    };
    for (const auto &row : uncreatable) {
        EXPECT_FALSE(writeFileAtomically(QString::fromUtf8(row.path), "x", &error)) << row.path;
        EXPECT_EQ(error, QString::fromUtf8(row.said));
    }
    EXPECT_EQ(bytesOf("regular"), QByteArray("old\r\n"));
    EXPECT_EQ(typeOf("fifo"), mode_t(S_IFIFO));
}

// A folder put in the file's place between the write's last look and its rename stays there and
// is named in Polish (not with the system's English words).
TEST_F(Nodes, AFolderTakingTheFilesPlaceJustBeforeTheRenameIsNamed)
{
    static QString replaced;
    const BeforeRenameCall previous = setBeforeRenameCall([](const QString &target) {
        replaced = target;
        QFile::remove(target);
        QDir().mkdir(target);
    });
    const QString ini = path("kxcfg.ini");
    put("kxcfg.ini", "[TfrmGPRS1]\r\n");
    QString error;
    EXPECT_FALSE(writeFileAtomically(ini, "[TfrmGPRS1]\r\nrgMode_ItemIndex=1\r\n", &error));
    setBeforeRenameCall(previous);
    EXPECT_EQ(replaced, ini);
    EXPECT_EQ(error, quotedPath(ini) +
                         QStringLiteral(": to jest folder, nie zwykły plik; pozostawiono go bez zmian."));
    EXPECT_EQ(typeOf("kxcfg.ini"), mode_t(S_IFDIR));
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("tmp")).size(), 0);
}

TEST_F(Nodes, AnIniFileBehindALinkToAFifoIsNeitherReadNorReplaced)
{
    IniFile ini(path("link-to-fifo"));
    EXPECT_TRUE(ini.loadFailed());
    ini.writeString("Main", "x", "1");
    QString error;
    EXPECT_FALSE(ini.save(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("ustawienia nie zostaną zapisane"))) << error.toStdString();
    EXPECT_EQ(typeOf("link-to-fifo"), mode_t(S_IFLNK));
    EXPECT_EQ(typeOf("fifo"), mode_t(S_IFIFO));
}

TEST_F(Nodes, AppendingTakesOnlyARegularFileNeverALink)
{
    ASSERT_TRUE(appendToFile(path("regular"), "more"));
    EXPECT_EQ(bytesOf("regular"), QByteArray("old\r\nmore"));
    ASSERT_TRUE(appendToFile(path("new.log"), "a"));
    EXPECT_EQ(bytesOf("new.log"), QByteArray("a"));

    const Refused appendRefused[] = {
        {"fifo", "to jest potok (FIFO), nie zwykły plik; pozostawiono go bez zmian."},
        {"folder", "to jest folder, nie zwykły plik; pozostawiono go bez zmian."},
        {"device", "to jest urządzenie, nie zwykły plik; pozostawiono go bez zmian."},
        // A link is named with where it leads, as an own file's place is named.
        {"link-to-regular", nullptr},
        {"link-to-fifo", nullptr},
        {"link-to-nowhere", nullptr},
    };
    for (const Refused &row : appendRefused) {
        if (QLatin1String(row.node) == QLatin1String("device") && !haveDevice)
            continue;
        SCOPED_TRACE(row.node);
        const mode_t before = typeOf(row.node);
        QString error;
        EXPECT_FALSE(appendToFile(path(row.node), "secret", &error)); // a FIFO nobody reads: no hang
        const QString what =
            row.what ? QString::fromUtf8(row.what)
                     : notOwnFile(path(row.node)) + QStringLiteral("; pozostawiono go bez zmian.");
        EXPECT_EQ(error, quotedPath(path(row.node)) + QStringLiteral(": ") + what);
        if (!row.what) {
            EXPECT_TRUE(what.contains(QStringLiteral("dowiązanie symboliczne do „"))) << what.toStdString();
        }
        EXPECT_EQ(typeOf(row.node), before);
    }
    EXPECT_EQ(bytesOf("regular"), QByteArray("old\r\nmore"));
    EXPECT_FALSE(QFileInfo::exists(path("nowhere")));
}

TEST_F(Nodes, ALogRefusedIsToldOnceForEachPath)
{
    DialogRecorder recorder;
    EXPECT_FALSE(appendToLog(path("link-to-regular"), "a"));
    EXPECT_FALSE(appendToLog(path("link-to-regular"), "b"));
    EXPECT_FALSE(appendToLog(path("fifo"), "c"));
    // A log lost for any other reason is told alike.
    EXPECT_FALSE(appendToLog(path("missing-folder/x.log"), "d"));
    EXPECT_FALSE(appendToLog(path("missing-folder/x.log"), "e"));
    ASSERT_EQ(recorder.entries().size(), 3);
    EXPECT_EQ(recorder.entries().at(0).text,
              QStringLiteral("Nie zapisano loga %1: to jest dowiązanie symboliczne do %2, nie zwykły plik; "
                             "pozostawiono go bez zmian.")
                  .arg(quotedPath(path("link-to-regular")), quotedPath(path("regular"))));
    EXPECT_TRUE(recorder.entries().at(1).text.contains(QStringLiteral("potok (FIFO)")));
    EXPECT_EQ(recorder.entries().at(2).text,
              QStringLiteral("Nie zapisano loga %1: folder %2 nie istnieje.")
                  .arg(quotedPath(path("missing-folder/x.log")), quotedPath(path("missing-folder"))));
    EXPECT_EQ(bytesOf("regular"), QByteArray("old\r\n"));
}

// The program's own files (kept values): only nothing or a regular file is written or read; a
// link is never followed, wherever it leads, and anything else is named and left as it is.
TEST_F(Nodes, AnOwnFileIsNeverWrittenOrReadThroughALink)
{
    EXPECT_TRUE(writeFileAtomically(path("regular"), "new\r\n", nullptr, true, Links::Refuse));
    EXPECT_EQ(bytesOf("regular"), QByteArray("new\r\n"));
    EXPECT_EQ(QFileInfo(path("regular")).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
    EXPECT_TRUE(notOwnFile(path("regular")).isEmpty());
    EXPECT_TRUE(notOwnFile(path("missing")).isEmpty());
    ASSERT_EQ(readRegularFile(path("regular"), 100, nullptr, Links::Refuse), QByteArray("new\r\n"));

    const QString regular = quotedPath(path("regular"));
    const QString nowhere = quotedPath(path("nowhere"));
    struct Row
    {
        const char *node;
        QString what;
    };
    const QList<Row> rows = {
        {"link-to-regular",
         QStringLiteral("to jest dowiązanie symboliczne do %1, nie zwykły plik").arg(regular)},
        {"link-to-nowhere",
         QStringLiteral("to dowiązanie symboliczne do %1, który nie istnieje").arg(nowhere)},
        {"fifo", QStringLiteral("to jest potok (FIFO), nie zwykły plik")},
        {"folder", QStringLiteral("to jest folder, nie zwykły plik")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.node);
        EXPECT_EQ(notOwnFile(path(row.node)), row.what);
        const mode_t before = typeOf(row.node);
        QString error;
        EXPECT_FALSE(writeFileAtomically(path(row.node), "secret", &error, true, Links::Refuse));
        EXPECT_EQ(error, quotedPath(path(row.node)) + QStringLiteral(": ") + row.what +
                             QStringLiteral("; pozostawiono go bez zmian."));
        EXPECT_EQ(typeOf(row.node), before);
        FileReadError readError;
        EXPECT_FALSE(readRegularFile(path(row.node), 100, &readError, Links::Refuse));
        EXPECT_EQ(readError.kind, FileReadError::Kind::NotRegular);
    }
    EXPECT_EQ(bytesOf("regular"), QByteArray("new\r\n"));
    EXPECT_FALSE(QFileInfo::exists(path("nowhere")));
}

} // namespace

// A file written relative to a folder held through its descriptor goes into that folder whatever
// its name leads to meanwhile: another folder put in its place at either step of the write is
// neither written into nor changed, and no temporary file is left behind.
TEST(WriteFileAt, TheFolderHeldIsWrittenWhateverItsNameLeadsTo)
{
    static const WriteStep steps[] = {WriteStep::BeforeTemporary, WriteStep::BeforeRename};
    for (const WriteStep swapAt : steps) {
        SCOPED_TRACE(int(swapAt));
        QTemporaryDir dir;
        const QString own = dir.filePath(QStringLiteral("own"));
        const QString other = dir.filePath(QStringLiteral("other"));
        for (const QString &folder : {own, other}) {
            ASSERT_TRUE(QDir().mkdir(folder));
            QFile f(QDir(folder).filePath(QStringLiteral("a.ini")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        const Descriptor held(::open(QFile::encodeName(own).constData(), O_RDONLY | O_DIRECTORY));
        ASSERT_TRUE(held.isOpen());
        const QString moved = dir.filePath(QStringLiteral("moved"));
        QString error;
        EXPECT_TRUE(writeFileAt(held.fd(), QStringLiteral("a.ini"),
                                QDir(own).filePath(QStringLiteral("a.ini")), "new", true, &error,
                                [&](WriteStep step) {
                                    if (step == swapAt) {
                                        ASSERT_TRUE(QDir().rename(own, moved));
                                        ASSERT_TRUE(QFile::link(other, own));
                                    }
                                }))
            << error.toStdString();
        const auto entries = [](const QString &folder) {
            return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                          QDir::NoDotAndDotDot);
        };
        EXPECT_EQ(entries(moved), QStringList{QStringLiteral("a.ini")});
        EXPECT_EQ(entries(other), QStringList{QStringLiteral("a.ini")});
        QFile kept(QDir(moved).filePath(QStringLiteral("a.ini")));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("new"));
        EXPECT_EQ(kept.permissions() & 0x0077, QFileDevice::Permissions());
        QFile untouched(QDir(other).filePath(QStringLiteral("a.ini")));
        ASSERT_TRUE(untouched.open(QIODevice::ReadOnly));
        EXPECT_EQ(untouched.readAll(), QByteArray("old"));
    }
}

// A new file takes the first name nothing holds: a file, a link wherever it leads, a dangling one,
// a FIFO, a folder, a device at a name is passed and stays exactly as it was; a link put at the
// free name just before the file is placed is passed too (the name is taken in the step that places
// the file); with every name taken nothing is written and no temporary file is left behind.
TEST_F(Nodes, ANewFileTakesAFreeNameAndReplacesNothing)
{
    const QStringList nodes =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    ASSERT_GE(nodes.size(), 9);
    const auto snapshot = [&] {
        QStringList seen;
        for (const QString &n : nodes)
            seen << QStringLiteral("%1 %2 %3 %4")
                        .arg(n)
                        .arg(typeOf(n))
                        .arg(QFileInfo(path(n)).symLinkTarget())
                        .arg(QString::fromLatin1(typeOf(n) == S_IFREG ? bytesOf(n) : QByteArray()));
        return seen;
    };
    const QStringList before = snapshot();
    const auto entries = [&] {
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    const Descriptor held(::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY));
    ASSERT_TRUE(held.isOpen());

    QString error;
    EXPECT_EQ(writeNewFileAt(held.fd(), dir.path(), nodes + QStringList{QStringLiteral("wolna")}, "nowy",
                             false, &error),
              QStringLiteral("wolna"))
        << error.toStdString();
    EXPECT_EQ(bytesOf(QStringLiteral("wolna")), QByteArray("nowy"));

    // The free name taken by a link to a regular file between the look and the placing.
    EXPECT_EQ(writeNewFileAt(held.fd(), dir.path(),
                             {QStringLiteral("wolna"), QStringLiteral("druga"), QStringLiteral("trzecia")},
                             "kolejny", true, &error,
                             [&](WriteStep step) {
                                 if (step == WriteStep::BeforeRename) {
                                     ASSERT_TRUE(QFile::link(path(QStringLiteral("regular")),
                                                             path(QStringLiteral("druga"))));
                                 }
                             }),
              QStringLiteral("trzecia"))
        << error.toStdString();
    EXPECT_EQ(bytesOf(QStringLiteral("trzecia")), QByteArray("kolejny"));
    EXPECT_EQ(QFileInfo(path(QStringLiteral("trzecia"))).permissions() & 0x0077, QFileDevice::Permissions());
    EXPECT_EQ(QFileInfo(path(QStringLiteral("druga"))).symLinkTarget(), path(QStringLiteral("regular")));
    EXPECT_EQ(bytesOf(QStringLiteral("wolna")), QByteArray("nowy"));

    // Every name taken.
    const QStringList all = entries();
    EXPECT_FALSE(
        writeNewFileAt(held.fd(), dir.path(),
                       {QStringLiteral("regular"), QStringLiteral("fifo"), QStringLiteral("link-to-nowhere")},
                       "x", false, &error));
    EXPECT_EQ(error, QStringLiteral("„%1”: wszystkie nazwy od tej do „link-to-nowhere” są już zajęte.")
                         .arg(path(QStringLiteral("regular"))));
    EXPECT_EQ(entries(), all);
    EXPECT_EQ(snapshot(), before);
}

// The program's own folders below the base are made and opened one below the other, never through
// a link; the base may be reached through one.
TEST(OpenFoldersBelow, MakesTheFoldersAndNamesWhatStandsInTheirPlace)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real"));
    ASSERT_TRUE(QDir().mkdir(real));
    const QString base = dir.filePath(QStringLiteral("base"));
    ASSERT_TRUE(QFile::link(real, base));
    FolderFailure failure;
    EXPECT_TRUE(
        openFoldersBelow(base, {QStringLiteral("LOGS"), QStringLiteral("2021")}, 0777, &failure).isOpen());
    EXPECT_TRUE(QFileInfo(real + QStringLiteral("/LOGS/2021")).isDir());

    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkdir(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, real + QStringLiteral("/LOGS/3")));
    EXPECT_FALSE(openFoldersBelow(base, {QStringLiteral("LOGS"), QStringLiteral("3"), QStringLiteral("5")},
                                  0777, &failure)
                     .isOpen());
    EXPECT_EQ(
        failure.message(),
        QStringLiteral("%1: to jest dowiązanie symboliczne do %2, nie folder; pozostawiono go bez zmian.")
            .arg(quotedPath(base + QStringLiteral("/LOGS/3")), quotedPath(elsewhere)));
    EXPECT_TRUE(QDir(elsewhere).isEmpty());

    EXPECT_FALSE(
        openFoldersBelow(dir.filePath(QStringLiteral("missing")), {QStringLiteral("LOGS")}, 0777, &failure)
            .isOpen());
    EXPECT_TRUE(failure.refusal.isEmpty());
    EXPECT_EQ(
        failure.message(),
        QStringLiteral("%1: folder nie istnieje.").arg(quotedPath(dir.filePath(QStringLiteral("missing")))));

    // A folder that cannot be made names the folder that refuses it, as the writers of files do, for
    // every user alike.
    const struct
    {
        const char *base;
        const char *said;
    } uncreatable[] = {
        {"/proc", "„/proc/KXqm”: w folderze „/proc” nie można utworzyć folderu."},
        {"/sys", "„/sys/KXqm”: w folderze „/sys” nie można utworzyć folderu (brak uprawnień)."},
    };
    for (const auto &row : uncreatable) {
        EXPECT_FALSE(
            openFoldersBelow(QString::fromUtf8(row.base), {QStringLiteral("KXqm")}, 0777, &failure).isOpen());
        EXPECT_TRUE(failure.making) << row.base;
        EXPECT_EQ(failure.message(), QString::fromUtf8(row.said));
    }
}
