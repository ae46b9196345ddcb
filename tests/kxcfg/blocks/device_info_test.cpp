/*
 * Checks how the reply for block 00, the description of a module, becomes a DeviceInfo. A small
 * builder holds the fields of a default ROr-u 3.05 and lays them out as reply bytes; each test
 * changes a few of them, decodes the result and looks at the text, the numbered parameters, the
 * flags and the speed lists. Firmware decides nearly everything, since it selects the kind and
 * with it which fields are read, while the serial number and the build date matter in special
 * cases. The texts come from a host that is passed in as a callback. The last test covers the
 * speed lists and the version text without decoding a block.
 */
#include "kxcfg/blocks/device_info.h"

#include "tests/kxcfg/link/session_test_host.h"

#include <gtest/gtest.h>

using namespace kxcfg;

namespace {

struct Block00
{
    int major = 3, minor = 5;
    quint8 hardware = 0x4D; // RTC, RS-485, OPTO/USB, H350
    int ram = 64;
    QByteArray ip = QByteArray::fromHex("0a000001");
    QByteArray date = "Mar 15 2021";
    QByteArray time = "10:20:30";
    quint32 serial = 100001;
    QByteArray imei = "356938035643809";
    QByteArray modemFw = "12.00.024";

    // The reply data: block number, then the 80 bytes.
    QByteArray data() const
    {
        // Pads with zeros and also cuts, so a text of the wrong length in a test cannot move the
        // fields behind it.
        auto text = [](const QByteArray &t, int width) { return t.leftJustified(width, '\0', true); };
        QByteArray b;
        b += char(0x00);
        b += char(major);
        b += char(minor);
        b += char(hardware);
        b += char(ram >> 8);
        b += char(ram & 0xFF);
        b += ip;
        b += text(date, 16);
        b += text(time, 16);
        // The serial number goes out with its high byte first, like the RAM size above: 100001
        // becomes 00 01 86 A1.
        for (int i = 3; i >= 0; --i)
            b += char((serial >> (8 * i)) & 0xFF);
        b += text(imei, 16);
        b += text(modemFw, 19);
        return b;
    }
};

DeviceInfo decode(const Block00 &b)
{
    // One host serves all the calls. Being static, it can be used in the lambda without a capture.
    static TestHost host;
    return DecodeBlock00(b.data(), [](int n) { return host.text(n); });
}

QStringList lines(const DeviceInfo &d)
{
    // The text ends each line with the separator, so a complete one gives an extra empty entry at
    // the end of the list.
    return d.text.split(QStringLiteral("\r\n"));
}

} // namespace

TEST(DecodeBlock00, TheDeviceInformationOfARoru305)
{
    const DeviceInfo d = decode(Block00{});
    // Numbers in the text have a fixed width: the RAM size and each part of the address take three
    // digits, and both parts of the version take two.
    EXPECT_EQ(d.text, QStringLiteral("Wersja firmware: 03.05\r\n"
                                     "Urządzenie: ROr-u\r\n"
                                     "Hardware: RTC, RS-485, OPTO, H350\r\n"
                                     "Pamięć RAM: 064 [kB]\r\n"
                                     "IP: 010.000.000.001\r\n"
                                     "Data kompilacji: Mar 15 2021 Czas kompilacji: 10:20:30\r\n"
                                     "Numer seryjny: 100001\r\n"
                                     "IMEI modemu: 356938035643809 / FW modemu: 12.00.024\r\n"));
    EXPECT_EQ(d.Firmware, 305);
    EXPECT_TRUE(d.IsKXms);
    EXPECT_TRUE(d.Is1602);
    EXPECT_EQ(d.ModuleNumber, 100001u);
    EXPECT_EQ(d.params.value(301), "ROr-u");
    // The module's version and the modem's share this parameter, with the modem's in brackets.
    EXPECT_EQ(d.params.value(302), "03.05 (12.00.024)");
    EXPECT_EQ(d.params.value(303), "Mar 15 2021 10:20:30");
    EXPECT_EQ(d.params.value(337), "356938035643809");
    EXPECT_EQ(d.numberText, QStringLiteral("100001"));
    EXPECT_EQ(d.layout, DeviceInfo::Layout::RoruWithoutPort1);
    EXPECT_EQ(d.portTwoCaption, "RS-485");
    EXPECT_EQ(d.progressMax, 14);
    EXPECT_EQ(d.speedsNr2, QStringList({"1200", "2400", "4800", "9600", "19200", "38400"}));
}

