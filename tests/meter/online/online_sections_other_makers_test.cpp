// The sections of the other makers' meters (LZQM/LZQJ(s), LZQJ, LZM, ELSTER, LZQJ-XC, EC9,
// ZMD/ZFD) against their worked examples.
#include "online_section_cases.h"

#include <gtest/gtest.h>

using namespace meter;
using namespace meter::online;
using namespace online_test;
using onlinetest::NaN;

namespace {

TEST(OnlineLzqm, Section14)
{
    // The 0.43 rows turn on the firmware: at 0 and 29 the line fills both CzuM and CzuP, at 30
    // CzuM alone. The later line wins, so at 29 a 0.44 with 60 followed by 0.43 with 15 leaves
    // CzuP at 15, and the other order leaves 60. The minutes before the colon need two digits: 07
    // is read, 5 abandons. With 0.8.1 and 0.8.0 on one line, only StatePP0 is set.
    runCases({
        {"LZQM", 40, L("97.1.4(1000;2000;3000;6000)"), false, {{"P1", 1}, {"P2", 2}, {"P3", 3}, {"P0", 6}}},
        {"LZQM",
         40,
         L("97.1.4(1500;2500;3500;7500)"),
         false,
         {{"P1", 1.5}, {"P2", 2.5}, {"P3", 3.5}, {"P0", 7.5}}},
        {"LZQM", 40, L("97.5.4(230,1;229,8;231,0)"), false, {{"U1", 230.1}, {"U2", 229.8}, {"U3", 231.0}}},
        {"LZQM", 40, L("97.4.4(1.5;2.5;3.5)"), false, {{"I1", 1.5}, {"I2", 2.5}, {"I3", 3.5}}},
        {"LZQM", 40, L("97.1.4(1000;2000;3000)"), Abandoned, {}},
        {"LZQM", 40, L("97.5.4(230.1;229.8)"), Abandoned, {}},
        {"LZQM", 40, L("97.2.0(1234,5)"), false, {{"Q0", 1.2345}}},
        {"LZQM", 40, L("97.2.3(500)"), false, {{"Q3", 0.5}}},
        {"LZQM", 40, L("97.3.2(2000)"), false, {{"S2", 2}}},
        {"LZQM", 40, L("0.4.(15:1.234*kW)"), false, {{"PPNMin", 15}, {"PPNVal", 1.234}}},
        {"LZQM", 40, L("2.4.(30:0.5*kvar)"), false, {{"QPNMin", 30}, {"QPNVal", 0.5}}},
        {"LZQM", 40, L("0.4.(07:2,5*kW)"), false, {{"PPNMin", 7}, {"PPNVal", 2.5}}},
        {"LZQM", 40, L("0.4.(5:1.234*kW)"), Abandoned, {}},
        {"LZQM", 40, L("0.4.(xx:2.5*kW)"), Abandoned, {}},
        {"LZQM", 40, L("1.8.2(00123.4*kWh)"), false, {{"StatePM2", 123.4}}},
        {"LZQM", 40, L("1.8.2(00123.4)"), Abandoned, {}},
        {"LZQM", 29, L("0.43.(15)"), false, {{"CzuM", 15}, {"CzuP", 15}}},
        {"LZQM", 0, L("0.43.(15)"), false, {{"CzuM", 15}, {"CzuP", 15}}},
        {"LZQM", 30, L("0.43.(15)"), false, {{"CzuM", 15}}},
        {"LZQM", 30, lines({"0.43.(15)", "0.44.(60)"}), false, {{"CzuM", 15}, {"CzuP", 60}}},
        {"LZQM", 29, lines({"0.44.(60)", "0.43.(15)"}), false, {{"CzuM", 15}, {"CzuP", 15}}},
        {"LZQJ(s)", 29, lines({"0.43.(15)", "0.44.(60)"}), false, {{"CzuM", 15}, {"CzuP", 60}}},
        {"LZQM", 40, L("0.43.(1x)"), Abandoned, {}},
        {"LZQM", 40, L("0.44.(1A)"), Abandoned, {}},
        {"LZQM", 40, L("0.8.1(2*kWh)0.8.0(1*kWh)"), false, {{"StatePP0", 1}}},
        {"LZQM", 40, L("29.(24.12.99)"), false, {{"DT", dt(1999, 12, 24)}}},
        {"LZQM", 40, L("29.(01.02.85)"), false, {{"DT", dt(2085, 2, 1)}}},
        {"LZQM", 40, L("28.(13.45.30)"), false, {{"DT", tod(13, 45, 30)}}},
        {"LZQM", 40, L("29.(31.02.20)"), Abandoned, {}},
        // The text after the last CR LF is never decoded, also when it is a final <STX> answer.
        {"LZQM", 40, QByteArray("0.44.(60)\r\n\x02(12)\x03X"), false, {{"CzuP", 60}}},
        {"LZQM", 40, QByteArray("X\x02(12)"), false, {}},
    });
}

// CzuP has another source than in the LZQM cases: 0.43 sets CzuM alone, 0.44 is ignored, and the
// STX answer supplies CzuP. The answers 02, 12, 21 and 31 give 15, 30, 60 and 1; a 7 or an
// unreadable x falls back to 15 instead of abandoning.
TEST(OnlineLzqj, Section15)
{
    // In the two rows without CR LF it matters which character is lost: with a leading X the STX
    // survives and CzuP becomes 30, while without it the STX itself goes and nothing is set. P, Q
    // and S lists are in thousandths, so 100 in 97.2.4 gives Q1 as 0.1. A power list of three
    // values or a current list of two abandons, as do impossible dates and times, 24.00.00 among
    // them.
    runCases({
        {"LZQJ", 0, L("\x02(02)"), false, {{"CzuP", 15}}},
        {"LZQJ", 0, L("\x02(12)"), false, {{"CzuP", 30}}},
        {"LZQJ", 0, L("\x02(21)"), false, {{"CzuP", 60}}},
        {"LZQJ", 0, L("\x02(31)"), false, {{"CzuP", 1}}},
        {"LZQJ", 0, L("\x02(7)"), false, {{"CzuP", 15}}},
        {"LZQJ", 0, L("\x02(x"), false, {{"CzuP", 15}}},
        // A final answer without CR LF is decoded as a line of its own.
        {"LZQJ", 0, QByteArray("0.43.(15)\r\n\x02(12)\x03X"), false, {{"CzuM", 15}, {"CzuP", 30}}},
        // Without any CR LF the first line is empty and the rest loses its first character;
        // what is left is decoded when it still holds <STX> "(".
        {"LZQJ", 0, QByteArray("X\x02(12)\x03"), false, {{"CzuP", 30}}},
        {"LZQJ", 0, QByteArray("\x02(12)\x03"), false, {}},
        {"LZQJ",
         0,
         L("97.1.4(1500;2500;3500;7500)"),
         false,
         {{"P1", 1.5}, {"P2", 2.5}, {"P3", 3.5}, {"P0", 7.5}}},
        {"LZQJ",
         0,
         L("97.1.4(1500,0;2500;3500;7500)"),
         false,
         {{"P1", 1.5}, {"P2", 2.5}, {"P3", 3.5}, {"P0", 7.5}}},
        {"LZQJ",
         0,
         L("97.2.4(100;200;300;600)"),
         false,
         {{"Q1", 0.1}, {"Q2", 0.2}, {"Q3", 0.3}, {"Q0", 0.6}}},
        {"LZQJ",
         0,
         L("97.3.4(100;200;300;600)"),
         false,
         {{"S1", 0.1}, {"S2", 0.2}, {"S3", 0.3}, {"S0", 0.6}}},
        {"LZQJ", 0, L("97.1.4(1;2;3)"), Abandoned, {}},
        {"LZQJ", 0, L("97.5.4(230,1;229;231)"), false, {{"U1", 230.1}, {"U2", 229}, {"U3", 231}}},
        {"LZQJ", 0, L("97.4.4(1;2)"), Abandoned, {}},
        {"LZQJ", 0, L("0.4.(15:0012.345*kW)"), false, {{"PPNMin", 15}, {"PPNVal", 12.345}}},
        {"LZQJ", 0, L("3.4.(20:0.5*kvar)"), false, {{"QMNMin", 20}, {"QMNVal", 0.5}}},
        {"LZQJ", 0, L("0.4.(5:12.3*kW)"), Abandoned, {}},
        {"LZQJ", 0, L("0.4.(15:12.3)"), Abandoned, {}},
        {"LZQJ", 0, L("0.43.(15)"), false, {{"CzuM", 15}}},
        {"LZQJ", 0, L("0.44.(15)"), false, {}},
        {"LZQJ", 0, L("0.43.(1x)"), Abandoned, {}},
        {"LZQJ", 0, L("1.8.2(00123,4*kWh)"), false, {{"StatePM2", 123.4}}},
        {"LZQJ", 0, L("29.(31.02.20)"), Abandoned, {}},
        {"LZQJ", 0, L("28.(24.00.00)"), Abandoned, {}},
    });
}

// Answers are split at the closing bracket with ETX, so a CR LF inside one does not divide it: a
// date and a time in the same answer are both read when the date comes first. Registers have no
// unit here: 0.8.2 is read with 123.4 and abandons with 123.4*kWh.
TEST(OnlineLzm, Section16)
{
    // The power number starts two characters after the bracket: 001500 leaves 1500 and gives 1.5,
    // whereas 1500 leaves 00 and gives 0. Blanks around the number are dropped and a decimal comma
    // is accepted, but a letter abandons.
    runCases({
        {"LZM", 0, answers({"\x02(001500"}), false, {{"P0", 1.5}}},
        {"LZM", 0, answers({"\x02(1500"}), false, {{"P0", 0}}},
        {"LZM", 0, answers({"\x02(002500,0"}), false, {{"P0", 2.5}}},
        {"LZM", 0, answers({"\x02(00 2500 "}), false, {{"P0", 2.5}}},
        {"LZM", 0, answers({"\x02(00x"}), Abandoned, {}},
        {"LZM", 0, answers({"0.4.(15:2.5"}), false, {{"PPNMin", 15}, {"PPNVal", 2.5}}},
        {"LZM", 0, answers({"0.4.(5:2.5"}), Abandoned, {}},
        {"LZM", 0, answers({"0.43.(15"}), false, {{"CzuM", 15}, {"CzuP", 15}}},
        {"LZM", 0, answers({"0.43.(1x"}), Abandoned, {}},
        {"LZM", 0, answers({"0.8.2(123.4"}), false, {{"StatePP2", 123.4}}},
        {"LZM", 0, answers({"0.8.2(123.4*kWh"}), Abandoned, {}},
        {"LZM", 0, answers({"0.8.1(1", "0.8.3(3"}), false, {{"StatePP1", 1}, {"StatePP3", 3}}},
        {"LZM", 0, answers({"29.(24.12.99)\r\n28.(13.45.30"}), false, {{"DT", dt(1999, 12, 24, 13, 45, 30)}}},
        // The time before the date on one answer: the date row leaves only the text after its code.
        {"LZM", 0, answers({"28.(13.45.30)\r\n29.(24.12.99"}), false, {{"DT", dt(1999, 12, 24)}}},
        {"LZM", 0, answers({"29.(31.02.20"}), Abandoned, {}},
        // A final answer without ")" ETX is not decoded; CR LF plays no part.
        {"LZM", 0, QByteArray("0.8.1(1)\x03X0.8.2(2)"), false, {{"StatePP1", 1}}},
        {"LZM", 0, QByteArray("0.8.1(1)\r\n"), false, {}},
    });
}

TEST(OnlineElster, Section18)
{
    // The effect of a unit depends on the row: 1.8.0 without one is skipped, 32.7.0 without one
    // abandons, and 1.4.0 abandons when it has one. A 21.8.0 line also passes for 1.8.0 and
    // overwrites StatePP0 with 1. The 133.0.0 argument is four hexadecimal digits: 000F is read, 5
    // and 00G0 abandon. The STX literal is split from "1.7.0" because the digit 1 would otherwise
    // extend the hex escape.
    runCases({
        {"ELSTER", 0, pair("1-1:1.7.0(0.500*kW)", "1-1:2.7.0(0.000*kW)"), false, {{"P0", 0.5}}},
        {"ELSTER", 0, pair("1-1:1.7.0(0.000*kW)", "1-1:2.7.0(0.300*kW)"), false, {{"P0", -0.3}}},
        {"ELSTER", 0, pair("1-1:1.7.0(0.000*kW)", "1-1:2.7.0(0.750*kW)"), false, {{"P0", -0.75}}},
        {"ELSTER", 0, pair("1-1:1.7.0(1.200*kW)", "1-1:2.7.0(0.000*kW)"), false, {{"P0", 1.2}}},
        {"ELSTER", 0, pair("1-1:1.7.0(0.000*kW)", "1-1:2.7.0(0.000*kW)"), false, {{"P0", 0}}},
        {"ELSTER", 0, pair("1-1:1.7.0(0.200*kW)", "1-1:2.7.0(0.200*kW)"), false, {{"P0", 0}}},
        {"ELSTER", 0, pair("1-1:1.7.0(-0.100*kW)", "1-1:2.7.0(0.000*kW)"), false, {}},
        {"ELSTER",
         0,
         pair("\x02"
              "1.7.0(0.5*kW)",
              "1-1:2.7.0(0*kW)"),
         false,
         {{"P0", 0.5}}},
        {"ELSTER", 0, pair("1-1:1.7.0(0.5*kW)", "1-1:31.7.0(1.25*A)"), Abandoned, {}},
        {"ELSTER", 0, pair("1-1:1.7.0(0.5*kW)", "1-1:32.7.0(230.1*V)"), false, {{"P0", 0.5}}},
        {"ELSTER", 0, L("1-1:1.7.0(0.5*kW)"), Abandoned, {}},
        {"ELSTER", 0, pair("1-1:21.7.0(0.1*kW)", "1-1:22.7.0(0.0*kW)"), false, {{"P1", 0.1}}},
        {"ELSTER", 0, pair("1-1:69.7.0(0*kVA)", "1-1:70.7.0(0.2*kVA)"), false, {{"S3", -0.2}}},
        // Without ":" or STX before it the code is no pair.
        {"ELSTER", 0, pair("1.7.0(0.5*kW)", "1-1:32.7.0(230.1*V)"), false, {{"U1", 230.1}}},
        {"ELSTER", 0, L("1-1:1.4.0(15)(0.1234)"), false, {{"PPNMin", 15}, {"PPNVal", 0.1234}}},
        {"ELSTER", 0, L("1-1:2.4.0(15)(0001.234)"), false, {{"PMNMin", 15}, {"PMNVal", 1.234}}},
        {"ELSTER", 0, L("1-1:1.4.0(15)(0.123)"), false, {}},
        {"ELSTER", 0, L("1-1:1.4.0(15)(0.123*kW)"), Abandoned, {}},
        {"ELSTER", 0, L("1-1:1.4.0(1x)(0.1234)"), Abandoned, {}},
        {"ELSTER", 0, L("1-1:1.8.0(001234.5*kWh)"), false, {{"StatePP0", 1234.5}}},
        {"ELSTER", 0, L("1-1:1.8.0(001234.5)"), false, {}},
        {"ELSTER", 0, lines({"1-1:1.8.0(001234.5*kWh)", "1-1:21.8.0(1*kWh)"}), false, {{"StatePP0", 1}}},
        {"ELSTER", 0, L("1-1:32.7.0(230.1)"), Abandoned, {}},
        {"ELSTER", 0, L("1-1:32.7.0(230,1*V)"), false, {{"U1", 230.1}}},
        {"ELSTER", 0, L("1-1:71.7.0(2.5*A)"), false, {{"I3", 2.5}}},
        {"ELSTER",
         0,
         lines({"0.9.2(99-12-31)", "0.9.1(23:59:58)"}),
         false,
         {{"DT", dt(1999, 12, 31, 23, 59, 58)}}},
        {"ELSTER",
         0,
         lines({"0.9.1(23:59:58)", "0.9.2(99-12-31)", "0.9.2(05-01-21)"}),
         false,
         {{"DT", dt(1999, 12, 31, 23, 59, 58)}}},
        {"ELSTER", 0, L("0.9.2(05.01.21)"), false, {{"DT", dt(2005, 1, 21)}}},
        {"ELSTER", 0, L("0.9.2(24-02-30)"), Abandoned, {}},
        {"ELSTER", 0, L("0.9.1(25:00:00)"), Abandoned, {}},
        {"ELSTER", 0, L("0.9.1(1234)"), Abandoned, {}},
        {"ELSTER", 0, L("133.0.0(0009)"), false, {{"CzuM", 30}, {"CzuP", 60}}},
        {"ELSTER", 0, L("133.0.0(000F)"), false, {{"CzuM", 15}, {"CzuP", 15}}},
        {"ELSTER", 0, L("133.0.0(0005)"), false, {{"CzuM", 30}, {"CzuP", 30}}},
        {"ELSTER", 0, L("133.0.0(0003)"), false, {{"CzuM", 15}, {"CzuP", 15}}},
        {"ELSTER", 0, L("133.0.0(5)"), Abandoned, {}},
        {"ELSTER", 0, L("133.0.0(00G0)"), Abandoned, {}},
    });
}

// A quantity has one line with its own sign, so 63.7.0 with -0.2 gives Q3 at once and no second
// line is awaited; 2.7.0 sets nothing. The instantaneous codes need a colon or STX before them,
// and a bare 1.7.0 is passed over, whereas 1.4.0 and 4.4.0 are read without either.
TEST(OnlineLzqjXc, Section19)
{
    // Dates and times take seven characters and the first is skipped: X200102 gives 2 January
    // 2020, while 200102 is too short and abandons. Month 13 and hour 24 abandon too. A line that
    // does not fit its pattern differs from one that fits but cannot be read: minutes of a single
    // digit set nothing, 01a abandons. Likewise 1.8.0 without a unit is skipped, but 32.7.0 and
    // 1.4.0 without one abandon.
    runCases({
        {"LZQJ-XC", 0, L("1-0:1.7.0(0.512*kW)"), false, {{"P0", 0.512}}},
        {"LZQJ-XC", 0, L("1-0:2.7.0(0.100*kW)"), false, {}},
        {"LZQJ-XC", 0, L("1-0:21.7.0(0.2*kW)"), false, {{"P1", 0.2}}},
        {"LZQJ-XC", 0, L("1-0:63.7.0(-0.2*kvar)"), false, {{"Q3", -0.2}}},
        {"LZQJ-XC", 0, L(":1.7.0(12,5*kW)"), false, {{"P0", 12.5}}},
        {"LZQJ-XC",
         0,
         L("\x02"
           "1.7.0(12.5*kW)"),
         false,
         {{"P0", 12.5}}},
        {"LZQJ-XC", 0, L("1.7.0(12.5*kW)"), false, {}},
        {"LZQJ-XC", 0, L("1.4.0(011)(0.038*kW)"), false, {{"PPNMin", 11}, {"PPNVal", 0.038}}},
        {"LZQJ-XC", 0, L("1.4.0(011)(0.038)"), Abandoned, {}},
        {"LZQJ-XC", 0, L("1.4.0(1)(2*kW)"), false, {}},
        {"LZQJ-XC", 0, L("4.4.0(15)(0.250*kvar)"), false, {{"QMNMin", 15}, {"QMNVal", 0.25}}},
        {"LZQJ-XC", 0, L("1.4.0(01a)(0.038*kW)"), Abandoned, {}},
        {"LZQJ-XC", 0, L("1-0:13.4.0(12)(0.5*kvar)"), false, {{"QPNMin", 12}, {"QPNVal", 0.5}}},
        {"LZQJ-XC", 0, L("1-0:1.8.0(001234.5*kWh)"), false, {{"StatePP0", 1234.5}}},
        {"LZQJ-XC", 0, L("1-0:1.8.0(001234.5)"), false, {}},
        {"LZQJ-XC", 0, L("1-0:32.7.0(230.1)"), Abandoned, {}},
        {"LZQJ-XC", 0, L("1-0:52.7.0(230.1*V)"), false, {{"U2", 230.1}}},
        {"LZQJ-XC", 0, L("0.9.2(0201301)"), Abandoned, {}},
        {"LZQJ-XC", 0, L("0.9.1(0241530)"), Abandoned, {}},
        {"LZQJ-XC", 0, L("0.9.2(X200102)"), false, {{"DT", dt(2020, 1, 2)}}},
        {"LZQJ-XC", 0, L("0.9.2(200102)"), Abandoned, {}},
        {"LZQJ-XC", 0, L("0.9.2(0991231)"), false, {{"DT", dt(1999, 12, 31)}}},
        {"LZQJ-XC", 0, L("0.9.2(0850101)"), false, {{"DT", dt(2085, 1, 1)}}},
    });
}

// Instantaneous codes end in .25 here, so 1.7.0, which LZQJ-XC reads, sets nothing. A missing unit
// abandons, for 1.25 as for 2.4.0.
TEST(OnlineEc9, Section20)
{
    // A 21.4.0 line is read like 1.4.0 and sets PPNMin and PPNVal; its minutes need at least two
    // digits, so 05 gives 5 and a lone 5 is skipped. The first character of a time is dropped as
    // in LZQJ-XC: 0145647 becomes 14:56:47.
    runCases({
        {"EC9", 0, L("1-0:1.7.0(0.512*kW)"), false, {}},
        {"EC9", 0, L("1-0:1.25(0.512*kW)"), false, {{"P0", 0.512}}},
        {"EC9", 0, L("1-0:2.25(0.512*kW)"), false, {}},
        {"EC9", 0, L("1-0:49.25(1.5*kVA)"), false, {{"S2", 1.5}}},
        {"EC9", 0, L(":1.25(12.5)"), Abandoned, {}},
        {"EC9", 0, L("1-0:32.25(230,1*V)"), false, {{"U1", 230.1}}},
        {"EC9", 0, L("1-0:71.25(5*A)"), false, {{"I3", 5}}},
        {"EC9", 0, L("1.4.0(011)(0.038*kW)"), false, {{"PPNMin", 11}, {"PPNVal", 0.038}}},
        {"EC9", 0, L("2.4.0(011)(0.038)"), Abandoned, {}},
        {"EC9", 0, L("1-0:21.4.0(05)(0.7*kW)"), false, {{"PPNMin", 5}, {"PPNVal", 0.7}}},
        {"EC9", 0, L("1-0:21.4.0(5)(0.7*kW)"), false, {}},
        {"EC9", 0, L("1-0:4.8.4(1*kvarh)"), false, {{"StateQM4", 1}}},
        {"EC9", 0, lines({"0.9.1(0145647)", "0.9.2(0200102)"}), false, {{"DT", dt(2020, 1, 2, 14, 56, 47)}}},
    });
}

// Values are brought to the record's units: 0.5*kA gives 500, 1500*W gives 1.5, 1234567*Wh gives
// 1234.567. Without a unit, or when the bracket after it is missing, the number is taken as it
// stands. Codes must match whole, so 21.8.0 and 1.8.0*12 set nothing. An unreadable number does
// not abandon but clears what an earlier line gave: 12*kWh followed by x*kWh leaves StatePP0
// unset. A bad date or time does abandon, even between good lines.
TEST(OnlineZmd, Section21)
{
    // Reactive totals are summed from their parts unless a readable total line is present: 5.8.0
    // with 10 and 6.8.0 with 2 give StateQP0 as 12, but 3.8.0 with 7 takes precedence, and an
    // unreadable 3.8.1 leaves the sum in force. StateQM2 comes likewise from 7.8.2 and 8.8.2, 1 +
    // 2 = 3. For 5.4.0 and 6.4.0 the values are added, 1.0 + 0.5 = 1.5, while the minutes come
    // from the first line with readable ones: 15 before 30, or 30 after x.
    runCases({
        {"ZMD", 0, L("1-1:16.7.0(1.5*kW)"), false, {{"P0", 1.5}}},
        {"ZFD", 0, L("16.7.0(1.5*kW)"), false, {{"P0", 1.5}}},
        {"ZMD", 0, L("1-0:32.7.0(230.1*V)"), false, {{"U1", 230.1}}},
        {"ZMD", 0, L("1-0:31.7.0(0.5*kA)"), false, {{"I1", 500}}},
        {"ZMD", 0, L("16.7.0(1500*W)"), false, {{"P0", 1.5}}},
        {"ZMD", 0, L("16.7.0(1.5)"), false, {{"P0", 1.5}}},
        {"ZMD", 0, L("16.7.0(-0.2*kW)"), false, {{"P0", -0.2}}},
        {"ZMD", 0, L("16.7.0(1500*W"), false, {{"P0", 1500}}},
        {"ZMD", 0, L("16.7.0(12,5*kW)"), false, {{"P0", 12.5}}},
        {"ZMD", 0, lines({"16.7.0(1.5*kW)", "16.7.0(1.5"}), false, {}},
        {"ZMD", 0, lines({"16.7.0(1.5*kW)", "16.7.0()"}), false, {}},
        {"ZMD", 0, L("131.7.0(2.5*Mvar)"), false, {{"Q0", 2500}}},
        {"ZMD", 0, L("32.7.0(0,5*kV)"), false, {{"U1", 500}}},
        {"ZMD", 0, L("72.7(231*V)"), false, {{"U3", 231}}},
        {"ZMD", 0, L("1.8.0(0.5*MWh)"), false, {{"StatePP0", 500}}},
        {"ZMD", 0, L("1.8.0(123,4*kWh)"), false, {{"StatePP0", 123.4}}},
        {"ZMD", 0, L("1.8.0(1234567*Wh)"), false, {{"StatePP0", 1234.567}}},
        {"ZMD", 0, L("10-1:1.8.0(5*kWh)"), false, {}},
        {"ZMD", 0, L("1.8.0*12(5*kWh)"), false, {}},
        {"ZMD", 0, L("21.8.0(5*kWh)"), false, {}},
        {"ZMD", 0, lines({"31.7(5*A)", "31.7.0(6*A)"}), false, {{"I1", 6}}},
        {"ZMD", 0, lines({"31.7(5.0*A)", "31.7.0(x*A)"}), false, {}},
        {"ZMD", 0, lines({"1.8.0(12*kWh)", "1.8.0(x*kWh)"}), false, {}},
        {"ZMD", 0, lines({"1.8.1(12.x*kWh)", "1.8.2(3*kWh)"}), false, {{"StatePP2", 3}}},
        {"ZMD", 0, L("1.4.0(15)(0.038*kW)"), false, {{"PPNMin", 15}, {"PPNVal", 0.038}}},
        {"ZMD", 0, L("1.4.0(x)(0.038*kW)"), false, {{"PPNMin", -1}, {"PPNVal", 0.038}}},
        {"ZMD", 0, L("1.4.0(xx)(2.5*kW)"), false, {{"PPNVal", 2.5}}},
        {"ZMD", 0, L("1.4.0(15)(abc*kW)"), false, {{"PPNMin", 15}}},
        {"ZMD", 0, L("1.4.0(0.038*kW)"), false, {{"PPNVal", 0.038}}},
        {"ZMD", 0, L("1.4.0(15)"), false, {{"PPNMin", 15}, {"PPNVal", 15}}},
        {"ZMD", 0, L("1.4.0(0.038*kW)(15)"), false, {{"PPNVal", 15}}},
        {"ZMD", 0, L("2.4.0(1)(1500*W)"), false, {{"PMNMin", 1}, {"PMNVal", 1.5}}},
        {"ZMD",
         0,
         lines({"5.8.0(10*kvarh)", "6.8.0(2*kvarh)"}),
         false,
         {{"StateQ10", 10}, {"StateQ20", 2}, {"StateQP0", 12}}},
        {"ZMD",
         0,
         lines({"5.8.0(10*kvarh)", "6.8.0(2*kvarh)", "3.8.0(7*kvarh)"}),
         false,
         {{"StateQ10", 10}, {"StateQ20", 2}, {"StateQP0", 7}}},
        {"ZMD", 0, L("6.8.1(4*kvarh)"), false, {{"StateQ21", 4}, {"StateQP1", 4}}},
        {"ZMD",
         0,
         lines({"7.8.2(1*kvarh)", "8.8.2(2000*varh)"}),
         false,
         {{"StateQ32", 1}, {"StateQ42", 2}, {"StateQM2", 3}}},
        {"ZMD",
         0,
         lines({"3.8.1(abc*kvarh)", "5.8.1(1.5*kvarh)", "6.8.1(2.5*kvarh)"}),
         false,
         {{"StateQ11", 1.5}, {"StateQ21", 2.5}, {"StateQP1", 4}}},
        {"ZMD",
         0,
         lines({"5.8.2(abc*kvarh)", "6.8.2(2.5*kvarh)"}),
         false,
         {{"StateQ22", 2.5}, {"StateQP2", 2.5}}},
        {"ZMD",
         0,
         lines({"5.4.0(15)(1.0*kvar)", "6.4.0(15)(0.5*kvar)"}),
         false,
         {{"QPNMin", 15}, {"QPNVal", 1.5}}},
        {"ZMD",
         0,
         lines({"5.4.0(x)(1.0*kvar)", "6.4.0(30)(0.5*kvar)"}),
         false,
         {{"QPNMin", 30}, {"QPNVal", 1.5}}},
        {"ZMD",
         0,
         lines({"3.4.0(xx)(abc*kvar)", "5.4.0(15)(1.0*kvar)", "6.4.0(30)(2.0*kvar)"}),
         false,
         {{"QPNMin", 15}, {"QPNVal", 3}}},
        {"ZMD",
         0,
         lines({"3.4.0(7)(0.2*kvar)", "5.4.0(15)(1.0*kvar)"}),
         false,
         {{"QPNMin", 7}, {"QPNVal", 0.2}}},
        {"ZMD",
         0,
         lines({"7.4.0(3)(1.0*kvar)", "8.4.0(4)(1.0*kvar)"}),
         false,
         {{"QMNMin", 3}, {"QMNVal", 2}}},
        {"ZMD",
         0,
         lines({"0.9.2(24-01-31)", "0.9.1(14:56:47)"}),
         false,
         {{"DT", dt(2024, 1, 31, 14, 56, 47)}}},
        {"ZMD", 0, L("0.9.2(85-01-31)"), false, {{"DT", dt(2085, 1, 31)}}},
        {"ZMD", 0, L("0.9.2(86-01-31)"), false, {{"DT", dt(1986, 1, 31)}}},
        {"ZMD", 0, lines({"1.8.0(5*kWh)", "0.9.2(24-13-01)", "1.8.1(5*kWh)"}), Abandoned, {}},
        {"ZMD", 0, L("0.9.2(240131)"), Abandoned, {}},
        {"ZMD", 0, L("0.9.2(09-13-01)"), Abandoned, {}},
        {"ZMD", 0, L("0.9.1(24-00-00)"), Abandoned, {}},
        {"ZMG", 0, L("16.7.0(1.5*kW)"), false, {}},
        {"zmd", 0, L("16.7.0(1.5*kW)"), false, {}},
        {"ZMD", 0, QByteArray("16.7.0(1.5*kW)"), false, {}},
    });
}

// The lines of the worked example, each ended by CR LF.
TEST(OnlineZmd, WorkedExample)
{
    // The time comes before the date and both must end up in one DT. The closing "!" holds no
    // code, so it adds nothing and does not abandon.
    const OnlineDecodeResult r = decode(
        "ZMD", 0,
        lines({"1-1:0.9.1(14:56:47)", "1-1:0.9.2(24-01-31)", "1-1:16.7.0(-0.512*kW)", "1-1:32.7.0(230.1*V)",
               "1-1:5.8.0(10.5*kvarh)", "1-1:6.8.0(2*kvarh)", "1-1:5.4.0(15)(1.0*kvar)", "!"}));
    EXPECT_FALSE(r.abandoned);
    // runCases does not look at the section number, so it is checked here.
    EXPECT_EQ(r.section, 21);
    TOnlineRec expected;
    expected.Meter_Num = Number;
    expected.DT = dt(2024, 1, 31, 14, 56, 47);
    // The sign comes straight from the line, with no export line to pair. P[0] is P0, while U[0]
    // below is U1.
    expected.P[0] = -0.512;
    expected.U[0] = 230.1;
    expected.StateQ1[0] = 10.5;
    expected.StateQ2[0] = 2;
    // No 3.8.0 line is sent, so this is the sum of the two parts above, 10.5 + 2.
    expected.StateQP[0] = 12.5;
    // With 5.4.0 alone the sum has one term, and the minutes are those of that line.
    expected.QPNMin = 15;
    expected.QPNVal = 1.0;
    expectSameRecord(r.record, expected);
}

} // namespace
