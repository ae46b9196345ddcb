/*
 * Checks the way from a session state to the bytes on the port. The first tests pin the CRC, the
 * frame layout and the hex helpers; the next ones the request that belongs to each state and the
 * splitting of long frames into pieces. The last group drives a ModuleLink over a fake port under
 * virtual time, so that pauses can be checked to the millisecond, and covers replacing or closing
 * a send under way, masking in the memo and a flood of replies.
 */
#include "kxcfg/link/module_frame.h"
#include "kxcfg/link/module_link.h"
#include "kxcfg/link/session_requests.h"

#include "platform/port.h"
#include "platform/time_source.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace kxcfg;

namespace {

QByteArray hex(const QByteArray &bytes)
{
    return bytes.toHex().toUpper();
}

} // namespace

TEST(ModuleFrame, CrcIsXmodem)
{
    // 31C3 is the published check value of CRC-16/XMODEM for these nine digits.
    EXPECT_EQ(crc16Xmodem(QByteArray("123456789")), 0x31C3);
    // The CRC covers type, length and data but not the leading AA: these four bytes are the read
    // of block 0. Empty input gives 0000, the start value.
    EXPECT_EQ(GetCrc(QByteArray::fromHex("01000100")), "4585");
    EXPECT_EQ(GetCrc(QByteArray()), "0000");
}

TEST(ModuleFrame, CrcOfASliceFromRunningCrcs)
{
    // crc(A + B) = crc(A) shifted over |B| zero bytes, xor crc(B): what the assembler relies on.
    QRandomGenerator rng(7);
    for (int round = 0; round < 50; ++round) {
        // The upper bound is excluded, so the slices are 0 to 299 and 0 to 2999 bytes long, and
        // either may be empty.
        QByteArray a(rng.bounded(0, 300), '\0'), b(rng.bounded(0, 3000), '\0');
        for (char &c : a)
            c = char(rng.bounded(256));
        for (char &c : b)
            c = char(rng.bounded(256));
        // Turned round, the CRC of a slice B follows from the running CRCs at its two ends without
        // going over its bytes again.
        EXPECT_EQ(crc16Xmodem(a + b), crc16XmodemShift(crc16Xmodem(a), b.size()) ^ crc16Xmodem(b));
    }
    EXPECT_EQ(crc16XmodemShift(0x1234, 0), 0x1234);
}

TEST(ModuleFrame, BlockZeroReadIsTheWorkedExample)
{
    // Read byte by byte: start AA, type 01, length 0001, block number 00, CRC 4585, end AA. The
    // length counts the data alone, highest byte first.
    EXPECT_EQ(hex(encodeFrame(frame::Read, QByteArray(1, '\0'))), "AA010001004585AA");
    EXPECT_EQ(GetAsString(encodeFrame(frame::Read, QByteArray(1, '\0'))), "AA010001004585AA");
}

TEST(ModuleFrame, HexHelpers)
{
    // The count is in bytes: three letters are filled up with seven zero bytes, which are 14
    // digits. Longer text is kept whole here, whereas fitText below cuts it.
    EXPECT_EQ(GetStringAsHex("abc", 10), "616263" + QByteArray(14, '0'));
    EXPECT_EQ(GetStringAsHex("abcdefghijkl", 10), "6162636465666768696A6B6C"); // not cut
    EXPECT_EQ(GetAsString(QByteArray::fromHex("00aaff")), "00AAFF");
    bool ok = false;
    // An odd digit at the end becomes a byte of its own, so "1" gives 01.
    EXPECT_EQ(GetStringAsBytes("0aFF1", &ok), QByteArray::fromHex("0aff01"));
    EXPECT_TRUE(ok);
    // Conversion stops at the pair "0G": the bytes before it are kept, ok turns false, and the
    // valid "12" after it is not reached.
    EXPECT_EQ(GetStringAsBytes("0A0G12", &ok), QByteArray::fromHex("0a"));
    EXPECT_FALSE(ok);
    EXPECT_EQ(fitText("haslo1234567", 10), QByteArray("haslo12345"));
    // The size is given because the literal holds zero bytes, at which the one-argument
    // constructor would stop.
    EXPECT_EQ(fitText("ab", 4), QByteArray("ab\0\0", 4));
}

