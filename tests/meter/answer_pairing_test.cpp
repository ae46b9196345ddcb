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
    {"older block, records", "R1QI(03350;F)", "(23A1B2)(001.000)(002.000)\r\n", Verdict::Answers},
    {"older block, after the 232.0 line", "R1QI(03350;F)", "232.0(2880)\r\n(23A1B2)(001.000)(002.000)\r\n",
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
