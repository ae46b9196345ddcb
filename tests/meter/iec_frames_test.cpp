// IEC 62056-21 blocks: command framing, stored readouts, the block check of received data, the
// adapter's packets, the byte sum and the transparent-mode wrapping.
#include "meter/iec_frames.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

using namespace meter;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << b.toHex(' ').toStdString();
}
QT_END_NAMESPACE

namespace {

QByteArray withBcc(const QByteArray &frame)
{
    return frame + char(xorBytes(frame.mid(1)));
}

struct FrameCase
{
    const char *command;
    const char *typek;
    bool obis;
    bool abb;
    bool clo;
    QByteArray frame;
    bool keptAsEcho;
};

class MakeFrame : public ::testing::TestWithParam<FrameCase>
{
};

} // namespace

TEST_P(MakeFrame, FramesTheCommand)
{
    const FrameCase &k = GetParam();
    FrameRules r;
    r.typek = k.typek;
    r.IsMeterOBIS = k.obis;
    r.ABB = k.abb;
    r.WithCLO = k.clo;
    const IecFrame f = MakeIECFrame(k.command, r);
    EXPECT_EQ(f.frame, k.frame);
    EXPECT_EQ(f.keepAsEcho, k.keptAsEcho);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, MakeFrame,
    ::testing::Values(
        // The maker's register reads go without BCC and are always kept as echo.
        FrameCase{"R10.9.1()", "KMO", false, false, false,
                  QByteArray("\x01R1\x02"
                             "0.9.1()\x03"),
                  true},
        FrameCase{"R10.9.1()", "xDIM", false, false, false,
                  withBcc(QByteArray("\x01R1\x02"
                                     "0.9.1()\x03")),
                  false},
        FrameCase{"R10.9.1()", "KMO", true, false, false,
                  withBcc(QByteArray("\x01R1\x02"
                                     "0.9.1()\x03")),
                  false},
        FrameCase{"W10.9.1(10:00:00)", "KMO", false, false, true,
                  withBcc(QByteArray("\x01W1\x02"
                                     "0.9.1(10:00:00)\x03")),
                  true},
        FrameCase{"E2_SETENA(1)", "LZQJ", false, false, false,
                  withBcc(QByteArray("\x01"
                                     "E2\x02_SETENA(1)\x03")),
                  false},
        // "E2" with "CLR1": the STX goes after "E2" though "R1" is there.
        FrameCase{"E2CLR1()", "LZQJ", false, false, false,
                  withBcc(QByteArray("\x01"
                                     "E2\x02"
                                     "CLR1()\x03")),
                  false},
        // Passwords: another maker's meter gets no STX, an /ABB meter and the maker's do.
        FrameCase{"P1(12345678)", "LZQJ", false, false, false, withBcc(QByteArray("\x01P1(12345678)\x03")),
                  false},
        FrameCase{"P1(12345678)", "ELSTER", false, true, false,
                  withBcc(QByteArray("\x01P1\x02(12345678)\x03")), false},
        FrameCase{"P2(74DB)", "KMO", false, false, false, withBcc(QByteArray("\x01P2\x02(74DB)\x03")), false},
        // The password's own characters never move the STX.
        FrameCase{"P1(xW1R1E2 )", "KMO", false, false, false, withBcc(QByteArray("\x01P1\x02(xW1R1E2 )\x03")),
                  false},
        FrameCase{"R2D110()", "ZMD", false, false, false,
                  withBcc(QByteArray("\x01R2\x02"
                                     "D110()\x03")),
                  false},
        // A text without a known code, and the addressed read call.
        FrameCase{"XYZ", "KMO", false, false, false, withBcc(QByteArray("\x01XYZ\x03")), false},
        FrameCase{"/R12345678!(1.8.0)", "", false, false, false,
                  withBcc(QByteArray("\x02/R1\x02"
                                     "2345678!(1.8.0)\x03")),
                  false}));

TEST(IecFrames, StoredReadoutIsFramedWithItsBlockCheck)
{
    const QByteArray f = MakeBCCFrame("1.8.0(1)\r\n!\r\n");
    EXPECT_EQ(f, withBcc(QByteArray("\x02"
                                    "1.8.0(1)\r\n!\r\n\x03")));
    EXPECT_TRUE(CheckCRC(f, false, {}));
}

