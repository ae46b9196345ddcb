#pragma once

#include "gsmcfg/protocol/gsm_records.h"

#include <QStringList>
#include <QTime>

#include <variant>
#include <vector>

// The module's configuration fields as the form shows them, each described once: the control's
// name, its caption, where it stands, its kind, its limits and preset, and the record field it is
// kept in. The parameter pages make and place the controls from it, the form mapping shows and
// collects the fields by it, and the range checks name and bound the fields by it.
namespace gsm {

// A field of the records: a number or a text field; nothing when the record's layout has no such
// field (the network mode in the 01.02 configuration).
using FieldRef = std::variant<std::monostate, quint8 *, qint8 *, quint16 *, QByteArray *>;
// Finds a field in the records; short102 when the configuration record has the 01.02 layout.
using FieldAt = FieldRef (*)(GsmRecords &records, bool short102);

// The control that shows a field, and how its value stands for the field's.
enum class Control {
    Text,     // QLineEdit: the text
    Digits,   // DigitsEdit: the text, digits only
    Password, // PasswordEdit: the text, masked, completed with `padding` up to `width` when collected
    Spin,     // TSpinEdit: the number, within minimum..maximum
    Check,    // QCheckBox: 1 when checked, 0 when not; shown checked for 1 only
    Radio,    // RadioGroup of `items`: the chosen item's index
    Numbers,  // QComboBox of `items`, each a number: the chosen number; any other shows the preset
    Steps,    // QComboBox of `items`: offset + index * step; a value between items shows the lower
    Time,     // QTimeEdit "HH:mm": the hour in `at`, the minute in `minuteAt`
};

// Who maps a field between its record and its control.
enum class Handling {
    ByKind,     // shown, collected and checked as its kind says
    OwnMapping, // shown and collected by the form's own code (it depends on other controls),
                // checked as its kind says
    Own,        // shown, collected and checked by the form's own code
};

struct FormField
{
    const char *name;    // the control's name (objectName)
    const char *caption; // its label, its title or its own text
    const char *place;   // where the pages put it: a group that lists its fields in the order
                         // given here, or a place their own layout knows
    Control control;
    quint8 block; // the record it is kept in
    FieldAt at;   // where in that record
    FieldAt minuteAt = nullptr;
    int width = 0; // texts: the most characters that can be typed
    int minimum = 0;
    int maximum = 0;
    int preset = 0;    // a number, a check (1 checked) or an item's index
    int presetKX = -1; // the same in KX1KX3Cfg, when it differs (-1: as in XJGSMCfg)
    const char *presetText = "";
    QTime presetTime = {};
    QStringList items = {};
    int offset = 0; // Steps
    int step = 1;
    char padding = 0;        // Password
    bool digitsOnly = false; // Password
    bool readOnly = false;   // shown, never collected
    bool kxOnly = false;     // a control of KX1KX3Cfg only
    Handling handling = Handling::ByKind;
    const char *reportedAs = nullptr; // how messages name it, when not by its caption
    const char *hint = nullptr;

    bool inBuild(Build b) const { return !kxOnly || b == Build::KX; }
    int presetIn(Build b) const { return b == Build::KX && presetKX >= 0 ? presetKX : preset; }
    // The name messages give it: reportedAs, else the caption without its closing colon.
    QString reportedName() const;
    // The index of the item a Steps value shows, -1 when it lies outside the items.
    int stepIndex(int value) const;
};

// Every field, record by record in block order and within a record in the order of its bytes.
const std::vector<FormField> &formFields();
// The field of a control; nullptr for a control that shows no field.
const FormField *formField(const QString &name);

// Reading and writing a field found by FieldAt.
int numberOf(const FieldRef &field);
void setNumber(const FieldRef &field, int value);
QByteArray *textOf(const FieldRef &field);

// Field finders for the table.
template <auto Record, auto Member> FieldRef in(GsmRecords &r, bool)
{
    return &((r.*Record).*Member);
}
// A field of the configuration record in the layout the module uses.
template <auto Member102, auto Member103> FieldRef inConfig(GsmRecords &r, bool short102)
{
    if (short102)
        return &(r.FGSMConfig.*Member102);
    return &(r.FGSMConfig103.*Member103);
}
// A field only the layout of firmware 01.03 and later has.
template <auto Member103> FieldRef inConfig103(GsmRecords &r, bool short102)
{
    if (short102)
        return {};
    return &(r.FGSMConfig103.*Member103);
}
// A part of the SMS centre's number in the configuration record.
template <auto PhoneMember> FieldRef inSmsCentre(GsmRecords &r, bool short102)
{
    return &((short102 ? r.FGSMConfig.ServiceCenterNumber : r.FGSMConfig103.ServiceCenterNumber).*
             PhoneMember);
}

} // namespace gsm
