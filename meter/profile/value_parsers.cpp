/*
 * Turns the text of register answers into numbers, dates, times and averaging periods. A decoder
 * first cuts out the bracketed value with valueAfter or registerValue, then hands it to parseHex,
 * parseDec or threeFields, and last checks or maps the result. Failure travels up as an empty
 * optional, except in the two decoders that return a plain quint8 and fall back to 15 minutes.
 * Nothing is kept between calls.
 */
#include "meter/profile/value_parsers.h"

namespace meter::profile {

namespace {

// Two decimal digits at position pos (0-based) of text.
std::optional<int> twoDigits(const QByteArray &text, qsizetype pos)
{
    if (pos < 0 || pos + 2 > text.size())
        return std::nullopt;
    const char a = text.at(pos), b = text.at(pos + 1);
    if (a < '0' || a > '9' || b < '0' || b > '9')
        return std::nullopt;
    return (a - '0') * 10 + (b - '0');
}

// Three two-digit fields at 1, 4 and 7 (1-based), as "dd-mm-yy" or "hh:mm:ss".
bool threeFields(const QByteArray &value, int *a, int *b, int *c)
{
    // The separators at positions 2 and 5 are not compared with anything, so dates and times share
    // this reader; text after the eighth character is ignored.
    const auto x = twoDigits(value, 0), y = twoDigits(value, 3), z = twoDigits(value, 6);
    if (!x || !y || !z)
        return false;
    *a = *x;
    *b = *y;
    *c = *z;
    return true;
}

// The flag decoders: bit 2 (c) and bit 3 (d) of the low byte.
quint8 periodFromFlags(quint64 value, quint8 bothSet)
{
    // So 0x04 gives 30, 0x08 gives 60 and 0x00 gives 15. For 0x0C the caller decides, because
    // registers differ in what both bits together mean.
    const bool c = value & 4, d = value & 8;
    if (c && d)
        return bothSet;
    if (c)
        return 30;
    if (d)
        return 60;
    return 15;
}

// The marker ends with the bracket itself, and the search for the value starts at the marker, so
// that same bracket is found. In "110.0(08)" the marker "0(" is at 4, the value is "08" and the
// period 60.
std::optional<quint8> flagsAfter(const QByteArray &answer, const QByteArray &marker, quint8 bothSet)
{
    const qsizetype at = answer.indexOf(marker);
    if (at < 0)
        return std::nullopt;
    const auto value = valueAfter(answer, at);
    if (!value)
        return std::nullopt;
    const auto number = parseHex(*value);
    if (!number)
        return std::nullopt;
    return periodFromFlags(*number, bothSet);
}

std::optional<QDate> dateDMY(const QByteArray &value)
{
    int dd, mm, yy;
    if (!threeFields(value, &dd, &mm, &yy))
        return std::nullopt;
    return dateFromYMD(yy, mm, dd);
}

std::optional<int> timeHMS(const QByteArray &value)
{
    int hh, mm, ss;
    if (!threeFields(value, &hh, &mm, &ss))
        return std::nullopt;
    return timeFromHMS(hh, mm, ss);
}

} // namespace

// An empty "()" gives an empty text, which differs from nothing; parseHex and parseDec then refuse
// it.
std::optional<QByteArray> valueAfter(const QByteArray &answer, qsizetype from)
{
    const qsizetype open = answer.indexOf('(', from);
    if (open < 0)
        return std::nullopt;
    const qsizetype close = answer.indexOf(')', open + 1);
    return close < 0 ? answer.mid(open + 1) : answer.mid(open + 1, close - open - 1);
}

std::optional<QByteArray> registerValue(const QByteArray &answer, const QByteArray &code)
{
    const qsizetype at = answer.indexOf(code);
    if (at < 0)
        return std::nullopt;
    // A code that ends with "(" is stepped back by one, or the search would start behind its own
    // bracket and take the value of a later register. For "0.9.1(" found at 0 it starts at 5,
    // right on the bracket.
    return valueAfter(answer, at + code.size() - (code.endsWith('(') ? 1 : 0));
}

std::optional<quint64> parseHex(const QByteArray &text)
{
    // Sixteen hexadecimal digits fill exactly 64 bits, so the loop below cannot overflow.
    if (text.isEmpty() || text.size() > 16)
        return std::nullopt;
    quint64 v = 0;
    for (char ch : text) {
        int d;
        if (ch >= '0' && ch <= '9')
            d = ch - '0';
        else if (ch >= 'A' && ch <= 'F')
            d = ch - 'A' + 10;
        else if (ch >= 'a' && ch <= 'f')
            d = ch - 'a' + 10;
        else
            return std::nullopt;
        v = v * 16 + quint64(d);
    }
    return v;
}

std::optional<quint64> parseDec(const QByteArray &text)
{
    // Eighteen decimal digits stay below 2^64, so v cannot overflow.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    quint64 v = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9')
            return std::nullopt;
        v = v * 10 + quint64(ch - '0');
    }
    return v;
}

