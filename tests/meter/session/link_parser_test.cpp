// The receive rules of the links in stages: keyword answers by state, the adapter's packet test
// and header, the lost carrier, and the radio frames around every block.
#include "meter/iec_frames.h"
#include "meter/radio_frame.h"
#include "meter/receive_parser.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace meter;

namespace {

// Records what the parser calls back with, so a test can check the calls after each block. Nothing
// here acts on the fields: a test that needs the session to go on, such as to the next
// registration frame, sets MachineState itself.
struct Hooks : ReceiveParser::Hooks
{
    QStringList lines;
    // Whole frames the parser wants sent, kept as raw bytes so that a test can decode them or
    // compare them in hex.
    QList<QByteArray> frames;
    void debugLine(const QString &line) override { lines << line; }
    void rawReceived(const QByteArray &) override {}
    bool mbusTelegram(const QByteArray &, int) override { return true; }
    void sendRadioFrame(const QByteArray &frame) override { frames << frame; }
    // What the parser hands the session to act on.
    QList<int> registered;
    int carrierLosses = 0;
    void radioFrameRegistered(int frame) override { registered << frame; }
    void carrierLost() override { ++carrierLosses; }
};

// One row of the keyword table: the link flags and state to start from, the bytes received as one
// block, and the condition the fields must meet afterwards. An empty setUp leaves the flags at
// their defaults.
struct Keyword
{
    const char *what;
    TLZQJState state;
    std::function<void(LzqjFields &)> setUp;
    QByteArray answer;
    std::function<bool(const LzqjFields &)> expect;
};

// Builds a radio frame as it arrives on the line: start mark F1, type, four zero bytes, data
// length, data, CRC, end mark F2. The length and the CRC go low byte first, so frameOf(0, "A\x03")
// begins F1 00 00 00 00 00 02 00 41 03.
QByteArray frameOf(quint8 type, const QByteArray &data)
{
    TFrameObject_ELESTER f;
    f.InitFrame();
    f.setFrameType(3);
    f.SetData(data);
    // Build the type directly through a received-frame round trip of our own bytes.
    TFrameRecord_ELESTER r;
    QByteArray plain;
    plain += char(type);
    plain += QByteArray(4, '\0');
    plain += char(data.size() & 0xFF);
    plain += char(data.size() >> 8);
    plain += data;
    // The CRC covers the bytes from the type to the end of the data, before any escaping. It has
    // to be appended ahead of the loop below, since its own two bytes may need escaping too.
    const quint16 crc = elesterCrc(plain);
    plain += char(crc & 0xFF);
    plain += char(crc >> 8);
    QByteArray out(1, char(0xF1));
    for (char c : plain) {
        // A body byte equal to a mark would cut the frame short, so F0, F1 and F2 are sent as F0
        // followed by the low four bits: F1 becomes F0 01. The cast matters where char is signed,
        // as F1 would then compare as -15 and never be escaped.
        if (quint8(c) >= 0xF0 && quint8(c) <= 0xF2)
            out += char(0xF0) + QByteArray(1, char(quint8(c) & 0x0F));
        else
            out += c;
    }
    return out + char(0xF2);
}

} // namespace

