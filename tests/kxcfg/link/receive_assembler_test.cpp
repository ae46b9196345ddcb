/*
 * Cuts, joins and spoils encoded module frames, passes the bytes to a ReceiveAssembler and checks
 * the events each feed() returns and, in places, how many bytes stay pending. encodeFrame builds
 * the valid frames, and moduleReplies supplies an assembler that knows which frame types are
 * replies and which are echoed requests. Bytes left over from one feed() take part in the next, so
 * the order of the pieces matters and cases that must not affect one another each start with a
 * fresh assembler. clear() drops whatever is held.
 */
#include "kxcfg/link/module_frame.h"
#include "kxcfg/link/receive_assembler.h"

#include <gtest/gtest.h>

using namespace kxcfg;
using Kind = ReceiveAssembler::Event::Kind;

namespace {

// Sorts types into three groups: accepted ones come out as Frame events, ignored ones are passed
// over without an event, and a type in neither list gives BadType. No data length limit is set
// here; a test that needs BadLength sets it itself.
ReceiveAssembler moduleReplies()
{
    ReceiveAssembler a;
    a.setAcceptedTypes({frame::Accepted, frame::Refused, frame::PasswordRequired});
    a.setIgnoredTypes({frame::Read, frame::Write, frame::Command, frame::Password, frame::KeepAlive});
    return a;
}

// Data whose frame has 0xAA in the length (170 bytes), in the data, and in both CRC bytes.
QByteArray nastyData()
{
    // The two salt bytes vary the CRC while the length stays 170, until a fitting CRC turns up.
    for (int salt = 0; salt < 65536; ++salt) {
        QByteArray d(0xAA, char(0xAA));
        d[0] = char(0x00);
        d[1] = char(salt >> 8);
        d[2] = char(salt & 0xFF);
        const QByteArray f = encodeFrame(frame::Accepted, d);
        // The last byte of a frame is its end byte, so the CRC sits at size - 3 and size - 2. One
        // CRC byte equal to 0xAA is enough to end the search.
        if (f[f.size() - 3] == char(0xAA) || f[f.size() - 2] == char(0xAA))
            return d;
    }
    // Empty means that no salt fitted; the split test asserts against it before using the data.
    return {};
}

// Joins the events of all pieces in order, which loses the piece each came from. Tests that care
// about the moment of delivery call feed() directly.
QList<ReceiveAssembler::Event> feedAll(ReceiveAssembler &a, const QList<QByteArray> &pieces)
{
    QList<ReceiveAssembler::Event> out;
    for (const QByteArray &p : pieces)
        out += a.feed(p);
    return out;
}

} // namespace

TEST(ReceiveAssembler, AReplyInEveryTwoAndThreePieceSplitComesOutOnceAtItsLastByte)
{
    const QByteArray data = nastyData();
    ASSERT_FALSE(data.isEmpty());
    const QByteArray f = encodeFrame(frame::Accepted, data);
    // Running from 1 to size - 1 keeps both pieces non-empty and puts the cut once at every inner
    // position, header, CRC and end byte included.
    for (qsizetype i = 1; i < f.size(); ++i) {
        ReceiveAssembler a = moduleReplies();
        EXPECT_TRUE(a.feed(f.left(i)).isEmpty()) << i;
        const auto out = a.feed(f.mid(i));
        ASSERT_EQ(out.size(), 1) << i;
        EXPECT_EQ(out[0].kind, Kind::Frame);
        EXPECT_EQ(out[0].type, frame::Accepted);
        EXPECT_EQ(out[0].data, data);
        EXPECT_EQ(a.pending(), 0);
    }
    const QByteArray small = encodeFrame(frame::Accepted, QByteArray::fromHex("0BAA0315AA0709"));
    for (qsizetype i = 1; i < small.size(); ++i) {
        for (qsizetype j = i + 1; j < small.size(); ++j) {
            ReceiveAssembler a = moduleReplies();
            const auto out = feedAll(a, {small.left(i), small.mid(i, j - i)});
            EXPECT_TRUE(out.isEmpty());
            const auto last = a.feed(small.mid(j));
            ASSERT_EQ(last.size(), 1);
            EXPECT_EQ(last[0].data, QByteArray::fromHex("0BAA0315AA0709"));
        }
    }
}

TEST(ReceiveAssembler, ByteByByte)
{
    const QByteArray f = encodeFrame(frame::Accepted, nastyData());
    ReceiveAssembler a = moduleReplies();
    int frames = 0;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const auto out = a.feed(f.mid(i, 1));
        frames += int(out.size());
        // The list must be empty for every byte but the last, so a frame is neither given early
        // nor held back.
        EXPECT_EQ(out.isEmpty(), i + 1 < f.size());
    }
    EXPECT_EQ(frames, 1);
}