TEST(DecodeBlock00, KindsAndWhatFollows)
{
    struct Row
    {
        // The rows sit on both sides of the limits: 1.03 and 1.04 differ in the progress length,
        // the reading of the serial number and the loss of 600 from the speed lists.
        int major, minor;
        DeviceKind kind;
        bool is1602;
        int progressMax;
        bool serialRead;
        QStringList nr1; // empty for the kinds without port 1
        QStringList nr2;
    };
    const QStringList roruOld = {"600", "1200", "2400", "4800", "9600"};
    const QStringList roruNew = {"1200", "2400", "4800", "9600"};
    const QStringList small = {"1200", "2400", "4800", "9600", "19200"};
    const Row rows[] = {
        {1, 3, DeviceKind::ROru, false, 5, false, roruOld, roruOld + QStringList{"19200"}},
        {1, 4, DeviceKind::ROru, false, 14, true, roruNew, roruNew + QStringList{"19200"}},
        {4, 2, DeviceKind::ROru, false, 14, true, roruNew, roruNew + QStringList{"19200", "38400"}},
        {10, 0, DeviceKind::VA1ZO3, false, 5, false, {}, small},
        {11, 2, DeviceKind::VA1ZO3, true, 5, false, {}, small},
        {20, 0, DeviceKind::KXqm, false, 5, true, {}, small},
        {21, 2, DeviceKind::KXqm, true, 5, true, {}, small},
        {5, 0, DeviceKind::Unknown, false, 5, false, {}, {}},
        {30, 0, DeviceKind::Unknown, false, 5, false, {}, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(QStringLiteral("%1.%2").arg(r.major).arg(r.minor).toStdString());
        Block00 b;
        b.major = r.major;
        b.minor = r.minor;
        const DeviceInfo d = decode(b);
        EXPECT_EQ(d.Firmware, r.major * 100 + r.minor);
        EXPECT_EQ(d.kind, r.kind);
        EXPECT_EQ(d.IsKXms, r.kind == DeviceKind::ROru);
        EXPECT_EQ(d.IsKX13, r.kind == DeviceKind::VA1ZO3);
        EXPECT_EQ(d.IsKXqm, r.kind == DeviceKind::KXqm);
        EXPECT_EQ(d.Is1602, r.is1602);
        EXPECT_EQ(d.progressMax, r.progressMax);
        EXPECT_EQ(d.moduleNumberRead, r.serialRead);
        // The bytes hold 100001 in every row. Where the firmware does not use the number, it must
        // stay 0 instead of showing what happens to lie there.
        EXPECT_EQ(d.ModuleNumber, r.serialRead ? 100001u : 0u);
        // Both lists are rebuilt for every module of a known kind; neither for another.
        EXPECT_EQ(d.speedsNr1.has_value(), r.kind != DeviceKind::Unknown);
        // A known kind without port 1 has a list that is present but empty, while an unknown kind
        // has no list at all. The value_or below would hide that difference, so it is checked here
        // first.
        EXPECT_EQ(d.speedsNr2.has_value(), r.kind != DeviceKind::Unknown);
        EXPECT_EQ(d.speedsNr1.value_or(QStringList()), r.nr1);
        EXPECT_EQ(d.speedsNr2.value_or(QStringList()), r.nr2);
        // portSpeeds gives the lists from the firmware number alone and must agree with what the
        // decoding stored.
        EXPECT_EQ(portSpeeds(d.Firmware).nr1, r.nr1);
        EXPECT_EQ(portSpeeds(d.Firmware).nr2, r.nr2);
        if (r.kind == DeviceKind::Unknown) {
            // Only the lines that do not depend on the kind.
            EXPECT_FALSE(d.text.contains("Urządzenie"));
            EXPECT_FALSE(d.text.contains("Hardware"));
            EXPECT_TRUE(d.text.contains("Pamięć RAM: 064 [kB]"));
            EXPECT_EQ(d.layout, DeviceInfo::Layout::Unchanged);
        }
    }
}

TEST(DecodeBlock00, HardwareLine)
{
    struct Row
    {
        // The same bits read differently by version and kind: 4F names OPTO on 1.50 but USB on
        // 2.10, and 01 alone gives IRDA on 10.00. The two top bits choose the modem: 00 is G24E,
        // 01 is H350 and 11 is unknown.
        int major, minor;
        quint8 bits;
        const char *line;
    };
    const Row rows[] = {
        {1, 50, 0x4F, "Hardware: RTC, CLO, RS-485, OPTO, H350"},
        {2, 10, 0x4F, "Hardware: RTC, CLO, RS-485, USB, H350"},
        {1, 3, 0x10, "Hardware: Wy. imp., G24E"},
        {1, 3, 0xC0, "Hardware: UNKNOWN MODEM"},
        {10, 0, 0x01, "Hardware: IRDA, USB, G24E"},
        {20, 0, 0x41, "Hardware: Interfejs do YUT, USB, H350"},
    };
    for (const Row &r : rows) {
        Block00 b;
        b.major = r.major;
        b.minor = r.minor;
        b.hardware = r.bits;
        // A low number, so that the rule for numbers above 100000, tested below, cannot take CLO
        // out of the line.
        b.serial = 5;
        // The hardware line is the third, after the version and the device. value() gives an empty
        // text when the line is absent, so the row fails without an invalid index.
        EXPECT_EQ(lines(decode(b)).value(2), QString::fromUtf8(r.line));
    }
    Block00 va;
    va.major = 10;
    va.minor = 0;
    va.hardware = 0x01;
    EXPECT_EQ(decode(va).interfaceLabel, "IRDA:");
    va.hardware = 0x00;
    EXPECT_EQ(decode(va).interfaceLabel, "");
    va.major = 20;
    // The hardware byte is still 0 here, so on a KXqm the label does not depend on the bit that
    // the VA-1/ZO-3 needs for its own.
    EXPECT_EQ(decode(va).interfaceLabel, "Interfejs do YUT:");
}

TEST(DecodeBlock00, SerialNumberDecidesTheClockPort)
{
    Block00 b; // ROr-u 3.05
    // The last number that still has port 1; 100001 is the first without it on this firmware.
    b.serial = 100000;
    DeviceInfo d = decode(b);
    EXPECT_TRUE(d.text.contains("Numer seryjny: 100000"));
    EXPECT_TRUE(d.text.contains("Hardware: RTC, RS-485")); // 0x4D has no CLO bit
    EXPECT_EQ(d.layout, DeviceInfo::Layout::RoruWithPort1);

    b.hardware = 0x4F;
    b.serial = 100001;
    d = decode(b);
    // 4F has the CLO bit set, yet the line leaves it out: above 100000 the number overrides the
    // hardware byte.
    EXPECT_TRUE(d.text.contains("Hardware: RTC, RS-485, OPTO, H350"));
    EXPECT_EQ(d.layout, DeviceInfo::Layout::RoruWithoutPort1);
    b.serial = 100000;
    EXPECT_TRUE(decode(b).text.contains("Hardware: RTC, CLO, RS-485"));

    b.serial = 42;
    // The number is padded to six digits. Both 0 and 99999999 count as no number and leave the
    // optional empty.
    EXPECT_EQ(decode(b).numberText, QStringLiteral("000042"));
    b.serial = 0;
    EXPECT_FALSE(decode(b).numberText.has_value());
    b.serial = 99999999;
    EXPECT_FALSE(decode(b).numberText.has_value());

    b.major = 3;
    b.minor = 0; // firmware 3.00 keeps port 1 whatever the number
    b.serial = 100001;
    EXPECT_EQ(decode(b).layout, DeviceInfo::Layout::RoruWithPort1);
}

TEST(DecodeBlock00, BuildOfApril2019IsVersionA)
{
    Block00 b;
    b.major = 11;
    b.minor = 1;
    // Two spaces, as a compiler's __DATE__ pads a day of one digit. The comparison is exact: with
    // a single space, as below, the version stays 11.01 without the letter.
    b.date = "Apr  2 2019";
    const DeviceInfo d = decode(b);
    EXPECT_TRUE(d.text.startsWith("Wersja firmware: 11.01a\r\n"));
    EXPECT_EQ(d.params.value(302), "11.01a (12.00.024)");
    b.date = "Apr 2 2019";
    EXPECT_EQ(decode(b).params.value(302), "11.01 (12.00.024)");
}

TEST(DecodeBlock00, EmptyModemFirmware)
{
    Block00 b;
    b.major = 11;
    b.minor = 0;
    b.modemFw = "";
    const DeviceInfo d = decode(b);
    EXPECT_TRUE(d.text.endsWith("IMEI modemu: 356938035643809\r\n"));
    // An empty modem version takes its brackets with it, and the text likewise drops the part
    // after the IMEI, including the slash.
    EXPECT_EQ(d.params.value(302), "11.00");
    b.major = 10; // no IMEI nor modem firmware before 11.00
    EXPECT_FALSE(decode(b).text.contains("IMEI"));
    EXPECT_FALSE(decode(b).params.contains(337));
}

TEST(DecodeBlock00, AShortBlockLeavesNothingOfAnotherModule)
{
    Block00 b;
    const QByteArray full = b.data();
    const DeviceInfo d = decode(b);
    EXPECT_EQ(d.ModuleNumber, 100001u);
    TestHost host;
    // Three bytes are the block number and the two parts of the version. That is enough for the
    // firmware and the kind, so the text has exactly the two lines that follow from them.
    const DeviceInfo shortOne = DecodeBlock00(full.left(3), [&](int n) { return host.text(n); });
    EXPECT_EQ(shortOne.Firmware, 305);
    // The full block decoded just before had 100001, so a number kept between calls would show up
    // here.
    EXPECT_EQ(shortOne.ModuleNumber, 0u);
    EXPECT_FALSE(shortOne.moduleNumberRead);
    EXPECT_EQ(shortOne.text, "Wersja firmware: 03.05\r\nUrządzenie: ROr-u\r\n");
    EXPECT_FALSE(shortOne.params.contains(337));
    EXPECT_FALSE(shortOne.numberText.has_value());
    // Nothing at all, or the block number alone.
    EXPECT_EQ(DecodeBlock00(QByteArray(), [&](int n) { return host.text(n); }).Firmware, 0);
    EXPECT_EQ(DecodeBlock00(QByteArray(1, '\0'), [&](int n) { return host.text(n); }).text, "");
    // Offsets from 80 on are ignored.
    EXPECT_EQ(DecodeBlock00(full + QByteArray(40, 'x'), [&](int n) { return host.text(n); }).text, d.text);
}

// The speed lists a kind's firmware versions have: a position is one rate on every firmware of a
// VA-1/ZO-3 or KXqm, not of a ROr-u.
TEST(PortSpeeds, TheListsOfEachKind)
{
    const QStringList old = {"600", "1200", "2400", "4800", "9600"};
    const QStringList newer = {"1200", "2400", "4800", "9600"};
    // Each different list appears once, from the older firmware to the newer. The first entry is
    // 600 in one and 1200 in the other, so a position in the list means nothing without the
    // firmware.
    EXPECT_EQ(portSpeedListsOfKind(DeviceKind::ROru, 1), (QList<QStringList>{old, newer}));
    EXPECT_EQ(portSpeedListsOfKind(DeviceKind::ROru, 2),
              (QList<QStringList>{old + QStringList{"19200"}, newer + QStringList{"19200"},
                                  newer + QStringList{"19200", "38400"}}));
    for (const DeviceKind kind : {DeviceKind::VA1ZO3, DeviceKind::KXqm}) {
        // One empty list, not an empty list of lists: the kind is known and simply has no speeds
        // on port 1. Only an unknown kind gives no lists.
        EXPECT_EQ(portSpeedListsOfKind(kind, 1), QList<QStringList>{QStringList()});
        EXPECT_EQ(portSpeedListsOfKind(kind, 2), QList<QStringList>{newer + QStringList{"19200"}});
    }
    EXPECT_TRUE(portSpeedListsOfKind(DeviceKind::Unknown, 2).isEmpty());
    EXPECT_EQ(firmwareVersionText(105), QStringLiteral("01.05"));
    EXPECT_EQ(firmwareVersionText(2100), QStringLiteral("21.00"));
}
