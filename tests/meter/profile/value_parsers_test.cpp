// The value parsers of single-register answers, each against a table of cases.
#include "meter/profile/value_parsers.h"

#include <gtest/gtest.h>

#include <functional>

using namespace meter::profile;

namespace {

using Opt8 = std::optional<quint8>;

struct PeriodCase
{
    const char *answer;
    // An expected nullopt means that the parser must refuse the answer, which is not the same as
    // falling back to 15.
    Opt8 expected;
};

// The std::function lets a test pass a lambda that fixes a second argument or wraps a plain byte
// in an optional. The name goes into each failure message, because one test may check two parsers,
// and EXPECT_EQ lets the cases after a failure run.
void checkPeriods(const char *name, const std::function<Opt8(const QByteArray &)> &fn,
                  std::initializer_list<PeriodCase> cases)
{
    for (const PeriodCase &c : cases)
        EXPECT_EQ(fn(c.answer), c.expected) << name << " on " << c.answer;
}

} // namespace

TEST(ValueParsers, CzuFlags0)
{
    // Bit 2 alone means 30 minutes and bit 3 alone 60; both or neither give 15. In hex 1F4 the low
    // byte F4 has bit 2 set and bit 3 clear, hence 30.
    checkPeriods("DecodeCzuFlags0", DecodeCzuFlags0,
                 {{"110.0(04)", 30},
                  {"110.0(08)", 60},
                  {"110.0(0C)", 15},
                  {"110.0(00)", 15},
                  {"110.0(1F4)", 30}, // only the low byte's bits 2 and 3 count
                  {"110.0(0c)\r\n", 15},
                  {"110.0()", std::nullopt},
                  {"110.0(XY)", std::nullopt},
                  {"110.1(04)", std::nullopt}}); // no "0(" at all
}

TEST(ValueParsers, CzuFlags1AndxRU4)
{
    const auto plain = [](const QByteArray &a) { return DecodeCzuFlags1(a, false); };
    checkPeriods("DecodeCzuFlags1", plain,
                 {{"110.1(04)", 30}, {"110.1(08)", 60}, {"110.1(0C)", 15}, {"110.1(G)", std::nullopt}});
    // With the flag set the answer is not read at all: even a text without a value gives 1 minute.
    const auto xru4 = [](const QByteArray &a) { return DecodeCzuFlags1(a, true); };
    checkPeriods("DecodeCzuFlags1 xRU4", xru4, {{"110.1(08)", 1}, {"garbage", 1}});
}

TEST(ValueParsers, CzuFlagsBothBitsMeanOneMinute)
{
    // The bits are those of DecodeCzuFlags0, but both set mean 1 minute here and 15 there, so the
    // two parsers must not be exchanged.
    checkPeriods("DecodeCzuFlags", DecodeCzuFlags,
                 {{"133.0.0(0C)", 1},
                  {"133.0.0(04)", 30},
                  {"133.0.0(08)", 60},
                  {"133.0.0(00)", 15},
                  {"133.0.0", std::nullopt}});
}

TEST(ValueParsers, CzuValueFallsBackTo15)
{
    // This parser gives a plain byte and has no way to report failure, so the wrapper makes its
    // result comparable in the shared table.
    checkPeriods("DecodeCzuValue", [](const QByteArray &a) { return Opt8(DecodeCzuValue(a)); },
                 {{"C.51.2(30)", 30},
                  {"C.51.2(5)", 5},
                  {"C.51.2(abc)", 15},
                  {"C.51.2()", 15},
                  {"C.51.2(0)", 15},   // no period of zero minutes (the planning divides by it)
                  {"C.51.2(256)", 15}, // would be 0 in a byte
                  {"C.51.2(7)", 15},   // not a divisor of an hour
                  {"no value", 15}});
}

TEST(ValueParsers, CzuMaskBits12And13)
{
    // Bit 13 alone gives 5, bit 12 alone 10, both 1 and neither 15. F3FF has both set along with
    // many others, which shows that the other bits are ignored. A sign is refused.
    checkPeriods("DecodeCzuMask", DecodeCzuMask,
                 {{"133.0.3(3000)", 1},
                  {"133.0.3(2000)", 5},
                  {"133.0.3(1000)", 10},
                  {"133.0.3(0100)", 15},
                  {"133.0.3(F3FF)", 1},
                  {"133.0.3(-1)", std::nullopt}});
}

