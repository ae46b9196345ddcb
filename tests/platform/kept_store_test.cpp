// The store of the values of stopped writes, as every configurator uses it: its folder for its
// owner only, files read and written only when they are regular files, a file that cannot be used
// moved aside once, and one log line for each thing that happens.
#include "platform/kept_store.h"
#include "platform/message_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

class KeptStoreTest : public ::testing::Test
{
protected:
    KeptStoreTest()
        : folder(dir.filePath(QStringLiteral("zapisy"))),
          store(folder, {100, true}, [this](const QString &line) { lines << line; })
    {
    }
    QString file(const char *name) const { return QDir(folder).filePath(QString::fromLatin1(name)); }
    static void put(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray bytesOf(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static int modeOf(const QString &path)
    {
        struct stat st
        {
        };
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }

    QTemporaryDir dir;
    QString folder;
    QStringList lines;
    KeptStore store;
};

// Kept: the folder made for its owner only, the file too; the same values kept again are no new
// event; a folder an earlier version left open to others is closed.
TEST_F(KeptStoreTest, KeepsForItsOwnerAndLogsEachChangeOnce)
{
    QString why;
    ASSERT_TRUE(store.keep(file("a.ini"), "A=1\r\n", QStringLiteral("(A)"), &why)) << why.toStdString();
    EXPECT_EQ(modeOf(folder), 0700);
    EXPECT_EQ(modeOf(file("a.ini")), 0600);
    ASSERT_TRUE(store.keep(file("a.ini"), "A=1\r\n", QStringLiteral("(A)"), &why));
    ASSERT_TRUE(store.keep(file("a.ini"), "A=2\r\n", QStringLiteral("(A)"), &why));
    EXPECT_EQ(bytesOf(file("a.ini")), QByteArray("A=2\r\n"));
    const QString kept = QStringLiteral("zachowano wartości przerwanego zapisu do modułu (A) w pliku %1")
                             .arg(quotedPath(file("a.ini")));
    EXPECT_EQ(lines, (QStringList{kept, kept}));

    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_TRUE(store.keep(file("b.ini"), "B=1\r\n", QStringLiteral("(B)"), &why));
    EXPECT_EQ(modeOf(folder), 0700);

    EXPECT_TRUE(store.remove(file("b.ini")));
    EXPECT_FALSE(QFileInfo::exists(file("b.ini")));
    EXPECT_EQ(lines.last(), QStringLiteral("usunięto plik %1").arg(quotedPath(file("b.ini"))));
}

// Anything but a plain folder in the folder's place, and anything but a regular file in a file's,
// is named (a link with where it leads), never read, written or removed through, and left as it
// is. A failure is not logged by the store: its caller says what became of the values.
TEST_F(KeptStoreTest, NothingGoesThroughALinkOrAnotherNode)
{
    const QString elsewhere = dir.filePath(QStringLiteral("gdzie-indziej"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, folder));
    const QString refused =
        QStringLiteral("%1: to jest dowiązanie symboliczne do %2, nie folder; pozostawiono go bez zmian.")
            .arg(quotedPath(folder), quotedPath(elsewhere));
    EXPECT_EQ(store.folderRefusal(), refused);
    EXPECT_EQ(store.keepRefusal(file("a.ini")), refused);
    QString why;
    EXPECT_FALSE(store.keep(file("a.ini"), "A=1\r\n", QStringLiteral("(A)"), &why));
    EXPECT_FALSE(store.keep(file("a.ini"), "A=1\r\n", QStringLiteral("(A)"), &why));
    EXPECT_EQ(why, refused);
    EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    EXPECT_TRUE(store.read(file("a.ini"), &why) == std::nullopt);
    EXPECT_EQ(why, refused);
    ASSERT_TRUE(QFile::remove(folder));

    // In a file's place.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString outside = dir.filePath(QStringLiteral("cudzy.ini"));
    put(outside, "nie ruszać");
    ASSERT_TRUE(QFile::link(outside, file("link.ini")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(file("fifo.ini")).constData(), 0600), 0);
    EXPECT_EQ(
        store.refusal(file("link.ini")),
        QStringLiteral("to jest dowiązanie symboliczne do %1, nie zwykły plik").arg(quotedPath(outside)));
    EXPECT_EQ(store.refusal(file("fifo.ini")), QStringLiteral("to jest potok (FIFO), nie zwykły plik"));
    EXPECT_EQ(store.keepRefusal(file("fifo.ini")),
              QStringLiteral("%1: to jest potok (FIFO), nie zwykły plik; pozostawiono go bez zmian.")
                  .arg(quotedPath(file("fifo.ini"))));
    for (const char *name : {"link.ini", "fifo.ini"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(store.keep(file(name), "A=1\r\n", QStringLiteral("(A)"), &why));
        EXPECT_FALSE(store.read(file(name), &why)); // a FIFO nobody writes: no hang
        EXPECT_FALSE(why.isEmpty());
        EXPECT_FALSE(store.remove(file(name)));
        EXPECT_TRUE(KeptStore::present(file(name)));
    }
    EXPECT_EQ(bytesOf(outside), QByteArray("nie ruszać"));
    EXPECT_TRUE(store.read(file("missing.ini"), &why) == std::nullopt);
    EXPECT_TRUE(why.isEmpty());
}

// A folder that cannot be made where the base folder takes no new folder (a folder of the system,
// for every user alike) names the folder that refuses it, as the writers of files name it; a node on
// the way that is no folder is named as what it is.
TEST(KeptStoreFolder, AFolderThatCannotBeMadeNamesTheFolderThatRefusesIt)
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("plik"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const struct
    {
        QString folder;
        QString said;
    } rows[] = {
        {QStringLiteral("/proc/kxcfg_przerwane_zapisy"),
         QStringLiteral("„/proc/kxcfg_przerwane_zapisy”: w folderze „/proc” nie można utworzyć folderu.")},
        {QStringLiteral("/sys/Niedokończone zapisy"),
         QStringLiteral("„/sys/Niedokończone zapisy”: w folderze „/sys” nie można utworzyć folderu (brak "
                        "uprawnień).")},
        {dir.filePath(QStringLiteral("brak/zapisy")),
         QStringLiteral("%1: folder %2 nie istnieje.")
             .arg(quotedPath(dir.filePath(QStringLiteral("brak/zapisy"))),
                  quotedPath(dir.filePath(QStringLiteral("brak"))))},
        {blocker + QStringLiteral("/zapisy"),
         QStringLiteral("%1 nie jest folderem, to jest zwykły plik.").arg(quotedPath(blocker))},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.folder.toStdString());
        QStringList lines;
        KeptStore store(row.folder, {100, true}, [&](const QString &line) { lines << line; });
        QString why;
        EXPECT_FALSE(store.keep(QDir(row.folder).filePath(QStringLiteral("a.ini")), "A=1\r\n",
                                QStringLiteral("(A)"), &why));
        EXPECT_EQ(why, row.said);
        EXPECT_TRUE(lines.isEmpty());
    }
}

// A file that cannot be used is moved aside, so that it is said once; anything else is left as it
// is, and said once in a run. The review at start names each file of the program's that cannot be
// used, in one list.
TEST_F(KeptStoreTest, AFileThatCannotBeUsedIsSaidOnceAndMovedAside)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    put(file("zly.ini"), "uszkodzony");
    put(file("dobry.ini"), "A=1\r\n");
    put(file("duzy.ini"), QByteArray(101, 'x'));
    put(file("binarny.ini"), QByteArray("A=\0", 3));
    put(file("obcy.txt"), "nie nasz");
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nigdzie")), file("wiszacy.ini")));
    const auto ours = [](const QString &name) { return name.endsWith(QStringLiteral(".ini")); };
    const auto check = [](const QString &, const QByteArray &bytes) {
        return bytes.startsWith("A=") ? QString() : QStringLiteral("plik jest uszkodzony");
    };

    const QStringList said = store.review(ours, check);
    ASSERT_EQ(said.size(), 4) << said.join(u'\n').toStdString();
    // In the order of their names.
    EXPECT_TRUE(said[0].contains(QStringLiteral("to nie jest plik tekstowy")));
    EXPECT_TRUE(said[1].contains(QStringLiteral("plik jest zbyt duży (101 bajtów, najwyżej 100)")));
    EXPECT_TRUE(said[2].contains(QStringLiteral("to dowiązanie symboliczne do %1, który nie istnieje")
                                     .arg(quotedPath(dir.filePath(QStringLiteral("nigdzie"))))));
    EXPECT_EQ(said[3], QStringLiteral(
                           "Nie można użyć wartości przerwanego zapisu konfiguracji zachowanych w pliku %1: "
                           "plik jest uszkodzony.\nPlik przeniesiono do %2; żadne wartości z niego nie "
                           "zostaną zaproponowane.")
                           .arg(quotedPath(file("zly.ini")), quotedPath(file("zly.ini.uszkodzony"))));
    EXPECT_TRUE(
        said[2].endsWith(QStringLiteral("Pozostawiono go bez zmian; żadne wartości z niego nie zostaną "
                                        "zaproponowane ani w nim zachowane.")));
    EXPECT_EQ(bytesOf(file("zly.ini.uszkodzony")), QByteArray("uszkodzony"));
    EXPECT_TRUE(QFileInfo(file("wiszacy.ini")).isSymLink());
    EXPECT_EQ(bytesOf(file("dobry.ini")), QByteArray("A=1\r\n"));
    EXPECT_EQ(bytesOf(file("obcy.txt")), QByteArray("nie nasz"));
    EXPECT_TRUE(
        lines.contains(QStringLiteral("plik %1 odrzucono (plik jest uszkodzony); przeniesiono go do %2")
                           .arg(quotedPath(file("zly.ini")), quotedPath(file("zly.ini.uszkodzony")))));

    // Said once in a run: what is still in the way is not said again, nor at a read; the next run
    // names it again, and only it.
    EXPECT_TRUE(store.review(ours, check).isEmpty());
    QString why;
    EXPECT_FALSE(store.read(file("wiszacy.ini"), &why));
    EXPECT_TRUE(store.refuse(file("wiszacy.ini"), why).isEmpty());
    KeptStore nextRun(folder, {100, true}, [](const QString &) {});
    EXPECT_EQ(nextRun.review(ours, check).size(), 1);
}

// A folder of another user, open to everyone, is refused by name, its owner told, and left as it
// is: nothing is kept, read or moved in it, and its mode stays. (Run as root, the folder is given
// to the user nobody; run as a user, the store is told root is its own user.)
TEST_F(KeptStoreTest, AFolderOfAnotherUserIsRefusedAndNamed)
{
    const auto nameOf = [](uid_t uid) {
        const struct passwd *user = ::getpwuid(uid);
        return user ? QString::fromLocal8Bit(user->pw_name) : QString();
    };
    constexpr uid_t nobody = 65534;
    ASSERT_TRUE(QDir().mkpath(folder));
    put(file("a.ini"), "A=1\r\n");
    const QByteArray name = QFile::encodeName(folder);
    QString owner;
    QString own;
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(name.constData(), nobody, nobody), 0);
        owner = nameOf(nobody);
        own = nameOf(0);
    } else {
        store.setOwnUser(0);
        owner = nameOf(::geteuid());
        own = nameOf(0);
    }
    ASSERT_FALSE(owner.isEmpty());
    ASSERT_FALSE(own.isEmpty());
    ASSERT_EQ(::chmod(name.constData(), 0777), 0);
    const QString refused =
        QStringLiteral("%1: ten folder należy do użytkownika „%2”, nie do „%3”; pozostawiono go bez zmian.")
            .arg(quotedPath(folder), owner, own);
    EXPECT_EQ(store.folderRefusal(), refused);
    EXPECT_EQ(store.keepRefusal(file("b.ini")), refused);
    QString why;
    EXPECT_FALSE(store.keep(file("b.ini"), "B=1\r\n", QStringLiteral("(B)"), &why));
    EXPECT_EQ(why, refused);
    EXPECT_FALSE(store.read(file("a.ini"), &why));
    EXPECT_EQ(why, refused);
    EXPECT_FALSE(store.remove(file("a.ini")));
    const auto ours = [](const QString &) { return true; };
    const auto check = [](const QString &, const QByteArray &) {
        return QStringLiteral("plik jest uszkodzony");
    };
    EXPECT_EQ(
        store.review(ours, check),
        QStringList{QStringLiteral(
                        "Wartości przerwanych zapisów konfiguracji nie mogą być odczytane ani zachowane: %1")
                        .arg(refused)});
    EXPECT_TRUE(store.refuse(file("a.ini"), QStringLiteral("plik jest uszkodzony")).isEmpty()); // said once
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("a.ini")});
    EXPECT_EQ(bytesOf(file("a.ini")), QByteArray("A=1\r\n"));
    EXPECT_EQ(modeOf(folder), 0777);
    EXPECT_TRUE(
        lines.filter(QStringLiteral("zachowano wartości przerwanego zapisu do modułu (B)")).isEmpty());
}

// A kept file an earlier version left readable by others keeps passwords: it is closed to its
// owner when it is read, and when it is moved aside.
TEST_F(KeptStoreTest, AKeptFileOpenToOthersIsClosedWhenReadOrMoved)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    put(file("dobry.ini"), "A=1\r\n");
    put(file("zly.ini"), "uszkodzony");
    for (const char *name : {"dobry.ini", "zly.ini"})
        ASSERT_EQ(::chmod(QFile::encodeName(file(name)).constData(), 0644), 0);
    QString why;
    EXPECT_EQ(store.read(file("dobry.ini"), &why), QByteArray("A=1\r\n"));
    EXPECT_EQ(modeOf(file("dobry.ini")), 0600);
    EXPECT_FALSE(store.refuse(file("zly.ini"), QStringLiteral("plik jest uszkodzony")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file("zly.ini")));
    EXPECT_EQ(modeOf(file("zly.ini.uszkodzony")), 0600);
    EXPECT_EQ(bytesOf(file("zly.ini.uszkodzony")), QByteArray("uszkodzony"));
}

} // namespace
