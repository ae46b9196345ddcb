// The codecs of blocks 01..04 and of the module's clock, on the window's controls.
#include "tests/kxcfg/support/module_fixture.h"

#include "sim/kx/kx_sample_blocks.h"

#include "kxcfg/blocks/text_table.h"
#include "kxcfg/ui/block_codecs.h"
#include "kxcfg/ui/form_rules.h"
#include "kxcfg/ui/write_start.h"
#include "kxcfg/widgets/check_list_box.h"
#include "platform/widgets/radio_group.h"

#include "platform/dialogs.h"
#include "platform/time_source.h"
#include "platform/win1250.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <map>

using namespace kxcfg;
using namespace kxtest;
using sim::Bytes;
using sim::sampleBlock;

namespace {

// A ROr-u before and one after blocks 04..0C came in, a VA-1/ZO-3 without NTP and one with it, and
// a KXqm.
const int Firmwares[] = {103, 105, 1000, 1101, 2100};

// The blocks a session reads for the module (01..03, and 04..0C for a ROr-u from 1.04 on).
QList<int> blocksRead(int firmware)
{
    QList<int> blocks = {1, 2, 3};
    // The upper bound is exclusive: 500 serves further down as a firmware number that belongs to
    // no kind.
    if (firmware >= 104 && firmware < 500)
        blocks << 4 << 5 << 6 << 7 << 8 << 9 << 10 << 11 << 12;
    return blocks;
}

// The module's blocks as read, one of them changed at an offset.
struct Patch
{
    // Block 0 is not among the blocks read, so a default Patch changes nothing.
    int block = 0;
    // Counted within the contents, without the block number that reply() puts in front.
    int offset = 0;
    QByteArray bytes;
};

void readModule(TfrmGPRS1 &f, int firmware, const Patch &patch = {})
{
    for (const int b : blocksRead(firmware)) {
        QByteArray contents = sampleBlock(firmware, b);
        // As many bytes are replaced as are put in, so the block keeps its length as long as the
        // patch lies inside it.
        if (b == patch.block)
            contents.replace(patch.offset, patch.bytes.size(), patch.bytes);
        f.codecs().decodeBlock(b, reply(b, contents));
    }
}

using BlockCodecsTest = WindowTest;

// The samples serve as input and as expected output. Decoding moves a block into the controls and
// encoding builds it from them again, so a field that one side drops or places elsewhere shows up
// as a difference.
TEST_F(BlockCodecsTest, EveryKindReadsAndWritesItsBlocksBackUnchanged)
{
    for (const int fw : Firmwares) {
        SCOPED_TRACE(fw);
        TfrmGPRS1 *f = &moduleWindow(fw, 100000);
        readModule(*f, fw);
        // The preparation of a write has to succeed before the blocks are compared. If it fails,
        // the texts of the recorded dialogs tell which value was refused.
        ASSERT_TRUE(f->writeStart().prepare()) << dialogs.texts().join(QLatin1Char('\n')).toStdString();
        for (const int b : f->codecs().blocksToWrite()) {
            SCOPED_TRACE(b);
            EXPECT_EQ(f->codecs().encodeBlock(b), sampleBlock(fw, b));
            // A second encoding gives the same block.
            EXPECT_EQ(f->codecs().encodeBlock(b), sampleBlock(fw, b));
        }
    }
}

// What a read then a write does to the values the window cannot show as the module holds them.
TEST_F(BlockCodecsTest, LossyFieldsAreWrittenBackAsTheWindowShowsThem)
{
    const struct
    {
        const char *what;
        int firmware;
        int block;
        int offset;
        // The bytes put into the sample block at the offset before it is read.
        const char *read;
        // The bytes expected at the same offset after encoding, as many as were read, zero-filled
        // where a text gets shorter.
        const char *written;
    } rows[] = {
        {"a text with a zero byte inside is joined", 1101, 1, 9, "69 6E 74 00 65 72 6E 65 74 2E 74 65 73 74",
         "69 6E 74 65 72 6E 65 74 2E 74 65 73 74 00"},
        {"remote configuration: any non-zero value is on", 105, 1, 92, "05", "01"},
        {"pulse polarity: any non-zero value is positive", 105, 2, 9, "07", "01"},
        {"the zero byte after the pulse hour", 105, 2, 11, "09", "00"},
        {"a pulse interval not in the list becomes 15", 105, 2, 12, "00 07", "00 0F"},
        {"a time server kind above 1 is NTP", 105, 2, 21, "05", "01"},
        {"restart: any non-zero value is on", 105, 2, 18, "02", "01"},
        {"an empty prefix becomes +48", 105, 2, 25, "00 00 00 00 00 00", "2B 34 38 00 00 00"},
        {"a prefix without + becomes +48", 105, 2, 25, "34 38 00", "2B 34 38"},
        {"a CLIP number without + is dropped", 105, 2, 31, "34 38 36 30 31 32 33 34 35 36 37 00",
         "00 00 00 00 00 00 00 00 00 00 00 00"},
        {"0xFF in a CLIP number is dropped", 105, 2, 31, "FF 2B 34 38 36 30 31 32 33 34 35 36 37",
         "2B 34 38 36 30 31 32 33 34 35 36 37 00"},
        {"the unused tail of block 02", 105, 2, 79, "AB", "00"},
        {"ROr-u 1.03: second restart and numbers are not read", 103, 2, 22, "01 05 06 2B 34 38",
         "00 0D 00 00 00 00"},
        {"VA-1/ZO-3 10.00 has no NTP", 1000, 2, 21, "01", "00"},
        {"a meter-clock byte other than 0 or 1 leaves the box unticked", 1101, 2, 9, "02", "00"},
        {"the fixed byte after the setting hour", 1101, 2, 11, "07", "05"},
        {"the zero bytes around it", 1101, 2, 12, "01 02", "00 00"},
        {"ROr-u 1.05, port 1: speed code 0 is 9600", 105, 3, 4, "05", "2D"},
        {"ROr-u 1.05, port 1: speed code 1 is 9600", 105, 3, 4, "0D", "2D"},
        {"ROr-u, port 1: speed code 6 is 9600", 105, 3, 4, "35", "2D"},
        {"the top bit of a port byte", 105, 3, 7, "E3", "63"},
        {"VA-1/ZO-3: the frame is always 7E1", 1101, 3, 7, "29", "2B"},
        {"VA-1/ZO-3: speed code 0 is 4800", 1101, 3, 7, "03", "23"},
        {"VA-1/ZO-3: offsets 2 to 4 are not read", 1101, 3, 2, "12 34 56", "00 00 00"},
        {"scheduler: day 32 has no item", 105, 4, 0, "80 00 40 01", "00 00 40 01"},
        {"scheduler: the eighth week bit", 105, 4, 4, "9F", "1F"},
        {"scheduler: start seconds are dropped", 105, 4, 5, "00 00 0E 4D", "00 00 0E 4C"},
        {"scheduler: interval seconds are dropped", 105, 4, 9, "00 00 00 5A", "00 00 00 3C"},
    };
    // In the port rows the speed code sits in bits 3 to 5. Byte 0x35 is switch on, frame code 2
    // and speed code 6; port 1 shows that code as 9600, whose own code is 5, so 0x2D is written.
    // In the scheduler rows 0x0E4D is 3661 seconds, and dropping the odd second leaves 3660, or
    // 0x0E4C.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        TfrmGPRS1 *f = &moduleWindow(row.firmware, 100000);
        readModule(*f, row.firmware, {row.block, row.offset, hex(row.read)});
        ASSERT_TRUE(f->writeStart().prepare()) << dialogs.texts().join(QLatin1Char('\n')).toStdString();
        // The rest of the expected block is the plain sample, so the test also fails if the
        // changed bytes disturb a field elsewhere in the block.
        QByteArray expected = sampleBlock(row.firmware, row.block);
        expected.replace(row.offset, hex(row.written).size(), hex(row.written));
        EXPECT_EQ(f->codecs().encodeBlock(row.block), expected);
    }
}

