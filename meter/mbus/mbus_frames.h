#pragma once

// The frames the meter component sends to M-Bus meters (EN 13757-2 short and long frames with
// EN 13757-3 data): the link reset, the selection by secondary address, the application reset,
// the request for user data, the SND_UD commands that set a meter's addresses, speed and clock,
// and the broadcasts. A frame whose input would make it malformed or misaddressed is refused
// (an empty optional).

#include <QByteArray>
#include <QDateTime>

#include <optional>

namespace meter::mbus {

constexpr quint8 SecondaryAddressing = 0xFD; // the meter selected by its secondary address
constexpr quint8 TestAddress = 0xFE;
constexpr quint8 BroadcastAddress = 0xFF;
constexpr quint8 LastPrimaryAddress = 250;

// The sum of the bytes modulo 256.
quint8 checksum(const QByteArray &bytes);
// 10 C A CS 16.
QByteArray shortFrame(quint8 c, quint8 a);
// 68 L L 68, the user data (C A CI data), CS, 16.
QByteArray longFrame(const QByteArray &userData);

QByteArray sndNke(quint8 a);
// C 7B with the frame count bit set, 5B with it clear.
QByteArray reqUd2(quint8 a, bool fcb);
// SND_UD with CI 50 and one subcode byte (the telegram table or the readout's data).
QByteArray applicationReset(quint8 a, quint8 subcode);
// Selection by an eight-digit secondary address with the maker's manufacturer code, any version
// and the medium electricity; refused unless the text is eight digits, each decimal or the
// wildcard F (any digit).
std::optional<QByteArray> selectBySecondaryAddress(const QByteArray &eightDigits);

QByteArray setPrimaryAddressFrame(quint8 a, quint8 newAddress);
// Refused outside 0..99,999,999.
std::optional<QByteArray> setSecondaryAddressFrame(quint8 a, qint64 newAddress);
// Refused for rates other than 300, 600, 1200, 2400, 4800 and 9600.
std::optional<QByteArray> setSpeedFrame(quint8 a, int baud);
QByteArray setDateTimeFrame(quint8 a, const QDateTime &dt);
// The broadcast that selects the telegram table.
QByteArray tableFrame(quint8 table);

// Date (type G) and time (type J) as sent, least significant byte first.
QByteArray encodeTypeG(const QDate &date);
QByteArray encodeTypeJ(const QTime &time);
// Eight decimal digits, least significant pair first; refused outside 0..99,999,999.
std::optional<QByteArray> encodeBcd8(qint64 value);

// A primary address written as decimal text: digits only, 0..250.
std::optional<quint8> primaryAddress(const QByteArray &text);
// A secondary address written as at most eight digits, each decimal or the wildcard F (f is read
// as F), left-padded with "0".
std::optional<QByteArray> secondaryAddress(const QByteArray &text);

} // namespace meter::mbus
