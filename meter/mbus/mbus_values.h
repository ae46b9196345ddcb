#pragma once

// The value readers of the M-Bus telegram decoder and the number masks its register lines use.
// Pure functions over the bytes of one telegram; a reader reads exactly the bytes it names, and
// its caller makes sure they are there.

#include <QByteArray>
#include <QByteArrayView>

namespace meter::mbus {

// Size 1 or 2: unsigned little-endian; size 4: signed 32-bit little-endian (FF FF FF FF is -1).
qint32 GetMBusInt(QByteArrayView data, int position, int size);
// Count bytes, written last byte first, each byte the character of the same code.
QByteArray GetMBusAscii(QByteArrayView data, int position, int count);
// Date and time (4 bytes): "hh:mm dd-mm-yy", or "00:00 00-00-00" when the invalid flag is set.
QByteArray DecodeMBusTypeF(QByteArrayView data, int position);
// Date (2 bytes): "dd-mm-yy".
QByteArray DecodeMBusTypeG(QByteArrayView data, int position);
// Time (3 bytes): "hh:mm:ss".
QByteArray DecodeMBusTypeJ(QByteArrayView data, int position);

// The number value / 10^decimals written under a mask of "0" places with an optional "."
// ("000000.00"): at least as many integer digits as the mask has before the point, filled with
// zeros, exactly as many decimals as it has after; "-" before a negative number. The decimal
// separator is always ".". Exact: the value is never taken through floating point, and a mask
// with fewer decimals than the value drops the extra digits (the table has no such row).
QByteArray formatMask(qint64 value, int decimals, const char *mask);
// The two-digit form of the date and time texts ("00").
QByteArray twoDigits(int value);

// The same texts written in place at p, each returning the end of what it wrote: for the
// decoder, which writes a telegram's lines into one buffer. Room needed: 14 characters for type
// F, 8 for G and J (9 when a field runs past 99), 2 + 20 + 1 + 20 for a number.
char *writeTypeF(char *p, QByteArrayView data, int position);
char *writeTypeG(char *p, QByteArrayView data, int position);
char *writeTypeJ(char *p, QByteArrayView data, int position);
char *writeTwoDigits(char *p, unsigned value);

// A mask read once: its integer places, its decimals, and the power of ten between the value's
// decimals and the mask's.
struct NumberMask
{
    quint8 intPlaces = 0;
    quint8 maskDecimals = 0;
    qint8 shift = 0; // maskDecimals - decimals
};
NumberMask readMask(int decimals, const char *mask);
char *writeNumber(char *p, qint64 value, const NumberMask &mask);

} // namespace meter::mbus
