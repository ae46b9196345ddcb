// The simulated modules' frames and records, pinned by the bytes of the protocol tables.
#include "sim/gsm/gsm_sim_frame.h"
#include "sim/gsm/gsm_sim_records.h"
#include "sim/kx/kx_sim_frame.h"

#include <gtest/gtest.h>

namespace {

// Lets expected bytes be written in spaced pairs as in a protocol table. QByteArray::fromHex skips
// characters that are not hex digits, so a mistyped digit changes the bytes instead of raising an
// error.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

} // namespace

TEST(KxSimFrame, CrcAndTheReadRequestOfBlock00)
{
    EXPECT_EQ(sim::kx::crc16("123456789"), 0x31C3);
    // The CRC runs over type 01, length 00 01 (high byte first) and data 00, but not over the AA
    // at either end. Its value 0x4585 goes into the frame high byte first, as 45 85.
    EXPECT_EQ(sim::kx::crc16(hex("01 00 01 00")), 0x4585);
    // The same frame in both directions: the read of block 00 as the module would send it.
    EXPECT_EQ(sim::kx::answerFrame(0x01, hex("00")), hex("AA 01 00 01 00 45 85 AA"));
}

TEST(KxSimFrame, RequestsArePickedOutOfAnyPieces)
{
    const QByteArray read00 = hex("AA 01 00 01 00 45 85 AA");
    // a write whose data holds 0xAA: the length says where it ends
    const QByteArray write = sim::kx::answerFrame(0x02, hex("01 AA AA 00"));
    struct Case
    {
        const char *name;
        QByteArray stream;
        int requests;
    };
    // Bad input must cost no more than itself: after noise, a false start or a broken frame the
    // reader has to find the good read00 that follows. The last row lacks just the closing AA, so
    // nothing may be reported yet.
    const Case cases[] = {
        {"one", read00, 1},
        {"two back to back", read00 + write, 2},
        {"noise before", hex("13 27 FF 00") + read00, 1},
        {"a start byte of no request type", hex("AA 04 00") + read00, 1},
        {"a damaged CRC is skipped", hex("AA 01 00 01 00 45 86 AA") + read00, 1},
        {"a wrong end byte is skipped", hex("AA 01 00 01 00 45 85 55") + read00, 1},
        {"incomplete", read00.left(7), 0},
    };
    for (const Case &c : cases) {
        // One byte at a time puts a break at every position, and 1000 hands over the whole stream
        // at once. In threes, the piece at offset 6 of read00 + write holds the last two bytes of
        // the first frame and the first byte of the second.
        for (const int piece : {1, 3, 1000}) {
            // A reader keeps an unfinished frame between feeds, so each piece size starts with a
            // new one.
            sim::kx::RequestReader reader;
            QList<sim::kx::RequestReader::Request> got;
            for (qsizetype at = 0; at < c.stream.size(); at += piece)
                got += reader.feed(c.stream.mid(at, piece));
            // This has to stop the test on a mismatch, because got[0] and got[1] are indexed
            // below.
            ASSERT_EQ(got.size(), c.requests) << c.name << " in pieces of " << piece;
            if (c.requests > 0) {
                EXPECT_EQ(got[0].type, 0x01) << c.name;
                EXPECT_EQ(got[0].data, hex("00")) << c.name;
            }
            if (c.requests > 1) {
                EXPECT_EQ(got[1].data, hex("01 AA AA 00")) << c.name;
            }
        }
    }
}

TEST(GsmSimFrame, FcsAndTheVersionReadRequest)
{
    // fcs16 returns the register before the final complement, hence the XOR to reach the published
    // check value 0x906E.
    EXPECT_EQ(sim::gsmlink::fcs16("123456789") ^ 0xFFFF, 0x906E);
    // The complemented FCS is appended low byte first: 0x906E becomes 6E 90. Running fcs16 over
    // data and FCS together then gives the constant 0xF0B8, whatever the data.
    const QByteArray withFcs = QByteArray("123456789") + char(0x6E) + char(0x90);
    EXPECT_EQ(sim::gsmlink::fcs16(withFcs), 0xF0B8);
    // the FCS's low byte 0x7D is escaped
    EXPECT_EQ(sim::gsmlink::answerFrame(0x12, hex("02 00")), hex("7E FF 03 12 02 00 7D 5D 1C 7E"));
    // An escaped byte becomes 7D followed by the byte XOR 0x20, so 7E turns into 7D 5E and 7D into
    // 7D 5D. mid(4, 5) skips 7E FF 03 12 and takes the three payload bytes, which fill five on the
    // line.
    EXPECT_EQ(sim::gsmlink::answerFrame(0x12, hex("7E 7D 41")).mid(4, 5), hex("7D 5E 7D 5D 41"));
}

