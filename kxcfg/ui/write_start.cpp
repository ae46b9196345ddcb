/*
 * Decides whether a configuration write may start, and tells the technician why when it may not.
 * prepare() runs the checks in a fixed order and stops at the first that fails; a failed check
 * goes through refuse(), which logs the reason, turns to the field concerned and shows the
 * message. The checks can also change the form: field rules are applied before the ports are
 * compared, and a hidden port may be renumbered. The answer about the report's device number stays
 * in m_reportNumber and m_numberGiven, from which linkLost() later tells how far the start had
 * got.
 */
#include "write_start.h"

#include "block_codecs.h"
#include "field_captions.h"
#include "field_rules.h"
#include "form_rules.h"
#include "kxcfg/blocks/device_info.h"
#include "kxcfg/blocks/text_table.h"
#include "kxcfg/link/kx_log.h"
#include "tfrm_gprs1.h"

#include "platform/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include "platform/widgets/radio_group.h"

namespace kxcfg {

namespace {

// Selects, in every page control around it, the page that holds the control.
void bringIntoView(QWidget *control)
{
    // Climbs through the parents to the window, so with page controls nested in one another the
    // right page is selected at each level, not just the innermost.
    for (QWidget *w = control->parentWidget(); w; w = w->parentWidget()) {
        if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (tabs->widget(i) == control || tabs->widget(i)->isAncestorOf(control))
                    tabs->setCurrentIndex(i);
            }
        }
    }
}

} // namespace

WriteStart::WriteStart(TfrmGPRS1 &form, FieldRules &fields, FormBlockCodecs &codecs, const DeviceInfo &device)
    : m_form(form), m_fields(fields), m_codecs(codecs), m_device(device)
{
}

// The caption alone names a field unless two or more of the written controls share it; then the
// group, the page or both are added to tell them apart.
QString WriteStart::named(const QWidget *control) const
{
    const QString caption = fieldCaption(control);
    const QList<QWidget *> written = m_codecs.writtenControls();
    const auto same = std::count_if(written.cbegin(), written.cend(),
                                    [&caption](const QWidget *w) { return fieldCaption(w) == caption; });
    QString out = QStringLiteral("„%1”").arg(caption);
    if (same < 2)
        return out;
    const FieldPlace where = fieldPlace(control, m_form.gbCfg);
    if (where.group && !where.place.isEmpty())
        out += QStringLiteral(" w grupie „%1”").arg(where.place);
    if (!where.page.isEmpty())
        out += QStringLiteral(" na zakładce „%1”").arg(where.page);
    return out;
}

// Builds the choices that reveal a hidden field into one sentence; empty when there are none to
// make. `*first` must be null on entry: it receives the control of the first step, where the
// technician has to begin.
QString WriteStart::howToShow(const QWidget *control, QWidget **first) const
{
    const QList<ShowingChoice> choices = m_form.rules().choicesShowing(control);
    QStringList steps;
    for (const ShowingChoice &c : choices) {
        if (const auto *group = qobject_cast<const platform::RadioGroup *>(c.option)) {
            QStringList items;
            for (const int i : c.items)
                items << QStringLiteral("„%1”").arg(group->items().value(i));
            // Taken off before the join, so that three items read "„A”, „B” lub „C”" and a single
            // one, which leaves the list empty, stands alone. A choice must therefore have at
            // least one item.
            const QString last = items.takeLast();
            steps << QStringLiteral("wybierz %1 w polu „%2”")
                         .arg(items.isEmpty()
                                  ? last
                                  : items.join(QStringLiteral(", ")) + QStringLiteral(" lub ") + last,
                              fieldCaption(group));
            if (!*first)
                *first = group->button(c.items.first());
        } else {
            steps << QStringLiteral("zaznacz %1").arg(named(c.option));
            if (!*first)
                *first = c.option;
        }
    }
    if (steps.isEmpty())
        return {};
    return QStringLiteral("Pole jest ukryte: aby je zobaczyć, %1.")
        .arg(steps.join(QStringLiteral(", a potem ")));
}