// A speed code whose rate the speed list does not show selects nothing, and a write sends the
// code as it was read (it used to send code 0, so that a read after the write found another
// speed: 0x7B was written as 0x43, read as 9600 and written next as 0x6B). A rate chosen is
// written as chosen.
TEST_F(BlockCodecsTest, ASpeedCodeTheWindowCannotShowIsWrittenBackAsRead)
{
    const struct
    {
        const char *what;
        int firmware;
        // In block 03 offset 4 is the setting byte of port 1 and offset 7 that of port 2.
        int offset;
        // The whole setting byte. 0x7B is 0111 1011 in binary: bits 3 to 5 hold speed code 7, and
        // the bits around them hold the switch, the frame and CSD, which must survive as well.
        int byte;
    } rows[] = {
        {"ROr-u, port 1: speed code 7", 105, 4, 0x7B},
        {"ROr-u 2.00, port 2: 38400", 200, 7, 0x3B},
        {"VA-1/ZO-3: 600", 1101, 7, 0x0B},
        {"VA-1/ZO-3: 38400", 1101, 7, 0x3B},
        {"KXqm: 600", 2100, 7, 0x0F},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        TfrmGPRS1 *f = &moduleWindow(row.firmware, 100000);
        const Patch patch{3, row.offset, QByteArray(1, char(row.byte))};
        readModule(*f, row.firmware, patch);
        QComboBox *speed = row.offset == 4 ? f->cbSpeedNr1 : f->cbSpeedNr2;
        // The list shows no selection, so the code written below cannot come from the control; the
        // codecs have to remember it from the read.
        EXPECT_EQ(speed->currentIndex(), -1);
        ASSERT_TRUE(f->writeStart().prepare()) << dialogs.texts().join(QLatin1Char('\n')).toStdString();
        QByteArray expected = sampleBlock(row.firmware, 3);
        expected[row.offset] = char(row.byte);
        const QByteArray written = f->codecs().encodeBlock(3);
        EXPECT_EQ(written, expected);
        // Read again, written again: the same bytes.
        f->codecs().decodeBlock(3, reply(3, written));
        EXPECT_EQ(f->codecs().encodeBlock(3), expected);

        // The technician chooses a rate: that one is written.
        speed->setCurrentIndex(speed->findText(QStringLiteral("4800")));
        // Bits 3 to 5 are taken out of the byte, and 4 is the code of 4800. With 0x7B read before,
        // the new byte would be 0x63, and 0x63 >> 3 is 12, whose low three bits are 4.
        EXPECT_EQ((quint8(f->codecs().encodeBlock(3).at(row.offset)) >> 3) & 7, 4);
    }

    // A code shown before the unshowable one leaves no selection behind.
    TfrmGPRS1 &g = moduleWindow(105, 100000);
    // This is the same window as in the rows above, with a new session on it. The plain sample has
    // 0x2D for port 1, which is code 5.
    readModule(g, 105);
    ASSERT_EQ(g.cbSpeedNr1->currentText(), QStringLiteral("9600"));
    // 0x3D differs from the sample's 0x2D only in the speed code, 7 instead of 5. The read has to
    // clear the selection of 9600 left by the block before.
    readModule(g, 105, {3, 4, hex("3D")});
    EXPECT_EQ(g.cbSpeedNr1->currentIndex(), -1);
    EXPECT_EQ(quint8(g.codecs().encodeBlock(3).at(4)), 0x3D);
    // A new session forgets the code of the previous module.
    g.codecs().resetForSession();
    readModule(g, 105);
    // If the remembered code 7 outlived the reset, this byte would come out as 0x3D.
    EXPECT_EQ(quint8(g.codecs().encodeBlock(3).at(4)), 0x2D);
}

