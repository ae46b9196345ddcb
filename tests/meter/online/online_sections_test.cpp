// The registry of the decoder's sections: their order and model codes, the rows of each
// firmware variant, the variant a firmware value picks, and the date and time rows every
// section shares.
#include "online_section_cases.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>

using namespace meter;
using namespace meter::online;
using namespace online_test;

namespace {

// The counts follow the order of the variants in the section, so TVR has three, with 9, 10 and 10
// rows. Adding or removing a row in a decoder table means changing its count here.
TEST(OnlineSectionTables, HoldTheRowCountsOfTheirModels)
{
    // The keys are pointers, so the map sorts by address, and looking up the same text at another
    // address would fail; the map is only walked through.
    const std::map<const char *, std::vector<std::size_t>> expected = {
        {"TVR", {9, 10, 10}}, {"PELQ", {67}},           {"JQ3", {55}},     {"BOWH", {57}},
        {"QV1", {58}},        {"KMO", {9, 10, 13, 41}}, {"GWD", {10, 13}}, {"VONIR", {29, 30, 46}},
        {"xRU", {12, 28}},    {"xWOF", {28}},           {"xDIM", {28}},    {"xGUN", {28}},
        {"ZETUG", {29}},
    };
    for (const auto &[typek, counts] : expected) {
        const auto *section = findOnlineSection(typek);
        // Stops the test on an unknown code, as the loop below would dereference the null pointer.
        ASSERT_NE(section, nullptr) << typek;
        std::vector<std::size_t> got;
        for (const auto &v : section->Variants)
            got.push_back(v.Rows.size());
        // ZETUG's variants from firmware 300 on are counted with YUT's and the other makers' below.
        if (std::string_view(typek) == "ZETUG")
            got.resize(1);
        EXPECT_EQ(got, counts) << typek;
    }
}

TEST(OnlineSectionTables, AreTestedInSectionOrderAndKnowEveryModelOfTheMaker)
{
    // Starting from 0 also makes the first number positive. Numbers must rise strictly but may
    // have gaps.
    int last = 0;
    for (const auto &s : meter::online::onlineSections()) {
        EXPECT_GT(s.No, last);
        last = s.No;
    }
    for (const char *typek :
         {"TVR", "PELQ", "JQ3", "BOWH", "QV1", "KMO", "GWD", "VONIR", "xRU", "xWOF", "xDIM", "xGUN", "ZETUG"})
        EXPECT_NE(findOnlineSection(typek), nullptr) << typek;
    EXPECT_EQ(findOnlineSection("tvr"), nullptr);
    EXPECT_EQ(findOnlineSection("TVR "), nullptr);
}

// Rows per firmware variant of the sections 13 (from firmware 300) to 21.
TEST(OnlineSectionTables, RowCounts)
{
    // Keyed by section number and lowest firmware. INT_MIN marks a variant without a lower bound,
    // the sole one in sections 14 to 16 and 18 to 21.
    const std::map<std::pair<int, int>, std::size_t> expected = {
        {{13, 300}, 30},     {{13, 400}, 46},     {{14, INT_MIN}, 39}, {{15, INT_MIN}, 33},
        {{16, INT_MIN}, 8},  {{17, 100}, 29},     {{17, 200}, 65},     {{17, 208}, 73},
        {{18, INT_MIN}, 43}, {{19, INT_MIN}, 44}, {{20, INT_MIN}, 44}, {{21, INT_MIN}, 64},
    };
    std::map<std::pair<int, int>, std::size_t> actual;
    std::size_t total = 0;
    for (const TOnlineSection &s : onlineSections()) {
        for (const TOnlineVariant &v : s.Variants) {
            // ZETUG's variant below 300 is counted in the first test, so its 29 rows are not part
            // of the total either.
            if (s.No < 13 || (s.No == 13 && v.SoftFrom < 300))
                continue;
            actual[{s.No, v.SoftFrom}] = v.Rows.size();
            total += v.Rows.size();
        }
    }
    EXPECT_EQ(actual, expected);
    // Two variants with the same section and starting firmware would share one map entry and hide
    // a count; the total still adds both.
    EXPECT_EQ(total, 518u);
}

TEST(OnlineSectionTables, ModelCodesAreComparedExactly)
{
    const std::pair<const char *, int> codes[] = {
        {"ZETUG", 13},  {"LZQM", 14},    {"LZQJ(s)", 14}, {"LZQJ", 15},  {"LZM", 16}, {"YUT", 17},
        {"ELSTER", 18}, {"LZQJ-XC", 19}, {"EC9", 20},     {"ZMD", 21},   {"ZFD", 21}, {"ZMG", 0},
        {"ZFG", 0},     {"zmd", 0},      {"EC9 ", 0},     {"LZQJ(S)", 0}};
    for (const auto &[code, no] : codes) {
        const TOnlineSection *s = findOnlineSection(QByteArrayView(code));
        // 0 stands for a null result and cannot be mistaken for a section, as the section numbers
        // start above it.
        EXPECT_EQ(s ? s->No : 0, no) << code;
    }
}

// The firmware value picks at most one variant; lines only one variant reads show which.
TEST(OnlineSectionTables, FirmwareChoosesTheVariant)
{
    const QByteArray zetug = lines({"0.44.(15)", "C.51.1(30)"}); // 300-399, then 400 on
    // Firmware and expected CzuM on both sides of each boundary: 399 reads the 0.44 line and gives
    // 15, 400 reads C.51.1 and gives 30. Below 300 neither line is read and the result is -1.
    const std::pair<int, int> zetugCases[] = {{99, -1},  {299, -1}, {300, 15},
                                              {399, 15}, {400, 30}, {9999, 30}};
    for (const auto &[firmware, czuM] : zetugCases)
        EXPECT_EQ(decode("ZETUG", firmware, zetug).record.CzuM, czuM) << firmware;

    // 100-199 reads "29.(", 200-207 reads "3.4.0(", 208 on reads "5.4.0(".
    const QByteArray yut = lines({"29.(01.01.20)", "3.4.0(0.5*kvar)(10)", "5.4.0(0.5*kvar)(20)"});
    // Here -1 means that no line set QPNMin: at 99 nothing is read, at 100 and 199 the date alone.
    const std::pair<int, int> yutCases[] = {{99, -1},  {100, -1}, {199, -1}, {200, 10},
                                            {207, 10}, {208, 20}, {600, 20}};
    for (const auto &[firmware, qpnMin] : yutCases) {
        const TOnlineRec r = decode("YUT", firmware, yut).record;
        EXPECT_EQ(r.QPNMin, qpnMin) << firmware;
        // QPNMin is -1 both for the 100-199 variant and for no variant at all; the date tells the
        // two apart.
        EXPECT_EQ(r.DT != 0, firmware >= 100 && firmware <= 199) << firmware;
    }
}

// Date and time: set once each; a date line met again adds nothing more. A time of exactly
// 00:00:00 leaves the time missing: a later time line still gives the time of day.
TEST(OnlineDateTime, SetOnceEachAndMidnightLeavesTheTimeOpen)
{
    // Traced for the second PELQ row: 20-02-29 sets the date, 21-01-01 is ignored, 00:00:00 leaves
    // the time open and 01:00:00 fills it, giving 29 February 2020, 01:00. In the xRU row that
    // starts with 10:00:00 the time is already set, so neither 00:00:00 nor 11:00:00 changes it.
    // Both orders of date and time occur, since the second must be added to the first and not
    // replace it. LZM uses answers() because its text is split at ETX and not at line ends.
    runCases({
        {"TVR",
         120,
         text("28.(00:00:00)\n29.(05-11-09)\n29.(05-11-09)\n29.(06-11-09)"),
         false,
         {{"DT", dt(2009, 11, 5)}}},
        {"TVR",
         120,
         text("29.(01-02-20)\n28.(10:00:00)\n29.(05-05-20)"),
         false,
         {{"DT", dt(2020, 2, 1, 10)}}},
        {"TVR",
         120,
         text("29.(01-02-20)\n29.(05-05-20)\n28.(10:00:00)"),
         false,
         {{"DT", dt(2020, 2, 1, 10)}}},
        {"PELQ", 0, text("0.9.1(08:15:00)\n0.9.2(20-02-29)"), false, {{"DT", dt(2020, 2, 29, 8, 15)}}},
        {"PELQ",
         0,
         text("0.9.2(20-02-29)\n0.9.2(21-01-01)\n0.9.1(00:00:00)\n0.9.1(01:00:00)"),
         false,
         {{"DT", dt(2020, 2, 29, 1)}}},
        {"xRU", 107, text("28.(00:00:00)\n28.(14:23:34)"), false, {{"DT", tod(14, 23, 34)}}},
        {"xRU",
         107,
         text("28.(00:00:00)\n28.(00:00:00)\n29.(05-11-09)\n28.(08:00:00)"),
         false,
         {{"DT", dt(2009, 11, 5, 8)}}},
        {"xRU", 107, text("28.(10:00:00)\n28.(00:00:00)\n28.(11:00:00)"), false, {{"DT", tod(10, 0, 0)}}},
        {"TVR",
         500,
         text("0.9.2(09-11-05)\n0.9.1(00:00:00)\n0.9.2(09-11-05)\n0.9.1(10:11:12)"),
         false,
         {{"DT", dt(2009, 11, 5, 10, 11, 12)}}},
        {"TVR", 500, text("0.9.1(00:00:00)\n0.9.2(09-11-05)"), false, {{"DT", dt(2009, 11, 5)}}},
        {"ZETUG",
         300,
         lines({"29.(24.12.09)", "29.(25.12.09)", "28.(01.00.00)"}),
         false,
         {{"DT", dt(2009, 12, 24, 1)}}},
        {"YUT",
         100,
         lines({"29.(24.12.09)", "28.(00.00.00)", "28.(01.00.00)", "29.(25.12.09)"}),
         false,
         {{"DT", dt(2009, 12, 24, 1)}}},
        {"EC9", 0, lines({"0.9.1(0010000)", "0.9.1(0020000)"}), false, {{"DT", tod(1, 0, 0)}}},
        {"ELSTER",
         0,
         lines({"0.9.1(01:00:00)", "0.9.1(02:00:00)", "0.9.2(99-12-31)"}),
         false,
         {{"DT", dt(1999, 12, 31, 1)}}},
        {"ZMD",
         0,
         lines({"0.9.2(24-01-31)", "0.9.2(24-02-01)", "0.9.1(00:00:00)", "0.9.1(12:00:00)"}),
         false,
         {{"DT", dt(2024, 1, 31, 12)}}},
        {"LZM",
         0,
         answers({"29.(24.12.99", "29.(25.12.99", "28.(13.45.30"}),
         false,
         {{"DT", dt(1999, 12, 24, 13, 45, 30)}}},
    });
}

} // namespace
