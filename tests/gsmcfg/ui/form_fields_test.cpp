// The module's fields on the form: the controls with their names, captions, limits and presets (as
// shown, the rules applied), each field shown and collected back, the records an untouched form
// makes, the order in which a write sends them, and how values outside a control's range are
// named. A new field gets its row in the controls table and in the table of values shown.
#include "tests/gsmcfg/support/form_rig.h"

#include "gsmcfg/ui/edits.h"
#include "gsmcfg/ui/form_fields.h"
#include "gsmcfg/ui/form_mapping.h"
#include "gsmcfg/ui/parameter_pages.h"
#include "gsmcfg/ui/spin_edit.h"
#include "platform/widgets/radio_group.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <gtest/gtest.h>

#include <functional>

using namespace gsm;

namespace {

using FieldsFixture = OneDeviceFixture;

// A control's caption: its own text or title, or a label beside it in its group.
bool hasCaption(QWidget *w, const QString &caption)
{
    // A button is judged by its own text alone: the answer is returned here either way, so a label
    // beside a check box can't make up for a wrong text on it. Group boxes are treated the same
    // way through their title.
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text() == caption;
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title() == caption;
    // Only direct children of the parent count, so a label inside a nested group isn't taken for
    // this control's caption. The control must have a parent, since the pointer is used unchecked.
    for (QLabel *l : w->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (l->text() == caption)
            return true;
    }
    return false;
}

using Check = std::function<void(QWidget *, Build, const std::string &)>;

// Builds the check for an edit: class, length limit and preset text, the same on both builds. The
// class is given by name because inherits() works without the type's header. It also accepts
// subclasses, so "QLineEdit" is a looser demand than "DigitsEdit". The ASSERT leaves only the
// lambda, so the table's loop goes on with the next row.
Check text(const char *cls, int maxLength, const char *preset = "")
{
    return [=](QWidget *w, Build, const std::string &at) {
        EXPECT_TRUE(w->inherits(cls)) << at;
        auto *e = qobject_cast<QLineEdit *>(w);
        ASSERT_NE(e, nullptr) << at;
        EXPECT_EQ(e->maxLength(), maxLength) << at;
        EXPECT_EQ(e->text(), QString::fromUtf8(preset)) << at;
    };
}

// The limits are shared by both builds and only the preset may differ: spin(5, 600, 10, 30)
// expects 10 on XJ and 30 on KX within the same 5..600.
Check spin(int min, int max, int xj, int kx)
{
    return [=](QWidget *w, Build b, const std::string &at) {
        auto *s = qobject_cast<TSpinEdit *>(w);
        ASSERT_NE(s, nullptr) << at;
        EXPECT_EQ(s->minimum(), min) << at;
        EXPECT_EQ(s->maximum(), max) << at;
        EXPECT_EQ(s->value(), b == Build::XJ ? xj : kx) << at;
    };
}

// Works on QAbstractButton so that one check serves check boxes and the radio buttons of the
// schedule. The test for checkable keeps a plain push button from passing as an unchecked box.
Check box(bool xj, bool kx)
{
    return [=](QWidget *w, Build b, const std::string &at) {
        auto *c = qobject_cast<QAbstractButton *>(w);
        ASSERT_NE(c, nullptr) << at;
        EXPECT_TRUE(c->isCheckable()) << at;
        EXPECT_EQ(c->isChecked(), b == Build::XJ ? xj : kx) << at;
    };
}

// The items are compared in order because the preset is an index into them: radio({"GPRS + SMS",
// "GPRS", "SMS"}, 0, 1) means "GPRS + SMS" on XJ and "GPRS" on KX.
Check radio(QStringList items, int xj, int kx)
{
    return [=](QWidget *w, Build b, const std::string &at) {
        auto *g = qobject_cast<platform::RadioGroup *>(w);
        ASSERT_NE(g, nullptr) << at;
        EXPECT_EQ(g->items(), items) << at;
        EXPECT_EQ(g->itemIndex(), b == Build::XJ ? xj : kx) << at;
    };
}

// Collects the entries by index, so a missing, extra or reordered entry fails, and compares the
// preset by its text. That text is read as Latin-1, which is enough for the numbers used here.
Check list(QStringList items, const char *current)
{
    return [=](QWidget *w, Build, const std::string &at) {
        auto *c = qobject_cast<QComboBox *>(w);
        ASSERT_NE(c, nullptr) << at;
        QStringList shown;
        for (int i = 0; i < c->count(); ++i)
            shown << c->itemText(i);
        EXPECT_EQ(shown, items) << at;
        EXPECT_EQ(c->currentText(), QString::fromLatin1(current)) << at;
    };
}

// QTime(hour, minute) has zero seconds, so a preset with stray seconds fails even though the HH:mm
// format would hide them.
Check time(int hour, int minute)
{
    return [=](QWidget *w, Build, const std::string &at) {
        auto *t = qobject_cast<QTimeEdit *>(w);
        ASSERT_NE(t, nullptr) << at;
        EXPECT_EQ(t->time(), QTime(hour, minute)) << at;
        EXPECT_EQ(t->displayFormat(), QStringLiteral("HH:mm")) << at;
    };
}

QStringList gmtHours()
{
    QStringList out;
    // Gives 26 entries, from "-12" to "+13". Only positive hours get a sign put in front; zero
    // stays "0", and negative numbers bring their own minus.
    for (int h = -12; h <= 13; ++h)
        out << (h > 0 ? QStringLiteral("+%1").arg(h) : QString::number(h));
    return out;
}

// KxOnly is a demand in both directions: the control must exist on KX and must be absent on XJ.
enum Builds { Both, KxOnly };

struct ControlCase
{
    // The object name, by which findChild looks the control up. Renaming a control on the form
    // breaks its row here.
    const char *name;
    int page; // -1: above the pages
    const char *caption;
    Check check;
    // Left out in rows for controls that both builds have, so only the exceptions name a build.
    Builds builds = Both;
};

} // namespace

