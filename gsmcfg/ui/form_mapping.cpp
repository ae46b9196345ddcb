/*
 * Converts between the module's records and the controls of the parameter pages, and lists stored
 * values that the form could not show or give back unchanged. Plain fields pass through show() and
 * collect(), driven by the formFields() table; fields that hang on other controls are mapped by
 * hand after that pass. Loading checks the records first, then fills the form even when something
 * has to fall back to its preset. Saving walks the protocol's write steps, fills one record per
 * writable block and stops at the first refusal. Refusals go through fail(), which either reports
 * them or hands the text to collectQuietly().
 */
#include "form_mapping.h"

#include "edits.h"
#include "form_fields.h"
#include "gsmcfg/protocol/gsm_log.h"
#include "parameter_pages.h"
#include "platform/dialogs.h"
#include "platform/widgets/radio_group.h"
#include "spin_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimeEdit>

namespace gsm {

namespace {

// 23:59 is the last time accepted; 24:00 fails on the hour.
bool isTime(int hour, int minute)
{
    return hour <= 23 && minute <= 59;
}

// Checks no range, because the messages quote bad times as they are stored: 25 and 7 give "25:07".
QString timeText(int hour, int minute)
{
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

// QTimeEdit ignores an invalid QTime, so without the fallback the control would go on showing the
// time it had before.
void showTime(QTimeEdit *edit, int hour, int minute, QTime preset)
{
    edit->setTime(isTime(hour, minute) ? QTime(hour, minute, 0) : preset);
}

bool unsetAddress(const QString &text)
{
    return text.trimmed().isEmpty() || text.trimmed() == QLatin1String("0.0.0.0");
}

// Lets FormToConfig queue steps whose block is not written from the form without trying to collect
// a record for them.
bool isWritable(quint8 block)
{
    return std::find(writableBlocks.begin(), writableBlocks.end(), block) != writableBlocks.end();
}

// A value of 12 with limits 1 and 10 reads "name (12, dozwolone 1..10)".
QString outOfRange(const QString &name, int value, int min, int max)
{
    return QStringLiteral("%1 (%2, dozwolone %3..%4)").arg(name).arg(value).arg(min).arg(max);
}

} // namespace

void GsmFormMapping::fail(const QString &text) const
{
    // While m_refusal is set the text is only stored there: no log line and no dialog. The method
    // can still be const because it changes the string pointed to, not the member.
    if (m_refusal) {
        *m_refusal = text;
        return;
    }
    writeGsmLog(m_build, QStringLiteral("Formularz"), logLine(text));
    platform::dialogs().notify(text, platform::MsgKind::Error, m_title);
}

// ---------------------------------------------------------------------------------------------
// Fields by their kind

void GsmFormMapping::show(const FormField &f, GsmRecords &r, bool short102)
{
    QWidget *w = m_pages.fieldControl(f);
    // The finder returns a pointer into r, so the reference stays usable only as long as those
    // records live.
    const FieldRef at = f.at(r, short102);
    const bool kept = !std::holds_alternative<std::monostate>(at); // else the control's preset
    // numberOf is reached for text fields as well, although the text cases ignore the result, so
    // it has to accept a FieldRef that holds a QByteArray.
    const int value = kept ? numberOf(at) : f.presetIn(m_build);
    switch (f.control) {
    case Control::Text:
    case Control::Digits:
    case Control::Password:
        // The casts in this switch are unchecked: the widget the pages made for a field must match
        // the table's control kind, and the three text kinds must all derive from QLineEdit.
        static_cast<QLineEdit *>(w)->setText(kept ? fieldEditText(*textOf(at))
                                                  : QString::fromUtf8(f.presetText));
        break;
    case Control::Spin: static_cast<TSpinEdit *>(w)->setValue(value); break;
    // A stored 2 shows as unchecked and would be collected as 0, which is why outOfRangeFields
    // reports a check outside 0..1.
    case Control::Check: static_cast<QCheckBox *>(w)->setChecked(value == 1); break;
    case Control::Radio: static_cast<platform::RadioGroup *>(w)->setItemIndex(value); break;
    case Control::Numbers: {
        auto *c = static_cast<QComboBox *>(w);
        // The preset of this kind is an index, not a number, so an absent field skips the search
        // and goes straight to it. With items 5, 10 and 20, a stored 10 selects index 1, while a
        // stored 7 is not found and selects the preset's index.
        const int i = kept ? c->findText(QString::number(value)) : -1;
        c->setCurrentIndex(i >= 0 ? i : f.presetIn(m_build));
        break;
    }
    case Control::Steps: {
        const int i = kept ? f.stepIndex(value) : -1;
        static_cast<QComboBox *>(w)->setCurrentIndex(i >= 0 ? i : f.presetIn(m_build));
        break;
    }
    case Control::Time:
        // minuteAt is nullptr by default, so a Time entry in the table has to set it; it is called
        // here without a test.
        showTime(static_cast<QTimeEdit *>(w), value, kept ? numberOf(f.minuteAt(r, short102)) : 0,
                 f.presetTime);
        break;
    }
}

void GsmFormMapping::collect(const FormField &f, GsmRecords &r, bool short102)
{
    const FieldRef at = f.at(r, short102);
    // Skipped fields leave the record's bytes as the caller passed them in.
    if (f.readOnly || std::holds_alternative<std::monostate>(at))
        return;
    QWidget *w = m_pages.fieldControl(f);
    switch (f.control) {
    case Control::Text:
    case Control::Digits: setFieldText(*textOf(at), static_cast<QLineEdit *>(w)->text()); break;
    case Control::Password: {
        QString text = static_cast<QLineEdit *>(w)->text();
        // leftJustified fills on the right and does not cut a longer text: "12" with width 4 and
        // padding '0' is stored as "1200".
        if (f.padding)
            text = text.leftJustified(f.width, QLatin1Char(f.padding));
        setFieldText(*textOf(at), text);
        break;
    }
    case Control::Spin: setNumber(at, static_cast<TSpinEdit *>(w)->value()); break;
    case Control::Check: setNumber(at, static_cast<QCheckBox *>(w)->isChecked() ? 1 : 0); break;
    case Control::Radio:
        // A negative index means that nothing is chosen; it is stored as the first item. Steps
        // below does the same.
        setNumber(at, std::max(0, static_cast<platform::RadioGroup *>(w)->itemIndex()));
        break;
    case Control::Numbers:
        // toUInt gives 0 when the current text is not a number, for example when no item is
        // selected.
        setNumber(at, static_cast<int>(static_cast<QComboBox *>(w)->currentText().toUInt()));
        break;
    case Control::Steps:
        // The inverse of stepIndex: with offset 0 and step 15, index 2 writes 30.
        setNumber(at, f.offset + std::max(0, static_cast<QComboBox *>(w)->currentIndex()) * f.step);
        break;
    case Control::Time: {
        const QTime t = static_cast<QTimeEdit *>(w)->time();
        setNumber(at, t.hour());
        setNumber(f.minuteAt(r, short102), t.minute());
        break;
    }
    }
}

// ---------------------------------------------------------------------------------------------
// Checks

QStringList GsmFormMapping::unshowableFields(const GsmRecords &records) const
{
    // The finders take non-const records, so the check works on a copy; nothing is written to it.
    GsmRecords r = records;
    QStringList out;
    // The schedule's hour and minute count only while the mode is monthly or daily, so leftovers
    // under another mode are not reported. The formField result is dereferenced untested, so the
    // table must keep an entry named dtpSchedulerTime.
    const TGSMHarm &h = r.FGSMHarm;
    if ((h.Mode == SmsSchedule::Monthly || h.Mode == SmsSchedule::Daily) && !isTime(h.Hour, h.Minute))
        out << QStringLiteral("%1 (%2)").arg(formField(QStringLiteral("dtpSchedulerTime"))->reportedName(),
                                             timeText(h.Hour, h.Minute));
    // The times, then the offsets from UTC.
    for (const Control kind : {Control::Time, Control::Steps}) {
        // The table is walked once per kind so that the times come before the offsets in the list.
        for (const FormField &f : formFields()) {
            if (f.control != kind || f.handling == Handling::Own || !f.inBuild(m_build))
                continue;
            const int value = numberOf(f.at(r, false));
            if (kind == Control::Time) {
                const int minute = numberOf(f.minuteAt(r, false));
                if (!isTime(value, minute))
                    out << QStringLiteral("%1 (%2)").arg(f.reportedName(), timeText(value, minute));
            } else if (f.stepIndex(value) < 0) {
                // Only values outside the list get here; one that falls between two items has an
                // index and passes.
                out << QStringLiteral("%1 (%2)").arg(f.reportedName()).arg(value);
            }
        }
    }
    return out;
}

QStringList GsmFormMapping::outOfRangeFields(const GsmRecords &records, int fwVersion) const
{
    GsmRecords r = records;
    // Selects the configuration layout to read, by the same rule as ConfigToForm and collect, so
    // fwVersion must be the one the records belong to.
    const bool short102 = usesConfig102(m_build, fwVersion);
    QStringList out;
    // The limits are passed separately from the field because some kinds derive them: a radio
    // group with 3 items allows 0..2.
    const auto range = [&](const FormField &f, int value, int min, int max) {
        if (value < min || value > max)
            out << outOfRange(f.reportedName(), value, min, max);
    };
    // Reports a value with any bit outside the mask. For 0x13 and mask 0x0F the bit 0x10 remains,
    // and the text reads "(0x13, dozwolone bity 0x0f)".
    const auto flags = [&](const QString &label, int value, int mask) {
        if (value & ~mask)
            out << QStringLiteral("%1 (0x%2, dozwolone bity 0x%3)")
                       .arg(label)
                       .arg(value, 2, 16, QLatin1Char('0'))
                       .arg(mask, 2, 16, QLatin1Char('0'));
    };
    // Going block by block groups the result by record and leaves blocks that are never written
    // out of the check.
    for (const quint8 block : writableBlocks) {
        // the fields checked by their kind, in the order of the record
        for (const FormField &f : formFields()) {
            // OwnMapping fields stay in, since just their mapping is special. A field that the
            // chosen layout lacks has no value to check.
            const FieldRef at = f.at(r, short102);
            if (f.block != block || f.handling == Handling::Own || !f.inBuild(m_build) ||
                std::holds_alternative<std::monostate>(at))
                continue;
            const int value = numberOf(at);
            switch (f.control) {
            case Control::Spin: range(f, value, f.minimum, f.maximum); break;
            case Control::Check: range(f, value, 0, 1); break;
            case Control::Radio: range(f, value, 0, static_cast<int>(f.items.size()) - 1); break;
            case Control::Numbers:
                // Compares decimal text with the items, the same match show() uses, so a number
                // reported here is one the form would replace with its preset.
                if (!f.items.contains(QString::number(value)))
                    out << QStringLiteral("%1 (%2, dozwolone %3)")
                               .arg(f.reportedName())
                               .arg(value)
                               .arg(f.items.join(QStringLiteral(", ")));
                break;
            default: break; // texts take any bytes; times and offsets are checked as shown
            }
        }
        // the fields that depend on others
        switch (block) {
        case blkHarm:
            // Daily is taken as the highest valid mode, so the order of the SmsSchedule values
            // matters here.
            if (r.FGSMHarm.Mode > SmsSchedule::Daily)
                out << outOfRange(QStringLiteral("Harmonogram wysyłania SMS, tryb"), r.FGSMHarm.Mode,
                                  SmsSchedule::Off, SmsSchedule::Daily);
            // The stored day is shown for a monthly schedule only, so in other modes it is not
            // checked.
            if (r.FGSMHarm.Mode == SmsSchedule::Monthly) {
                const FormField &day = *formField(QStringLiteral("seSchedulerDay"));
                range(day, r.FGSMHarm.Day, day.minimum, day.maximum);
            }
            break;
        case blkPhonebook:
            // Mask 0x0F covers the four permission boxes of a phone row; the address rows below
            // have two boxes, hence 0x03. A new box needs its bit here as well as in ConfigToForm
            // and in the collecting method.
            for (int i = 0; i < GsmParameterPages::phoneRows; ++i)
                flags(QStringLiteral("Książka telefoniczna, pozycja %1, uprawnienia").arg(i + 1),
                      r.FGSMPhonebook.Entries[static_cast<size_t>(i)].Flags, 0x0F);
            break;
        case blkIPBook:
            for (int i = 0; i < GsmParameterPages::ipRows; ++i)
                flags(QStringLiteral("Książka adresowa, pozycja %1, uprawnienia").arg(i + 1),
                      r.FGSMIPBook.Entries[static_cast<size_t>(i)].Flags, 0x03);
            break;
        case blkPeriod: {
            // 0 switches the sending off
            const FormField &rest = *formField(QStringLiteral("speRESTInterval"));
            if (r.FGSMPeriod.RESTInterval != 0)
                range(rest, r.FGSMPeriod.RESTInterval, rest.minimum, rest.maximum);
            break;
        }
        default: break;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Records to form

bool GsmFormMapping::ConfigToForm(const GsmRecords &records, int fwVersion, QString *error)
{
    GsmParameterPages &p = m_pages;
    GsmRecords r = records;
    // Taken before the controls are touched, but used only for the result at the end: the form is
    // filled either way.
    const QStringList unshowable = unshowableFields(r);
    const bool short102 = usesConfig102(m_build, fwVersion);

    // The fields shown by their kind, then those that depend on other controls, in this order.
    for (const FormField &f : formFields()) {
        // Fields marked OwnMapping or Own are left out here and set by hand below.
        if (f.handling == Handling::ByKind && f.inBuild(m_build))
            show(f, r, short102);
    }

    // 1. the SMS centre: its switch shows whether a number is set
    p.cbSMSCenterNumberActive->setChecked(!p.edSMSCenterNumber->text().trimmed().isEmpty());
    // setChecked does not emit clicked(), so the click handlers in this method are called by hand
    // after their switches are set.
    p.cbSMSCenterNumberActiveClick();

    // 3. the SMS schedule
    const TGSMHarm &h = r.FGSMHarm;
    // A mode that is neither off, monthly nor daily matches no branch and leaves the schedule's
    // switch, day and time as they were; outOfRangeFields names such a mode.
    if (h.Mode == SmsSchedule::Off) {
        p.cbSMSSchedulerActive->setChecked(false);
    } else if (h.Mode == SmsSchedule::Monthly || h.Mode == SmsSchedule::Daily) {
        const bool monthly = h.Mode == SmsSchedule::Monthly;
        p.cbSMSSchedulerActive->setChecked(true);
        (monthly ? p.rbSMSSchedulerMonthly : p.rbSMSSchedulerDaily)->setChecked(true);
        // A daily schedule has no day of its own; 1 is also what collect() stores for it.
        p.seSchedulerDay->setValue(monthly ? h.Day : 1);
        showTime(p.dtpSchedulerTime, h.Hour, h.Minute, GsmParameterPages::schedulerTimePreset());
    }
    p.rbSMSSchedulerMonthlyClick();

    // 4. network control (its interval and tries are shown above)
    const TGSMPING &ping = r.FGSMPING;
    // Exactly 1 means on; another value is shown as off.
    if (ping.Enabled == 1) {
        p.cbActiveNetworkControl1->setChecked(true);
        p.edIPNetworkControl1->setText(fieldEditText(ping.PrimaryIP));
        p.edIPNetworkControl2->setText(fieldEditText(ping.SecondaryIP));
        // The primary address decides: when it is unset, control is shown as off although the
        // record says enabled, and a secondary address counts only beside a primary one.
        if (unsetAddress(p.edIPNetworkControl1->text()))
            p.cbActiveNetworkControl1->setChecked(false);
        else
            p.cbActiveNetworkControl2->setChecked(!unsetAddress(p.edIPNetworkControl2->text()));
    } else {
        p.cbActiveNetworkControl1->setChecked(false);
    }
    p.cbActiveNetworkControl1Click();
    p.cbActiveNetworkControl2Click();

    // 5. phone book
    for (int i = 0; i < GsmParameterPages::phoneRows; ++i) {
        const TGSMPhonebookEntry &e = r.FGSMPhonebook.Entries[static_cast<size_t>(i)];
        // These bits must match the ones collectPhonebook packs. Flags of 0x05 check the data and
        // latch boxes.
        p.cbPhoneData[i]->setChecked(e.Flags & 0x01);
        p.cbPhoneScheduler[i]->setChecked(e.Flags & 0x02);
        p.cbPhoneLatch[i]->setChecked(e.Flags & 0x04);
        p.cbPhoneRestart[i]->setChecked(e.Flags & 0x08);
        const QString prefix = fieldEditText(e.Phone.Area), number = fieldEditText(e.Phone.Number);
        // A row is active only when prefix and number are both present; with one of them missing,
        // both edits are cleared. The permission boxes above are shown in either case.
        if (!prefix.trimmed().isEmpty() && !number.trimmed().isEmpty()) {
            p.cbPhoneActive[i]->setChecked(true);
            p.edPhonePrefix[i]->setText(prefix);
            p.edPhoneNumber[i]->setText(number);
        } else {
            p.cbPhoneActive[i]->setChecked(false);
            p.edPhonePrefix[i]->clear();
            p.edPhoneNumber[i]->clear();
        }
        // The row handlers count from 1, the arrays from 0.
        p.cbPhoneActive1Click(i + 1);
    }

    // 6. address book (its switch is shown above)
    for (int i = 0; i < GsmParameterPages::ipRows; ++i) {
        const TGSMIPBookEntry &e = r.FGSMIPBook.Entries[static_cast<size_t>(i)];
        p.cbActiveIPRead[i]->setChecked(e.Flags & 0x01);
        p.cbActiveIPConfig[i]->setChecked(e.Flags & 0x02);
        const bool set = std::any_of(e.Address.begin(), e.Address.end(), [](quint8 o) { return o != 0; });
        p.cbIPActive[i]->setChecked(set);
        p.edActiveIP[i]->setOctets(set ? e.Address : std::array<quint8, 4>{});
        p.cbIPActive1Click(i + 1);
    }
    p.cbEnableFirewallClick();

    // 7. sending to the NUR server: 0 is off
    p.speRESTInterval->setValue(r.FGSMPeriod.RESTInterval);
    p.chbRESTInterval->setChecked(r.FGSMPeriod.RESTInterval != 0);
    p.chbRESTIntervalClick();

    if (unshowable.isEmpty())
        return true;
    // error may be null. On success it is left untouched, so callers should go by the returned
    // value.
    if (error) {
        *error = QStringLiteral("Konfiguracja zawiera wartości, których nie można pokazać:\r\n%1\r\n"
                                "W tych polach pokazano wartości domyślne.")
                     .arg(unshowable.join(QStringLiteral("\r\n")));
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Form to records

bool GsmFormMapping::FormToConfig(GsmRecords &r, int fwVersion, QList<TMachineState> &states)
{
    // The protocol decides which steps a write takes and in which order; each record is filled
    // once its step has been queued.
    for (const TMachineState step : configWriteSteps(m_pages.cbClearLog->isChecked())) {
        // Queued before collecting, so after a refusal the last entry in states is the step whose
        // record was refused.
        states.append(step);
        const quint8 block = blockOfState(step);
        if (isWritable(block) && !collect(block, r, fwVersion))
            return false;
    }
    return true;
}

bool GsmFormMapping::collectQuietly(GsmRecords &r, int fwVersion, QString *why)
{
    QString refusal;
    // Points at a local string, so it must be reset before returning; otherwise the next fail()
    // would write to a destroyed object instead of showing its message.
    m_refusal = &refusal;
    // The steps are thrown away; this call needs only the records and the verdict.
    QList<TMachineState> steps;
    const bool collected = FormToConfig(r, fwVersion, steps);
    m_refusal = nullptr;
    // On success this stores an empty text, so an earlier reason does not linger in why.
    if (why)
        *why = refusal;
    return collected;
}

bool GsmFormMapping::collect(quint8 block, GsmRecords &r, int fwVersion)
{
    GsmParameterPages &p = m_pages;
    const bool short102 = usesConfig102(m_build, fwVersion);
    // The fields collected by their kind, then those that depend on other controls.
    for (const FormField &f : formFields()) {
        // Runs before the switch, so the hand-written cases below have the last word on their
        // record.
        if (f.block == block && f.handling == Handling::ByKind && f.inBuild(m_build))
            collect(f, r, short102);
    }
    switch (block) {
    case blkHarm: {
        const QTime at = p.dtpSchedulerTime->time();
        // The members are mode, day, hour and minute. Off stores fixed values, so leftovers in the
        // schedule's controls do not make two switched-off configurations differ; a daily schedule
        // at 14:30 becomes {Daily, 1, 14, 30}.
        if (!p.cbSMSSchedulerActive->isChecked())
            r.FGSMHarm = {SmsSchedule::Off, 1, 1, 0};
        else if (p.rbSMSSchedulerMonthly->isChecked())
            r.FGSMHarm = {SmsSchedule::Monthly, static_cast<quint8>(p.seSchedulerDay->value()),
                          static_cast<quint8>(at.hour()), static_cast<quint8>(at.minute())};
        else
            r.FGSMHarm = {SmsSchedule::Daily, 1, static_cast<quint8>(at.hour()),
                          static_cast<quint8>(at.minute())};
        return true;
    }
    case blkPING: {
        TGSMPING &ping = r.FGSMPING;
        // Switching control off also empties both addresses, and the secondary is kept only when
        // its own switch is on too.
        ping.Enabled = p.cbActiveNetworkControl1->isChecked() ? 1 : 0;
        setFieldText(ping.PrimaryIP, ping.Enabled ? p.edIPNetworkControl1->text() : QString());
        setFieldText(ping.SecondaryIP, ping.Enabled && p.cbActiveNetworkControl2->isChecked()
                                           ? p.edIPNetworkControl2->text()
                                           : QString());
        return true;
    }
    case blkPhonebook: return collectPhonebook(r.FGSMPhonebook);
    case blkIPBook: return collectAddressBook(r.FGSMIPBook);
    case blkPeriod:
        r.FGSMPeriod.RESTInterval =
            p.chbRESTInterval->isChecked() ? static_cast<quint16>(p.speRESTInterval->value()) : 0;
        return true;
    // Blocks without a case are complete once the table pass has run.
    default: return true;
    }
}

bool GsmFormMapping::collectPhonebook(TGSMPhonebook &book)
{
    GsmParameterPages &p = m_pages;
    for (int i = 0; i < GsmParameterPages::phoneRows; ++i) {
        TGSMPhonebookEntry &e = book.Entries[static_cast<size_t>(i)];
        // Packed even for an inactive row, so its permissions survive although its number is
        // emptied. Data and restart together give 1 | 8 = 9.
        e.Flags = static_cast<quint8>(
            (p.cbPhoneData[i]->isChecked() ? 1 : 0) | (p.cbPhoneScheduler[i]->isChecked() ? 2 : 0) |
            (p.cbPhoneLatch[i]->isChecked() ? 4 : 0) | (p.cbPhoneRestart[i]->isChecked() ? 8 : 0));
        const bool active = p.cbPhoneActive[i]->isChecked();
        setFieldText(e.Phone.Area, active ? p.edPhonePrefix[i]->text() : QString());
        setFieldText(e.Phone.Number, active ? p.edPhoneNumber[i]->text() : QString());
    }

    // No number twice.
    const auto &entries = book.Entries;
    // Runs after the whole book has been filled, so a refusal leaves the new entries in the
    // record. Rows without a number are skipped, otherwise two unused rows would count as
    // duplicates.
    for (size_t u = 0; u < entries.size(); ++u) {
        if (fieldText(entries[u].Phone.Number).isEmpty())
            continue;
        for (size_t w = 0; w < entries.size(); ++w) {
            // Prefix and number must both match; the same number under different prefixes is
            // allowed.
            if (w != u && fieldEditText(entries[u].Phone.Area) == fieldEditText(entries[w].Phone.Area) &&
                fieldEditText(entries[u].Phone.Number) == fieldEditText(entries[w].Phone.Number)) {
                fail(QStringLiteral(
                    "W książce telefonicznej znajduje się ten sam numer telefonu w kilku pozycjach.\r\n"
                    "Operacja zostaje przerwana. Proszę przekonfigurować książkę telefoniczną."));
                return false;
            }
        }
    }
    return true;
}

bool GsmFormMapping::collectAddressBook(TGSMIPBook &book)
{
    GsmParameterPages &p = m_pages;
    const bool firewall = p.cbEnableFirewall->isChecked();
    // Holds just the addresses that take part in the duplicate check; other rows stay empty.
    std::array<std::optional<std::array<quint8, 4>>, GsmParameterPages::ipRows> addresses{};
    for (int i = 0; i < GsmParameterPages::ipRows; ++i) {
        TGSMIPBookEntry &e = book.Entries[static_cast<size_t>(i)];
        // Cleared before the firewall test, so with the firewall off the record ends up with no
        // flags and no addresses.
        e = TGSMIPBookEntry{};
        if (!firewall)
            continue;
        e.Flags = static_cast<quint8>((p.cbActiveIPRead[i]->isChecked() ? 1 : 0) |
                                      (p.cbActiveIPConfig[i]->isChecked() ? 2 : 0));
        const QString text = p.edActiveIP[i]->text();
        // The text of an inactive row is not parsed, so a half-typed address there does not block
        // saving. The row keeps its flags, with the address at 0.0.0.0.
        if (!p.cbIPActive[i]->isChecked() || text.trimmed().isEmpty())
            continue;
        std::array<quint8, 4> octets{};
        // A refusal here leaves the earlier rows filled, this row without an address and the later
        // rows as they came in.
        if (!IpAddressEdit::parse(text, &octets)) {
            fail(QStringLiteral(
                     "W książce adresowej w pozycji %1 wpisano \u201e%2\u201d, a to nie jest adres IP "
                     "(cztery liczby od 0 do 255 oddzielone kropkami).\r\n"
                     "Operacja zostaje przerwana. Proszę przekonfigurować książkę adresową.")
                     .arg(i + 1)
                     .arg(text.trimmed()));
            return false;
        }
        e.Address = octets;
        if (octets != std::array<quint8, 4>{})
            addresses[static_cast<size_t>(i)] = octets;
    }

    // No address twice (rows left at 0.0.0.0 are unset and never duplicates).
    for (size_t u = 0; u < addresses.size(); ++u) {
        for (size_t w = 0; w < addresses.size(); ++w) {
            // The test for a value is needed because two empty optionals compare equal, which
            // would make unset rows look like duplicates.
            if (w != u && addresses[u] && addresses[u] == addresses[w]) {
                fail(QStringLiteral("W książce adresowej znajduje się ten sam adres IP w kilku pozycjach.\r\n"
                                    "Operacja zostaje przerwana. Proszę przekonfigurować książkę adresową."));
                return false;
            }
        }
    }
    return true;
}

} // namespace gsm
