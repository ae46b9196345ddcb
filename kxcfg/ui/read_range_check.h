#pragma once

// What a read of the configuration found outside the range the module's own firmware takes, and
// what "Programuj" will do with each such value: said when the read ends, before any write.
#include "field_rules.h"

#include <QList>
#include <QString>

class QLineEdit;
class QWidget;

namespace kxcfg {

struct DeviceInfo;

// A number the module reported that lies outside its field's range for the module's firmware.
struct ValueOutOfRange
{
    // What "Programuj" does with it: refuses to write until it is changed (above the largest value
    // the firmware takes, a number the entry rule would put in range unsaid); writes the rule's
    // value in its place (below the smallest); or writes it as it was read (a field the write takes
    // as it is).
    enum class Write { Refused, Replaced, AsItWasRead };

    QLineEdit *edit = nullptr;
    qint64 value = 0;
    NumericRange range;
    Write write = Write::AsItWasRead;
};

// The numeric edits among `written` (the controls a write takes its values from) whose value lies
// outside its range for the window's module; `ruled` are the edits whose entry rule the write runs
// once more, and whose largest value it holds against the module, before it sends anything.
QList<ValueOutOfRange> valuesOutOfRange(const QList<QWidget *> &written, const QList<QLineEdit *> &ruled,
                                        const FieldRules &rules);

// The warning of a read that found such values: the module, then one line per value (the field by
// its place within `view`, the value, the range it is outside of, what "Programuj" will do with
// it), then what to do. Empty when there is none.
QString valuesOutOfRangeNote(const QList<ValueOutOfRange> &values, const DeviceInfo &module,
                             const QWidget *view);

} // namespace kxcfg
