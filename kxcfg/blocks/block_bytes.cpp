/*
 * Turns field values into the bytes of a block and back, and checks the address texts a user may
 * type. Address parsing rests on decimalValue, and both the block writer and the connection check
 * go through addressOctets, so they accept the same spellings. The writer's numbers, addresses and
 * texts keep their field width even when the value does not fit; the misfit goes into the problem
 * list, so a caller has to look there, not at the length of the result.
 */
#include "block_bytes.h"

#include "platform/win1250.h"

#include <QStringList>

#include <limits>

namespace kxcfg {

std::optional<qint64> decimalValue(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    qint64 v = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        // The limit is tested after each digit, so the value stays below about 2.1e10 and cannot
        // overflow 64 bits, however long the text. Leading zeros are fine: "010" is 10.
        v = v * 10 + (c.unicode() - '0');
        if (v > std::numeric_limits<qint32>::max())
            return std::nullopt;
    }
    return v;
}

std::optional<std::array<quint8, 4>> addressOctets(const QString &text)
{
    // Empty parts are kept by the split, so "1..2.3" has four parts and fails on the empty one.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    std::array<quint8, 4> out{};
    for (int i = 0; i < 4; ++i) {
        const std::optional<qint64> n = decimalValue(parts[i]);
        if (!n || *n > 255)
            return std::nullopt;
        out[static_cast<std::size_t>(i)] = static_cast<quint8>(*n);
    }
    return out;
}

QString plainAddress(const std::array<quint8, 4> &octets)
{
    QStringList parts;
    for (const quint8 o : octets)
        parts << QString::number(o);
    return parts.join(QLatin1Char('.'));
}

std::optional<QString> hostAddress(const QString &text)
{
    const std::optional<std::array<quint8, 4>> octets = addressOctets(text);
    if (!octets)
        return std::nullopt;
    const QString plain = plainAddress(*octets);
    if (plain == QLatin1String("0.0.0.0") || plain == QLatin1String("255.255.255.255"))
        return std::nullopt;
    return plain;
}

QString hostAddressRefusal(const QString &field, const QString &text)
{
    // One arg call with both texts fills the places in a single pass, so a "%2" inside the field
    // name is left alone.
    return QStringLiteral("W polu „%1” nie ma adresu IP, z którym można się połączyć: „%2”.\n"
                          "Wpisz cztery liczby od 0 do 255 oddzielone kropkami (np. 10.0.0.1), inne niż "
                          "0.0.0.0 i 255.255.255.255.")
        .arg(field, text);
}

QString fittedText(const QString &text, int width)
{
    return platform::fromWin1250(platform::toWin1250(text).left(width));
}

QString BlockReader::text(int width, bool dropFF)
{
    QByteArray bytes;
    // The full width is read whatever the bytes hold, so the next field starts in the right place.
    // Zeros are dropped wherever they stand: 41 00 42 gives "AB".
    for (int i = 0; i < width; ++i) {
        const int b = byte();
        if (b != 0 && !(dropFF && b == 0xFF))
            bytes.append(static_cast<char>(b));
    }
    return platform::fromWin1250(bytes);
}

QString BlockReader::address()
{
    QStringList octets;
    for (int i = 0; i < 4; ++i)
        octets << QStringLiteral("%1").arg(byte(), 3, 10, QLatin1Char('0'));
    return octets.join(QLatin1Char('.'));
}

void BlockWriter::put(quint32 v, int size)
{
    // Highest byte first: 0x1234 in two bytes goes out as 12 34.
    for (int i = size - 1; i >= 0; --i)
        m_bytes.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

QString BlockWriter::text(const QString &text, int width, FieldRef field)
{
    QByteArray bytes = platform::toWin1250(text);
    if (bytes.size() > width) {
        // Without a named field the text is cut silently.
        if (field.field)
            problem(field,
                    QStringLiteral("tekst ma %1 znaków, a mieści się %2").arg(bytes.size()).arg(width));
        bytes.truncate(width);
    }
    const QString written = platform::fromWin1250(bytes);
    bytes.append(width - bytes.size(), '\0');
    m_bytes.append(bytes);
    return written;
}

void BlockWriter::problem(FieldRef field, const QString &reason)
{
    if (m_problems)
        m_problems->append(BlockProblem{field.field, field.name, reason});
}

void BlockWriter::number(qint64 value, int size, FieldRef field)
{
    // One byte holds up to 255, two up to 65535. A 300 for one byte is noted and written as 255, a
    // -1 as 0.
    const qint64 max = size >= 4 ? qint64(0xFFFFFFFF) : (qint64(1) << (8 * size)) - 1;
    if (value < 0 || value > max) {
        problem(field);
        value = qBound<qint64>(0, value, max);
    }
    put(static_cast<quint32>(value), size);
}

void BlockWriter::address(const QString &text, FieldRef field)
{
    std::optional<std::array<quint8, 4>> octets = addressOctets(text);
    if (!octets) {
        problem(field);
        octets = std::array<quint8, 4>{};
    }
    for (const quint8 o : *octets)
        byte(o);
}

} // namespace kxcfg
