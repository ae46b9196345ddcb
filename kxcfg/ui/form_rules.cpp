/*
 * Decides which controls of the configuration form are shown and enabled, from the option boxes,
 * the radio groups and the module described by m_device. Rules run on signals connected in
 * install(), or through setChecked() when code sets a box. The rules of all boxes but the three
 * cbAllowRestart ones end up in rgTrybClick(), which applies the work mode and module over what
 * the box has just shown, and for modules with a time source goes on to rgTimeGetClick(). The
 * table in showings() serves both the box rules and choicesShowing(), which tells what choice
 * would bring a hidden control back.
 */
#include "form_rules.h"

#include "field_rules.h"
#include "kxcfg/blocks/device_info.h"
#include "platform/widgets/radio_group.h"
#include "tfrm_gprs1.h"

#include "platform/widgets/widget_lists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace kxcfg {

namespace {

// Written into an address field when its option is off, so an address typed earlier does not stay
// behind in the hidden field.
const QString ZeroAddress = QStringLiteral("000.000.000.000");

using Widgets = platform::WidgetList;
using platform::setShown;
using platform::setShownAndEnabled;

// A ROr-u from firmware 1.04 on: a second restart, the restart by a call and the scheduler.
bool withRestartNumbers(bool roru, int firmware)
{
    // Firmware is compared as a whole number, 1.04 being 104: 103 gives false, 104 true, and
    // another kind of module gives false whatever its number.
    return roru && firmware >= 104;
}

// An item index inside first..last; nothing selected (-1) is outside every range.
bool within(int index, int first, int last)
{
    return index >= first && index <= last;
}

} // namespace

// Connects nothing: no rule answers a control until install() has run.
FormRules::FormRules(TfrmGPRS1 &form, const DeviceInfo &device, FieldRules &fields)
    : m_form(form), m_device(device), m_fields(fields)
{
}

// Needs the form's controls and schedule entries to exist already, since their pointers are taken
// here. Call it once: a second call would connect the lambdas again and each rule would run twice
// per change. No rule is run here, so the form's first look is not set by this method.
void FormRules::install()
{
    TfrmGPRS1 &f = m_form;
    connect(f.rgTryb, &platform::RadioGroup::itemIndexChanged, this, [this] { rgTrybClick(); });
    connect(f.rgTimeGet, &platform::RadioGroup::itemIndexChanged, this, [this] { rgTimeGetClick(); });
    connect(f.rgPulseMode, &platform::RadioGroup::itemIndexChanged, this, [this] { rgPulseModeClick(); });
    connect(f.cbRemoteProducer, &QComboBox::currentIndexChanged, this, [this] { cbRemoteProducerChange(); });

    // Kept as a map from box to rule, and not just as connections, so that setChecked() can find
    // and run the rule of a box whose state does not change.
    m_boxRules = {
        {f.cbPing, [this] { cbPingClick(); }},
        {f.cbPing_rez, [this] { cbPing_rezClick(); }},
        {f.cbGetTime, [this] { cbGetTimeClick(); }},
        {f.cbPulseSynch, [this] { cbPulseSynchClick(); }},
        {f.cbPulseSynch13, [this] { cbPulseSynch13Click(); }},
        {f.cbMakeRestart, [this] { cbMakeRestartClick(); }},
        {f.cbMakeRestart2, [this] { cbMakeRestart2Click(); }},
        {f.cbRemoteConfig, [this] { cbRemoteConfigClick(); }},
        {f.cbCLOActive, [this] { cbCLOActiveClick(); }},
        {f.cbRS485Active, [this] { cbRS485ActiveClick(); }},
        {f.cbAllowRestart1, [this] { cbAllowRestartClick(1); }},
        {f.cbAllowRestart2, [this] { cbAllowRestartClick(2); }},
        {f.cbAllowRestart3, [this] { cbAllowRestartClick(3); }},
    };
    // The option boxes of the schedule entries re-apply the network-control rule.
    for (const ScheduleEntryControls &e : f.ScheduleEntries) {
        for (QCheckBox *box : {e.cbActive, e.cbAddDT, e.cbCompress})
            m_boxRules.insert(box, [this] { cbPingClick(); });
    }
    // The rule is copied into the lambda, so the connection does not depend on the map entry or
    // the iterator afterwards.
    for (auto it = m_boxRules.cbegin(); it != m_boxRules.cend(); ++it) {
        const std::function<void()> rule = it.value();
        connect(it.key(), &QCheckBox::toggled, this, [rule] { rule(); });
    }
}

