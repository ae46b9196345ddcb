// Load-profile readouts of the engine in virtual time: the simulated meter signs on, and a
// profile memory written from the meter's side answers the profile requests.
#include "session_fixture.h"

#include "sim/meterprofile/meter_profile_memory.h"

using namespace meter;
using namespace metertest;
using Family = sim::MeterProfileMemory::Family;

namespace {

// A test first calls attach, then signs on, then starts a readout and compares three things: the
// delivered text, the logged events, and the commands the memory was asked. The last show how the
// engine reached its result, not just that it did.
class ProfileReadout : public MeterSession
{
protected:
    // Gives the simulated meter a profile memory: it answers the profile requests and the
    // registers around them, the meter everything else.
    void attach(const sim::MeterProfileMemory::Config &config)
    {
        // The fixture owns the memory and the callback reaches it through this, so a test can
        // still change its clock or add gaps after attaching.
        memory = std::make_unique<sim::MeterProfileMemory>(config);
        meter.attachMemory([this](const QByteArray &code, const QByteArray &data) { return memory->answer(code, data); });
    }

    // Signs on in the register-read mode and waits for the idle machine.
    bool signOn(const QByteArray &identification)
    {
        meter.setIdentification(identification);
        // The mode must be set before Connect, since it decides what the session does after
        // sign-on.
        c.setLZQJMode(lcmRR);
        c.Connect();
        // The count must be exactly one, so this helper serves the first sign-on of a test. The
        // limit is in virtual time.
        return runUntil([&] { return events.connects == 1 && c.GetMachineState() == ms_Idle; }, 30000);
    }

    // Runs a ReadProfile readout until it has ended (delivered or failed) and the session idles.
    bool readProfile(int cyclesBack, QDate from, QDate to, qint64 ms = 600000)
    {
        // Results pile up over a session, so the wait is for one more than there were before; a
        // second readout in the same session would otherwise seem finished at once. True means
        // that the readout ended, not that it succeeded, so tests check the errors themselves.
        const int before = int(events.readouts.size() + events.errors.size());
        c.ReadProfile(cyclesBack, from, to);
        return runUntil([&] { return events.readouts.size() + events.errors.size() > before &&
                                     (c.GetMachineState() == ms_Idle || stopped()); },
                        ms);
    }

    static sim::MeterProfileMemory::Config olderMeter(const QDateTime &clock)
    {
        sim::MeterProfileMemory::Config cfg;
        cfg.family = Family::Older;
        // The wall-clock time is taken over unchanged but marked as UTC, which has no summer time,
        // so the stamps of the memory run on without a jump.
        cfg.clock = QDateTime(clock.date(), clock.time(), Qt::UTC);
        cfg.spanDays = 30;
        cfg.configWord = 1;
        return cfg;
    }

    // The record lines of a delivered older-numbering readout (the first follows "0.4.0.1").
    static QList<QByteArray> records(const QByteArray &readout)
    {
        QList<QByteArray> out;
        // The code has seven characters and the first record follows on the same line, so skipping
        // seven puts that record's bracket at the start of a line like the others. The "!" line
        // closes the block; answers before the code are left out.
        const qsizetype code = readout.indexOf("0.4.0.1");
        if (code < 0)
            return out;
        const qsizetype bang = readout.indexOf("!\r\n", code);
        for (const QByteArray &line : readout.mid(code + 7, bang - code - 7).split('\n'))
            if (line.startsWith('('))
                out << line.trimmed();
        return out;
    }

    std::unique_ptr<sim::MeterProfileMemory> memory;
};

} // namespace