// A block read sets its controls without running their rules one by one; the rules run once
// when the block is shown.
TEST_F(BlockCodecsTest, ABlockReadRunsItsRulesOnceItIsShown)
{
    auto f = windowWithModule(105, 100000);
    readModule(*f, 105);
    // The sample must start with the network control on and its field shown, or the second read
    // would have nothing to switch off and the counters below would prove nothing.
    ASSERT_TRUE(f->cbPing->isChecked());
    ASSERT_FALSE(f->edPINGIP->isHidden());
    int toggles = 0;
    int modeChanges = 0;
    QObject::connect(f->cbPing, &QCheckBox::toggled, f.get(), [&toggles] { ++toggles; });
    QObject::connect(f->rgTryb, &platform::RadioGroup::itemIndexChanged, f.get(),
                     [&modeChanges] { ++modeChanges; });
    QByteArray b = sampleBlock(105, 1);
    b[0] = 0;                                         // GPRS without the CSD window
    b.replace(79, 8, hex("00 00 00 00 00 00 00 00")); // no network control
    f->codecs().decodeBlock(1, reply(1, b));
    // Both controls have changed by now, as the next checks show, yet neither of their signals
    // reached the counters.
    EXPECT_EQ(toggles, 0);
    EXPECT_EQ(modeChanges, 0);
    EXPECT_FALSE(f->cbPing->isChecked());
    EXPECT_EQ(f->rgTryb->itemIndex(), 0);
    // The rules have run: the network control's fields and the CSD window are hidden.
    EXPECT_TRUE(f->edPINGIP->isHidden());
    EXPECT_TRUE(f->cbPing_rez->isHidden());
    EXPECT_TRUE(f->gbCSDWindow->isHidden());
}

TEST_F(BlockCodecsTest, AWorkModeOutOfRangeLeavesTheSelectionAsItWas)
{
    auto f = windowWithModule(105, 100000);
    readModule(*f, 105);
    QByteArray b = sampleBlock(105, 1);
    // The sample's mode is 2 and stays selected. Unlike a speed code that cannot be shown, the 7
    // is not remembered: the write sends the 2 that the window shows.
    b[0] = 7;
    f->codecs().decodeBlock(1, reply(1, b));
    EXPECT_EQ(f->rgTryb->itemIndex(), 2);
    EXPECT_EQ(f->codecs().encodeBlock(1).at(0), 2);
}