TEST(ReceiveAssembler, NoiseBeforeAFrame)
{
    const QByteArray reply = encodeFrame(frame::Accepted, QByteArray::fromHex("0A14"));
    struct Case
    {
        const char *name;
        QByteArray noise;
        bool damaged; // reported as a frame with a damaged type
    };
    // In the third case the noise's last 0xAA is followed by the reply's own 0xAA; that pair must
    // not count as a damaged type. In the fourth, a length of 3 takes the reply's first three
    // bytes as data and the next two as CRC, leaving 0x14 where the end byte belongs, so the
    // search must go back and find the reply inside the rejected candidate.
    const Case cases[] = {
        {"no start byte", QByteArray::fromHex("1327ff0045"), false},
        {"start byte with a type no frame has", QByteArray::fromHex("13aa37aa01"), true},
        {"start byte at the very end of a chunk", QByteArray::fromHex("0102030405060708aa"), false},
        {"start, reply type and a length that runs into the frame", QByteArray::fromHex("13aa040003"), false},
        {"an echo of the request", encodeFrame(frame::Read, QByteArray(1, '\0')), false},
        {"an echo with start bytes inside", encodeFrame(frame::Command, QByteArray::fromHex("14aa37aa13")),
         false},
        {"a long bogus length", QByteArray::fromHex("aa0400aa55"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // In one chunk, and with the noise in a chunk of its own.
        for (bool apart : {false, true}) {
            ReceiveAssembler a = moduleReplies();
            auto out = apart ? feedAll(a, {c.noise, reply}) : a.feed(c.noise + reply);
            // The name is wrapped in a QByteArray to compare text; two const char pointers would
            // compare addresses.
            if (QByteArray(c.name) == "a long bogus length") {
                // A start byte with a length of 0xAA55 holds everything until more bytes show
                // it is no frame; the session clears the buffer when it sends again.
                EXPECT_TRUE(out.isEmpty());
                // clear() also throws away the reply fed above, so it has to be fed again.
                a.clear();
                out = a.feed(reply);
            }
            if (c.damaged) {
                ASSERT_FALSE(out.isEmpty());
                // Taking the BadType event out leaves the same single Frame to check in every
                // case.
                EXPECT_EQ(out.takeFirst().kind, Kind::BadType);
            }
            ASSERT_EQ(out.size(), 1);
            EXPECT_EQ(out[0].kind, Kind::Frame);
            EXPECT_EQ(out[0].data, QByteArray::fromHex("0A14"));
        }
    }
}

// A reply whose type or length field is damaged is reported once, by its header, however it
// comes in pieces; the start bytes inside it report nothing more, and the next reply comes.
TEST(ReceiveAssembler, DamagedTypeOrLengthIsReportedOnceByItsHeader)
{
    const QByteArray good = encodeFrame(frame::Accepted, QByteArray::fromHex("0B050315"));
    // 26 bytes of data, in which 0xAA is followed by 0x37, 0x13 and 0x11, each pair looking like a
    // frame start with an unknown type.
    const QByteArray data = QByteArray::fromHex("01aa37aa13aa") + QByteArray(20, '\x11');
    struct Case
    {
        const char *name;
        quint8 typeMask, lengthMask; // how the type and the length's high byte are spoilt
        Kind kind;                   // Frame: nothing reported
    };
    // The true length is 0x001A, or 26. Mask 0x80 on its high byte makes it 0x801A (32794), and
    // 0x04 makes it 0x041A (1050).
    const Case cases[] = {
        {"type", 0x10, 0, Kind::BadType},
        {"type and length", 0x10, 0x80, Kind::BadType},
        {"length", 0, 0x80, Kind::BadLength},
        {"length just beyond the longest reply", 0, 0x04, Kind::BadLength},
        {"type spoilt into a request's: taken for an echo", 0x05, 0, Kind::Frame},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bad = encodeFrame(frame::Accepted, data);
        bad[1] = char(bad[1] ^ c.typeMask);
        bad[2] = char(bad[2] ^ c.lengthMask);
        // 1000 is more than both frames together, so that round feeds everything in one chunk.
        for (int piece : {1, 3, 1000}) {
            ReceiveAssembler a = moduleReplies();
            // With this limit an excessive length is refused from the header alone; without it the
            // assembler would wait for the claimed data.
            a.setMaxDataLength(frame::MaxReplyDataSize);
            QList<ReceiveAssembler::Event> out;
            const QByteArray all = bad + good;
            for (qsizetype i = 0; i < all.size(); i += piece)
                out += a.feed(all.mid(i, piece));
            if (c.kind != Kind::Frame) {
                ASSERT_EQ(out.size(), 2) << piece;
                EXPECT_EQ(out[0].kind, c.kind);
                // Only the header is reported, since a damaged header gives no reliable frame end.
                EXPECT_EQ(out[0].raw, bad.left(frame::HeaderSize));
                EXPECT_EQ(out[0].type, quint8(bad[1]));
                out.removeFirst();
            }
            ASSERT_EQ(out.size(), 1) << piece;
            EXPECT_EQ(out[0].kind, Kind::Frame);
            EXPECT_EQ(out[0].data, QByteArray::fromHex("0B050315"));
        }
    }
}

TEST(ReceiveAssembler, TwoFramesInOneChunkAndBytesAfterAFrameAreKept)
{
    const QByteArray a1 = encodeFrame(frame::Accepted, QByteArray::fromHex("00"));
    const QByteArray a2 = encodeFrame(frame::Refused, QByteArray::fromHex("02"));
    ReceiveAssembler a = moduleReplies();
    auto out = a.feed(a1 + a2);
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0].type, frame::Accepted);
    EXPECT_EQ(out[1].type, frame::Refused);

    out = a.feed(a1 + a2.left(3));
    ASSERT_EQ(out.size(), 1);
    // The finished frame has left the buffer, and just the three bytes of the incomplete one
    // remain.
    EXPECT_EQ(a.pending(), 3);
    out = a.feed(a2.mid(3));
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].data, QByteArray::fromHex("02"));
}