// Sets a box from code and makes sure its rule runs even when the box already stands as asked.
// Unticking an unticked cbPing, for example, still hides its fields and resets its address.
void FormRules::setChecked(QCheckBox *box, bool checked)
{
    if (box->isChecked() != checked) {
        box->setChecked(checked); // the rule runs on the change
        return;
    }
    // QCheckBox emits toggled() only on a real change, so here the rule must be called by hand. A
    // box without a rule is simply left as it is.
    if (const auto it = m_boxRules.constFind(box); it != m_boxRules.cend())
        it.value()();
}

// ---------------------------------------------------------------------------------------------
// Session strip

void FormRules::rgInterfaceClick()
{
    // Shows the connection fields the chosen interface needs and enables the work modes it can
    // carry: restart over modem or GPRS, test readout over GPRS alone.
    TfrmGPRS1 &f = m_form;
    const Widgets password = {f.lblConfigPassword, f.edConfigPassword};
    const Widgets modem = {f.lblInitString, f.edInitString, f.lblPhoneNumber, f.edPhoneNumber,
                           f.rgWybieranie};
    const Widgets tcp = {f.lblIP, f.edIP, f.lblConfigPort, f.edConfigPort, f.lblTimeout, f.edTimeout};
    const int restart = itemIndexOf(WorkMode::Restart);
    const int testReadout = itemIndexOf(WorkMode::TestReadout);
    switch (fromItemIndex<LinkInterface>(f.rgInterface->itemIndex())) {
    case LinkInterface::OptoUsb:
        f.gbCOM->setVisible(true);
        setShown(password, false);
        setShown(modem, false);
        setShown(tcp, false);
        f.rgMode->setItemEnabled(restart, false);
        f.rgMode->setItemEnabled(testReadout, false);
        break;
    case LinkInterface::Modem:
        f.gbCOM->setVisible(true);
        setShown(password, true);
        setShown(modem, true);
        setShown(tcp, false);
        f.rgMode->setItemEnabled(restart, true);
        f.rgMode->setItemEnabled(testReadout, false);
        break;
    case LinkInterface::Gprs:
        setShown(tcp, true);
        setShown(password, true);
        setShown(modem, false);
        f.gbCOM->setVisible(false);
        f.rgMode->setItemEnabled(restart, true);
        f.rgMode->setItemEnabled(testReadout, true);
        break;
    default: break;
    }
    // Has to come last: the switch shows the address and password fields for GPRS, and test
    // readout, if selected, must hide them again. It also moves the selection off test readout
    // when the new interface has just disabled it.
    rgModeClick();
}

void FormRules::rgModeClick()
{
    TfrmGPRS1 &f = m_form;
    const auto iface = fromItemIndex<LinkInterface>(f.rgInterface->itemIndex());
    if (fromItemIndex<WorkMode>(f.rgMode->itemIndex()) == WorkMode::TestReadout) {
        f.btnStart->setEnabled(false);
        f.btnEnd->setEnabled(false);
        setShown({f.lblIP, f.edIP, f.lblTimeout, f.edTimeout, f.lblConfigPort, f.edConfigPort,
                  f.lblConfigPassword, f.edConfigPassword},
                 false);
        f.gbGPRSTestReadout->setVisible(true);
        cbRemoteProducerChange();
        if (iface == LinkInterface::OptoUsb || iface == LinkInterface::Modem)
            f.rgMode->setItemIndex(itemIndexOf(WorkMode::Configuration)); // runs this rule again
        // Going on would undo the test readout view: the lines below hide its group and enable the
        // start and end buttons again.
        return;
    }
    f.gbGPRSTestReadout->setVisible(false);
    f.btnStart->setEnabled(true);
    f.btnEnd->setEnabled(true);
    // Modem gets back the password alone and the opto link nothing, in line with what
    // rgInterfaceClick() shows for them.
    if (iface == LinkInterface::Gprs)
        setShown({f.lblIP, f.edIP, f.lblConfigPort, f.edConfigPort, f.lblTimeout, f.edTimeout}, true);
    if (iface == LinkInterface::Modem || iface == LinkInterface::Gprs)
        setShown({f.lblConfigPassword, f.edConfigPassword}, true);
}