// The speed a code read selects, by kind, firmware and port ("" for none).
TEST_F(BlockCodecsTest, SpeedCodesSelectTheirRatesWithTheExceptionsOfEachKind)
{
    // One code can stand for different rates: on port 2 code 0 is 9600 for a ROr-u 1.05 but 4800
    // for a VA-1/ZO-3 11.01, and among the firmwares listed only 3.05 shows code 7 as 38400.
    const struct
    {
        int firmware;
        int port;
        int code;
        const char *shown;
    } rows[] = {
        {103, 1, 0, "9600"},   {103, 1, 1, "600"},   {105, 1, 1, "9600"},  {105, 1, 2, "1200"},
        {105, 1, 5, "9600"},   {105, 1, 6, "9600"},  {105, 1, 7, ""},      {103, 2, 1, "600"},
        {105, 2, 0, "9600"},   {105, 2, 1, "9600"},  {105, 2, 6, "19200"}, {200, 2, 7, ""},
        {305, 2, 7, "38400"},  {1101, 2, 0, "4800"}, {1101, 2, 1, ""},     {1101, 2, 4, "4800"},
        {1101, 2, 6, "19200"}, {1000, 2, 7, ""},     {2100, 2, 3, "2400"}, {2100, 2, 7, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.firmware << " port " << row.port << " code " << row.code);
        TfrmGPRS1 *f = &moduleWindow(row.firmware, 100000);
        QByteArray b = sampleBlock(row.firmware, 3);
        const int offset = row.port == 1 ? 4 : 7;
        // Clears bits 3 to 5 and puts the code there, leaving switch, frame and CSD alone. For
        // port 1 of a 1.05, 0x2D with code 6 becomes 0x05 | 0x30 = 0x35.
        b[offset] = char((b[offset] & ~0x38) | (row.code << 3));
        f->codecs().decodeBlock(3, reply(3, b));
        const QComboBox *speed = row.port == 1 ? f->cbSpeedNr1 : f->cbSpeedNr2;
        // No selection is turned into an empty text, so that it can be compared with the "" of a
        // row.
        EXPECT_EQ(speed->currentIndex() < 0 ? QString() : speed->currentText(), QLatin1String(row.shown));
    }
}

TEST_F(BlockCodecsTest, PortSettingBytePacksSwitchFrameSpeedAndCsd)
{
    const struct
    {
        // Bit 0 is the switch, bits 1 and 2 the frame (0 is 7O1, 1 is 7E1, 2 is 8N1, 3 is 8E1),
        // bits 3 to 5 the speed code and bit 6 CSD. The last row is 0x62: switch off, 7E1, code 4
        // for 4800, CSD on.
        int byte;
        bool on;
        const char *frame;
        const char *speed;
        bool csd;
    } rows[] = {
        {0x2D, true, "8N1", "9600", false},
        {0x6D, true, "8N1", "9600", true},
        {0x00 | (2 << 3), false, "7O1", "1200", false},
        {0x07 | (3 << 3), true, "8E1", "2400", false},
        {0x42 | (4 << 3), false, "7E1", "4800", true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.byte);
        TfrmGPRS1 *f = &moduleWindow(105, 100000);
        QByteArray b = sampleBlock(105, 3);
        b[7] = char(row.byte);
        f->codecs().decodeBlock(3, reply(3, b));
        EXPECT_EQ(f->cbRS485Active->isChecked(), row.on);
        EXPECT_EQ(f->cbDataBitsNr2->currentText(), QLatin1String(row.frame));
        EXPECT_EQ(f->cbSpeedNr2->currentText(), QLatin1String(row.speed));
        EXPECT_EQ(f->cbRS485CSDActive->isChecked(), row.csd);
        EXPECT_EQ(int(quint8(f->codecs().encodeBlock(3).at(7))), row.byte);
    }
}

TEST_F(BlockCodecsTest, PortSummariesForTheReport)
{
    auto f = windowWithModule(305, 100001);
    readModule(*f, 305);
    // Encoding also fills the report values in Params, and that is all this test needs, so the
    // bytes returned are dropped.
    f->codecs().encodeBlock(3);
    // A module of this series has no CLO port.
    EXPECT_EQ(f->Params()[327], QStringLiteral("Brak interfejsu"));
    EXPECT_EQ(f->Params()[328], QStringLiteral("Port TCP: 2223, aktywne, 7E1, 4800 [Baud], aktywny w CSD"));
    EXPECT_EQ(f->Params()[331], QStringLiteral("8080"));
    f->cbRS485Active->setChecked(false);
    // The report values do not follow the controls by themselves; the block has to be encoded
    // again after a change.
    f->codecs().encodeBlock(3);
    EXPECT_EQ(f->Params()[328], QStringLiteral("nieaktywne"));

    auto g = windowWithModule(105, 100000);
    readModule(*g, 105);
    g->codecs().encodeBlock(3);
    EXPECT_EQ(g->Params()[327],
              QStringLiteral("Port TCP: 2222, aktywne, 8N1, 9600 [Baud], nieaktywny w CSD"));
}