TEST_F(ProfileReadout, OlderNumberingReadsOneDayFoundByBisection)
{
    attach(olderMeter(vt.now()));
    ASSERT_TRUE(signOn("MRV5KMO-12345678-VP01.62"));
    // Three days back is well inside the 30 days of memory, so the search has a record to find.
    const QDate day = vt.now().date().addDays(-3);
    ASSERT_TRUE(readProfile(0, day, day));
    ASSERT_TRUE(events.errors.isEmpty()) << events.debug.join('\n').toStdString();
    ASSERT_EQ(events.readouts.size(), 1);
    const QByteArray text = events.readouts.first();
    const auto lines = records(text);
    // The day and an hour on each side, every record once, oldest first.
    ASSERT_EQ(lines.size(), 105);
    EXPECT_TRUE(lines.first().startsWith("(" + memory->olderStamp(QDateTime(day.addDays(-1), QTime(23, 0), Qt::UTC)) + ")"));
    EXPECT_TRUE(lines.last().startsWith("(" + memory->olderStamp(QDateTime(day.addDays(1), QTime(1, 0), Qt::UTC)) + ")"));
    EXPECT_TRUE(text.contains("27.(01.62)") == false); // no version question below firmware 3.00
    EXPECT_TRUE(text.contains("28.(")); // the final clock answer comes first
    // The session stays signed on in the register mode.
    EXPECT_EQ(c.LZQJMode(), lcmRR);
    EXPECT_TRUE(c.Connected());
    const auto asked = memory->commands();
    EXPECT_TRUE(asked.contains("R1C4()"));
    // A request that ends in F asks for 15 records, the most this firmware takes, which shows that
    // the day was read in blocks and not one record at a time.
    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const QByteArray &c) { return c.endsWith(";F)"); }));
    c.Disconnect();
    ASSERT_TRUE(runToEnd());
}

TEST_F(ProfileReadout, OlderNumberingCyclesBackSkipsTheSearch)
{
    attach(olderMeter(vt.now()));
    ASSERT_TRUE(signOn("MRV5KMO-12345678-VP01.62"));
    // The dates are invalid on purpose: a count of periods back needs none.
    ASSERT_TRUE(readProfile(20, QDate(), QDate()));
    ASSERT_EQ(events.readouts.size(), 1) << events.debug.join('\n').toStdString();
    EXPECT_EQ(records(events.readouts.first()).size(), 20);
    // A count back from the newest record needs no bisection, and its questions are the ones that
    // end in a count of 0.
    for (const QByteArray &cmd : memory->commands())
        EXPECT_FALSE(cmd.endsWith(";0)")) << cmd.constData(); // no single-record search question
}

TEST_F(ProfileReadout, OlderNumberingDayBeforeTheMemoryEndsWithNoProfileData)
{
    attach(olderMeter(vt.now()));
    ASSERT_TRUE(signOn("MRV5KMO-12345678-VP01.62"));
    // The memory holds 30 days, so a day 60 days back has no record and the bisection must run
    // out.
    const QDate day = vt.now().date().addDays(-60);
    ASSERT_TRUE(readProfile(0, day, day));
    // The failure is reported once and no empty readout is delivered next to it.
    EXPECT_EQ(events.errors, QList<int>{leNoProfileData});
    EXPECT_TRUE(events.readouts.isEmpty());
    EXPECT_TRUE(events.debugContains(QStringLiteral("Error: leNoProfileData [ms_WaitForAcceptQuestionKMO]")));
}

TEST_F(ProfileReadout, OlderNumberingStoppedClockAtABoundaryDoesNotHang)
{
    auto cfg = olderMeter(vt.now());
    // The meter's clock stands two seconds before a period boundary.
    cfg.clock = QDateTime(vt.now().date(), QTime(9, 59, 58), Qt::UTC);
    attach(cfg);
    memory->stopClock();
    ASSERT_TRUE(signOn("MRV5KMO-12345678-VP01.62"));
    const QDate day = vt.now().date().addDays(-2);
    ASSERT_TRUE(readProfile(0, day, day));
    ASSERT_EQ(events.readouts.size(), 1) << events.debug.join('\n').toStdString();
    EXPECT_EQ(records(events.readouts.first()).size(), 105);
    // The status says that the meter's clock stands. Together with the full 105 records it shows
    // that the engine noticed this and went on reading.
    EXPECT_TRUE(events.debugContains(QStringLiteral("Status: Zegar licznika stoi [ms_WaitForAcceptQuestionKMO]")));
}

