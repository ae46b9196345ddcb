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

QByteArray digits(quint64 value, int minDigits)
{
    QByteArray text = QByteArray::number(value);
    if (text.size() < minDigits)
        text.prepend(QByteArray(minDigits - text.size(), '0'));
    return text;
}

} // namespace

qint32 GetMBusInt(QByteArrayView data, int position, int size)
{
    // Sizes 1 and 2 fit a non-negative 32-bit number; size 4 is taken as two's complement.
    return qint32(littleEndian(data, position, size));
}

QByteArray GetMBusAscii(QByteArrayView data, int position, int count)
{
    QByteArray text(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        text[i] = data[position + count - 1 - i];
    return text;
}

QByteArray DecodeMBusTypeF(QByteArrayView data, int position)
{
    if (quint8(data[position]) & 0x80)
        return QByteArrayLiteral("00:00 00-00-00");
    const quint32 d = littleEndian(data, position, 4);
    const int minute = d & 0x3F;
    const int hour = (d >> 8) & 0x1F;
    const int day = (d >> 16) & 0x1F;
    const int month = (d >> 24) & 0x0F;
    const int year = ((d >> 21) & 0x07) + 8 * ((d >> 28) & 0x0F);
    return twoDigits(hour) + ':' + twoDigits(minute) + ' ' + twoDigits(day) + '-' + twoDigits(month) + '-' +
           twoDigits(year);
}

QByteArray DecodeMBusTypeG(QByteArrayView data, int position)
{
    const quint32 d = littleEndian(data, position, 2);
    const int day = d & 0x1F;
    const int month = (d >> 8) & 0x0F;
    const int year = ((d >> 5) & 0x07) + 8 * ((d >> 12) & 0x0F);
    return twoDigits(day) + '-' + twoDigits(month) + '-' + twoDigits(year);
}

QByteArray DecodeMBusTypeJ(QByteArrayView data, int position)
{
    const quint32 d = littleEndian(data, position, 3);
    return twoDigits((d >> 16) & 0x1F) + ':' + twoDigits((d >> 8) & 0x3F) + ':' + twoDigits(d & 0x3F);
}

QByteArray formatMask(qint64 value, int decimals, const char *mask)
{
    const char *point = std::strchr(mask, '.');
    const int intPlaces = point ? int(point - mask) : int(std::strlen(mask));
    const int maskDecimals = point ? int(std::strlen(point + 1)) : 0;
    const bool negative = value < 0;
    // The magnitude in units of 10^-maskDecimals; 64 bits hold every 32-bit value at any
    // scale the table uses.
    quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    for (int i = decimals; i < maskDecimals; ++i)
        magnitude *= 10;
    for (int i = maskDecimals; i < decimals; ++i)
        magnitude /= 10;
    quint64 unit = 1;
    for (int i = 0; i < maskDecimals; ++i)
        unit *= 10;
    QByteArray text;
    if (negative && magnitude != 0)
        text += '-';
    text += digits(magnitude / unit, intPlaces);
    if (maskDecimals > 0)
        text += '.' + digits(magnitude % unit, maskDecimals);
    return text;
}

QByteArray twoDigits(int value)
{
    return digits(quint64(value), 2);
}

} // namespace meter::mbus