// The time source of a VA-1/ZO-3 or KXqm: offsets 7 and 21 together.
TEST_F(BlockCodecsTest, TimeSourceTravelsInTwoBytes)
{
    const struct
    {
        int firmware;
        // The item chosen: 0 is the HTTP server, 1 the NTP server, 2 the meter. The meter sets
        // offset 7 and NTP sets offset 21. Firmware 10.00 has no NTP, so item 1 is written and
        // reported there as HTTP.
        int item;
        int offset7;
        int offset21;
        const char *source;  // Params 319
        const char *address; // Params 320
    } writes[] = {
        {1101, 0, 0, 0, "serwer HTTP", "194.146.251.100"}, {1101, 1, 0, 1, "serwer NTP", "194.146.251.100"},
        {1101, 2, 1, 0, "licznik", "nieaktywne"},          {1000, 0, 0, 0, "serwer HTTP", "194.146.251.100"},
        {1000, 1, 0, 0, "serwer HTTP", "194.146.251.100"}, {1000, 2, 1, 0, "licznik", "nieaktywne"},
        {2100, 1, 0, 1, "serwer NTP", "194.146.251.100"},
    };
    for (const auto &w : writes) {
        SCOPED_TRACE(testing::Message() << w.firmware << " item " << w.item);
        TfrmGPRS1 *f = &moduleWindow(w.firmware);
        readModule(*f, w.firmware);
        f->rgTimeGet->setItemIndex(w.item);
        const QByteArray b = f->codecs().encodeBlock(2);
        EXPECT_EQ(b.at(7), w.offset7);
        EXPECT_EQ(b.at(21), w.offset21);
        EXPECT_EQ(f->Params()[319], QString::fromUtf8(w.source));
        EXPECT_EQ(f->Params()[320], QString::fromUtf8(w.address));
        // With the meter as the source there is no server, so its port is reported as inactive
        // just like its address.
        EXPECT_EQ(f->Params()[321], w.item == 2 ? QStringLiteral("nieaktywne") : QStringLiteral("80"));
    }

    const struct
    {
        int firmware;
        int offset7;
        int offset21;
        // Offset 7 wins: when both bytes are 1 the meter is selected. With offset 21 alone set,
        // 10.00 falls back to item 0, while 10.01 already selects NTP.
        int item;
        bool ntpOffered;
    } reads[] = {
        {1101, 0, 0, 0, true},  {1101, 0, 1, 1, true},  {1101, 1, 0, 2, true}, {1101, 1, 1, 2, true},
        {1000, 0, 1, 0, false}, {1000, 1, 0, 2, false}, {1001, 0, 1, 1, true}, {2100, 0, 1, 1, true},
    };
    for (const auto &r : reads) {
        SCOPED_TRACE(testing::Message() << r.firmware << ": " << r.offset7 << ", " << r.offset21);
        TfrmGPRS1 *f = &moduleWindow(r.firmware);
        QByteArray b = sampleBlock(r.firmware, 2);
        b[7] = char(r.offset7);
        b[21] = char(r.offset21);
        f->codecs().decodeBlock(2, reply(2, b));
        EXPECT_EQ(f->rgTimeGet->itemIndex(), r.item);
        // Item 1 is the NTP server; it stays in the group but is disabled where the firmware does
        // not offer it.
        EXPECT_EQ(f->rgTimeGet->isItemEnabled(1), r.ntpOffered);
    }
}

TEST_F(BlockCodecsTest, SchedulerStartAndIntervalAreWholeMinutes)
{
    const struct
    {
        // Seconds since midnight. 3661 is 01:01:01, shown as 01:01 and written as 3660. A start
        // past the end of the day wraps: 86460 shows 00:01 and is written as 60.
        quint32 start;
        const char *hour;
        const char *minute;
        quint32 startWritten;
        // In seconds, while the window shows whole minutes: 90 is shown as 1 and written back as
        // 60, and 0 stays 0.
        quint32 interval;
        const char *minutes;
        quint32 intervalWritten;
    } rows[] = {
        {18000, "05", "00", 18000, 90, "1", 60},
        {3661, "01", "01", 3660, 3600, "60", 3600},
        {86399, "23", "59", 86340, 0, "0", 0},
        {86400 + 60, "00", "01", 60, 86400, "1440", 86400},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.start);
        TfrmGPRS1 *f = &moduleWindow(105, 100000);
        readModule(*f, 105);
        // The layout of block 04: four bytes of month days, one of week days, then start and
        // interval with four bytes each, zero-filled to 128.
        const QByteArray b = Bytes().hex("00 00 00 01 41").u32(row.start).u32(row.interval).padded(128);
        f->codecs().decodeBlock(4, reply(4, b));
        EXPECT_EQ(f->edSchedulerStartHour->text(), QLatin1String(row.hour));
        EXPECT_EQ(f->edSchedulerStartMinute->text(), QLatin1String(row.minute));
        EXPECT_EQ(f->edSchedulerInterval->text(), QLatin1String(row.minutes));
        EXPECT_EQ(f->codecs().encodeBlock(4),
                  Bytes().hex("00 00 00 01 41").u32(row.startWritten).u32(row.intervalWritten).padded(128));
    }
}