TEST_F(ProfileReadout, OlderNumberingRecordStoredDuringTheReadoutMovesTheIndex)
{
    auto cfg = olderMeter(vt.now());
    cfg.clock = QDateTime(vt.now().date(), QTime(9, 59, 50), Qt::UTC); // the 10:00 record comes soon
    attach(cfg);
    ASSERT_TRUE(signOn("MRV5KMO-12345678-VP01.62"));
    const QDate day = vt.now().date().addDays(-1);
    ASSERT_TRUE(readProfile(0, day, day));
    ASSERT_EQ(events.readouts.size(), 1) << events.debug.join('\n').toStdString();
    const auto lines = records(events.readouts.first());
    // A stored record moves each older one down by a number. An index left where it was would skip
    // a record, and one moved too far would read a record twice, so both the count and the number
    // of different lines are checked.
    EXPECT_EQ(lines.size(), 105);
    EXPECT_EQ(QSet<QByteArray>(lines.begin(), lines.end()).size(), lines.size()); // no record twice
    // Proves that the readout really met the boundary; without this the test could pass on a run
    // that never waited.
    const bool waited = std::any_of(events.debug.begin(), events.debug.end(),
                                    [](const QString &l) { return l.startsWith(QStringLiteral("Inside AT: ")); });
    EXPECT_TRUE(waited);
}

TEST_F(ProfileReadout, OlderNumberingGapDayInsideTheRange)
{
    auto cfg = olderMeter(vt.now());
    attach(cfg);
    const QDate gap = vt.now().date().addDays(-4);
    // The gap is made after attaching and before sign-on, so the memory already lacks the day when
    // the search starts.
    memory->addGapDay(gap);
    ASSERT_TRUE(signOn("MRV5KMO-12345678-VP01.62"));
    ASSERT_TRUE(readProfile(0, gap.addDays(-1), gap.addDays(1)));
    ASSERT_EQ(events.readouts.size(), 1) << events.debug.join('\n').toStdString();
    // Three days and the hours around them, without the day the meter was off.
    EXPECT_EQ(records(events.readouts.first()).size(), 3 * 96 + 9 - 96);
}

namespace {

sim::MeterProfileMemory::Config memoryOf(Family family, const QDateTime &clock)
{
    // The memory is shorter here than with olderMeter, 20 days against 30. The tests for missing
    // data rely on this when they go 22, 40 or 60 days back.
    sim::MeterProfileMemory::Config cfg;
    cfg.family = family;
    cfg.clock = QDateTime(clock.date(), clock.time(), Qt::UTC);
    cfg.spanDays = 20;
    // The maker's OBIS meters carry a number of 14 digits.
    if (family == Family::Obis)
        cfg.meterNumber = "12345678901234";
    return cfg;
}

} // namespace

TEST_F(ProfileReadout, ObisMeterReadsDayByDayAndClosesWithTheFinalInformation)
{
    attach(memoryOf(Family::Obis, vt.now()));
    ASSERT_TRUE(signOn("MRV5PELQ-1234567-VP05.10"));
    const QDate from = vt.now().date().addDays(-5);
    ASSERT_TRUE(readProfile(0, from, from.addDays(2)));
    ASSERT_TRUE(events.errors.isEmpty()) << events.debug.join('\n').toStdString();
    ASSERT_EQ(events.readouts.size(), 1);
    QList<QByteArray> days;
    for (const QByteArray &cmd : memory->commands())
        if (cmd.startsWith("R3P.01("))
            days << cmd;
    // One request for each day of the range, both end days included.
    ASSERT_EQ(days.size(), 3);
    const QByteArray first = "R3P.01(" + from.toString(QStringLiteral("yyMMdd")).toLatin1();
    EXPECT_TRUE(days.first().startsWith(first)) << days.first().constData();
    const QByteArray text = events.readouts.first();
    EXPECT_EQ(text.count("P.01("), 3);
    // The final answers come first, the last one asked (the clock) before the others.
    const qsizetype clock = text.indexOf("0.9.1("), number = text.indexOf("C.1.0("), profile = text.indexOf("P.01(");
    EXPECT_TRUE(clock >= 0 && clock < number && number < profile);
    // The block must close with the "!" line and the ETX character that follows it.
    EXPECT_TRUE(text.contains("!\r\n\x03"));
    EXPECT_EQ(c.LZQJMode(), lcmRR);
}

