#pragma once

#include <QGroupBox>
#include <QLineEdit>

#include <array>

// A masked edit with a "Podgląd" button at its right end that shows the text in clear for a
// few seconds.
class PasswordEdit : public QLineEdit
{
    Q_OBJECT
public:
    static constexpr int previewMs = 3000;

    explicit PasswordEdit(int maxLength, QWidget *parent = nullptr);
    // Shows the text in clear for previewMs, keeping the caret where it is.
    void preview();
    bool isPreviewing() const { return echoMode() == QLineEdit::Normal; }

signals:
    void rightButtonClick();

private:
    quint64 m_previewId = 0;
};

// An edit for an IPv4 address in dotted form (four numbers 0 to 255).
class IpAddressEdit : public QLineEdit
{
    Q_OBJECT
public:
    static constexpr int maxTextLength = 64;

    explicit IpAddressEdit(QWidget *parent = nullptr);
    // The four numbers; false when the text is not a complete address.
    bool octets(std::array<quint8, 4> *out) const;
    void setOctets(const std::array<quint8, 4> &octets);
    static bool parse(const QString &text, std::array<quint8, 4> *out);
};

// An edit that takes digits only, up to maxLength of them.
class DigitsEdit : public QLineEdit
{
    Q_OBJECT
public:
    DigitsEdit(int maxLength, QWidget *parent = nullptr);
};