TEST(LinkParser, KeywordAnswersByState)
{
    // The words looked for depend on the kind of link as well as on the state, so each of these
    // helpers sets the flags of one kind. The row without an adapter shows the other side: the
    // same state finds no password prompt when no flag is set.
    auto modem = [](LzqjFields &f) { f.FModemTransmission = true; };
    auto adapter = [](LzqjFields &f) {
        f.FModemTransmission = true;
        f.FNDasmModemTransmission = true;
    };
    auto ethAdapter = [](LzqjFields &f) { f.FNDa2smEthTransparent = true; };
    auto modAdapter = [](LzqjFields &f) {
        f.FNDasmModemTransmission = true;
        f.FNDa2smModTransparent = true;
    };
    const Keyword cases[] = {
        {"modem OK", ms_InitModem, modem, "AT\r\r\nok\r\n", [](auto &f) { return f.GotOK; }},
        {"connect", ms_ConnectByModem, modem, "\r\nCONNECT 9600\r\n", [](auto &f) { return f.jestCONNECT; }},
        {"busy and no carrier", ms_ConnectByModem, modem, "\r\nBUSY\r\n\r\nNO CARRIER\r\n",
         [](auto &f) {
             // While dialling, NO CARRIER is an answer to the dial and not a lost link: both flags
             // are set from the one block, but the session is neither broken off nor moved to
             // another state.
             return f.IsBusy && f.IsNoCarrier && !f.breaking && f.MachineState == ms_ConnectByModem;
         }},
        {"no dial tone", ms_ConnectByModem, modem, "NO DIALTONE", [](auto &f) { return f.IsNoDialTone; }},
        {"unit asks its password", ms_WaitForWQT, nullptr,
         "\r\nWQT v2.10\r\nHaslo: ", [](auto &f) { return f.GotWQTPassword && !f.GotWQTOK && f.IsWQT210; }},
        {"unit ready", ms_WaitForWQT, nullptr, "wqt >", [](auto &f) { return f.GotWQTOK; }},
        {"unit accepts", ms_WaitForWQTLogging, nullptr,
         "\x01"
         "0100T\x04",
         [](auto &f) { return f.WQTPassAccepted; }},
        {"unit refuses", ms_WaitForWQTLogging, nullptr,
         "\x01"
         "0100N\x04",
         [](auto &f) { return f.WQTPassRejected; }},
        {"unit: no access", ms_WaitForWQTLogging, nullptr, "WQT: brak dostepu",
         [](auto &f) { return f.WQTPassRejected; }},
        {"adapter full", ms_WaitForNDa, ethAdapter, "Too many users", [](auto &f) { return f.TooManyUsers; }},
        {"adapter ends", msInit, ethAdapter, "END.", [](auto &f) { return f.GotEND; }},
        {"adapter asks password", ms_WaitForNDa, adapter,
         "NDa v3\r\nHASLO:", [](auto &f) { return f.GotNDaPassword; }},
        {"adapter accepts", ms_WaitForNDaLogging, adapter, "Podaj polecenie\r\nNDa>",
         [](auto &f) { return f.NDaPassAccepted && f.GotNDaOK && !f.NDaPassRejected; }},
        {"adapter refuses", ms_WaitForNDaLogging, adapter, "Zle haslo",
         [](auto &f) { return f.NDaPassRejected; }},
        {"no adapter keywords without an adapter", ms_WaitForNDa, nullptr, "NDa HASLO",
         [](auto &f) { return !f.GotNDaPassword; }},
        {"meter list", ms_WaitForMeterList, adapter, "LIST\r\n1 [0]\r\nENDLIST\r\n",
         [](auto &f) { return f.GotMeterList; }},
        {"list not yet whole", ms_WaitForMeterList, adapter, "LIST\r\n1 [0]\r\n",
         [](auto &f) { return !f.GotMeterList; }},
        {"packet mode", ms_WaitForPacketMode, adapter, "PACKET TRANSMISSION",
         [](auto &f) { return f.GotPacketConfirm; }},
        {"online", ms_WaitForNDaOnline, adapter, "\x02x\x03y\r\nendm.",
         [](auto &f) { return f.GotNDaONLINE; }},
        {"updating", ms_WaitForNDaOnline, adapter, "Aktualizacja danych",
         [](auto &f) { return f.GotDataActualization; }},
        {"day begins", ms_NDaWaitForDays, adapter, "\x02/MRV5",
         [](auto &f) { return f.StartCyclesReading && !f.GotNDaONLINE; }},
        {"day without data", ms_NDaWaitForDays, adapter, "Brak danych", [](auto &f) { return f.GotNoData; }},
        {"status 0", ms_WaitForRAccept, ethAdapter, "status 0", [](auto &f) { return f.GotStatus0; }},
        {"status 3 over TCP", ms_WaitForStatus3, ethAdapter, "STATUS 3",
         [](auto &f) { return f.GotStatus3; }},
        {"any 3 over a modem", ms_WaitForStatus3, modAdapter, "3", [](auto &f) { return f.GotStatus3; }},
        {"error 1", ms_WaitForBAccept, ethAdapter, "ERROR 1", [](auto &f) { return f.GotError1; }},
        {"adapter table end", ms_WaitForData,
         [](LzqjFields &f) {
             // The mode is set along with the link flag because the ending "endm." has two
             // meanings here: GotEndData in this row, GotNDaONLINE in the row that waits in
             // ms_WaitForNDaOnline.
             f.FNDasmModemTransmission = true;
             f.FLZQJMode = lcmNDaFR;
         },
         "/MRV5KMO-1-V\r\n\x02x\x03y\r\nendm.",
         [](auto &f) { return f.GotEndData && f.GotHeader && f.Header == "/MRV5KMO-1-V\r\n"; }},
    };
    // Fields, hooks and parser are new for each row, so a flag or leftover text from one row
    // cannot satisfy the next.
    for (const Keyword &k : cases) {
        SCOPED_TRACE(k.what);
        LzqjFields f;
        Hooks hooks;
        ReceiveParser parser(f, hooks);
        if (k.setUp)
            k.setUp(f);
        f.MachineState = k.state;
        parser.feed(k.answer).into(f);
        EXPECT_TRUE(k.expect(f));
    }
}

