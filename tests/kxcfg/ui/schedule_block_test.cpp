// The schedule entry blocks 05..0C on the eight tabs of the "Harmonogram" page, with their
// reading scripts.
#include "tests/kxcfg/support/module_fixture.h"
#include "tests/kxcfg/support/schedule_samples.h"

#include "kxcfg/blocks/text_table.h"
#include "kxcfg/report/report_values.h"
#include "kxcfg/ui/block_codecs.h"
#include "kxcfg/ui/tfrm_templates.h"
#include "kxcfg/ui/write_start.h"
#include "sim/kx/kx_sample_blocks.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace kxcfg;
using namespace kxtest;

namespace {

using ScheduleEntriesTest = WindowTest;

// Tabs are numbered 1 to 8 as on the page, while ScheduleEntries and Scripts count from 0. The
// block of tab n is n + 4, so tab 6 is element 5 and block 10. The index is not checked, so n must
// stay within 1 to 8.
const ScheduleEntryControls &tab(TfrmGPRS1 &f, int n)
{
    return f.ScheduleEntries[std::size_t(n - 1)];
}

// Builds the choice that applyTemplateChoice takes. The source is template text, not compiled
// bytes, and a dni of -1 stands for no number of days.
TemplateChoice chosen(const QString &name, int dni, const QByteArray &source)
{
    return TemplateChoice{false, name, dni, source};
}

// Goes round from block to window to block. A few controls are checked first, so that a decoder
// and an encoder that are wrong in the same way do not pass just because they agree.
TEST_F(ScheduleEntriesTest, EveryEntryIsReadAndWrittenBackUnchanged)
{
    TfrmGPRS1 &f = moduleWindow(105, 100000);
    readSampleModule(f, 105);
    EXPECT_EQ(tab(f, 1).edNrLicznika->text(), QStringLiteral("12345671"));
    EXPECT_EQ(tab(f, 2).edFTPPort->text(), QStringLiteral("2121"));
    EXPECT_FALSE(tab(f, 3).cbActive->isChecked());
    EXPECT_TRUE(tab(f, 4).rbCLO->isChecked());
    EXPECT_EQ(tab(f, 1).edFTPPass->text(), QStringLiteral("tajne"));
    // On a refusal the dialog texts are put into the failure message, as they name the field that
    // was not accepted.
    ASSERT_TRUE(f.writeStart().prepare()) << dialogs.texts().join(QLatin1Char('\n')).toStdString();
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        // Both ways to the same bytes are checked: encodeBlock takes the block number, 5 to 12,
        // and EncodeBlockSch the entry number, 1 to 8.
        EXPECT_EQ(f.codecs().encodeBlock(n + 4), scheduleBlock(sampleEntry(n)));
        EXPECT_EQ(f.codecs().EncodeBlockSch(n), scheduleBlock(sampleEntry(n)));
    }
}

