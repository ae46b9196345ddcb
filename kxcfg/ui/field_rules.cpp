#include "field_rules.h"

#include "kxcfg/blocks/device_info.h"
#include "platform/widgets/radio_group.h"
#include "tfrm_gprs1.h"

#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

#include <functional>
#include <limits>

namespace kxcfg {

namespace {

const QString ZeroAddress = QStringLiteral("000.000.000.000");
const QString HomePrefix = QStringLiteral("+48");

// The numeric edits and their ranges; the two whose range follows the firmware are worked out
// in rangeOf.
struct RangeRow
{
    const char *names[5];
    NumericRange range;
};
const RangeRow RangeRows[] = {
    {{"edSchedulerInterval"}, {0, 1440, 0}},
    {{"edSchedulerStartHour", "edStartCSDHour", "edEndCSDHour"}, {0, 23, 0}},
    {{"edSchedulerStartMinute", "edStartCSDMinute", "edEndCSDMinute", "edRestartMinute", "edRestartMinute2"},
     {0, 59, 0}},
    {{"edPINGTimeout"}, {5000, 65535, 5000}},
    {{"edPINGDelay"}, {60, 60000, 600}},
    {{"edPINGTrials"}, {1, 99, 3}},
    {{"edGetTimePort", "edGetTimePort13", "edOwnHTTPPort"}, {1, 65535, 80}},
    {{"edGetTimeInterval", "edGetTimeInterval13"}, {0, 255, 24}},
    {{"edPulseLength"}, {0, 65535, 50}},
    {{"edFirstPulseHour", "edFirstPulseHour13"}, {0, 23, 13}},
    {{"edTCPPortNr1"}, {1, 65535, 2222}},
    {{"edTCPPortNr2"}, {1, 65535, 2223}},
    {{"edPacketTimeoutNr1"}, {1, 9999, 100}},
    {{"edLogTime"}, {1000, 20000, 10000}},
    {{"edLogTries"}, {3, 10, 5}},
};

bool isDigits(const QString &s)
{
    for (const QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// True when `shorter` is `longer` with some characters taken out: a deletion, which every key
// filter lets through.
bool isDeletion(const QString &shorter, const QString &longer)
{
    if (shorter.size() >= longer.size())
        return false;
    qsizetype j = 0;
    for (qsizetype i = 0; i < longer.size() && j < shorter.size(); ++i) {
        if (longer[i] == shorter[j])
            ++j;
    }
    return j == shorter.size();
}

// What a key filter tests: the characters typed alone (a filter of allowed characters), those
// characters with at most one "+" in the edit (a telephone number), or the text the edit would
// hold once they are in.
enum class Judge { Characters, CharactersOnePlus, Text };

// A key filter: the edit takes a key only when its characters, or the text the edit would then
// hold, pass the test; keys that only delete or move always pass. The keys are judged as they
// come, whatever the edit holds (a value read from a module may be one no key could type); as a
// validator it also judges what is pasted or dropped. The edit already holds the new text while
// it is validated, so the filter keeps the text the edit held before.
class KeyFilter : public QValidator
{
public:
    KeyFilter(QLineEdit *edit, Judge judge, std::function<bool(const QString &)> accepts)
        : QValidator(edit), m_edit(edit), m_judge(judge), m_before(edit->text()),
          m_accepts(std::move(accepts))
    {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { m_before = text; });
        edit->installEventFilter(this);
    }

    State validate(QString &input, int &) const override
    {
        if (m_accepts(input) || isDeletion(input, m_before))
            return Acceptable;
        return Invalid;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        QString typed;
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->matches(QKeySequence::Paste))
                typed = QGuiApplication::clipboard()->text();
            else if (!key->text().isEmpty() && key->text().front() >= QLatin1Char(' ') &&
                     key->text().front() != QChar(0x7F))
                typed = key->text();
        } else if (event->type() == QEvent::InputMethod) {
            typed = static_cast<QInputMethodEvent *>(event)->commitString();
        }
        if (typed.isEmpty())
            return false;
        // Dropped when the characters, or the text the edit would then hold, are not taken.
        if (m_judge == Judge::Text)
            return !m_accepts(withTyped(typed));
        const bool secondPlus = m_judge == Judge::CharactersOnePlus && typed.contains(QLatin1Char('+')) &&
                                m_edit->text().contains(QLatin1Char('+'));
        return !m_accepts(typed) || secondPlus;
    }

private:
    // The edit's text with the typed text in place of the selection or at the caret.
    QString withTyped(const QString &typed) const
    {
        QString s = m_edit->text();
        int at = m_edit->cursorPosition();
        if (m_edit->hasSelectedText()) {
            at = m_edit->selectionStart();
            s.remove(at, m_edit->selectionLength());
        }
        s.insert(at, typed);
        return s.left(m_edit->maxLength());
    }