TEST(LinkParser, PacketTest)
{
    struct Case
    {
        QByteArray buffer;
        bool packet;
    };
    // A packet is STX, a four-digit data length, SOH, the data, ETX and one check character;
    // "0003" goes with "abc". The literals are split because a \x escape takes in all the hex
    // digits after it: "\x01abc" in one piece would be a single, far too large character.
    const Case cases[] = {
        {"noise\x02"
         "0003\x01"
         "abc\x03"
         "x",
         true},
        {"\x02"
         "0003\x01"
         "ab",
         false}, // not whole yet
        {"\x02"
         "0003\x01"
         "abc\x03",
         false}, // the check character still missing
        {"\x02"
         "00x3\x01"
         "abc\x03"
         "x",
         false}, // no number
        {"\x02"
         "0000\x01\x03"
         "x",
         false}, // an empty packet is none
        {"\x02"
         "0003abc",
         false}, // no SOH and ETX
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.buffer.toStdString());
        LzqjFields f;
        Hooks hooks;
        ReceiveParser parser(f, hooks);
        f.FNDasmModemTransmission = true;
        f.MachineState = ms_WaitForNDaPacket;
        parser.feed(k.buffer).into(f);
        EXPECT_EQ(f.GotNDAPacket, k.packet);
        // Bytes ahead of the STX are cut off, so after the first case "noise" is gone and the
        // buffer starts at the packet.
        if (k.buffer.contains(STX)) {
            EXPECT_EQ(f.SBuffer.text().at(0), STX);
        }
    }
}

TEST(LinkParser, NoCarrierOnAModemLinkEndsTheSessionOnce)
{
    LzqjFields f;
    Hooks hooks;
    ReceiveParser parser(f, hooks);
    f.FModemTransmission = true;
    f.FLZQJMode = lcmFR;
    f.MachineState = ms_WaitForData;
    parser
        .feed("\x02"
              "1.8.0(1)\r\n")
        .into(f);
    // Half of the words must not count as a loss, yet has to be remembered, because the next block
    // brings only the rest.
    parser.feed("\r\nNO CAR").into(f);
    EXPECT_EQ(hooks.carrierLosses, 0);
    parser.feed("RIER\r\n").into(f); // split across blocks
    EXPECT_EQ(hooks.carrierLosses, 1);
    EXPECT_TRUE(f.CallNoCarrierError);
    // The session decides what the loss changes: the parser leaves the session alone.
    EXPECT_FALSE(f.breaking);
    EXPECT_EQ(f.MachineState, ms_WaitForData);
    // During the end it finds nothing any more.
    f.MachineState = ms_SendDisconnect;
    // With the flag cleared, it cannot be what holds back a second report; the count staying at 1
    // then rests on the state.
    f.CallNoCarrierError = false;
    parser.feed("\r\nNO CARRIER\r\n").into(f);
    EXPECT_EQ(hooks.carrierLosses, 1);
    EXPECT_EQ(hooks.lines.count("Status: Got NO CARRIER [ApdComPortTriggerAvail]"), 1);
}

