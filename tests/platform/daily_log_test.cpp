#include "platform/daily_log.h"
#include "platform/dialogs.h"
#include "platform/file_read.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace platform;

TEST(DailyLog, FolderPerDayWithoutLeadingZeros)
{
    QTemporaryDir dir;
    const QString folder = dailyLogFolder(dir.path(), QDate(2021, 3, 5));
    EXPECT_EQ(folder, dir.path() + "/LOGS/2021/3/5");
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_EQ(dailyLogFolder(dir.path(), QDate(2026, 12, 31)), dir.path() + "/LOGS/2026/12/31");
}

TEST(DailyLog, AppendsAndSwallowsErrors)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("kx.log.txt");
    EXPECT_TRUE(appendToFile(path, "a\r\n"));
    EXPECT_TRUE(appendToFile(path, "b\r\n"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("a\r\nb\r\n"));
    EXPECT_FALSE(appendToFile(dir.filePath("no/such/folder/x.txt"), "c"));
    // A base folder that cannot hold LOGS gives no folder, and no crash (and says so once).
    const DialogRecorder dialogs;
    EXPECT_TRUE(dailyLogFolder("/proc/no-logs-here", QDate(2021, 1, 1)).isEmpty());
}

// Logs that cannot be written because their folder takes nothing new (a folder of the system, for
// every user alike) are lost as logs with something else in their way are, and said once in the
// same words: the folder that refuses them named.
TEST(DailyLog, AFolderThatTakesNothingNewIsToldOnceAlike)
{
    const struct
    {
        const char *base;
        const char *said;
    } rows[] = {
        {"/proc", "Nie zapisano logów: „/proc/LOGS”: w folderze „/proc” nie można utworzyć folderu."},
        {"/sys", "Nie zapisano logów: „/sys/LOGS”: w folderze „/sys” nie można utworzyć folderu (brak "
                 "uprawnień)."},
        {"/proc/nie-ma-takiego", "Nie zapisano logów: „/proc/nie-ma-takiego”: folder nie istnieje."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.base);
        DialogRecorder dialogs;
        const QString base = QString::fromUtf8(row.base);
        EXPECT_TRUE(dailyLogFolder(base, QDate(2021, 3, 5)).isEmpty());
        appendDailyLogLine(base, QStringLiteral("kx.log"), QStringLiteral("Mode"), QStringLiteral("0"));
        appendDailyLogLine(base, QStringLiteral("kx.log"), QStringLiteral("Mode"), QStringLiteral("1"));
        ASSERT_EQ(dialogs.entries().size(), 1) << dialogs.texts().join(u'\n').toStdString();
        EXPECT_EQ(dialogs.entries().first().type, DialogRecorder::Type::Notify);
        EXPECT_EQ(dialogs.entries().first().kind, MsgKind::Warning);
        EXPECT_EQ(dialogs.entries().first().text, QString::fromUtf8(row.said));
    }
    // A log of its own in such a folder, alike.
    DialogRecorder dialogs;
    EXPECT_FALSE(appendToLog(QStringLiteral("/proc/xjgsmcfg.trace.txt"), "a"));
    EXPECT_FALSE(appendToLog(QStringLiteral("/proc/xjgsmcfg.trace.txt"), "b"));
    EXPECT_EQ(dialogs.texts(), QStringList(QStringLiteral("Nie zapisano loga „/proc/xjgsmcfg.trace.txt”: w "
                                                          "folderze „/proc” nie można utworzyć pliku.")));
}