TEST(ReceiveAssembler, BadCrcIsReportedOnceAndTheNextFrameStillComes)
{
    QByteArray bad = encodeFrame(frame::Accepted, nastyData());
    // One flipped CRC bit leaves length and end byte intact, so the frame is still recognised and
    // fails on its CRC alone.
    bad[bad.size() - 2] = char(bad[bad.size() - 2] ^ 0x01);
    // Inside the damaged frame hides what looks like the start of another reply.
    const QByteArray good = encodeFrame(frame::Accepted, QByteArray::fromHex("0B050315"));
    ReceiveAssembler a = moduleReplies();
    const auto out = a.feed(bad + good);
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0].kind, Kind::CrcError);
    // A CRC error carries the whole frame, unlike the header errors above.
    EXPECT_EQ(out[0].raw, bad);
    EXPECT_NE(out[0].computedCrc, out[0].frameCrc);
    EXPECT_EQ(out[1].kind, Kind::Frame);
    EXPECT_EQ(out[1].data, QByteArray::fromHex("0B050315"));
}

TEST(ReceiveAssembler, BadEndByteStartsNoFrame)
{
    QByteArray bad = encodeFrame(frame::Accepted, QByteArray::fromHex("01020304"));
    // The CRC still matches; the wrong end byte alone disqualifies the frame, and it is dropped
    // without any event, not even a CrcError.
    bad[bad.size() - 1] = char(0x55);
    const QByteArray good = encodeFrame(frame::Accepted, QByteArray::fromHex("05"));
    for (bool apart : {false, true}) {
        ReceiveAssembler a = moduleReplies();
        const auto out = apart ? feedAll(a, {bad, good}) : a.feed(bad + good);
        ASSERT_EQ(out.size(), 1);
        EXPECT_EQ(out[0].data, QByteArray::fromHex("05"));
    }
}

TEST(ReceiveAssembler, NothingHeldIsLongerThanOneFrame)
{
    ReceiveAssembler a = moduleReplies();
    // The longest frame there is, in pieces.
    QByteArray big(frame::MaxDataSize, char(0xAA));
    const QByteArray f = encodeFrame(frame::Accepted, big);
    ASSERT_EQ(f.size(), frame::MaxFrameSize);
    QList<ReceiveAssembler::Event> out;
    for (qsizetype i = 0; i < f.size(); i += 4096) {
        out += a.feed(f.mid(i, 4096));
        // Strictly less, because a complete frame leaves the buffer within the feed() that
        // finishes it.
        EXPECT_LT(a.pending(), frame::MaxFrameSize);
    }
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].data.size(), frame::MaxDataSize);

    // Megabytes of noise with start bytes: bounded and nothing comes out.
    QByteArray noise;
    // 1,200,000 bytes in a single feed(), every fourth one a start byte whose header claims 65535
    // bytes of data.
    for (int i = 0; i < 300000; ++i)
        noise += QByteArray::fromHex("aa04ffff");
    out = a.feed(noise);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_LT(a.pending(), frame::MaxFrameSize);
    a.clear();
    EXPECT_EQ(a.pending(), 0);
}
