// The radio modem's frames: exact bytes of the builders, escaping, the CRC and the parser.
#include "meter/radio_frame.h"

#include <QByteArray>

#include <gtest/gtest.h>

using namespace meter;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// The comparisons go through this spaced hex text, so a failure prints readable bytes instead of
// control characters.
std::string show(const QByteArray &b)
{
    return b.toHex(' ').toStdString();
}

} // namespace

TEST(RadioFrame, CrcIsKermit)
{
    // 0x2189 is the published check value of CRC-16/KERMIT for these nine digits. Empty input
    // gives the start value 0.
    EXPECT_EQ(elesterCrc(QByteArray("123456789")), 0x2189);
    EXPECT_EQ(elesterCrc(QByteArray()), 0);
}

struct BuiltFrame
{
    const char *what;
    // Returns what the builder returned, false when no frame could be made.
    std::function<bool(TFrameObject_ELESTER &)> build;
    // Null where the exact bytes are not spelled out; such a case is checked by its size and by
    // parsing it back.
    const char *bytes;
};

TEST(RadioFrame, BuiltFramesByteForByte)
{
    const BuiltFrame cases[] = {
        // The registration frames 1, 2 and 3.
        {"registration 1", [](TFrameObject_ELESTER &f) { return f.MakeRegisterFrame(3); },
         "f1 00 00 00 00 00 04 00 01 03 00 00 73 e3 f2"},
        {"registration 2", [](TFrameObject_ELESTER &f) { return f.MakeRegisterFrame(4); },
         "f1 00 00 00 00 00 04 00 01 04 00 00 76 6f f2"},
        {"registration 3", [](TFrameObject_ELESTER &f) { return f.MakeRegisterFrame(5); },
         "f1 00 00 00 00 00 04 00 01 05 00 00 aa 35 f2"},
        // A data frame to receiver 7 with the sign-on request.
        {"data", [](TFrameObject_ELESTER &f) { return f.MakeDataFrame(3, 7, "/?!\r\n", 0); }, nullptr},
        // Data holding 0xF1 and 0xF0: escaped on the line.
        {"escaped data",
         [](TFrameObject_ELESTER &f) { return f.MakeDataFrame(3, 1, QByteArray("\xf1\xf0", 2), 0); },
         nullptr},
    };
    for (const BuiltFrame &k : cases) {
        SCOPED_TRACE(k.what);
        TFrameObject_ELESTER f;
        ASSERT_TRUE(k.build(f));
        const QByteArray bytes = f.frameBytes();
        // FrameSize() counts the bytes as sent, with the F1 and F2 delimiters and the escapes.
        EXPECT_EQ(bytes.size(), f.FrameSize());
        if (k.bytes) {
            EXPECT_EQ(show(bytes), show(hex(k.bytes)));
        }
        // Whatever was built parses back to the same fields.
        TFrameObject_ELESTER back;
        // DataToFrame() returns true for a refused block, the reverse of the builders, so false is
        // the success here.
        ASSERT_FALSE(back.DataToFrame(bytes));
        EXPECT_EQ(back.FrameType(), f.FrameType());
        EXPECT_EQ(back.Receiver(), f.Receiver());
        EXPECT_EQ(back.record().Data, f.record().Data);
        EXPECT_EQ(back.record().CRC, f.record().CRC);
    }
}

TEST(RadioFrame, DataWithTheFrameBytesIsEscapedAndTheCrcCoversTheUnescapedBytes)
{
    TFrameObject_ELESTER f;
    ASSERT_TRUE(f.MakeDataFrame(3, 1, QByteArray("\xf1\xf0", 2), 0));
    // Type 3, receiver 1, three zero bytes, the data length 2 with its low byte first, then the
    // data. The delimiters stay out of the CRC.
    const QByteArray fields = hex("03 01 00 00 00 02 00 f1 f0");
    const quint16 crc = elesterCrc(fields);
    // On the line F1 becomes F0 01 and F0 becomes F0 00, while the length field still says 2.
    QByteArray expected = hex("f1 03 01 00 00 00 02 00 f0 01 f0 00");
    // The CRC goes out low byte first and is escaped like the data: a CRC byte F2 would be sent as
    // F0 02.
    for (quint8 b : {quint8(crc & 0xFF), quint8(crc >> 8)}) {
        if (b >= 0xF0 && b <= 0xF2)
            expected += char(0xF0) + QByteArray(1, char(b & 0x0F));
        else
            expected += char(b);
    }
    expected += char(0xF2);
    EXPECT_EQ(show(f.frameBytes()), show(expected));
}

