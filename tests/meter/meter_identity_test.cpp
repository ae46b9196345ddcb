// What the identification message says, and the properties whose setters shape their values.
#include "meter/lzqj.h"
#include "meter/meter_identity.h"

#include "platform/port.h"
#include "platform/time_source.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

using namespace meter;

// gtest finds PrintTo by argument-dependent lookup, so the overload has to stand in the namespace
// of QByteArray; the macro pair opens that namespace when Qt is built with one.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << '"' << b.toStdString() << '"';
}
QT_END_NAMESPACE

TEST(MeterIdentity, NumberVersionAndTypeFromTheHeader)
{
    struct Case
    {
        const char *header;
        const char *typek;
        quint8 vLZM;
        const char *number;
        const char *soft;
        const char *type;
    };
    // The second row pairs typek KMO with a QOJ header and expects QOJ, so the type follows the
    // header there. In the EMH5 rows vLZM decides the suffix: 2 gives LZM(d), 0 gives LZM(u), and
    // 7 leaves the type empty. A header with no dash yields an empty number and version for KMO,
    // but the whole header, line end included, for ZMD.
    const Case cases[] = {
        {"/MRV5KMO-12345678-VP01.62\r\n", "KMO", 0, "12345678", "01.62", "KMO"},
        {"/MRV4QOJ-12345678-VP01.62\r\n", "KMO", 0, "12345678", "01.62", "QOJ"},
        {"/EMH5LZQJ-87654321-V3.10\r\n", "LZQJ", 0, "87654321", "V3.10", "LZQJ"},
        {"/EMH5000012345\r\n", "LZM", 2, "12345", "1.09 - 1.11", "LZM(d)"},
        {"/EMH5LZM-00042-x\r\n", "LZM", 0, "00042", "/EMH5LZM-00042-x\r\n", "LZM(u)"},
        {"/EMH5LZM-00042\r\n", "LZM", 7, "00042", "/EMH5LZM-00042\r\n", ""},
        {"/LGZ5ZMD4104100.B23\r\n", "ZMD", 0, "/LGZ5ZMD4104100.B23\r\n", "/LGZ5ZMD4104100.B23\r\n", "ZMD"},
        {"/MRV5KMO\r\n", "KMO", 0, "", "", "KMO"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.header);
        // Fresh fields for each row keep flags set by one header from reaching the next.
        LzqjFields f;
        f.Header = k.header;
        f.typek = k.typek;
        f.vLZM = k.vLZM;
        EXPECT_EQ(GetMeterNumber(f), k.number);
        EXPECT_EQ(GetMeterSoftStr(f), k.soft);
        EXPECT_EQ(GetMeterType(f), k.type);
    }
    // With the ZMD flag set the number comes from VDEWNR: the header still carries "1" as its
    // number, yet "777" is expected.
    LzqjFields zmd;
    zmd.ZMD = true;
    zmd.Header = "/MRV5KMO-1-VP01.62\r\n";
    zmd.VDEWNR = "777";
    EXPECT_EQ(GetMeterNumber(zmd), "777");
}

TEST(MeterIdentity, FirmwareNumbers)
{
    LzqjFields f;
    f.Header = "/MRV5KMO-1-VP01.62\r\n";
    // Both parts of the version count here: 1 * 100 + 62 = 162. The byte variant below keeps the
    // part after the dot, 62.
    EXPECT_EQ(GetMRVSoft(f), 162);
    EXPECT_EQ(GetMeterSoftByte(f), 62);
    // A letter in either part makes the result 0 as a whole; "6z" must not be read as 6.
    f.Header = "/MRV5KMO-1-VP0x.6z\r\n";
    EXPECT_EQ(GetMeterSoftByte(f), 0);
    EXPECT_EQ(GetMRVSoft(f), 0);
    f.typek = "LZM";
    EXPECT_EQ(GetMeterSoftByte(f), 0);
}