TEST(IecFrames, BlockCheckOfReceivedData)
{
    struct Case
    {
        QByteArray block;
        bool good;
        int lines; // debug lines written
    };
    const QByteArray data("\x02"
                          "0.9.1(10:00:00)\x03");
    QByteArray blanks("\x02"
                      "A B\x03");
    const QByteArray lzm = blanks + char(xorBytes("AB\x03"));
    const Case cases[] = {
        {withBcc(data), true, 2},
        {data + 'x', false, 3},
        // Text before the STX is not taken in.
        {"junk" + withBcc(data), true, 2},
        // An ETX that ends the block has no check yet.
        {data, false, 0},
        {QByteArray("\x02"
                    "AA\x03"),
         false, 0},
        // The check is a blank and the XOR is 0: they count as equal.
        {QByteArray("\x02"
                    "AB\x03 "),
         true, 2},
        // Blanks left out: the second check.
        {lzm, true, 3},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.block.toHex(' ').toStdString());
        QStringList lines;
        EXPECT_EQ(CheckCRC(k.block, false, [&](const QString &l) { lines << l; }), k.good);
        EXPECT_EQ(lines.size(), k.lines);
    }
    // The adapter's answers end "endm" without a check, only on an adapter link.
    const QByteArray adapter("\x02"
                             "1.8.0(1)\x03"
                             "endm.");
    EXPECT_TRUE(CheckCRC(adapter, true, {}));
    EXPECT_FALSE(CheckCRC(adapter, false, {}));
}

TEST(IecFrames, AdapterPacketsAreCheckedAlone)
{
    const QByteArray payload("1.8.0(1)");
    const QByteArray packet = "\x02"
                              "0008\x01" +
                              payload + "\x03" + char(xorBytes(payload));
    QByteArray p = packet;
    EXPECT_TRUE(CheckPacketCRC(p, {}));
    EXPECT_EQ(p, payload);
    // Followed by the next packet's STX: checked alone.
    p = packet + "\x02"
                 "0002\x01"
                 "ab";
    EXPECT_TRUE(CheckPacketCRC(p, {}));
    EXPECT_EQ(p, payload);
    QStringList lines;
    p = "\x02"
        "0008\x01"
        "1.8";
    EXPECT_FALSE(CheckPacketCRC(p, [&](const QString &l) { lines << l; }));
    EXPECT_TRUE(lines.contains(QStringLiteral("Status: Niepełna ramka [CheckPacketCRC]")));
    p = "\x02"
        "0009\x01" +
        payload + "\x03" + char(xorBytes(payload));
    EXPECT_FALSE(CheckPacketCRC(p, {}));
    // A negative length field is refused, not taken as a length.
    for (const QByteArray &bad :
         {QByteArray("\x02-002\x01\x03"), QByteArray("\x02-001\x01\x03"), QByteArray("\x03\x02-002\x01")}) {
        p = bad;
        EXPECT_FALSE(CheckPacketCRC(p, {})) << bad.toHex().constData();
    }
}

TEST(IecFrames, SumOfBytes)
{
    EXPECT_EQ(SumBytes(QByteArray("\xFF\x02")), 1);
    EXPECT_EQ(SumBytes(QByteArray()), 0);
}

TEST(IecFrames, TransparentWrapping)
{
    struct Case
    {
        QByteArray in;
        bool eth, mod, active;
        QByteArray out;
    };
    const Case cases[] = {
        {"R1T()\r\n", true, false, true, "/XR1T()\r\n"},   {"R1T()\r", true, false, true, "/XR1T()\r\n"},
        {"R1T()", true, false, true, "/YR1T()\r\n"},       {"A", true, false, true, "/YA\r\n"},
        {"R1T()\r\n", false, true, true, "EXTXR1T()\r\n"}, {"R1T()", false, true, true, "EXTYR1T()\r\n"},
        {"R1T()\r\n", true, false, false, "R1T()\r\n"},    {"R1T()", false, false, true, "R1T()"},
    };
    for (const Case &k : cases)
        EXPECT_EQ(WrapTransparentText(k.in, k.eth, k.mod, k.active), k.out) << k.in.toStdString();
}
