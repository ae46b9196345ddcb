/*
 * Turns the number and unit texts of a meter readout into values without using the process locale.
 * Both parsers take off leading blanks and one sign, check the rest character by character, and
 * return std::nullopt when the text breaks the grammar or the value is out of range. Short
 * decimals are converted by exact integer arithmetic, the others by std::from_chars. The unit
 * factor is worked out on its own and the parsers do not apply it, so scaling is left to the
 * caller.
 */
#include "meter/online/online_number.h"

#include <charconv>
#include <cmath>
#include <string>

namespace meter::online {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Returns -1 for a character that is no hexadecimal digit; parseInteger rejects the text on a
// negative digit.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<double> parseDecimal(std::string_view text, char separator)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    // The sign comes off here because std::from_chars does not accept a leading "+". One sign at
    // most is removed, so "--5" and "- 5" fail below with no digit counted.
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Check the whole text against the grammar before converting it.
    std::size_t i = 0;
    int digits = 0;
    std::size_t separatorAt = std::string_view::npos;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (isDigit(c))
            ++digits;
        else if (c == separator && separatorAt == std::string_view::npos)
            separatorAt = i;
        else
            break;
    }
    // Rejects the empty text, a lone separator and an exponent without a number before it, such as
    // "e5".
    if (digits == 0)
        return std::nullopt;
    if (i < text.size()) {
        if (text[i] != 'e' && text[i] != 'E')
            return std::nullopt;
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        const std::size_t expDigits = j;
        while (j < text.size() && isDigit(text[j]))
            ++j;
        // The exponent needs at least one digit and nothing may follow it: "5e", "5e+" and "5e3x"
        // all fail.
        if (j == expDigits || j != text.size())
            return std::nullopt;
    }
    // Up to 15 digits and no exponent: the digits as an integer divided by a power of ten, both
    // exact in a double, give the correctly rounded value that the full conversion gives.
    if (i == text.size() && digits <= 15 && separatorAt != 0 &&
        (separatorAt == std::string_view::npos || separatorAt + 1 < text.size())) {
        // The index below stays inside the table: a separator at position 0 is excluded above, so
        // at most 14 of the 15 digits follow it.
        static constexpr double powersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        quint64 mantissa = 0;
        for (const char c : text)
            if (c != separator)
                mantissa = mantissa * 10 + static_cast<quint64>(c - '0');
        // With "," as separator, "12,50" has the mantissa 1250 and 5 - 2 - 1 = 2 decimals, which
        // gives 1250 / 100 = 12.5.
        const std::size_t decimals =
            separatorAt == std::string_view::npos ? 0 : text.size() - separatorAt - 1;
        const double value = static_cast<double>(mantissa) / powersOfTen[decimals];
        return negative ? -value : value;
    }
    double value = 0;
    std::from_chars_result r;
    // std::from_chars knows only "." as decimal point, so another separator is replaced in a copy.
    // The end pointer must be compared inside this block, while the copy still exists.
    if (separator != '.' && separatorAt != std::string_view::npos) {
        std::string copy(text);
        copy[separatorAt] = '.';
        r = std::from_chars(copy.data(), copy.data() + copy.size(), value, std::chars_format::general);
        if (r.ec != std::errc() || r.ptr != copy.data() + copy.size())
            return std::nullopt;
    } else {
        r = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
        if (r.ec != std::errc() || r.ptr != text.data() + text.size())
            return std::nullopt;
    }
    if (!std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<qint32> parseInteger(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // The sign stands before the base mark: "-$1F" is -31, while "$-1F" fails at the "-".
    if (!text.empty() && (text.front() == '$' || text.front() == 'x' || text.front() == 'X')) {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        const int d = base == 16 ? hexDigit(c) : (isDigit(c) ? c - '0' : -1);
        if (d < 0)
            return std::nullopt;
        value = value * base + d;
        // Checked after each digit, so `value` is at most 2^31 before the next multiplication and
        // cannot overflow, however long the text is. 2^31 itself must pass because its negative is
        // a valid result.
        if (value > qint64{0x80000000})
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // Now the sign counts: "-2147483648" passes, while "2147483648" and "$80000000" are rejected,
    // not wrapped to a negative number. The constant is widened before it is negated, since an
    // unsigned 32-bit 0x80000000 would negate to itself.
    if (value < -qint64{0x80000000} || value > qint64{0x7FFFFFFF})
        return std::nullopt;
    return static_cast<qint32>(value);
}

double GetUnitMultiplier(quint8 Kind, std::string_view UnitText)
{
    // Only an empty unit text is no unit: a text that begins with the byte 00 has a first
    // character like any other.
    if (UnitText.empty())
        return 1;
    const char first = UnitText.front();
    // The target is the kilo unit, so a text without a listed prefix, such as "W", gives 1e-3:
    // 1500 W become 1.5. An empty text has already returned 1 above.
    if (Kind == 1 || Kind == 2) {
        switch (first) {
        case 'k': return 1;
        case 'M': return 1e3;
        case 'G': return 1e6;
        default: return 1e-3;
        }
    }
    if (Kind == 3 || Kind == 4) {
        switch (first) {
        case 'k': return 1e3;
        case 'M': return 1e6;
        case 'G': return 1e9;
        default: return 1;
        }
    }
    return 1;
}

} // namespace meter::online
