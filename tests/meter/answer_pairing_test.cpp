// Pairing answers with the request they answer: what each kind of request accepts, what it
// leaves as stale, and the order of records asked one block after another.
#include "meter/answer_pairing.h"

#include <gtest/gtest.h>

using namespace meter;
using Verdict = AnswerPairing::Verdict;

namespace {

struct Case
{
    const char *name;
    QByteArray command;
    QByteArray answer;
    Verdict verdict;
};

const Case kCases[] = {
    // A day of a profile asked by its time range: the block's first stamp lies in the range.
    {"/LGZ day, its own block", "R5P.01(02312232359;02312250001)", "P.01(02312240000)(00)(15)\r\n(0.1)\r\n",
     Verdict::Answers},
    {"/LGZ day, the day before's block", "R5P.01(02312250014;02312260001)",
     "P.01(02312240000)(00)(15)\r\n(0.1)\r\n", Verdict::Stale},
    {"/LGZ day, the meter has no data", "R5P.01(02312250014;02312260001)", "(ERROR)", Verdict::Answers},
    {"/LGZ day, a clock answer", "R5P.01(02312250014;02312260001)", "C001(231224153000)", Verdict::Stale},
    {"OBIS day, its own block", "R3P.01(2312240000;2312242359)", "P.01(2312240015)(00)(15)\r\n",
     Verdict::Answers},
    {"OBIS day, the next day's block", "R3P.01(2312240000;2312242359)", "P.01(2312250000)(00)(15)\r\n",
     Verdict::Stale},
    {"OBIS quality day, a P.01 block", "R3P.02(2312240000;2312242359)", "P.01(2312240015)(00)(15)\r\n",
     Verdict::Stale},
    {"OBIS day, a clock answer", "R3P.01(2312240000;2312242359)", "0.9.1(15:30:00)\r\n0.9.2(23-12-24)\r\n",
     Verdict::Stale},
    {"OBIS day, no data", "R3P.01(2312240000;2312242359)", "(ERR03)", Verdict::Answers},
    // EMH LZQJ: the day block is stamped with the day asked.
    {"LZQJ day, its own block", "R29040(231224231224)", "P.P(2312240000)(00)(15)\r\n", Verdict::Answers},
    {"LZQJ day, the day before's block", "R29040(231225231225)", "P.P(2312240000)(00)(15)\r\n",
     Verdict::Stale},
    {"LZQJ day, a register", "R29040(231225231225)", "28.(15:30:00)", Verdict::Stale},
    // Records by number: records, not registers.
    {"LZQM record", "R1_REG84(3353)", "(2312240800;000.480;000.481)", Verdict::Answers},
    {"LZQM record, a clock answer", "R1_REG84(3353)", "28.(15:30:00)", Verdict::Stale},
    {"older block, records", "R1QI(03350;1)", "(23A1B2)(001.000)(002.000)\r\n", Verdict::Answers},
    {"older block, after the 232.0 line", "R1QI(03350;1)", "232.0(2880)\r\n(23A1B2)(001.000)(002.000)\r\n",
     Verdict::Answers},
    {"older block, a clock answer", "R1QI(03350;F)", "28.(15:30:00)\r\n29.(24-12-23)\r\n", Verdict::Stale},
    // Register questions: the answer names the register.
    {"older clock, its answer", "R1T()", "28.(15:30:00)\r\n29.(24-12-23)\r\n", Verdict::Answers},
    {"older clock, a block", "R1T()", "(23A1B2)(001.000)(002.000)\r\n", Verdict::Stale},
    {"OBIS clock, its answer", "R1T()", "0.9.1(15:30:00)\r\n0.9.2(23-12-24)\r\n", Verdict::Answers},
    {"OBIS clock, the number's answer", "R1T()", "C.1.0(12345678901234)", Verdict::Stale},
    {"OBIS period, the clock's answer", "R1C0()", "0.9.1(15:30:00)\r\n0.9.2(23-12-24)\r\n", Verdict::Stale},
    {"OBIS quality period, the period's answer", "R1C3()", "133.0.0(00)", Verdict::Stale},
    {"OBIS quality period, its answer", "R1C3()", "133.0.3(0000)", Verdict::Answers},
    {"OBIS number, its answer", "R1L()", "C.1.0(12345678901234)", Verdict::Answers},
    {"OBIS number, a refusal", "R1L()", "(ERR03)", Verdict::Stale},
    {"older configuration word", "R1C4()", "110.4(0001)", Verdict::Answers},
    {"EMH time, the date's answer", "R1_REG02()", "29.(24-12-23)", Verdict::Stale},
    {"LZQJ memory bound", "R29001(980101980101)", "(00:15)(04-12-23)", Verdict::Answers},
    {"LZQJ memory bound, a day block", "R29001(980101980101)", "P.P(2312240000)(00)(15)\r\n(1)\r\n",
     Verdict::Stale},
    {"/LGZ clock register, its answer", "R2C001()", "C001(231224153000)", Verdict::Answers},
    {"/LGZ clock register, the number's answer", "R2C001()", "D110(00012345678)", Verdict::Stale},
    {"a command this does not know", "R1XYZ()", "anything", Verdict::Answers},

    // Every form the readouts take for each question, and the answers to neighbouring questions.
    // The period of the maker's OBIS meters: "C.51.2" and "133.0.0" answer either period question.
    {"OBIS period, the C.51.2 form", "R1C0()", "C.51.2(15)", Verdict::Answers},
    {"OBIS period, the 133.0.0 form", "R1C0()", "133.0.0(00)", Verdict::Answers},
    {"OBIS period of QV1/JQ3, the 133.0.0 form", "R1C92()", "133.0.0(00)", Verdict::Answers},
    {"OBIS period, the quality period's answer", "R1C0()", "133.0.3(0000)", Verdict::Stale},
    {"OBIS period of QV1/JQ3, the clock's answer", "R1C92()", "0.9.1(15:30:00)", Verdict::Stale},
    {"older period, its answer", "R1C0()", "110.0(04)", Verdict::Answers},
    {"older period with IsxRU2, its answer", "R1C1()", "110.1(04)", Verdict::Answers},
    {"older period with IsxRU2, the configuration word", "R1C1()", "110.4(0001)", Verdict::Stale},
    {"older version, its answer", "R1VI()", "27.(01.62)", Verdict::Answers},
    {"OBIS version, its answer", "R1VI()", "0.6.0(01.62)\r\n0.6.128(01)", Verdict::Answers},
    {"OBIS version, the number's answer", "R1VI()", "C.1.0(12345678901234)", Verdict::Stale},
    // EMH: the period digit in both forms, the memory bounds with and without "P.P".
    {"LZQJ period, a bare digit", "R1_lp()", "(0)", Verdict::Answers},
    {"LZQJ period, named", "R1_lp()", "_lp(2)", Verdict::Answers},
    {"LZQJ period, the LZQM period register", "R1_lp()", "0.43(15)", Verdict::Stale},
    {"LZQJ period, a memory bound", "R1_lp()", "(00:15)(04-12-23)", Verdict::Stale},
    {"LZQJ period, the time register", "R1_lp()", "28.(15:30:00)", Verdict::Stale},
    {"LZQJ memory bound with P.P", "R29001(500101500101)", "P.P(23:45)(24-12-23)", Verdict::Answers},
    {"LZQJ memory bound, the period digit", "R29001(500101500101)", "(0)", Verdict::Stale},
    {"LZQJ memory bound, the date register", "R29001(500101500101)", "29.(24-12-23)", Verdict::Stale},
    {"LZQM period, its register", "R1_REG04()", "0.43(15)", Verdict::Answers},
    {"LZQM period, closed with a dot", "R1_REG04()", "0.43.(15)", Verdict::Answers},
    {"LZQM time, closed without the dot", "R1_REG02()", "28(15:30:00)", Verdict::Answers},
    // EMH LZQJ day blocks stamped with the day alone.
    {"LZQJ day, stamped yymmdd", "R29040(231224231224)", "P.P(231224)(00)(15)\r\n(1)\r\n", Verdict::Answers},
    {"LZQJ day, the day before stamped yymmdd", "R29040(231225231225)", "P.P(231224)(00)(15)\r\n",
     Verdict::Stale},
    {"LZQJ day, the next day stamped yymmdd", "R29040(231224231224)", "P.P(231225)(00)(15)\r\n",
     Verdict::Stale},
    {"LZQJ day, the next day stamped yymmddhhmm", "R29040(231224231224)", "P.P(2312250000)(00)(15)\r\n",
     Verdict::Stale},
    {"LZQJ day, no data", "R29040(231224231224)", "(ERROR)", Verdict::Answers},
    // A register read by its own code: the code stands whole, not as the end or the start of
    // another code.
    {"register, its answer", "R11.8.0()", "1.8.0(001234.5*kWh)", Verdict::Answers},
    {"register, a code that ends in its code", "R11.8.0()", "21.8.0(000001.0*kWh)", Verdict::Stale},
    {"register, a code that begins with its code", "R11.8.0()", "1.8.0.1(000001.0*kWh)", Verdict::Stale},
    {"register, the same register's stored value", "R11.8.0()", "1.8.0*01(000001.0*kWh)", Verdict::Stale},
    {"register, with medium and channel", "R11.8.0()", "1-0:1.8.0(001234.5*kWh)", Verdict::Answers},
    {"register, after another data set", "R51.8.0()", "0.0.0(1)1.8.0(5*kWh)", Verdict::Answers},
    {"/LGZ register, a code that ends in its code", "R51.8.0()", "21.8.0(5*kWh)", Verdict::Stale},
    {"/LGZ time, the date's answer", "R50.9.1()", "0.9.2(231224)", Verdict::Stale},
    {"APA number, a longer code", "R10.0.0()", "10.0.0(12345678)", Verdict::Stale},
    {"APA number, its answer", "R10.0.0()", "0.0.0(12345678)", Verdict::Answers},
    {"/LGZ number, in C.90.1", "R2D110()", "C.90.1(00012345678)", Verdict::Answers},
    {"/LGZ number, the clock register", "R2D110()", "C001(231224153000)", Verdict::Stale},
    // Profiles by count and whole.
    {"TVR profile by count, its block", "R1R(81)", "P.01(2312240015)(00)(15)\r\n", Verdict::Answers},
    {"TVR profile by count, the clock", "R1R(81)", "0.9.1(15:30:00)", Verdict::Stale},
    {"legal profile, its block", "R3P.130(10)", "P.130(10)\r\n(2312240015)(1)\r\n", Verdict::Answers},
    {"legal profile, a P.01 block", "R3P.130(10)", "P.01(2312240015)(00)(15)\r\n", Verdict::Stale},
    // Records: as many as were asked.
    {"older block, too few records", "R1QI(03350;3)", "(23A1B2)(1)(2)\r\n(23A1B3)(1)(2)\r\n", Verdict::Stale},
    {"older search, one record", "R1QI(01000;0)", "(239000)(1)(2)\r\n", Verdict::Answers},
    {"LZQM record, two records", "R1_REG84(3353)", "(2312240800;1;2)\r\n(2312240815;1;2)", Verdict::Stale},
    {"LZQM record, an empty slot", "R1_REG84(5)", "()", Verdict::Answers},
};

} // namespace