TEST_F(FieldsFixture, TheControlsWithTheirCaptionsLimitsAndPresets)
{
    // The preset of edtKey. The same text is written out again among the records expected from an
    // untouched form, so a change of the preset has to be made in both places.
    const char *const key = "3d0f5b17-c84a-4e2d-9f61-b0a8d4c3e215";
    // Of controls that come in numbered series only samples are listed, such as edPhonePrefix1 and
    // edPhoneNumber8. The page is the index of the tab in pcSettings, so inserting or moving a tab
    // shifts the numbers in this table.
    const ControlCase controls[] = {
        {"edSerialNumber", -1, "Nr seryjny:", text("DigitsEdit", 8, "00000000")},
        {"edObjectName", -1, "Nazwa obiektu:", text("QLineEdit", 30)},
        {"rgWorkMode", 0, "Tryb pracy:", radio({"GPRS + SMS", "GPRS", "SMS"}, 0, 1)},
        {"rgNetworkMode", 0, "Tryb pracy sieci:", radio({"Auto (2G/3G)", "2G", "3G"}, 0, 0)},
        {"cbAllowDataSMSToAnyNumber", 0, "Zezwól na odsyłanie SMS z danymi na numery spoza książki",
         box(false, false)},
        {"edPIN", 0, "PIN:", text("DigitsEdit", 8)},
        {"edAPN", 0, "APN:", text("QLineEdit", 30)},
        {"edAPNUser", 0, "Użytkownik:", text("QLineEdit", 20)},
        {"edAPNPassword", 0, "Hasło:", text("QLineEdit", 20)},
        {"cbSMSCenterNumberActive", 0, "Numer centrum SMS", box(false, false)},
        {"edSMSCenterPrefix", 0, "prefix", text("DigitsEdit", 4)},
        {"edSMSCenterNumber", 0, "nr telefonu", text("DigitsEdit", 10)},
        {"lblSIMNumber", 0, "Numer będzie pobrany z karty SIM",
         [](QWidget *w, Build, const std::string &at) { EXPECT_TRUE(w->inherits("QLabel")) << at; }},
        {"cbActiveNetworkControl1", 0, "Aktywna funkcja kontroli sieci", box(false, false)},
        {"edIPNetworkControl1", 0, "Adres dla PING:", text("QLineEdit", 64)},
        {"cbActiveNetworkControl2", 0, "Adres rezerwowy", box(false, false)},
        {"edIPNetworkControl2", 0, "Adres dla PING:", text("QLineEdit", 64, "0.0.0.0")},
        {"seNetworkControlInterval", 0, "Interwał kontroli [s]:", spin(60, 65535, 600, 600)},
        {"seNetworkControlTries", 0, "Ilość prób ponowień:", spin(1, 10, 3, 3)},
        {"seReadTCPPort", 0, "Port TCP odczytu danych:", spin(1, 65535, 2222, 2222)},
        {"seConfigTCPPort", 0, "Port TCP konfiguracji:", spin(1, 65535, 10080, 10080)},
        {"sePacketSize", 0, "Rozmiar pakietu [B]:", spin(1, 512, 512, 512)},
        {"sePacketTimeout", 0, "Przedawnienie [ms]:", spin(10, 500, 100, 100)},
        {"cbPhoneActive1", 1, "1: +", box(false, false)},
        {"edPhonePrefix1", 1, "prefix", text("DigitsEdit", 4)},
        {"edPhoneNumber8", 1, "nr telefonu", text("DigitsEdit", 10)},
        {"edMeterPassword", 1, "Hasło licznika:", text("PasswordEdit", 10, "          ")},
        {"edSMSPIN", 1, "Kod autoryzacyjny:", text("PasswordEdit", 4, "2947")},
        {"edRemoteConfigPassword", 1, "Hasło konfiguracji zdalnej:", text("PasswordEdit", 20)},
        {"cbEnableFirewall", 1, "Włącz ograniczenie połączeń przez GPRS", box(false, false)},
        {"cbIPActive4", 1, "4:", box(false, false)},
        {"edActiveIP1", 1, "Adres IP:", text("IpAddressEdit", 64)},
        {"cbDailyRestart", 1, "Wykonuj codzienny restart modułu o godzinie:", box(true, true)},
        {"dtpDailyRestart", 1, "Wykonuj codzienny restart modułu o godzinie:", time(0, 0)},
        {"cbBaudSpeed", 1, "Prędkość:", list({"1200", "2400", "4800", "9600"}, "4800"), KxOnly},
        {"edtAddr1", 2, "Adres podstawowy:", text("QLineEdit", 64)},
        {"spePort1", 2, "Port podstawowy:", spin(1, 65535, 5056, 5056)},
        {"edtAddr2", 2, "Adres rezerwowy:", text("QLineEdit", 64)},
        {"spePort2", 2, "Port rezerwowy:", spin(1, 65535, 5056, 5056)},
        {"edtAddrNUR", 2, "Adres NUR:", text("QLineEdit", 64)},
        {"edtKey", 2, "Klucz API:", text("QLineEdit", 40, key)},
        {"cbSyncAfterSave", 2, "Wymuś ustawienie czasu po zapisie konfiguracji", box(false, false), KxOnly},
        {"edtNTPAddress", 2, "Adres:", text("QLineEdit", 64, "pool.ntp.org")},
        {"speNTPPort", 2, "Port:", spin(1, 65535, 123, 123)},
        {"dtpSyncTime", 2, "Godz. synchronizacji:", time(2, 0)},
        {"cbGMTHours", 2, "[godz.]", list(gmtHours(), "+1"), KxOnly},
        {"cbGMTMinutes", 2, "[min.]", list({"00", "15", "30", "45"}, "00"), KxOnly},
        {"speDataInterval", 2, "Interwał odczytów (SMS + NUR) [s]:", spin(5, 600, 10, 30)},
        {"chbRESTInterval", 2, "Wysyłanie na serwer NUR [s]:", box(true, false)},
        {"speRESTInterval", 2, "Wysyłanie na serwer NUR [s]:", spin(10, 3600, 30, 60)},
        {"cbSMSSchedulerActive", 2, "Harmonogram włączony", box(false, false)},
        {"rbSMSSchedulerMonthly", 2, "Raz w miesiącu", box(true, true)},
        {"rbSMSSchedulerDaily", 2, "Codziennie", box(false, false)},
        {"seSchedulerDay", 2, "dnia: ", spin(1, 31, 1, 1)},
        {"dtpSchedulerTime", 2, "o godz.:", time(12, 0)},
        {"seHowManyEvents", 3, "Ilość zdarzeń do odczytu:", spin(1, 3000, 3000, 3000)},
        {"cbClearLog", 3, "Wyczyść zawartość loga zdarzeń", box(false, false)},
    };
    for (const Build b : {Build::XJ, Build::KX}) {
        // A fresh form for each build, so the presets checked are those of a form nobody has
        // changed. XJ is taken at 103.
        FormOnModule t(b, b == Build::XJ ? 103 : 1200);
        GsmParameterPages &p = t.form.pages();
        for (const ControlCase &c : controls) {
            const std::string at = std::string(b == Build::XJ ? "XJ " : "KX ") + c.name;
            QWidget *w = p.findChild<QWidget *>(QString::fromLatin1(c.name));
            // The row ends here on XJ, before the ASSERT below, which would otherwise take the
            // rightly absent control for a failure and end the test.
            if (c.builds == KxOnly && b == Build::XJ) {
                EXPECT_EQ(w, nullptr) << at;
                continue;
            }
            ASSERT_NE(w, nullptr) << at;
            // Stays -1 when no tab holds the control, which is just what the rows for
            // edSerialNumber and edObjectName expect.
            int page = -1;
            for (int i = 0; i < p.pcSettings->count(); ++i) {
                if (p.pcSettings->widget(i)->isAncestorOf(w))
                    page = i;
            }
            EXPECT_EQ(page, c.page) << at;
            // A check box beside a control is its caption.
            const QString caption = QString::fromUtf8(c.caption);
            // Starts with the control's own text or label and then accepts a neighbouring button's
            // text. That is how dtpDailyRestart gets its caption from cbDailyRestart, and
            // speRESTInterval from chbRESTInterval. A control that is itself a button can't borrow
            // one this way, so a check box with a wrong text still fails.
            bool captioned = hasCaption(w, caption);
            for (auto *b2 : w->parentWidget()->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
                captioned =
                    captioned || (b2 != w && !qobject_cast<QAbstractButton *>(w) && b2->text() == caption);
            EXPECT_TRUE(captioned) << at << ": " << c.caption;
            c.check(w, b, at);
        }
        // Properties of single controls for which the table has no column.
        EXPECT_EQ(p.rgNetworkMode->toolTip(), QStringLiteral("Parametr uwzględniany od wersji 01.03 modułu"));
        EXPECT_EQ(p.seHowManyEvents->singleStep(), 5);
        EXPECT_TRUE(p.edSerialNumber->isReadOnly());
    }
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

// One combination of build and firmware, with the sizes in bytes of the two records whose length
// depends on it. The sizes leave out the two bytes that precede a record in a request.
struct Layout
{
    Build build;
    int fw;
    int configSize, ntpSize;
};

// The configuration grows by one byte from 102 to 103 on XJ and is two bytes longer again on KX,
// while the NTP record differs only between the builds, 69 against 72.
const Layout kLayouts[] = {{Build::XJ, 102, 58, 69}, {Build::XJ, 103, 59, 69}, {Build::KX, 1200, 61, 72}};

// Gives names such as XJ102 and KX1200. GoogleTest needs them unique and made of letters, digits
// and underscores, so a new layout must not repeat a build and firmware pair.
std::string layoutName(const ::testing::TestParamInfo<Layout> &i)
{
    return std::string(i.param.build == Build::XJ ? "XJ" : "KX") + std::to_string(i.param.fw);
}

} // namespace

// The base fixture is already a GoogleTest test class, so only the parameter interface is added.
// TestWithParam would bring in a second test base.
class GsmFormWrite : public FieldsFixture, public ::testing::WithParamInterface<Layout>
{
};

// The version and serial-number reads, the twelve records from the configuration to the restart,
// the clearing of the event log when it is asked for, then the save.
TEST_P(GsmFormWrite, TheStepsInTheirOrder)
{
    const Layout l = GetParam();
    for (const bool clearLog : {false, true}) {
        FormOnModule t(l.build, l.fw);
        t.form.pages().cbClearLog->setChecked(clearLog);
        // The answer is set before the click, so it is ready for a question asked during the
        // write.
        t.rig.dialogs.messageAnswers = {platform::mrYes};
        t.form.btnWriteDeviceClick();
        ASSERT_TRUE(t.finish());
        QByteArray blocks;
        QByteArray commands;
        // A request begins with the command byte, followed by the block number. Gathering both
        // into strings lets the whole sequence be compared at once and printed as hex when it
        // differs.
        for (const QByteArray &r : t.rig.module.requests) {
            commands += r.left(1);
            blocks += r.mid(1, 1);
        }
        // The reads of 00 and 0f come first, then the writes 03 to 0e, fourteen requests in all.
        // With the save, 10, that makes 15, or 16 when the clearing, 12, goes in before it.
        QByteArray want = QByteArray::fromHex("000f030405060708090a0b0c0d0e");
        if (clearLog)
            want += char(0x12);
        want += char(0x10);
        EXPECT_EQ(blocks.toHex(), want.toHex()) << clearLog;
        // The first two requests are reads and the rest are writes: 13 of them without the
        // clearing of the log and 14 with it. The clearing and the save go out as writes too.
        EXPECT_EQ(commands, QByteArray(2, char(cmdRead)) + QByteArray(want.size() - 2, char(cmdWrite)));
        // Guards the index 11 used below. Request 2 is block 03, the configuration, and request 11
        // is block 0c, the NTP record, so adding or moving a step means changing these indexes.
        ASSERT_GE(t.rig.module.requests.size(), 12);
        // The two added bytes are the command and the block number: on KX the configuration
        // request is 2 + 61 = 63 bytes long and the NTP request 2 + 72 = 74.
        EXPECT_EQ(t.rig.module.requests[2].size(), 2 + l.configSize);
        EXPECT_EQ(t.rig.module.requests[11].size(), 2 + l.ntpSize);
        EXPECT_EQ(t.rig.module.logClears, clearLog ? 1 : 0);

        // collected for a file: the same steps
        QList<TMachineState> steps;
        // A second mapping over the same pages collects without talking to the module. The box for
        // clearing the log is still as set above, so the steps must agree with what was just sent,
        // apart from the two reads, which are not among them.
        GsmFormMapping mapping(l.build, t.form.pages());
        GsmRecords r;
        ASSERT_TRUE(mapping.FormToConfig(r, l.fw, steps));
        QList<TMachineState> wantSteps;
        // Relies on the write states being consecutive in the enumeration and in the order of
        // sending. A state added between the two ends is expected here without further change.
        for (int s = msWriteConfig; s <= msWriteRestart; ++s)
            wantSteps << static_cast<TMachineState>(s);
        if (clearLog)
            wantSteps << msClearLog;
        wantSteps << msSaveConfig;
        EXPECT_EQ(steps, wantSteps);
    }
}

// A form nobody has touched writes the presets of its controls.
TEST_P(GsmFormWrite, AnUntouchedFormWritesItsPresets)
{
    const Layout l = GetParam();
    const bool kx = l.build == Build::KX;
    FormOnModule t(l.build, l.fw);
    GsmRecords got;
    QList<TMachineState> steps;
    GsmFormMapping mapping(l.build, t.form.pages());
    ASSERT_TRUE(mapping.FormToConfig(got, l.fw, steps));

    // Only what differs from a fresh record is filled in below. A control that gains a preset
    // needs its line here, or the comparison of its block fails.
    GsmRecords want;
    // Firmware 102 has its own configuration record, and the other layouts use FGSMConfig103.
    // Filling the wrong one would leave the expected block at its defaults.
    if (l.fw == 102) {
        want.FGSMConfig.WorkMode = 0;
    } else {
        // The work mode is the index of the radio item, 1 being "GPRS" on KX. XJ has no
        // cbBaudSpeed, so its speed stays 0, while KX writes the preset entry as the number 4800.
        want.FGSMConfig103.WorkMode = kx ? 1 : 0;
        want.FGSMConfig103.MeterBaudSpeed = kx ? 4800 : 0;
    }
    want.FGSMTCPPort = {2222, 10080, 512, 100};
    // The preset is ten spaces, as long as the edit allows, and not an empty text; the two give
    // different bytes.
    setFieldText(want.FGSMSecurity.MeterPassword, QString(10, u' '));
    setFieldText(want.FGSMSecurity.AuthorizationPIN, QStringLiteral("2947"));
    want.FGSMHarm = {0, 1, 1, 0};
    want.FGSMPING.Interval = 600;
    want.FGSMPING.Tries = 3;
    // The second number is the sending interval, and 0 stands for an unticked chbRESTInterval. On
    // KX the box is off, so 0 is written although speRESTInterval shows 60; on XJ it is on and the
    // 30 goes out.
    want.FGSMPeriod = {static_cast<quint16>(kx ? 30 : 10), static_cast<quint16>(kx ? 0 : 30)};
    setFieldText(want.FGSMNTP.Address, QStringLiteral("pool.ntp.org"));
    want.FGSMNTP.Port = 123;
    want.FGSMNTP.SyncHour = 2;
    // XJ has no control for the offset from UTC and leaves 0. On KX the preset entry "+1" becomes
    // the number 1.
    want.FGSMNTP.GMTHours = kx ? 1 : 0;
    want.FGSMREST.Port1 = 5056;
    want.FGSMREST.Port2 = 5056;
    setFieldText(want.FGSMREST.Key, QStringLiteral("3d0f5b17-c84a-4e2d-9f61-b0a8d4c3e215"));
    want.FGSMRestart = {1, 0, 0};
    // Compares the bytes as they would be sent, so the order and width of the fields are checked
    // along with the values. The block number is cast to int because a quint8 would be printed as
    // a character.
    for (quint8 b = blkConfig; b <= blkRestart; ++b)
        EXPECT_EQ(got.blockImage(b, l.build, l.fw).toHex(), want.blockImage(b, l.build, l.fw).toHex())
            << "block " << int(b);
}

// Runs both tests above once for each layout, six tests in all.
INSTANTIATE_TEST_SUITE_P(Layouts, GsmFormWrite, ::testing::ValuesIn(kLayouts), layoutName);

// ---------------------------------------------------------------------------------------------
// Values the form cannot keep

namespace {

// Every field the form checks, outside what its control takes.
GsmRecords everythingOutOfRange()
{
    // Both configuration records are filled, with different wrong values, so the expected lines
    // show which one was read: work mode 3 comes from the 102 record and 4 from the other. Many
    // values lie just past a limit, such as 513 for 1..512 or 59 for 60..65535, so that a limit
    // off by one is noticed.
    GsmRecords r;
    r.FGSMConfig.WorkMode = 3;
    r.FGSMConfig.SMSMode = 2;
    r.FGSMConfig103.WorkMode = 4;
    r.FGSMConfig103.RadioMode = 3;
    r.FGSMConfig103.SMSMode = 5;
    r.FGSMConfig103.MeterBaudSpeed = 300;
    r.FGSMTCPPort = {0, 0, 513, 501};
    // Mode 1 is the monthly schedule, which is needed for day 0 to be reported at all. Hour 24 is
    // wrong separately, as a time.
    r.FGSMHarm = {1, 0, 24, 0};
    r.FGSMPING.Enabled = 2;
    r.FGSMPING.Interval = 59;
    r.FGSMPING.Tries = 0;
    // Index 7 is reported as position 8, since the messages count from one. The bits 0x30 lie
    // outside the allowed 0x0f.
    r.FGSMPhonebook.Entries[7].Flags = 0x30;
    r.FGSMIPBook.Enabled = 2;
    r.FGSMIPBook.Entries[0].Flags = 0x04;
    r.FGSMPeriod = {4, 3601};
    r.FGSMNTP.SyncAfterSave = 2;
    r.FGSMNTP.Port = 0;
    // The hour and the minute are both wrong but share one control, so they make a single line,
    // (25:61).
    r.FGSMNTP.SyncHour = 25;
    r.FGSMNTP.SyncMinute = 61;
    r.FGSMNTP.GMTHours = 14;
    r.FGSMNTP.GMTMinutes = 60;
    r.FGSMREST.Port1 = 0;
    r.FGSMREST.Port2 = 0;
    r.FGSMRestart = {2, 24, 60};
    return r;
}

} // namespace

TEST(GsmFormChecks, EveryFieldOutsideItsControlIsNamedInOrder)
{
    // Times that a time edit can't display. They come ahead of all the range messages, whichever
    // record they lie in, and name no allowed range.
    const QStringList unshowable = {
        QStringLiteral("Harmonogram wysyłania SMS, o godz. (24:00)"),
        QStringLiteral("Godz. synchronizacji (25:61)"),
        QStringLiteral("Restart modułu o godzinie (24:60)"),
    };
    // Expected on KX only, because XJ has no controls for the offset, even though the records hold
    // the same wrong values for both builds.
    const QStringList kxUnshowable = {
        QStringLiteral("Przesunięcie w stosunku do UTC [godz.] (14)"),
        QStringLiteral("Przesunięcie w stosunku do UTC [min.] (60)"),
    };
    // The lines that depend on the configuration layout. At 102 there is no network mode to
    // report, and the meter speed of 300 is reported only on KX, the build with a control for it.
    const auto configLines = [](Build b, int fw) {
        if (fw == 102)
            return QStringList{QStringLiteral("Tryb pracy (3, dozwolone 0..2)"),
                               QStringLiteral("Zezwól na odsyłanie SMS z danymi na numery spoza książki (2, "
                                              "dozwolone 0..1)")};
        QStringList out{QStringLiteral("Tryb pracy (4, dozwolone 0..2)"),
                        QStringLiteral("Tryb pracy sieci (3, dozwolone 0..2)"),
                        QStringLiteral("Zezwól na odsyłanie SMS z danymi na numery spoza książki (5, "
                                       "dozwolone 0..1)")};
        if (b == Build::KX)
            out << QStringLiteral("Interfejs licznika, prędkość (300, dozwolone 1200, 2400, 4800, 9600)");
        return out;
    };
    const QStringList middle = {
        QStringLiteral("Port TCP odczytu danych (0, dozwolone 1..65535)"),
        QStringLiteral("Port TCP konfiguracji (0, dozwolone 1..65535)"),
        QStringLiteral("Rozmiar pakietu [B] (513, dozwolone 1..512)"),
        QStringLiteral("Przedawnienie [ms] (501, dozwolone 10..500)"),
        QStringLiteral("Harmonogram wysyłania SMS, dnia (0, dozwolone 1..31)"),
        QStringLiteral("Aktywna funkcja kontroli sieci (2, dozwolone 0..1)"),
        QStringLiteral("Interwał kontroli [s] (59, dozwolone 60..65535)"),
        QStringLiteral("Ilość prób ponowień (0, dozwolone 1..10)"),
        QStringLiteral("Książka telefoniczna, pozycja 8, uprawnienia (0x30, dozwolone bity 0x0f)"),
        QStringLiteral("Włącz ograniczenie połączeń przez GPRS (2, dozwolone 0..1)"),
        QStringLiteral("Książka adresowa, pozycja 1, uprawnienia (0x04, dozwolone bity 0x03)"),
        QStringLiteral("Interwał odczytów (SMS + NUR) [s] (4, dozwolone 5..600)"),
        QStringLiteral("Wysyłanie na serwer NUR [s] (3601, dozwolone 10..3600)"),
    };
    // Kept apart from the middle lines because the first entry, the time sync after saving, has
    // its control on KX only.
    const auto tail = [](Build b) {
        QStringList out;
        if (b == Build::KX)
            out << QStringLiteral("Wymuś ustawienie czasu po zapisie konfiguracji (2, dozwolone 0..1)");
        out << QStringLiteral("Serwer NTP, port (0, dozwolone 1..65535)")
            << QStringLiteral("Serwer danych, port podstawowy (0, dozwolone 1..65535)")
            << QStringLiteral("Serwer danych, port rezerwowy (0, dozwolone 1..65535)")
            << QStringLiteral("Wykonuj codzienny restart modułu (2, dozwolone 0..1)");
        return out;
    };
    for (const auto &[b, fw] :
         {std::pair{Build::XJ, 102}, std::pair{Build::XJ, 103}, std::pair{Build::KX, 1200}}) {
        GsmParameterPages pages(b);
        GsmFormMapping mapping(b, pages);
        const GsmRecords r = everythingOutOfRange();
        // Lists are compared entry by entry, so the order of the messages matters here as much as
        // their wording.
        const QStringList want = unshowable + (b == Build::KX ? kxUnshowable : QStringList{}) +
                                 configLines(b, fw) + middle + tail(b);
        EXPECT_EQ(mapping.fieldsNotKept(r, fw), want) << fw;
    }

    // The mode of the schedule, and the day only when it is monthly.
    GsmParameterPages pages(Build::XJ);
    GsmFormMapping mapping(Build::XJ, pages);
    GsmRecords r;
    // These values are all within range, so a message can only come from the schedule. The sending
    // interval of 0 lies outside 10..3600 but is accepted, since it means that sending is switched
    // off.
    r.FGSMTCPPort = {2222, 10080, 512, 100};
    r.FGSMPING.Interval = 600;
    r.FGSMPING.Tries = 3;
    r.FGSMPeriod = {10, 0};
    r.FGSMNTP.Port = 123;
    r.FGSMREST.Port1 = r.FGSMREST.Port2 = 5056;
    // With an unknown mode only the mode is named: day 0 and hour 30 are wrong as well but add no
    // lines.
    r.FGSMHarm = {3, 0, 30, 0};
    EXPECT_EQ(mapping.fieldsNotKept(r, 103),
              QStringList{QStringLiteral("Harmonogram wysyłania SMS, tryb (3, dozwolone 0..2)")});
    // Mode 2 is the daily schedule, so day 0 is let through, and 23:59 is the last time that can
    // be shown.
    r.FGSMHarm = {2, 0, 23, 59};
    EXPECT_EQ(mapping.fieldsNotKept(r, 103), QStringList{});
}

// Each described field lies in the record its row names (a value put into it changes that block and
// no other) and has its control, of its kind, on the pages of the builds that show it.
TEST(GsmFormFields, EachFieldLiesInItsRecordAndHasItsControl)
{
    // Numbers and Steps are different kinds shown by the same class. A new kind of control needs a
    // row here, because a kind that isn't found in the table passes without its class being
    // checked.
    const std::pair<Control, const char *> classes[] = {
        {Control::Text, "QLineEdit"},        {Control::Digits, "DigitsEdit"},
        {Control::Password, "PasswordEdit"}, {Control::Spin, "TSpinEdit"},
        {Control::Check, "QCheckBox"},       {Control::Radio, "platform::RadioGroup"},
        {Control::Numbers, "QComboBox"},     {Control::Steps, "QComboBox"},
        {Control::Time, "QTimeEdit"},
    };
    for (const auto &[b, fw] :
         {std::pair{Build::XJ, 102}, std::pair{Build::XJ, 103}, std::pair{Build::KX, 1200}}) {
        GsmParameterPages pages(b);
        const bool short102 = usesConfig102(b, fw);
        for (const FormField &f : formFields()) {
            const std::string at = std::string(f.name) + " in " + std::to_string(fw);
            QWidget *w = pages.findChild<QWidget *>(QString::fromLatin1(f.name));
            // Checked both ways: a control missing from a build that should have it fails, and so
            // does one that turns up in a build that shouldn't.
            EXPECT_EQ(w != nullptr, f.inBuild(b)) << at;
            // The form's own lookup must give the same widget as the search by name, and null
            // where the control is absent.
            EXPECT_EQ(pages.fieldControl(f), w) << at;
            if (!w)
                continue;
            for (const auto &[kind, cls] : classes) {
                if (kind == f.control) {
                    EXPECT_TRUE(w->inherits(cls)) << at << " is no " << cls;
                }
            }
            GsmRecords r;
            const QByteArray before = r.blockImage(f.block, b, fw);
            // The reference points into r, so what is put through it below changes the record
            // whose blocks are then compared.
            const FieldRef field = f.at(r, short102);
            if (std::holds_alternative<std::monostate>(field))
                continue; // the network mode in the 01.02 layout
            const bool textControl =
                f.control == Control::Text || f.control == Control::Digits || f.control == Control::Password;
            EXPECT_EQ(textOf(field) != nullptr, textControl)
                << at << ": a text shown as text, a number as a number";
            // The "x" and the 7 only have to differ from what a fresh record holds; a value equal
            // to the default would leave the block unchanged and fail the last check.
            if (QByteArray *text = textOf(field))
                setFieldText(*text, QStringLiteral("x"));
            else
                setNumber(field, 7);
            // A time has a second number for the minutes. It is changed too, so a minute placed in
            // another block than its hour is caught by the loop below.
            if (f.minuteAt)
                setNumber(f.minuteAt(r, short102), 7);
            // Goes through the blocks between the version and the serial number, not just the
            // writable ones, and holds each against a fresh record.
            for (quint8 block = blkVersion; block <= blkSerial; ++block) {
                if (block != f.block) {
                    EXPECT_TRUE(r.blockImage(block, b, fw) == GsmRecords().blockImage(block, b, fw))
                        << at << " changes block " << int(block);
                }
            }
            EXPECT_TRUE(r.blockImage(f.block, b, fw) != before) << at << " is not in block " << int(f.block);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Each field shown and collected back

namespace {

// Turns a control's state into text, so that one column of the table can serve every kind: the
// item index for a radio group, on or off for a button, the bare value for a spin box. A null or
// unknown widget passes through all the casts and gives an empty string, which matches no row.
QString shown(QWidget *w)
{
    if (auto *g = qobject_cast<platform::RadioGroup *>(w))
        return QString::number(g->itemIndex());
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
    if (auto *s = qobject_cast<QSpinBox *>(w))
        return QString::number(s->value());
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *t = qobject_cast<QTimeEdit *>(w))
        return t->time().toString(QStringLiteral("HH:mm"));
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    return {};
}

// An overload of the helper that builds the check for an edit; the arguments tell them apart. This
// one fills a record's text field from UTF-8.
void text(QByteArray &field, const char *value)
{
    setFieldText(field, QString::fromUtf8(value));
}

// A row sets one value in a record and says what the control must then show. The shows text has to
// be written in the form that shown() returns.
struct ShownCase
{
    const char *control;
    std::function<void(GsmRecords &)> set;
    const char *shows;
    Builds builds = Both;
};

} // namespace

// A value in a record is shown on its control, and the form collects the same bytes back.
TEST_F(FieldsFixture, EachFieldIsShownAndCollectedBack)
{
    // Each value differs from the control's preset, as with the daily restart, which is switched
    // off because it is on by default. A value equal to the preset would pass even if it never
    // reached the control.
    const ShownCase cases[] = {
        {"edObjectName", [](GsmRecords &r) { text(r.FGSMConfig103.ObjectName, "Rozdzielnia Łąki"); },
         "Rozdzielnia Łąki"},
        {"rgWorkMode", [](GsmRecords &r) { r.FGSMConfig103.WorkMode = 2; }, "2"},
        {"rgNetworkMode", [](GsmRecords &r) { r.FGSMConfig103.RadioMode = 1; }, "1"},
        {"cbAllowDataSMSToAnyNumber", [](GsmRecords &r) { r.FGSMConfig103.SMSMode = 1; }, "on"},
        {"cbBaudSpeed", [](GsmRecords &r) { r.FGSMConfig103.MeterBaudSpeed = 9600; }, "9600", KxOnly},
        {"edPIN", [](GsmRecords &r) { text(r.FGSMConfig103.PIN, "4321"); }, "4321"},
        {"edSMSCenterPrefix",
         [](GsmRecords &r) {
             // A prefix other than the "48" filled in for a bare number, so the row also proves
             // that a given prefix is kept.
             text(r.FGSMConfig103.ServiceCenterNumber.Area, "49");
             text(r.FGSMConfig103.ServiceCenterNumber.Number, "1700");
         },
         "49"},
        // (a number without a prefix gets "48" as soon as it is shown)
        {"edSMSCenterNumber",
         [](GsmRecords &r) {
             // Without the prefix in the record, the form would collect a "48" that the record
             // lacks, and the comparison of the bytes would fail.
             text(r.FGSMConfig103.ServiceCenterNumber.Area, "48");
             text(r.FGSMConfig103.ServiceCenterNumber.Number, "601002003");
         },
         "601002003"},
        {"edAPN", [](GsmRecords &r) { text(r.FGSMAPN.APNName, "m2m.energia"); }, "m2m.energia"},
        {"edAPNUser", [](GsmRecords &r) { text(r.FGSMAPN.APNUser, "uzytkownik"); }, "uzytkownik"},
        {"edAPNPassword", [](GsmRecords &r) { text(r.FGSMAPN.APNPass, "haslo"); }, "haslo"},
        {"seReadTCPPort", [](GsmRecords &r) { r.FGSMTCPPort.ReadPort = 2223; }, "2223"},
        {"seConfigTCPPort", [](GsmRecords &r) { r.FGSMTCPPort.ConfigPort = 10081; }, "10081"},
        {"sePacketSize", [](GsmRecords &r) { r.FGSMTCPPort.PacketSize = 256; }, "256"},
        {"sePacketTimeout", [](GsmRecords &r) { r.FGSMTCPPort.PacketTimeout = 250; }, "250"},
        {"edMeterPassword", [](GsmRecords &r) { text(r.FGSMSecurity.MeterPassword, "abc       "); },
         "abc       "},
        {"edSMSPIN", [](GsmRecords &r) { text(r.FGSMSecurity.AuthorizationPIN, "1357"); }, "1357"},
        {"edRemoteConfigPassword", [](GsmRecords &r) { text(r.FGSMSecurity.RemoteConfigPassword, "zdalne"); },
         "zdalne"},
        {"seNetworkControlInterval", [](GsmRecords &r) { r.FGSMPING.Interval = 1200; }, "1200"},
        {"seNetworkControlTries", [](GsmRecords &r) { r.FGSMPING.Tries = 7; }, "7"},
        {"cbEnableFirewall", [](GsmRecords &r) { r.FGSMIPBook.Enabled = 1; }, "on"},
        {"speDataInterval", [](GsmRecords &r) { r.FGSMPeriod.DataInterval = 45; }, "45"},
        {"cbSyncAfterSave", [](GsmRecords &r) { r.FGSMNTP.SyncAfterSave = 1; }, "on", KxOnly},
        {"edtNTPAddress", [](GsmRecords &r) { text(r.FGSMNTP.Address, "czas.example.org"); },
         "czas.example.org"},
        {"speNTPPort", [](GsmRecords &r) { r.FGSMNTP.Port = 1123; }, "1123"},
        {"dtpSyncTime",
         [](GsmRecords &r) {
             r.FGSMNTP.SyncHour = 4;
             r.FGSMNTP.SyncMinute = 30;
         },
         "04:30"},
        {"cbGMTHours", [](GsmRecords &r) { r.FGSMNTP.GMTHours = -3; }, "-3", KxOnly},
        {"cbGMTMinutes", [](GsmRecords &r) { r.FGSMNTP.GMTMinutes = 45; }, "45", KxOnly},
        {"edtAddr1", [](GsmRecords &r) { text(r.FGSMREST.Address1, "dane1.example.net"); },
         "dane1.example.net"},
        {"spePort1", [](GsmRecords &r) { r.FGSMREST.Port1 = 6000; }, "6000"},
        {"edtAddr2", [](GsmRecords &r) { text(r.FGSMREST.Address2, "dane2.example.net"); },
         "dane2.example.net"},
        {"spePort2", [](GsmRecords &r) { r.FGSMREST.Port2 = 6001; }, "6001"},
        {"edtAddrNUR", [](GsmRecords &r) { text(r.FGSMREST.NURAddress, "nur.example.net"); },
         "nur.example.net"},
        {"edtKey", [](GsmRecords &r) { text(r.FGSMREST.Key, "klucz-api"); }, "klucz-api"},
        {"cbDailyRestart", [](GsmRecords &r) { r.FGSMRestart.Enabled = 0; }, "off"},
        {"dtpDailyRestart",
         [](GsmRecords &r) {
             r.FGSMRestart.RestartHour = 23;
             r.FGSMRestart.RestartMinute = 59;
         },
         "23:59"},
        {"edSerialNumber", [](GsmRecords &r) { text(r.FGSMSerial.SerialNo, "87654321"); }, "87654321"},
    };
    // XJ at 102 is left out because the rows fill FGSMConfig103, which that layout doesn't use.
    for (const auto &[b, fw] : {std::pair{Build::XJ, 103}, std::pair{Build::KX, 1200}}) {
        FormOnModule t(b, fw);
        GsmParameterPages &p = t.form.pages();
        GsmFormMapping mapping(b, p);
        // What the untouched form holds: every other field stays so.
        GsmRecords base;
        QList<TMachineState> steps;
        ASSERT_TRUE(mapping.FormToConfig(base, fw, steps));
        for (const ShownCase &c : cases) {
            if (c.builds == KxOnly && b == Build::XJ)
                continue;
            const std::string at = std::string(b == Build::XJ ? "XJ " : "KX ") + c.control;
            // Starts again from the untouched form's values, so the rows don't add up. The form
            // itself is reused, which means ConfigToForm must also put back what the previous row
            // changed; a leftover, such as the PIN of an earlier row, shows up as a difference in
            // its block.
            GsmRecords r = base;
            c.set(r);
            QString why;
            // A refusal ends the whole test, with the reason given by the mapping in the message,
            // since the checks after it would only look at the previous row's values.
            ASSERT_TRUE(mapping.ConfigToForm(r, fw, &why)) << at << ": " << why.toStdString();
            EXPECT_EQ(shown(p.findChild<QWidget *>(QString::fromLatin1(c.control))),
                      QString::fromUtf8(c.shows))
                << at;
            // Starts from the base and not from r, so a value that the form fails to collect stays
            // at its preset and is found by the comparison.
            GsmRecords back = base;
            ASSERT_TRUE(mapping.FormToConfig(back, fw, steps)) << at;
            // Compares all writable blocks and not only the one the row changed, so a side effect
            // on another field is caught too. Hex strings make the differing bytes readable in a
            // failure.
            for (const quint8 block : writableBlocks)
                EXPECT_EQ(back.blockImage(block, b, fw).toHex().toStdString(),
                          r.blockImage(block, b, fw).toHex().toStdString())
                    << at << ", block " << int(block);
        }
    }
}
