#pragma once

#include "kxcfg/blocks/block_bytes.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class QLineEdit;

namespace kxcfg {

struct DeviceInfo;
enum class DeviceKind;
class TfrmGPRS1;

// The range a numeric edit keeps its value in, and the value it takes on a bad entry.
struct NumericRange
{
    int minimum = 0;
    int maximum = 0;
    int onError = 0;
};

// The address rule of the address edits: four numbers joined by "." (each above 255 becomes 0),
// written plainly (10.1.2.3) or with three digits each (010.001.002.003). Anything that is not
// four numbers, and 255.255.255.255, becomes 000.000.000.000.
QString addressRule(const QString &text, bool threeDigits);

// The entry rules of the configuration fields: which keys each edit accepts (a validator that
// sees the text the edit would hold) and the rule that puts a usable value back when the edit
// is left. No rule says anything to the technician: a bad value is silently replaced.
class FieldRules : public QObject
{
public:
    FieldRules(TfrmGPRS1 &form, const DeviceInfo &device);

    // Puts the key filters and leave rules on the window's edits.
    void install();
    // The names in the rule lists that name no edit of the window (empty unless a control was
    // renamed or removed: its rule would be lost without a word).
    QStringList missingControls() const { return m_missing; }

    // The range of a numeric edit, by its name (the packet size and restart hours follow the
    // module's firmware); nothing when the edit is not one of the numeric edits.
    std::optional<NumericRange> rangeOf(const QString &editName) const;
    // The widest range that a module of the kind takes (a configuration file saved for that kind
    // is checked against it); the window's module's range for an unknown kind.
    std::optional<NumericRange> rangeOf(const QString &editName, DeviceKind kind) const;

    // Runs the leave rule of an edit (none for an edit without one).
    void leave(QLineEdit *edit);
    // Whether an empty edit holds no value a write could take: a number, an address, an FTP port
    // (its leave rule would put another in its place).
    bool needsText(const QLineEdit *edit) const;

    // True when the edit's key filter lets the whole text in, as if it were typed into the empty
    // edit (an empty text, and any text of an edit without a filter, passes).
    bool accepts(const QLineEdit *edit, const QString &text) const;

    // The leave rules, one per family of edits.
    void edPINGTimeoutExit(QLineEdit *edit);
    void edIPExit(QLineEdit *edit);
    void edPINGIPExit(QLineEdit *edit);
    void edS1FTPPortExit(QLineEdit *edit);
    void edPrefixExit(QLineEdit *edit);
    void edRestartPhone1Exit(QLineEdit *edit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static std::optional<NumericRange> rangeAt(const QString &editName, int firmware);

    TfrmGPRS1 &m_form;
    const DeviceInfo &m_device;
    QHash<const QLineEdit *, std::function<bool(const QString &)>> m_filters;
    QStringList m_missing;
};

} // namespace kxcfg