TEST(AnswerPairing, EachRequestTakesOnlyItsOwnAnswer)
{
    for (const Case &k : kCases) {
        SCOPED_TRACE(k.name);
        AnswerPairing p;
        p.asked(k.command);
        EXPECT_EQ(p.judge(k.answer), k.verdict);
    }
}

TEST(AnswerPairing, GenerationsAndTries)
{
    AnswerPairing p;
    p.asked("R1T()");
    const quint32 first = p.pending().generation;
    EXPECT_EQ(p.pending().tries, 1);
    p.asked("R1T()"); // re-sent
    EXPECT_EQ(p.pending().generation, first);
    EXPECT_EQ(p.pending().tries, 2);
    p.asked("R1C0()");
    EXPECT_NE(p.pending().generation, first);
    EXPECT_EQ(p.pending().tries, 1);
    p.asked("R1T()"); // the same text again after another request is a new request
    EXPECT_EQ(p.pending().tries, 1);
    p.reset();
    EXPECT_TRUE(p.pending().command.isEmpty());
}

TEST(AnswerPairing, RecordsAskedInOrderNeverGoBack)
{
    AnswerPairing p;
    p.setOrderedRecords(true);
    p.asked("R1QI(03330;2)");
    const QByteArray first = "(23A100)(1)(2)\r\n(23A101)(1)(2)\r\n";
    EXPECT_EQ(p.take(first), Verdict::Answers);
    p.asked("R1QI(03332;2)");
    // The same block again (a late copy), or a single record of the search before: stale.
    EXPECT_EQ(p.take(first), Verdict::Stale);
    EXPECT_EQ(p.take("(239FFF)(1)(2)\r\n"), Verdict::Stale);
    EXPECT_EQ(p.take("(23A102)(1)(2)\r\n(23A103)(1)(2)\r\n"), Verdict::Answers);
    // An LZQM record after record.
    p.setOrderedRecords(false);
    p.setOrderedRecords(true);
    p.asked("R1_REG84(3353)");
    EXPECT_EQ(p.take("(2312240800;000.480;000.481)"), Verdict::Answers);
    p.asked("R1_REG84(3354)");
    EXPECT_EQ(p.take("(2312240800;000.480;000.481)"), Verdict::Stale);
    EXPECT_EQ(p.take("(2312240815;000.490;000.491)"), Verdict::Answers);
    // In the search, records come in any order.
    p.setOrderedRecords(false);
    p.asked("R1QI(01000;0)");
    EXPECT_EQ(p.take("(239000)(1)(2)\r\n"), Verdict::Answers);
}

