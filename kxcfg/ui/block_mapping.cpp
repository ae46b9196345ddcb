/*
 * Ties every mapped member of a block value to its controls through short-lived lists of
 * MappedField, whose closures refer to the value and the controls directly. fields() picks the
 * list for the block and the device's layout; show(), take(), controlOf() and controls() all work
 * from these lists, so one added entry serves every direction. Showing has a fixed order: prepare
 * the port controls, set the values with the signals of check boxes and radio groups blocked, then
 * run the form rules.
 */
#include "block_mapping.h"

#include "form_rules.h"
#include "tfrm_gprs1.h"

#include "kxcfg/blocks/device_info.h"
#include "kxcfg/report/block_report.h"
#include "kxcfg/widgets/check_list_box.h"
#include "platform/widgets/radio_group.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include <memory>
#include <vector>

namespace kxcfg {

namespace {

// VA-1/ZO-3 firmware 10.00 and below: no NTP time source.
constexpr int FirmwareWithoutNtp = 1000;

// The closures keep a reference to the member, here and in the helpers below, so the block value
// must outlive the returned field.
MappedField text(QString &m, QLineEdit *e)
{
    return {&m, {e}, [&m, e] { e->setText(m); }, [&m, e] { m = e->text(); }};
}

// A number edit, shown with at least `digits` digits; a text that is not a number is taken as -1.
MappedField number(qint64 &m, QLineEdit *e, int digits)
{
    // Digits alone cannot give -1, so an unusable text stays distinct from an entered 0.
    return {&m,
            {e},
            [&m, e, digits] { e->setText(shownNumber(m, digits)); },
            [&m, e] { m = decimalValue(e->text()).value_or(-1); }};
}

MappedField flag(bool &m, QCheckBox *b)
{
    return {&m, {b}, [&m, b] { b->setChecked(m); }, [&m, b] { m = b->isChecked(); }};
}

// An item of a radio group; a value that names no item leaves the selection as it is.
MappedField item(int &m, platform::RadioGroup *g)
{
    return {&m,
            {g},
            [&m, g] {
                if (m >= 0 && m < g->count())
                    g->setItemIndex(m);
            },
            [&m, g] { m = g->itemIndex(); }};
}

// The second item of a radio group of two.
MappedField secondItem(bool &m, platform::RadioGroup *g)
{
    // Any selection other than index 1 is taken as false.
    return {&m, {g}, [&m, g] { g->setItemIndex(m ? 1 : 0); }, [&m, g] { m = g->itemIndex() == 1; }};
}

// Days as the bits of a mask, one item of a check list each.
template <class Mask> MappedField days(Mask &m, CheckListBox *list, int count)
{
    return {&m,
            {list},
            [&m, list, count] {
                // Item i stands for bit i: a mask of 5 checks items 0 and 2 and clears the others.
                for (int i = 0; i < count; ++i)
                    list->setChecked(i, m & (Mask(1) << i));
            },
            [&m, list, count] {
                // Built from zero, so bits at or above count do not survive a take, even if they
                // were set in the value read.
                Mask mask = 0;
                for (int i = 0; i < count; ++i) {
                    if (list->isChecked(i))
                        mask |= Mask(1) << i;
                }
                m = mask;
            }};
}

} // namespace

BlockFormMapping::BlockFormMapping(TfrmGPRS1 &form, FormRules &rules, const DeviceInfo &device)
    : m_form(form), m_rules(rules), m_device(device)
{
}

QList<MappedField> BlockFormMapping::fields01(Block01 &v) const
{
    TfrmGPRS1 &f = m_form;
    return {
        item(v.workMode, f.rgTryb),
        text(v.pin, f.edPIN),
        text(v.apn, f.edAPN),
        text(v.apnUser, f.edUser),
        text(v.apnPassword, f.edPass),
        flag(v.ping, f.cbPing),
        text(v.pingAddress, f.edPINGIP),
        flag(v.reservePing, f.cbPing_rez),
        text(v.reservePingAddress, f.edPINGIP_rez),
        number(v.pingTimeout, f.edPINGTimeout, 4),
        number(v.pingTries, f.edPINGTrials, 1),
        number(v.pingInterval, f.edPINGDelay, 2),
        flag(v.remoteConfig, f.cbRemoteConfig),
        text(v.remotePassword, f.edRemotePassword),
        number(v.loginRetryTime, f.edLogTime, 4),
        number(v.loginTries, f.edLogTries, 1),
    };
}

// Both layouts of block 2 use this list, so they share the same window and restart controls.
QList<MappedField> BlockFormMapping::windowFields(CsdWindowAndRestart &c) const
{
    TfrmGPRS1 &f = m_form;
    return {
        number(c.startHour, f.edStartCSDHour, 2),
        number(c.startMinute, f.edStartCSDMinute, 2),
        number(c.endHour, f.edEndCSDHour, 2),
        number(c.endMinute, f.edEndCSDMinute, 2),
        flag(c.restart, f.cbMakeRestart),
        number(c.restartHour, f.edRestartHour, 2),
        number(c.restartMinute, f.edRestartMinute, 2),
    };
}

// Without withRestartNumbers the list ends before the second restart, the prefix and the three
// phone numbers, so showing it leaves those controls alone.
QList<MappedField> BlockFormMapping::fields02(Block02Roru &v, bool withRestartNumbers) const
{
    TfrmGPRS1 &f = m_form;
    // The repeat interval: 0 is once a day; other values select their item of the list, which
    // may have none for them.
    const MappedField interval{
        &v.pulseInterval,
        {f.edPulseRepeatInterval, f.rgPulseMode},
        [&v, &f] {
            // The radio group tells daily from repeated, the list gives the interval. With 0 both
            // go to their first item; with 6 the group goes to its second item and the list to the
            // entry reading "6". findText() gives -1 when there is no such entry, which clears the
            // selection.
            f.rgPulseMode->setItemIndex(v.pulseInterval == 0 ? 0 : 1);
            f.edPulseRepeatInterval->setCurrentIndex(
                v.pulseInterval == 0 ? 0
                                     : f.edPulseRepeatInterval->findText(QString::number(v.pulseInterval)));
        },
        [&v, &f] {
            // The first radio item wins over whatever the list shows; the list text counts only in
            // repeat mode.
            v.pulseInterval = f.rgPulseMode->itemIndex() == 0
                                  ? 0
                                  : decimalValue(f.edPulseRepeatInterval->currentText()).value_or(-1);
        }};
    QList<MappedField> out = {
        flag(v.timeServer, f.cbGetTime),
        text(v.timeServerAddress, f.edGetTimeIP),
        number(v.timeServerPort, f.edGetTimePort, 2),
        number(v.timeSyncInterval, f.edGetTimeInterval, 1),
        flag(v.pulses, f.cbPulseSynch),
        number(v.pulseLength, f.edPulseLength, 1),
        secondItem(v.pulsePositive, f.rgPulseType),
        number(v.pulseHour, f.edFirstPulseHour, 2),
        interval,
    };
    out << windowFields(v.window);
    out << secondItem(v.ntp, f.rgTimeServer);
    if (!withRestartNumbers)
        return out;
    out << flag(v.restart2, f.cbMakeRestart2) << number(v.restart2Hour, f.edRestartHour2, 2)
        << number(v.restart2Minute, f.edRestartMinute2, 2) << text(v.prefix, f.edPrefix);
    // Row i pairs the check box and the phone edit of clips[i]; the order here must follow the
    // order of the numbers in the block value.
    const std::array<std::pair<QCheckBox *, QLineEdit *>, 3> clips = {
        {{f.cbAllowRestart1, f.edRestartPhone1},
         {f.cbAllowRestart2, f.edRestartPhone2},
         {f.cbAllowRestart3, f.edRestartPhone3}}};
    for (std::size_t i = 0; i < clips.size(); ++i)
        out << text(v.clips[i].number, clips[i].second) << flag(v.clips[i].allowed, clips[i].first);
    return out;
}

QList<MappedField> BlockFormMapping::fields02(Block02Compact &v) const
{
    TfrmGPRS1 &f = m_form;
    // Set when the byte read said on or off; left as it is otherwise.
    const MappedField meterClock{&v.setMeterClock,
                                 {f.cbPulseSynch13},
                                 [&v, &f] {
                                     // An empty optional leaves the check box as it was. Taking
                                     // always stores the box's state, so the optional is set after
                                     // any take.
                                     if (v.setMeterClock)
                                         f.cbPulseSynch13->setChecked(*v.setMeterClock);
                                 },
                                 [&v, &f] { v.setMeterClock = f.cbPulseSynch13->isChecked(); }};
    QList<MappedField> out = {
        text(v.timeServerAddress, f.edGetTimeIP13),
        number(v.timeServerPort, f.edGetTimePort13, 2),
        number(v.timeSyncInterval, f.edGetTimeInterval13, 1),
        item(v.timeSource, f.rgTimeGet),
        meterClock,
        number(v.meterClockHour, f.edFirstPulseHour13, 2),
    };
    return out << windowFields(v.window);
}

QList<MappedField> BlockFormMapping::portFields(PortSetting &p, int port) const
{
    TfrmGPRS1 &f = m_form;
    // Port 1 selects the first set of controls; any other number selects the second.
    const bool one = port == 1;
    QComboBox *speed = one ? f.cbSpeedNr1 : f.cbSpeedNr2;
    QComboBox *frame = one ? f.cbDataBitsNr1 : f.cbDataBitsNr2;
    // A local reference lets the closure below capture the device itself instead of this mapping
    // object.
    const DeviceInfo &device = m_device;
    // A speed code whose rate the list does not show selects nothing and stays as read until
    // a rate is chosen.
    const MappedField speedField{&p.speedCode,
                                 {speed},
                                 [&p, speed, port, &device] {
                                     const std::optional<QString> rate =
                                         shownRateOfSpeedCode(p.speedCode, port, device);
                                     // A code without a known rate and a rate missing from the
                                     // list both end at index -1, which the take below treats as
                                     // "keep the code read".
                                     speed->setCurrentIndex(rate ? speed->findText(*rate) : -1);
                                 },
                                 [&p, speed] {
                                     if (speed->currentIndex() >= 0)
                                         p.speedCode = speedCodeOfRate(speed->currentText());
                                 }};
    // The frame is stored as the list index itself, so reordering the items of the list would
    // change the value written.
    const MappedField frameField{&p.frame,
                                 {frame},
                                 [&p, frame] { frame->setCurrentIndex(p.frame); },
                                 [&p, frame] { p.frame = frame->currentIndex(); }};
    return {
        number(p.tcpPort, one ? f.edTCPPortNr1 : f.edTCPPortNr2, 2),
        flag(p.on, one ? f.cbCLOActive : f.cbRS485Active),
        frameField,
        speedField,
        flag(p.csd, one ? f.cbCLOCSDActive : f.cbRS485CSDActive),
    };
}

QList<MappedField> BlockFormMapping::fields03(Block03 &v) const
{
    TfrmGPRS1 &f = m_form;
    QList<MappedField> out = {number(v.ownPort, f.edOwnHTTPPort, 2)};
    // Only the Roru layout maps port 1. In the other layout its controls are neither shown nor
    // taken, and its member keeps its value.
    if (blockLayoutOf(m_device) == BlockLayout::Roru)
        out << portFields(v.port1, 1);
    out << portFields(v.port2, 2);
    out << number(v.packetSize, f.edPacketSizeNr1, 2) << number(v.packetTimeout, f.edPacketTimeoutNr1, 2);
    return out;
}

QList<MappedField> BlockFormMapping::fields04(Block04 &v) const
{
    TfrmGPRS1 &f = m_form;
    return {
        days(v.monthDays, f.clbSchedulerMonthDays, MonthDayCount),
        days(v.weekDays, f.clbSchedulerWeekDays, WeekDayCount),
        number(v.startHour, f.edSchedulerStartHour, 2),
        number(v.startMinute, f.edSchedulerStartMinute, 2),
        number(v.intervalMinutes, f.edSchedulerInterval, 1),
    };
}

// Chooses by block and layout. For blocks 1 to 4 the default case is block 4, so callers must stay
// within that range.
QList<MappedField> BlockFormMapping::fields(int block, ConfigBlocks &values) const
{
    // An empty list makes a block the device does not have do nothing when shown or taken, and
    // gives it no controls.
    if (!hasConfigBlock(block, m_device))
        return {};
    const bool roru = blockLayoutOf(m_device) == BlockLayout::Roru;
    switch (block) {
    case 1: return fields01(values.b01);
    case 2: return roru ? fields02(values.b02Roru, true) : fields02(values.b02Compact);
    case 3: return fields03(values.b03);
    default: return fields04(values.b04);
    }
}

// Needs a decoded value. The order matters: the port controls are prepared first, the values are
// set next, and the rules run last because they work on the state of the controls.
void BlockFormMapping::show(int block, ConfigBlocks &values)
{
    // Below firmware 1.04 the restart numbers are not read: their controls keep what they show,
    // and a write sends that.
    const bool olderRoru = block == 2 && blockLayoutOf(m_device) == BlockLayout::Roru &&
                           !values.b02Roru.olderFirmwareTail.isEmpty();
    const QList<MappedField> list = olderRoru ? fields02(values.b02Roru, false) : fields(block, values);
    beforeShowing(block);
    {
        // No rule runs while the controls are set one by one.
        std::vector<std::unique_ptr<QSignalBlocker>> quiet;
        // All blockers are in place before the first value is set, since one field may set two
        // controls. A check box or radio group that a field sets must therefore be in its controls
        // list, or its signals would get through. Edits, combo boxes and check lists are not
        // blocked.
        for (const MappedField &m : list) {
            for (QWidget *c : m.controls) {
                if (qobject_cast<QCheckBox *>(c) || qobject_cast<platform::RadioGroup *>(c))
                    quiet.push_back(std::make_unique<QSignalBlocker>(c));
            }
        }
        for (const MappedField &m : list)
            m.show();
    }
    // The blockers ended with the scope above, so signals caused by the rules themselves are
    // delivered again.
    runRules(block, values);
}

// Uses the full list even for an older module. Clearing the tail also means that later checks of
// it treat the value as one with restart numbers.
void BlockFormMapping::take(int block, ConfigBlocks &values) const
{
    for (const MappedField &m : fields(block, values))
        m.take();
    // The window writes what it shows, whatever the firmware read.
    if (block == 2)
        values.b02Roru.olderFirmwareTail.clear();
}

// Matches by address, so field must point into the very object passed as values; a member of a
// copy would find nothing. For a field with several controls the first one listed is given, which
// makes the interval list, not its radio group, the control named for a bad pulse interval.
QWidget *BlockFormMapping::controlOf(int block, ConfigBlocks &values, const void *field) const
{
    for (const MappedField &m : fields(block, values)) {
        if (m.field == field)
            return m.controls.value(0);
    }
    return nullptr;
}

QList<QWidget *> BlockFormMapping::controls(int block) const
{
    // The lists need some value to refer to. Only their controls are read here and no closure is
    // called, so a default value is enough and nothing in the window changes.
    ConfigBlocks scratch;
    QList<QWidget *> out;
    for (const MappedField &m : fields(block, scratch))
        out << m.controls;
    return out;
}

// Only block 3 needs this. Each device branch sets the state again in full for the controls it
// names, since the window may still show what another device kind left. It runs before the rules,
// so they can still override it.
void BlockFormMapping::beforeShowing(int block)
{
    TfrmGPRS1 &f = m_form;
    if (block != 3)
        return;
    if (m_device.IsKXms) {
        // Shown again after a KXqm, which has no switch for this port.
        f.cbRS485Active->setVisible(true);
        f.cbDataBitsNr2->setEnabled(true);
    } else if (m_device.IsKXqm) {
        f.cbRS485Active->setVisible(false);
        f.cbRS485CSDActive->setVisible(false);
        f.cbDataBitsNr2->setEnabled(true);
    } else {
        // The IrDA port's character frame is fixed.
        f.cbRS485Active->setVisible(true);
        f.cbDataBitsNr2->setEnabled(false);
    }
}

// Calls the form's click handlers directly, because the blocked signals did not. Every layout
// other than Roru takes the compact branch.
void BlockFormMapping::runRules(int block, const ConfigBlocks &values)
{
    TfrmGPRS1 &f = m_form;
    FormRules &r = m_rules;
    const bool roru = blockLayoutOf(m_device) == BlockLayout::Roru;
    switch (block) {
    case 1:
        r.cbPing_rezClick();
        r.cbPingClick();
        r.cbRemoteConfigClick();
        break;
    case 2:
        if (roru) {
            r.cbGetTimeClick();
            r.cbPulseSynchClick();
            r.cbMakeRestartClick();
            // With a tail present, the second restart and the phone numbers were not shown from
            // this block, so their rules are not run either.
            if (values.b02Roru.olderFirmwareTail.isEmpty()) {
                r.cbMakeRestart2Click();
                for (int n = 1; n <= 3; ++n)
                    r.cbAllowRestartClick(n);
            }
        } else {
            r.cbPulseSynch13Click();
            r.cbMakeRestartClick();
            r.rgTimeGetClick();
            // Firmware 10.00 has no NTP time source.
            const bool ntp = m_device.Firmware > FirmwareWithoutNtp;
            // Moves the selection away from NTP before that item is disabled, so a disabled item
            // is not left selected. A Firmware of 1000 disables it, 1001 enables it.
            if (!ntp && f.rgTimeGet->itemIndex() == Block02Compact::NtpServer)
                f.rgTimeGet->setItemIndex(Block02Compact::HttpServer);
            f.rgTimeGet->setItemEnabled(Block02Compact::NtpServer, ntp);
        }
        break;
    case 3:
        // The last of the basic blocks: the visibility of the whole configuration view.
        if (roru)
            r.cbCLOActiveClick();
        r.cbRS485ActiveClick();
        r.cbPing_rezClick();
        r.cbPingClick();
        r.cbRemoteConfigClick();
        r.cbMakeRestartClick();
        if (roru) {
            r.cbPulseSynchClick();
            r.cbGetTimeClick();
        } else {
            r.cbPulseSynch13Click();
        }
        // Runs after the other rules, so what it sets for the work mode is not overwritten by
        // them.
        r.rgTrybClick();
        break;
    // Block 4 has no rules to run.
    default: break;
    }
}

} // namespace kxcfg