TEST_F(BlockCodecsTest, SchedulerDaysForTheReport)
{
    auto f = windowWithModule(105, 100000);
    // The month days are a bit mask with the high byte first and day 1 in bit 0: 0x4001 has bits 0
    // and 14 set, which are days 1 and 15. The week starts with Monday in bit 0, so 0x41 is Monday
    // and Sunday.
    readModule(*f, 105, {4, 0, hex("00 00 40 01 41")});
    EXPECT_TRUE(f->clbSchedulerMonthDays->isChecked(0));
    EXPECT_TRUE(f->clbSchedulerMonthDays->isChecked(14));
    EXPECT_FALSE(f->clbSchedulerMonthDays->isChecked(1));
    f->codecs().encodeBlock(4);
    EXPECT_EQ(f->Params()[340], QStringLiteral("1,15"));
    EXPECT_EQ(f->Params()[341], QStringLiteral("Poniedziałek,Niedziela"));
    EXPECT_EQ(f->Params()[342], QStringLiteral("02:30"));
    EXPECT_EQ(f->Params()[343], QStringLiteral("60"));

    // Other kinds have no scheduler: the controls stay, nothing is encoded.
    auto g = windowWithModule(1101);
    // A day that the block below does not contain is ticked. If the block were decoded after all,
    // this tick would go and Monday's would appear.
    g->clbSchedulerWeekDays->setChecked(2, true);
    g->codecs().decodeBlock(4, reply(4, sampleBlock(105, 4)));
    EXPECT_TRUE(g->clbSchedulerWeekDays->isChecked(2));
    EXPECT_FALSE(g->clbSchedulerWeekDays->isChecked(0));
    EXPECT_TRUE(g->codecs().encodeBlock(4).isEmpty());
}

TEST_F(BlockCodecsTest, ModuleClockIsSixBytes)
{
    platform::VirtualTime time(QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5)));
    auto f = windowWithModule(105, 100000);
    // Day, month, year less 2000, hour, minute, second, each as a plain binary byte: 0x1E is 30
    // for the year 2030. No block number comes first here, whereas the reply decoded below starts
    // with 0B.
    EXPECT_EQ(f->codecs().encodeDateTime(), hex("02 01 1E 03 04 05"));
    EXPECT_EQ(f->Params()[323], QStringLiteral("02-01-2030 03:04:05"));
    // Encoded afresh each time.
    time.advance(61000);
    // 61 seconds on, 03:04:05 has become 03:05:06.
    EXPECT_EQ(f->codecs().encodeDateTime(), hex("02 01 1E 03 05 06"));

    // Both are put into the opposite of the state expected afterwards, so the checks below show
    // that reading the clock itself brings back the configuration view and hides the progress bar.
    f->gbCfg->hide();
    f->Progr->show();
    // After the block number 0B come 05 03 15, which is 5 March 2021 as 0x15 is 21, and 0E 07 09,
    // which is 14:07:09.
    f->codecs().decodeDateTime(hex("0B 05 03 15 0E 07 09"));
    EXPECT_TRUE(
        f->memDevInfo->toPlainText().endsWith(QStringLiteral("\nCzas odczytany: 05-03-2021 14:07:09")));
    EXPECT_FALSE(f->gbCfg->isHidden());
    EXPECT_TRUE(f->Progr->isHidden());
}

// The time read is the next line of the device information, whether that text ends with a line
// break (the modem's firmware line) or not (the IMEI line of a ROr-u 1.05).
TEST_F(BlockCodecsTest, TheClockReadFollowsTheDeviceInformationDirectly)
{
    const struct
    {
        int firmware;
        const char *lastLine;
    } cases[] = {{103, "Data kompilacji: Mar 15 2021 Czas kompilacji: 10:20:30"},
                 {105, "IMEI modemu: 356938035643809"},
                 {1101, "IMEI modemu: 356938035643809 / FW modemu: 12.00.024"}};
    for (const auto &c : cases) {
        TfrmGPRS1 &f = moduleWindow(c.firmware, 100000);
        f.codecs().decodeDateTime(hex("0B 05 03 15 0E 07 09"));
        const QStringList lines = f.memDevInfo->toPlainText().split(QLatin1Char('\n'));
        ASSERT_GE(lines.size(), 2) << c.firmware;
        EXPECT_EQ(lines.last(), QStringLiteral("Czas odczytany: 05-03-2021 14:07:09")) << c.firmware;
        // The line just before the time must be the last one of the device information. A doubled
        // line break would put an empty line here, and one left out would join the two texts.
        EXPECT_EQ(lines[lines.size() - 2], QLatin1String(c.lastLine)) << c.firmware;
    }
    // Nothing before it: the line stands alone.
    TfrmGPRS1 &f = moduleWindow(105, 100000);
    // With no text before it the time must not begin with a line break, hence the comparison of
    // the whole text.
    f.memDevInfo->clear();
    f.codecs().decodeDateTime(hex("0B 05 03 15 0E 07 09"));
    EXPECT_EQ(f.memDevInfo->toPlainText(), QStringLiteral("Czas odczytany: 05-03-2021 14:07:09"));
}