TEST_F(ProfileReadout, ObisMeterSkipsADayWithoutDataAndFailsWhenNoDayHasAny)
{
    attach(memoryOf(Family::Obis, vt.now()));
    ASSERT_TRUE(signOn("MRV5PELQ-1234567-VP05.10"));
    // The first two days lie before the memory: the meter answers ERR03 for them.
    const QDate first = vt.now().date().addDays(-22);
    // The range covers days 22 to 19 back, and the memory reaches 20 back. Two days therefore fail
    // and two deliver, and a missing day at the start must not end the readout.
    ASSERT_TRUE(readProfile(0, first, first.addDays(3)));
    ASSERT_EQ(events.readouts.size(), 1) << events.debug.join('\n').toStdString();
    EXPECT_TRUE(events.debugContains(QStringLiteral("Status: Brak danych z doby [ms_WaitForAcceptQuestionOBIS]")));
    EXPECT_EQ(events.readouts.first().count("P.01("), 2);

    // A second range in the same session, wholly before the memory. The count of readouts stays at
    // one, and the single error in the list shows that the first readout raised none for its
    // skipped days.
    ASSERT_TRUE(readProfile(0, first.addDays(-10), first.addDays(-9)));
    EXPECT_EQ(events.errors, QList<int>{leNoProfileData});
    EXPECT_EQ(events.readouts.size(), 1);
}

TEST_F(ProfileReadout, ObisUserTableAsksOnlyItsTable)
{
    attach(memoryOf(Family::Obis, vt.now()));
    // The helper signOn is not used because it sets the register mode, and here the mode itself
    // starts the readout and ends the session.
    meter.setIdentification("MRV5PELQ-1234567-VP05.10");
    c.setLZQJMode(lcmTabU2OBIS);
    c.Connect();
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(events.readouts.size(), 1) << events.debug.join('\n').toStdString();
    QList<QByteArray> tables;
    for (const QByteArray &cmd : memory->commands())
        if (cmd.startsWith("R3"))
            tables << cmd;
    // Comparing the whole list, not just looking for the entry, shows that no other R3 command was
    // sent.
    EXPECT_EQ(tables, QList<QByteArray>{"R3TAB(1)"});
    EXPECT_TRUE(events.readouts.first().contains("TAB(1)"));
    EXPECT_TRUE(events.errors.isEmpty());
}

TEST_F(ProfileReadout, ObisLegalProfileOfTheNewestPeriods)
{
    attach(memoryOf(Family::Obis, vt.now()));
    meter.setIdentification("MRV5PELQ-1234567-VP05.10");
    c.setLZQJMode(lcmLegalProfile);
    c.setCyclesBack(10);
    c.Connect();
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(events.readouts.size(), 1) << events.debug.join('\n').toStdString();
    // The number of periods goes into the brackets of the request. Without setCyclesBack they stay
    // empty, as in the next test.
    EXPECT_TRUE(memory->commands().contains("R3P.130(10)"));
    EXPECT_TRUE(events.readouts.first().contains("P.130(10)"));
}

