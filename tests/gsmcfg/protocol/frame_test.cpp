/*
 * Checks the framing that carries payloads on the wire, mostly against exact bytes. EncodeFrame
 * puts FF 03 and a channel byte before the payload, adds a 16-bit FCS, escapes the result and sets
 * it between 7E flags; DecodeFrame undoes this and tells which check failed. FrameReceiver finds
 * frames in a stream that arrives in chunks, so it keeps an unfinished frame between feed calls.
 */
#include "gsmcfg/protocol/gsm_frame.h"

#include <gtest/gtest.h>

using namespace gsm;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

} // namespace

TEST(GsmFrame, FcsCheckValueAndResidue)
{
    const QByteArray digits("123456789");
    // The FCS is inverted before it is appended, low byte first: 0x906E goes out as 6E 90. Running
    // CalcFCS over the data and those two bytes then ends at the fixed residue fcsGood, whatever
    // the data was.
    const quint16 fcs = CalcFCS(fcsInit, digits) ^ 0xFFFF;
    EXPECT_EQ(fcs, 0x906E);
    const QByteArray withFcs = digits + char(fcs & 0xFF) + char(fcs >> 8);
    EXPECT_EQ(CalcFCS(fcsInit, withFcs), fcsGood);
    EXPECT_EQ(FCSTable[1], 0x1189);
    // Entry 128 is the reflected polynomial itself: seven shifts bring 0x80 down to 1, and the
    // eighth shifts that out and XORs in 0x8408.
    EXPECT_EQ(FCSTable[128], 0x8408);
}

TEST(GsmFrame, VersionRequestIsExact)
{
    // The low FCS byte happens to be 7D, the escape byte, so it is sent as 7D 5D before the high
    // byte 1C.
    EXPECT_EQ(EncodeFrame(hex("0200"), chConfig), hex("7EFF031202007D5D1C7E"));
}

TEST(GsmFrame, StuffingTable)
{
    struct Case
    {
        const char *in, *out;
    };
    // An escaped byte is sent as 7D and the byte XOR 0x20, so 7E becomes 7D 5E. Control bytes such
    // as 11 pass unchanged.
    const Case cases[] = {
        {"7E", "7D5E"}, {"7D", "7D5D"}, {"00011F20115D5E", "00011F20115D5E"}, {"417E7D42", "417D5E7D5D42"},
        {"", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(StuffFrame(hex(c.in)), hex(c.out)) << c.in;
        EXPECT_EQ(UnstuffFrame(hex(c.out)), hex(c.in)) << c.out;
    }
}

TEST(GsmFrame, UnstuffingOddEscapes)
{
    struct Case
    {
        const char *in, *out;
    };
    // A 7D followed by anything but 5E or 5D is dropped together with that byte, and a 7D at the
    // end is dropped alone. In 7D 7D 5E the first two bytes form such a pair, so 5E is left as
    // plain data.
    const Case cases[] = {
        {"417D5E7D5D42", "417E7D42"},
        {"417D3042", "4142"},
        {"417D", "41"},
        {"7D7D5E", "5E"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UnstuffFrame(hex(c.in)), hex(c.out)) << c.in;
}

TEST(GsmFrame, StuffThenUnstuffRestoresEveryByte)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    EXPECT_EQ(UnstuffFrame(StuffFrame(all)), all);
    EXPECT_EQ(StuffFrame(all).size(), 258);
}

TEST(GsmFrame, FcsBytesAreStuffedToo)
{
    // Find payloads whose FCS bytes need escaping and check the frame still round-trips.
    int seen = 0;
    for (int i = 0; i < 4096 && seen < 3; ++i) {
        const QByteArray payload = QByteArray::number(i);
        const QByteArray frame = EncodeFrame(payload, chConfig);
        const QByteArray inner = frame.mid(1, frame.size() - 2);
        // The header and the decimal digits need no escaping, so a change in size can only come
        // from the FCS.
        if (!inner.contains(char(0x7E)) && UnstuffFrame(inner).size() != inner.size()) {
            QByteArray out;
            EXPECT_EQ(DecodeFrame(frame, false, out), FrameError::None);
            EXPECT_EQ(out, payload);
            ++seen;
        }
    }
    EXPECT_EQ(seen, 3);
}

TEST(GsmFrame, DecodeChecks)
{
    const QByteArray good = EncodeFrame(hex("0400AA"), chConfig);
    QByteArray payload;
    EXPECT_EQ(DecodeFrame(good, false, payload), FrameError::None);
    EXPECT_EQ(payload, hex("0400AA"));

    struct Case
    {
        QByteArray frame;
        bool log;
        FrameError error;
    };
    QByteArray changed = good;
    changed[5] = char(0xAB);
    QByteArray changedLog = EncodeFrame(hex("0201AA"), chLog);
    changedLog[5] = char(0xAB);
    // The last two frames are 8 and 11 bytes long, enough to pass the size check, but their
    // escapes are dropped in unstuffing and leave no bytes for an FCS, so they fail as Checksum
    // and not as Size.
    const Case cases[] = {
        {EncodeFrame(QByteArray(), chConfig), false, FrameError::Size}, // 7 bytes: no payload
        {good, true, FrameError::Format},                               // config frame, log expected
        {EncodeFrame(hex("0201"), chLog), false, FrameError::Format},   // log frame, config expected
        {hex("7EFE031204008B7E"), false, FrameError::Format},           // bad address
        {good.left(good.size() - 1) + char(0x7F), false, FrameError::Format},
        {changed, false, FrameError::Checksum},
        {changedLog, false, FrameError::Format},                // the channel is tested first
        {hex("7EFF03127D7D7D7E"), false, FrameError::Checksum}, // escapes eat the body
        {hex("7EFF03127D307D7D7D7D7E"), false, FrameError::Checksum},
    };
    for (const Case &c : cases) {
        QByteArray out;
        EXPECT_EQ(DecodeFrame(c.frame, c.log, out), c.error) << c.frame.toHex().constData();
        EXPECT_TRUE(out.isEmpty());
    }
    EXPECT_EQ(frameErrorText(FrameError::Size), QStringLiteral("Nieprawidłowy rozmiar ramki!"));
    EXPECT_EQ(frameErrorText(FrameError::Format), QStringLiteral("Nieprawidłowy format ramki!"));
    EXPECT_EQ(frameErrorText(FrameError::Checksum), QStringLiteral("Nieprawidłowa suma kontrolna ramki!"));
}

namespace {

struct Received
{
    QList<QByteArray> good;
    int bad = 0;
    // Counts noise bytes, not skipped items.
    int skipped = 0;
};

Received feedAll(FrameReceiver &r, const QList<QByteArray> &chunks)
{
    Received out;
    for (const QByteArray &c : chunks) {
        for (const FrameReceiver::Item &item : r.feed(c)) {
            if (item.kind == FrameReceiver::Item::Kind::Skipped)
                out.skipped += static_cast<int>(item.raw.size());
            else if (item.check.error == FrameError::None)
                out.good.append(item.check.payload);
            else
                ++out.bad;
        }
    }
    return out;
}

} // namespace

TEST(GsmFrameReceiver, EverySplitOfTwoFrames)
{
    const QByteArray a = EncodeFrame(hex("04007E7D"), chConfig), b = EncodeFrame(hex("040101"), chConfig);
    const QByteArray stream = a + b;
    // Both ends are included, so one chunk is empty at cut 0 and at the full size. Some cuts
    // separate a 7D from the byte it escapes.
    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
        FrameReceiver r;
        const Received got = feedAll(r, {stream.left(cut), stream.mid(cut)});
        ASSERT_EQ(got.good.size(), 2) << cut;
        EXPECT_EQ(got.good[0], hex("04007E7D"));
        EXPECT_EQ(got.good[1], hex("040101"));
        EXPECT_EQ(got.bad, 0);
        EXPECT_EQ(r.pendingBytes(), 0);
    }
}

