/*
 * Converts between QString's UTF-16 and Windows-1250 bytes through one table for the upper half of
 * the code page, while values below 0x80 stand for themselves. Encoding searches the table and
 * decoding indexes it, so the two directions agree. For whole files, bytes without a UTF-8 mark
 * pass untouched; the rest are decoded, checked character by character and only then encoded.
 */
#include "win1250.h"

#include <QStringDecoder>

#include <array>

namespace platform {
namespace {

// Unicode code points of the bytes 0x80..0xFF. Undefined positions hold the C1 control of the
// same value (0x0081, 0x0083, 0x0088, 0x0090, 0x0098).
constexpr std::array<char16_t, 128> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179, // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9, // F8
};

} // namespace

char win1250Byte(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return static_cast<char>(u);
    // The index found is the byte less 0x80: U+0104 stands at index 37, which gives 0xA5.
    for (int i = 0; i < 128; ++i) {
        if (kHigh[i] == u)
            return static_cast<char>(0x80 + i);
    }
    // A real question mark yields this byte too, so a caller that must tell the two apart has to
    // look at the character as well.
    return '?';
}

QByteArray toWin1250(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A surrogate pair is one character without a Windows-1250 form.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        // For a skipped pair, c is still the high surrogate, which the table does not hold, so the
        // pair becomes a single '?'.
        out.append(win1250Byte(c));
    }
    return out;
}

QString fromWin1250(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes) {
        // Where char is signed, bytes from 0x80 up are negative; the cast keeps the table index
        // within 0 to 127.
        const auto u = static_cast<unsigned char>(b);
        out.append(u < 0x80 ? QChar(u) : QChar(kHigh[u - 0x80]));
    }
    return out;
}

std::optional<QByteArray> win1250FileText(const QByteArray &bytes, QString *why)
{
    const QByteArray mark = QByteArrayLiteral("\xEF\xBB\xBF");
    if (!bytes.startsWith(mark))
        return bytes;
    const auto fail = [why](const QString &reason) -> std::optional<QByteArray> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    // Stateless makes a sequence cut off at the end of the file an error, instead of being held
    // back for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(QByteArrayView(bytes).sliced(mark.size()));
    if (utf8.hasError())
        return fail(QStringLiteral("plik zaczyna się znacznikiem UTF-8, ale dalej nie jest tekstem UTF-8"));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        // A '?' in the text is let through, since there the byte is the character itself and no
        // sign of failure.
        if (pair || (c != QLatin1Char('?') && win1250Byte(c) == '?')) {
            return fail(QStringLiteral("plik zapisany w UTF-8 zawiera znak „%1”, którego nie ma w kodowaniu "
                                       "Windows-1250")
                            .arg(text.mid(i, pair ? 2 : 1)));
        }
    }
    return toWin1250(text);
}

} // namespace platform