TEST_F(ProfileReadout, ObisLegalProfileMeterSilentEndsWithNoResponse)
{
    attach(memoryOf(Family::Obis, vt.now()));
    // The memory could answer this, but the meter is told to keep silent for exactly this command,
    // so the text must match the request character by character.
    meter.silentCommands << "R3P.130()";
    meter.setIdentification("MRV5PELQ-1234567-VP05.10");
    c.setLZQJMode(lcmLegalProfile);
    c.Connect();
    ASSERT_TRUE(runToEnd(300000));
    EXPECT_EQ(events.errors, QList<int>{leNoResponse});
    // The log text is matched as the engine writes it, which is not the spelling of the constant
    // above.
    EXPECT_TRUE(events.debugContains(QStringLiteral("Error: leNoReponse [ms_WaitForLegalProfile]")));
}

TEST_F(ProfileReadout, LzqjDayBlocksFromTheDayBefore)
{
    attach(memoryOf(Family::Lzqj, vt.now()));
    c.setMeterType(mtEMH);
    ASSERT_TRUE(signOn("EMH5LZQJ-12345678-V3.10"));
    const QDate from = vt.now().date().addDays(-5);
    ASSERT_TRUE(readProfile(0, from, from.addDays(2)));
    ASSERT_TRUE(events.errors.isEmpty()) << events.debug.join('\n').toStdString();
    QList<QByteArray> days;
    for (const QByteArray &cmd : memory->commands())
        if (cmd.startsWith("R29040("))
            days << cmd;
    // Three days are asked for but four blocks are read, since this family starts with the day
    // before.
    ASSERT_EQ(days.size(), 4);
    const QByteArray dayBefore = from.addDays(-1).toString(QStringLiteral("yyMMdd")).toLatin1();
    // The start and the end of the block are the same date, written one after the other, so each
    // command covers a single day.
    EXPECT_EQ(days.first(), "R29040(" + dayBefore + dayBefore + ")");
    ASSERT_EQ(events.readouts.size(), 1);
    const QByteArray text = events.readouts.first();
    EXPECT_EQ(text.count("P.P("), 4);
    // The clock answer is asked last but has to stand before the profile in the text.
    EXPECT_LT(text.indexOf("28.("), text.indexOf("P.P("));
}

TEST_F(ProfileReadout, LzqjRangeOutsideTheMemoryAsksNoBlock)
{
    attach(memoryOf(Family::Lzqj, vt.now()));
    c.setMeterType(mtEMH);
    ASSERT_TRUE(signOn("EMH5LZQJ-12345678-V3.10"));
    // Forty days back is before the 20 days of memory. The engine must find that out from the
    // bounds of the memory, before it sends a block request.
    const QDate from = vt.now().date().addDays(-40);
    ASSERT_TRUE(readProfile(0, from, from.addDays(1)));
    EXPECT_EQ(events.errors, QList<int>{leNoProfileData});
    for (const QByteArray &cmd : memory->commands())
        EXPECT_FALSE(cmd.startsWith("R29040("));
}

TEST_F(ProfileReadout, LzqmRingRecordByRecord)
{
    attach(memoryOf(Family::Lzqm, vt.now()));
    c.setMeterType(mtEMH);
    ASSERT_TRUE(signOn("EMH5LZQM-12345678-V3.10"));
    ASSERT_TRUE(readProfile(8, QDate(), QDate()));
    ASSERT_EQ(events.readouts.size(), 1) << events.debug.join('\n').toStdString();
    QList<QByteArray> asked;
    for (const QByteArray &cmd : memory->commands())
        if (cmd.startsWith("R1_REG84("))
            asked << cmd;
    // The ring counts from 1 to 3360, so the newest eight records begin at 3360 - 8 + 1 = 3353 and
    // are asked for oldest first.
    EXPECT_EQ(asked.first(), "R1_REG84(3353)");
    EXPECT_EQ(asked.last(), "R1_REG84(3360)");
    const QByteArray text = events.readouts.first();
    EXPECT_TRUE(text.contains("0.43(15)"));
    EXPECT_EQ(text.count(";"), 16); // eight records of two values
}

