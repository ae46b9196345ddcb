/*
 * Wraps each command in one of two envelopes: `shortFrame` for the link reset and the data
 * request, `longFrame` for the commands with data. The latter run through `sndUd`, which puts C,
 * address and CI ahead of the data so that length and checksum cover them too. BCD and date values
 * enter the data least significant byte first. Input given as text, as a wide number or as a baud
 * rate is checked before a frame is built. No state is kept between calls.
 */
#include "meter/mbus/mbus_frames.h"

namespace meter::mbus {

namespace {

bool allDigits(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Decimal digits and the wildcard digit F, which matches any digit in a selection.
bool addressDigits(const QByteArray &text)
{
    // Lowercase f is refused here; `secondaryAddress` raises it to F before asking.
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if ((c < '0' || c > '9') && c != 'F')
            return false;
    }
    return true;
}

} // namespace

quint8 checksum(const QByteArray &bytes)
{
    quint8 sum = 0;
    for (char c : bytes)
        sum = quint8(sum + quint8(c));
    return sum;
}

QByteArray shortFrame(quint8 c, quint8 a)
{
    QByteArray f;
    f += char(0x10);
    f += char(c);
    f += char(a);
    // The sum wraps at 256: C 40 with address FD gives 13D, sent as 3D.
    f += char(quint8(c + a));
    f += char(0x16);
    return f;
}

QByteArray longFrame(const QByteArray &userData)
{
    QByteArray f;
    f += char(0x68);
    // The length counts C, A, CI and the data, not the checksum or the stop byte: 04 for an
    // application reset.
    f += char(userData.size());
    f += char(userData.size());
    f += char(0x68);
    f += userData;
    f += char(checksum(userData));
    f += char(0x16);
    return f;
}

QByteArray sndNke(quint8 a)
{
    return shortFrame(0x40, a);
}

QByteArray reqUd2(quint8 a, bool fcb)
{
    return shortFrame(fcb ? 0x7B : 0x5B, a);
}

static QByteArray sndUd(quint8 a, quint8 ci, const QByteArray &data)
{
    QByteArray user;
    user += char(0x53);
    user += char(a);
    user += char(ci);
    return longFrame(user + data);
}

QByteArray applicationReset(quint8 a, quint8 subcode)
{
    return sndUd(a, 0x50, QByteArray(1, char(subcode)));
}

std::optional<QByteArray> selectBySecondaryAddress(const QByteArray &eightDigits)
{
    // Checked first because `fromHex` skips characters that are not hex digits, which would
    // shorten the address.
    if (eightDigits.size() != 8 || !addressDigits(eightDigits))
        return std::nullopt;
    QByteArray data;
    // "12345678" goes out as 78 56 34 12; a wildcard F becomes a nibble F.
    for (qsizetype pair = 3; pair >= 0; --pair)
        data += QByteArray::fromHex(eightDigits.mid(pair * 2, 2));
    data += "\x56\x36\xFF\x02";
    return sndUd(SecondaryAddressing, 0x52, data);
}

QByteArray setPrimaryAddressFrame(quint8 a, quint8 newAddress)
{
    QByteArray data("\x01\x7A");
    data += char(newAddress);
    return sndUd(a, 0x51, data);
}

std::optional<QByteArray> setSecondaryAddressFrame(quint8 a, qint64 newAddress)
{
    const std::optional<QByteArray> bcd = encodeBcd8(newAddress);
    if (!bcd)
        return std::nullopt;
    return sndUd(a, 0x51, QByteArray("\x0C\x79") + *bcd);
}

std::optional<QByteArray> setSpeedFrame(quint8 a, int baud)
{
    // The CI byte itself names the rate, so the frame carries no data.
    quint8 ci = 0;
    switch (baud) {
    case 300: ci = 0xB8; break;
    case 600: ci = 0xB9; break;
    case 1200: ci = 0xBA; break;
    case 2400: ci = 0xBB; break;
    case 4800: ci = 0xBC; break;
    case 9600: ci = 0xBD; break;
    default: return std::nullopt;
    }
    return sndUd(a, ci, {});
}

QByteArray setDateTimeFrame(quint8 a, const QDateTime &dt)
{
    return sndUd(a, 0x51, "\x02\x6C" + encodeTypeG(dt.date()) + "\x03\x6D" + encodeTypeJ(dt.time()));
}

QByteArray tableFrame(quint8 table)
{
    return applicationReset(BroadcastAddress, table);
}

QByteArray encodeTypeG(const QDate &date)
{
    const int yy = date.year() % 100;
    QByteArray g;
    // The year is split over both bytes: 15 March 2025 has yy 25, low three bits 1 and the rest 3,
    // giving 2F 33.
    g += char(date.day() + 32 * (yy & 7));
    g += char(date.month() + 16 * ((yy >> 3) & 15));
    return g;
}

QByteArray encodeTypeJ(const QTime &time)
{
    QByteArray j;
    j += char(time.second());
    j += char(time.minute());
    j += char(time.hour());
    return j;
}

std::optional<QByteArray> encodeBcd8(qint64 value)
{
    if (value < 0 || value > 99999999)
        return std::nullopt;
    // 1234 becomes "00001234" and is sent as 34 12 00 00.
    const QByteArray digits = QByteArray::number(value).rightJustified(8, '0');
    QByteArray bcd;
    for (qsizetype pair = 3; pair >= 0; --pair)
        bcd += QByteArray::fromHex(digits.mid(pair * 2, 2));
    return bcd;
}

std::optional<quint8> primaryAddress(const QByteArray &text)
{
    // "007" is read as 7; "251" is refused below.
    if (!allDigits(text) || text.size() > 3)
        return std::nullopt;
    const int n = text.toInt();
    if (n > LastPrimaryAddress)
        return std::nullopt;
    return quint8(n);
}

std::optional<QByteArray> secondaryAddress(const QByteArray &text)
{
    const QByteArray digits = text.toUpper();
    if (!addressDigits(digits) || digits.size() > 8)
        return std::nullopt;
    // "12f" becomes "0000012F", a form `selectBySecondaryAddress` accepts.
    return digits.rightJustified(8, '0');
}

} // namespace meter::mbus