TEST(ValueParsers, CzuDigit)
{
    // Digits 1 to 3 choose the period and whatever else is read, or cannot be read, gives 15. A
    // leading zero does no harm: "02" counts as 2.
    checkPeriods("DecodeCzuDigit", [](const QByteArray &a) { return Opt8(DecodeCzuDigit(a)); },
                 {{"(0)", 15},
                  {"(1)", 30},
                  {"(02)", 60},
                  {"(3)", 1},
                  {"(7)", 15},
                  {"(x)", 15},
                  {"()", 15},
                  {"none", 15}});
}

TEST(ValueParsers, HexAndIntValues)
{
    struct Case
    {
        const char *answer;
        std::optional<quint16> hex;
        std::optional<quint8> dec;
    };
    // The same text is read twice, as hex and as decimal. For "0301" hex gives 769, while decimal
    // 301 does not fit a byte and keeps its low eight bits, 45. A hex letter makes only the
    // decimal reading fail.
    const Case cases[] = {
        {"110.4(0003)", 3, 3},
        {"110.4(0301)", 0x301, quint8(301 & 0xFF)},
        {"0.43(15)", 0x15, 15},
        {"(1FFFF)", 0xFFFF, std::nullopt},
        {"(AB)", 0xAB, std::nullopt},
        {"()", std::nullopt, std::nullopt},
        {"(1234567890123456789)", std::nullopt, std::nullopt}, // too long to be read at all
        {"no bracket", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DecodeHexValue(c.answer), c.hex) << c.answer;
        EXPECT_EQ(DecodeIntValue(c.answer), c.dec) << c.answer;
    }
}

TEST(ValueParsers, DateAndTime)
{
    EXPECT_EQ(DecodeDateDMY("29.(28-02-21)"), QDate(2021, 2, 28));
    EXPECT_EQ(DecodeDateDMY("29.(29-02-21)"), std::nullopt); // no such day
    // Each part must have two digits, so a shortened date is refused.
    EXPECT_EQ(DecodeDateDMY("29.(1-2-21)"), std::nullopt);
    EXPECT_EQ(DecodeDateDMY("29.(28-02"), std::nullopt); // cut short
    // The result is in seconds since midnight, here 86370.
    EXPECT_EQ(DecodeTimeHMS("28.(23:59:30)"), 23 * 3600 + 59 * 60 + 30);
    EXPECT_EQ(DecodeTimeHMS("28.(24:00:00)"), std::nullopt);
    EXPECT_EQ(DecodeTimeHMS("28.(12:3x:00)"), std::nullopt);
}

TEST(ValueParsers, KmoDateTime)
{
    const QByteArray both = "28.(10:44:30)\r\n29.(01-03-21)\r\n";
    EXPECT_EQ(GetDTKMO(both), stampOf(QDate(2021, 3, 1), 10, 44, 30));
    // The registers may come in either order, so each is looked up by its own code and not by its
    // place.
    EXPECT_EQ(GetDTKMO("29.(01-03-21)\r\n28.(00:00:01)"), stampOf(QDate(2021, 3, 1), 0, 0, 1));
    EXPECT_EQ(GetDTKMO("28.(10:44:30)\r\n"), std::nullopt); // the date register is missing
    // Both registers are there, but April has 30 days, so the whole stamp is refused.
    EXPECT_EQ(GetDTKMO("28.(10:44:30)\r\n29.(31-04-21)"), std::nullopt);
}

TEST(ValueParsers, ObisDateTime)
{
    // The date in 0.9.2 has the year first, so 21-03-28 is 28 March 2021, whereas register 29
    // above starts with the day.
    EXPECT_EQ(DecodeOBISDateTime("0.9.1(23:59:30)\r\n0.9.2(21-03-28)\r\n"),
              stampOf(QDate(2021, 3, 28), 23, 59, 30));
    EXPECT_EQ(DecodeOBISDateTime("0.9.2(21-03-28)\r\n0.9.1(00:00:00)"), stampOf(QDate(2021, 3, 28)));
    EXPECT_EQ(DecodeOBISDateTime("0.9.1(23:59:30)"), std::nullopt);
    // Month 13 makes the date invalid, and the readable time is not returned alone.
    EXPECT_EQ(DecodeOBISDateTime("0.9.1(23:59:30)0.9.2(21-13-28)"), std::nullopt);
}