TEST_F(ProfileReadout, LgzFamilyDayByDayAfterSignOn)
{
    attach(memoryOf(Family::Lgz, vt.now()));
    meter.setIdentification("LGZ5ZMD4104100.B23");
    c.setMeterType(mtLGZ);
    const QDate from = vt.now().date().addDays(-3);
    // This family takes its range from the session settings, which therefore have to be in place
    // before Connect; ReadProfile is not called.
    c.setDateFrom(from);
    c.setDateTo(from.addDays(2));
    c.setLZQJMode(lcm24);
    c.Connect();
    ASSERT_TRUE(runToEnd(300000));
    ASSERT_EQ(events.readouts.size(), 1) << events.debug.join('\n').toStdString();
    QList<QByteArray> days;
    for (const QByteArray &cmd : memory->commands())
        if (cmd.startsWith("R5P.01("))
            days << cmd;
    ASSERT_EQ(days.size(), 3);
    const auto stamp = [](QDate d, const char *hhnn) { return "0" + d.toString(QStringLiteral("yyMMdd")).toLatin1() + hhnn; };
    // The first request opens one minute before midnight and closes one minute after the next one,
    // so the records stamped 00:00 at both ends are included.
    EXPECT_EQ(days[0], "R5P.01(" + stamp(from.addDays(-1), "2359") + ";" + stamp(from.addDays(1), "0001") + ")");
    // The later requests open at 00:14. The record of 00:00 came with the day before and is not
    // fetched again, and 00:15 is the first new one.
    EXPECT_EQ(days[1], "R5P.01(" + stamp(from.addDays(1), "0014") + ";" + stamp(from.addDays(2), "0001") + ")");
    EXPECT_EQ(events.readouts.first().count("P.01("), 3);
    EXPECT_TRUE(events.errors.isEmpty());
}

TEST_F(ProfileReadout, LgzFamilyOnlyDaysWithoutDataIsNoReadout)
{
    attach(memoryOf(Family::Lgz, vt.now()));
    meter.setIdentification("LGZ5ZMD4104100.B23");
    c.setMeterType(mtLGZ);
    c.setDateFrom(vt.now().date().addDays(-60));
    // Both days lie before the memory. Skipping day after day must end in the error and not in a
    // readout with no records.
    c.setDateTo(vt.now().date().addDays(-59));
    c.setLZQJMode(lcm24);
    c.Connect();
    ASSERT_TRUE(runToEnd(300000));
    EXPECT_TRUE(events.readouts.isEmpty());
    EXPECT_EQ(events.errors, QList<int>{leNoProfileData});
}

TEST_F(ProfileReadout, ObisMeterOnTheSpringChangeDayAsksStandardTime)
{
    // The clock is set before attach, because the memory copies its date from it; its 20 days then
    // cover the end of March.
    vt.setNow(QDateTime(QDate(2026, 4, 2), QTime(10, 0)));
    attach(memoryOf(Family::Obis, vt.now()));
    ASSERT_TRUE(signOn("MRV5PELQ-1234567-VP05.10"));
    // 29 March 2026 is the last Sunday of March: the meter keeps standard time, so that day
    // is asked to 22:59 and the next from 23:00.
    ASSERT_TRUE(readProfile(0, QDate(2026, 3, 28), QDate(2026, 3, 30)));
    ASSERT_EQ(events.readouts.size(), 1) << events.debug.join('\n').toStdString();
    QList<QByteArray> days;
    for (const QByteArray &cmd : memory->commands())
        if (cmd.startsWith("R3P.01("))
            days << cmd;
    // The changed day has 23 hours on the meter's clock, from 00:00 to 22:59. The next day starts
    // at 23:00 of that date, so the two requests meet without a gap or an overlap.
    EXPECT_EQ(days, (QList<QByteArray>{"R3P.01(2603280000;2603282359)", "R3P.01(2603290000;2603292259)",
                                       "R3P.01(2603292300;2603302259)"}));
    // Every record once: 96 + 92 + 96 value lines under the three block heads.
    const QByteArray text = events.readouts.first();
    const qsizetype first = text.indexOf("P.01(");
    // Counting starts at the first block head so that the registers placed before the profile do
    // not count. The 23-hour day gives 92 lines, and the total is 284.
    EXPECT_EQ(text.mid(first).count("\r\n(") , 96 + 92 + 96);
}

