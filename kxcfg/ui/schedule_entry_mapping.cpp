/*
 * Carries a schedule entry's value to the controls of its tab and back. One list of member and
 * control pairs, `forEachBinding`, drives four uses: `Show` fills the tab, `Read` takes the entry
 * from it, and two lambdas find the control of one member or list them all. A pair added to the
 * list therefore takes part in all four.
 */
#include "schedule_entry_mapping.h"

#include "field_rules.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

namespace kxcfg {

namespace {

// The two radio buttons of the entry's port.
struct PortRadios
{
    QRadioButton *rs485;
    QRadioButton *currentLoop;
};

// The one list of {member, control} pairs of an entry. Each visitor has an overload for every
// pair of member type and control type used here, so a pair that does not match does not
// compile.
template <typename Entry, typename Visit>
void forEachBinding(Entry &e, const ScheduleEntryControls &c, Visit &&visit)
{
    // The order of these calls is the order of the list `scheduleEntryControls` returns.
    visit(&e.active, c.cbActive);
    visit(&e.ftpAddress, c.edFTPAddress);
    visit(&e.ftpPort, c.edFTPPort);
    visit(&e.ftpDir, c.edFTPDir);
    visit(&e.ftpUser, c.edFTPUser);
    visit(&e.ftpPass, c.edFTPPass);
    visit(&e.fileName, c.edFileName);
    visit(&e.addDateTime, c.cbAddDT);
    visit(&e.compress, c.cbCompress);
    visit(&e.port, PortRadios{c.rb485, c.rbCLO});
    visit(&e.meterNumber, c.edNrLicznika);
}

struct Show
{
    void operator()(const bool *on, QCheckBox *box) const
    {
        // `setChecked` emits `toggled` when the state changes; the blocker holds the box's signals
        // back until this call ends.
        const QSignalBlocker quiet(box);
        box->setChecked(*on);
    }
    void operator()(const QString *text, QLineEdit *edit) const
    {
        edit->setText(*text);
        // Long texts are shown from their beginning.
        edit->setCursorPosition(0);
    }
    void operator()(const std::optional<qint64> *number, QLineEdit *edit) const
    {
        edit->setText(number->has_value() ? QString::number(**number) : QString());
    }
    // Only the chosen button is set: the two share a parent, so checking one unchecks the other.
    void operator()(const ScheduleEntry::Port *port, PortRadios radios) const
    {
        (*port == ScheduleEntry::Port::CurrentLoop ? radios.currentLoop : radios.rs485)->setChecked(true);
    }
};

struct Read
{
    void operator()(bool *on, const QCheckBox *box) const { *on = box->isChecked(); }
    void operator()(QString *text, const QLineEdit *edit) const { *text = edit->text(); }
    void operator()(std::optional<qint64> *number, const QLineEdit *edit) const
    {
        *number = decimalValue(edit->text());
    }
    // Whenever RS-485 is not checked the port is read as the current loop, even if neither button
    // is checked.
    void operator()(ScheduleEntry::Port *port, PortRadios radios) const
    {
        *port = radios.rs485->isChecked() ? ScheduleEntry::Port::Rs485 : ScheduleEntry::Port::CurrentLoop;
    }
};

// The overloads let the generic lambdas below treat a single control and the radio pair alike.
QWidget *widgetOf(QWidget *control)
{
    return control;
}
QWidget *widgetOf(PortRadios radios)
{
    return radios.rs485;
}

} // namespace

void showScheduleEntry(const ScheduleEntry &entry, const ScheduleEntryControls &tab)
{
    // `entry` is const here, so the visitor gets pointers to const members: `Show` takes them,
    // while `Read` would not compile.
    forEachBinding(entry, tab, Show());
}

ScheduleEntry readScheduleEntry(const ScheduleEntryControls &tab)
{
    ScheduleEntry entry;
    forEachBinding(entry, tab, Read());
    return entry;
}

QWidget *scheduleEntryControl(const ScheduleEntry &entry, const void *field, const ScheduleEntryControls &tab)
{
    QWidget *found = nullptr;
    // The match is by address, so `field` must point into this very `entry`; a pointer into a copy
    // of it finds nothing. `encodeSchedule` keeps to this by passing the same value to the encoder
    // and here.
    forEachBinding(entry, tab, [&](const auto *member, auto control) {
        if (static_cast<const void *>(member) == field)
            found = widgetOf(control);
    });
    return found;
}

QList<QWidget *> scheduleEntryControls(const ScheduleEntryControls &tab)
{
    QList<QWidget *> out;
    // This entry only supplies the members the list needs to form its pairs; the lambda ignores
    // them.
    const ScheduleEntry entry;
    forEachBinding(entry, tab, [&out](const auto *, auto control) { out << widgetOf(control); });
    return out;
}

} // namespace kxcfg
