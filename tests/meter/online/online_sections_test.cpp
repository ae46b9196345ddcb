// The sections of the online decoder against the worked examples: each case is one readout
// (usually one line) of one model and firmware, and the fields it must give.
#include "online_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

using namespace onlinetest;
using meter::online::findOnlineSection;

namespace {

struct Expect
{
    const char *field;
    double value;
};

struct Golden
{
    const char *typek;
    int firmware;
    const char *lines;
    std::vector<Expect> expect;  // empty with `reset`: every field at its preset
    bool reset = false;
};

constexpr bool Reset = true;

void PrintTo(const Golden &g, std::ostream *os) { *os << g.typek << " " << g.firmware << " '" << g.lines << "'"; }

class Sections : public ::testing::TestWithParam<Golden>
{
};

TEST_P(Sections, GiveTheFieldsOfTheirExamples)
{
    const Golden &g = GetParam();
    const auto r = decode(g.typek, g.firmware, readout(g.lines));
    EXPECT_EQ(r.abandoned, g.reset);
    if (g.reset) {
        EXPECT_TRUE(allPresets(r.record));
        EXPECT_TRUE(r.record.Meter_Num.isEmpty());
        return;
    }
    EXPECT_EQ(r.record.Meter_Num, "12345678");
    for (const Expect &e : g.expect) {
        const double got = field(r.record, e.field);
        if (std::isnan(e.value))
            EXPECT_TRUE(std::isnan(got)) << e.field << " = " << got;
        else
            EXPECT_NEAR(got, e.value, 1e-9 * std::max(1.0, std::abs(e.value))) << e.field;
    }
}

const Golden TvrCases[] = {
    {"TVR", 100, "29.(05-11-2009)", {{"DT", dt(2009, 11, 5)}}},
    {"TVR", 119, "28.(10:11:12)", {{"DT", tod(10, 11, 12)}}},
    {"TVR", 100, "29.(05-11-09)", {}, Reset},
    {"TVR", 100, "107(1500*W)", {{"P[0]", 1.5}}},
    {"TVR", 100, "107(1.5*kW)", {{"P[0]", 1.5}}},
    {"TVR", 100, "107(12.5*kW)", {{"P[0]", 12.5}}},
    {"TVR", 100, "107(12500*W)", {{"P[0]", 12.5}}},
    {"TVR", 100, "107(12,5*kW)", {{"P[0]", 0.0125}}},
    {"TVR", 100, "111.1(C000)", {{"CzuM", -1}, {"CzuP", -1}}},
    {"TVR", 100, "111.1(4000)", {{"CzuM", 30}, {"CzuP", 30}}},
    {"TVR", 100, "111.1(8000)\n111.1(C000)", {{"CzuM", 60}, {"CzuP", 60}}},
    {"TVR", 100, "0.8.0(123,45*kWh)", {{"StatePP[0]", 123.45}}},
    {"TVR", 100, "0.8.4(7.5*kWh)", {{"StatePP[4]", 7.5}}},
    {"TVR", 120, "29.(05-11-09)", {{"DT", dt(2009, 11, 5)}}},
    {"TVR", 499, "29.(05-11-86)", {{"DT", dt(1986, 11, 5)}}},
    {"TVR", 120, "29.(24-12-85)", {{"DT", dt(2085, 12, 24)}}},
    {"TVR", 120, "107(12;1500)", {{"P[0]", 1.5}}},
    {"TVR", 120, "107(1500)", {{"P[0]", 1.5}}},
    {"TVR", 120, "0.4.(15:2500)", {{"PPNMin", 15}, {"PPNVal", 2.5}}},
    {"TVR", 120, "0.4.(ab:1.5)", {}, Reset},
    {"TVR", 120, "110.0(06)", {{"CzuM", 60}, {"CzuP", 30}}},
    {"TVR", 120, "110.0(0F)", {{"CzuM", 15}, {"CzuP", 15}}},
    {"TVR", 120, "110.0(07)", {{"CzuM", 15}, {"CzuP", 30}}},
    {"TVR", 120, "110.0(0A)", {{"CzuM", 60}, {"CzuP", 60}}},
    {"TVR", 120, "0.8.0(123.45*kWh)", {}, Reset},
    {"TVR", 500, "0.9.2(09-11-05)", {{"DT", dt(2009, 11, 5)}}},
    {"TVR", 500, "0.9.1(23:59:59)", {{"DT", tod(23, 59, 59)}}},
    {"TVR", 500, "15.7.0(1.234*kW)", {{"P[0]", 1.234}, {"P[1]", 1.234}, {"P[2]", NaN}}},
    {"TVR", 500, "12.7.0(230.1*V)", {{"U[1]", 230.1}}},
    {"TVR", 500, "11.7.0(5.25*A)", {{"I[1]", 5.25}}},
    {"TVR", 500, "15.8.3(42.5*kWh)", {{"StatePP[3]", 42.5}}},
    {"TVR", 500, "29.(13-13-09)", {{"DT", 0}}},  // not a row of table C
};
INSTANTIATE_TEST_SUITE_P(Tvr, Sections, ::testing::ValuesIn(TvrCases));

const Golden PelqCases[] = {
    {"PELQ", 0, "1.7.0(1.50*kW)\n2.7.0(0.00*kW)", {{"P[0]", 1.5}}},
    {"PELQ", 0, "1.7.0(1500*kW)\n2.7.0(0*kW)", {{"P[0]", 1500}}},
    {"PELQ", 0, "1.7.0(0*kW)\n2.7.0(2.25*kW)", {{"P[0]", -2.25}}},
    {"PELQ", 0, "1.7.0(0.5*kW)\n2.7.0(0.5*kW)", {{"P[0]", 0}}},
    {"PELQ", 0, "1.7.0(0.5*kW)\n1.8.0(12*kWh)", {}, Reset},  // the next line is the export line
    {"PELQ", 0, "21.7.0(1.0*kW)\n22.7.0(0*kW)", {{"P[1]", 1}, {"P[0]", NaN}}},
    {"PELQ", 0, "63.7.0(0*kvar)\n64.7.0(1.25*kvar)", {{"Q[3]", -1.25}}},
    {"PELQ", 0, "21.8.0(12.3*kWh)", {{"StatePP[0]", 12.3}}},
    {"PELQ", 0, "1.4.0(1234*kW)(07)", {{"PPNVal", 1.234}, {"PPNMin", 7}}},
    {"PELQ", 0, "1.4.0(1.234*kW)(07)", {{"PPNVal", 1.234}, {"PPNMin", 7}}},
    {"PELQ", 0, "1.4.0(1.234)(07)", {}, Reset},
    {"PELQ", 0, "1.4.0(1.5*kW)(ab)", {}, Reset},
    {"PELQ", 0, "3.4.0(2.0*kvar)(05)\n5.4.0(0.5*kvar)(06)\n6.4.0(0.25*kvar)(07)", {{"QPNVal", 0.75}, {"QPNMin", 7}}},
    {"PELQ", 0, "6.4.0(0.25*kvar)(07)", {{"QPNVal", NaN}, {"QPNMin", 7}}},
    {"PELQ", 0, "7.4.0(1.0*kvar)(02)\n8.4.0(0.5*kvar)(03)", {{"QMNVal", 1.5}, {"QMNMin", 3}}},
    {"PELQ", 0, "32.7.0(231.5*V)\n71.7.0(4.5*A)", {{"U[1]", 231.5}, {"I[3]", 4.5}}},
    {"PELQ", 0, "133.0.0(000E)", {{"CzuM", 60}, {"CzuP", 15}}},
    {"PELQ", 0, "133.0.0(0005)", {{"CzuM", 30}, {"CzuP", 30}}},
    {"PELQ", 0, "C.51.1(15)", {{"CzuM", 15}}},
    {"PELQ", 0, "C.51.2(60)", {{"CzuP", 60}}},
    {"PELQ", 0, "C.51.1(5)", {}, Reset},
    {"PELQ", 0, "5.8.0(000123.4*kvarh)", {{"StateQ1[0]", 123.4}, {"StateQP[0]", 123.4}}},
    {"PELQ", 0, "5.8.0(0.1234*Mvarh)", {{"StateQ1[0]", 123.4}}},
    {"PELQ", 0, "5.8.0(123.4)", {{"StateQ1[0]", 123.4}}},
    {"PELQ", 0, "5.8.0(12345.6)", {{"StateQ1[0]", 12345.6}}},
    {"PELQ", 0, "5.8.0(1234*varh)", {{"StateQ1[0]", 1.234}}},
    {"PELQ", 0, "5.8.0(abc*kvarh)\n1.8.0(5*kWh)", {{"StateQ1[0]", NaN}, {"StateQP[0]", NaN}, {"StatePP[0]", 5}}},
    {"PELQ", 0, "5.8.1(12,5*Mvarh)", {{"StateQ1[1]", 12500}}},
    {"PELQ", 0, "6.8.0(x*kvarh)\n2.8.0(1*kWh)", {{"StateQ2[0]", NaN}, {"StatePM[0]", 1}}},
    {"PELQ", 0, "7.8.2(3.5*kvarh)", {{"StateQ3[2]", 3.5}, {"StateQM[2]", 3.5}}},
    {"PELQ", 0, "5.8.1(2*kvarh)", {{"StateQP[1]", 2}}},
    {"PELQ", 0, "3.8.1(9*kvarh)\n5.8.1(2*kvarh)\n6.8.1(3*kvarh)", {{"StateQP[1]", 9}}},
    {"PELQ", 0, "1.8.0(0012345.678*kWh)", {{"StatePP[0]", 12345.678}}},
    {"PELQ", 0, "1.8.0(0012345,678*kWh)", {{"StatePP[0]", 12345.678}}},
    {"PELQ", 0, "1.8.0(abc*kWh)", {}, Reset},
    {"PELQ", 0, "1.8.0(12345.6)", {}, Reset},
    {"PELQ", 0, "1.8.0(1,234.5*kWh)", {}, Reset},
    {"PELQ", 0, "4.8.4(2.5*kvarh)", {{"StateQM[4]", 2.5}}},
    {"PELQ", 0, "0.9.2(20-02-29)\n0.9.1(12:30:00)", {{"DT", dt(2020, 2, 29, 12, 30)}}},
    {"PELQ", 0, "0.9.2(21-02-29)", {}, Reset},
    {"PELQ", 0, "0.9.1(24:00:00)", {}, Reset},
};
INSTANTIATE_TEST_SUITE_P(Pelq, Sections, ::testing::ValuesIn(PelqCases));

const Golden TwinCases[] = {
    {"JQ3", 0, "5.8.0(10*kvarh)\n6.8.0(2*kvarh)", {{"StateQP[0]", 12}}},
    {"JQ3", 0, "3.8.0(5*kvarh)", {{"StateQP[0]", NaN}}},
    {"JQ3", 0, "5.4.0(0.5*kW)(03)\n6.4.0(0.25*kW)(03)", {{"QPNVal", 0.75}, {"QPNMin", 3}}},
    {"JQ3", 0, "3.4.0(1.0*kW)(03)", {{"QPNVal", NaN}, {"QPNMin", -1}}},
    {"JQ3", 0, "1.7.0(1.5*kW)\n2.7.0(0*kW)", {{"P[0]", 1.5}}},
    {"BOWH", 0, "1.7.0(0.50*kW)\n2.7.0(0.00*kW)", {{"P[0]", 0.5}, {"P[1]", 0.5}}},
    {"BOWH", 0, "1.7.0(0*kW)\n2.7.0(0.75*kW)", {{"P[0]", -0.75}, {"P[1]", -0.75}}},
    {"BOWH", 0, "3.7.0(0.2*kvar)\n4.7.0(0*kvar)", {{"Q[0]", 0.2}, {"Q[1]", 0.2}}},
    {"BOWH", 0, "9.7.0(1.20*kVA)\n10.7.0(0.00*kVA)", {{"S[0]", NaN}, {"S[1]", NaN}}},
    {"BOWH", 0, "32.7.0(230*V)\n21.7.0(1*kW)", {{"U[1]", NaN}, {"P[1]", NaN}}},
    {"BOWH", 0, "11.7.0(5.0*A)", {{"I[1]", 5}, {"P[0]", NaN}}},
    {"BOWH", 0, "12.7.0(231*V)", {{"U[1]", 231}}},
    {"QV1", 0, "9.7.0(1.20*kVA)\n10.7.0(0.00*kVA)", {{"S[0]", 1.2}, {"S[1]", 1.2}}},
    {"QV1", 0, "1.7.0(0.50*kW)\n2.7.0(0.00*kW)", {{"P[0]", 0.5}, {"P[1]", 0.5}}},
    {"QV1", 0, "5.8.3(1*kvarh)\n6.8.3(2*kvarh)", {{"StateQP[3]", 3}}},
};
INSTANTIATE_TEST_SUITE_P(Twins, Sections, ::testing::ValuesIn(TwinCases));

const Golden KmoGwdCases[] = {
    {"KMO", 119, "107(1500*W)", {{"P[0]", 1.5}}},
    {"KMO", 120, "107(12;1500)", {{"P[0]", 1.5}}},
    {"KMO", 299, "0.4.(15:2500)", {{"PPNMin", 15}, {"PPNVal", 2.5}}},
    {"KMO", 300, "107(12:1000;2000;3000;6000)", {{"P[1]", 1}, {"P[2]", 2}, {"P[3]", 3}, {"P[0]", 6}}},
    {"KMO", 399, "97.5.0(230.1;230.2;230.3;50.0)", {{"U[1]", 230.1}, {"U[2]", 230.2}, {"U[3]", 230.3}}},
    {"KMO", 300, "97.5.0(230.1;230.2;230.3)", {}, Reset},
    {"KMO", 300, "97.4.4(1.1;1.2;1.3)", {{"I[1]", 1.1}, {"I[2]", 1.2}, {"I[3]", 1.3}}},
    {"KMO", 300, "0.44.(15)\n0.43.(60)", {{"CzuM", 15}, {"CzuP", 60}}},
    {"KMO", 300, "0.44.(5)", {}, Reset},
    {"KMO", 300, "107(15:1.2;x;1.4;3.9)", {}, Reset},
    {"KMO", 300, "0.8.2(5.5)", {{"StatePP[2]", 5.5}}},
    {"KMO", 400, "1.7.0(1.5*kW)\n2.7.0(0.0*kW)", {{"P[0]", 1.5}}},
    {"KMO", 400, "1.7.0(0.0*kW)\n2.7.0(2.5*kW)", {{"P[0]", -2.5}}},
    {"KMO", 400, "1.7.0(1.5*kW)\n2.7.0(1.5*kW)", {{"P[0]", 0}}},
    {"KMO", 400, "1.7.0(-1.0*kW)\n2.7.0(-2.0*kW)", {{"P[0]", NaN}}},
    {"KMO", 400, "1.7.0(1.0*kW)\n2.7.0(0*kW)\n1.7.0(-1.0*kW)\n2.7.0(-2.0*kW)", {{"P[0]", 1}}},
    {"KMO", 400, "abc1.7.0(1.5*kW)\n2.7.0(0*kW)", {{"P[0]", 1.5}}},
    {"KMO", 400, "21.7.0(0.1*kW)\n22.7.0(0*kW)", {{"P[0]", NaN}, {"P[1]", 0.1}}},
    {"KMO", 400, "21.8.0(12.3*kWh)", {{"StatePP[0]", 12.3}}},
    {"KMO", 400, "1.4.0(2500*kW)(15)", {{"PPNVal", 2.5}, {"PPNMin", 15}}},
    {"KMO", 400, "1.4.0(2.5*kW)(15)", {{"PPNVal", 2.5}, {"PPNMin", 15}}},
    {"KMO", 400, "1.4.0(2.5)(15)", {}, Reset},
    {"KMO", 400, "4.4.0(2,5*kvar)(15)", {{"QMNVal", 0.0025}, {"QMNMin", 15}}},
    {"KMO", 400, "133.0.0(0006)", {{"CzuM", 60}, {"CzuP", 30}}},
    {"KMO", 400, "133.0.0(000F)", {{"CzuM", 15}, {"CzuP", 15}}},
    {"KMO", 400, "1.7.0(1.5*kW)", {}, Reset},
    {"GWD", 119, "107(1500)", {{"P[0]", NaN}}},
    {"GWD", 400, "107(12:1000;2000;3000;6000)", {{"P[0]", NaN}}},
    {"GWD", 120, "0.8.0(0012345.6)", {{"StatePP[0]", 12345.6}}},
    {"GWD", 299, "0.8.0(0012345,6)", {{"StatePP[0]", 12345.6}}},
    {"GWD", 120, "107(15;2500)", {{"P[0]", 2.5}}},
    {"GWD", 120, "110.0(07)", {{"CzuM", 15}, {"CzuP", 30}}},
    {"GWD", 120, "29.(ab.01.20)", {}, Reset},
    {"GWD", 120, "0.4.(ab:1.5)", {}, Reset},
    {"GWD", 300, "107(12:1000;2000;3000;6000)", {{"P[1]", 1}, {"P[2]", NaN}, {"P[3]", 3}, {"P[0]", 6}}},
    {"GWD", 399, "97.5.0(230.1;x;230.3;50.0)", {{"U[1]", 230.1}, {"U[2]", NaN}, {"U[3]", 230.3}}},
    {"GWD", 300, "97.4.4(1.1;x;1.3)", {{"I[1]", 1.1}, {"I[2]", NaN}, {"I[3]", 1.3}}},
};
INSTANTIATE_TEST_SUITE_P(KmoGwd, Sections, ::testing::ValuesIn(KmoGwdCases));

const Golden VonirZetugCases[] = {
    {"VONIR", 99, "107(15:1.2;1.3;1.4;3.9)", {{"P[1]", NaN}}},
    {"VONIR", 100, "107(15:1.2;1.3;1.4;3.9)", {{"P[1]", 1.2}, {"P[2]", 1.3}, {"P[3]", 1.4}, {"P[0]", 3.9}}},
    {"VONIR", 299, "107(15:1200;1300;1400;3900)", {{"P[1]", 1.2}, {"P[2]", 1.3}, {"P[3]", 1.4}, {"P[0]", 3.9}}},
    {"VONIR", 100, "107(15:1,2;1,3;1,4;3,9)", {{"P[1]", 0.0012}, {"P[0]", 0.0039}}},
    {"VONIR", 100, "107(15:1.2)", {}, Reset},
    {"VONIR", 100, "107(15:1;2;3)", {}, Reset},
    {"VONIR", 400, "2.7.0(5*kW)", {{"P[0]", NaN}}},
    {"VONIR", 100, "107(15:1.2;x;1.4;3.9)", {}, Reset},
    {"VONIR", 100, "109(1:1;2;3;4.5)\n108(1:5;6;7;8.5)", {{"Q[1]", 0.001}, {"Q[0]", 4.5}, {"S[3]", 0.007}}},
    {"VONIR",
     100,
     "0.4.(15:1.0;2.0;3.0;4.0)",
     {{"PPNMin", 15}, {"PMNMin", 15}, {"QPNMin", 15}, {"QMNMin", 15}, {"PPNVal", 1}, {"QMNVal", 4}}},
    {"VONIR", 100, "0.4.(5:1.0;2.0;3.0;4.0)", {}, Reset},
    {"VONIR", 100, "97.5.6(230.1;230.2;230.3)", {}, Reset},
    {"VONIR", 100, "110.0(01)", {{"CzuM", 30}, {"CzuP", 15}}},
    {"VONIR", 100, "3.8.4(1.5)\n10.8.0(2.5)", {{"StateQM[4]", 1.5}, {"StatePP[0]", 2.5}}},
    {"VONIR", 300, "0.44.(15)\n0.43.(30)\n110.0(0F)", {{"CzuM", 15}, {"CzuP", 30}}},
    {"VONIR", 399, "2.8.1(7)", {{"StateQP[1]", 7}}},
    {"VONIR", 400, "1.7.0(1.5*kW)\n2.7.0(0.0*kW)", {{"P[0]", 1.5}}},
    {"VONIR", 400, "1.7.0(0.0*kW)\n2.7.0(2,5*kW)", {{"P[0]", -2.5}}},
    {"VONIR", 400, "1.7.0(2.0*kW)\n2.7.0(2.0*kW)", {{"P[0]", 0}}},
    {"VONIR", 400, "69.7.0(0*kVA)\n70.7.0(1.5*kVA)", {{"S[3]", -1.5}}},
    {"VONIR", 400, "1.4.0(1.5*kW)(ab)", {}, Reset},
    {"VONIR", 400, "1.4.0(1.5*kW)(123)", {{"PPNVal", 1.5}, {"PPNMin", 123}}},
    {"VONIR", 400, "C.51.1(30)\nC.51.2(15)", {{"CzuM", 30}, {"CzuP", 15}}},
    {"VONIR", 400, "C.51.1(3)", {}, Reset},
    {"ZETUG", 99, "107(15:1.2;1.3;1.4;3.9)", {{"P[1]", NaN}}},
    {"ZETUG", 100, "107(15:1.2;x;1.4;3.9)", {{"P[1]", 1.2}, {"P[2]", NaN}, {"P[3]", 1.4}, {"P[0]", 3.9}}},
    {"ZETUG", 299, "97.5.6(230.1;x;230.3;)", {{"U[1]", 230.1}, {"U[2]", NaN}, {"U[3]", 230.3}}},
    {"ZETUG", 100, "0.4.(15:1.0;2.0;3.0;4.0)", {{"PMNVal", 2}, {"PMNMin", 15}}},
};
INSTANTIATE_TEST_SUITE_P(VonirZetug, Sections, ::testing::ValuesIn(VonirZetugCases));

const Golden XFamilyCases[] = {
    {"xRU", 99, "107(15:1.2;1.3;1.4;3.9)", {{"P[1]", NaN}}},
    {"xRU", 111, "107(15:1.2;1.3;1.4;3.9)", {{"P[1]", 1.2}, {"P[2]", NaN}, {"P[3]", 1.4}, {"P[0]", 3.9}}},
    {"xRU", 111, "107(15:1.2;x;1.4;3.9)", {}, Reset},
    {"xRU", 112, "107(15:1.2;1.3;1.4;3.9)", {{"P[2]", 1.3}}},
    {"xRU", 117, "97.5.6(230.1;230.2;230.3;)\n97.4.4(1;2;3)", {{"U[2]", NaN}, {"U[3]", 230.3}, {"I[2]", NaN}}},
    {"xRU", 199, "109(1:1;2;3;4)\n1.8.0(5)", {{"Q[0]", NaN}, {"StatePM[0]", NaN}}},
    {"xRU", 100, "0.4.(15:1234)", {{"PPNMin", 15}, {"PPNVal", 1.234}}},
    {"xRU", 100, "0.4.(5:1234)", {}, Reset},
    {"xRU", 100, "110.1(06)\n110.0(01)", {{"CzuM", 30}, {"CzuP", 15}}},
    {"xRU", 200, "110.1(06)\n110.0(01)", {{"CzuM", 60}, {"CzuP", 30}}},
    {"xRU", 301, "107( 1.5; 2.5;-0.5; 3.5)", {{"P[1]", 1.5}, {"P[3]", -0.5}, {"P[0]", 3.5}}},
    {"xRU", 200, "0.8.1.01(5)", {{"StatePP[1]", NaN}}},
    {"xRU", 200, "10.8.0(5.5)", {{"StatePP[0]", 5.5}}},
    {"xRU", 200, "0.4.(15:1;2;3;4)", {{"PPNVal", 0.001}, {"QMNVal", 0.004}, {"QMNMin", 15}}},
    {"xWOF", 0, "107(1.5)", {{"P[0]", 1.5}, {"P[1]", 1.5}, {"P[2]", NaN}, {"P[3]", NaN}}},
    {"xWOF", 0, "107(1500)", {{"P[0]", 1.5}, {"P[1]", 1.5}}},
    {"xWOF", 0, "107(1.2;1.3;1.4;3.9)", {{"P[1]", 1.2}, {"P[2]", 1.3}, {"P[0]", 3.9}}},
    {"xWOF", 0, "107(1;2;3;4.50)", {{"P[1]", 0.001}, {"P[3]", 0.003}, {"P[0]", 4.5}}},
    {"xWOF", 0, "107(1;2;3;4.5)", {}, Reset},
    {"xWOF", 0, "107(1.2;1.3;1.4;3.9)\n107(2.5)", {{"P[0]", 2.5}, {"P[1]", 2.5}, {"P[2]", NaN}}},
    {"xWOF", 0, "109(0.5)", {{"Q[0]", 0.5}, {"Q[1]", 0.5}, {"Q[3]", NaN}}},
    {"xWOF", 0, "97.5.6(230.1;)", {{"U[1]", 230.1}, {"U[2]", NaN}}},
    {"xWOF", 0, "97.5.6(230.1;230.2;230.3;)", {{"U[3]", 230.3}}},
    {"xWOF", 0, "97.4.4(5.5)", {{"I[1]", 5.5}, {"I[3]", NaN}}},
    {"xDIM", 0, "107(1:1.2;1.3;1.4;3.9)\n3.8.0(4)", {{"P[2]", 1.3}, {"StateQM[0]", 4}}},
    {"xGUN", 0, "107(15:1.5)", {{"P[1]", 1.5}, {"P[0]", NaN}}},
    {"xGUN", 0, "109(1500)\n97.5.6(230.1;230.2)\n97.4.4(3.5)", {{"Q[1]", 1.5}, {"U[1]", 230.1}, {"U[2]", NaN}, {"I[1]", 3.5}}},
    {"xGUN", 0, "97.5.6(230.1)", {}, Reset},
};
INSTANTIATE_TEST_SUITE_P(XFamily, Sections, ::testing::ValuesIn(XFamilyCases));

// Date and time: set once each; a date line met again adds nothing more. A time of exactly
// 00:00:00 leaves the time missing: a later time line still gives the time of day.
const Golden DateTimeCases[] = {
    {"TVR", 120, "28.(00:00:00)\n29.(05-11-09)\n29.(05-11-09)\n29.(06-11-09)", {{"DT", dt(2009, 11, 5)}}},
    {"TVR", 120, "29.(01-02-20)\n28.(10:00:00)\n29.(05-05-20)", {{"DT", dt(2020, 2, 1, 10)}}},
    {"TVR", 120, "29.(01-02-20)\n29.(05-05-20)\n28.(10:00:00)", {{"DT", dt(2020, 2, 1, 10)}}},
    {"PELQ", 0, "0.9.1(08:15:00)\n0.9.2(20-02-29)", {{"DT", dt(2020, 2, 29, 8, 15)}}},
    {"PELQ", 0, "0.9.2(20-02-29)\n0.9.2(21-01-01)\n0.9.1(00:00:00)\n0.9.1(01:00:00)", {{"DT", dt(2020, 2, 29, 1)}}},
    {"xRU", 107, "28.(00:00:00)\n28.(14:23:34)", {{"DT", tod(14, 23, 34)}}},
    {"xRU", 107, "28.(00:00:00)\n28.(00:00:00)\n29.(05-11-09)\n28.(08:00:00)", {{"DT", dt(2009, 11, 5, 8)}}},
    {"xRU", 107, "28.(10:00:00)\n28.(00:00:00)\n28.(11:00:00)", {{"DT", tod(10, 0, 0)}}},
    {"TVR", 500, "0.9.2(09-11-05)\n0.9.1(00:00:00)\n0.9.2(09-11-05)\n0.9.1(10:11:12)", {{"DT", dt(2009, 11, 5, 10, 11, 12)}}},
    {"TVR", 500, "0.9.1(00:00:00)\n0.9.2(09-11-05)", {{"DT", dt(2009, 11, 5)}}},
};
INSTANTIATE_TEST_SUITE_P(DateTime, Sections, ::testing::ValuesIn(DateTimeCases));

TEST(SectionTables, HoldTheRowCountsOfTheirModels)
{
    const std::map<const char *, std::vector<std::size_t>> expected = {
        {"TVR", {9, 10, 10}},  {"PELQ", {67}},         {"JQ3", {55}},           {"BOWH", {57}},    {"QV1", {58}},
        {"KMO", {9, 10, 13, 41}}, {"GWD", {10, 13}},   {"VONIR", {29, 30, 46}}, {"xRU", {12, 28}}, {"xWOF", {28}},
        {"xDIM", {28}},        {"xGUN", {28}},         {"ZETUG", {29}},
    };
    for (const auto &[typek, counts] : expected) {
        const auto *section = findOnlineSection(typek);
        ASSERT_NE(section, nullptr) << typek;
        std::vector<std::size_t> got;
        for (const auto &v : section->Variants)
            got.push_back(v.Rows.size());
        // ZETUG's variants from firmware 300 on live with the later sections.
        if (std::string_view(typek) == "ZETUG")
            got.resize(1);
        EXPECT_EQ(got, counts) << typek;
    }
}

TEST(SectionTables, AreTestedInSectionOrderAndKnowEveryModelOfThisPart)
{
    int last = 0;
    for (const auto &s : meter::online::onlineSections()) {
        EXPECT_GT(s.No, last);
        last = s.No;
    }
    for (const char *typek : {"TVR", "PELQ", "JQ3", "BOWH", "QV1", "KMO", "GWD", "VONIR", "xRU", "xWOF", "xDIM", "xGUN",
                              "ZETUG"})
        EXPECT_NE(findOnlineSection(typek), nullptr) << typek;
    EXPECT_EQ(findOnlineSection("tvr"), nullptr);
    EXPECT_EQ(findOnlineSection("TVR "), nullptr);
}

} // namespace
