// The visibility rules of the main window: interface and mode, work mode by device kind, time
// source, pulse mode and the option boxes.
#include "tests/kxcfg/support/module_fixture.h"

#include "kxcfg/ui/block_codecs.h"
#include "kxcfg/ui/form_rules.h"
#include "platform/widgets/radio_group.h"

#include "platform/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace kxcfg;
using namespace kxtest;

namespace {

using FormRulesTest = WindowTest;

// Shown means the control's own flag: its view may be hidden as a whole.
bool shown(const QWidget *w)
{
    // isVisible() would not do here: in Qt it also depends on the ancestors, so a control on a tab
    // page that is not the current one would count as hidden though no rule hid it.
    return !w->isHidden();
}

// Interface x mode x device kind: the session strip follows the first two whatever module was
// read last.
TEST_F(FormRulesTest, InterfaceAndModeDecideTheSessionStrip)
{
    for (const int firmware : {0, 105, 1101, 2100}) {
        for (int iface = 0; iface <= 2; ++iface) {
            for (int mode = 0; mode <= 4; ++mode) {
                SCOPED_TRACE(testing::Message()
                             << "firmware " << firmware << ", interface " << iface << ", mode " << mode);
                TfrmGPRS1 &f = moduleWindow(firmware, 100000);
                // The interface goes first, so that mode 4 is judged against the interface under
                // test and not against the one the window had before.
                f.rgInterface->setItemIndex(iface);
                f.rgMode->setItemIndex(mode);

                // The test readout needs GPRS: on the other interfaces it falls back to configuration.
                const int effective = mode == 4 && iface != 2 ? 0 : mode;
                // Only a mode 4 that survived the fallback counts as the readout. Interface 1 with
                // mode 4 gives effective 0 and readout false; interface 2 with mode 4 gives true,
                // so the port group, the address fields and the password are all expected hidden
                // and only the readout's own group shown.
                const bool readout = effective == 4;
                // Mode 2 on interface 0 does not fall back like mode 4: it is expected to stay
                // selected although its item is expected disabled further down.
                EXPECT_EQ(f.rgMode->itemIndex(), effective);
                EXPECT_EQ(shown(f.gbCOM), iface != 2);
                for (QWidget *w :
                     {static_cast<QWidget *>(f.lblIP), static_cast<QWidget *>(f.edIP),
                      static_cast<QWidget *>(f.edConfigPort), static_cast<QWidget *>(f.edTimeout)})
                    EXPECT_EQ(shown(w), iface == 2 && !readout) << w->objectName().toStdString();
                // Interface 1 never has the readout, so the second condition matters for interface
                // 2 alone.
                EXPECT_EQ(shown(f.edConfigPassword), iface != 0 && !readout);
                EXPECT_EQ(shown(f.edInitString), iface == 1);
                EXPECT_EQ(shown(f.rgWybieranie), iface == 1);
                EXPECT_EQ(f.rgMode->isItemEnabled(2), iface != 0);
                EXPECT_EQ(f.rgMode->isItemEnabled(4), iface == 2);
                EXPECT_EQ(shown(f.gbGPRSTestReadout), readout);
                // In the test readout both session buttons stay in view and are only disabled, so
                // isEnabled() is asked here and not the hidden flag.
                EXPECT_EQ(f.btnStart->isEnabled(), !readout);
                EXPECT_EQ(f.btnEnd->isEnabled(), !readout);
            }
        }
    }
}

// Changing the interface may disable the selected mode but must not pick another one for the user.
// The test readout, which falls back to configuration, is the exception.
TEST_F(FormRulesTest, ADisabledModeStaysSelected)
{
    TfrmGPRS1 f;
    f.show();
    // Mode 2 has to be chosen while interface 1 still allows it; the change to interface 0 then
    // disables an item that is already selected.
    f.rgInterface->setItemIndex(1);
    f.rgMode->setItemIndex(2);
    f.rgInterface->setItemIndex(0);
    EXPECT_EQ(f.rgMode->itemIndex(), 2);
    EXPECT_FALSE(f.rgMode->isItemEnabled(2));
}

TEST_F(FormRulesTest, TheTestReadoutAsksAPasswordOnlyOfAnElsterMeter)
{
    TfrmGPRS1 f;
    f.show();
    f.rgInterface->setItemIndex(2);
    f.rgMode->setItemIndex(4);
    EXPECT_FALSE(shown(f.edPassRemote));
    // findText() returns -1 when the list has no such entry, which would leave no producer chosen,
    // so the entry's exact text matters here.
    f.cbRemoteProducer->setCurrentIndex(f.cbRemoteProducer->findText(QStringLiteral("ELSTER")));
    EXPECT_TRUE(shown(f.edPassRemote));
    EXPECT_TRUE(shown(f.lblPassRemote));
    f.cbRemoteProducer->setCurrentIndex(0);
    EXPECT_FALSE(shown(f.edPassRemote));
}

// Work mode x device kind: which groups are in view (and enabled) on the configuration pages.
TEST_F(FormRulesTest, WorkModeAndKindDecideTheConfigurationGroups)
{
    // The ROr-u appears twice because its groups differ by firmware: the second restart, the CLIP
    // restart and the scheduler are expected with 105 but not with 103.
    enum Kind { Roru104, Roru103, Va, Kxqm };
    const struct
    {
        Kind kind;
        int firmware;
    } kinds[] = {{Roru104, 105}, {Roru103, 103}, {Va, 1101}, {Kxqm, 2100}};
    for (const auto &k : kinds) {
        for (int mode = 0; mode <= 3; ++mode) {
            SCOPED_TRACE(testing::Message() << k.firmware << ", work mode " << mode);
            TfrmGPRS1 *f = &moduleWindow(k.firmware, 100000);
            // Time source 0 is set before the work mode on purpose: in mode 3 the other kinds must
            // then be seen moving from 0 to 2, which the last checks of the loop look for.
            f->rgTimeGet->setItemIndex(0);
            f->rgTryb->setItemIndex(mode);
            const bool roru = k.kind == Roru104 || k.kind == Roru103;
            // Work mode 3 is the only one without GPRS. With firmware 1101, modes 0 to 2 keep the
            // APN, watchdog and time server groups, and mode 3 hides them all.
            const bool gprs = mode != 3;
            const struct
            {
                QWidget *w;
                bool visible;
            } rows[] = {
                {f->gbSIM, true},
                {f->gbAPN, gprs},
                {f->gbWatchdog, gprs},
                {f->gbLogowanie, gprs},
                {f->gbCSDWindow, mode == 2},
                {f->gbAuthorization, true},
                {f->gbRestart, true},
                {f->gbRestart2, k.kind == Roru104},
                {f->gbCLIPRestart, k.kind == Roru104},
                {f->pnlPacket, gprs},
                {f->pnlHTTP, gprs},
                {f->edTCPPortNr2, gprs},
                {f->gbSchedulerActivity, k.kind == Roru104 && gprs},
            };
            // The hidden flag and the enabled flag are checked apart, since most rows are expected
            // to be disabled as well as hidden. isEnabled() also takes in the ancestors, so a
            // disabled page around a group would fail here too.
            for (const auto &r : rows) {
                EXPECT_EQ(shown(r.w), r.visible) << r.w->objectName().toStdString();
                // Groups that are only shown or hidden stay enabled.
                const bool onlyShown = r.w == f->gbCLIPRestart || r.w == f->gbSchedulerActivity;
                EXPECT_EQ(r.w->isEnabled(), r.visible || onlyShown) << r.w->objectName().toStdString();
            }
            // A page's own hidden flag follows which tab is current, so the tab itself is asked,
            // by the page's index.
            EXPECT_EQ(f->PCTRL->isTabVisible(f->PCTRL->indexOf(f->pgScheduler)), k.kind == Roru104 && gprs);
            if (roru) {
                EXPECT_EQ(shown(f->gbGetTime), gprs);
                EXPECT_EQ(shown(f->edTCPPortNr1), gprs);
                EXPECT_TRUE(shown(f->gbPulses));
                // Its time source set by code (a file's) shows none of the other kinds' groups.
                EXPECT_FALSE(shown(f->gbTimeGet));
                EXPECT_FALSE(shown(f->gbPulses13));
            } else {
                // The time server and the meter's clock go with a server as the time source.
                EXPECT_EQ(shown(f->gbTimeGet), gprs);
                EXPECT_EQ(shown(f->gbPulses13), gprs);
                EXPECT_EQ(f->rgTimeGet->itemIndex(), gprs ? 0 : 2);
                EXPECT_EQ(f->rgTimeGet->isItemEnabled(0), gprs);
            }
        }
    }
}

TEST_F(FormRulesTest, BeforeAModuleIsReadTheWorkModeChangesNothing)
{
    TfrmGPRS1 f;
    f.show();
    // The group is put in view by hand to have a known state: with a module read, work mode 3
    // would hide it, and here it must stay.
    f.gbAPN->setVisible(true);
    f.rgTryb->setItemIndex(3);
    EXPECT_TRUE(shown(f.gbAPN));
    // An option box still governs its own controls.
    f.cbRemoteConfig->setChecked(true);
    EXPECT_TRUE(shown(f.edRemotePassword));
    f.cbRemoteConfig->setChecked(false);
    EXPECT_FALSE(shown(f.edRemotePassword));
}

// No click is simulated: setItemIndex() alone has to bring the visibility up to date, as it must
// when values come from a file or a module.
TEST_F(FormRulesTest, RadioGroupsChangedByCodeRunTheirRules)
{
    auto f = windowWithModule(1101);
    // Work mode 0 and time source 0 together put the server group in view; without that start the
    // checks that it goes would pass without any rule having run.
    f->rgTryb->setItemIndex(0);
    f->rgTimeGet->setItemIndex(0);
    ASSERT_TRUE(shown(f->gbTimeGet));
    // The time source set by code: the server group goes.
    f->rgTimeGet->setItemIndex(2);
    EXPECT_FALSE(shown(f->gbTimeGet));
    EXPECT_FALSE(shown(f->gbPulses13));
    // The work mode set by code.
    f->rgTryb->setItemIndex(2);
    EXPECT_TRUE(shown(f->gbCSDWindow));
    // The pulse mode.
    auto g = windowWithModule(105, 100000);
    // The box comes first because it governs the pulse controls, the mode group among them. The
    // two modes exclude each other: 1 shows the repeat interval, 0 the hour of the first pulse,
    // and both fields are checked after each change.
    g->cbPulseSynch->setChecked(true);
    g->rgPulseMode->setItemIndex(1);
    EXPECT_TRUE(shown(g->edPulseRepeatInterval));
    EXPECT_FALSE(shown(g->edFirstPulseHour));
    g->rgPulseMode->setItemIndex(0);
    EXPECT_FALSE(shown(g->edPulseRepeatInterval));
    EXPECT_TRUE(shown(g->edFirstPulseHour));
    // The interface.
    g->rgInterface->setItemIndex(2);
    EXPECT_TRUE(shown(g->edIP));
}

TEST_F(FormRulesTest, FirmwareTenHasNoNtpTimeSource)
{
    // The two values on either side of the limit: in work mode 0 firmware 1000 still has item 1
    // disabled and 1001 has it enabled. In work mode 3 it is disabled for both, and the source has
    // to be 2.
    for (const int fw : {1000, 1001}) {
        SCOPED_TRACE(fw);
        TfrmGPRS1 *f = &moduleWindow(fw);
        f->rgTryb->setItemIndex(3);
        EXPECT_EQ(f->rgTimeGet->itemIndex(), 2);
        EXPECT_FALSE(f->rgTimeGet->isItemEnabled(1));
        f->rgTryb->setItemIndex(0);
        EXPECT_TRUE(f->rgTimeGet->isItemEnabled(0));
        EXPECT_EQ(f->rgTimeGet->isItemEnabled(1), fw >= 1001);
    }
}

TEST_F(FormRulesTest, NetworkControlBoxes)
{
    auto f = windowWithModule(105, 100000);
    f->rgTryb->setItemIndex(0);
    f->cbPing->setChecked(true);
    f->cbPing_rez->setChecked(true);
    // Both addresses are filled in so that a cleared one can be told from one that was kept.
    f->edPINGIP->setText(QStringLiteral("008.008.008.008"));
    f->edPINGIP_rez->setText(QStringLiteral("008.008.004.004"));
    for (QWidget *w : {static_cast<QWidget *>(f->edPINGIP), static_cast<QWidget *>(f->edPINGIP_rez),
                       static_cast<QWidget *>(f->edPINGDelay), static_cast<QWidget *>(f->cbPing_rez)})
        EXPECT_TRUE(shown(w)) << w->objectName().toStdString();

    f->cbPing->setChecked(false);
    for (QWidget *w : {static_cast<QWidget *>(f->lblPINGIP), static_cast<QWidget *>(f->edPINGIP),
                       static_cast<QWidget *>(f->cbPing_rez), static_cast<QWidget *>(f->edPINGIP_rez),
                       static_cast<QWidget *>(f->edPINGTimeout), static_cast<QWidget *>(f->edPINGTrials),
                       static_cast<QWidget *>(f->lblPINGDelay)})
        EXPECT_FALSE(shown(w)) << w->objectName().toStdString();
    EXPECT_TRUE(shown(f->cbPing));
    EXPECT_EQ(f->edPINGIP->text(), QStringLiteral("000.000.000.000"));
    EXPECT_EQ(f->edPINGIP_rez->text(), QStringLiteral("008.008.004.004"));

    // Set from code to the state it already has, the box's rule runs all the same.
    f->edPINGIP->setText(QStringLiteral("001.002.003.004"));
    f->rules().setChecked(f->cbPing, false);
    EXPECT_EQ(f->edPINGIP->text(), QStringLiteral("000.000.000.000"));

    // The main box is ticked again first, because unticked it hides both addresses and would mask
    // what the spare's own box does.
    f->cbPing->setChecked(true);
    f->cbPing_rez->setChecked(false);
    EXPECT_FALSE(shown(f->edPINGIP_rez));
    EXPECT_EQ(f->edPINGIP_rez->text(), QStringLiteral("000.000.000.000"));
}

TEST_F(FormRulesTest, OptionBoxesGovernTheirControls)
{
    auto f = windowWithModule(105, 100000);
    // A GPRS work mode is needed for the whole test: work mode 3 hides some of these controls
    // whatever their boxes say.
    f->rgTryb->setItemIndex(0);
    const struct
    {
        QCheckBox *box;
        QList<QWidget *> controls;
    } rows[] = {
        {f->cbGetTime,
         {f->lblGetTimeIP, f->edGetTimeIP, f->edGetTimePort, f->edGetTimeInterval, f->rgTimeServer}},
        {f->cbPulseSynch, {f->lblPulseLength, f->edPulseLength, f->rgPulseType, f->rgPulseMode}},
        {f->cbMakeRestart, {f->edRestartHour, f->edRestartMinute, f->lblRestartHour, f->lblRestartMinute}},
        {f->cbMakeRestart2, {f->edRestartHour2, f->edRestartMinute2, f->lblRestartHour2}},
        {f->cbRemoteConfig, {f->lblRemotePassword, f->edRemotePassword}},
        {f->cbCLOActive, {f->cbSpeedNr1, f->cbDataBitsNr1, f->cbCLOCSDActive}},
        {f->cbRS485Active, {f->cbSpeedNr2, f->cbDataBitsNr2, f->cbRS485CSDActive}},
    };
    for (const auto &r : rows) {
        // The first tick may change nothing if the box was already on; the untick and the second
        // tick are then real changes. The box is left ticked, so the untickings after the loop are
        // real changes as well.
        for (const bool on : {true, false, true}) {
            r.box->setChecked(on);
            for (QWidget *w : r.controls)
                EXPECT_EQ(shown(w), on)
                    << r.box->objectName().toStdString() << ' ' << w->objectName().toStdString();
        }
    }
    // The TCP port of a switched-off interface stays in view in the GPRS work modes.
    f->cbRS485Active->setChecked(false);
    EXPECT_TRUE(shown(f->edTCPPortNr2));
    // Unticking the time server clears its address.
    f->edGetTimeIP->setText(QStringLiteral("010.000.000.001"));
    f->cbGetTime->setChecked(false);
    EXPECT_EQ(f->edGetTimeIP->text(), QStringLiteral("000.000.000.000"));

    // A ROr-u 1.00 has no NTP time server.
    auto g = windowWithModule(100);
    // The NTP item is selected while the box's rule has not yet run; ticking the box must then
    // both move the choice back to 0 and disable item 1.
    g->rgTimeServer->setItemIndex(1);
    g->cbGetTime->setChecked(true);
    EXPECT_EQ(g->rgTimeServer->itemIndex(), 0);
    EXPECT_FALSE(g->rgTimeServer->isItemEnabled(1));
}

// The prefix is added on ticking, 601234567 becoming +48601234567, and the number is rewritten in
// the field itself. Unticking does not take it off again, so the text the user first typed is not
// restored.
TEST_F(FormRulesTest, AllowingARestartNumberGivesItTheCountryPrefix)
{
    auto f = windowWithModule(105, 100000);
    f->edRestartPhone2->setText(QStringLiteral("601234567"));
    f->cbAllowRestart2->setChecked(true);
    EXPECT_EQ(f->edRestartPhone2->text(), QStringLiteral("+48601234567"));
    f->cbAllowRestart2->setChecked(false);
    EXPECT_EQ(f->edRestartPhone2->text(), QStringLiteral("+48601234567"));
}

} // namespace