TEST_F(BlockCodecsTest, TextsAreWindows1250CutToTheirField)
{
    auto f = windowWithModule(1101);
    readModule(*f, 1101);
    // Windows-1250 uses one byte for each of these letters, so 30 characters exactly fill the 30
    // bytes of the field at offset 9 and no zero byte follows. In UTF-8 the same text would not
    // fit.
    const QString apn = QStringLiteral("zażółć.gęślą.jaźń.example.pl.x"); // 30 characters
    f->edAPN->setText(apn);
    f->edUser->setText(QStringLiteral("użytkownik"));
    const QByteArray b = f->codecs().encodeBlock(1);
    ASSERT_EQ(b.size(), 128);
    EXPECT_EQ(b.mid(9, 30), platform::toWin1250(apn));
    // The user field starts right after the APN at offset 39 and is 20 bytes long: ten letters,
    // then ten zero bytes.
    EXPECT_EQ(b.mid(39, 20), platform::toWin1250(QStringLiteral("użytkownik")) + QByteArray(10, '\0'));
    EXPECT_EQ(f->Params()[306], apn);

    // A fresh window reads the block back, so the texts compared can only come from the bytes. The
    // APN has to end at its field's width, as there is no zero byte before the user name.
    auto g = windowWithModule(1101);
    g->codecs().decodeBlock(1, reply(1, b));
    EXPECT_EQ(g->edAPN->text(), apn);
    EXPECT_EQ(g->edUser->text(), QStringLiteral("użytkownik"));
}

TEST_F(BlockCodecsTest, ReportValuesOfTheNetworkControlAndTimeServer)
{
    auto f = windowWithModule(105, 100000);
    readModule(*f, 105);
    f->codecs().encodeBlock(1);
    EXPECT_EQ(f->Params()[311], QStringLiteral("008.008.008.008"));
    EXPECT_EQ(f->Params()[312], QStringLiteral("008.008.004.004"));
    // Without the network control neither address is reported, but the reserve is written.
    f->cbPing->setChecked(false);
    QByteArray b = f->codecs().encodeBlock(1);
    // Offsets 79 to 82 hold the first address and 83 to 86 the reserve. Switching the control off
    // zeroes only the first; the reserve keeps its value in the block although the report calls it
    // inactive.
    EXPECT_EQ(b.mid(79, 8), hex("00 00 00 00 08 08 04 04"));
    EXPECT_EQ(f->Params()[311], QStringLiteral("nieaktywne"));
    EXPECT_EQ(f->Params()[312], QStringLiteral("nieaktywne"));
    // Switched on again: the report follows what is written now.
    f->cbPing->setChecked(true);
    f->edPINGIP->setText(QStringLiteral("001.002.003.004"));
    f->codecs().encodeBlock(1);
    // The reserve's address has to come back in place of the "nieaktywne" that the encoding before
    // left in this value.
    EXPECT_EQ(f->Params()[312], QStringLiteral("008.008.004.004"));

    f->cbGetTime->setChecked(false);
    f->codecs().encodeBlock(2);
    EXPECT_EQ(f->Params()[319], QStringLiteral("nieaktywne"));
    f->cbGetTime->setChecked(true);
    f->edGetTimeIP->setText(QStringLiteral("010.000.000.001"));
    f->codecs().encodeBlock(2);
    EXPECT_EQ(f->Params()[319], QStringLiteral("serwer NTP"));
    EXPECT_EQ(f->Params()[309], QStringLiteral("08:00"));
    EXPECT_EQ(f->Params()[310], QStringLiteral("16:30"));
    EXPECT_EQ(f->Params()[326], QStringLiteral("w interwałach: 15 min."));
    EXPECT_EQ(f->Params()[441], QStringLiteral("+48601234567, +48501111222"));
}

// Whatever a field holds, set by code or loaded from a file, every block keeps its length; the
// check before a write names each value that does not fit.
TEST_F(BlockCodecsTest, EncodersKeepTheirLengthWhateverTheFieldsHold)
{
    // An empty text, no number, a negative one, the first values past 16 and 32 bits, one past 64
    // bits, and a fraction.
    const char *const garbage[] = {"", "abc", "-1", "65536", "4294967296", "99999999999999999999", "1.5"};
    for (const int fw : Firmwares) {
        TfrmGPRS1 *f = &moduleWindow(fw, 100000);
        readModule(*f, fw);
        ASSERT_TRUE(f->writeStart().prepare());
        QList<QLineEdit *> edits = f->gbCfg->findChildren<QLineEdit *>();
        for (QLineEdit *e : edits) {
            // The line edit inside a combo box belongs to that box and is not a field of its own.
            if (qobject_cast<QComboBox *>(e->parentWidget()))
                continue;
            // Each field is put back before the next one is tried, so that a problem reported can
            // only come from the one being changed.
            const QString before = e->text();
            for (const char *g : garbage) {
                SCOPED_TRACE(testing::Message() << fw << ' ' << e->objectName().toStdString() << " = " << g);
                e->setText(QLatin1String(g));
                for (const int b : f->codecs().blocksToWrite())
                    EXPECT_EQ(f->codecs().encodeBlock(b).size(), b <= 4 ? 128 : 1024);
                QList<QWidget *> named;
                for (const FieldProblem &p : f->codecs().checkForWrite())
                    named << p.control;
                // A field may take the text without complaint, as a free text does with "abc", but
                // no other control may be named, and the field itself at most once.
                EXPECT_TRUE(named.isEmpty() || named == QList<QWidget *>{e});
            }
            e->setText(before);
        }
        // With every text restored no problem may be left, which also shows that the changes did
        // not spill over into other fields.
        EXPECT_TRUE(f->codecs().checkForWrite().isEmpty());
    }
}

