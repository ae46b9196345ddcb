// The configuration blocks 01..04 and the module clock as values: bytes <-> values, the problems
// an encoder names, and a read then a write of the blocks of every kind and firmware.
#include "kxcfg/blocks/config_blocks.h"
#include "kxcfg/blocks/device_info.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kxcfg;

namespace {

// Takes bytes written as spaced pairs. The spaces are stripped before the conversion, so adjacent
// literals may join without one: "... 00" followed by "67 70" still gives the pairs 00, 67 and 70.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A block's contents: the bytes given, zero-padded to 128.
QByteArray block(const char *text)
{
    // The padding does not cut, so a text of more than 128 bytes would come out longer than a
    // block and fail the comparisons made with it.
    return hex(text).leftJustified(ConfigBlockSize, '\0');
}

DeviceInfo device(int firmware)
{
    // Fills in only the firmware, the kind derived from it and the three flags that mirror the
    // kind; the other members keep their defaults. Firmware 500 belongs to no kind, so all three
    // flags stay false, which the tests use for an unknown module.
    DeviceInfo d;
    d.Firmware = firmware;
    d.kind = deviceKindOf(firmware);
    d.IsKXms = d.kind == DeviceKind::ROru;
    d.IsKX13 = d.kind == DeviceKind::VA1ZO3;
    d.IsKXqm = d.kind == DeviceKind::KXqm;
    return d;
}

// The blocks of modules as met in the field: ROr-u 1.03, 1.05 and 3.05, VA-1/ZO-3 10.00 and
// 11.01, KXqm 21.00 (the bytes up to the last that is not zero).
const struct
{
    // Major version times 100 plus minor, so 1.05 is 105 and 21.00 is 2100. The tests look samples
    // up by this number, and several rows share it, one for each block.
    int firmware;
    int block;
    const char *bytes;
} SampleBlocks[] = {
    {103, 1,
     "00 31 32 33 34 00 00 00 00 69 6E 74 65 72 6E 65 74 2E 74 65 73 74 00 00 00 00 00 00 00 00 00 00 00 00 "
     "00 00 00 00 00 67 70 72 73 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 67 70 72 73 00 00 00 00 00 "
     "00 00 00 00 00 00 00 00 00 00 00 08 08 08 08 08 08 04 04 13 88 03 02 58 01 68 61 73 6C 6F 00 00 00 00 "
     "00 27 10 05"},
    {103, 2, "C2 92 FB 64 00 50 18 00 32 01 0D 00 00 0F 08 00 10 1E 01 03 0F 01 00 0D"},
    {103, 3, "1F 90 08 AE 0D 08 AF 63 04 00 00 64"},
    {105, 1,
     "02 31 32 33 34 00 00 00 00 69 6E 74 65 72 6E 65 74 2E 74 65 73 74 00 00 00 00 00 00 00 00 00 00 00 00 "
     "00 00 00 00 00 67 70 72 73 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 67 70 72 73 00 00 00 00 00 "
     "00 00 00 00 00 00 00 00 00 00 00 08 08 08 08 08 08 04 04 13 88 03 02 58 01 68 61 73 6C 6F 00 00 00 00 "
     "00 27 10 05"},
    {105, 2,
     "C2 92 FB 64 00 50 18 00 32 01 0D 00 00 0F 08 00 10 1E 01 03 0F 01 01 04 2D 2B 34 38 00 00 00 2B 34 38 "
     "36 30 31 32 33 34 35 36 37 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 2B 34 38 35 30 "
     "31 31 31 31 32 32 32"},
    {105, 3, "1F 90 08 AE 2D 08 AF 63 04 00 00 64"},
    {105, 4, "00 00 40 01 1F 00 00 23 28 00 00 0E 10"},
    {305, 1,
     "00 31 32 33 34 00 00 00 00 69 6E 74 65 72 6E 65 74 2E 74 65 73 74 00 00 00 00 00 00 00 00 00 00 00 00 "
     "00 00 00 00 00 67 70 72 73 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 67 70 72 73 00 00 00 00 00 "
     "00 00 00 00 00 00 00 00 00 00 00 08 08 08 08 08 08 04 04 13 88 03 02 58 01 68 61 73 6C 6F 00 00 00 00 "
     "00 27 10 05"},
    {305, 2,
     "C2 92 FB 64 00 50 18 00 32 01 0D 00 00 0F 08 00 10 1E 01 03 0F 01 01 04 2D 2B 34 38 00 00 00 2B 34 38 "
     "36 30 31 32 33 34 35 36 37 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 2B 34 38 35 30 "
     "31 31 31 31 32 32 32"},
    {305, 3, "1F 90 08 AE 2D 08 AF 63 04 00 00 64"},
    {305, 4, "00 00 40 01 1F 00 00 23 28 00 00 0E 10"},
    {1000, 1,
     "00 31 32 33 34 00 00 00 00 69 6E 74 65 72 6E 65 74 2E 74 65 73 74 00 00 00 00 00 00 00 00 00 00 00 00 "
     "00 00 00 00 00 67 70 72 73 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 67 70 72 73 00 00 00 00 00 "
     "00 00 00 00 00 00 00 00 00 00 00 08 08 08 08 00 00 00 00 13 88 03 02 58 01 68 61 73 6C 6F 00 00 00 00 "
     "00 27 10 05"},
    {1000, 2, "C2 92 FB 64 00 50 18 00 00 01 02 05 00 00 08 00 10 1E 01 03 0F"},
    {1000, 3, "00 50 00 00 00 08 AF 2B 05 5C 00 64"},
    {1101, 1,
     "00 31 32 33 34 00 00 00 00 69 6E 74 65 72 6E 65 74 2E 74 65 73 74 00 00 00 00 00 00 00 00 00 00 00 00 "
     "00 00 00 00 00 67 70 72 73 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 67 70 72 73 00 00 00 00 00 "
     "00 00 00 00 00 00 00 00 00 00 00 08 08 08 08 08 08 04 04 13 88 03 02 58 01 68 61 73 6C 6F 00 00 00 00 "
     "00 27 10 05"},
    {1101, 2, "C2 92 FB 64 00 50 18 00 00 01 02 05 00 00 08 00 10 1E 01 03 0F 01"},
    {1101, 3, "00 50 00 00 00 08 AF 2B 08 00 00 64"},
    {2100, 1,
     "00 31 32 33 34 00 00 00 00 6D 32 6D 2E 70 6C 75 73 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
     "00 00 00 00 00 67 70 72 73 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 67 70 72 73 00 00 00 00 00 "
     "00 00 00 00 00 00 00 00 00 00 00 08 08 08 08 08 08 04 04 13 88 03 02 58 01 68 61 73 6C 6F 00 00 00 00 "
     "00 27 10 05"},
    {2100, 2, "C2 92 FB 64 00 50 18 01 00 01 02 05 00 00 08 00 10 1E 01 03 0F"},
    {2100, 3, "00 50 00 00 00 08 AF 2F 08 00 00 C8"},
};

TEST(ConfigBlocks, EverySampleBlockIsWrittenBackAsRead)
{
    // Covers the whole path from bytes to values and back. The comparison takes in all 128 bytes,
    // so an encoder that writes something into the zero tail, or drops a byte it did not
    // understand, fails here.
    for (const auto &s : SampleBlocks) {
        SCOPED_TRACE(testing::Message() << s.firmware << " block " << s.block);
        const DeviceInfo d = device(s.firmware);
        // Fresh values for each sample, so a field the decoder forgets to set cannot be filled by
        // the sample before it.
        ConfigBlocks values;
        ASSERT_TRUE(decodeConfigBlock(s.block, block(s.bytes), d, values));
        BlockProblems problems;
        EXPECT_EQ(encodeConfigBlock(s.block, values, d, &problems), block(s.bytes));
        // Values that came out of a real block must fit their fields again, so a problem reported
        // here means that the decoder and the encoder disagree about a range.
        EXPECT_TRUE(problems.isEmpty());
    }
}

TEST(ConfigBlocks, KindsWithoutABlockAndShortBlocks)
{
    ConfigBlocks values;
    // A marker in a field that block 01 would overwrite. It is checked at the end, after all the
    // refused decodes, to show that a refusal leaves the caller's values as they were.
    values.b01.apn = QStringLiteral("keep");
    const QByteArray full = block("00 31 32");
    // No kind: nothing decoded, nothing encoded.
    for (int b = 1; b <= 4; ++b) {
        // Block 01 to 04 are all refused for firmware 500. The decoder answers false and the
        // encoder gives an empty array instead of a block of zeros.
        EXPECT_FALSE(decodeConfigBlock(b, full, device(500), values));
        EXPECT_TRUE(encodeConfigBlock(b, values, device(500)).isEmpty());
    }
    // Block 04 is the ROr-u's only.
    EXPECT_FALSE(hasConfigBlock(4, device(1101)));
    // The same rule on the encoding side: a block the kind lacks gives an empty array, even though
    // the values for it exist in ConfigBlocks.
    EXPECT_TRUE(encodeConfigBlock(4, values, device(2100)).isEmpty());
    EXPECT_TRUE(hasConfigBlock(4, device(105)));
    // A block short of 128 bytes is left alone.
    for (int b = 1; b <= 4; ++b)
        EXPECT_FALSE(decodeConfigBlock(b, full.left(127), device(105), values));
    EXPECT_EQ(values.b01.apn, QStringLiteral("keep"));
    // Five bytes where the clock needs six: the seconds are missing, and the decoder gives no
    // value instead of assuming 0.
    EXPECT_FALSE(decodeModuleClock(hex("05 03 15 0E 07")));
}

TEST(Block01, FieldsRead)
{
    // The layout these bytes exercise: mode at 0, PIN from 1, APN from 9, user from 39, password
    // from 59, the two ping addresses at 79 and 83, time-out at 87, tries at 89, interval at 90,
    // the remote switch at 92 with its password from 93, login retry time at 103 and login tries
    // at 105.
    const std::optional<Block01> v = decodeBlock01(
        block("07 31 32 33 34 00 00 00 00 69 6E 74 00 65 72 6E 65 74 00 00 00 00 00 00 00 00 00 00 00 00 00 "
              "00 00 00 00 00 00 00 00"
              "67 70 72 73 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
              "00 00 00 00 00 00 00 00 00"
              "00 00 00 00 08 08 04 04 FF FF 0A 02 58 05 68 61 73 6C 6F 00 00 00 00 00 27 10 05"));
    ASSERT_TRUE(v);
    // Reading does not limit the mode: 7 is kept as read. Only the encoder objects to it, writing
    // 3 and naming the field, as the table of values that do not fit shows.
    EXPECT_EQ(v->workMode, 7);
    EXPECT_EQ(v->pin, QStringLiteral("1234"));
    // A zero byte inside a text joins its two parts.
    EXPECT_EQ(v->apn, QStringLiteral("internet"));
    EXPECT_EQ(v->apnUser, QStringLiteral("gprs"));
    EXPECT_EQ(v->apnPassword, QString());
    // There is no separate switch byte for the ping: an address of four zero bytes means off, and
    // any text for it is still the padded form of those zeros.
    EXPECT_FALSE(v->ping);
    EXPECT_EQ(v->pingAddress, QStringLiteral("000.000.000.000"));
    EXPECT_TRUE(v->reservePing);
    EXPECT_EQ(v->reservePingAddress, QStringLiteral("008.008.004.004"));
    // Numbers of two bytes are unsigned with the high byte first. FF FF is 65535, not -1, and the
    // interval below, 02 58, is 2 * 256 + 88 = 600.
    EXPECT_EQ(v->pingTimeout, 65535);
    EXPECT_EQ(v->pingTries, 10);
    EXPECT_EQ(v->pingInterval, 600);
    EXPECT_TRUE(v->remoteConfig); // any value but 0
    EXPECT_EQ(v->remotePassword, QStringLiteral("haslo"));
    EXPECT_EQ(v->loginRetryTime, 10000);
    EXPECT_EQ(v->loginTries, 5);
}

TEST(Block01, TheNetworkControlOffWritesZeroAddresses)
{
    Block01 v;
    v.workMode = 1;
    v.ping = false;
    // A valid address that must not reach the block, because the ping is off. Since zeros are what
    // reads back as off, writing this address would turn the ping on.
    v.pingAddress = QStringLiteral("001.002.003.004");
    v.reservePing = true;
    v.reservePingAddress = QStringLiteral("8.8.4.4");
    v.pingTimeout = 65535;
    v.loginTries = 10;
    const QByteArray b = encodeBlock01(v);
    ASSERT_EQ(b.size(), ConfigBlockSize);
    EXPECT_EQ(b.at(0), 1);
    // The first four bytes belong to the ping that is off, the next four to the reserve ping that
    // is on.
    EXPECT_EQ(b.mid(79, 8), hex("00 00 00 00 08 08 04 04"));
    EXPECT_EQ(b.mid(87, 2), hex("FF FF"));
    EXPECT_EQ(b.at(105), 0x0A);
    // The login tries at offset 105 are the last field, so the remaining 22 bytes, 106 to 127,
    // must be zero.
    EXPECT_EQ(b.mid(106), QByteArray(22, '\0'));
}

TEST(Block02, RoruFieldsRead)
{
    QByteArray b =
        block("C2 92 FB 64 00 50 18 00 00 07 0D 09 00 0F 08 00 10 1E 02 03 0F 05 01 04 2D 00 00 00 00 00 00"
              "34 38 36 30 31 32 33 34 35 36 37 00 00 00 00 00"
              "FF 2B 34 38 35 30 31 31 31 31 32 32 32 00 00 00");
    // The firmware is passed because it decides whether offsets 22 to 78 are read. They hold the
    // second restart at 22 to 24, the prefix at 25 to 30 and three numbers of 16 bytes at 31, 47
    // and 63.
    std::optional<Block02Roru> v = decodeBlock02Roru(b, 105);
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->timeServer);
    EXPECT_EQ(v->timeServerAddress, QStringLiteral("194.146.251.100"));
    EXPECT_EQ(v->timeServerPort, 80);
    EXPECT_EQ(v->timeSyncInterval, 24);
    EXPECT_FALSE(v->pulses); // length 0
    EXPECT_TRUE(v->pulsePositive);
    EXPECT_EQ(v->pulseHour, 13);
    EXPECT_EQ(v->pulseInterval, 15);
    EXPECT_EQ(v->window.startHour, 8);
    EXPECT_EQ(v->window.endMinute, 30);
    EXPECT_TRUE(v->window.restart);
    EXPECT_TRUE(v->ntp); // any value above 1 too
    EXPECT_TRUE(v->restart2);
    EXPECT_EQ(v->restart2Minute, 45);
    // Six zero bytes read as the default +48, but only where the firmware has the field. The same
    // member stays empty for firmware 1.03 below.
    EXPECT_EQ(v->prefix, QStringLiteral("+48")); // an empty prefix
    // A number without "+" is none; 0xFF bytes are dropped.
    EXPECT_FALSE(v->clips[0].allowed);
    EXPECT_EQ(v->clips[0].number, QString());
    EXPECT_TRUE(v->clips[1].allowed);
    // The field starts with FF and then "+48501111222". The FF has to be dropped before the test
    // for "+", otherwise this number would be refused like the one before it.
    EXPECT_EQ(v->clips[1].number, QStringLiteral("+48501111222"));
    EXPECT_FALSE(v->clips[2].allowed);