TEST(LinkParser, RadioBlocksAreUnwrapped)
{
    LzqjFields f;
    Hooks hooks;
    ReceiveParser parser(f, hooks);
    f.FWithElester = true;
    f.FLZQJMode = lcmFR;
    f.MachineState = ms_WaitForData;

    const QByteArray data = frameOf(3, "/MRV5KMO-1\r\n");
    // Frames are not joined across blocks: the first part has no end mark and the second no start
    // mark.
    parser.feed(data.left(5)).into(f); // half a frame: dropped, and so is its rest
    parser.feed(data.mid(5)).into(f);
    EXPECT_TRUE(f.SBuffer.isEmpty());
    parser.feed(data).into(f);
    EXPECT_EQ(f.SBuffer.text(), QByteArray("/MRV5KMO-1\r\n"));
    // The counter takes the raw bytes, including those of the dropped halves: one frame's length
    // in two parts, then the same frame whole.
    EXPECT_EQ(f.FRxCounter, 2 * data.size());

    // A frame asking for confirmation is confirmed and its data dropped.
    TFrameObject_ELESTER::setElesterFrameCounter(5);
    // The counter value 5 set just above comes back in the confirmation as 05 00, after the byte
    // 01.
    parser.feed(frameOf(8, "zz")).into(f);
    ASSERT_EQ(hooks.frames.size(), 1);
    TFrameObject_ELESTER confirm;
    ASSERT_FALSE(confirm.DataToFrame(hooks.frames.first()));
    EXPECT_EQ(confirm.FrameType(), 8);
    // The length is given because the data ends in a zero byte, at which a plain literal would
    // stop.
    EXPECT_EQ(confirm.record().Data, QByteArray("\x01\x05\x00", 3));
    // An error report is logged and dropped.
    parser.feed(frameOf(5, "e")).into(f);
    EXPECT_TRUE(hooks.lines.contains("Status: Ramka ELESTER błąd [ApdComPortTriggerAvail]"));
    // Still only the text of the first whole frame: neither "zz" nor "e" was added.
    EXPECT_EQ(f.SBuffer.text(), QByteArray("/MRV5KMO-1\r\n"));
}

// The second data byte decides which frame an answer fits: 03 is accepted for frame 1 and refused
// for frame 2, and 05 is accepted for frame 3.
TEST(LinkParser, RegistrationAnswersAreHandedOverOnePerBlock)
{
    LzqjFields f;
    Hooks hooks;
    ReceiveParser parser(f, hooks);
    f.FWithElester = true;
    f.MachineState = ms_WaitForRegFrameNo1;
    parser.feed(frameOf(0, QByteArray("A\x03", 2))).into(f);
    EXPECT_EQ(hooks.registered, QList<int>{1}); // and not tested against frame 2
    EXPECT_TRUE(hooks.frames.isEmpty());
    f.MachineState = ms_RegElesterFrameNo2;                  // the session went on to frame 2
    parser.feed(frameOf(0, QByteArray("A\x03", 2))).into(f); // wrong for frame 2: frame 2 again
    EXPECT_EQ(hooks.registered, QList<int>{1});
    ASSERT_EQ(hooks.frames.size(), 1);
    // Frame 2 in the layout of frameOf: F1, type 00, four zeros, length 04 00, data 01 04 00 00,
    // CRC 76 6F, F2.
    EXPECT_EQ(hooks.frames.first().toHex(' '), QByteArray("f1 00 00 00 00 00 04 00 01 04 00 00 76 6f f2"));
    EXPECT_TRUE(hooks.lines.contains("Status: Frame 2 error ! [ApdComPortTriggerAvail]"));
    f.MachineState = ms_WaitForRegFrameNo3;
    parser.feed(frameOf(0, QByteArray("A\x05", 2))).into(f);
    // The refused answer left no entry between 1 and 3. The outer parentheses keep the macro from
    // splitting its argument at the comma in the list.
    EXPECT_EQ(hooks.registered, (QList<int>{1, 3}));
}