TEST_F(ProfileReadout, LzqmClockAtABoundaryWaitsAndMovesTheIndex)
{
    attach(memoryOf(Family::Lzqm, vt.now()));
    c.setMeterType(mtEMH);
    ASSERT_TRUE(signOn("EMH5LZQM-12345678-V3.10"));
    // Set after sign-on, so that the boundary falls at the start of the readout and not during the
    // sign-on.
    memory->setClock(QDateTime(vt.now().date(), QTime(9, 59, 57), Qt::UTC));
    // The bytes are counted before the readout, so that any NUL sent during sign-on is not taken
    // for one sent while waiting.
    const int nulsBefore = int(written().count('\0'));
    ASSERT_TRUE(readProfile(8, QDate(), QDate()));
    ASSERT_EQ(events.readouts.size(), 1) << events.debug.join('\n').toStdString();
    EXPECT_GE(int(written().count('\0')) - nulsBefore, 5);
    const QByteArray text = events.readouts.first();
    const QByteArray day = vt.now().date().toString(QStringLiteral("yyMMdd")).toLatin1();
    // The eight records planned (08:00 to 09:45), though the 10:00 record came meanwhile.
    EXPECT_TRUE(text.contains("0.4.0.1(" + day + "0800;"));
    EXPECT_TRUE(text.contains("(" + day + "0945;"));
    // A record for 10:00 would mean that the index was not moved when the new record came in, and
    // one for 07:45 that it was moved too far.
    EXPECT_FALSE(text.contains("(" + day + "1000;"));
    EXPECT_FALSE(text.contains("(" + day + "0745;"));
    // The clock shown is that of the last planned record, although the meter's own clock has
    // passed 10:00 by then.
    EXPECT_TRUE(text.contains("28.(09:45:00)"));
}

TEST_F(ProfileReadout, OlderNumberingClockJumpingTwoPeriodsMovesTheIndexByTwo)
{
    attach(olderMeter(vt.now()));
    ASSERT_TRUE(signOn("MRV5KMO-12345678-VP01.62"));
    // Half-way through the blocks the meter's clock is found 31 minutes on: two records more.
    bool jumped = false;
    c.OnOnMeterReading = [&](TCustomLZQJ *, int counter, int) {
        // The handler runs again and again during the readout, so the flag makes sure that the
        // clock jumps once.
        if (!jumped && counter > 40) {
            jumped = true;
            // More than 30 minutes crosses at least two quarter-hour boundaries wherever the clock
            // stands, so a correction by a fixed single record is not enough.
            memory->setClock(memory->clock().addSecs(31 * 60));
        }
    };
    const QDate day = vt.now().date().addDays(-1);
    ASSERT_TRUE(readProfile(0, day, day));
    // If the counter never passed 40 the checks below would test an ordinary readout, so the jump
    // itself is required.
    ASSERT_TRUE(jumped);
    ASSERT_EQ(events.readouts.size(), 1) << events.debug.join('\n').toStdString();
    const auto lines = records(events.readouts.first());
    EXPECT_EQ(lines.size(), 105);
    EXPECT_EQ(QSet<QByteArray>(lines.begin(), lines.end()).size(), lines.size());
    // With the index left alone the rest would be read two records too late, with a hole in the
    // middle. The last stamp, the count and the number of different lines together rule that out.
    EXPECT_TRUE(lines.last().startsWith("(" + memory->olderStamp(QDateTime(day.addDays(1), QTime(1, 0), Qt::UTC)) + ")"));
}