    // Below firmware 1.04 offsets 22..78 are not read, and written back as they were.
    b[25] = 'x';
    v = decodeBlock02Roru(b, 103);
    ASSERT_TRUE(v);
    EXPECT_FALSE(v->restart2);
    EXPECT_EQ(v->prefix, QString());
    // The 57 bytes from 22 to 78 travel in olderFirmwareTail. The x placed at 25 shows that they
    // are copied as they stand and not rebuilt from the decoded fields, which are at their
    // defaults here.
    EXPECT_EQ(encodeBlock02Roru(*v).mid(22, 57), b.mid(22, 57));
    // Once filled (the window writes what it shows), the fields are written.
    v->olderFirmwareTail.clear();
    // With the tail empty the encoder builds the range from the fields. The second restart is off
    // and the prefix is empty, so 01 04 2D and the x become zeros.
    EXPECT_EQ(encodeBlock02Roru(*v).mid(22, 4), hex("00 00 00 00"));
}

// Offsets 7 and 21 together carry the time source of a VA-1/ZO-3 or KXqm.
TEST(Block02, CompactTimeSource)
{
    // The rules in the rows: 1 at offset 7 means the meter, whatever offset 21 holds. With 0
    // there, offset 21 chooses NTP only when it is exactly 1 and the firmware is not 10.00;
    // otherwise the source is HTTP. Another value at offset 7 is unknown and is written back as
    // zeros.
    const struct
    {
        int firmware;
        int offset7;
        int offset21;
        int source;
        const char *written; // offsets 7 and 21
    } rows[] = {
        {1101, 0, 0, Block02Compact::HttpServer, "00 00"},
        {1101, 0, 1, Block02Compact::NtpServer, "00 01"},
        {1101, 1, 0, Block02Compact::Meter, "01 00"},
        {1101, 1, 1, Block02Compact::Meter, "01 00"},
        {1000, 0, 1, Block02Compact::HttpServer, "00 00"},
        {1001, 0, 1, Block02Compact::NtpServer, "00 01"},
        {2100, 0, 1, Block02Compact::NtpServer, "00 01"},
        {1101, 0, 7, Block02Compact::HttpServer, "00 00"},
        {1101, 3, 1, Block02Compact::UnknownSource, "00 00"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << r.firmware << ": " << r.offset7 << ", " << r.offset21);
        QByteArray b = block("C2 92 FB 64 00 50 18 00 00 01 02 05 00 00 08 00 10 1E 01 03 0F");
        b[7] = char(r.offset7);
        // Offset 21 lies just past the bytes listed above, but the block is already padded to 128,
        // so the index is valid.
        b[21] = char(r.offset21);
        const std::optional<Block02Compact> v = decodeBlock02Compact(b, r.firmware);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->timeSource, r.source);
        const QByteArray w = encodeBlock02Compact(*v, r.firmware);
        // The empty array in front makes this a concatenation. Without it the two chars would be
        // added as integers.
        EXPECT_EQ(QByteArray() + w.at(7) + w.at(21), hex(r.written));
    }
    // Firmware 10.00 never writes NTP.
    Block02Compact ntp;
    // The value itself may hold NTP for any firmware. Dropping it is up to the encoder, which is
    // why encodeBlock02Compact takes the firmware too.
    ntp.timeSource = Block02Compact::NtpServer;
    EXPECT_EQ(encodeBlock02Compact(ntp, 1000).at(21), 0);
    // The meter clock byte: 0 off, 1 on, anything else unknown; the fixed bytes after its hour.
    QByteArray b = block("C2 92 FB 64 00 50 18 00 00 02 02 07 01 02");
    const std::optional<Block02Compact> v = decodeBlock02Compact(b, 1101);
    ASSERT_TRUE(v);
    // Offset 9 holds 02, neither off nor on, so the optional stays empty instead of taking one of
    // the two states.
    EXPECT_FALSE(v->setMeterClock.has_value());
    // The unknown switch is written as 00 and the hour 02 is kept. The three bytes after it were
    // read as 07 01 02 but are written as the fixed 05 00 00.
    EXPECT_EQ(encodeBlock02Compact(*v, 1101).mid(9, 5), hex("00 02 05 00 00"));
}

