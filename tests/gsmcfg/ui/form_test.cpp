/*
 * Drives the GSM configuration form against a simulated module and checks both ends: what the
 * controls show and what bytes the module's blocks hold. In the main flow fillModule patches the
 * blocks, a read brings them into the pages, the controls are changed, and a write must leave
 * blocks equal to records built by hand. Other tests put records straight into the form's exchange
 * and call ConfigToForm or FormToConfig, or check how one control governs others, the start
 * values, the settings file and the password preview. A transfer started by a button has to be run
 * through finish() before its results are looked at, and answers to dialogs are queued before the
 * click that raises them.
 */
#include "tests/gsmcfg/support/form_rig.h"

#include "gsmcfg/ui/edits.h"
#include "gsmcfg/ui/parameter_pages.h"
#include "gsmcfg/ui/port_list.h"
#include "gsmcfg/ui/shell_settings.h"
#include "gsmcfg/ui/spin_edit.h"
#include "platform/file_read.h"
#include "platform/widgets/radio_group.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

using namespace gsm;

namespace {

// Both texts are compared whole with the message the form gives, so a change of wording there has
// to be made here as well.
const QString kReadOk = QStringLiteral("Odczyt konfiguracji z urządzenia zakończony powodzeniem.");
const QString kWriteOk = QStringLiteral("Zapis konfiguracji do urządzenia zakończony powodzeniem.");

using FormFixture = OneDeviceFixture;

// Clicks a check box or radio button on its indicator (its middle may lie beyond its text).
void click(QAbstractButton *b)
{
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

std::array<quint8, 4> ip(quint8 a, quint8 b, quint8 c, quint8 d)
{
    return {a, b, c, d};
}

// Area and number are two separate text fields, in the module 5 and 11 bytes wide; fillModule
// writes the same pair as raw bytes.
void setPhone(TGSMPhone &p, const char *area, const char *number)
{
    setFieldText(p.Area, QString::fromLatin1(area));
    setFieldText(p.Number, QString::fromLatin1(number));
}

// What a module holds before the technician reads it, put into its records at the offsets of
// their layouts.
void fillModule(sim::GsmModuleSim &m, Build build, int fw)
{
    // One byte of a block. Values wider than a byte go through le16, low byte first.
    const auto u8 = [](int v) { return QByteArray(1, char(v)); };
    // the configuration: work mode, network mode, (meter speed), object name, SMS centre
    const bool kx = build == Build::KX;
    // The name moves with the layout: at 2 in version 102, at 3 in the later XJ layout, which adds
    // the network mode byte at 1, and at 5 for KX, which also has the two-byte meter speed at 3.
    const int name = kx ? 5 : (fw <= 102 ? 2 : 3);
    // The name field takes 31 bytes and 9 more bytes lie before the SMS centre, so for KX the
    // centre is at 5 + 31 + 9 = 45, and for version 102 at 42.
    const int centre = name + 31 + 9;
    patchBlock(m, blkConfig, 0, u8(2));
    // Version 102 has no network mode byte. Offset 1 belongs to another field there, so the patch
    // must be left out.
    if (fw > 102)
        patchBlock(m, blkConfig, 1, u8(2));
    if (kx)
        patchBlock(m, blkConfig, 3, le16(2400));
    patchBlock(m, blkConfig, name, textField("Stara nazwa", 31));
    patchBlock(m, blkConfig, centre, textField("48", 5) + textField("601000000", 11));
    patchBlock(m, blkAPN, 0, textField("stary.apn", 31));
    // Four bytes: mode 1 for monthly (2 is daily), day 0x0f = 15, hour 6, minute 0x1e = 30.
    patchBlock(m, blkHarm, 0, QByteArray::fromHex("010f061e")); // monthly, the 15th, 06:30
    // An enable byte and a 16-bit interval fill offsets 0 to 2. Offsets 3 and 4 keep the module's
    // own value, and the first address starts at 5.
    patchBlock(m, blkPING, 0, u8(1) + le16(1200));
    patchBlock(m, blkPING, 5, textField("10.1.1.1", 65));
    // phone book entries 1 and 4: data and restart (shown as restart only); schedule and latch
    patchBlock(m, blkPhonebook, 0, u8(0x09) + textField("48", 5) + textField("600100200", 11));
    // An entry is 1 flag byte + 5 + 11 = 17 bytes, so entry 4 starts at 51. The flag bits are 1
    // data, 2 schedule, 4 latch and 8 restart: 0x09 above is data with restart, 0x06 is schedule
    // with latch.
    patchBlock(m, blkPhonebook, 3 * 17, u8(0x06) + textField("49", 5) + textField("1234567", 11));
    patchBlock(m, blkIPBook, 0, u8(1));
    // After the enable byte come entries of 5 bytes, one for rights and four for the address, so
    // the second entry starts at 6. Right 1 is read and 2 is configure; 3 is both.
    patchBlock(m, blkIPBook, 1 + 5, QByteArray::fromHex("03c0a80114")); // 192.168.1.20, both rights
    // Data interval 20 and REST interval 0. The zero is expected to show as an unchecked, disabled
    // REST interval whose box holds 10.
    patchBlock(m, blkPeriod, 0, le16(20) + le16(0));
    // KX puts the synchronise-after-saving byte first, which moves the rest of the block on by
    // one.
    const int ntp = kx ? 1 : 0;
    if (kx) {
        patchBlock(m, blkNTP, 0, u8(1));                        // synchronise after saving
        // Offset 70 is 1 + 65 address bytes + 2 port bytes + hour and minute. The hours are
        // signed, so 0xf4 is -12; 0x14 is 20 minutes, which is no quarter of an hour and should
        // show as 15.
        patchBlock(m, blkNTP, 70, QByteArray::fromHex("f414")); // UTC-12, 20 minutes
    }
    patchBlock(m, blkNTP, ntp, textField("czas.gum.gov.pl", 65));
    // The time follows the address and the port: 65 + 2 = 67 bytes from where the address begins.
    patchBlock(m, blkNTP, ntp + 67, QByteArray::fromHex("030f")); // 03:15
    patchBlock(m, blkREST, 0, textField("dane1.example.net", 65));
    // Daily restart off, with 04:05 stored. The time box must stay disabled although a time is
    // present.
    patchBlock(m, blkRestart, 0, QByteArray::fromHex("000405"));
}

} // namespace

// The parameter is the build with its firmware version, which together fix the block layouts. It
// comes in through WithParamInterface so that the tests can keep the ordinary form fixture as
// their base.
class GsmFormFlow : public FormFixture, public ::testing::WithParamInterface<std::pair<Build, int>>
{
};

// The full round trip for one layout. Values left alone after the read, such as the SMS centre and
// the first ping address, must come back in the written blocks, so the test also catches fields
// lost on the way through the form.
TEST_P(GsmFormFlow, ReadShowChangeEveryPageWrite)
{
    const auto [build, fw] = GetParam();
    const bool kx = build == Build::KX;
    FormOnModule t(build, fw);
    // Must come before the read click, since the form shows what the module holds at that moment.
    fillModule(t.rig.module, build, fw);
    GsmParameterPages &p = t.form.pages();

    // read and show
    t.form.btnReadDeviceClick();
    ASSERT_TRUE(t.finish());
    ASSERT_EQ(t.rig.messages(), QStringList{kReadOk});
    EXPECT_EQ(p.edObjectName->text(), QStringLiteral("Stara nazwa"));
    EXPECT_EQ(p.rgWorkMode->itemIndex(), 2);
    // The 102 layout has no network mode to read, so the first choice is shown; the other layouts
    // were filled with 2.
    EXPECT_EQ(p.rgNetworkMode->itemIndex(), fw == 102 ? 0 : 2);
    if (kx) {
        EXPECT_EQ(p.cbBaudSpeed->currentText(), QStringLiteral("2400"));
    }
    EXPECT_TRUE(p.cbSMSCenterNumberActive->isChecked());
    EXPECT_EQ(p.edSMSCenterNumber->text(), QStringLiteral("601000000"));
    EXPECT_EQ(p.edAPN->text(), QStringLiteral("stary.apn"));
    EXPECT_TRUE(p.cbSMSSchedulerActive->isChecked());
    EXPECT_TRUE(p.rbSMSSchedulerMonthly->isChecked());
    EXPECT_EQ(p.seSchedulerDay->value(), 15);
    EXPECT_EQ(p.dtpSchedulerTime->time(), QTime(6, 30));
    EXPECT_TRUE(p.cbActiveNetworkControl1->isChecked());
    EXPECT_FALSE(p.cbActiveNetworkControl2->isChecked());
    EXPECT_EQ(p.seNetworkControlInterval->value(), 1200);
    EXPECT_TRUE(p.cbPhoneActive[0]->isChecked());
    // The stored flags 0x09 hold both data and restart, which exclude each other in the form.
    // Restart wins, and the write below is expected to store 0x08.
    EXPECT_FALSE(p.cbPhoneData[0]->isChecked());
    EXPECT_TRUE(p.cbPhoneRestart[0]->isChecked());
    EXPECT_EQ(p.edPhoneNumber[3]->text(), QStringLiteral("1234567"));
    EXPECT_TRUE(p.cbPhoneScheduler[3]->isChecked() && p.cbPhoneLatch[3]->isChecked());
    EXPECT_FALSE(p.cbPhoneActive[1]->isChecked());
    EXPECT_TRUE(p.cbEnableFirewall->isChecked());
    EXPECT_FALSE(p.cbIPActive[0]->isChecked());
    EXPECT_TRUE(p.cbIPActive[1]->isChecked());
    EXPECT_EQ(p.edActiveIP[1]->text(), QStringLiteral("192.168.1.20"));
    EXPECT_FALSE(p.chbRESTInterval->isChecked());
    EXPECT_FALSE(p.speRESTInterval->isEnabled());
    EXPECT_EQ(p.speRESTInterval->value(), 10);
    EXPECT_EQ(p.edtNTPAddress->text(), QStringLiteral("czas.gum.gov.pl"));
    EXPECT_EQ(p.dtpSyncTime->time(), QTime(3, 15));
    if (kx) {
        EXPECT_EQ(p.cbGMTHours->currentText(), QStringLiteral("-12"));
        EXPECT_EQ(p.cbGMTMinutes->currentText(), QStringLiteral("15"));
        EXPECT_TRUE(p.cbSyncAfterSave->isChecked());
    }
    EXPECT_FALSE(p.cbDailyRestart->isChecked());
    EXPECT_FALSE(p.dtpDailyRestart->isEnabled());
    // fillModule sets no serial number, so this is the simulated module's own.
    EXPECT_EQ(p.edSerialNumber->text(), QStringLiteral("26031601"));

    // change every page through its controls
    QTabWidget *tabs = p.pcSettings;
    // The page is brought to the front first, because the mouse clicks below are meant for
    // controls that are on show.
    tabs->setCurrentIndex(0);
    p.edObjectName->setText(QStringLiteral("Stacja 15/4 – Łódź"));
    click(p.rgWorkMode->button(1));
    click(p.rgNetworkMode->button(1));
    click(p.cbAllowDataSMSToAnyNumber);
    p.edPIN->setText(QStringLiteral("1234"));
    p.edAPN->setText(QStringLiteral("m2m.plus"));
    p.edAPNUser->setText(QStringLiteral("user"));
    p.edAPNPassword->setText(QStringLiteral("pass"));
    click(p.cbActiveNetworkControl2);
    p.edIPNetworkControl2->setText(QStringLiteral("1.1.1.1"));
    p.seNetworkControlInterval->setValue(86400); // held to what the field takes
    p.seNetworkControlTries->setValue(5);
    p.seReadTCPPort->setValue(2223);
    p.seConfigTCPPort->setValue(10081);
    p.sePacketSize->setValue(256);
    p.sePacketTimeout->setValue(200);

    tabs->setCurrentIndex(1);
    click(p.cbPhoneActive[1]);
    // Activating a row fills in the prefix 48 by itself, so only the number is typed. The written
    // entry must still carry the prefix.
    EXPECT_EQ(p.edPhonePrefix[1]->text(), QStringLiteral("48"));
    p.edPhoneNumber[1]->setText(QStringLiteral("500600700"));
    click(p.cbPhoneData[1]);
    click(p.cbPhoneLatch[1]);
    click(p.cbPhoneActive[3]); // row 4 goes
    p.edMeterPassword->setText(QStringLiteral("ABC"));
    p.edSMSPIN->setText(QStringLiteral("12"));
    p.edRemoteConfigPassword->setText(QStringLiteral("zdalne"));
    click(p.cbIPActive[0]);
    p.edActiveIP[0]->setText(QStringLiteral("10.0.0.1"));
    click(p.cbActiveIPRead[0]);
    click(p.cbIPActive[2]); // checked, left unset
    click(p.cbActiveIPConfig[2]);
    click(p.cbDailyRestart);
    p.dtpDailyRestart->setTime(QTime(23, 59));
    if (kx)
        p.cbBaudSpeed->setCurrentIndex(3);

    tabs->setCurrentIndex(2);
    p.edtAddr1->setText(QStringLiteral("nur1.example.net"));
    p.spePort1->setValue(6000);
    p.edtAddr2->setText(QStringLiteral("nur2.example.net"));
    p.spePort2->setValue(6001);
    p.edtAddrNUR->setText(QStringLiteral("nur.example.net"));
    p.edtKey->setText(QStringLiteral("klucz-api"));
    p.edtNTPAddress->setText(QStringLiteral("ntp.example.org"));
    p.speNTPPort->setValue(1123);
    p.dtpSyncTime->setTime(QTime(4, 30));
    if (kx) {
        click(p.cbSyncAfterSave);
        p.cbGMTHours->setCurrentIndex(p.cbGMTHours->findText(QStringLiteral("+2")));
        // The list runs in quarters of an hour, so index 3 is 45 minutes.
        p.cbGMTMinutes->setCurrentIndex(3);
    }
    p.speDataInterval->setValue(60);
    click(p.chbRESTInterval);
    p.speRESTInterval->setValue(120);
    // Changes the schedule from monthly to daily. The day that was read, 15, must then be written
    // as 1.
    click(p.rbSMSSchedulerDaily);
    p.dtpSchedulerTime->setTime(QTime(7, 45));

    tabs->setCurrentIndex(3);
    click(p.cbClearLog);

    // write
    t.rig.dialogs.clear();
    // Yes is queued before the click, for the question the write asks. The messages of the read
    // were cleared above, so the texts checked below come from the write.
    t.rig.dialogs.messageAnswers = {platform::mrYes};
    t.form.btnWriteDeviceClick();
    ASSERT_TRUE(t.finish());
    EXPECT_EQ(t.rig.dialogs.texts().last(), kWriteOk);
    EXPECT_EQ(t.rig.module.logClears, 1);

    // the records the module now holds, built field by field
    GsmRecords want = recordsOf(sim::GsmModuleSim(simFamily(build), fw), build, fw);
    // The name in Windows-1250, one byte a character: 0x96 is the dash, 0xA3 Ł, 0xF3 ó and 0x9F ź.
    // The letter d is written \x64 because a hex escape takes in every hex digit after it, so a
    // plain d would be read as part of \xF3.
    const QByteArray name = QByteArray("Stacja 15/4 \x96 \xA3\xF3\x64\x9F");
    // Generic because version 102 keeps its configuration in a record type of its own, while these
    // fields have the same names in both types.
    const auto fillConfig = [&](auto &c) {
        c.WorkMode = 1;
        c.SMSMode = 1;
        setFieldBytes(c.ObjectName, name);
        setFieldText(c.PIN, QStringLiteral("1234"));
        setPhone(c.ServiceCenterNumber, "48", "601000000");
    };
    if (fw == 102) {
        fillConfig(want.FGSMConfig);
    } else {
        fillConfig(want.FGSMConfig103);
        want.FGSMConfig103.RadioMode = 1;
        // Index 3 of the speed list is 9600. XJ has no speed control, and the field is expected to
        // be 0.
        want.FGSMConfig103.MeterBaudSpeed = kx ? 9600 : 0;
    }
    setFieldText(want.FGSMAPN.APNName, QStringLiteral("m2m.plus"));
    setFieldText(want.FGSMAPN.APNUser, QStringLiteral("user"));
    setFieldText(want.FGSMAPN.APNPass, QStringLiteral("pass"));
    want.FGSMTCPPort = {2223, 10081, 256, 200};
    // The three typed characters are padded with blanks on the right to ten.
    setFieldText(want.FGSMSecurity.MeterPassword, QStringLiteral("ABC       "));
    // A short code is padded with zeros on the right to four digits: 12 becomes 1200.
    setFieldText(want.FGSMSecurity.AuthorizationPIN, QStringLiteral("1200"));
    setFieldText(want.FGSMSecurity.RemoteConfigPassword, QStringLiteral("zdalne"));
    want.FGSMHarm = {2, 1, 7, 45};
    want.FGSMPING = {};
    want.FGSMPING.Enabled = 1;
    // The 86400 typed above was cut to the largest value of the 16-bit field.
    want.FGSMPING.Interval = 65535;
    want.FGSMPING.Tries = 5;
    setFieldText(want.FGSMPING.PrimaryIP, QStringLiteral("10.1.1.1"));
    setFieldText(want.FGSMPING.SecondaryIP, QStringLiteral("1.1.1.1"));
    // Cleared first, so that entry 4, whose row was switched off, is expected as zeros and not
    // with its old number.
    want.FGSMPhonebook = {};
    want.FGSMPhonebook.Entries[0].Flags = 0x08;
    setPhone(want.FGSMPhonebook.Entries[0].Phone, "48", "600100200");
    // Data 1 plus latch 4.
    want.FGSMPhonebook.Entries[1].Flags = 0x05;
    setPhone(want.FGSMPhonebook.Entries[1].Phone, "48", "500600700");
    want.FGSMIPBook.Enabled = 1;
    want.FGSMIPBook.Entries[0] = {0x01, ip(10, 0, 0, 1)};
    want.FGSMIPBook.Entries[1] = {0x03, ip(192, 168, 1, 20)};
    want.FGSMIPBook.Entries[2] = {0x02, ip(0, 0, 0, 0)};
    want.FGSMPeriod = {60, 120};
    want.FGSMNTP = {};
    setFieldText(want.FGSMNTP.Address, QStringLiteral("ntp.example.org"));
    want.FGSMNTP.Port = 1123;
    want.FGSMNTP.SyncHour = 4;
    want.FGSMNTP.SyncMinute = 30;
    if (kx) {
        want.FGSMNTP.SyncAfterSave = 0; // was on, clicked off
        want.FGSMNTP.GMTHours = 2;
        want.FGSMNTP.GMTMinutes = 45;
    }
    want.FGSMREST = {};
    setFieldText(want.FGSMREST.Address1, QStringLiteral("nur1.example.net"));
    want.FGSMREST.Port1 = 6000;
    setFieldText(want.FGSMREST.Address2, QStringLiteral("nur2.example.net"));
    want.FGSMREST.Port2 = 6001;
    setFieldText(want.FGSMREST.NURAddress, QStringLiteral("nur.example.net"));
    setFieldText(want.FGSMREST.Key, QStringLiteral("klucz-api"));
    want.FGSMRestart = {1, 23, 59};
    // Compares whole block images, so a byte out of place fails even when the shown values look
    // right. Hex makes the differing offset readable in the failure text.
    for (quint8 b = blkConfig; b <= blkRestart; ++b)
        EXPECT_EQ(t.rig.module.blockImage(b).toHex(), want.blockImage(b, build, fw).toHex())
            << "block " << int(b);
}

// One case for each layout fillModule tells apart: without the network mode, with it, and with the
// KX fields added.
INSTANTIATE_TEST_SUITE_P(Builds, GsmFormFlow,
                         ::testing::Values(std::make_pair(Build::XJ, 102), std::make_pair(Build::XJ, 103),
                                           std::make_pair(Build::KX, 1200)),
                         [](const ::testing::TestParamInfo<std::pair<Build, int>> &i) {
                             // Gives names such as XJ102. googletest wants these names unique and
                             // made of letters, digits and underscores only.
                             return std::string(i.param.first == Build::XJ ? "XJ" : "KX") +
                                    std::to_string(i.param.second);
                         });

// ---------------------------------------------------------------------------------------------
// The click rules: (control, value) -> enabled, visible, checked and text of other controls,
// reached by a click and by the program.

namespace {

// What one control should look like after a rule has run. Fields left at their defaults are not
// compared; an empty text is compared and demands an empty control, unlike a null one. A checked
// value may be given only for buttons, since check() casts the widget to one.
struct Expect
{
    const char *name;
    int enabled = -1; // -1: not checked
    int visible = -1;
    int checked = -1;
    const char *text = nullptr;
};

// One rule: bring the form into a state with before, set control to value, then look at the
// controls in expect. An empty before means the form as it starts.
struct RuleCase
{
    const char *control;
    bool value;
    std::function<void(GsmParameterPages &)> before;
    std::vector<Expect> expect;
};

// A failed ASSERT here leaves only this function, so the remaining expectations of the case are
// skipped and the calling test goes on with its next case.
void check(QWidget &root, const RuleCase &c, const char *how)
{
    for (const Expect &e : c.expect) {
        QWidget *w = root.findChild<QWidget *>(QString::fromLatin1(e.name));
        ASSERT_NE(w, nullptr) << e.name;
        const std::string where = std::string(c.control) + (c.value ? "=on " : "=off ") + how + ": " + e.name;
        if (e.enabled >= 0) {
            EXPECT_EQ(w->isEnabled(), bool(e.enabled)) << where;
        }
        if (e.visible >= 0) {
            // True only when the parents are shown too, which is why the caller first selects the
            // page the control sits on.
            EXPECT_EQ(w->isVisible(), bool(e.visible)) << where;
        }
        if (e.checked >= 0) {
            EXPECT_EQ(qobject_cast<QAbstractButton *>(w)->isChecked(), bool(e.checked)) << where;
        }
        if (e.text) {
            // Reads the text through the Qt property, so edits, labels and buttons need no casts
            // of their own.
            EXPECT_EQ(w->property("text").toString(), QString::fromUtf8(e.text)) << where;
        }
    }
}

} // namespace

// Runs every rule twice, by mouse and by setChecked. The second way emits toggled but not clicked,
// so a rule tied to the click alone would fail when the program fills the form.
TEST_F(FormFixture, ClickRules)
{
    const auto on = [](const char *name) { return Expect{name, 1}; };
    const auto off = [](const char *name) { return Expect{name, 0}; };
    const auto setOn = [](std::initializer_list<QAbstractButton * GsmParameterPages::*> boxes) {
        return [boxes](GsmParameterPages &p) {
            for (auto m : boxes)
                (p.*m)->setChecked(true);
        };
    };
    const std::vector<RuleCase> cases = {
        {"cbActiveNetworkControl1",
         true,
         {},
         {on("edIPNetworkControl1"), on("cbActiveNetworkControl2"), on("seNetworkControlInterval"),
          on("seNetworkControlTries"), off("edIPNetworkControl2")}},
        {"cbActiveNetworkControl1",
         false,
         [](GsmParameterPages &p) {
             p.cbActiveNetworkControl1->setChecked(true);
             p.cbActiveNetworkControl2->setChecked(true);
             p.edIPNetworkControl1->setText(QStringLiteral("8.8.8.8"));
             p.edIPNetworkControl2->setText(QStringLiteral("9.9.9.9"));
         },
         {off("edIPNetworkControl1"),
          off("cbActiveNetworkControl2"),
          off("seNetworkControlInterval"),
          {"edIPNetworkControl2", 0, -1, -1, "0.0.0.0"},
          {"edIPNetworkControl1", -1, -1, -1, "8.8.8.8"}}},
        {"cbActiveNetworkControl2",
         true,
         [](GsmParameterPages &p) { p.cbActiveNetworkControl1->setChecked(true); },
         {on("edIPNetworkControl2")}},
        {"cbActiveNetworkControl2",
         false,
         [](GsmParameterPages &p) {
             // The second control is available only while the first is on, so the first is set
             // beforehand.
             p.cbActiveNetworkControl1->setChecked(true);
             p.cbActiveNetworkControl2->setChecked(true);
             p.edIPNetworkControl2->setText(QStringLiteral("9.9.9.9"));
         },
         {{"edIPNetworkControl2", 0, -1, -1, "0.0.0.0"}}},
        {"cbDailyRestart", false, {}, {off("dtpDailyRestart")}},
        {"cbDailyRestart",
         true,
         [](GsmParameterPages &p) { p.cbDailyRestart->setChecked(false); },
         {on("dtpDailyRestart")}},
        {"chbRESTInterval", false, {}, {off("speRESTInterval")}},
        {"cbSMSSchedulerActive",
         true,
         {},
         {on("seSchedulerDay"), on("dtpSchedulerTime"), on("rbSMSSchedulerMonthly"),
          on("rbSMSSchedulerDaily")}},
        {"cbSMSSchedulerActive",
         false,
         [](GsmParameterPages &p) { p.cbSMSSchedulerActive->setChecked(true); },
         {off("seSchedulerDay"), off("dtpSchedulerTime"), off("rbSMSSchedulerMonthly"),
          off("rbSMSSchedulerDaily")}},
        {"rbSMSSchedulerDaily",
         true,
         [](GsmParameterPages &p) { p.cbSMSSchedulerActive->setChecked(true); },
         {off("seSchedulerDay"), on("dtpSchedulerTime")}},
        {"rbSMSSchedulerMonthly",
         true,
         [](GsmParameterPages &p) {
             // Daily is chosen first to make monthly a real change. A button already in the wanted
             // state is not clicked, and setChecked would emit nothing.
             p.cbSMSSchedulerActive->setChecked(true);
             p.rbSMSSchedulerDaily->setChecked(true);
         },
         {on("seSchedulerDay")}},
        {"cbSMSCenterNumberActive",
         true,
         {},
         {{"edSMSCenterPrefix", 1, -1, -1, "48"}, on("edSMSCenterNumber"), {"lblSIMNumber", -1, 0}}},
        {"cbSMSCenterNumberActive",
         false,
         [](GsmParameterPages &p) {
             // The prefix is set to something other than the automatic 48, and both fields hold
             // text, so empty fields afterwards prove that switching off clears them. The SIM
             // label is shown only while the centre is off.
             p.cbSMSCenterNumberActive->setChecked(true);
             p.edSMSCenterPrefix->setText(QStringLiteral("49"));
             p.edSMSCenterNumber->setText(QStringLiteral("123"));
         },
         {{"edSMSCenterPrefix", 0, -1, -1, ""},
          {"edSMSCenterNumber", 0, -1, -1, ""},
          {"lblSIMNumber", -1, 1}}},
        {"cbPhoneActive3",
         true,
         {},
         {{"edPhonePrefix3", 1, -1, -1, "48"},
          on("edPhoneNumber3"),
          on("cbPhoneData3"),
          on("cbPhoneScheduler3"),
          on("cbPhoneLatch3"),
          on("cbPhoneRestart3"),
          off("cbPhoneData2")}},
        {"cbPhoneActive3",
         false,
         [](GsmParameterPages &p) {
             // Object names count rows from 1 and the arrays from 0, so index 2 is cbPhoneActive3.
             // Switching the row off must clear its texts and its checked rights, not only disable
             // them.
             p.cbPhoneActive[2]->setChecked(true);
             p.edPhoneNumber[2]->setText(QStringLiteral("111222333"));
             p.cbPhoneData[2]->setChecked(true);
             p.cbPhoneLatch[2]->setChecked(true);
         },
         {{"edPhonePrefix3", 0, -1, -1, ""},
          {"edPhoneNumber3", 0, -1, -1, ""},
          {"cbPhoneData3", 0, -1, 0},
          {"cbPhoneLatch3", 0, -1, 0}}},
        {"cbPhoneData5",
         true,
         [](GsmParameterPages &p) {
             // Data and restart exclude each other: checking one unchecks the other, and the next
             // case tests the opposite direction.
             p.cbPhoneActive[4]->setChecked(true);
             p.cbPhoneRestart[4]->setChecked(true);
         },
         {{"cbPhoneRestart5", -1, -1, 0}}},
        {"cbPhoneRestart5",
         true,
         [](GsmParameterPages &p) {
             p.cbPhoneActive[4]->setChecked(true);
             p.cbPhoneData[4]->setChecked(true);
         },
         {{"cbPhoneData5", -1, -1, 0}}},
        {"cbPhoneData5",
         false,
         [](GsmParameterPages &p) {
             // Switching data off must not switch restart or schedule on in its place.
             p.cbPhoneActive[4]->setChecked(true);
             p.cbPhoneData[4]->setChecked(true);
         },
         {{"cbPhoneRestart5", -1, -1, 0}, {"cbPhoneScheduler5", -1, -1, 0}}},
        {"cbEnableFirewall", true, {}, {on("cbIPActive1"), on("cbIPActive4"), off("edActiveIP1")}},
        {"cbEnableFirewall",
         false,
         [](GsmParameterPages &p) {
             // The firewall box governs all address rows. The second row is filled completely, so
             // that its check, its address and its right are all seen to be cleared.
             p.cbEnableFirewall->setChecked(true);
             p.cbIPActive[1]->setChecked(true);
             p.edActiveIP[1]->setText(QStringLiteral("10.0.0.2"));
             p.cbActiveIPRead[1]->setChecked(true);
         },
         {{"cbIPActive2", 0, -1, 0}, {"edActiveIP2", 0, -1, -1, ""}, {"cbActiveIPRead2", 0, -1, 0}}},
        {"cbIPActive2",
         true,
         [](GsmParameterPages &p) { p.cbEnableFirewall->setChecked(true); },
         {on("edActiveIP2"), on("cbActiveIPRead2"), on("cbActiveIPConfig2"), off("edActiveIP1")}},
    };
    (void)setOn;
    for (const RuleCase &c : cases) {
        for (const bool byClick : {true, false}) {
            // A new form for each run, so that no state is carried over from an earlier rule or
            // from the other way of setting.
            FormOnModule t;
            GsmParameterPages &p = t.form.pages();
            if (c.before)
                c.before(p);
            auto *button = t.form.findChild<QAbstractButton *>(QString::fromLatin1(c.control));
            ASSERT_NE(button, nullptr) << c.control;
            // Each page is shown before its controls are clicked.
            for (QWidget *w = button; w; w = w->parentWidget())
                if (p.pcSettings->indexOf(w) >= 0)
                    p.pcSettings->setCurrentWidget(w);
            if (byClick) {
                // A click toggles, so a button already at the wanted value must not be clicked.
                if (button->isChecked() != c.value)
                    click(button);
            } else {
                button->setChecked(c.value);
            }
            ASSERT_EQ(button->isChecked(), c.value) << c.control;
            check(t.form, c, byClick ? "(click)" : "(program)");
        }
    }
}

// Checks the form before any read. The start values differ by build, for example a data interval
// of 10 for XJ and 30 for KX.
TEST_F(FormFixture, ShownAtStartAsTheRulesSay)
{
    for (const Build b : {Build::XJ, Build::KX}) {
        FormOnModule t(b, b == Build::XJ ? 103 : 1200);
        GsmParameterPages &p = t.form.pages();
        const bool xj = b == Build::XJ;
        EXPECT_EQ(p.rgWorkMode->itemIndex(), xj ? 0 : 1);
        EXPECT_EQ(p.speDataInterval->value(), xj ? 10 : 30);
        EXPECT_EQ(p.chbRESTInterval->isChecked(), xj);
        EXPECT_EQ(p.speRESTInterval->value(), xj ? 30 : 60);
        EXPECT_EQ(p.speRESTInterval->isEnabled(), xj);
        // The speed and time zone lists are not created for XJ and their pointers stay null, so
        // code using them has to ask for the build or the pointer first.
        EXPECT_EQ(p.cbBaudSpeed != nullptr, !xj);
        EXPECT_EQ(p.cbGMTHours != nullptr, !xj);
        if (!xj) {
            EXPECT_EQ(p.cbBaudSpeed->currentText(), QStringLiteral("4800"));
            EXPECT_EQ(p.cbGMTHours->currentText(), QStringLiteral("+1"));
            // The hours run from -12 to +13, which makes 26 items, and an offset of h hours sits
            // at index h + 12.
            EXPECT_EQ(p.cbGMTHours->count(), 26);
            EXPECT_EQ(p.cbGMTHours->itemText(12), QStringLiteral("0"));
            EXPECT_EQ(p.cbGMTMinutes->currentText(), QStringLiteral("00"));
        }
        EXPECT_FALSE(p.edIPNetworkControl1->isEnabled());
        EXPECT_FALSE(p.edPhonePrefix[0]->isEnabled());
        EXPECT_FALSE(p.cbIPActive[0]->isEnabled());
        // isVisibleTo asks whether the control would show if the form did, so the answer does not
        // depend on the form being on screen.
        EXPECT_TRUE(p.lblSIMNumber->isVisibleTo(&t.form));
        EXPECT_FALSE(p.seSchedulerDay->isEnabled());
        EXPECT_TRUE(p.dtpDailyRestart->isEnabled());
        EXPECT_TRUE(p.edSerialNumber->isReadOnly());
        EXPECT_EQ(p.edSerialNumber->text(), QStringLiteral("00000000"));
        EXPECT_FALSE(p.cbProgrammSerial->isVisibleTo(&t.form));
        EXPECT_EQ(p.seNetworkControlInterval->maximum(), 65535);
        // One less than the 31 bytes of the field, which leaves room for the closing zero.
        EXPECT_EQ(p.edAPN->maxLength(), 30);
        EXPECT_EQ(p.edSMSPIN->text(), QStringLiteral("2947"));
        EXPECT_EQ(p.edMeterPassword->text(), QString(10, u' '));
        EXPECT_EQ(p.edtKey->text(), QStringLiteral("3d0f5b17-c84a-4e2d-9f61-b0a8d4c3e215"));
        EXPECT_EQ(p.pcSettings->count(), 4);
    }
}

TEST_F(FormFixture, BuiltInCodeAndKeyComeFromTheSettings)
{
    // The file has to be complete before the form is created, because its values are expected in
    // the controls right after that.
    QFile f(ShellSettings::iniPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Main]\r\nDefaultAuthorizationCode=1357\r\nDefaultAPIKey=moj-klucz\r\nDefaultNTPServer=ntp."
            "local\r\n");
    f.close();
    FormOnModule t;
    EXPECT_EQ(t.form.pages().edSMSPIN->text(), QStringLiteral("1357"));
    EXPECT_EQ(t.form.pages().edtKey->text(), QStringLiteral("moj-klucz"));
    EXPECT_EQ(t.form.pages().edtNTPAddress->text(), QStringLiteral("ntp.local"));
    // Closing the form is the moment at which settings may be saved, so the file is read again
    // only afterwards.
    t.form.close();
    QFile back(ShellSettings::iniPath());
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    const QByteArray text = back.readAll();
    EXPECT_TRUE(text.contains("DefaultAuthorizationCode=1357")); // kept as the technician wrote it
    // Saving must not put a second copy of the code anywhere in the file.
    EXPECT_EQ(text.count("1357"), 1);
}

