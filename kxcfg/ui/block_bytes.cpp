/*
 * Turns block bytes into the text and numbers of the form and back. Reading consumes bytes at a
 * moving position, so fields must be read in the order they have in the block. Writing appends,
 * and input that does not fit is noted against its control while a substitute of the same length
 * goes out, which keeps later fields at their offsets.
 */
#include "block_bytes.h"

#include "field_rules.h"

#include "platform/win1250.h"

#include <QLineEdit>

namespace kxcfg {

QString BlockReader::text(int width, bool dropFF)
{
    QByteArray bytes;
    for (int i = 0; i < width; ++i) {
        const int b = byte();
        // Dropped bytes are skipped wherever they stand but still count toward the width, so the
        // next field starts in its place.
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

std::optional<qint64> editNumber(const QLineEdit *edit) { return decimalValue(edit->text()); }

void BlockWriter::put(quint32 v, int size)
{
    for (int i = size - 1; i >= 0; --i)
        m_bytes.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

QString BlockWriter::text(const QString &text, int width)
{
    // Cut after the conversion, so the width counts bytes and the padding below is never negative.
    QByteArray bytes = platform::toWin1250(text).left(width);
    const QString written = platform::fromWin1250(bytes);
    bytes.append(width - bytes.size(), '\0');
    m_bytes.append(bytes);
    return written;
}

void BlockWriter::problem(QWidget *control, const QString &reason)
{
    if (m_problems)
        m_problems->append(FieldProblem{control, reason});
}

void BlockWriter::number(qint64 value, bool valid, int size, QWidget *control)
{
    // One byte holds up to 255: a value of 300 is noted and written as 255, a text that is no
    // number as 0.
    const qint64 max = size >= 4 ? qint64(0xFFFFFFFF) : (qint64(1) << (8 * size)) - 1;
    if (!valid || value < 0 || value > max) {
        problem(control);
        value = valid ? qBound<qint64>(0, value, max) : 0;
    }
    put(static_cast<quint32>(value), size);
}

void BlockWriter::number(QLineEdit *edit, int size)
{
    const std::optional<qint64> v = editNumber(edit);
    number(v.value_or(0), v.has_value(), size, edit);
}

void BlockWriter::address(const QString &text, QWidget *control)
{
    std::optional<std::array<quint8, 4>> octets = addressOctets(text);
    if (!octets) {
        problem(control);
        octets = std::array<quint8, 4>{};
    }
    for (const quint8 o : *octets)
        byte(o);
}

void BlockWriter::address(QLineEdit *edit) { address(edit->text(), edit); }

} // namespace kxcfg