    QLineEdit *m_edit;
    Judge m_judge;
    QString m_before;
    std::function<bool(const QString &)> m_accepts;
};

bool onlyOf(const QString &s, const QString &allowed)
{
    for (const QChar c : s) {
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && !allowed.contains(c))
            return false;
    }
    return true;
}

bool digitsAndOnePlus(const QString &s)
{
    return onlyOf(s, QStringLiteral("+")) && s.count(QLatin1Char('+')) <= 1;
}

bool belowCode128(const QString &s)
{
    for (const QChar c : s) {
        if (c.unicode() >= 128)
            return false;
    }
    return true;
}

// "edS" + n + suffix for the eight schedule entries.
QStringList perEntry(const char *suffix)
{
    QStringList out;
    for (int n = 1; n <= 8; ++n)
        out << QStringLiteral("edS%1%2").arg(n).arg(QLatin1String(suffix));
    return out;
}

const QStringList IPEdits = {QStringLiteral("edIP"), QStringLiteral("edIPRemote")};
const QStringList PingIPEdits = {QStringLiteral("edPINGIP"), QStringLiteral("edPINGIP_rez"),
                                 QStringLiteral("edGetTimeIP"), QStringLiteral("edGetTimeIP13")};
const QStringList RestartPhones = {QStringLiteral("edRestartPhone1"), QStringLiteral("edRestartPhone2"),
                                   QStringLiteral("edRestartPhone3")};

} // namespace

QString addressRule(const QString &text, bool threeDigits)
{
    QStringList parts;
    qsizetype from = 0;
    for (int i = 0; i < 3; ++i) {
        const qsizetype dot = text.indexOf(QLatin1Char('.'), from);
        if (dot < 0)
            return ZeroAddress;
        parts << text.mid(from, dot - from);
        from = dot + 1;
    }
    parts << text.mid(from);
    std::array<qint64, 4> v{};
    for (int i = 0; i < 4; ++i) {
        const std::optional<qint64> n = decimalValue(parts[i]);
        if (!n)
            return ZeroAddress;
        v[i] = *n > 255 ? 0 : *n;
    }
    if (v[0] == 255 && v[1] == 255 && v[2] == 255 && v[3] == 255)
        return ZeroAddress;
    QStringList out;
    for (const qint64 n : v)
        out << (threeDigits ? QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')) : QString::number(n));
    return out.join(QLatin1Char('.'));
}

FieldRules::FieldRules(TfrmGPRS1 &form, const DeviceInfo &device) : m_form(form), m_device(device) {}

std::optional<NumericRange> FieldRules::rangeOf(const QString &name) const
{
    return rangeAt(name, m_device.Firmware);
}

std::optional<NumericRange> FieldRules::rangeOf(const QString &name, DeviceKind kind) const
{
    // The firmware of each kind whose ranges are the widest of the kind: the large packets come
    // with ROr-u 3.00, VA-1/ZO-3 11.00 and KXqm 21.00.
    switch (kind) {
    case DeviceKind::ROru: return rangeAt(name, 300);
    case DeviceKind::VA1ZO3: return rangeAt(name, 1100);
    case DeviceKind::KXqm: return rangeAt(name, 2100);
    case DeviceKind::Unknown: break;
    }
    return rangeOf(name);
}

std::optional<NumericRange> FieldRules::rangeAt(const QString &name, int f)
{
    if (name == QLatin1String("edPacketSizeNr1")) {
        const bool large = (f >= 300 && f <= 499) || (f >= 1100 && f <= 1199) || (f >= 2100 && f <= 2199);
        const int max = large ? 2048 : 1372;
        return NumericRange{1, max, max};
    }
    if (name == QLatin1String("edRestartHour") || name == QLatin1String("edRestartHour2"))
        return NumericRange{f >= 1000 ? 1 : 0, 23, 13};
    for (const RangeRow &row : RangeRows) {
        for (const char *n : row.names) {
            if (n && name == QLatin1String(n))
                return row.range;
        }
    }
    return std::nullopt;
}

void FieldRules::install()
{
    const auto filterBy = [this](Judge judge, const QString &name,
                                 std::function<bool(const QString &)> accepts) {
        if (auto *e = qobject_cast<QLineEdit *>(m_form.control(name))) {
            m_filters.insert(e, accepts);
            e->setValidator(new KeyFilter(e, judge, std::move(accepts)));
        } else {
            m_missing << name;
        }
    };
    // Filters of allowed characters.
    const auto filter = [&filterBy](const QString &name, std::function<bool(const QString &)> accepts) {
        filterBy(Judge::Characters, name, std::move(accepts));
    };
    const auto digits = [](const QString &s) { return isDigits(s); };

    QStringList digitEdits = {QStringLiteral("edPIN"),         QStringLiteral("edTimeout"),
                              QStringLiteral("edReadTimeout"), QStringLiteral("edConfigPort"),
                              QStringLiteral("edPortRemote"),  QStringLiteral("edNumber")};
    digitEdits << perEntry("FTPPort") << perEntry("Template");
    for (const QString &n : digitEdits)
        filter(n, digits);
    for (const QString &n : PingIPEdits)
        filter(n, [](const QString &s) { return onlyOf(s, QStringLiteral(".")); });
    for (const QString &n : perEntry("NrLicznika"))
        filter(n, [](const QString &s) { return onlyOf(s, QStringLiteral(" .")); });
    for (const QString &n : perEntry("FTPDir") + perEntry("FileName"))
        filter(n, belowCode128);
    // Digits and a "+", which is dropped when the edit already holds one.
    filterBy(Judge::CharactersOnePlus, QStringLiteral("edPrefix"), digitsAndOnePlus);
    for (const QString &n : RestartPhones)
        filterBy(Judge::CharactersOnePlus, n, digitsAndOnePlus);

    QStringList numeric = {QStringLiteral("edPacketSizeNr1"), QStringLiteral("edRestartHour"),
                           QStringLiteral("edRestartHour2")};
    for (const RangeRow &row : RangeRows) {
        for (const char *n : row.names) {
            if (n)
                numeric << QLatin1String(n);
        }
    }
    for (const QString &n : numeric) {
        filterBy(Judge::Text, n, [this, n](const QString &s) {
            const std::optional<qint64> v = decimalValue(s);
            return v && *v <= rangeOf(n)->maximum;
        });
    }

    QStringList withLeaveRule = numeric + IPEdits + PingIPEdits + perEntry("FTPPort") + RestartPhones;
    withLeaveRule << QStringLiteral("edPrefix");
    for (const QString &n : withLeaveRule) {
        if (auto *e = qobject_cast<QLineEdit *>(m_form.control(n)))
            e->installEventFilter(this);
        else
            m_missing << n;
    }
}

bool FieldRules::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        // Leaving the edit for another control, not the window losing the focus.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (auto *e = qobject_cast<QLineEdit *>(watched))
                leave(e);
        }
    }
    return QObject::eventFilter(watched, event);
}