std::optional<quint8> DecodeCzuFlags0(const QByteArray &answer)
{
    return flagsAfter(answer, "0(", 15);
}

std::optional<quint8> DecodeCzuFlags1(const QByteArray &answer, bool isxRU4)
{
    // The answer is not looked at here, so even an unreadable one gives 1.
    if (isxRU4)
        return quint8(1);
    return flagsAfter(answer, "1(", 15);
}

std::optional<quint8> DecodeCzuFlags(const QByteArray &answer)
{
    return flagsAfter(answer, "(", 1);
}

quint8 DecodeCzuValue(const QByteArray &answer)
{
    const auto value = valueAfter(answer);
    const auto number = value ? parseDec(*value) : std::nullopt;
    // The cap comes before the narrowing to int: 4294967311 would otherwise wrap to 15 and pass as
    // a valid period, while 1000 is refused.
    if (!number || !validPeriod(int(qMin<quint64>(*number, 1000))))
        return 15;
    return quint8(*number);
}

std::optional<quint8> DecodeCzuMask(const QByteArray &answer)
{
    const auto value = valueAfter(answer);
    const auto number = value ? parseHex(*value) : std::nullopt;
    if (!number)
        return std::nullopt;
    // The other bits of the word play no part: 0x2104 masks to 0x2000 and gives 5. With both bits
    // clear the period is 15.
    switch (*number & 0x3000) {
    case 0x3000: return quint8(1);
    case 0x2000: return quint8(5);
    case 0x1000: return quint8(10);
    default: return quint8(15);
    }
}

std::optional<quint16> DecodeHexValue(const QByteArray &answer)
{
    const auto value = valueAfter(answer);
    const auto number = value ? parseHex(*value) : std::nullopt;
    if (!number)
        return std::nullopt;
    return quint16(*number & 0xFFFF);
}

std::optional<quint8> DecodeIntValue(const QByteArray &answer)
{
    const auto value = valueAfter(answer);
    const auto number = value ? parseDec(*value) : std::nullopt;
    if (!number)
        return std::nullopt;
    return quint8(*number & 0xFF);
}

quint8 DecodeCzuDigit(const QByteArray &answer)
{
    const auto value = valueAfter(answer);
    // Only the last character counts, so "3" and "03" both give 1. A missing or empty value is
    // treated as '0'.
    const char last = value && !value->isEmpty() ? value->back() : '0';
    switch (last) {
    case '1': return 30;
    case '2': return 60;
    case '3': return 1;
    default: return 15; // 0, any other digit, or no digit at all
    }
}

std::optional<QDate> DecodeDateDMY(const QByteArray &answer)
{
    const auto value = valueAfter(answer);
    return value ? dateDMY(*value) : std::nullopt;
}

std::optional<int> DecodeTimeHMS(const QByteArray &answer)
{
    const auto value = valueAfter(answer);
    return value ? timeHMS(*value) : std::nullopt;
}

// Both registers must be in the one answer, in either order; a stamp is never built from a date or
// a time alone.
std::optional<Stamp> GetDTKMO(const QByteArray &answer)
{
    const auto t = registerValue(answer, "28.(");
    const auto d = registerValue(answer, "29.(");
    if (!t || !d)
        return std::nullopt;
    const auto time = timeHMS(*t);
    const auto date = dateDMY(*d);
    if (!time || !date)
        return std::nullopt;
    return stampOf(*date) + *time;
}

std::optional<Stamp> DecodeOBISDateTime(const QByteArray &answer)
{
    const auto t = registerValue(answer, "0.9.1(");
    const auto d = registerValue(answer, "0.9.2(");
    if (!t || !d)
        return std::nullopt;
    const auto time = timeHMS(*t);
    // The date here runs year, month, day, so dateDMY cannot be used: it would read "24-03-05" as
    // 24 March 2005 instead of 5 March 2024.
    int yy, mm, dd;
    if (!time || !threeFields(*d, &yy, &mm, &dd))
        return std::nullopt;
    const auto date = dateFromYMD(yy, mm, dd);
    if (!date)
        return std::nullopt;
    return stampOf(*date) + *time;
}

} // namespace meter::profile