TEST(MeterIdentity, OlderAndNewerMakersMeters)
{
    struct Case
    {
        const char *header;
        TLZQJMode mode;
        bool old;
        bool torch;
    };
    // Neighbouring rows differ in one thing at a time: 01.61 against 01.62 marks the version where
    // MRVLatarka starts, and the same 01.62 in lcmFR turns it off again. TVR stays without it even
    // at 05.00. The last row has "V" where the others have "VP", and that alone goes with
    // StaryKMO.
    const Case cases[] = {
        {"/MRV5KMO-1-VP01.61\r\n", lcmRR, false, false}, {"/MRV5KMO-1-VP01.62\r\n", lcmRR, false, true},
        {"/MRV5KMO-1-VP01.62\r\n", lcmFR, false, false}, {"/MRV5TVR-1-VP05.00\r\n", lcmRR, false, false},
        {"/MRV5KMO-1-V01.70\r\n", lcmRR, true, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.header);
        LzqjFields f;
        // The mode has to be in place before DetectKMOVersion runs, because its result depends on
        // it.
        f.FLZQJMode = k.mode;
        f.Header = k.header;
        DetectKMOVersion(f, f.Header);
        EXPECT_EQ(f.StaryKMO, k.old);
        EXPECT_EQ(f.MRVLatarka, k.torch);
    }
}

TEST(MeterIdentity, GenerationsAndOBISMeters)
{
    // One set of fields serves the whole test, so later calls also have to overwrite what earlier
    // headers left behind.
    LzqjFields f;
    f.Header = "/MRV5xRU-1-VP02.15\r\n";
    // The call returns the generation and also writes flags into f, which is why both are checked.
    EXPECT_EQ(GetxRUGeneration(f, f.Header), 2);
    EXPECT_TRUE(f.IsxRUWithQI);
    EXPECT_FALSE(f.IsxRU4);
    f.Header = "/MRV5xRU-1-VP01.07\r\n";
    EXPECT_EQ(GetxRUGeneration(f, f.Header), 0);

    QStringList lines;
    const auto sink = [&](const QString &l) { lines << l; };
    f.Header = "/MRV5YUT-1-VP02.08\r\n";
    SetIsMeterOBIS(f, f.Header, sink);
    EXPECT_TRUE(f.MRV_OBIS && f.IsMeterOBIS && f.IsYUT208);
    EXPECT_EQ(lines, QStringList{"YUT208 - ZMIANA P.01"});
    f.Header = "/MRV5KMO-1-VP03.99\r\n";
    SetIsMeterOBIS(f, f.Header, sink);
    // MRV_OBIS was true after the YUT header, so this shows that the call clears the flag and does
    // not merely set it. For KMO the boundary lies between 03.99 and 04.00.
    EXPECT_FALSE(f.MRV_OBIS);
    f.Header = "/MRV5KMO-1-VP04.00\r\n";
    SetIsMeterOBIS(f, f.Header, sink);
    EXPECT_TRUE(f.MRV_OBIS);
}

TEST(MeterIdentity, BusAddressCorrectsTheFamily)
{
    LzqjFields f;
    // Just the separator after the third digit differs between the two numbers: a space selects
    // mtMRVOBIS, a dot mtMRV. The second call must replace the type set by the first.
    f.FNo485 = "123 4567";
    AdjustMeterType485(f);
    EXPECT_EQ(f.FMeterType, mtMRVOBIS);
    f.FNo485 = "123.4567";
    AdjustMeterType485(f);
    EXPECT_EQ(f.FMeterType, mtMRV);
}

TEST(MeterIdentity, AnOBISMeterFromAnAdapterWaitsForItsNumber)
{
    LzqjFields f;
    f.Header = "/MRV5PELQ-1-VP05.10\r\n";
    SetMeterTypek(f, {});
    EXPECT_EQ(f.typek, "PELQ");
    // The family is already known from the header, but with VDEWNR empty the connect event is held
    // back.
    EXPECT_FALSE(f.SetOnConnectEvent);
    EXPECT_FALSE(f.GotHeader);
    // VDEWNR now holds the raw register answer. The next call cuts it down to the value in the
    // parentheses and lets the connect event through.
    f.VDEWNR = "C.1.0(12345678901234)\r\n";
    SetMeterTypek(f, {});
    EXPECT_EQ(f.VDEWNR, "12345678901234");
    EXPECT_TRUE(f.SetOnConnectEvent);
    // Resetting drops the number and flags of the first meter, so the second header is judged
    // alone. The doubled backslash in it is a single one in the header.
    f = LzqjFields();
    f.Header = "/EMH5\\@LZQJ-1\r\n";
    SetMeterTypek(f, {});
    EXPECT_EQ(f.typek, "LZQJ-XC");
}