TEST(Block03, PortSettingBytes)
{
    const struct
    {
        // Bit 0 is the on switch, bits 1 and 2 the frame, bits 3 to 5 the speed code and bit 6 the
        // CSD flag. So 0x2D is 1 + 2 * 2 + 5 * 8: on, frame 2, speed code 5.
        int byte;
        bool on;
        int frame;
        int speed;
        bool csd;
    } rows[] = {
        {0x2D, true, 2, 5, false}, {0x6D, true, 2, 5, true},  {0x10, false, 0, 2, false},
        {0x1F, true, 3, 3, false}, {0x64, false, 2, 4, true}, {0x3D, true, 2, 7, false},
        {0xE3, true, 1, 4, true}, // bit 7 is not kept
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.byte);
        QByteArray b = block("1F 90 08 AE 2D 08 AF 63 04 00 00 64");
        b[7] = char(r.byte);
        const std::optional<Block03> v = decodeBlock03(b, device(105));
        ASSERT_TRUE(v);
        EXPECT_EQ(v->port2.on, r.on);
        EXPECT_EQ(v->port2.frame, r.frame);
        EXPECT_EQ(v->port2.speedCode, r.speed);
        EXPECT_EQ(v->port2.csd, r.csd);
        // The byte is widened through quint8, because at() gives a char that may be signed and a
        // kept bit 7 would then show as a negative number. For 0xE3 the expected byte is 0x63.
        EXPECT_EQ(int(quint8(encodeBlock03(*v, BlockLayout::Roru).at(7))), r.byte & 0x7F);
    }
    // VA-1/ZO-3: the frame is always 7E1, offsets 2 to 4 are neither read nor written.
    QByteArray va = block("00 50 12 34 56 08 AF 29 08 00 00 64");
    const std::optional<Block03> v = decodeBlock03(va, device(1101));
    ASSERT_TRUE(v);
    // The frame bits in 0x29 are 0, yet this kind reports 1. The encoder then writes the frame it
    // was given, which turns 29 into 2B in the expected block below.
    EXPECT_EQ(v->port2.frame, 1);
    EXPECT_EQ(v->port2.tcpPort, 2223);
    EXPECT_EQ(v->packetSize, 2048);
    EXPECT_EQ(encodeBlock03(*v, BlockLayout::Compact), block("00 50 00 00 00 08 AF 2B 08 00 00 64"));
    // The KXqm keeps the frame of the bits.
    EXPECT_EQ(decodeBlock03(va, device(2100))->port2.frame, 0);
}