void FormRules::cbRemoteProducerChange()
{
    // The match is on the item's text, case included, not on its position: the list may be
    // reordered, but rewording the item would keep the password hidden.
    const bool elster = m_form.cbRemoteProducer->currentText() == QLatin1String("ELSTER");
    setShown({m_form.lblPassRemote, m_form.edPassRemote}, elster);
}

// ---------------------------------------------------------------------------------------------
// Work mode, time source, pulses

void FormRules::ShowScheduler(bool shown)
{
    // The activity group, the scheduler's pages and its tab are switched together. The tab is
    // looked up by its page, so the order of tabs does not matter.
    TfrmGPRS1 &f = m_form;
    f.gbSchedulerActivity->setVisible(shown);
    f.pcScheduler->setVisible(shown);
    f.PCTRL->setTabVisible(f.PCTRL->indexOf(f.pgScheduler), shown);
}

// Answers for the firmware passed in, not for the module in m_device, so it can be asked about a
// firmware that is not connected. Only a ROr-u below 104 hides anything: the second restart, the
// restart by a call and the scheduler.
bool FormRules::shownOnFirmware(const QWidget *control, int firmware) const
{
    const TfrmGPRS1 &f = m_form;
    if (deviceKindOf(firmware) != DeviceKind::ROru || withRestartNumbers(true, firmware))
        return true;
    for (const QWidget *group :
         std::initializer_list<const QWidget *>{f.gbRestart2, f.gbCLIPRestart, f.pgScheduler}) {
        // isAncestorOf() is false for the widget itself, hence the separate comparison for the
        // group asked about directly.
        if (group == control || group->isAncestorOf(control))
            return false;
    }
    return true;
}

// Built on the first call and kept, so the form's controls must exist by then. Box rules show
// controls straight from this table, but rgTrybClick(), rgTimeGetClick() and rgPulseModeClick()
// have their own code: a change in one of those must be repeated here, or choicesShowing() will
// name the wrong choices.
const QList<FormRules::Showing> &FormRules::showings() const
{
    if (!m_showings.isEmpty())
        return m_showings;
    TfrmGPRS1 &f = m_form;
    // Boxes carry an empty item list because their tick is what counts; the lists below hold the
    // item indexes of a radio group that show the controls.
    const QList<int> ticked;
    const QList<int> gprs = {0, 1, 2};
    const QList<int> server = {0, 1};
    m_showings = {
        {f.cbPing,
         ticked,
         {f.lblPINGIP, f.edPINGIP, f.cbPing_rez, f.lblPINGTimeout, f.edPINGTimeout, f.lblPINGTrials,
          f.edPINGTrials, f.lblPINGDelay, f.edPINGDelay}},
        // Shown while the network control is on too: the box itself is hidden without it.
        {f.cbPing_rez, ticked, {f.lblPINGIP_rez, f.edPINGIP_rez}},
        {f.cbGetTime,
         ticked,
         {f.lblGetTimeIP, f.lblGetTimePort, f.lblGetTimeInterval, f.edGetTimeIP, f.edGetTimePort,
          f.edGetTimeInterval, f.rgTimeServer}},
        {f.cbPulseSynch,
         ticked,
         {f.lblPulseLength, f.edPulseLength, f.rgPulseType, f.lblFirstPulseHour, f.edFirstPulseHour,
          f.lblPulseRepeatInterval, f.edPulseRepeatInterval, f.rgPulseMode}},
        {f.rgPulseMode, {0}, {f.lblFirstPulseHour, f.edFirstPulseHour}},
        {f.rgPulseMode, {1}, {f.lblPulseRepeatInterval, f.edPulseRepeatInterval}},
        {f.cbPulseSynch13, ticked, {f.lblFirstPulseHour13, f.edFirstPulseHour13}},
        {f.cbMakeRestart, ticked, {f.edRestartHour, f.edRestartMinute, f.lblRestartHour, f.lblRestartMinute}},
        {f.cbMakeRestart2,
         ticked,
         {f.edRestartHour2, f.edRestartMinute2, f.lblRestartHour2, f.lblRestartMinute2}},
        {f.cbRemoteConfig, ticked, {f.lblRemotePassword, f.edRemotePassword}},
        {f.cbCLOActive, ticked, {f.cbSpeedNr1, f.cbDataBitsNr1, f.cbCLOCSDActive, f.edTCPPortNr1}},
        {f.cbRS485Active, ticked, {f.cbSpeedNr2, f.cbDataBitsNr2, f.cbRS485CSDActive, f.edTCPPortNr2}},
        // The work-mode rule (rgTrybClick) and the time-source rule (rgTimeGetClick).
        {f.rgTryb,
         gprs,
         {f.gbAPN, f.gbWatchdog, f.gbLogowanie, f.gbGetTime, f.gbTimeGet, f.gbPulses13, f.pnlPacketLBL,
          f.pnlPacket, f.lblTCPPORT, f.edTCPPortNr1, f.edTCPPortNr2, f.pnlHTTP, f.gbSchedulerActivity,
          f.pcScheduler}},
        {f.rgTryb, {2}, {f.gbCSDWindow}},
        {f.rgTimeGet, server, {f.gbTimeGet, f.gbPulses13}},
    };
    return m_showings;
}