// A null control means that no single field is to blame: only the log and the box are used. For a
// hidden field the focus goes to the first choice that reveals it, since the field itself cannot
// be shown yet.
void WriteStart::refuse(QWidget *control, const QString &message)
{
    QString said = message;
    if (control) {
        QWidget *turnTo = nullptr;
        const QString hidden = howToShow(control, &turnTo);
        if (!hidden.isEmpty())
            said += u'\n' + hidden;
        else
            turnTo = control;
        bringIntoView(turnTo);
        turnTo->setFocus();
    }
    // Line breaks become spaces to keep the log entry on one line.
    writeKxLog(QStringLiteral("Write"),
               QStringLiteral("nie rozpoczęty: ") + QString(said).replace(u'\n', u' '));
    platform::dialogs().message(said, platform::MsgKind::Error);
}

bool WriteStart::prepare()
{
    // Cleared on every attempt: linkLost() takes a value here as the sign that the question was
    // asked during this one.
    m_reportNumber.reset();
    m_numberGiven = false;
    if (!m_device.IsKXms && !m_device.IsKX13 && !m_device.IsKXqm) {
        refuse(nullptr, QStringLiteral("Nie odczytano konfiguracji urządzenia: nie ma czego zapisać."));
        return false;
    }
    // Looks at the numbers as typed, before forceFieldRules() runs the leave rules over the same
    // fields.
    if (!numbersWithinTheModule())
        return false;
    // The rules first: the ports are compared as the module will get them.
    forceFieldRules();
    if (!portsDiffer() || !valuesFit())
        return false;
    // Asked last, so nobody is questioned about a write that would be refused. Cancelling the box
    // does not stop the write.
    askReportNumber();
    return true;
}

// Shared by the range check and the leave rules; its order decides which of several excessive
// numbers is reported first.
QList<QLineEdit *> WriteStart::ruledEdits() const
{
    TfrmGPRS1 &f = m_form;
    QList<QLineEdit *> edits = {
        f.edStartCSDHour,    f.edStartCSDMinute,   f.edEndCSDHour,     f.edEndCSDMinute, f.edPINGDelay,
        f.edPINGTimeout,     f.edPINGTrials,       f.edLogTime,        f.edLogTries,     f.edGetTimePort,
        f.edGetTimeInterval, f.edPulseLength,      f.edFirstPulseHour, f.edTCPPortNr1,   f.edTCPPortNr2,
        f.edPacketSizeNr1,   f.edPacketTimeoutNr1, f.edOwnHTTPPort,    f.edRestartHour,  f.edRestartMinute,
        f.edRestartHour2,    f.edRestartMinute2,
    };
    for (const ScheduleEntryControls &e : f.ScheduleEntries)
        edits << e.edFTPPort;
    edits << f.edPINGIP << f.edPINGIP_rez << f.edGetTimeIP;
    return edits;
}

bool WriteStart::numbersWithinTheModule()
{
    for (QLineEdit *e : ruledEdits()) {
        const std::optional<NumericRange> range = m_fields.rangeOf(e->objectName());
        const std::optional<qint64> value = decimalValue(e->text());
        // Only numbers above the maximum are refused here: with a maximum of 100, 100 passes and
        // 101 does not. Empty or non-decimal text and fields without a range are passed over.
        if (!range || !value || *value <= range->maximum)
            continue;
        refuse(e,
               QStringLiteral("Wartość „%1” w polu %2 przekracza zakres odczytanego modułu (%3): największa "
                              "wartość to %4. Konfiguracja nie została zapisana.")
                   .arg(e->text(), named(e), moduleDescription(m_device))
                   .arg(range->maximum));
        return false;
    }
    return true;
}

void WriteStart::forceFieldRules()
{
    TfrmGPRS1 &f = m_form;
    for (QLineEdit *e : ruledEdits())
        m_fields.leave(e);
    if (f.edPulseRepeatInterval->currentIndex() < 0)
        f.edPulseRepeatInterval->setCurrentIndex(f.edPulseRepeatInterval->findText(QStringLiteral("15")));
}