// Every request of the session machine, as the bytes that leave.
TEST(SessionRequests, EveryStateAsExactBytes)
{
    struct Row
    {
        int state;
        const char *frame; // whole frame, or header + "..." + CRC and end for block writes
        const char *memo;
    };
    // The length in a block write is one more than the block, for the block number: 0081 is 1 +
    // 128 for blocks 01 to 04, and 0401 is 1 + 1024 for blocks 05 to 0C.
    const Row rows[] = {
        {0, "AA010001004585AA", ">"},
        {1, "AA0100010155A4AA", ">"},
        {2, "AA0100010265C7AA", ">"},
        {3, "AA0100010375E6AA", ">"},
        {4, "AAFF0000CF63AA", ">"},
        {5, "AA02008101...4ABFAA", "Programowanie >"},
        {6, "AA02008102...D2F3AA", "Programowanie >"},
        {7, "AA02008103...A537AA", "Programowanie >"},
        {8, "AA0300010F5902AA", "Save & Restart >"},
        {9, "AA0300010E4923AA", "Disconnect >"},
        {10, "AA0300010B1986AA", ">"},
        {11, "AA0300070B02011E0304056025AA", "Programowanie >"},
        {12, "AA0300010A09A7AA", "Pobieranie CSQ >"},
        {13, "AA0300010C6961AA", "Transparent dla PORT >"},
        {16, "AA010001040501AA", ">"},
        {17, "AA010001051520AA", ">"},
        {18, "AA010001062543AA", ">"},
        {19, "AA010001073562AA", ">"},
        {20, "AA01000108C48DAA", ">"},
        {21, "AA01000109D4ACAA", ">"},
        {22, "AA0100010AE4CFAA", ">"},
        {23, "AA0100010BF4EEAA", ">"},
        {24, "AA0100010C8409AA", ">"},
        {25, "AA030001129A9EAA", "Restart >"},
        {26, "AA02008104...F24AAA", "Programowanie >"},
        {27, "AA02040105...9424AA", "Programowanie >"},
        {28, "AA02040106...9568AA", "Programowanie >"},
        {29, "AA02040107...95ACAA", "Programowanie >"},
        {30, "AA02040108...91D0AA", "Programowanie >"},
        {31, "AA02040109...9114AA", "Programowanie >"},
        {32, "AA0204010A...9058AA", "Programowanie >"},
        {33, "AA0204010B...909CAA", "Programowanie >"},
        {34, "AA0204010C...92C0AA", "Programowanie >"},
        {35, "AA030001138ABFAA", "ERASEFIRMWARE >"},
        {36, "AA03000814000003FB0102036D6DAA", "WRITEFIRMWARE >"},
        {37, "AA03000111AAFDAA", "GETBTSINFO >"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.state);
        // Filled the same way for each row; a request takes from it just what its state needs, as
        // the exact bytes show.
        RequestContents c;
        const int block = writeBlockOfState(row.state);
        if (block > 0)
            c.blockContents = QByteArray(blockSize(block), char(block)); // every byte the block number
        c.dateTime = QByteArray::fromHex("02011E030405");
        // 1019 is 3FB in hex, which gives the 000003FB after command 14 in the row of state 36.
        // Its length 8 is the command, four address bytes and three bytes of firmware.
        c.firmwareAddress = 1019;
        c.firmwarePiece = QByteArray::fromHex("010203");
        const std::optional<ModuleRequest> r = requestForState(row.state, c);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->memoPrefix, QString::fromUtf8(row.memo));
        const QByteArray bytes = hex(encodeFrame(r->type, r->data));
        const QByteArray expected(row.frame);
        // -1 when the row spells out the whole frame.
        const qsizetype dots = expected.indexOf("...");
        if (dots < 0) {
            EXPECT_EQ(bytes, expected);
        } else {
            EXPECT_TRUE(bytes.startsWith(expected.left(dots)));
            EXPECT_TRUE(bytes.endsWith(expected.mid(dots + 3)));
            // Leaves out the 10 digits before the contents and the 6 after them, four of CRC and
            // two of end byte. For block 1 the frame is 136 bytes or 272 digits, and 272 - 10 - 6
            // = 256 digits are the 128 bytes of contents.
            EXPECT_EQ(bytes.mid(dots, bytes.size() - dots - 6), hex(c.blockContents));
        }
    }
    // States that send nothing have no request; the caller must test the optional before using it.
    for (int silent : {14, 15, 38, 97, 98, 99, 100, 255})
        EXPECT_FALSE(requestForState(silent).has_value()) << silent;
}