TEST(DailyLog, ANewLogIsForItsOwnerOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("port.log");
    ASSERT_TRUE(appendToFile(path, "P1(***)"));
    EXPECT_EQ(QFile(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // An existing log keeps the mode its owner gave it.
    ASSERT_TRUE(QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadGroup));
    ASSERT_TRUE(appendToFile(path, "x"));
    EXPECT_TRUE(QFile(path).permissions() & QFileDevice::ReadGroup);
}

// kx.log and the communication and port logs all live in the day's folder: something else in the
// place of LOGS or of one of its folders loses them all, and the user hears of it once.
TEST(DailyLog, SomethingElseInTheWayOfTheFolderIsToldOnce)
{
    const struct
    {
        const char *node; // below the base folder
        const char *what; // what is put there
        const char *said; // "{}" stands for the base folder
    } cases[] = {
        {"LOGS", "file", "to jest zwykły plik, nie folder"},
        {"LOGS", "fifo", "to jest potok (FIFO), nie folder"},
        {"LOGS/2021", "fifo", "to jest potok (FIFO), nie folder"},
        {"LOGS/2021/3", "file", "to jest zwykły plik, nie folder"},
        // A link is named with where it leads.
        {"LOGS", "dangling link", "to dowiązanie symboliczne do „{}/nowhere”, który nie istnieje"},
        {"LOGS", "link to a file", "to jest dowiązanie symboliczne do „{}/target”, nie folder"},
        // The folders below the base are the program's own: a link to a folder is not followed either.
        {"LOGS", "link to a folder", "to jest dowiązanie symboliczne do „{}/target”, nie folder"},
        {"LOGS/2021/3/5", "link to a folder", "to jest dowiązanie symboliczne do „{}/target”, nie folder"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.node) + " " + c.what);
        QTemporaryDir dir;
        const QString node = dir.filePath(QString::fromLatin1(c.node));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(node).path()));
        const QByteArray name = QFile::encodeName(node);
        const QByteArray what(c.what);
        if (what == "fifo") {
            ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
        } else if (what == "file") {
            ASSERT_TRUE(QFile(node).open(QIODevice::WriteOnly));
        } else if (what == "link to a file") {
            ASSERT_TRUE(QFile(dir.filePath("target")).open(QIODevice::WriteOnly));
            ASSERT_TRUE(QFile::link(dir.filePath("target"), node));
        } else if (what == "link to a folder") {
            ASSERT_TRUE(QDir().mkdir(dir.filePath("target")));
            ASSERT_TRUE(QFile::link(dir.filePath("target"), node));
        } else {
            ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), node));
        }
        struct stat before
        {
        };
        ASSERT_EQ(::lstat(name.constData(), &before), 0);

        DialogRecorder dialogs;
        EXPECT_TRUE(dailyLogFolder(dir.path(), QDate(2021, 3, 5)).isEmpty());
        EXPECT_TRUE(dailyLogFolder(dir.path(), QDate(2021, 3, 5)).isEmpty());
        EXPECT_FALSE(appendToDailyLog(dir.path(), QDate(2021, 3, 5), QStringLiteral("kx.log.txt"), "x\r\n"));
        ASSERT_EQ(dialogs.entries().size(), 1);
        EXPECT_EQ(dialogs.entries().first().kind, MsgKind::Warning);
        EXPECT_EQ(
            dialogs.entries().first().text,
            QStringLiteral("Nie zapisano logów: %1: %2; pozostawiono go bez zmian.")
                .arg(quotedPath(node), QString::fromUtf8(c.said).replace(QStringLiteral("{}"), dir.path())));
        struct stat after
        {
        };
        ASSERT_EQ(::lstat(name.constData(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (what == "link to a folder") {
            EXPECT_TRUE(QDir(dir.filePath("target")).isEmpty());
        }
    }
}

// A day's log is appended to relative to the day's folder held open: it goes to the folders the
// program made, and a link in the log file's place is left as it is and told once.
TEST(DailyLog, TheDaysLogIsAppendedInTheFoldersMade)
{
    QTemporaryDir dir;
    const QDate day(2021, 3, 5);
    EXPECT_TRUE(appendToDailyLog(dir.path(), day, QStringLiteral("kx.log.txt"), "a\r\n"));
    EXPECT_TRUE(appendToDailyLog(dir.path(), day, QStringLiteral("kx.log.txt"), "b\r\n"));
    const QString log = dir.filePath(QStringLiteral("LOGS/2021/3/5/kx.log.txt"));
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("a\r\nb\r\n"));
    f.close();

    const QString target = dir.filePath(QStringLiteral("cudzy.txt"));
    ASSERT_TRUE(QFile(target).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::remove(log));
    ASSERT_TRUE(QFile::link(target, log));
    DialogRecorder dialogs;
    EXPECT_FALSE(appendToDailyLog(dir.path(), day, QStringLiteral("kx.log.txt"), "c\r\n"));
    EXPECT_FALSE(appendToDailyLog(dir.path(), day, QStringLiteral("kx.log.txt"), "d\r\n"));
    ASSERT_EQ(dialogs.entries().size(), 1);
    EXPECT_EQ(dialogs.entries().first().text,
              QStringLiteral("Nie zapisano loga %1: to jest dowiązanie symboliczne do %2, nie zwykły plik; "
                             "pozostawiono go bez zmian.")
                  .arg(quotedPath(log), quotedPath(target)));
    EXPECT_EQ(QFileInfo(target).size(), 0);
}

// The base folder itself may be reached through a link (KXSUITE_HOME, a folder beside the program):
// the folders below it are made there.
TEST(DailyLog, TheBaseFolderMayBeALink)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real"));
    ASSERT_TRUE(QDir().mkdir(real));
    const QString base = dir.filePath(QStringLiteral("base"));
    ASSERT_TRUE(QFile::link(real, base));
    EXPECT_EQ(dailyLogFolder(base, QDate(2021, 3, 5)), base + QStringLiteral("/LOGS/2021/3/5"));
    EXPECT_TRUE(appendToDailyLog(base, QDate(2021, 3, 5), QStringLiteral("kx.log.txt"), "a"));
    EXPECT_TRUE(QFileInfo::exists(real + QStringLiteral("/LOGS/2021/3/5/kx.log.txt")));
}