bool WriteStart::portsDiffer()
{
    TfrmGPRS1 &f = m_form;
    // Ports are numbers: "80" and "080" are one port.
    const auto port = [](const QLineEdit *e) { return decimalValue(e->text()).value_or(-1); };
    if (m_device.IsKXms) {
        if (port(f.edTCPPortNr1) == port(f.edTCPPortNr2)) {
            // isHidden() rather than isVisible(): a panel on a tab page that is not in front is
            // invisible without being hidden itself.
            if (!f.pnlPORT1->isHidden()) {
                refuse(f.edTCPPortNr2, GetText(108));
                return false;
            }
            // A module without port 1: it is moved out of the way.
            f.edTCPPortNr1->setText(QStringLiteral("65000"));
        }
        if (port(f.edTCPPortNr1) == port(f.edOwnHTTPPort)) {
            refuse(f.edOwnHTTPPort, GetText(109));
            return false;
        }
    }
    if (port(f.edTCPPortNr2) == port(f.edOwnHTTPPort)) {
        refuse(f.edOwnHTTPPort, GetText(109));
        return false;
    }
    return true;
}

bool WriteStart::valuesFit()
{
    const QList<FieldProblem> problems = m_codecs.checkForWrite();
    if (problems.isEmpty())
        return true;
    // Only the first problem is reported; the others surface on later attempts.
    const FieldProblem &first = problems.first();
    QWidget *control = first.control;
    QString value;
    if (const auto *e = qobject_cast<const QLineEdit *>(control))
        value = QStringLiteral(" („") + e->text() + QStringLiteral("”)");
    if (!first.reason.isEmpty())
        value += QStringLiteral(": ") + first.reason;
    // Both texts go in with one arg() call, so a "%1" typed into the field is not taken for a
    // placeholder.
    refuse(control, QStringLiteral("Niepoprawna wartość w polu %1%2. Konfiguracja nie została zapisana.")
                        .arg(named(control), value));
    return false;
}

void WriteStart::askReportNumber()
{
    const DeviceInfo &d = m_device;
    // With the report switched on, a KXms module numbered 100000 is asked about at firmware 103
    // but not at 104; number 0 or one longer than eight digits always leads to the question.
    const bool ask = m_form.cbMakeRaport->isChecked() && (d.IsKX13 || (d.IsKXms && d.Firmware < 104) ||
                                                          d.ModuleNumber == 0 || d.ModuleNumber > 99999999);
    if (!ask)
        return;
    QString answer;
    // The box's title is the question without its colon ("KXCFG – Podaj numer urządzenia").
    QString caption = GetText(175).trimmed();
    while (caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    m_numberGiven = platform::dialogs().input(caption, GetText(176), answer);
    for (QChar &c : answer) {
        // isDigit() also accepts digits of other scripts, hence the limit to ASCII. Replacement is
        // one for one: "12-34" becomes "12 34".
        if (!c.isDigit() || c.unicode() > 127)
            c = QLatin1Char(' ');
    }
    // Set after a cancelled box too; m_numberGiven tells the two cases apart.
    m_reportNumber = answer;
}

void WriteStart::linkLost()
{
    // Only the box asking for the device number lets the link go before the first frame leaves.
    QString when = QStringLiteral("zanim zapis się rozpoczął");
    QString answered;
    if (m_reportNumber) {
        when = QStringLiteral("gdy program czekał na numer urządzenia do raportu");
        answered = m_numberGiven ? QStringLiteral(" (podano numer urządzenia „%1”)").arg(*m_reportNumber)
                                 : QStringLiteral(" (pytanie o numer urządzenia anulowano)");
    }
    writeKxLog(QStringLiteral("Write"),
               QStringLiteral("nie rozpoczęty: połączenie z modułem przerwano, %1%2").arg(when, answered));
    platform::dialogs().message(
        QStringLiteral(
            "Zapis konfiguracji nie został rozpoczęty: połączenie z modułem zostało przerwane, %1. "
            "Do modułu nic nie wysłano.")
            .arg(when),
        platform::MsgKind::Error);
}

} // namespace kxcfg
