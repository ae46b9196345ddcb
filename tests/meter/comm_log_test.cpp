// Debug lines in the memo, the communication log and the raw port log, and passwords masked in
// all of them.
#include "meter/comm_log.h"
#include "meter/lzqj.h"
#include "meter/secret_mask.h"
#include "meter/trace_outputs.h"

#include "platform/base_folder.h"

#include "sim/meter/meter_sim.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace meter;

namespace {

// A missing or unreadable file gives an empty array, the same as an empty log. A check that some
// text is absent therefore proves nothing unless another check shows that the log has content.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The paths and time stamps expected below are spelled out for this moment: the month is a bare 3
// in the folder but 03 in the file name.
const QDateTime Day(QDate(2026, 3, 16), QTime(10, 0, 0));

} // namespace

TEST(CommLog, FileNamesByLink)
{
    const QString folder = platform::baseFolder() + QStringLiteral("/LOGS/2026/3/16/");
    // A serial link is named by its port number, padded to two digits (3 gives 03); a TCP link is
    // named by its address and port.
    EXPECT_EQ(communicationLogPath(LogLink{false, 3, {}, 0}, Day),
              folder + "communication16_03_2026 PORTCOM_03.log");
    EXPECT_EQ(portLogPath(LogLink{false, 12, {}, 0}, Day), folder + "port16_03_2026 PORTCOM_12.log");
    EXPECT_EQ(communicationLogPath(LogLink{true, 0, "10.0.0.1", 2223}, Day),
              folder + "communication16_03_2026 PORTIP_10.0.0.1_2223.log");
}

TEST(CommLog, LinesAndRawTraffic)
{
    const LogLink tcp{true, 0, "10.0.0.1", 2223};
    // The port log collects several writes in one file, so text left by an earlier run would break
    // the exact comparisons below.
    QFile::remove(communicationLogPath(tcp, Day));
    QFile::remove(portLogPath(tcp, Day));
    writeCommunicationLine(tcp, Day, "12345678", QStringLiteral("Status: Łącze [x]"));
    EXPECT_EQ(readFile(communicationLogPath(tcp, Day)),
              QStringLiteral("10:00:00:000:IP:10.0.0.1:2223:12345678:Status: Łącze [x]\r\n").toUtf8());
    writePortSent(tcp, Day, "/?!\r\n", false, false);
    writePortReceived(tcp, Day, QByteArray("\xFF/MRV"), true);
    writePortSent(tcp, Day, QByteArray::fromHex("1040FF3F16"), true, false);
    // The log keeps raw bytes: 0xFF stays one byte and is not turned into UTF-8. The binary frame
    // gets no ">" and follows the received bytes directly.
    EXPECT_EQ(readFile(portLogPath(tcp, Day)),
              QByteArray(">/?!\r\n10:00:00\r\n\xFF/MRV") + QByteArray::fromHex("1040FF3F16") + "\r\n");
}

TEST(CommLog, ProgressMarksExtendTheLastMemoLine)
{
    StringListMemo memo;
    addMemoLine(memo, QString(28, QLatin1Char('a')));
    for (int i = 0; i < 3; ++i)
        addMemoLine(memo, QStringLiteral("."));
    // A "." is shown as "*" and joins the last line until that line has 30 characters: 28 letters
    // take two marks, and the third starts a new line.
    EXPECT_EQ(memo.lines, (QStringList{QString(28, QLatin1Char('a')) + "**", "*"}));
}

TEST(CommLog, SecretsAreMasked)
{
    // The mask is three stars whatever the length, padding included, so the length does not show.
    // The block check after the ETX is computed over the frame with the password in it, so it is
    // masked as well.
    EXPECT_EQ(maskSecrets(QByteArray("\x01P1\x02(tajne12   )\x03x")), QByteArray("\x01P1\x02(***)\x03*"));
    // Empty brackets hold no secret and stay as they are.
    EXPECT_EQ(maskSecrets(QByteArray("P2(74DB) W1U(AF37) P1()")), QByteArray("P2(***) W1U(***) P1()"));
    EXPECT_EQ(maskSecrets(QByteArray("P1(unterminated")), QByteArray("P1(***"));
    // "P1" counts only as a whole command: neither P10 nor the P() in R1P() may trigger the mask.
    EXPECT_EQ(maskSecrets(QByteArray("1.8.0(000123.456*kWh) P10 R1P()")),
              QByteArray("1.8.0(000123.456*kWh) P10 R1P()"));
    EXPECT_EQ(maskSecrets(QStringLiteral("Status: Wysyłam polecenie...P2(1234) [ms]")),
              QStringLiteral("Status: Wysyłam polecenie...P2(***) [ms]"));
}