TEST(GsmSimFrame, RequestsArePickedOutOfTheStream)
{
    const QByteArray version = hex("7E FF 03 12 02 00 7D 5D 1C 7E");
    const QByteArray escaped = sim::gsmlink::answerFrame(0x13, hex("01 7E 7D"));
    QByteArray damaged = version;
    // Index 5 is the second payload byte, after 7E FF 03 12 02. The FCS still belongs to the old
    // value 00, so the frame no longer checks out.
    damaged[5] = 0x01;
    struct Case
    {
        const char *name;
        QByteArray stream;
        QList<QByteArray> payloads;
    };
    // With one flag between two frames, escaped.mid(1) drops the opening 7E, so the 7E closing the
    // version frame must also open the next one.
    const Case cases[] = {
        {"one", version, {hex("02 00")}},
        {"noise and empty frames before", QByteArray("AT\r\n") + hex("7E 7E") + version, {hex("02 00")}},
        {"escapes undone", escaped, {hex("01 7E 7D")}},
        {"a damaged frame is dropped", damaged + version, {hex("02 00")}},
        {"one flag between two frames", version + escaped.mid(1), {hex("02 00"), hex("01 7E 7D")}},
        {"a wrong address", hex("7E FE 03 12 02 00 7D 5D 1C 7E"), {}},
    };
    for (const Case &c : cases) {
        sim::gsmlink::RequestReader reader;
        QList<QByteArray> got;
        // Feeding single bytes separates each 7D from the byte it escapes, so the reader must
        // remember a pending escape between calls.
        for (char b : c.stream)
            for (const auto &r : reader.feed(QByteArray(1, b)))
                got.append(r.payload);
        EXPECT_EQ(got, c.payloads) << c.name;
    }
}

TEST(GsmSimRecords, SizesOfTheLayouts)
{
    using sim::gsmrec::Family;
    // block: XJ firmware 102, XJ 103, KX
    const int sizes[16][3] = {{39, 39, 39},    {86, 86, 86},    {13, 13, 13}, {58, 59, 61},
                              {73, 73, 73},    {8, 8, 8},       {37, 37, 37}, {4, 4, 4},
                              {135, 135, 135}, {136, 136, 136}, {21, 21, 21}, {4, 4, 4},
                              {69, 69, 72},    {240, 240, 240}, {3, 3, 3},    {9, 9, 9}};
    // The row is the block number and the column the family and firmware. Block 03 differs in all
    // three columns (58, 59, 61), block 0C just for KX (72 instead of 69).
    for (quint8 b = 0; b < 16; ++b) {
        EXPECT_EQ(sim::gsmrec::blockSize(b, Family::XJ, 102), sizes[b][0]) << int(b);
        EXPECT_EQ(sim::gsmrec::blockSize(b, Family::XJ, 103), sizes[b][1]) << int(b);
        EXPECT_EQ(sim::gsmrec::blockSize(b, Family::KX, 1200), sizes[b][2]) << int(b);
        EXPECT_EQ(sim::gsmrec::factoryImage(b, Family::KX, 1200).size(), sizes[b][2]) << int(b);
    }
    // Block 0x10 is the first number past the table; an unknown block has size 0.
    EXPECT_EQ(sim::gsmrec::blockSize(0x10, Family::XJ, 103), 0);
}

TEST(GsmSimRecords, FactoryFieldsWhereTheLayoutsPutThem)
{
    using sim::gsmrec::Family;
    // TCP ports: read 2222, configuration 10080, little-endian
    EXPECT_EQ(sim::gsmrec::factoryImage(0x05, Family::XJ, 103).left(4), hex("AE 08 60 27"));
    // version: the firmware number 01.03 in bytes 16 and 17
    EXPECT_EQ(sim::gsmrec::factoryImage(0x00, Family::XJ, 103).mid(16, 2), hex("01 03"));
    // time server: the address at 0 (XJ) or 1 (KX), the port 123 after its 65 bytes
    EXPECT_EQ(sim::gsmrec::factoryImage(0x0C, Family::XJ, 103).mid(65, 2), hex("7B 00"));
    EXPECT_EQ(sim::gsmrec::factoryImage(0x0C, Family::KX, 1200).mid(66, 2), hex("7B 00"));
    // The field is 65 bytes long, yet textOf must return just the 12 characters of the name,
    // without the rest of the field.
    EXPECT_EQ(sim::gsmrec::textOf(sim::gsmrec::factoryImage(0x0C, Family::KX, 1200).mid(1, 65)),
              QByteArray("pool.ntp.org"));
    // the KX configuration: meter speed 4800 at offset 3
    EXPECT_EQ(sim::gsmrec::factoryImage(0x03, Family::KX, 1200).mid(3, 2), hex("C0 12"));
}
