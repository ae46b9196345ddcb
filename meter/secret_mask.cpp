#include "meter/secret_mask.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace meter {

namespace {

constexpr char SOH = '\x01';
constexpr char STX = '\x02';
constexpr char ETX = '\x03';
constexpr char EOT = '\x04';

// Registers a "W1" writes a password or a key into.
constexpr std::array<const char *, 1> SecretRegisters = {"U"};

// The longest register name looked at, and so the text kept to recognise a command.
constexpr qsizetype MaxRegister = 16;
constexpr qsizetype Kept = MaxRegister + 8;

// text ends just before "(": true when the "(" opens a secret. Looks at the last few characters
// only, without copying them (it runs for every "(" of a long readout).
bool opensSecret(const QByteArray &text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == STX)
        --end;
    if (end >= 2 && text[end - 2] == 'P' && (text[end - 1] == '1' || text[end - 1] == '2'))
        return true;
    if (end < 2)
        return false;
    const qsizetype w = text.lastIndexOf("W1", end - 2);
    if (w < 0 || end - (w + 2) > MaxRegister)
        return false;
    // The register: what stands between "W1" and "(", an STX left out.
    for (const char *name : SecretRegisters) {
        const char *n = name;
        bool same = true;
        for (qsizetype i = w + 2; i < end && same; ++i) {
            const char c = text[i];
            if (c == STX)
                continue;
            same = *n != '\0' && c == *n;
            ++n;
        }
        if (same && *n == '\0' && n != name)
            return true;
    }
    return false;
}

} // namespace

void SecretMaskStream::enterSecret(bool parenthesised)
{
    m_state = State::Secret;
    m_parenthesised = parenthesised;
    m_secretLength = 0;
    m_recent.clear();
}

void SecretMaskStream::expectEcho(const QByteArray &secret)
{
    m_echo = secret;
    m_echoMatched = 0;
}

void SecretMaskStream::endEcho()
{
    m_echo.clear();
    m_echoMatched = 0;
}

qsizetype SecretMaskStream::echoMatchAfter(char16_t c) const
{
    const auto same = [](char16_t a, char b) { return a == char16_t(static_cast<quint8>(b)); };
    if (same(c, m_echo.at(m_echoMatched)))
        return m_echoMatched + 1;
    // The longest beginning of the secret that the last characters still are: "aab" after "aa" and
    // "a" is "aa" again.
    for (qsizetype k = m_echoMatched; k > 0; --k) {
        if (!same(c, m_echo.at(k - 1)))
            continue;
        const qsizetype from = m_echoMatched - (k - 1);
        if (std::equal(m_echo.begin() + from, m_echo.begin() + m_echoMatched, m_echo.begin()))
            return k;
    }
    return 0;
}

template <class Out> void SecretMaskStream::put(char16_t c, Out &out)
{
    const auto unit = [&](char16_t u) {
        if constexpr (std::is_same_v<Out, QString>)
            out.append(QChar(u));
        else
            out.append(char(u));
    };
    const auto append = [&](const char *s) {
        for (; *s; ++s)
            unit(char16_t(*s));
    };
    // The echo of a secret sent: its characters, and those that may begin it, are masked.
    if (!m_echo.isEmpty()) {
        const qsizetype matched = echoMatchAfter(c);
        if (matched > 0) {
            if (m_echoMatched == 0)
                append("***");
            m_echoMatched = matched == m_echo.size() ? 0 : matched;
            return;
        }
        m_echoMatched = 0;
    }
    if (m_state == State::Secret) {
        const bool ends = c < 0x20 || (m_parenthesised && c == u')') || m_secretLength >= MaxSecret;
        if (!ends) {
            if (m_secretLength++ == 0)
                append("***");
            return;
        }
        // The character that ended the secret is looked at as text below.
        m_state = State::Text;
        m_frameHadSecret = true;
    }
    if (m_state == State::Check) {
        m_state = State::Text;
        unit(u'*');
        return;
    }
    unit(c);
    const char ascii = c < 0x80 ? char(c) : '\0';
    if (c == ETX && m_frameHadSecret) {
        m_state = State::Check;
        m_frameHadSecret = false;
    } else if (c == SOH || c == EOT || c == '\r' || c == '\n') {
        m_frameHadSecret = false;
    }
    if (c == u'(' && opensSecret(m_recent)) {
        enterSecret(true);
        return;
    }
    m_recent.append(ascii ? ascii : '?');
    if (m_recent.size() > 2 * Kept)
        m_recent.remove(0, m_recent.size() - Kept);
    if (m_recent.endsWith("0100PI"))
        enterSecret(false);
}

QByteArray SecretMaskStream::feed(const QByteArray &piece)
{
    QByteArray out;
    out.reserve(piece.size() + 3);
    for (const char c : piece)
        put(char16_t(static_cast<quint8>(c)), out);
    return out;
}

QString SecretMaskStream::feed(const QString &piece)
{
    QString out;
    out.reserve(piece.size() + 3);
    for (const QChar c : piece)
        put(c.unicode(), out);
    return out;
}

QByteArray maskSecrets(const QByteArray &text)
{
    SecretMaskStream stream;
    return stream.feed(text);
}

QString maskSecrets(const QString &text)
{
    SecretMaskStream stream;
    return stream.feed(text);
}

} // namespace meter