void FieldRules::leave(QLineEdit *edit)
{
    if (!edit)
        return;
    const QString name = edit->objectName();
    if (rangeOf(name))
        edPINGTimeoutExit(edit);
    else if (IPEdits.contains(name))
        edIPExit(edit);
    else if (PingIPEdits.contains(name))
        edPINGIPExit(edit);
    else if (perEntry("FTPPort").contains(name))
        edS1FTPPortExit(edit);
    else if (name == QLatin1String("edPrefix"))
        edPrefixExit(edit);
    else if (RestartPhones.contains(name))
        edRestartPhone1Exit(edit);
}

bool FieldRules::needsText(const QLineEdit *edit) const
{
    const QString name = edit->objectName();
    return rangeOf(name) || PingIPEdits.contains(name) || perEntry("FTPPort").contains(name);
}

bool FieldRules::accepts(const QLineEdit *edit, const QString &text) const
{
    if (text.isEmpty())
        return true;
    const auto it = m_filters.constFind(edit);
    return it == m_filters.cend() || it.value()(text);
}

void FieldRules::edPINGTimeoutExit(QLineEdit *edit)
{
    const std::optional<NumericRange> range = rangeOf(edit->objectName());
    if (!range)
        return;
    const std::optional<qint64> v = decimalValue(edit->text());
    if (!v || *v < range->minimum || *v > range->maximum)
        edit->setText(QString::number(range->onError));
}

void FieldRules::edIPExit(QLineEdit *edit)
{
    // An address is written plainly; anything else stays as typed, and is refused where a
    // connection would be made to it.
    if (const std::optional<std::array<quint8, 4>> octets = addressOctets(edit->text()))
        edit->setText(plainAddress(*octets));
}

void FieldRules::edPINGIPExit(QLineEdit *edit)
{
    // An address is written with three digits a number and an empty edit is no address; anything
    // else stays as typed, and "Programuj" names the field instead of writing another address.
    if (!edit->text().isEmpty() && !addressOctets(edit->text()))
        return;
    edit->setText(addressRule(edit->text(), true));
    // A time server of no address: the meter gives the time.
    if (edit == m_form.edGetTimeIP13 && edit->text() == ZeroAddress)
        m_form.rgTimeGet->setItemIndex(2);
}

void FieldRules::edS1FTPPortExit(QLineEdit *edit)
{
    const std::optional<qint64> v = decimalValue(edit->text());
    edit->setText(QString::number(v ? *v : 21));
}

void FieldRules::edPrefixExit(QLineEdit *edit)
{
    if (!edit->text().startsWith(QLatin1Char('+')))
        edit->setText(HomePrefix);
}

void FieldRules::edRestartPhone1Exit(QLineEdit *edit)
{
    const QString text = edit->text();
    const QString n = edit->objectName().right(1);
    const auto *allow = qobject_cast<QCheckBox *>(m_form.control(QStringLiteral("cbAllowRestart") + n));
    if (!text.isEmpty() && !text.startsWith(QLatin1Char('+')) && allow && allow->isChecked())
        edit->setText(HomePrefix + text);
}

} // namespace kxcfg
