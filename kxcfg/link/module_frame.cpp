/*
 * Builds the bytes of link frames and converts between raw bytes and hexadecimal text. One table
 * computed at compile time drives the checksum, which `encodeFrame` puts into the frame and
 * `GetCrc` turns into digits. Nothing is kept between calls except a table of powers, filled on
 * first use and only read afterwards. `sendPlan` merely describes how bytes are cut and spaced;
 * the waiting and writing are left to `ModuleLink::sendDue`, which works through the plan.
 */
#include "module_frame.h"

#include <array>

namespace kxcfg {

namespace {

// The x^16 term is not written out: it is the bit a left shift pushes out of the 16 bits, so each
// such shift is followed by an XOR with this value.
constexpr quint16 Poly = 0x1021;

constexpr std::array<quint16, 256> makeTable()
{
    std::array<quint16, 256> t{};
    for (int i = 0; i < 256; ++i) {
        // The index byte enters at the top of the register and is shifted out in eight steps. For
        // i = 1, 0x0100 reaches 0x8000 after seven shifts, and the eighth gives 0x1021.
        quint16 c = static_cast<quint16>(i << 8);
        for (int b = 0; b < 8; ++b)
            c = static_cast<quint16>((c & 0x8000) ? (c << 1) ^ Poly : c << 1);
        t[static_cast<std::size_t>(i)] = c;
    }
    return t;
}
constexpr std::array<quint16, 256> CrcTable = makeTable();

// a * b modulo the CRC polynomial, over GF(2).
quint16 mulMod(quint16 a, quint16 b)
{
    // Works from the top bit of b down: r is multiplied by x and reduced, then a is added (XOR)
    // where b has a one.
    quint16 r = 0;
    for (int i = 15; i >= 0; --i) {
        r = static_cast<quint16>((r & 0x8000) ? (r << 1) ^ Poly : r << 1);
        if (b & (1u << i))
            r ^= a;
    }
    return r;
}

// x^(8 * 2^j) modulo the polynomial, j = 0 .. 47.
std::array<quint16, 48> makePowers()
{
    std::array<quint16, 48> p{};
    p[0] = 0x0100; // x^8
    // Squaring doubles the exponent: x^8 gives x^16, which reduces to 0x1021, then x^32 and so on.
    for (std::size_t j = 1; j < p.size(); ++j)
        p[j] = mulMod(p[j - 1], p[j - 1]);
    return p;
}

char hexDigit(int v)
{
    return "0123456789ABCDEF"[v & 0xF];
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

quint16 crc16Xmodem(const char *data, qsizetype size, quint16 crc)
{
    for (qsizetype i = 0; i < size; ++i)
        crc = static_cast<quint16>((crc << 8) ^ CrcTable[((crc >> 8) ^ static_cast<quint8>(data[i])) & 0xFF]);
    return crc;
}

quint16 crc16XmodemShift(quint16 crc, qint64 zeroBytes)
{
    static const std::array<quint16, 48> powers = makePowers();
    // Each one bit of the count multiplies by its power, so 5 zero bytes take powers[0] and
    // powers[2] instead of five steps. A count of zero or less leaves the CRC unchanged.
    for (std::size_t j = 0; zeroBytes > 0 && j < powers.size(); ++j, zeroBytes >>= 1) {
        if (zeroBytes & 1)
            crc = mulMod(crc, powers[j]);
    }
    return crc;
}

QByteArray encodeFrame(quint8 type, const QByteArray &data)
{
    // Longer data is cut here, so that the two-byte length field, the bytes appended and the CRC
    // agree.
    const qsizetype n = std::min<qsizetype>(data.size(), frame::MaxDataSize);
    QByteArray out;
    out.reserve(n + frame::OverheadSize);
    out.append(char(frame::Delimiter));
    out.append(char(type));
    out.append(char((n >> 8) & 0xFF));
    out.append(char(n & 0xFF));
    out.append(data.constData(), n);
    // Starts behind the start byte, which the CRC does not cover; the end byte is not appended
    // yet.
    const quint16 crc = crc16Xmodem(out.constData() + 1, out.size() - 1);
    out.append(char(crc >> 8));
    out.append(char(crc & 0xFF));
    out.append(char(frame::Delimiter));
    return out;
}

QByteArray GetStringAsBytes(const QByteArray &hex, bool *ok)
{
    QByteArray out;
    out.reserve(hex.size() / 2 + 1);
    if (ok)
        *ok = true;
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        const int hi = hexValue(hex[i]);
        // The 0 only keeps a lone last digit from counting as an error: "1A2" gives the bytes 1A
        // and 02.
        const int lo = i + 1 < hex.size() ? hexValue(hex[i + 1]) : 0;
        if (hi < 0 || lo < 0) {
            if (ok)
                *ok = false;
            return out;
        }
        out.append(char(i + 1 < hex.size() ? hi * 16 + lo : hi));
    }
    return out;
}

QByteArray GetAsString(const QByteArray &bytes)
{
    QByteArray out(bytes.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<quint8>(bytes[i]);
        out[2 * i] = hexDigit(b >> 4);
        out[2 * i + 1] = hexDigit(b);
    }
    return out;
}

QByteArray GetStringAsHex(const QByteArray &bytes, int len)
{
    QByteArray out = GetAsString(bytes);
    // len counts bytes, not characters: two bytes with len 4 give eight digits.
    for (qsizetype n = bytes.size(); n < len; ++n)
        out += "00";
    return out;
}

QByteArray GetCrc(const QByteArray &bytes)
{
    const quint16 crc = crc16Xmodem(bytes);
    QByteArray out(4, '0');
    for (int i = 0; i < 4; ++i)
        out[i] = hexDigit(crc >> (12 - 4 * i));
    return out;
}

QByteArray fitText(const QByteArray &bytes, int width)
{
    QByteArray out = bytes.left(width);
    if (out.size() < width)
        out.append(QByteArray(width - out.size(), '\0'));
    return out;
}

QList<SendChunk> sendPlan(const QByteArray &bytes, bool paced, int leadPauseMs)
{
    constexpr int Piece = 256;
    constexpr int Pause = 200;
    if (!paced)
        return {SendChunk{0, bytes, 0}};
    QList<SendChunk> plan;
    qsizetype off = 0;
    int lead = leadPauseMs;
    // 600 bytes with a lead of 500 become 256 (500 before, 200 after), 256 (200 after) and 88
    // without pauses.
    while (bytes.size() - off >= Piece) {
        plan.append(SendChunk{lead, bytes.mid(off, Piece), Pause});
        lead = 0;
        off += Piece;
    }
    // An exact multiple of 256 gets no empty last piece; empty input still gives one piece, which
    // carries the lead pause.
    if (off < bytes.size())
        plan.append(SendChunk{lead, bytes.mid(off), 0});
    else if (plan.isEmpty())
        plan.append(SendChunk{lead, QByteArray(), 0});
    return plan;
}

} // namespace kxcfg