// The rate the window selects for a speed code, by kind, firmware and port ("" for none).
TEST(Block03, RatesShownForSpeedCodes)
{
    // Codes 1 to 7 stand for 600, 1200, 2400, 4800, 9600, 19200 and 38400. On port 1 of firmware
    // 1.05, codes 1 and 6 fall back to 9600, while 7 selects nothing. Code 0 shows 9600 on port 1
    // of 1.03, but 4800 on port 2 of 11.01.
    const struct
    {
        int firmware;
        int port;
        int code;
        const char *rate;
    } rows[] = {
        {103, 1, 0, "9600"},  {103, 1, 1, "600"},   {105, 1, 1, "9600"},   {105, 1, 6, "9600"},
        {105, 1, 7, ""},      {105, 2, 6, "19200"}, {105, 2, 7, "38400"},  {105, 2, 3, "2400"},
        {1101, 2, 0, "4800"}, {1101, 2, 1, "600"},  {2100, 2, 7, "38400"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << r.firmware << " port " << r.port << " code " << r.code);
        // No rate and an empty rate compare equal here, so a row with "" does not tell the two
        // apart.
        EXPECT_EQ(shownRateOfSpeedCode(r.code, r.port, device(r.firmware)).value_or(QString()),
                  QLatin1String(r.rate));
    }
    // The two conversions must be inverses for the seven real codes. Code 0 has no rate, and an
    // empty rate maps back to 0, so the pair stays consistent there as well.
    for (int code = 1; code <= 7; ++code)
        EXPECT_EQ(speedCodeOfRate(rateOfSpeedCode(code)), code);
    EXPECT_EQ(speedCodeOfRate(QString()), 0);
    EXPECT_EQ(rateOfSpeedCode(0), QString());
}