TEST_F(ScheduleEntriesTest, FieldsAsTheModuleWritesThem)
{
    TfrmGPRS1 &f = moduleWindow(105, 100000);
    // Each row lays a few bytes over a sample block and names the one control that must show them.
    // The port is stored high byte first: 01 BB is 443, and the erased FF FF shows as 21. In the
    // meter number 00 and FF are skipped wherever they stand, so the 34 in the last of its twelve
    // bytes still gives the final digit of 1234.
    const struct
    {
        const char *name;
        int offset;
        QByteArray bytes;
        // A plain function pointer, so the lambdas in the rows must capture nothing; the entry is
        // passed in when the row is run.
        QWidget *(*control)(const ScheduleEntryControls &);
        // The text of a line edit, or "1" and "0" for a button that is checked or not.
        QString shown;
    } rows[] = {
        {"erased port", 201, hex("FF FF"),
         [](const ScheduleEntryControls &e) -> QWidget * { return e.edFTPPort; }, "21"},
        {"port 21", 201, hex("00 15"),
         [](const ScheduleEntryControls &e) -> QWidget * { return e.edFTPPort; }, "21"},
        {"port 443", 201, hex("01 BB"),
         [](const ScheduleEntryControls &e) -> QWidget * { return e.edFTPPort; }, "443"},
        {"zero and FF bytes inside a text", 1, hex("41 00 42 FF 43"),
         [](const ScheduleEntryControls &e) -> QWidget * { return e.edFTPAddress; }, "ABC"},
        {"active", 0, hex("00"), [](const ScheduleEntryControls &e) -> QWidget * { return e.cbActive; }, "1"},
        {"inactive", 0, hex("01"), [](const ScheduleEntryControls &e) -> QWidget * { return e.cbActive; },
         "0"},
        {"other active byte", 0, hex("02"),
         [](const ScheduleEntryControls &e) -> QWidget * { return e.cbActive; }, "0"},
        {"CLO", 1009, hex("01"), [](const ScheduleEntryControls &e) -> QWidget * { return e.rbCLO; }, "1"},
        {"RS-485", 1009, hex("00"), [](const ScheduleEntryControls &e) -> QWidget * { return e.rb485; }, "1"},
        {"interface 02", 1009, hex("02"), [](const ScheduleEntryControls &e) -> QWidget * { return e.rb485; },
         "1"},
        {"interface FF", 1009, hex("FF"), [](const ScheduleEntryControls &e) -> QWidget * { return e.rb485; },
         "1"},
        {"options", 495, hex("00 07"),
         [](const ScheduleEntryControls &e) -> QWidget * { return e.cbCompress; }, "1"},
        {"meter number", 1010, hex("31 32 FF 33 00 00 00 00 00 00 00 34"),
         [](const ScheduleEntryControls &e) -> QWidget * { return e.edNrLicznika; }, "1234"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ScheduleSample s = sampleEntry(6);
        s.interface = 1; // the rows of RS-485 must change it
        // The text row covers only five bytes of the address. Left in place, the rest of the
        // sample address would follow the expected "ABC".
        s.ftpAddress.clear();
        QByteArray block = scheduleBlock(s);
        block.replace(row.offset, row.bytes.size(), row.bytes);
        // Block 10 is entry 6. The window is shared by all rows, so each decode must also
        // overwrite what the row before it left in the controls.
        f.codecs().decodeBlock(10, reply(10, block));
        QWidget *w = row.control(tab(f, 6));
        // Only line edits and buttons are compared. A row whose control is of another kind needs a
        // branch of its own here, or it checks nothing.
        if (const auto *e = qobject_cast<QLineEdit *>(w)) {
            EXPECT_EQ(e->text(), row.shown);
        } else if (const auto *b = qobject_cast<QAbstractButton *>(w)) {
            EXPECT_EQ(b->isChecked(), row.shown == QLatin1String("1"));
        }
    }
}

TEST_F(ScheduleEntriesTest, AChosenTemplateIsCompiledIntoTheBlock)
{
    TfrmGPRS1 &f = moduleWindow(105, 100000);
    readSampleModule(f, 105);
    // The meter number comes from the entry's own field, here 12345672. The line ends of the
    // template text add no bytes: the CR and LF in the script come from #0D#0A, and #END_OF_SCRIPT
    // gives the closing FF.
    f.applyTemplateChoice(
        2, chosen(QStringLiteral("emh.scp"), 3, "/?#METER_NUMBER!#0D#0A\r\n#END_OF_SCRIPT\r\n"));
    EXPECT_EQ(tab(f, 2).edTemplate->text(), QStringLiteral("emh.scp"));
    ASSERT_TRUE(f.writeStart().prepare());
    const QByteArray block = f.codecs().encodeBlock(6);
    ASSERT_EQ(block.size(), 1024);
    // 2 bytes of "/?", 8 digits, "!", CR, LF and FF make 14. The length is given explicitly and
    // must follow any change of the literal.
    const QByteArray code = QByteArray("/?12345672!\r\n\xFF", 14);
    // The script field takes bytes 497 to 1008 of the block; what the script does not fill is
    // zero. templatecoded holds the script without this filling.
    EXPECT_EQ(block.mid(497, 512), code + QByteArray(512 - code.size(), '\0'));
    EXPECT_EQ(f.Scripts[1].templatecoded, code);
    // The template names of the report start at 432 for entry 1, so entry 2 is at 433.
    EXPECT_EQ(f.Params()[433], QStringLiteral("emh.scp 3 dni"));
    // The rest of the block is the entry as read.
    EXPECT_EQ(block.left(497), scheduleBlock(sampleEntry(2)).left(497));
    // From 1009 on come the interface byte and the meter number, which a new script must not
    // shift.
    EXPECT_EQ(block.mid(1009), scheduleBlock(sampleEntry(2)).mid(1009));

    // Without days back the report names the template alone; a three-byte script fills the rest
    // of its field with zeros.
    f.applyTemplateChoice(2, chosen(QStringLiteral("krotki.scp"), -1, "#DELAY,1000\r\n"));
    // #DELAY becomes 83 and the number low byte first: 1000 is 03E8, sent as E8 03. This is the
    // reverse of the byte order of the port.
    const QByteArray shorter = f.codecs().encodeBlock(6);
    EXPECT_EQ(shorter.mid(497, 512), hex("83 E8 03") + QByteArray(509, '\0'));
    EXPECT_EQ(f.Params()[433], QStringLiteral("krotki.scp"));

    // Clearing the template sends the script the module was read with again.
    f.applyTemplateChoice(2, TemplateChoice{});
    EXPECT_TRUE(tab(f, 2).edTemplate->text().isEmpty());
    EXPECT_EQ(f.codecs().encodeBlock(6), scheduleBlock(sampleEntry(2)));
}

// #SPEEDID compiles to one digit, 3 for 2400 and 5 for 9600. The two ports get different speeds so
// that the digit shows which one was used: cbSpeedNr2 for RS-485, as entry 1 was read, and
// cbSpeedNr1 for CLO.
TEST_F(ScheduleEntriesTest, TheSpeedDigitIsThatOfTheEntrysPort)
{
    TfrmGPRS1 &f = moduleWindow(105, 100000);
    readSampleModule(f, 105);
    f.cbSpeedNr1->setCurrentIndex(f.cbSpeedNr1->findText(QStringLiteral("2400")));
    f.cbSpeedNr2->setCurrentIndex(f.cbSpeedNr2->findText(QStringLiteral("9600")));
    f.applyTemplateChoice(1, chosen(QStringLiteral("s.scp"), -1, "#SPEEDID\r\n"));
    f.codecs().EncodeScript(1);
    EXPECT_EQ(f.Scripts[0].templatecoded, QByteArray("5"));
    tab(f, 1).rbCLO->setChecked(true);
    // The digit is fixed when the script is compiled, so it is compiled again after the change of
    // port.
    f.codecs().EncodeScript(1);
    EXPECT_EQ(f.Scripts[0].templatecoded, QByteArray("3"));
}

TEST_F(ScheduleEntriesTest, ReportValuesOfAnEntry)
{
    TfrmGPRS1 &f = moduleWindow(105, 100000);
    readSampleModule(f, 105);
    tab(f, 1).edFileName->setText(QStringLiteral("  plik  "));
    // Encoding a block also fills the report values of its entry, so blocks 5, 7 and 8 are encoded
    // before entries 1, 3 and 4 are looked up. The spaces around the file name are dropped on the
    // way.
    f.codecs().encodeBlock(5);
    f.codecs().encodeBlock(7);
    f.codecs().encodeBlock(8);
    const ReportValues &p = f.Params();
    // Eleven values per entry, starting at 344 + 11 * (n - 1): entry 3 is at 344 + 22 and entry 4
    // at 344 + 33. Entry 8 ends at 431, just before the template names.
    const QStringList first = {"Aktywna", "12345671", "RS485",  "plik", "Tak", "Nie", "ftp.odczyty.example",
                               "21",      "/odczyty", "monter", "tajne"};
    for (int i = 0; i < first.size(); ++i)
        EXPECT_EQ(p[344 + i], first[i]) << 344 + i;
    EXPECT_EQ(p[344 + 22], QStringLiteral("Nieaktywna"));
    EXPECT_EQ(p[344 + 22 + 5], QStringLiteral("Tak"));
    EXPECT_EQ(p[344 + 33 + 2], QStringLiteral("CLO"));
    // No template was chosen for entry 1, so its name is empty although it has a script read from
    // the module.
    EXPECT_TRUE(p[432].isEmpty());
}

TEST_F(ScheduleEntriesTest, WhatCannotBeWrittenIsNamedBeforeAnythingIsSent)
{
    TfrmGPRS1 &f = moduleWindow(105, 100000);
    readSampleModule(f, 105);
    // The dialogs are cleared first, so the text returned belongs to this attempt alone. EXPECT is
    // needed here because ASSERT cannot be used in a function that returns a value.
    const auto refusal = [&] {
        dialogs.clear();
        EXPECT_FALSE(f.writeStart().prepare());
        return dialogs.texts().join(QLatin1Char('\n'));
    };

    // The port field has two bytes, so 65535 is the most it could hold.
    tab(f, 7).edFTPPort->setText(QStringLiteral("70000"));
    EXPECT_EQ(refusal(),
              QStringLiteral("Niepoprawna wartość w polu „Port (Harmonogram 7)” („70000”). Konfiguracja "
                             "nie została zapisana."));
    // Put right again, so that the next refusal can only be about the template.
    tab(f, 7).edFTPPort->setText(QStringLiteral("21"));

    f.applyTemplateChoice(3, chosen(QStringLiteral("zly.scp"), -1, "#DELAY,sto\r\n"));
    EXPECT_EQ(
        refusal(),
        QStringLiteral("Niepoprawna wartość w polu „Wzorzec odczytu (Harmonogram 3)” („zly.scp”): wiersz "
                       "1 wzorca: „sto” nie jest liczbą. Konfiguracja nie została zapisana."));
    // Block 7 is entry 3. Asked for directly, it is empty rather than carrying half a script or
    // the old one.
    EXPECT_TRUE(f.codecs().encodeBlock(7).isEmpty());

    // Each plain character compiles to one byte and the line end to none, which gives the 600
    // bytes in the message.
    f.applyTemplateChoice(3, chosen(QStringLiteral("dlugi.scp"), -1, QByteArray(600, 'A') + "\r\n"));
    EXPECT_TRUE(refusal().contains(QStringLiteral("skrypt ma 600 bajtów, a mieści się 512")));
    EXPECT_TRUE(f.codecs().encodeBlock(7).isEmpty());

    // A good template replaces the failed one completely; nothing of the earlier errors keeps
    // blocking the write.
    f.applyTemplateChoice(3, chosen(QStringLiteral("dobry.scp"), -1, "#DELAY,100\r\n"));
    EXPECT_TRUE(f.writeStart().prepare());
}

TEST_F(ScheduleEntriesTest, AnEntryWithNeitherAReadNorAChosenScriptIsNotWritten)
{
    TfrmGPRS1 &f = moduleWindow(105, 100000);
    readSampleModule(f, 105);
    // A new session: nothing of the previous read is written.
    f.sessionStarting(kxcfg::LinkInterface::OptoUsb);
    f.codecs().resetForSession();
    useModule(f, 105, 100000);
    // Only blocks 1 to 4 are read in the new session. Blocks 5 to 12 are left out, so no entry has
    // a script to send back.
    for (int block = 1; block <= 4; ++block)
        f.codecs().decodeBlock(block, reply(block, sim::sampleBlock(105, block)));
    for (const TKXMSScript &s : f.Scripts) {
        EXPECT_EQ(s.dni, -1);
        EXPECT_TRUE(s.templatefromdevice.isEmpty());
        EXPECT_TRUE(s.templatereaded.isEmpty());
    }
    EXPECT_TRUE(f.codecs().encodeBlock(5).isEmpty());
    dialogs.clear();
    EXPECT_FALSE(f.writeStart().prepare());
    EXPECT_TRUE(dialogs.texts().join(QString()).contains(QStringLiteral("Harmonogram 1")));
}

// The three versions stand for a ROr-u below 1.04 and for the two other kinds of module. For them
// block 5 is neither decoded, encoded nor listed for writing.
TEST_F(ScheduleEntriesTest, OnlyARorUHasScheduleEntries)
{
    for (const int fw : {103, 1101, 2100}) {
        SCOPED_TRACE(fw);
        TfrmGPRS1 &f = moduleWindow(fw, 123456);
        tab(f, 1).edFTPAddress->setText(QStringLiteral("keep"));
        f.codecs().decodeBlock(5, reply(5, scheduleBlock(sampleEntry(1))));
        EXPECT_EQ(tab(f, 1).edFTPAddress->text(), QStringLiteral("keep"));
        EXPECT_TRUE(f.codecs().EncodeBlockSch(1).isEmpty());
        EXPECT_FALSE(f.codecs().blocksToWrite().contains(5));
    }
    // A short block is left alone.
    TfrmGPRS1 &f = moduleWindow(105, 100000);
    // 1000 bytes end inside the script field. The address near the start is complete, yet it is
    // not shown either: a block is taken whole or not at all.
    f.codecs().decodeBlock(5, reply(5, scheduleBlock(sampleEntry(1)).left(1000)));
    EXPECT_TRUE(tab(f, 1).edFTPAddress->text().isEmpty());
    EXPECT_TRUE(f.Scripts[0].templatefromdevice.isEmpty());
}

TEST_F(ScheduleEntriesTest, ADoubleClickOnTheTemplateNameCopiesTheScriptRead)
{
    TfrmGPRS1 &f = moduleWindow(105, 100000);
    ScheduleSample s = sampleEntry(5);
    s.script = hex("88 41 89 FF");
    f.codecs().decodeBlock(9, reply(9, scheduleBlock(s)));
    // The whole field of 512 bytes is kept, 4 of the script and 508 zeros. The text form has 37
    // characters for the script and one for each zero; the zeros do not reach the clipboard.
    EXPECT_EQ(f.Scripts[4].templatefromdevice, s.script + QByteArray(508, '\0'));
    EXPECT_EQ(f.Scripts[4].templatereaded.size(), 37 + 508);
    // A known text, so that the check cannot pass on what an earlier copy left there.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QLineEdit *name = tab(f, 5).edTemplate;
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(name->rect().center()),
                      name->mapToGlobal(QPointF(name->rect().center())), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent returns after the event was handled, so the clipboard can be checked at once.
    QGuiApplication::sendEvent(name, &click);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("RESET_BCCAINSERT_BCC\r\nEND_OF_SCRIPT\r\n"));
    // A name of four characters or fewer names no entry.
    QObject shortName;
    shortName.setObjectName(QStringLiteral("edS5"));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // Called directly, as a bare QObject receives no mouse clicks of its own.
    f.edS1TemplateDblClick(&shortName);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

} // namespace
