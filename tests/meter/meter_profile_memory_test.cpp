// The simulated meter's profile memory on its own: what it answers to each family's requests,
// its moving clock and its faults.
#include "sim/meterprofile/meter_profile_memory.h"

#include "platform/time_source.h"

#include <gtest/gtest.h>

using sim::MeterProfileMemory;
using Family = MeterProfileMemory::Family;

namespace {

// UTC has no daylight saving changes, so a day holds 96 quarter hours and addSecs steps evenly.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// At 12:07 the clock stands between two quarter hours, so the newest record is that of 12:00.
// Forty days are more than one block of 3360 records, which is 35 days.
MeterProfileMemory::Config config(Family family)
{
    MeterProfileMemory::Config c;
    c.family = family;
    c.clock = at(2021, 3, 10, 12, 7);
    c.spanDays = 40;
    return c;
}

// Counts line ends, so the heading line of a profile is included; hence the "1 + 96" in the tests.
int lines(const QByteArray &text)
{
    return int(text.count("\r\n"));
}

} // namespace

class ProfileMemory : public ::testing::Test
{
protected:
    // The fixture creates the virtual clock before the test body and destroys it afterwards, so a
    // memory made in the body lives within it, and each test starts with its own clock.
    platform::VirtualTime vt;
};

TEST_F(ProfileMemory, OlderNumberingRegistersAndRing)
{
    auto c = config(Family::Older);
    c.blocks = 2;
    c.configWord = 0x0102;
    MeterProfileMemory m(c);
    EXPECT_EQ(m.answer("R1T()"), QByteArray("28.(12:07:00)\r\n29.(10-03-21)\r\n"));
    // The configuration word is given as four hexadecimal digits. This call passes the command and
    // its argument separately.
    EXPECT_EQ(m.answer("R1", "C4()"), QByteArray("110.4(0102)"));
    EXPECT_EQ(m.answer("R1C0()"), QByteArray("110.0(00)"));
    EXPECT_EQ(m.answer("R1VI()"), QByteArray("27.(01.62)"));
    // Block 0 index 3359 is the newest record, stored at 12:00.
    const QByteArray newest = *m.answer("R1QI(03359;0)");
    EXPECT_TRUE(newest.startsWith("(" + m.olderStamp(at(2021, 3, 10, 12)) + ")")) << newest.constData();
    EXPECT_EQ(lines(newest), 1);
    // A block request stops at the end of its block.
    const QByteArray block = *m.answer("R1QI(03350;F)");
    // Indexes 3350 to 3359 are ten records. The first is nine quarter hours before 12:00, which is
    // 09:45.
    EXPECT_EQ(lines(block), 10);
    EXPECT_TRUE(block.startsWith("(" + m.olderStamp(at(2021, 3, 10, 9, 45)) + ")"));
    // Block 1 index 3359 is the record before block 0 index 0.
    const QByteArray older = *m.answer("R1QI(13359;0)");
    EXPECT_TRUE(older.startsWith("(" + m.olderStamp(at(2021, 3, 10, 12).addSecs(-3360LL * 900)) + ")"));
    // 40 days hold 3840 + 48 records; the rest of the second block is empty.
    EXPECT_EQ(*m.answer("R1QI(10000;0)"), QByteArray("(000000)(000.000)(000.000)\r\n"));
    EXPECT_EQ(m.answer("R1QI(23359;0)"), QByteArray("(ERROR)")); // no third block
    EXPECT_EQ(m.answer("R1QI(0X359;0)"), QByteArray("(ERROR)"));
    EXPECT_EQ(m.answer("R1QI(03359)"), QByteArray("(ERROR)"));
    // A request of another numbering gets no answer at all, unlike a malformed one of its own,
    // which gets (ERROR).
    EXPECT_EQ(m.answer("R3P.01(2103100000;2103102359)"), std::nullopt);
    // Rejected and unanswered requests are recorded too: four register reads, seven ring requests
    // and this last one.
    EXPECT_EQ(m.commands().size(), 12);
}

TEST_F(ProfileMemory, OlderNumberingWithMinuteStampsAnd232Line)
{
    auto c = config(Family::Older);
    c.twoDigitBlock = c.minuteStamps = c.with232Line = true;
    c.periodMinutes = 15;
    MeterProfileMemory m(c);
    // The block number and the value after the semicolon both have two digits here. The record
    // follows the 232.0 line, so its stamp is searched for with contains.
    const QByteArray a = *m.answer("R1QI(003359;00)");
    EXPECT_TRUE(a.startsWith("232.0(")) << a.constData();
    EXPECT_TRUE(a.contains("(" + m.olderStamp(at(2021, 3, 10, 12)) + ")"));
    // The stamp is the year and then the minute of the year in five hexadecimal digits: 01:36 on 2
    // January is 1440 + 96 = 1536 minutes, or 0x600.
    EXPECT_EQ(m.olderStamp(at(2021, 1, 2, 1, 36)), QByteArray("2100600"));
}

