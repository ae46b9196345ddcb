/*
 * Turns the raw bytes of record values into numbers and text. Multi-byte numbers and dates pass
 * through one little-endian reader, and date fields are then picked out by shift and mask. The
 * write functions put characters at the caller's pointer and return the new end without a
 * terminator, so that calls chain; the QByteArray versions run them on a small stack buffer and
 * copy the result. Neither the data length nor the room at the pointer is checked here, so callers
 * must settle both first.
 */
#include "meter/mbus/mbus_values.h"

#include <cstring>

namespace meter::mbus {

namespace {

quint32 littleEndian(QByteArrayView data, int position, int size)
{
    quint32 v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | quint8(data[position + i]);
    return v;
}

// "00" to "99", two characters each.
constexpr char Pairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                         "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                         "8081828384858687888990919293949596979899";

constexpr quint64 Pow10[] = {1ULL,
                             10ULL,
                             100ULL,
                             1000ULL,
                             10000ULL,
                             100000ULL,
                             1000000ULL,
                             10000000ULL,
                             100000000ULL,
                             1000000000ULL,
                             10000000000ULL,
                             100000000000ULL,
                             1000000000000ULL,
                             10000000000000ULL,
                             100000000000000ULL,
                             1000000000000000ULL,
                             10000000000000000ULL,
                             100000000000000000ULL,
                             1000000000000000000ULL,
                             10000000000000000000ULL};

// The decimal digits of value, at least minDigits of them (zeros in front).
char *writeDigits(char *p, quint64 value, int minDigits)
{
    // Twenty characters hold the largest 64-bit number. They are filled from the right, two digits
    // per division: 12345 gives 45, then 23, then 1.
    char tmp[20];
    char *end = tmp + sizeof tmp;
    char *q = end;
    while (value >= 100) {
        const unsigned pair = unsigned(value % 100);
        value /= 100;
        q -= 2;
        std::memcpy(q, Pairs + 2 * size_t(pair), 2);
    }
    if (value >= 10) {
        q -= 2;
        std::memcpy(q, Pairs + 2 * value, 2);
    } else {
        *--q = char('0' + value);
    }
    const int n = int(end - q);
    // Only pads: a number longer than minDigits is written whole.
    for (int i = n; i < minDigits; ++i)
        *p++ = '0';
    std::memcpy(p, q, size_t(n));
    return p + n;
}

QByteArray written(const char *text, const char *end)
{
    return QByteArray(text, int(end - text));
}

} // namespace

// One byte FF gives 255, but four of them give -1.
qint32 GetMBusInt(QByteArrayView data, int position, int size)
{
    // Sizes 1 and 2 fit a non-negative 32-bit number; size 4 is taken as two's complement.
    return qint32(littleEndian(data, position, size));
}

QByteArray GetMBusAscii(QByteArrayView data, int position, int count)
{
    QByteArray text(count, Qt::Uninitialized);
    // The last character comes first in the data, so "CBA" becomes "ABC".
    for (int i = 0; i < count; ++i)
        text[i] = data[position + count - 1 - i];
    return text;
}

char *writeTwoDigits(char *p, unsigned value)
{
    if (value < 100) {
        std::memcpy(p, Pairs + 2 * size_t(value), 2);
        return p + 2;
    }
    // A date's year can reach 7 + 8 * 15 = 127 and then takes three digits, so date buffers need
    // one character more than the usual text.
    return writeDigits(p, value, 2);
}

char *writeTypeF(char *p, QByteArrayView data, int position)
{
    // With the top bit of the first byte set, the other bits are ignored and a zero stamp of the
    // usual width is written.
    if (quint8(data[position]) & 0x80) {
        // NOLINTNEXTLINE(bugprone-not-null-terminated-result): the line goes on, no terminator here
        std::memcpy(p, "00:00 00-00-00", 14);
        return p + 14;
    }
    const quint32 d = littleEndian(data, position, 4);
    p = writeTwoDigits(p, (d >> 8) & 0x1F);
    *p++ = ':';
    p = writeTwoDigits(p, d & 0x3F);
    *p++ = ' ';
    p = writeTwoDigits(p, (d >> 16) & 0x1F);
    *p++ = '-';
    p = writeTwoDigits(p, (d >> 24) & 0x0F);
    *p++ = '-';
    // The year is split: its three low bits sit above the day, its four high bits above the month.
    // Bytes 1E 0C 0F 36 give "12:30 15-06-24", the year being 0 + 8 * 3.
    return writeTwoDigits(p, ((d >> 21) & 0x07) + 8 * ((d >> 28) & 0x0F));
}

char *writeTypeG(char *p, QByteArrayView data, int position)
{
    const quint32 d = littleEndian(data, position, 2);
    p = writeTwoDigits(p, d & 0x1F);
    *p++ = '-';
    p = writeTwoDigits(p, (d >> 8) & 0x0F);
    *p++ = '-';
    // Bytes 2F 36 hold day 15, month 6 and year 1 + 8 * 3, so "15-06-25".
    return writeTwoDigits(p, ((d >> 5) & 0x07) + 8 * ((d >> 12) & 0x0F));
}

char *writeTypeJ(char *p, QByteArrayView data, int position)
{
    // Seconds are in the first byte, then minutes, then hours, so the fields are taken from the
    // top down.
    const quint32 d = littleEndian(data, position, 3);
    p = writeTwoDigits(p, (d >> 16) & 0x1F);
    *p++ = ':';
    p = writeTwoDigits(p, (d >> 8) & 0x3F);
    *p++ = ':';
    return writeTwoDigits(p, d & 0x3F);
}

QByteArray DecodeMBusTypeF(QByteArrayView data, int position)
{
    char text[16];
    return written(text, writeTypeF(text, data, position));
}

QByteArray DecodeMBusTypeG(QByteArrayView data, int position)
{
    char text[12];
    return written(text, writeTypeG(text, data, position));
}

QByteArray DecodeMBusTypeJ(QByteArrayView data, int position)
{
    char text[12];
    return written(text, writeTypeJ(text, data, position));
}

// Only the mask's length and the place of its point matter, not its other characters. With 3
// decimals, "000000.00" gives six places, two decimals and a shift of -1.
NumberMask readMask(int decimals, const char *mask)
{
    const char *point = std::strchr(mask, '.');
    NumberMask m;
    m.intPlaces = quint8(point ? point - mask : std::strlen(mask));
    m.maskDecimals = quint8(point ? std::strlen(point + 1) : 0);
    m.shift = qint8(m.maskDecimals - decimals);
    return m;
}

char *writeNumber(char *p, qint64 value, const NumberMask &mask)
{
    const bool negative = value < 0;
    // The magnitude in units of 10^-maskDecimals; 64 bits hold every 32-bit value at any
    // scale the table uses.
    quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    // Digits beyond the mask's decimals are cut, not rounded: 123456 at shift -1 becomes 12345,
    // written "000123.45" under "000000.00".
    if (mask.shift > 0)
        magnitude *= Pow10[mask.shift];
    else if (mask.shift < 0)
        magnitude /= Pow10[-mask.shift];
    // Tested after scaling, so -4 at shift -1 is written as zero without a sign. The sign comes on
    // top of the mask's places.
    if (negative && magnitude != 0)
        *p++ = '-';
    if (mask.maskDecimals == 0)
        return writeDigits(p, magnitude, mask.intPlaces);
    const quint64 unit = Pow10[mask.maskDecimals];
    p = writeDigits(p, magnitude / unit, mask.intPlaces);
    *p++ = '.';
    // Padding keeps the zeros after the point: 1205 with two decimals splits into 12 and 5,
    // written "12.05".
    return writeDigits(p, magnitude % unit, mask.maskDecimals);
}

QByteArray formatMask(qint64 value, int decimals, const char *mask)
{
    // Must hold the sign, whole part, point and decimals of the widest mask passed in.
    char text[48];
    return written(text, writeNumber(text, value, readMask(decimals, mask)));
}

QByteArray twoDigits(int value)
{
    char text[24];
    return written(text, writeDigits(text, quint64(value), 2));
}

} // namespace meter::mbus
