/*
 * Checks the log writer, which adds one line per call to a file in a year/month/day folder below
 * LOGS. The fixture gives each test its own temporary base folder and a virtual clock, so the time
 * in a line and the folder it lands in are known exactly. Tests write through WriteLogLine or
 * writeKxLog and compare the bytes read back. The failure cases put something unusable in the path
 * and check that the call still returns, with the line lost.
 */
#include "kxcfg/link/kx_log.h"

#include "platform/dialogs.h"
#include "platform/file_read.h"
#include "platform/time_source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kxcfg;

namespace {

// A file that cannot be opened reads as empty, so a missing day file shows up as a failed
// comparison.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class KxLogTest : public ::testing::Test
{
protected:
    // Month and day carry no leading zero (2021/3/5), and ".txt" is added to the log name "kx.log"
    // given by the caller.
    QString dayFile(int y, int m, int d) const
    {
        return QDir(dir.path()).filePath(QStringLiteral("LOGS/%1/%2/%3/kx.log.txt").arg(y).arg(m).arg(d));
    }
    QTemporaryDir dir;
    // The clock is not passed to the writer; it takes effect by being alive during the test. Its
    // single-digit parts show the padding: 9:5:3.7 must come out as 09:05:03:007.
    platform::VirtualTime time{QDateTime(QDate(2021, 3, 5), QTime(9, 5, 3, 7))};
};

TEST_F(KxLogTest, LineHasTimeTagAndTextAndCreatesTheDayFolders)
{
    // The two zeros leave no trace in the expected line, which ends in CR LF.
    WriteLogLine(dir.path(), QStringLiteral("kx.log"), QStringLiteral("SetTimeout"), 0, 0,
                 QStringLiteral("7000"));
    EXPECT_EQ(readFile(dayFile(2021, 3, 5)), QByteArray("09:05:03:007 : SetTimeout - 7000\r\n"));
}

TEST_F(KxLogTest, LinesOfOneDayGoToOneFileAndLaterDaysToTheirOwn)
{
    WriteLogLine(dir.path(), QStringLiteral("kx.log"), QStringLiteral("Mode"), 0, 0, QStringLiteral("0"));
    time.setNow(QDateTime(QDate(2021, 3, 5), QTime(23, 59, 59, 999)));
    WriteLogLine(dir.path(), QStringLiteral("kx.log"), QStringLiteral("CFGTimer"), 0, 0,
                 QStringLiteral("ENTERCONFIG"));
    // Two milliseconds after the line before, but past midnight: the folder has to be worked out
    // from the time of each call.
    time.setNow(QDateTime(QDate(2021, 3, 6), QTime(0, 0, 0, 1)));
    WriteLogLine(dir.path(), QStringLiteral("kx.log"), QStringLiteral("CFGTimer"), 0, 0,
                 QStringLiteral("ENTERCONFIG TIMEOUT"));
    EXPECT_EQ(readFile(dayFile(2021, 3, 5)),
              QByteArray("09:05:03:007 : Mode - 0\r\n23:59:59:999 : CFGTimer - ENTERCONFIG\r\n"));
    EXPECT_EQ(readFile(dayFile(2021, 3, 6)), QByteArray("00:00:00:001 : CFGTimer - ENTERCONFIG TIMEOUT\r\n"));
}

TEST_F(KxLogTest, TextIsWrittenAsUtf8)
{
    WriteLogLine(dir.path(), QStringLiteral("kx.log"), QStringLiteral("AVAIL"), 0, 0,
                 QStringLiteral("Połączono"));
    // The literal is split because a hex escape takes as many hex digits as follow it: the "c" of
    // "czono" would otherwise become part of \x85.
    EXPECT_EQ(readFile(dayFile(2021, 3, 5)), QByteArray("09:05:03:007 : AVAIL - Po\xc5\x82\xc4\x85"
                                                        "czono\r\n"));
}

TEST_F(KxLogTest, AFileThatCannotBeWrittenLosesTheLineQuietly)
{
    WriteLogLine(dir.path(), QStringLiteral("kx.log"), QStringLiteral("Mode"), 0, 0, QStringLiteral("1"));
    const QString path = dayFile(2021, 3, 5);
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    WriteLogLine(dir.path(), QStringLiteral("kx.log"), QStringLiteral("Mode"), 0, 0, QStringLiteral("2"));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Root may write anyway; either way nothing breaks and the first line is intact.
    EXPECT_TRUE(readFile(path).startsWith("09:05:03:007 : Mode - 1\r\n"));

    // A base that is a file: no folder can be made below it.
    const QString notAFolder = QDir(dir.path()).filePath(QStringLiteral("plain"));
    QFile f(notAFolder);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    WriteLogLine(notAFolder, QStringLiteral("kx.log"), QStringLiteral("Mode"), 0, 0, QStringLiteral("3"));
    EXPECT_FALSE(QFile::exists(notAFolder + QStringLiteral("/LOGS")));
}

// A FIFO where LOGS should be: every line is lost (nothing blocks on it), and the technician is
// told once, not at every line.
TEST_F(KxLogTest, AFifoInThePlaceOfLogsIsToldOnce)
{
    const QString logs = QDir(dir.path()).filePath(QStringLiteral("LOGS"));
    // mkfifo takes a native path, hence encodeName.
    ASSERT_EQ(::mkfifo(QFile::encodeName(logs).constData(), 0600), 0);
    // Has to exist before the writes, so that the message raised by the first one is recorded.
    platform::DialogRecorder dialogs;
    for (const char *text : {"1", "2", "3"})
        WriteLogLine(dir.path(), QStringLiteral("kx.log"), QStringLiteral("Mode"), 0, 0, QLatin1String(text));
    ASSERT_EQ(dialogs.entries().size(), 1);
    EXPECT_TRUE(dialogs.entries().first().text.contains(platform::quotedPath(logs) +
                                                        QStringLiteral(": to jest potok (FIFO), nie folder")))
        << dialogs.entries().first().text.toStdString();
    // The FIFO is still there, neither removed nor replaced by a folder.
    EXPECT_TRUE(QFileInfo(logs).exists() && !QFileInfo(logs).isDir() && !QFileInfo(logs).isFile());
}

TEST_F(KxLogTest, TheConfiguratorsLogLivesBesideTheProgram)
{
    const QByteArray home = qgetenv("KXSUITE_HOME");
    // writeKxLog takes no base folder, so the variable steers it to the temporary one. The
    // environment belongs to the whole process, which is why the former value is put back before
    // the check.
    qputenv("KXSUITE_HOME", dir.path().toLocal8Bit());
    writeKxLog(QStringLiteral("Connected"), QStringLiteral("TCP"));
    qputenv("KXSUITE_HOME", home);
    EXPECT_EQ(readFile(dayFile(2021, 3, 5)), QByteArray("09:05:03:007 : Connected - TCP\r\n"));
}

} // namespace