TEST_F(ProfileMemory, ClockMovesAndTheRingWithIt)
{
    MeterProfileMemory m(config(Family::Older));
    const QByteArray before = *m.answer("R1QI(03359;0)");
    vt.advance(8 * 60 * 1000); // 12:15 passes
    EXPECT_EQ(m.clock(), at(2021, 3, 10, 12, 15));
    const QByteArray after = *m.answer("R1QI(03359;0)");
    EXPECT_TRUE(after.startsWith("(" + m.olderStamp(at(2021, 3, 10, 12, 15)) + ")"));
    // The newest record keeps index 3359, so a new one pushes the others down: what was at 3359 is
    // now at 3358, byte for byte.
    EXPECT_EQ(*m.answer("R1QI(03358;0)"), before); // moved by one slot

    m.stopClock();
    // An hour passes in virtual time, but a stopped clock stores no records, so the ring must not
    // move either.
    vt.advance(60 * 60 * 1000);
    EXPECT_EQ(m.clock(), at(2021, 3, 10, 12, 15));
    EXPECT_EQ(*m.answer("R1QI(03359;0)"), after);
    m.setClock(at(2021, 3, 10, 23, 59, 58));
    EXPECT_EQ(m.answer("R1T()"), QByteArray("28.(23:59:58)\r\n29.(10-03-21)\r\n"));
}

TEST_F(ProfileMemory, GapDayAndDamagedRecord)
{
    auto c = config(Family::Older);
    // 20 * 96 + 48 = 1968 records fit well into 3360 slots, so no older record can move in and
    // hide the loss of the 96.
    c.spanDays = 20; // the ring is not full yet
    MeterProfileMemory m(c);
    const auto before = m.records();
    m.addGapDay(QDate(2021, 3, 5));
    const auto after = m.records();
    // The missing records run from 00:00 to 23:45 of the day; 00:00 of the next day stays. The u
    // suffix matches the unsigned size.
    EXPECT_EQ(before.size() - after.size(), 96u);
    for (const QDateTime &t : after)
        EXPECT_NE(t.date(), QDate(2021, 3, 5));
    m.damageRecord(at(2021, 3, 10, 12));
    // The slot is still answered, but the stamp in it can no longer be recognised.
    EXPECT_FALSE(m.answer("R1QI(03359;0)")->contains(m.olderStamp(at(2021, 3, 10, 12))));
}

TEST_F(ProfileMemory, ObisProfilesTablesAndLegalProfile)
{
    auto c = config(Family::Obis);
    c.qualityProfile = true;
    c.qualityPeriodMinutes = 5;
    MeterProfileMemory m(c);
    // This family gives the date as yy-mm-dd, the older numbering as dd-mm-yy.
    EXPECT_EQ(m.answer("R1T()"), QByteArray("0.9.1(12:07:00)\r\n0.9.2(21-03-10)\r\n"));
    EXPECT_EQ(m.answer("R1C0()"), QByteArray("133.0.0(00)"));
    EXPECT_EQ(m.answer("R1C3()"), QByteArray("133.0.3(2000)"));
    const QByteArray day = *m.answer("R3P.01(2103050000;2103052359)");
    EXPECT_TRUE(day.startsWith("P.01(2103050000)(00)(15)")) << day.left(40).constData();
    EXPECT_EQ(lines(day), 1 + 96);
    // The quality profile is kept every 15 minutes here (the memory stores one period).
    EXPECT_TRUE(m.answer("R3P.02(2103050000;2103052359)")->startsWith("P.02("));
    EXPECT_EQ(m.answer("R3P.01(2001050000;2001052359)"), QByteArray("(ERR03)")); // before the memory
    // A request without an end is refused with the same text as a day the memory does not reach.
    EXPECT_EQ(m.answer("R3P.01(2103050000)"), QByteArray("(ERR03)"));
    const QByteArray tab = *m.answer("R3TAB(1)");
    EXPECT_TRUE(tab.endsWith("!\r\n"));
    EXPECT_EQ(m.answer("R3TAB(7)"), QByteArray("(ERR03)"));
    EXPECT_EQ(lines(*m.answer("R3P.130(10)")), 11);
    EXPECT_EQ(m.answer("R1L()"), QByteArray("C.1.0(12345678)"));
}