// Returns the first entry of the box, so all controls a box shows must stand in one entry; those
// of a second would be ignored.
QList<QWidget *> FormRules::shownBy(const QCheckBox *box) const
{
    for (const Showing &s : showings()) {
        if (s.option == box)
            return s.controls;
    }
    return {};
}

void FormRules::showBy(QCheckBox *box, bool shown)
{
    for (QWidget *w : shownBy(box))
        w->setVisible(shown);
}

QList<ShowingChoice> FormRules::choicesShowing(const QWidget *control) const
{
    QList<ShowingChoice> out;
    addChoicesShowing(control, &out, 0);
    return out;
}

// Walks from the outermost hidden parent to the control and adds the options not yet set as
// needed. For edPINGIP_rez with both network-control boxes unticked, cbPing_rez is itself hidden,
// so the recursion adds cbPing first and cbPing_rez after it: the order in which they can be
// ticked.
void FormRules::addChoicesShowing(const QWidget *control, QList<ShowingChoice> *out, int depth) const
{
    // The controls between the view and this one, the outermost first: what hides a group comes
    // before what hides a field in it.
    QList<const QWidget *> chain;
    for (const QWidget *w = control; w && w != m_form.gbCfg; w = w->parentWidget())
        chain.prepend(w);
    // Whether the option already stands where it shows the controls; a group with nothing selected
    // (-1) does not.
    const auto made = [](const Showing &s) {
        if (const auto *box = qobject_cast<const QCheckBox *>(s.option))
            return box->isChecked();
        const auto *group = qobject_cast<const platform::RadioGroup *>(s.option);
        return group && s.items.contains(group->itemIndex());
    };
    for (const QWidget *w : std::as_const(chain)) {
        // isHidden() concerns the widget itself, while isVisible() would also be false for a child
        // whose parent is hidden.
        if (!w->isHidden())
            continue;
        for (const Showing &s : showings()) {
            if (!s.controls.contains(w))
                continue;
            // The option itself hidden: what shows it comes first.
            if (s.option->isHidden() && depth < 4)
                addChoicesShowing(s.option, out, depth + 1);
            // An option is listed once, with the items of the entry met first, even when it hides
            // several controls of the chain.
            const bool said = std::any_of(out->cbegin(), out->cend(),
                                          [&s](const ShowingChoice &c) { return c.option == s.option; });
            // An option already set is not listed, so the result can be empty for a hidden
            // control: gbSchedulerActivity in mode 0 on a ROr-u with firmware 103 is hidden by the
            // firmware, and no choice brings it back.
            if (!made(s) && !said)
                out->append({s.option, s.items});
        }
    }
}

// Enables again the items that a module's limits may have disabled, among them those of
// rgTrybClick() and cbGetTimeClick(). Selections and visibility stay as they are.
void FormRules::moduleForgotten()
{
    TfrmGPRS1 &f = m_form;
    for (platform::RadioGroup *group : {f.rgTryb, f.rgTimeServer, f.rgTimeGet}) {
        for (int i = 0; i < group->count(); ++i)
            group->setItemEnabled(i, true);
    }
    for (const ScheduleEntryControls &e : f.ScheduleEntries)
        e.rbCLO->setEnabled(true);
}