// Each direction uses two separate runs of states. Reads are 0 to 3 for blocks 0 to 3, then 16 to
// 24 for blocks 4 to 12; writes are 5 to 7 for blocks 1 to 3, then 26 to 34 for blocks 4 to 12.
// Any change of the numbering has to keep both runs in step. A state that is no read or write
// gives -1, since 0 is a valid block to read.
TEST(SessionRequests, BlocksOfStates)
{
    EXPECT_EQ(readBlockOfState(0), 0);
    EXPECT_EQ(readBlockOfState(16), 4);
    EXPECT_EQ(readBlockOfState(24), 12);
    EXPECT_EQ(readBlockOfState(4), -1);
    EXPECT_EQ(writeBlockOfState(5), 1);
    EXPECT_EQ(writeBlockOfState(26), 4);
    EXPECT_EQ(writeBlockOfState(34), 12);
    EXPECT_EQ(writeBlockOfState(8), -1);
    EXPECT_EQ(blockSize(4), 128);
    EXPECT_EQ(blockSize(5), 1024);
    // Block 0 is read but never written, and has no write size.
    EXPECT_EQ(blockSize(0), 0);
}

TEST(SendPlan, PiecesOf256WithPauses)
{
    const QByteArray frame(600, 'x');
    // 600 bytes make 256 + 256 + 88. The pause follows a full piece, so the short last one has
    // none.
    QList<SendChunk> plan = sendPlan(frame, true, 0);
    ASSERT_EQ(plan.size(), 3);
    EXPECT_EQ(plan[0].bytes.size(), 256);
    EXPECT_EQ(plan[1].bytes.size(), 256);
    EXPECT_EQ(plan[2].bytes.size(), 88);
    EXPECT_EQ(plan[0].pauseAfterMs, 200);
    EXPECT_EQ(plan[1].pauseAfterMs, 200);
    EXPECT_EQ(plan[2].pauseAfterMs, 0);
    EXPECT_EQ(sendPlan(frame, false, 0).size(), 1);
    plan = sendPlan(QByteArray(512, 'x'), true, 500);
    // An exact multiple of 256 gives two full pieces and no empty third. The last argument becomes
    // the pause before the first piece.
    ASSERT_EQ(plan.size(), 2);
    EXPECT_EQ(plan[0].pauseBeforeMs, 500);
    EXPECT_EQ(plan[1].pauseAfterMs, 200); // a full last piece keeps its pause
}