TEST(AnswerPairing, RecordsLieInTheirPlaceInTheRing)
{
    using profile::Stamp;
    const Stamp quarter = 15 * profile::kMinute;
    const Stamp newest = profile::stampOf(QDate(2023, 12, 24), 8, 30);
    AnswerPairing p;
    p.setOrderedRecords(true);
    // An LZQM record two places before the newest (stamped 08:30) is stamped 08:00 or earlier.
    p.asked("R1_REG84(3358)");
    p.expectRecords("R1_REG84(3358)", {newest - 2 * quarter, quarter});
    EXPECT_EQ(p.judge("(2312240815;000.490;000.491)"), Verdict::Stale); // the next record's
    EXPECT_EQ(p.take("(2312240800;000.480;000.481)"), Verdict::Answers);
    p.asked("R1_REG84(3359)");
    p.expectRecords("R1_REG84(3359)", {newest - quarter, quarter});
    EXPECT_EQ(p.judge("(2312240800;000.480;000.481)"), Verdict::Stale); // the one taken
    EXPECT_EQ(p.judge("(2312240830;000.500;000.501)"), Verdict::Stale); // the newest
    EXPECT_EQ(p.take("(2312240815;000.490;000.491)"), Verdict::Answers);

    // A block of the older numbering: each record no newer than its place; a block shifted
    // towards the newest record by one is not taken, nothing of it.
    AnswerPairing q;
    q.setOrderedRecords(true);
    const auto line = [](int quarters) {
        return "(23" + QByteArray::number(quarters, 16).toUpper().rightJustified(4, '0') + ")(1)(2)\r\n";
    };
    const Stamp year = profile::stampOf(QDate(2023, 1, 1));
    q.asked("R1QI(03357;3)");
    // Records 3357..3359 of a ring whose newest is 3359, stamped at quarter 0xB88 of 2023.
    q.expectRecords("R1QI(03357;3)", {year + 0xB88 * quarter, quarter});
    EXPECT_EQ(q.judge(line(0xB87) + line(0xB88) + line(0xB89)), Verdict::Stale);
    EXPECT_EQ(q.take(line(0xB86) + line(0xB87) + line(0xB88)), Verdict::Answers);
}