// Whatever bytes a module sends, the window takes them and writes blocks of their full length.
TEST_F(BlockCodecsTest, AnyBytesReadGiveBlocksOfFullLength)
{
    // The seed is fixed, so each run sends the same bytes and a failure can be repeated.
    QRandomGenerator random(20300102);
    for (const int fw : Firmwares) {
        TfrmGPRS1 *f = &moduleWindow(fw, 100000);
        // The window is not reset between rounds, so each round also starts from whatever odd
        // state the one before left in the controls.
        for (int round = 0; round < 20; ++round) {
            for (const int b : blocksRead(fw)) {
                QByteArray contents(b <= 4 ? 128 : 1024, '\0');
                for (char &c : contents)
                    c = char(random.bounded(256));
                f->codecs().decodeBlock(b, reply(b, contents));
            }
            // Six bytes of 0xFF make no valid date or time. The length is given explicitly, and
            // reply() copies the bytes into an array of its own.
            f->codecs().decodeDateTime(reply(0x0B, QByteArray::fromRawData("\xFF\xFF\xFF\xFF\xFF\xFF", 6)));
            for (const int b : f->codecs().blocksToWrite())
                ASSERT_EQ(f->codecs().encodeBlock(b).size(), b <= 4 ? 128 : 1024) << fw << ' ' << b;
        }
    }
}

TEST_F(BlockCodecsTest, NothingIsDecodedOrEncodedWithoutAKind)
{
    // Firmware 500 lies just past the ROr-u range and selects no kind, so the codecs have no
    // layout to go by: decoding leaves the controls alone and encoding gives an empty array.
    auto f = windowWithModule(500);
    f->edAPN->setText(QStringLiteral("keep"));
    for (int b = 1; b <= 4; ++b) {
        f->codecs().decodeBlock(b, reply(b, sampleBlock(105, b)));
        EXPECT_TRUE(f->codecs().encodeBlock(b).isEmpty());
    }
    EXPECT_EQ(f->edAPN->text(), QStringLiteral("keep"));
    // A short block is left alone.
    auto g = windowWithModule(105, 100000);
    // The APN at offsets 9 to 38 lies wholly within these 100 bytes and still is not taken: a
    // block shorter than 128 is refused as a whole, not read as far as it goes.
    g->codecs().decodeBlock(1, reply(1, sampleBlock(105, 1).left(100)));
    EXPECT_EQ(g->edAPN->text(), QString());
}

TEST_F(BlockCodecsTest, ASessionStartsFromTheFirstStateOfTheControls)
{
    auto f = windowWithModule(105, 100000);
    // This box is not part of the module's configuration. It is ticked before the first read to
    // show further down that a new session leaves it as it was, while the fields of the module are
    // reset.
    f->cbMakeRaport->setChecked(true);
    readModule(*f, 105);
    // The first module must really have filled these fields, or finding them empty later would say
    // nothing about the reset.
    ASSERT_EQ(f->edRestartPhone1->text(), QStringLiteral("+48601234567"));
    ASSERT_TRUE(f->cbMakeRestart2->isChecked());

    // The next module is a ROr-u 1.03, which does not carry these fields.
    f->sessionStarting(kxcfg::LinkInterface::OptoUsb);
    f->codecs().resetForSession();
    useModule(*f, 103);
    readModule(*f, 103);
    EXPECT_EQ(f->edRestartPhone1->text(), QString());
    EXPECT_FALSE(f->cbAllowRestart1->isChecked());
    EXPECT_FALSE(f->cbMakeRestart2->isChecked());
    EXPECT_TRUE(f->cbMakeRaport->isChecked());
    ASSERT_TRUE(f->writeStart().prepare());
    // Values left over from the 1.05 module would show here as differences from the plain 1.03
    // sample.
    EXPECT_EQ(f->codecs().encodeBlock(2), sampleBlock(103, 2));
    // The schedule blocks of the previous module are gone too.
    EXPECT_TRUE(f->codecs().encodeBlock(5).isEmpty());
}

} // namespace