// What the module sees of a 600-byte frame, and when, for each interface and mode.
TEST(ModuleLink, PacedSendingOverModemAndTcp)
{
    struct Case
    {
        int interface;
        bool chunked;
        bool firmware;
        QList<int> sizes;
        QList<qint64> offsets; // ms after the send began
    };
    // Either flag splits the frame on interfaces 1 and 2, while interface 0 sends it whole even
    // with both set. The lead pause of 500 ms appears just for interface 2 in firmware mode: 500,
    // 700, 900 instead of 0, 200, 400.
    const Case cases[] = {
        {2, true, false, {256, 256, 88}, {0, 200, 400}},
        {1, true, false, {256, 256, 88}, {0, 200, 400}},
        {2, false, true, {256, 256, 88}, {500, 700, 900}},
        {1, false, true, {256, 256, 88}, {0, 200, 400}},
        {0, true, true, {600}, {0}},
        {2, false, false, {600}, {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("interface %1 chunked %2 firmware %3")
                         .arg(c.interface)
                         .arg(c.chunked)
                         .arg(c.firmware)
                         .toStdString());
        platform::VirtualTime vt;
        platform::FakePort port;
        QList<QPair<qint64, int>> seen;
        // Notes the virtual time and size of each piece as it reaches the peer; the offsets are
        // worked out from t0 afterwards.
        port.onPeerReceive = [&](const QByteArray &b) {
            seen.append({platform::tickCount(), int(b.size())});
        };
        ModuleLink link;
        link.usePort(&port);
        ModuleLink::Settings s;
        s.medium = c.interface == 2 ? ModuleLink::Medium::Tcp : ModuleLink::Medium::Serial;
        link.open(s);
        vt.runPending();
        link.setInterface(static_cast<LinkInterface>(c.interface));
        link.ChunkedSend = c.chunked;
        link.setFirmwareMode(c.firmware);
        const qint64 t0 = platform::tickCount();
        link.MyPutString(QByteArray(600, 'x'));
        // The caller does not wait for the pieces after the first.
        EXPECT_EQ(link.sending(), c.sizes.size() > 1);
        // Longer than the latest offset of 900 ms, so a piece too many would be seen as well.
        vt.advance(2000);
        ASSERT_EQ(seen.size(), c.sizes.size());
        for (int i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].second, c.sizes[i]);
            EXPECT_EQ(seen[i].first - t0, c.offsets[i]);
        }
    }
}

// A paced frame leaves while the program goes on: its reply wait counts from its last piece; a new
// request replaces what is left of it, and a closed link sends nothing more of it.
TEST(ModuleLink, APacedSendGoesOnFromTheEventLoop)
{
    platform::VirtualTime vt;
    platform::FakePort port;
    QList<QPair<qint64, int>> seen;
    port.onPeerReceive = [&](const QByteArray &b) { seen.append({platform::tickCount(), int(b.size())}); };
    ModuleLink link;
    link.usePort(&port);
    ModuleLink::Settings tcp;
    tcp.medium = ModuleLink::Medium::Tcp;
    link.open(tcp);
    vt.runPending();
    link.setInterface(LinkInterface::Gprs);
    link.setFirmwareMode(true);
    const qint64 t0 = platform::tickCount();
    // With its 7 bytes of framing the frame is 607 bytes long and leaves as 256, 256 and 95.
    link.sendFrame(frame::Command, QByteArray(600, '\x14'), ">");
    EXPECT_TRUE(link.sending());
    EXPECT_EQ(link.Timer, t0);
    vt.advance(2000);
    EXPECT_FALSE(link.sending());
    ASSERT_EQ(seen.size(), 3);
    // Timer stood at the moment of the call while pieces were waiting and has moved to the last
    // piece, 500 + 2 * 200 ms later. A reply wait counted from the call would lose those 900 ms.
    EXPECT_EQ(link.Timer, seen.last().first);
    EXPECT_EQ(seen.last().first - t0, 900);

    // Replaced after its first piece: the next request goes whole, nothing of the first after it.
    seen.clear();
    link.sendFrame(frame::Command, QByteArray(600, '\x14'), ">");
    vt.advance(600);
    ASSERT_EQ(seen.size(), 1);
    // At 600 ms the first piece has left (at 500) and the second is due at 700, so the new request
    // arrives between the two.
    link.sendFrame(frame::Command, QByteArray(1, '\x12'), ">");
    vt.advance(600); // the lead pause over TCP, then the short frame
    vt.advance(2000);
    ASSERT_EQ(seen.size(), 2);
    // Seven bytes of framing and one of data: the short frame, not a remaining piece of the long
    // one.
    EXPECT_EQ(seen[1].second, 8);

    // Closed after its first piece: nothing more leaves.
    seen.clear();
    link.sendFrame(frame::Command, QByteArray(600, '\x14'), ">");
    vt.advance(600);
    // Again between the first piece and the second; closing has to drop the waiting pieces and end
    // the sending state.
    link.close();
    vt.advance(2000);
    EXPECT_EQ(seen.size(), 1);
    EXPECT_FALSE(link.sending());
}

