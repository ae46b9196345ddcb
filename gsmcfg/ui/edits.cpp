#include "edits.h"

#include "platform/time_source.h"

#include <QAction>
#include <QButtonGroup>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

PasswordEdit::PasswordEdit(int maxLength, QWidget *parent) : QLineEdit(parent)
{
    setMaxLength(maxLength);
    setEchoMode(QLineEdit::Password);
    QAction *button =
        addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    button->setText(QStringLiteral("Podgląd"));
    button->setToolTip(QStringLiteral("Podgląd"));
    button->setObjectName(QStringLiteral("btnPreview"));
    connect(button, &QAction::triggered, this, &PasswordEdit::rightButtonClick);
    // Layouts take the height without the button otherwise.
    setMinimumHeight(sizeHint().height());
}

void PasswordEdit::preview()
{
    const int caret = cursorPosition();
    deselect();
    setEchoMode(QLineEdit::Normal);
    setCursorPosition(caret);
    const quint64 id = ++m_previewId;
    platform::post(
        this,
        [this, id]() {
            if (id != m_previewId)
                return;
            const int at = cursorPosition();
            setEchoMode(QLineEdit::Password);
            setCursorPosition(at);
        },
        previewMs);
}

IpAddressEdit::IpAddressEdit(QWidget *parent) : QLineEdit(parent)
{
    // What is typed stays as typed: a text that is no address is refused where it is used, with
    // a message that names the field, instead of keystrokes being dropped without a word.
    setMaxLength(maxTextLength);
    setText(QStringLiteral("0.0.0.0"));
}

bool IpAddressEdit::parse(const QString &text, std::array<quint8, 4> *out)
{
    const QStringList numbers = text.trimmed().split(u'.');
    if (numbers.size() != 4)
        return false;
    std::array<quint8, 4> o{};
    for (int i = 0; i < 4; ++i) {
        // One to three decimal digits, nothing else (no sign, no blank inside).
        const QString &n = numbers[i];
        if (n.isEmpty() || n.size() > 3 ||
            !std::all_of(n.begin(), n.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return false;
        const uint v = n.toUInt();
        if (v > 255)
            return false;
        o[static_cast<size_t>(i)] = static_cast<quint8>(v);
    }
    if (out)
        *out = o;
    return true;
}

bool IpAddressEdit::octets(std::array<quint8, 4> *out) const
{
    return parse(text(), out);
}

void IpAddressEdit::setOctets(const std::array<quint8, 4> &o)
{
    setText(QStringLiteral("%1.%2.%3.%4").arg(o[0]).arg(o[1]).arg(o[2]).arg(o[3]));
}

DigitsEdit::DigitsEdit(int maxLength, QWidget *parent) : QLineEdit(parent)
{
    setMaxLength(maxLength);
    static const QRegularExpression digits(QStringLiteral("^[0-9]*$"));
    setValidator(new QRegularExpressionValidator(digits, this));
}