TEST_F(ProfileMemory, LzqjDaysAndBounds)
{
    auto c = config(Family::Lzqj);
    c.spanDays = 3;
    MeterProfileMemory m(c);
    EXPECT_EQ(m.answer("R1_lp()"), QByteArray("(0)"));
    EXPECT_EQ(m.answer("R1_REG03()"), QByteArray("29.(10-03-21)"));
    EXPECT_EQ(m.answer("R1_REG02()"), QByteArray("28.(12:07:00)"));
    // Bounds are found by asking for days far outside the memory: 98 returns the oldest record,
    // three days back at 00:15, and 50 returns the newest.
    EXPECT_EQ(m.answer("R29001(980101980101)"), QByteArray("(00:15)(07-03-21)"));
    EXPECT_EQ(m.answer("R29001(500101500101)"), QByteArray("(12:00)(10-03-21)"));
    const QByteArray day = *m.answer("R29040(210308210308)");
    EXPECT_TRUE(day.startsWith("P.P(2103080000)"));
    EXPECT_EQ(lines(day), 1 + 96);
    // A day read has no such clamping: 1 March lies before the oldest record and is an error, as
    // is a request with too few digits.
    EXPECT_EQ(m.answer("R29040(210301210301)"), QByteArray("(ERROR)"));
    EXPECT_EQ(m.answer("R29040(2103)"), QByteArray("(ERROR)"));
}

TEST_F(ProfileMemory, LzqmRing)
{
    MeterProfileMemory m(config(Family::Lzqm));
    EXPECT_EQ(m.answer("R1_REG04()"), QByteArray("0.43(15)"));
    // Numbering runs from 1 here, with 3360 as the newest record, so 0 is out of range and 3359 is
    // one quarter hour older.
    EXPECT_TRUE(m.answer("R1_REG84(3360)")->startsWith("(2103101200;"));
    EXPECT_TRUE(m.answer("R1_REG84(3359)")->startsWith("(2103101145;"));
    EXPECT_EQ(m.answer("R1_REG84(0)"), QByteArray("(ERROR)"));
    EXPECT_EQ(m.answer("R1_REG05()"), std::nullopt);
}

TEST_F(ProfileMemory, LgzDaysByRange)
{
    MeterProfileMemory m(config(Family::Lgz));
    // The clock register of the /LGZ family: yymmddhhmmss in one value.
    EXPECT_EQ(m.answer("R2C001()"), QByteArray("C001(210310120700)"));
    EXPECT_EQ(m.answer("R50.9.1()"), QByteArray("0.9.1(12:07:00)"));
    // The bounds lie a minute outside the day, so that both midnights fall within them. Each stamp
    // has a leading 0 before the year; the last request below lacks it and is refused.
    const QByteArray day = *m.answer("R5P.01(02103042359;02103060001)");
    EXPECT_TRUE(day.startsWith("P.01(02103050000)"));
    EXPECT_EQ(lines(day), 1 + 97); // 00:00 to 00:00 of the next day
    EXPECT_EQ(m.answer("R5P.01(02001042359;02001060001)"), QByteArray("(ERROR)"));
    EXPECT_EQ(m.answer("R5P.01(2103042359;2103060001)"), QByteArray("(ERROR)"));
}

TEST_F(ProfileMemory, AnswerFaultsHitTheNthQuestionOfTheirKindAndARepeatIsAnsweredAgain)
{
    MeterProfileMemory m(config(Family::Lgz));
    using M = MeterProfileMemory;
    // A fault names the kind of question, which one of that kind it hits, what happens and a time
    // in milliseconds. Kinds are counted apart: the clock and number questions below do not use up
    // the count for blocks.
    m.addFault({M::Asked::Block, 2, M::Fault::Lost, 0});
    m.addFault({M::Asked::Clock, 1, M::Fault::Late, 5500});
    m.addFault({M::Asked::MeterNumber, 1, M::Fault::Twice, 400});
    const QByteArray day1 = "R5P.01(02103072359;02103090001)", day2 = "R5P.01(02103090014;02103100001)";
    const auto clock = m.reply("R2C001()");
    // ASSERT stops the test here, as the next lines dereference the optional.
    ASSERT_TRUE(clock);
    EXPECT_EQ(clock->laterMs, 5500);
    EXPECT_EQ(clock->text, "C001(210310120700)");
    EXPECT_EQ(m.reply("R2C001()")->laterMs, 0); // asked again: answered as usual
    const auto number = m.reply("R2D110()");
    EXPECT_EQ(number->copies, 2);
    EXPECT_EQ(number->copyAfterMs, 400);
    EXPECT_EQ(number->text, "D110(00012345678)");
    EXPECT_EQ(m.reply(day1)->copies, 1);
    const auto lost = m.reply(day2);
    ASSERT_TRUE(lost);
    // A lost answer is still composed and returned, with zero copies to send. That sets it apart
    // from an unknown question, which yields no reply.
    EXPECT_EQ(lost->copies, 0);
    // The range starts at 00:14, so its first record is the one at 00:15.
    EXPECT_TRUE(lost->text.startsWith("P.01(02103090015)"));
    // This is the third block question, and the fault was set for the second, so the same text now
    // goes out once.
    const auto again = m.reply(day2);
    EXPECT_EQ(again->copies, 1);
    EXPECT_EQ(again->text, lost->text);
    // A question the memory does not know is no question of a kind.
    EXPECT_FALSE(m.kindOf("R1XYZ()").has_value());
}
