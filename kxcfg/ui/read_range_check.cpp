/*
 * Compares the numbers a read left in the window's edits with the ranges the field rules give, and
 * words the warning. `valuesOutOfRange` keeps one record per offending edit, with the fate of its
 * value at the next write; `valuesOutOfRangeNote` turns the records into text, `line` naming the
 * field and the bound, `outcome` the fate. The records point to the edits themselves, so they
 * serve only while the window's controls exist.
 */
#include "read_range_check.h"

#include "field_captions.h"

#include "kxcfg/blocks/block_bytes.h"
#include "kxcfg/blocks/device_info.h"

#include <QLineEdit>
#include <QStringList>

namespace kxcfg {

namespace {

QString outcome(const ValueOutOfRange &v)
{
    // There is no default: `AsItWasRead` leaves the switch for the return below it.
    switch (v.write) {
    case ValueOutOfRange::Write::Refused:
        return QStringLiteral("„Programuj” nie zapisze konfiguracji, dopóki w tym polu nie będzie wartości "
                              "od %1 do %2")
            .arg(v.range.minimum)
            .arg(v.range.maximum);
    case ValueOutOfRange::Write::Replaced:
        return QStringLiteral("„Programuj” zapisze w jej miejsce %1").arg(v.range.onError);
    case ValueOutOfRange::Write::AsItWasRead: break;
    }
    return QStringLiteral("„Programuj” zapisze ją do modułu bez zmian");
}

QString line(const ValueOutOfRange &v, const QWidget *view)
{
    const FieldPlace at = fieldPlace(v.edit, view);
    const QString field = at.place.isEmpty() ? QStringLiteral("„%1”").arg(at.caption)
                                             : QStringLiteral("„%1” (%2)").arg(at.caption, at.place);
    // A value reaches this point only when it is outside its range, so one that is not above the
    // maximum is below the minimum.
    const QString bound = v.value > v.range.maximum
                              ? QStringLiteral("największa wartość to %1").arg(v.range.maximum)
                              : QStringLiteral("najmniejsza wartość to %1").arg(v.range.minimum);
    // The bound and the outcome go in by one call, so a percent sign in either is not taken for a
    // placeholder.
    return QStringLiteral("%1: %2 (%3); %4.").arg(field).arg(v.value).arg(bound, outcome(v));
}

} // namespace

QList<ValueOutOfRange> valuesOutOfRange(const QList<QWidget *> &written, const QList<QLineEdit *> &ruled,
                                        const FieldRules &rules)
{
    QList<ValueOutOfRange> out;
    for (QWidget *w : written) {
        auto *edit = qobject_cast<QLineEdit *>(w);
        if (!edit)
            continue;
        const std::optional<NumericRange> range = rules.rangeOf(edit->objectName());
        const std::optional<qint64> value = decimalValue(edit->text());
        // Both bounds belong to the range: for 1 to 10, the values 1 and 10 pass, 0 and 11 are
        // kept. The presence tests come first because the comparisons dereference both optionals.
        if (!range || !value || (*value >= range->minimum && *value <= range->maximum))
            continue;
        ValueOutOfRange v{edit, *value, *range, ValueOutOfRange::Write::AsItWasRead};
        // For a ruled edit with the range 1 to 10, 11 is refused and 0 replaced; an edit outside
        // `ruled` keeps `AsItWasRead`.
        if (ruled.contains(edit))
            v.write =
                *value > range->maximum ? ValueOutOfRange::Write::Refused : ValueOutOfRange::Write::Replaced;
        out << v;
    }
    return out;
}

QString valuesOutOfRangeNote(const QList<ValueOutOfRange> &values, const DeviceInfo &module,
                             const QWidget *view)
{
    if (values.isEmpty())
        return {};
    QStringList lines{
        QStringLiteral("Konfigurację odczytano, ale moduł (%1) podał %2 spoza zakresu, który przyjmuje jego "
                       "firmware:")
            .arg(moduleDescription(module),
                 values.size() == 1 ? QStringLiteral("wartość") : QStringLiteral("wartości"))};
    for (const ValueOutOfRange &v : values)
        lines << line(v, view);
    lines << QStringLiteral("Sprawdź %1 przed zapisem konfiguracji do modułu.")
                 .arg(values.size() == 1 ? QStringLiteral("to pole") : QStringLiteral("te pola"));
    return lines.join(u'\n');
}

} // namespace kxcfg