void FormRules::rgTrybClick()
{
    TfrmGPRS1 &f = m_form;
    const DeviceInfo &d = m_device;
    // Until a module is known, the work mode changes nothing on the form.
    if (!d.IsKXms && !d.IsKX13 && !d.IsKXqm)
        return;
    const int mode = f.rgTryb->itemIndex();
    const bool gprs = within(mode, 0, 2);
    const bool n104 = withRestartNumbers(d.IsKXms, d.Firmware);

    setShownAndEnabled({f.gbSIM, f.gbAuthorization, f.gbRestart}, true);
    setShownAndEnabled({f.gbAPN, f.gbWatchdog, f.gbLogowanie}, gprs);
    setShownAndEnabled({f.gbCSDWindow}, mode == 2);
    setShownAndEnabled({f.gbRestart2}, n104);
    f.gbCLIPRestart->setVisible(n104);
    setShownAndEnabled({f.pnlPacketLBL, f.pnlPacket, f.lblTCPPORT, f.edTCPPortNr2, f.pnlHTTP}, gprs);

    if (d.IsKXms) {
        setShownAndEnabled({f.gbGetTime}, gprs);
        setShownAndEnabled({f.gbPulses}, true);
        setShownAndEnabled({f.edTCPPortNr1}, gprs);
        // Both conditions are needed: mode 1 on firmware 103 hides the scheduler, and so does mode
        // 3 on 104.
        ShowScheduler(gprs && d.Firmware >= 104);
        return;
    }

    setShownAndEnabled({f.gbTimeGet}, gprs);
    setShownAndEnabled({f.gbPulses13}, true);
    ShowScheduler(false);
    // The selection moves to item 2 before items 0 and 1 are disabled, so a disabled item is never
    // left selected.
    if (mode == 3) {
        f.rgTimeGet->setItemIndex(2);
        f.rgTimeGet->setItemEnabled(0, false);
        f.rgTimeGet->setItemEnabled(1, false);
    } else {
        f.rgTimeGet->setItemEnabled(0, true);
        if (d.Firmware >= 1001)
            f.rgTimeGet->setItemEnabled(1, true);
    }
    // Called outright because the group signals only a changed index, and the lines above have
    // shown gbPulses13 without regard to the time source. In mode 3 source 2 is now selected, so
    // this call hides it again.
    rgTimeGetClick();
}

void FormRules::rgTimeGetClick()
{
    TfrmGPRS1 &f = m_form;
    // A ROr-u has no time source to choose: its own groups stay (a file's choice, set by code, is
    // kept for the kinds that have one).
    if (m_device.IsKXms)
        return;
    const int source = f.rgTimeGet->itemIndex();
    if (source == 0 || source == 1) {
        f.gbTimeGet->setVisible(true);
        // Depends on the work mode as well as the source, the same 0 to 2 range as in
        // rgTrybClick(). With no source selected neither group is touched.
        f.gbPulses13->setVisible(within(f.rgTryb->itemIndex(), 0, 2));
    } else if (source == 2) {
        setShown({f.gbTimeGet, f.gbPulses13}, false);
    }
}

void FormRules::rgPulseModeClick()
{
    TfrmGPRS1 &f = m_form;
    // With the box unticked both pairs of fields are hidden and must stay so, whatever pulse mode
    // is chosen.
    if (!f.cbPulseSynch->isChecked())
        return;
    const int mode = f.rgPulseMode->itemIndex();
    if (mode != 0 && mode != 1)
        return;
    setShown({f.lblFirstPulseHour, f.edFirstPulseHour}, mode == 0);
    setShown({f.lblPulseRepeatInterval, f.edPulseRepeatInterval}, mode == 1);
}

// ---------------------------------------------------------------------------------------------
// Option boxes

void FormRules::cbPingClick()
{
    TfrmGPRS1 &f = m_form;
    const bool on = f.cbPing->isChecked();
    showBy(f.cbPing, on);
    // Comes after showBy(), which has just shown or hidden the cbPing_rez box; this call settles
    // the fields of that box and runs the work-mode rule.
    cbPing_rezClick();
    // Unticking discards the typed address: ticking again brings back the zero address, not the
    // old one.
    if (!on)
        f.edPINGIP->setText(ZeroAddress);
}