TEST_F(FormFixture, ASettingsFileTooLargeIsNotReadAndSaysSo)
{
    {
        QFile f(ShellSettings::iniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file starts with a valid entry, so the code 1357 would turn up in the form if the
        // file were read after all.
        ASSERT_TRUE(f.write("[Main]\r\nDefaultAuthorizationCode=1357\r\n") > 0);
        // Extends the file to 104857600 bytes, a hundred times the limit of 1048576 named in the
        // message. The block then closes it before the form looks at it.
        ASSERT_TRUE(f.resize(100 * 1024 * 1024));
    }
    QElapsedTimer clock;
    clock.start();
    FormOnModule t;
    // Real time, with a wide margin: the size has to be judged without working through the
    // content.
    EXPECT_LT(clock.elapsed(), 5000);
    const QString said =
        QStringLiteral(
            "Nie można odczytać pliku %1: plik jest zbyt duży (104857600 bajtów, najwyżej 1048576).\n"
            "Ustawienia nie zostaną zapisane.")
            .arg(platform::quotedPath(ShellSettings::iniPath()));
    EXPECT_EQ(t.rig.dialogs.texts().count(said), 1) << t.rig.dialogs.texts().join(u'|').toStdString();
    EXPECT_NE(t.form.pages().edSMSPIN->text(), QStringLiteral("1357"));
    // Closing must not save over a file that could not be read, otherwise the technician's entries
    // would be lost.
    t.form.close();
    // The file is left as it was.
    EXPECT_EQ(QFileInfo(ShellSettings::iniPath()).size(), 100 * 1024 * 1024);
    // Takes the 100 MB file away again once the test has passed this point.
    QFile::remove(ShellSettings::iniPath());
}

// A read with four values that have no place in the controls must give one message naming them
// all, and still show the rest of the configuration.
TEST_F(FormFixture, ValuesTheFormCannotShowLeaveNoHalfShownForm)
{
    FormOnModule t(Build::KX, 1200);
    sim::GsmModuleSim &m = t.rig.module;
    // 0x19 is hour 25; mode 2 and day 1 are valid, so only the time is at fault.
    patchBlock(m, blkHarm, 0, QByteArray::fromHex("02011900"));  // daily at 25:00
    // In the KX layout offset 69 is the synchronisation minute, 0x3d = 61, and offset 70 the time
    // zone hours, 0x0e = 14, one beyond the last list item. The hour before them is the module's
    // own, shown as 03 in the message.
    patchBlock(m, blkNTP, 69, QByteArray::fromHex("3d0e"));      // synchronised at minute 61, UTC+14
    patchBlock(m, blkRestart, 0, QByteArray::fromHex("011800")); // daily at 24:00
    patchBlock(m, blkSerial, 0, textField("87654321", 9));
    patchBlock(m, blkREST, 0, textField("po.bledzie.net", 65));
    GsmParameterPages &p = t.form.pages();
    // Set to a time that is neither the bad value nor the preset, so the check below proves that
    // the read puts the preset there and does not just leave the old time standing.
    p.dtpSchedulerTime->setTime(QTime(8, 8));
    t.form.btnReadDeviceClick();
    ASSERT_TRUE(t.finish());
    ASSERT_EQ(t.rig.messages().size(), 1);
    const QString text = t.rig.messages().first();
    EXPECT_EQ(t.rig.dialogs.entries().first().kind, platform::MsgKind::Error);
    for (const char *field : {"o godz. (25:00)", "Godz. synchronizacji (03:61)",
                              "Restart modułu o godzinie (24:00)", "[godz.] (14)"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(field))) << field << " in " << text.toStdString();
    // everything else is shown, the bad values as the presets
    EXPECT_EQ(p.edSerialNumber->text(), QStringLiteral("87654321"));
    EXPECT_EQ(p.edtAddr1->text(), QStringLiteral("po.bledzie.net"));
    EXPECT_EQ(p.dtpSchedulerTime->time(), GsmParameterPages::schedulerTimePreset());
    EXPECT_EQ(p.dtpSyncTime->time(), GsmParameterPages::syncTimePreset());
    EXPECT_EQ(p.dtpDailyRestart->time(), GsmParameterPages::restartTimePreset());
    EXPECT_EQ(p.cbGMTHours->currentText(), QStringLiteral("+1"));
    // The daily choice itself was valid and stays, although its time was replaced.
    EXPECT_TRUE(p.rbSMSSchedulerDaily->isChecked());
}

TEST_F(FormFixture, ShownValuesAtTheEdges)
{
    FormOnModule t(Build::KX, 1200);
    GsmParameterPages &p = t.form.pages();
    GsmRecords r;
    QString why;
    // set changes a fresh set of records and check looks at the controls after ConfigToForm has
    // shown them. No transfer is involved.
    struct Case
    {
        std::function<void(GsmRecords &)> set;
        std::function<void()> check;
    };
    // Values outside the choices that the form takes without an error: a speed not in the list
    // shows the preset 4800, 20 minutes shows as 15, and work mode 7 shows the choice at index 2.
    // ConfigToForm must return true for them, unlike for an impossible time.
    const Case cases[] = {
        {[](GsmRecords &r) { r.FGSMConfig103.MeterBaudSpeed = 19200; },
         [&]() { EXPECT_EQ(p.cbBaudSpeed->currentText(), QStringLiteral("4800")); }},
        {[](GsmRecords &r) { r.FGSMNTP.GMTHours = -12; },
         [&]() { EXPECT_EQ(p.cbGMTHours->currentText(), QStringLiteral("-12")); }},
        {[](GsmRecords &r) { r.FGSMNTP.GMTHours = 13; },
         [&]() { EXPECT_EQ(p.cbGMTHours->currentText(), QStringLiteral("+13")); }},
        {[](GsmRecords &r) { r.FGSMNTP.GMTMinutes = 20; },
         [&]() { EXPECT_EQ(p.cbGMTMinutes->currentText(), QStringLiteral("15")); }},
        {[](GsmRecords &r) { r.FGSMConfig103.WorkMode = 7; },
         [&]() { EXPECT_EQ(p.rgWorkMode->itemIndex(), 2); }},
        {[](GsmRecords &r) {
             // Monthly on day 45 at 10:00. The day box stops at 31.
             r.FGSMHarm = {1, 45, 10, 0};
         },
         [&]() { EXPECT_EQ(p.seSchedulerDay->value(), 31); }},
        {[](GsmRecords &r) {
             r.FGSMPING.Enabled = 1;
             setFieldText(r.FGSMPING.PrimaryIP, QStringLiteral("0.0.0.0"));
         },
         [&]() { EXPECT_FALSE(p.cbActiveNetworkControl1->isChecked()); }},
        {[](GsmRecords &r) {
             // With the book disabled its entries are not shown, even when they hold rights and an
             // address.
             r.FGSMIPBook.Enabled = 0;
             r.FGSMIPBook.Entries[0] = {3, {1, 2, 3, 4}};
         },
         [&]() {
             EXPECT_FALSE(p.cbIPActive[0]->isChecked());
             EXPECT_EQ(p.edActiveIP[0]->text(), QString());
         }},
    };
    // Texts are shown up to their first zero byte, blanks included: a password keeps its blanks.
    const auto shownAs = [](QByteArray &field, const char *bytes) {
        setFieldBytes(field, QByteArray(bytes));
    };
    // The blanks at the front, in the middle and at the end must all survive. The byte 0xB3 is ł
    // in Windows-1250. A phone number of blanks only is the exception: it counts as no number, and
    // the row shows as inactive.
    const Case texts[] = {
        {[&](GsmRecords &r) { shownAs(r.FGSMSecurity.MeterPassword, " ab  cd   "); },
         [&]() { EXPECT_EQ(p.edMeterPassword->text(), QStringLiteral(" ab  cd   ")); }},
        {[&](GsmRecords &r) { shownAs(r.FGSMAPN.APNPass, "  x "); },
         [&]() { EXPECT_EQ(p.edAPNPassword->text(), QStringLiteral("  x ")); }},
        {[&](GsmRecords &r) { shownAs(r.FGSMConfig103.ObjectName, " Stacja\xB3"); },
         [&]() { EXPECT_EQ(p.edObjectName->text(), QStringLiteral(" Stacjał")); }},
        {[&](GsmRecords &r) {
             shownAs(r.FGSMPhonebook.Entries[2].Phone.Area, "48");
             shownAs(r.FGSMPhonebook.Entries[2].Phone.Number, "  ");
         },
         [&]() { EXPECT_FALSE(p.cbPhoneActive[2]->isChecked()); }},
    };
    for (const Case &c : texts) {
        GsmRecords rec;
        c.set(rec);
        t.form.exchange().records() = rec;
        EXPECT_TRUE(t.form.ConfigToForm(&why)) << why.toStdString();
        c.check();
    }
    // and collected back unchanged
    t.form.exchange().records().FGSMSecurity = TGSMSecurity{};
    // This password is exactly ten characters long, so padding on collection adds nothing and the
    // bytes must come back the same.
    shownAs(t.form.exchange().records().FGSMSecurity.MeterPassword, " ab  cd   ");
    ASSERT_TRUE(t.form.ConfigToForm(&why));
    ASSERT_TRUE(t.form.FormToConfig());
    EXPECT_EQ(fieldBytes(t.form.exchange().records().FGSMSecurity.MeterPassword), QByteArray(" ab  cd   "));

    for (const Case &c : cases) {
        GsmRecords rec;
        // Schedule off, with day 1 and 01:00 as a valid base; a case may overwrite it.
        rec.FGSMHarm = {0, 1, 1, 0};
        c.set(rec);
        t.form.exchange().records() = rec;
        EXPECT_TRUE(t.form.ConfigToForm(&why)) << why.toStdString();
        c.check();
    }

    // In the 01.02 layout the network mode always shows "Auto (2G/3G)".
    FormOnModule xj(Build::XJ, 102);
    // Set to another choice first, so that index 0 afterwards must come from ConfigToForm.
    xj.form.pages().rgNetworkMode->setItemIndex(2);
    // No read has run on this form, so the version that selects the layout is set by hand.
    xj.form.exchange().setFwVersion(102);
    EXPECT_TRUE(xj.form.ConfigToForm(&why));
    EXPECT_EQ(xj.form.pages().rgNetworkMode->itemIndex(), 0);
}

// FormToConfig queues the writes as it collects. When it refuses, the last queued step is the one
// for the refused book; when it succeeds, the queue ends with msSaveConfig.
TEST_F(FormFixture, DuplicatesStopTheCollection)
{
    struct Case
    {
        const char *name;
        std::function<void(GsmParameterPages &)> set;
        bool ok;
        TMachineState lastQueued;
    };
    const QString phoneMsg =
        QStringLiteral("W książce telefonicznej znajduje się ten sam numer telefonu w kilku pozycjach.\r\n"
                       "Operacja zostaje przerwana. Proszę przekonfigurować książkę telefoniczną.");
    const QString ipMsg =
        QStringLiteral("W książce adresowej znajduje się ten sam adres IP w kilku pozycjach.\r\n"
                       "Operacja zostaje przerwana. Proszę przekonfigurować książkę adresową.");
    const auto phone = [](GsmParameterPages &p, int i, const char *prefix, const char *number) {
        // Activation comes first because it fills in the prefix 48, which would otherwise replace
        // the prefix of the case.
        p.cbPhoneActive[i]->setChecked(true);
        p.edPhonePrefix[i]->setText(QString::fromLatin1(prefix));
        p.edPhoneNumber[i]->setText(QString::fromLatin1(number));
    };
    const auto address = [](GsmParameterPages &p, int i, const char *text) {
        // The firewall comes first because it governs the rows. Setting it again for a later row
        // changes nothing, so rows already filled keep their content.
        p.cbEnableFirewall->setChecked(true);
        p.cbIPActive[i]->setChecked(true);
        p.edActiveIP[i]->setText(QString::fromLatin1(text));
    };
    const Case cases[] = {
        {"same phone twice",
         [&](GsmParameterPages &p) {
             phone(p, 0, "48", "600");
             phone(p, 6, "48", "600");
         },
         false, msWritePhonebook},
        {"same number, other prefix",
         [&](GsmParameterPages &p) {
             // Prefix and number are compared together, so 48 600 and 49 600 are two different
             // phones.
             phone(p, 0, "48", "600");
             phone(p, 6, "49", "600");
         },
         true, msSaveConfig},
        {"same address twice",
         [&](GsmParameterPages &p) {
             address(p, 0, "10.0.0.1");
             address(p, 3, "10.0.0.1");
         },
         false, msWriteIPBook},
        {"unset rows are no duplicates",
         [&](GsmParameterPages &p) {
             address(p, 0, "0.0.0.0");
             address(p, 1, "0.0.0.0");
             address(p, 2, "");
             address(p, 3, "");
         },
         true, msSaveConfig},
        {"an incomplete address", [&](GsmParameterPages &p) { address(p, 0, "10.0"); }, false, msWriteIPBook},
    };
    for (const Case &c : cases) {
        FormOnModule t;
        c.set(t.form.pages());
        // Emptied so that last() below speaks of this collection only.
        t.form.exchange().pendingWrites().clear();
        EXPECT_EQ(t.form.FormToConfig(), c.ok) << c.name;
        EXPECT_EQ(t.form.exchange().pendingWrites().last(), c.lastQueued) << c.name;
        if (!c.ok && c.lastQueued == msWritePhonebook) {
            EXPECT_EQ(t.rig.messages(), QStringList{phoneMsg});
        }
        // The incomplete address stops at the same step with a message that is not compared here,
        // so the case is picked by its name.
        if (!c.ok && QString::fromLatin1(c.name) == QLatin1String("same address twice")) {
            EXPECT_EQ(t.rig.messages(), QStringList{ipMsg});
        }
    }
}

TEST_F(FormFixture, ARefusedFormDuringAWriteWritesNothingAndClosesTheLink)
{
    FormOnModule t;
    GsmParameterPages &p = t.form.pages();
    // The prefix is 48 in both rows through activation, so the second and third entries are full
    // duplicates.
    for (int i : {1, 2}) {
        p.cbPhoneActive[i]->setChecked(true);
        p.edPhoneNumber[i]->setText(QStringLiteral("700800900"));
    }
    t.rig.dialogs.messageAnswers = {platform::mrYes};
    t.form.btnWriteDeviceClick();
    ASSERT_TRUE(t.finish());
    // The form is collected only after these two reads, so a refusal at that point must still end
    // the exchange without a single write request.
    EXPECT_EQ(t.rig.module.requests.size(), 2); // the version and serial-number reads only
    EXPECT_FALSE(t.rig.port.isOpen());
    EXPECT_EQ(t.rig.dialogs.entries().last().kind, platform::MsgKind::Error);
    EXPECT_TRUE(t.rig.dialogs.texts().last().startsWith(QStringLiteral("W książce telefonicznej")));
}

TEST_F(FormFixture, PasswordPreview)
{
    FormOnModule t;
    GsmParameterPages &p = t.form.pages();
    p.pcSettings->setCurrentIndex(1);
    p.edRemoteConfigPassword->setText(QStringLiteral("tajne"));
    // Neither at the start nor at the end of the five characters, so a cursor moved by the change
    // of echo mode would be noticed.
    p.edRemoteConfigPassword->setCursorPosition(2);
    // The signal is emitted directly, so this tests what follows a right click and not the mouse
    // handling.
    emit p.edRemoteConfigPassword->rightButtonClick();
    EXPECT_EQ(p.edRemoteConfigPassword->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(p.edRemoteConfigPassword->cursorPosition(), 2);
    t.rig.vt.advance(2900);
    EXPECT_EQ(p.edRemoteConfigPassword->echoMode(), QLineEdit::Normal);
    // Still readable at 2900 and hidden at 3100, so the preview ends between the two. Changing its
    // duration beyond that range needs new steps here.
    t.rig.vt.advance(200);
    EXPECT_EQ(p.edRemoteConfigPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(p.edRemoteConfigPassword->cursorPosition(), 2);
    // The login password lies outside the parameter pages and is found by its object name. It must
    // react to the same signal.
    auto *login = t.form.findChild<PasswordEdit *>(QStringLiteral("edLoginPassword"));
    emit login->rightButtonClick();
    EXPECT_TRUE(login->isPreviewing());
}