TEST(RadioFrame, PropertySettersKeepTheirRanges)
{
    TFrameObject_ELESTER f;
    ASSERT_TRUE(f.MakeDataFrame(3, 200, "R1", 0));
    EXPECT_EQ(f.Receiver(), 0); // ElesterObjectNo 200 gives receiver 0
    // A value the setter does not take leaves the old one: type 8 keeps 3, and sender 300 keeps 0.
    f.setFrameType(8);
    EXPECT_EQ(f.FrameType(), 3);
    f.setSender(300);
    EXPECT_EQ(f.Sender(), 0);
    // The setter takes 130, though the builder above turned 200 into 0.
    f.setReceiver(130);
    EXPECT_EQ(f.Receiver(), 130);
    EXPECT_EQ(f.GetDataByte(0), 'R');
    EXPECT_EQ(f.GetDataByte(99), '1'); // past the end: the last byte
}

TEST(RadioFrame, ConfirmFramesCountFrom0To255AndAgain)
{
    // The counter is static and shared by all frame objects, so it is set here to keep the test
    // independent of those run before it.
    TFrameObject_ELESTER::setElesterFrameCounter(0);
    TFrameObject_ELESTER f;
    for (int i = 0; i < 256; ++i) {
        ASSERT_TRUE(f.MakeConfirmFrame());
        // Data is 01, the counter, 00. After 255 the next frame carries 0 again.
        ASSERT_EQ(f.record().Data, QByteArray("\x01", 1) + char(i) + '\0');
    }
    ASSERT_TRUE(f.MakeConfirmFrame());
    EXPECT_EQ(f.record().Data, QByteArray("\x01\x00\x00", 3));
    // Confirm frames have type 8, which setFrameType() does not accept.
    EXPECT_EQ(f.FrameType(), 8);
    EXPECT_EQ(f.frameBytes().at(1), char(8));
}

TEST(RadioFrame, BlocksThatAreNoWholeFrameAreRefused)
{
    TFrameObject_ELESTER good;
    ASSERT_TRUE(good.MakeDataFrame(3, 1, "ABC", 0));
    const QByteArray frame = good.frameBytes();
    const QByteArray cases[] = {
        QByteArray(),
        frame.left(frame.size() - 1) + char(0xF3),  // ends with 0xF3
        frame.left(6),                              // half a frame
        frame.mid(6),                               // its rest
        hex("f1 03 01 00 00 00 ff 00 41 00 00 f2"), // declares more data than it holds
        hex("f1 f2"),
        hex("f1 f0 f2"),
    };
    for (const QByteArray &block : cases) {
        SCOPED_TRACE(show(block));
        TFrameObject_ELESTER f;
        EXPECT_TRUE(f.DataToFrame(block));
        // A refused block leaves the fields empty, not half filled.
        EXPECT_EQ(f.FrameType(), 0);
        EXPECT_EQ(f.DataSize(), 0);
    }
}

TEST(RadioFrame, AFrameTooLongForTheBufferIsRefused)
{
    TFrameObject_ELESTER f;
    // The limit applies to the escaped size: 1000 plain bytes fit, but 600 bytes of F1 double to
    // 1200 and do not.
    EXPECT_TRUE(f.MakeDataFrame(3, 1, QByteArray(1000, 'x'), 0));
    EXPECT_FALSE(f.MakeDataFrame(3, 1, QByteArray(600, char(0xF1)), 0)); // 1200 bytes escaped
    EXPECT_EQ(f.FrameSize(), 0);
    EXPECT_TRUE(f.frameBytes().isEmpty());
}