TEST(CommLog, SecretsAreMaskedByTheCommandsMeaningWhateverTheFraming)
{
    struct Row
    {
        QByteArray text, masked;
    };
    // Literals are split where a digit follows an escape such as \x01, because the compiler would
    // read that digit as part of the escape. The key rows show how narrow the rule is: U is secret
    // only when written with W1, so W1 with UX and R1 with U keep their values and block checks.
    const Row rows[] = {
        // A key write as the frame builder sends it: the STX follows the command code.
        {"\x01W1\x02U(0A1B2C3D)\x03\x5C", "\x01W1\x02U(***)\x03*"},
        {"W1U(0A1B2C3D)", "W1U(***)"},
        {"W1U\x02(0A1B2C3D)", "W1U\x02(***)"},
        {"\x01W1\x02U\x02(0A1B)\x03\x10\r\n", "\x01W1\x02U\x02(***)\x03*\r\n"},
        // Passwords, framed or not; the block check of their frame is masked too.
        {"\x01P2\x02(74DB)\x03\x61", "\x01P2\x02(***)\x03*"},
        {"\x01P1\x02(tajne12   )\x03\xC5", "\x01P1\x02(***)\x03*"},
        // The communication unit's log-on.
        {"\x01"
         "0100PItajne\x04",
         "\x01"
         "0100PI***\x04"},
        // Writes to other registers and frames without a secret keep every byte.
        {"\x01W1\x02"
         "0.9.1(11:22:33)\x03\x5C",
         "\x01W1\x02"
         "0.9.1(11:22:33)\x03\x5C"},
        {"\x01W1\x02UX(12)\x03\x11", "\x01W1\x02UX(12)\x03\x11"},
        {"\x01R1\x02U(1)\x03\x11", "\x01R1\x02U(1)\x03\x11"},
        {"\x01P1\x02(pw)\x03\x11\x01R1\x02"
         "1.8.0()\x03\x22",
         "\x01P1\x02(***)\x03*\x01R1\x02"
         "1.8.0()\x03\x22"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text.toHex(' ').toStdString());
        EXPECT_EQ(maskSecrets(r.text), r.masked);
        // The same frame as a debug line (each byte one character) and as an echo split in single
        // bytes.
        EXPECT_EQ(maskSecrets(QString::fromLatin1(r.text)), QString::fromLatin1(r.masked));
        SecretMaskStream stream;
        QByteArray pieces;
        for (const char c : r.text)
            pieces += stream.feed(QByteArray(1, c));
        // No closing call follows the last byte, so anything the stream held back while undecided
        // must have come out by then.
        EXPECT_EQ(pieces, r.masked);
    }
    // A debug line with Polish letters keeps them.
    EXPECT_EQ(maskSecrets(QStringLiteral("Status: Wysyłam W1\u0002U(0A1B) [ms_SendCommand]")),
              QStringLiteral("Status: Wysyłam W1\u0002U(***) [ms_SendCommand]"));
}

// Such a secret has no command in front to recognise it by, so the stream must be told what to
// expect before the bytes arrive. In "nnda-haslo" the first n already looks like a start and is
// masked, the second starts the match again, and the adjoining masked bytes give a single "***".
TEST(CommLog, TheEchoOfASecretWithoutAMarkIsMaskedWhereverItComes)
{
    const struct
    {
        const char *received;
        const char *logged;
    } cases[] = {
        {"nda-haslo\r\nOK\r\n", "***\r\nOK\r\n"},
        {"\r\nnda-haslo\r\nOK\r\n", "\r\n***\r\nOK\r\n"},
        {"HASLO: nda-haslo\r\n", "HASLO: ***\r\n"},
        // Bytes that begin like the secret are masked before the rest is known.
        {"nda-h\r\nnda-haslo\r\n", "***\r\n***\r\n"},
        {"nnda-haslo", "***"},
        {"OK\r\n", "OK\r\n"},
    };
    for (const auto &c : cases) {
        const QByteArray received(c.received);
        // Whole, and one byte at a time.
        SecretMaskStream whole;
        whole.expectEcho("nda-haslo");
        EXPECT_EQ(whole.feed(received), QByteArray(c.logged)) << c.received;
        SecretMaskStream bytes;
        bytes.expectEcho("nda-haslo");
        QByteArray out;
        for (char b : received)
            out += bytes.feed(QByteArray(1, b));
        EXPECT_EQ(out, QByteArray(c.logged)) << c.received;
    }
    // Once the expectation has ended, the text stands as it comes.
    SecretMaskStream stream;
    stream.expectEcho("nda-haslo");
    EXPECT_EQ(stream.feed(QByteArray("\r\nnda-haslo")), QByteArray("\r\n***"));
    // The expectation does not end by itself after a partial match, as the "nda-h" case shows; the
    // caller ends it here.
    stream.endEcho();
    EXPECT_EQ(stream.feed(QByteArray("nda-haslo")), QByteArray("nda-haslo"));
}

