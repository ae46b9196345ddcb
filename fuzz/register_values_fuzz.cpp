// Register answers such as "1.8.0(00123.45*kWh)" cut and converted as the online readout and the
// profile readouts do it: the code search, the cuts at "(", "*" and ")", the number grammar with
// either separator, the integers, the unit factor and the conversions with their fallbacks.
// Checked against independent oracles: every cut lies inside the text; the code search finds
// the first occurrence; a decimal is accepted exactly when it is of the grammar and in range,
// with the correctly rounded value; the two separators behave alike; an integer is accepted
// exactly when it fits 32 bits; a conversion gives the parsed value scaled as its row says, or
// its fallback; hexadecimal and decimal register values agree with a plain digit reading.
#include "meter/online/online_decoder.h"
#include "meter/online/online_number.h"
#include "meter/profile/value_parsers.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <memory>
#include <string>

// After every other header: the macro is named check.
#include "fuzz/fuzz_check.h"

using namespace meter::online;

namespace {

bool inside(std::string_view part, std::string_view whole)
{
    return part.empty() ||
           (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

bool same(std::optional<double> a, std::optional<double> b)
{
    return a.has_value() == b.has_value() && (!a || std::memcmp(&*a, &*b, sizeof(double)) == 0);
}

bool digit(char c)
{
    return c >= '0' && c <= '9';
}

// The decimal grammar read another way: blanks, sign, mantissa with one separator at most and
// a digit, then an exponent. Gives the text for strtod ("." as the separator) or nothing.
std::optional<std::string> decimalOracle(std::string_view t, char separator)
{
    const auto first = t.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    t = t.substr(first, t.find_last_not_of(' ') - first + 1);
    std::string out;
    if (t.front() == '+' || t.front() == '-') {
        out += t.front();
        t.remove_prefix(1);
    }
    const std::size_t e = t.find_first_of("eE");
    const std::string_view mantissa = t.substr(0, e);
    int digits = 0, separators = 0;
    for (char c : mantissa) {
        if (digit(c)) {
            ++digits;
            out += c;
        } else if (c == separator) {
            ++separators;
            out += '.';
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || separators > 1)
        return std::nullopt;
    if (e != std::string_view::npos) {
        std::string_view exponent = t.substr(e + 1);
        out += 'e';
        if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-')) {
            out += exponent.front();
            exponent.remove_prefix(1);
        }
        if (exponent.empty())
            return std::nullopt;
        for (char c : exponent) {
            if (!digit(c))
                return std::nullopt;
            out += c;
        }
    }
    return out;
}

void checkDecimal(std::string_view t, char separator)
{
    const std::optional<double> got = parseDecimal(t, separator);
    const std::optional<std::string> oracle = decimalOracle(t, separator);
    if (!oracle) {
        check(!got);
        return;
    }
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    errno = 0;
    char *end = nullptr;
    const double value = strtod_l(oracle->c_str(), &end, c);
    const bool inRange = errno != ERANGE && std::isfinite(value) && end == oracle->c_str() + oracle->size();
    if (inRange)
        check(got && *got == value);
    if (got)
        check(std::isfinite(*got) && *got == value);
}

// The integer grammar read another way.
std::optional<qint32> integerOracle(std::string_view t)
{
    const auto first = t.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    t.remove_prefix(first);
    bool negative = false;
    if (t.front() == '+' || t.front() == '-') {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    int base = 10;
    if (t.starts_with("0x") || t.starts_with("0X")) {
        base = 16;
        t.remove_prefix(2);
    } else if (t.starts_with('$') || t.starts_with('x') || t.starts_with('X')) {
        base = 16;
        t.remove_prefix(1);
    }
    if (t.empty() || t.front() == '+' || t.front() == '-')
        return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), magnitude, base);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size())
        return std::nullopt;
    const std::int64_t v = negative ? -std::int64_t(std::min<std::uint64_t>(magnitude, 1ull << 40))
                                    : std::int64_t(std::min<std::uint64_t>(magnitude, 1ull << 40));
    if (v < INT32_MIN || v > INT32_MAX)
        return std::nullopt;
    return qint32(v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const quint8 select = data[0];
    // An exact copy: a read past the text is a read past the allocation.
    const std::size_t n = size - 1;
    std::unique_ptr<char[]> buffer(new char[n ? n : 1]);
    std::memcpy(buffer.get(), data + 1, n);
    const std::string_view text(buffer.get(), n);

    // The line and the register code in front of its "(".
    const std::string_view line = text.substr(0, text.find('\n'));
    const std::size_t open = line.find('(');
    const std::string_view code = open == std::string_view::npos
                                      ? line.substr(0, select % 8)
                                      : line.substr(0, std::min(open + 1, std::size_t(select % 16)));
    check(findCode(line, code) == (code.empty() ? 0 : line.find(code)));
    const std::string_view start = textAfterCode(line, code);
    check(inside(start, line));

    // The value up to "*" and the unit up to ")", or the value up to ")".
    std::string_view value, unit;
    if (start.find('*') != std::string_view::npos) {
        value = textBefore(start, '*');
        unit = textBefore(textAfter(start, '*'), ')');
    } else {
        value = textBefore(start, ')');
    }
    check(inside(value, start) && inside(unit, start) && value.find('*') == std::string_view::npos);
    const std::string_view piece = characters(line, 1 + select % 8, 1 + select % 8 + (select >> 3));
    check(inside(piece, line));

    for (std::string_view t : {value, line, text.substr(0, 40)}) {
        checkDecimal(t, '.');
        checkDecimal(t, ',');
        std::string swapped(t);
        for (char &c : swapped)
            c = c == '.' ? ',' : c == ',' ? '.' : c;
        check(same(parseDecimal(t, '.'), parseDecimal(swapped, ',')));
        check(parseInteger(t) == integerOracle(t));
    }

    // The conversions as the rows ask for them.
    const quint8 kind = select & 7;
    const double factor = GetUnitMultiplier(kind, unit);
    check(factor == 1e-3 || factor == 1 || factor == 1e3 || factor == 1e6 || factor == 1e9);
    check(factor == GetUnitMultiplier(kind, unit.substr(0, 1)));
    const TOnlineRun run;
    const std::optional<double> point = parseDecimal(value, '.');
    const std::optional<double> either = point ? point : parseDecimal(value, ',');
    for (TOnlineFallback fallback : {TOnlineFallback::ofRetryComma, TOnlineFallback::ofRetryCommaThenNaN,
                                     TOnlineFallback::ofMinusOne, TOnlineFallback::ofNone}) {
        const std::optional<double> parsed = fallback == TOnlineFallback::ofNone ? point : either;
        for (TOnlineScale scale : {TOnlineScale::oscNone, TOnlineScale::oscKiloIfNoPoint,
                                   TOnlineScale::oscUnitFactor, TOnlineScale::oscDiv1000}) {
            double got = 0;
            bool abandoned = false;
            try {
                got = run.convertDecimal(value, fallback, scale, kind, unit);
            } catch (const OnlineAbandon &) {
                abandoned = true;
            }
            if (!parsed) {
                if (fallback == TOnlineFallback::ofRetryCommaThenNaN)
                    check(!abandoned && std::isnan(got));
                else
                    check(abandoned);
                continue;
            }
            check(!abandoned);
            double expected = *parsed;
            if (scale == TOnlineScale::oscUnitFactor)
                expected *= factor;
            else if (scale == TOnlineScale::oscDiv1000 ||
                     (scale == TOnlineScale::oscKiloIfNoPoint && value.find('.') == std::string_view::npos))
                expected /= 1000;
            check(same(got, expected));
        }
        int integer = 0;
        bool abandoned = false;
        try {
            integer = run.convertInteger(value, fallback);
        } catch (const OnlineAbandon &) {
            abandoned = true;
        }
        const std::optional<qint32> whole = parseInteger(value);
        if (whole)
            check(!abandoned && integer == *whole);
        else
            check(fallback == TOnlineFallback::ofMinusOne ? !abandoned && integer == -1 : abandoned);
    }

    // The profile readouts' register values: the bracket's text, in hexadecimal or decimal.
    using namespace meter::profile;
    const QByteArray answer(text.data(), qsizetype(text.size()));
    const qsizetype from = select % 8;
    if (const auto v = valueAfter(answer, from)) {
        const qsizetype at = answer.indexOf('(', from);
        check(at >= 0 && answer.mid(at + 1).startsWith(*v) && !v->contains(')'));
        const auto hex = parseHex(*v);
        std::uint64_t h = 0;
        const auto rh = std::from_chars(v->constData(), v->constData() + v->size(), h, 16);
        const bool plainHex = !v->isEmpty() && v->size() <= 16 && rh.ec == std::errc() &&
                              rh.ptr == v->constData() + v->size() && (*v)[0] != '-' && (*v)[0] != '+';
        check(hex.has_value() == plainHex && (!hex || *hex == h));
        const auto dec = parseDec(*v);
        std::uint64_t d = 0;
        const auto rd = std::from_chars(v->constData(), v->constData() + v->size(), d, 10);
        const bool plainDec = !v->isEmpty() && v->size() <= 18 && rd.ec == std::errc() &&
                              rd.ptr == v->constData() + v->size() && (*v)[0] != '-' && (*v)[0] != '+';
        check(dec.has_value() == plainDec && (!dec || *dec == d));
        if (const auto w = DecodeHexValue(answer.mid(at)))
            check(hex && *w == quint16(*hex & 0xFFFF));
    } else {
        check(answer.indexOf('(', from) < 0);
    }
    const QByteArray registerCode(code.data(), qsizetype(code.size()));
    if (const auto v = registerValue(answer, registerCode))
        check(answer.contains(*v) && !v->contains(')'));
    return 0;
}