TEST(ComponentProperties, PasswordIsAlwaysTenCharacters)
{
    platform::VirtualTime vt;
    TLZQJ c;
    // Three characters are filled up with seven spaces on the right, twelve are cut to the first
    // ten, and an empty password becomes ten spaces.
    c.setPassword("abc");
    EXPECT_EQ(c.Password(), "abc       ");
    c.setPassword("123456789012");
    EXPECT_EQ(c.Password(), "1234567890");
    c.setPassword("");
    EXPECT_EQ(c.Password(), QByteArray(10, ' '));
}

TEST(ComponentProperties, AddressesLoseLeadingZeros)
{
    platform::VirtualTime vt;
    TLZQJ c;
    // Zeros are dropped at the front of each group: 010 becomes 10 and 099 becomes 99, while 000
    // keeps one zero. The later cases show that zeros at the end of a group stay and that a host
    // name passes unchanged.
    c.setEthIP(QStringLiteral("010.001.000.099"));
    EXPECT_EQ(c.EthIP(), QStringLiteral("10.1.0.99"));
    c.setEthIP(QStringLiteral("10.1.0.99"));
    EXPECT_EQ(c.EthIP(), QStringLiteral("10.1.0.99"));
    c.setEthIP(QStringLiteral("192.168.1.10"));
    EXPECT_EQ(c.EthIP(), QStringLiteral("192.168.1.10"));
    c.setEthIP(QStringLiteral("modem.example"));
    EXPECT_EQ(c.EthIP(), QStringLiteral("modem.example"));
}

TEST(ComponentProperties, TrafficBufferIsHandedOutOnce)
{
    platform::VirtualTime vt;
    TLZQJ c;
    c.BuffLog = "x";
    // With both logging flags still off the call returns nothing and leaves the buffer alone: the
    // "x" turns up again in the result below.
    EXPECT_TRUE(c.GetBufferForLogging().isEmpty());
    c.IsBuffLogging = c.IsPCLogging = true;
    c.WrapTransparent("R1T()");
    EXPECT_EQ(c.GetBufferForLogging(), "xR1T()");
    EXPECT_TRUE(c.GetBufferForLogging().isEmpty());
}

TEST(ComponentProperties, CommandsWaitInTheList)
{
    platform::VirtualTime vt;
    TLZQJ c;
    EXPECT_TRUE(c.SendCommand("R1T()"));
    EXPECT_EQ(c.CommandList(), QList<QByteArray>{"R1T()"});
    QStringList lines;
    // The handler is attached after SendCommand, so the list holds just what SetNullDelay reports.
    // In that line true appears as -1.
    c.OnDebug = [&](TCustomLZQJ *, const QString &l) { lines << l; };
    c.SetNullDelay(true, 2, 300);
    EXPECT_EQ(lines, QStringList{" W:-1 I:2 D:300"});
    EXPECT_EQ(c.NullIle, 2);
}

TEST(ComponentProperties, ADefaultOnlineReadoutReportsNothingRead)
{
    platform::VirtualTime vt;
    TLZQJ c;
    int reports = 0;
    c.OnOnlineReaded = [&](TCustomLZQJ *, TOnlineRec r) {
        ++reports;
        // NaN is unequal even to itself, so a reading that was not taken has to be tested with
        // isnan rather than EXPECT_EQ.
        EXPECT_TRUE(std::isnan(r.P[0]));
        EXPECT_EQ(r.CzuM, -1);
        EXPECT_EQ(r.DT, 0);
    };
    QStringList lines;
    c.OnDebug = [&](TCustomLZQJ *, const QString &l) { lines << l; };
    const QString over = QStringLiteral("Status: Koniec Online zgaszony [DecodeOnline]");
    // No model: nothing to ask, so the record with nothing read comes at once, and the online
    // readout is over.
    c.ReadOnline(1, 0);
    EXPECT_EQ(c.LZQJMode(), lcmRR);
    EXPECT_EQ(reports, 1);
    // Counting exact matches lets other debug lines come and go without failing the test.
    EXPECT_EQ(lines.count(over), 1);
    // An answer with no readings in it ends the same way as having no model: one more report and
    // one more closing line.
    c.DecodeOnline("/MRV5KMO\r\n");
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(lines.count(over), 2);
}

