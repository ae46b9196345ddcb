#include "platform/daily_log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