TEST(ModuleLink, PasswordFrameIsMaskedInTheMemo)
{
    platform::VirtualTime vt;
    platform::FakePort port;
    ModuleLink link;
    link.usePort(&port);
    QStringList memo;
    link.memo = [&](const QString &l) { memo << l; };
    link.open({});
    link.sendFrame(frame::Password, fitText("tajne", 10), ">", true);
    ASSERT_EQ(memo.size(), 1);
    // Type and length stay readable. The stars cover ten bytes of password and two of CRC, which
    // makes 24 digits.
    EXPECT_EQ(memo[0], ">AA07000A" + QString(24, u'*') + "AA");
    EXPECT_FALSE(memo[0].contains("74616A6E65"));
    // Masking touches the memo text alone: the order kept by the link holds the real bytes.
    EXPECT_EQ(link.LastSendOrder, encodeFrame(frame::Password, fitText("tajne", 10)));
    EXPECT_EQ(link.TryNumber, 1);
}

// A handler that waits (the signal reading waits a second) while the peer floods the link: what
// waits to be handed on stays bounded, and the link goes on working afterwards.
TEST(ModuleLink, FloodWhileAHandlerWaitsIsBounded)
{
    platform::VirtualTime vt;
    platform::FakePort port;
    ModuleLink link;
    link.usePort(&port);
    link.open({});
    vt.runPending();
    QByteArray big; // sixty of the longest replies
    for (int i = 0; i < 60; ++i)
        big += encodeFrame(frame::Accepted, QByteArray(frame::MaxReplyDataSize, '\x11'));
    qsizetype handedOn = 0;
    int frames = 0;
    bool waited = false;
    QObject::connect(&link, &ModuleLink::frameReceived, [&](quint8, const QByteArray &data) {
        ++frames;
        handedOn += data.size();
        // Only the first frame starts the flood; without the flag each flooded frame would post
        // another one.
        if (!waited) {
            waited = true;
            // The sends are posted for 1, 5, 9 and so on up to 797 ms, so all of them fall within
            // the handler's wait of 1000 ms.
            for (int i = 0; i < 200; ++i) // 12 MB while the handler waits
                platform::post(
                    &port, [&] { port.peerSend(big); }, 1 + i * 4);
            platform::Delay(1000);
        }
    });
    port.peerSend(encodeFrame(frame::Accepted, QByteArray::fromHex("0A14")));
    vt.advance(2000);
    EXPECT_TRUE(waited);
    // QueueLimit bounds what was waiting; the 2 are the data bytes of the first reply, which was
    // handed on before the flood.
    EXPECT_LE(handedOn, ModuleLink::QueueLimit + 2);
    EXPECT_GE(frames, 2);
    const int before = frames;
    // Exactly one more frame must come out: nothing left over from the flood may swallow this
    // reply or be delivered along with it.
    port.peerSend(encodeFrame(frame::Accepted, QByteArray::fromHex("0B")));
    vt.advance(10);
    EXPECT_EQ(frames, before + 1);
}