TEST(ComponentProperties, MBusDataDescribesTheLastTelegramsMeter)
{
    platform::VirtualTime vt;
    TLZQJ c;
    // The fields are filled directly, without decoding a telegram. The text is built from them at
    // the time of the call, so changing the kind in the loop is enough.
    c._mbusProducent = "APA";
    c._mbusMeterVer = "1.05";
    c._mbusExtAddr = "12345678";
    const struct
    {
        int kind;
        const char *text;
    } cases[] = {
        {0, "Typ: APA xRU 1.05; Adres rozszerzony: 12345678"},
        {1, "Typ: APA xGUN 1.05; Adres rozszerzony: 12345678"},
        {-1, "Typ: APA  1.05; Adres rozszerzony: 12345678"},
        {2, "Typ: APA  1.05; Adres rozszerzony: 12345678"},
    };
    for (const auto &k : cases) {
        c._mbusMeterType = k.kind;
        EXPECT_EQ(c.GetMBusData(), QString::fromUtf8(k.text)) << k.kind;
    }
}

TEST(ComponentSendPath, ClosedPortCountsAndLogsButSendsNothing)
{
    platform::VirtualTime vt;
    // The port is declared before the component, so it outlives the pointer handed to
    // setSerialPort.
    platform::FakePort port;
    TLZQJ c;
    c.setSerialPort(&port);
    QStringList lines;
    c.OnDebug = [&](TCustomLZQJ *, const QString &l) { lines << l; };
    c.COMPutString("/?!\r\n");
    // The five characters /, ?, !, CR and LF are counted although the port was never opened.
    EXPECT_EQ(c.TxCounter(), 5);
    EXPECT_TRUE(port.writes().isEmpty());
    EXPECT_TRUE(lines.isEmpty());
}

TEST(ComponentSendPath, CharacterByCharacterWithAPauseAfterEach)
{
    platform::VirtualTime vt;
    platform::FakePort port;
    ASSERT_TRUE(port.open());
    TLZQJ c;
    c.setSerialPort(&port);
    // This selects sending one character at a time; with true, an order goes out as one string.
    c.setOrdersAsString(false);
    QList<qint64> at;
    port.onPeerReceive = [&](const QByteArray &) { at << vt.tickCount(); };
    const qint64 start = vt.tickCount();
    // The call does not wait: the first character goes at once, the others a millisecond apart.
    c.COMPutString("ABC");
    EXPECT_EQ(vt.tickCount(), start);
    EXPECT_EQ(port.writes(), QList<QByteArray>{"A"});
    // What is sent meanwhile goes behind them, after the pause of the last one.
    c.setOrdersAsString(true);
    // The NUL is the fourth character after A, B and C. It is expected below as QByteArray(1,
    // '\0') because a "\0" literal would make an empty array.
    c.COMPutChar('\0');
    EXPECT_EQ(c.TxCounter(), 4);
    vt.advance(10);
    EXPECT_EQ(port.writes(), (QList<QByteArray>{"A", "B", "C", QByteArray(1, '\0')}));
    EXPECT_EQ(at, (QList<qint64>{start, start + 1, start + 2, start + 3}));

    // A change of speed asked for meanwhile comes after them: they go at the speed they were
    // sent at.
    c.setOrdersAsString(false);
    c.setComSpeed(300);
    QList<int> speeds;
    // Replacing the handler also ends the collecting of times; from here the baud rate seen by the
    // peer is noted for each write.
    port.onPeerReceive = [&](const QByteArray &) { speeds << port.peerReceiveBaud(); };
    c.COMPutString("GH");
    c.setComSpeed(9600);
    // portBaud gives the requested speed at once, while the port itself changes over after G and H
    // have left at 300.
    EXPECT_EQ(c.portBaud(), 9600);
    vt.advance(10);
    EXPECT_EQ(speeds, (QList<int>{300, 300}));
    EXPECT_EQ(port.baudRate(), 9600);

    // A stop drops what is still queued.
    port.clearWrites();
    c.COMPutString("DEF");
    // D went out during the call itself, so E and F are what the stop discards.
    c.Disconnect();
    vt.advance(10);
    EXPECT_EQ(port.writes(), QList<QByteArray>{"D"});
}
