#pragma once

// The value parsers of single-register answers ("code(value)") that the profile readouts ask
// before the profile itself: date and time, averaging periods, the configuration word. Each
// takes the text of one answer (it may hold several lines). A value that cannot be read gives
// nothing (the callers end the readout with a clear error) except where a default is told.

#include "meter/profile/profile_time.h"

#include <QByteArray>
#include <QDate>

#include <optional>

namespace meter::profile {

// The text after the first "(" at or after `from` up to the next ")"; nothing when the "(" is
// missing. Without a ")" the value runs to the end of the text.
std::optional<QByteArray> valueAfter(const QByteArray &answer, qsizetype from = 0);
// The value of the register `code`: cut from the first "(" after the first occurrence of code.
std::optional<QByteArray> registerValue(const QByteArray &answer, const QByteArray &code);
// Plain hexadecimal digits (no prefix, no sign, at most 16 of them).
std::optional<quint64> parseHex(const QByteArray &text);
// Plain decimal digits (no sign, at most 18 of them).
std::optional<quint64> parseDec(const QByteArray &text);

// Period from the flag byte after "0(" (register 110.0 of the maker's older meters).
std::optional<quint8> DecodeCzuFlags0(const QByteArray &answer);
// Period from the flag byte after "1(" (register 110.1); 1 whatever the flags with isxRU4.
std::optional<quint8> DecodeCzuFlags1(const QByteArray &answer, bool isxRU4);
// Period from the flag byte of the value (register 133.0.0 of the maker's OBIS meters).
std::optional<quint8> DecodeCzuFlags(const QByteArray &answer);
// Period as the decimal value (register C.51.2); 15 when the value is not a usable period.
quint8 DecodeCzuValue(const QByteArray &answer);
// Quality-profile period from bits 12 and 13 of the value (register 133.0.3).
std::optional<quint8> DecodeCzuMask(const QByteArray &answer);
// The value as a 16-bit word (hexadecimal).
std::optional<quint16> DecodeHexValue(const QByteArray &answer);
// The value as a decimal byte.
std::optional<quint8> DecodeIntValue(const QByteArray &answer);
// Period from the last character of the value (answer to "R1_lp()").
quint8 DecodeCzuDigit(const QByteArray &answer);
// Date from "dd-mm-yy".
std::optional<QDate> DecodeDateDMY(const QByteArray &answer);
// Seconds of the day from "hh:mm:ss".
std::optional<int> DecodeTimeHMS(const QByteArray &answer);
// Date and time from the registers "28.(" (hh:mm:ss) and "29.(" (dd-mm-yy).
std::optional<Stamp> GetDTKMO(const QByteArray &answer);
// Date and time from "0.9.1(" (hh:mm:ss) and "0.9.2(" (yy-mm-dd).
std::optional<Stamp> DecodeOBISDateTime(const QByteArray &answer);

} // namespace meter::profile