void FormRules::cbPing_rezClick()
{
    TfrmGPRS1 &f = m_form;
    showBy(f.cbPing_rez, f.cbPing_rez->isChecked() && f.cbPing->isChecked());
    rgTrybClick();
    // Looks at this box's own tick alone: with cbPing off and this one still ticked, the second
    // address is hidden but kept.
    if (!f.cbPing_rez->isChecked())
        f.edPINGIP_rez->setText(ZeroAddress);
}

void FormRules::cbGetTimeClick()
{
    TfrmGPRS1 &f = m_form;
    // Before a module is read its firmware is not known: both servers are offered, and the choice
    // (a configuration file's, say) is held against the module once one is read.
    const bool moduleKnown = m_device.IsKXms || m_device.IsKX13 || m_device.IsKXqm;
    if (m_device.Firmware >= 101 || !moduleKnown) {
        f.rgTimeServer->setItemEnabled(1, true);
    } else {
        // Known firmware below 101 has the first server only; it is selected before the second is
        // disabled, so the choice never rests on a disabled item.
        f.rgTimeServer->setItemIndex(0);
        f.rgTimeServer->setItemEnabled(1, false);
    }
    const bool on = f.cbGetTime->isChecked();
    showBy(f.cbGetTime, on);
    rgTrybClick();
    if (!on)
        f.edGetTimeIP->setText(ZeroAddress);
}

void FormRules::cbPulseSynchClick()
{
    TfrmGPRS1 &f = m_form;
    // Shows both the first-hour and the repeat-interval fields; rgPulseModeClick() at the end then
    // hides the pair not in use. With mode 1 the first hour goes and the interval stays, so that
    // call must follow this one.
    showBy(f.cbPulseSynch, f.cbPulseSynch->isChecked());
    rgTrybClick();
    rgPulseModeClick();
}

void FormRules::cbPulseSynch13Click()
{
    TfrmGPRS1 &f = m_form;
    showBy(f.cbPulseSynch13, f.cbPulseSynch13->isChecked());
    rgTrybClick();
}

void FormRules::cbMakeRestartClick()
{
    TfrmGPRS1 &f = m_form;
    showBy(f.cbMakeRestart, f.cbMakeRestart->isChecked());
    rgTrybClick();
}

void FormRules::cbMakeRestart2Click()
{
    // The tick governs the hour and minute fields, while rgTrybClick() then hides the whole
    // gbRestart2 group on a module without a second restart.
    TfrmGPRS1 &f = m_form;
    showBy(f.cbMakeRestart2, f.cbMakeRestart2->isChecked());
    rgTrybClick();
}

void FormRules::cbRemoteConfigClick()
{
    // Unticking only hides the password; unlike the address fields, its text is not reset.
    TfrmGPRS1 &f = m_form;
    showBy(f.cbRemoteConfig, f.cbRemoteConfig->isChecked());
    rgTrybClick();
}

void FormRules::cbCLOActiveClick()
{
    TfrmGPRS1 &f = m_form;
    // Must precede rgTrybClick(): a ticked box shows edTCPPortNr1, which on a ROr-u in mode 3 has
    // to be hidden again.
    showBy(f.cbCLOActive, f.cbCLOActive->isChecked());
    rgTrybClick();
}

void FormRules::cbRS485ActiveClick()
{
    TfrmGPRS1 &f = m_form;
    // Here the work mode overrides edTCPPortNr2 on each kind of module rgTrybClick() handles, not
    // on the ROr-u alone.
    showBy(f.cbRS485Active, f.cbRS485Active->isChecked());
    rgTrybClick();
}

void FormRules::cbAllowRestartClick(int n)
{
    // Runs the phone field's own exit rule, as n = 2 does for edRestartPhone2 at index 1. The one
    // exit method serves all three fields, told apart by its argument; an n outside 1 to 3 does
    // nothing.
    QLineEdit *phones[] = {m_form.edRestartPhone1, m_form.edRestartPhone2, m_form.edRestartPhone3};
    if (n >= 1 && n <= 3)
        m_fields.edRestartPhone1Exit(phones[n - 1]);
}

} // namespace kxcfg