TEST(Block04, DaysStartAndInterval)
{
    const struct
    {
        const char *bytes;
        // Offsets 0 to 3 are a mask of 31 bits and offset 4 a mask of 7. The top bit of each is
        // dropped: 80 00 00 01 reads as 1, and 9F reads as 1F.
        quint32 monthDays;
        int weekDays;
        // The start is stored in seconds and read as whole minutes within one day. 0E 4D is 3661
        // seconds, which reads as 1:01 and is written back as 3660. 01 51 BC is 86460, one minute
        // past a full day, so it reads as 0:01 and is written as 60.
        int hour;
        int minute;
        // The interval is also stored in seconds and cut to whole minutes: 5A is 90 seconds, which
        // gives 1 minute and is written as 3C, 60 seconds. A full day, 86400 seconds, stays 1440
        // minutes and does not wrap as the start does.
        int minutes;
        const char *written;
    } rows[] = {
        {"80 00 00 01 41 00 00 46 50 00 00 00 5A", 0x1, 0x41, 5, 0, 1,
         "00 00 00 01 41 00 00 46 50 00 00 00 3C"},
        {"00 00 40 01 9F 00 00 0E 4D 00 00 0E 10", 0x4001, 0x1F, 1, 1, 60,
         "00 00 40 01 1F 00 00 0E 4C 00 00 0E 10"},
        {"7F FF FF FF 7F 00 01 51 BC 00 01 51 80", 0x7FFFFFFF, 0x7F, 0, 1, 1440,
         "7F FF FF FF 7F 00 00 00 3C 00 01 51 80"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.bytes);
        const std::optional<Block04> v = decodeBlock04(block(r.bytes));
        ASSERT_TRUE(v);
        EXPECT_EQ(v->monthDays, r.monthDays);
        EXPECT_EQ(v->weekDays, r.weekDays);
        EXPECT_EQ(v->startHour, r.hour);
        EXPECT_EQ(v->startMinute, r.minute);
        EXPECT_EQ(v->intervalMinutes, r.minutes);
        EXPECT_EQ(encodeBlock04(*v), block(r.written));
    }
}