TEST(CommLog, SecretsAreMaskedInAStreamHoweverItIsSplit)
{
    // The secrets stand close together on purpose. W1U follows a block check directly, so exactly
    // one byte after the ETX may be masked, and P10 before the log-on frame must not be taken for
    // P1.
    const QByteArray echo(
        "/?!\r\n\x01P1\x02(tajne123)\x03\x7B\x15\x01W1\x02U(0A1B2C)\x03\x42W1U(0A1B2C)P2(xy)\r\nP10"
        "\x01"
        "0100PIhaslo\x04");
    const QByteArray whole = maskSecrets(echo);
    // The result is first held against a literal, so the split runs below compare with a proven
    // value and not just with another output of the same masking.
    EXPECT_EQ(whole, QByteArray("/?!\r\n\x01P1\x02(***)\x03*\x15\x01W1\x02U(***)\x03*W1U(***)P2(***)\r\nP10"
                                "\x01"
                                "0100PI***\x04"));
    // Every way to cut the echo in three pieces.
    for (qsizetype a = 0; a <= echo.size(); ++a) {
        // Starting b at a lets the middle piece be empty, as the outer ones can be too. The cuts
        // also fall inside a command code, inside a secret and between an ETX and its block check.
        for (qsizetype b = a; b <= echo.size(); ++b) {
            SecretMaskStream stream;
            QByteArray out = stream.feed(echo.left(a));
            out += stream.feed(echo.mid(a, b - a));
            out += stream.feed(echo.mid(b));
            ASSERT_EQ(out, whole) << a << " " << b;
        }
    }
    // Byte by byte.
    SecretMaskStream stream;
    QByteArray out;
    for (char c : echo)
        out += stream.feed(QByteArray(1, c));
    EXPECT_EQ(out, whole);
    // A lost ")" hides no more than the rest of the line.
    EXPECT_EQ(maskSecrets(QByteArray("P1(tajne\r\n1.8.0(12)")), QByteArray("P1(***\r\n1.8.0(12)"));
}

// Runs a whole session against a simulated meter, from log-on to disconnect, and then searches
// both log files and the debug event for the password.
TEST(CommLog, TheComponentsLogsCarryNoPassword)
{
    QFile service(platform::besideProgram(QStringLiteral("service.ini")));
    ASSERT_TRUE(service.open(QIODevice::WriteOnly | QIODevice::Truncate));
    service.write("[SERVICE]\r\nServiceDebug=1\r\nPortServiceDebug=1\r\n");
    service.close();
    // A failed ASSERT returns from the test at once; the guard still removes the settings file and
    // the logs, so later tests do not find them.
    auto cleanup = qScopeGuard([] {
        QFile::remove(platform::besideProgram(QStringLiteral("service.ini")));
        QDir(platform::besideProgram(QStringLiteral("LOGS"))).removeRecursively();
    });

    // The session's clock starts at Day, which is why the log paths can be computed from Day
    // afterwards.
    platform::VirtualTime vt(Day);
    platform::FakePort port;
    sim::FakePortLink link(&port);
    sim::MeterSim meter(&link);
    meter.setIdentification("ABB5A1700");
    // Must equal the password given to the component below, or the log-on would not go through.
    meter.setPassword("tajne123");
    TLZQJ c;
    StringListMemo memo;
    memo.visible = false;
    c.Memo = &memo;
    QStringList debug;
    c.OnDebug = [&](TCustomLZQJ *, const QString &l) { debug << l; };
    c.setComNumber(4);
    c.setSerialPort(&port);
    c.setMeterType(mtABB);
    c.setLZQJMode(lcmRR);
    c.setPassword("tajne123");
    c.Connect();
    ASSERT_TRUE(vt.runUntil([&] { return c.Connected() && c.GetMachineState() == ms_Idle; }, 30000));
    c.Disconnect();
    // Disconnecting takes further timer steps, so the logs are read only after the main timer has
    // stopped.
    ASSERT_TRUE(vt.runUntil([&] { return !c.MainTimer()->isEnabled(); }, 30000));
    // The meter itself must receive the password in clear: masking applies to the logs and never
    // to the bytes on the line.
    EXPECT_TRUE(meter.commands().contains("P1(tajne123)"));

    const LogLink serial{false, 4, {}, 0};
    const QByteArray communication = readFile(communicationLogPath(serial, Day));
    const QByteArray raw = readFile(portLogPath(serial, Day));
    // These three checks show that both logs were really written; without them the two searches
    // for the password would also pass on missing files. The field between the colons after COM_04
    // is empty in this line.
    EXPECT_TRUE(communication.contains(":COM_04::Component v.: 4.39\r\n"));
    EXPECT_TRUE(raw.contains(">/?!\r\n"));
    EXPECT_TRUE(raw.contains("P1\x02(***)"));
    // Only the first letters are searched for, so a password masked in part would be found too.
    EXPECT_FALSE(communication.contains("tajne"));
    EXPECT_FALSE(raw.contains("tajne"));
    // Both logs hold line traffic: for their owner only.
    for (const QString &log : {communicationLogPath(serial, Day), portLogPath(serial, Day)})
        EXPECT_FALSE(QFile(log).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
            << log.toStdString();
    EXPECT_FALSE(debug.join('\n').contains(QLatin1String("tajne")));
    // The hidden memo took no lines; the event did.
    EXPECT_TRUE(memo.lines.isEmpty());
    // An empty list would let the password check on the debug lines pass without testing anything.
    EXPECT_FALSE(debug.isEmpty());
}
