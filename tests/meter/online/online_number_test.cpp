// The number grammar of the online readout and the unit factor.
#include "meter/online/online_number.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <charconv>
#include <clocale>
#include <cmath>
#include <string>

using namespace meter::online;

namespace {

// Checks the two text converters of the online readout and the factor that scales a value by its
// unit. Both converters take the whole text or return no value, so "12*kWh" fails instead of
// giving 12. Tables fix the grammar by example, and generated decimals are then compared exactly
// with the results of std::from_chars. A conversion must not depend on the process locale.
struct DecimalCase
{
    const char *text;
    char separator;
    bool ok;
    double value;
};

TEST(OnlineNumbers, DecimalTextsFollowTheGrammarWithTheGivenSeparator)
{
    // Only the given separator is a decimal mark, and there is no thousands mark. Blanks around
    // the number are dropped but tabs are not; digits on one side of the point are enough, an
    // exponent needs digits, and 1e999 fails because a double cannot hold it.
    const DecimalCase cases[] = {
        {"12.5", '.', true, 12.5},
        {"12,5", '.', false, 0},
        {"12,5", ',', true, 12.5},
        {"12.5", ',', false, 0},
        {"  -3.25 ", '.', true, -3.25},
        {"+7", '.', true, 7},
        {"1e3", '.', true, 1000},
        {"2.5E-1", '.', true, 0.25},
        {"1e", '.', false, 0},
        {"12.5.1", '.', false, 0},
        {"1,234.5", '.', false, 0},
        {"1,234.5", ',', false, 0},
        {"", '.', false, 0},
        {" ", '.', false, 0},
        {".", '.', false, 0},
        {"-", '.', false, 0},
        {".5", '.', true, 0.5},
        {"5.", '.', true, 5},
        {"nan", '.', false, 0},
        {"inf", '.', false, 0},
        {"0x1p3", '.', false, 0},
        {"\t1", '.', false, 0},
        {"1\t", '.', false, 0},
        {"1e999", '.', false, 0},
        {"0012345.678", '.', true, 12345.678},
        {"12*kWh", '.', false, 0},
        {"1 2", '.', false, 0},
    };
    for (const auto &c : cases) {
        const auto v = parseDecimal(c.text, c.separator);
        EXPECT_EQ(v.has_value(), c.ok) << "'" << c.text << "' " << c.separator;
        if (v && c.ok) {
            EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
        }
    }
}

TEST(OnlineNumbers, IntegerTextsAreDecimalOrHexadecimalBehindAPrefix)
{
    // A blank is accepted in front but not behind. $, x and 0X introduce hexadecimal, so $1A is 16
    // + 10 = 26, while 1A alone fails. One above the 32-bit limit, 2147483648, fails instead of
    // wrapping.
    const struct
    {
        const char *text;
        bool ok;
        int value;
    } cases[] = {
        {"12", true, 12},
        {" 12", true, 12},
        {"12 ", false, 0},
        {"-7", true, -7},
        {"+7", true, 7},
        {"$1A", true, 26},
        {"$C000", true, 0xC000},
        {"x1f", true, 31},
        {"0X10", true, 16},
        {"$", false, 0},
        {"", false, 0},
        {"5)", false, 0},
        {"1.5", false, 0},
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"-2147483648", true, -2147483647 - 1},
        {"99999999999999999999", false, 0},
        {"$ 7", false, 0},
        {"1A", false, 0},
    };
    for (const auto &c : cases) {
        const auto v = parseInteger(c.text);
        EXPECT_EQ(v.has_value(), c.ok) << "'" << c.text << "'";
        if (v && c.ok) {
            EXPECT_EQ(*v, c.value) << c.text;
        }
    }
}

TEST(OnlineNumbers, TheProcessLocaleDoesNotChangeAConversion)
{
    const QLocale before;
    // Polish writes a decimal comma, so a conversion that followed either locale would refuse 12.5
    // or accept 12,5.
    QLocale::setDefault(QLocale(QLocale::Polish));
    std::setlocale(LC_NUMERIC, "pl_PL.UTF-8");
    EXPECT_DOUBLE_EQ(*parseDecimal("12.5", '.'), 12.5);
    EXPECT_FALSE(parseDecimal("12,5", '.'));
    // Both settings are process-wide and would otherwise reach the tests that run later.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(before);
}

TEST(OnlineNumbers, TheUnitFactorLooksAtTheFirstCharacterOnly)
{
    // Kinds 1 and 2 are scaled to kilo units: W gives 0.001, k 1, M 1000. Kinds 3 and 4 stay in
    // the base unit, so k gives 1000. An empty unit or another kind gives 1. Case counts: K and m
    // are no prefixes.
    const struct
    {
        int kind;
        const char *unit;
        double factor;
    } cases[] = {
        {1, "", 1},        {3, "", 1},        {1, "W", 1e-3},  {2, "Wh", 1e-3},   {3, "A", 1},
        {4, "V", 1},       {2, "kWh", 1},     {4, "kV", 1e3},  {1, "KW", 1e-3},   {3, "mA", 1},
        {2, " kWh", 1e-3}, {1, "MW", 1e3},    {2, "GWh", 1e6}, {4, "MV", 1e6},    {3, "GA", 1e9},
        {2, "kvarh", 1},   {4, "kvarh", 1e3}, {4, "varh", 1},  {2, "Mvarh", 1e3}, {0, "k", 1},
        {5, "M", 1},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(GetUnitMultiplier(c.kind, c.unit), c.factor) << c.kind << " " << c.unit;
    // A unit that begins with the byte 00 is a unit like any other, not an empty one.
    const std::string_view nulUnit("\0VA", 3);
    // Without its length of 3 the view would end at the 00 byte and be empty, which gives 1 for
    // this kind.
    EXPECT_DOUBLE_EQ(GetUnitMultiplier(1, nulUnit), 1e-3);
    EXPECT_DOUBLE_EQ(GetUnitMultiplier(2, nulUnit), 1e-3);
    EXPECT_DOUBLE_EQ(GetUnitMultiplier(3, nulUnit), 1);
}

// Every short decimal converts to the correctly rounded value, with either separator.
TEST(OnlineNumbers, ShortDecimalsGiveTheCorrectlyRoundedValue)
{
    // The fixed seed repeats the same texts on every run; the lowest 8 bits are dropped because
    // they have short periods in such a generator.
    quint32 seed = 7;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int k = 0; k < 20000; ++k) {
        std::string digits;
        const int count = 1 + static_cast<int>(next() % 17);
        for (int i = 0; i < count; ++i)
            digits += static_cast<char>('0' + next() % 10);
        const std::size_t point = next() % (digits.size() + 1);
        std::string text = digits;
        // A point drawn at either end is left out, so those texts stay integers.
        if (point > 0 && point < digits.size())
            text.insert(point, 1, '.');
        if (next() % 4 == 0)
            text.insert(0, 1, '-');
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        const std::optional<double> dot = parseDecimal(text, '.');
        ASSERT_TRUE(dot.has_value()) << text;
        EXPECT_EQ(*dot, expected) << text;
        // -0 equals 0 in the comparison above, so the sign needs its own check.
        EXPECT_EQ(std::signbit(*dot), text.front() == '-') << text;
        std::string comma = text;
        if (const std::size_t at = comma.find('.'); at != std::string::npos)
            comma[at] = ',';
        const std::optional<double> withComma = parseDecimal(comma, ',');
        ASSERT_TRUE(withComma.has_value()) << comma;
        EXPECT_EQ(*withComma, expected) << comma;
    }
}

} // namespace