TEST(ModuleClock, SixBytes)
{
    // The order is day, month, year, hour, minute, second, with the year counted from 2000: 0x15
    // is 21, so 2021.
    const std::optional<ModuleClock> c = decodeModuleClock(hex("05 03 15 0E 07 09"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->text(), QStringLiteral("05-03-2021 14:07:09"));
    const ModuleClock now = moduleClockAt(QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(encodeModuleClock(now), hex("02 01 1E 03 04 05"));
    EXPECT_EQ(now.dateTime(), QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5)));
    // Years the byte cannot hold are written as the nearest it can.
    EXPECT_EQ(encodeModuleClock(moduleClockAt(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)))),
              hex("1F 0C 00 17 3B 3B"));
    // Only the year is limited: 2300 becomes 255, which stands for 2255. The cast gives both sides
    // the same type, as 0xFF alone would not equal a signed char.
    EXPECT_EQ(encodeModuleClock(moduleClockAt(QDateTime(QDate(2300, 1, 1), QTime()))).at(2), char(0xFF));
}

// A value that does not fit its field is written as the nearest value that fits, and the
// problem names the member by its address and its name.
TEST(ConfigBlocks, ValuesThatDoNotFitAreNamed)
{
    const DeviceInfo roru = device(105);
    const DeviceInfo va = device(1101);
    struct Row
    {
        const char *what;
        // A reference, so the two devices must be declared before the rows and outlive them.
        const DeviceInfo &device;
        int block;
        // Puts one bad value in place and returns the address of that member. The return type is
        // const void * so that int and text members fit one table.
        std::function<const void *(ConfigBlocks &)> spoil;
        const char *name;
        int offset;
        const char *written;
    };
    const Row rows[] = {
        {"work mode", roru, 1,
         [](ConfigBlocks &v) {
             v.b01.workMode = 7;
             return &v.b01.workMode;
         },
         "workMode", 0, "03"},
        {"ping time-out", roru, 1,
         [](ConfigBlocks &v) {
             v.b01.pingTimeout = 65536;
             return &v.b01.pingTimeout;
         },
         "pingTimeout", 87, "FF FF"},
        {"ping tries not a number", roru, 1,
         [](ConfigBlocks &v) {
             v.b01.pingTries = -1;
             return &v.b01.pingTries;
         },
         "pingTries", 89, "00"},
        {"ping address", roru, 1,
         [](ConfigBlocks &v) {
             v.b01.ping = true;
             v.b01.pingAddress = QStringLiteral("1.2.3");
             return &v.b01.pingAddress;
         },
         "pingAddress", 79, "00 00 00 00"},
        {"an APN longer than its field", roru, 1,
         [](ConfigBlocks &v) {
             // One character more than the 30 bytes at offsets 9 to 38. The expected bytes are the
             // last a that fits and the g of the user name at 39, which proves that the text was
             // cut and did not run into the next field.
             v.b01.apn = QString(31, QLatin1Char('a'));
             return &v.b01.apn;
         },
         "apn", 38, "61 67"},
        {"CSD window hour", roru, 2,
         [](ConfigBlocks &v) {
             v.b02Roru.window.startHour = 256;
             return &v.b02Roru.window.startHour;
         },
         "window.startHour", 14, "FF"},
        {"pulse interval", roru, 2,
         [](ConfigBlocks &v) {
             v.b02Roru.pulseInterval = -1;
             return &v.b02Roru.pulseInterval;
         },
         "pulseInterval", 12, "00 00"},
        {"a CLIP number longer than its field", roru, 2,
         [](ConfigBlocks &v) {
             // Seventeen characters for 16 bytes. The field ends at 62 with the 1, and the 2B at
             // 63 is the "+" of the third number, still intact.
             v.b02Roru.clips[1] = {true, QStringLiteral("+4860123456789012")};
             return &v.b02Roru.clips[1].number;
         },
         "clips[1].number", 62, "31 2B"},
        {"compact time server address", va, 2,
         [](ConfigBlocks &v) {
             // One part out of range spoils the whole address: all four bytes become zero, and
             // 1.2.3 is not kept.
             v.b02Compact.timeServerAddress = QStringLiteral("1.2.3.256");
             return &v.b02Compact.timeServerAddress;
         },
         "timeServerAddress", 0, "00 00 00 00"},
        {"port 2 frame", roru, 3,
         [](ConfigBlocks &v) {
             // The sample byte is 63. Only the frame bits are cleared, giving 61, so the switch,
             // the speed and the CSD flag survive a bad frame.
             v.b03.port2.frame = -1;
             return &v.b03.port2.frame;
         },
         "port2.frame", 7, "61"},
        {"port 1 TCP port", roru, 3,
         [](ConfigBlocks &v) {
             v.b03.port1.tcpPort = 70000;
             return &v.b03.port1.tcpPort;
         },
         "port1.tcpPort", 2, "FF FF"},
        {"packet size", va, 3,
         [](ConfigBlocks &v) {
             v.b03.packetSize = -1;
             return &v.b03.packetSize;
         },
         "packetSize", 8, "00 00"},
        {"scheduler start hour", roru, 4,
         [](ConfigBlocks &v) {
             // The sample starts at 2:30. A negative hour brings the whole start to zero,
             // including the 30 minutes, whereas the negative minute in the next row keeps the
             // hour: 1C 20 is 7200 seconds, 2:00.
             v.b04.startHour = -1;
             return &v.b04.startHour;
         },
         "startHour", 5, "00 00 00 00"},
        {"scheduler start minute", roru, 4,
         [](ConfigBlocks &v) {
             v.b04.startMinute = -1;
             return &v.b04.startMinute;
         },
         "startMinute", 5, "00 00 1C 20"},
        {"scheduler interval", roru, 4,
         [](ConfigBlocks &v) {
             // 100000000 minutes are 6000000000 seconds, more than 32 bits hold. The product must
             // be limited before it is narrowed, or it would wrap to some smaller interval.
             v.b04.intervalMinutes = 100000000;
             return &v.b04.intervalMinutes;
         },
         "intervalMinutes", 9, "FF FF FF FF"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        ConfigBlocks values;
        for (const auto &s : SampleBlocks) {
            if (s.firmware == r.device.Firmware) {
                // Starting from the samples of the same firmware gives every other field a value
                // that fits, so the spoiled one is the only possible source of a problem.
                ASSERT_TRUE(decodeConfigBlock(s.block, block(s.bytes), r.device, values));
            }
        }
        const void *field = r.spoil(values);
        BlockProblems problems;
        const QByteArray b = encodeConfigBlock(r.block, values, r.device, &problems);
        ASSERT_EQ(b.size(), ConfigBlockSize);
        EXPECT_EQ(b.mid(r.offset, hex(r.written).size()), hex(r.written));
        // An assertion and not an expectation, because the lines after it index the first problem.
        ASSERT_EQ(problems.size(), 1);
        // The encoder has to report the member inside the caller's own values. An address within a
        // copy would not match what spoil returned.
        EXPECT_EQ(problems[0].field, field);
        EXPECT_EQ(problems[0].name, QLatin1String(r.name));
    }
}

} // namespace
