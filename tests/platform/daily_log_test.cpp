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
    // A base folder that cannot hold LOGS gives no folder, and no crash.
    EXPECT_TRUE(dailyLogFolder("/proc/no-logs-here", QDate(2021, 1, 1)).isEmpty());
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
    }
}