TEST(GsmFrameReceiver, ByteByByte)
{
    const QByteArray stream = EncodeFrame(hex("0400"), chConfig) + EncodeFrame(hex("0401"), chConfig);
    FrameReceiver r;
    QList<QByteArray> chunks;
    for (const char c : stream)
        chunks.append(QByteArray(1, c));
    EXPECT_EQ(feedAll(r, chunks).good.size(), 2);
}

TEST(GsmFrameReceiver, NoiseEmptyFramesAndADamagedFrameAreLeftBehind)
{
    const QByteArray good = EncodeFrame(hex("040203"), chConfig);
    QByteArray damaged = good;
    damaged[4] = char(0x55);
    FrameReceiver r;
    const Received got =
        feedAll(r, {QByteArray("AT\r\nOK\r\n") + hex("7E7E7E") + damaged + good + hex("7E7E") + good});
    EXPECT_EQ(got.good.size(), 2);
    EXPECT_EQ(got.bad, 1);
    // The 8 bytes are the two modem text lines; the runs of flags count neither as noise nor as
    // bad frames.
    EXPECT_EQ(got.skipped, 8);
}

TEST(GsmFrameReceiver, AFrameWithoutItsClosingFlagDoesNotTakeTheNextOneDown)
{
    const QByteArray good = EncodeFrame(hex("040203"), chConfig);
    FrameReceiver r;
    // The first frame lost its tail and closing flag; the next frame's opening flag ends it.
    const Received got = feedAll(r, {good.left(5) + good});
    // That one flag has to close the cut frame and open the next, or the good frame would be lost
    // as well.
    EXPECT_EQ(got.bad, 1);
    ASSERT_EQ(got.good.size(), 1);
    EXPECT_EQ(got.good[0], hex("040203"));
}

TEST(GsmFrameReceiver, OversizedInputIsGivenUp)
{
    FrameReceiver r;
    // The 5000 bytes hold no flag, so only their number can make the receiver give up; the flag of
    // the real frame lets it start again.
    const Received got = feedAll(r, {hex("7E") + QByteArray(5000, 'x') + EncodeFrame(hex("0400"), chConfig)});
    EXPECT_EQ(got.bad, 1);
    EXPECT_EQ(got.good.size(), 1);
    EXPECT_LE(r.pendingBytes(), FrameReceiver::maxFrameBytes);
}