TEST(AnswerPairing, AnAnswerThatNamesNothingIsNotACopyOfTheOneBefore)
{
    AnswerPairing p;
    p.asked("R29001(980101980101)");
    EXPECT_EQ(p.take("(00:15)(04-12-23)"), Verdict::Answers);
    p.asked("R29001(500101500101)");
    // A late copy of the first bound is not the second.
    EXPECT_EQ(p.judge("(00:15)(04-12-23)"), Verdict::Stale);
    EXPECT_EQ(p.take("(23:45)(24-12-23)"), Verdict::Answers);
    // The same question asked again takes the same answer again.
    p.asked("R29001(500101500101)");
    EXPECT_EQ(p.judge("(23:45)(24-12-23)"), Verdict::Answers);
    // A register whose code only the session knows.
    p.setRegisterCodes({{"R1_REG3C()", {"0.4."}}, {"R1_REG4C()", {"1.4."}}});
    p.asked("R1_REG3C()");
    EXPECT_EQ(p.judge("1.4.(15:2500)"), Verdict::Stale);
    EXPECT_EQ(p.take("0.4.(15:2500)"), Verdict::Answers);
    p.asked("R1_REG4C()");
    EXPECT_EQ(p.judge("0.4.(15:2500)"), Verdict::Stale);
    // A question whose answer names nothing and the session knows no code for.
    p.asked("R1_REG99()");
    EXPECT_EQ(p.take("(17)"), Verdict::Answers);
    p.asked("R1_REG98()");
    EXPECT_EQ(p.judge("(17)"), Verdict::Stale);
    EXPECT_EQ(p.judge("(18)"), Verdict::Answers);
}
