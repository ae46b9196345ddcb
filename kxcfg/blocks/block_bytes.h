#pragma once

// Reading and building the bytes of a configuration block: big-endian numbers, addresses of
// four octets, and text fields of fixed width in Windows-1250.
#include "block_problem.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

namespace kxcfg {

// A text of decimal digits only (at least one) as a number; nothing for anything else, or for a
// number past 2147483647.
std::optional<qint64> decimalValue(const QString &text);
// The four octets of an address text, when it is four numbers 0..255 joined by ".".
std::optional<std::array<quint8, 4>> addressOctets(const QString &text);
// Four octets as an address text written plainly ("10.0.0.1").
QString plainAddress(const std::array<quint8, 4> &octets);
// The address a connection may go to, written plainly ("10.0.0.1" for "010.000.000.001"): four
// numbers 0..255 joined by ".", neither 0.0.0.0 (on Linux: this computer) nor 255.255.255.255.
std::optional<QString> hostAddress(const QString &text);
// The message that refuses the text of an address field to connect to, naming the field.
QString hostAddressRefusal(const QString &field, const QString &text);
// The address of no host, as the address fields show it.
inline QString zeroAddress()
{
    return QStringLiteral("000.000.000.000");
}
// The part of a text that a field of `width` bytes holds, in Windows-1250.
QString fittedText(const QString &text, int width);

// A field of a block's contents that holds a secret: its offset and width in bytes.
struct SecretSpan
{
    int offset = 0;
    int width = 0;
};

// Walks the bytes of a block. Past the end every byte reads as 0: nothing is read beyond the
// bytes given, whatever a caller asks.
class BlockReader
{
public:
    // `start`: where the fields begin (1 for the data of a module's reply, whose block number or
    // command code comes first; 0 for a block's contents).
    explicit BlockReader(const QByteArray &data, qsizetype start = 1)
        : m_data(data), m_start(start), m_pos(start)
    {
    }

    // True when the block holds at least `size` bytes after its start.
    bool holds(int size) const { return m_data.size() >= m_start + size; }

    int byte()
    {
        const qsizetype at = m_pos++;
        return at < m_data.size() ? static_cast<quint8>(m_data.at(at)) : 0;
    }
    int word()
    {
        const int high = byte();
        return high * 256 + byte();
    }
    quint32 dword()
    {
        quint32 v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<quint32>(byte());
        return v;
    }
    void skip(int n) { m_pos += n; }
    // The next n bytes as they are (zero bytes past the end).
    QByteArray bytes(int n)
    {
        QByteArray out = m_pos < m_data.size() ? m_data.mid(m_pos, n) : QByteArray();
        out.append(n - out.size(), '\0');
        m_pos += n;
        return out;
    }
    // A text field: its zero bytes dropped (and, when asked, also its 0xFF bytes).
    QString text(int width, bool dropFF = false);
    // Four octets as three-digit numbers joined by ".".
    QString address();

private:
    const QByteArray &m_data;
    qsizetype m_start;
    qsizetype m_pos;
};

// Names a member of a value object for a problem: its address and its name.
struct FieldRef
{
    const void *field = nullptr;
    QString name;
};
// FieldRef of `v.member` (or `v.port.member`), named after the first ".": "member".
#define KX_FIELD(expr)                                                                                       \
    ::kxcfg::FieldRef                                                                                        \
    {                                                                                                        \
        &(expr), QString::fromLatin1(::kxcfg::memberName(#expr))                                             \
    }
constexpr const char *memberName(const char *expr)
{
    for (const char *p = expr; *p; ++p) {
        if (*p == '.')
            return p + 1;
    }
    return expr;
}

// Builds a block. A number or address that does not fit its field is written as the nearest
// value that fits (so the block keeps its length) and noted as a problem naming the field.
class BlockWriter
{
public:
    explicit BlockWriter(BlockProblems *problems = nullptr) : m_problems(problems) {}

    void byte(quint32 v) { put(v, 1); }
    void word(quint32 v) { put(v, 2); }
    void dword(quint32 v) { put(v, 4); }
    void zeros(int n) { m_bytes.append(n, '\0'); }
    // The text in Windows-1250, cut to the width, zero-padded. Returns the text written. A text
    // longer than its field is a problem of the field when one is named.
    QString text(const QString &text, int width, FieldRef field = {});
    // A number in `size` bytes; below 0 (a text that is not a number) or above the field's
    // maximum it does not fit.
    void number(qint64 value, int size, FieldRef field);
    // An address text ("010.000.000.001" or "10.0.0.1") as four octets; 0.0.0.0 when it is not one.
    void address(const QString &text, FieldRef field);
    // Notes a value that cannot be written.
    void problem(FieldRef field, const QString &reason = {});
    // Appends bytes as they are.
    void raw(const QByteArray &bytes) { m_bytes.append(bytes); }

    const QByteArray &bytes() const { return m_bytes; }

private:
    void put(quint32 v, int size);

    QByteArray m_bytes;
    BlockProblems *m_problems;
};

} // namespace kxcfg
