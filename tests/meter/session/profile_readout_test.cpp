// Load-profile readouts of the engine in virtual time: the simulated meter signs on, and a
// profile memory written from the meter's side answers the profile requests.
#include "tests/meter/support/session_fixture.h"

#include "meter/profile/profile_planning.h"
#include "sim/meterprofile/meter_profile_memory.h"

using namespace meter;
using namespace metertest;
using Family = sim::MeterProfileMemory::Family;

namespace {

class ProfileReadout : public MeterSession
{
protected:
    // Gives the simulated meter a profile memory: it answers the profile requests and the
    // registers around them, the meter everything else.
    void attach(const sim::MeterProfileMemory::Config &config)
    {
        memory = std::make_unique<sim::MeterProfileMemory>(config);
        meter.attachMemory(
            [this](const QByteArray &code, const QByteArray &data) { return memory->answer(code, data); });
    }

    // Signs on in the register-read mode and waits for the idle machine.
    bool signOn(const QByteArray &identification)
    {
        meter.setIdentification(identification);
        c.setLZQJMode(lcmRR);
        c.Connect();
        return runUntil([&] { return events.connects == 1 && c.GetMachineState() == ms_Idle; }, 30000);
    }

    // Runs a ReadProfile readout until it has ended (delivered or failed) and the session idles.
    bool readProfile(int cyclesBack, QDate from, QDate to, qint64 ms = 600000)
    {
        const int before = int(events.readouts.size() + events.errors.size());
        c.ReadProfile(cyclesBack, from, to);
        return runUntil(
            [&] {
                return events.readouts.size() + events.errors.size() > before &&
                       (c.GetMachineState() == ms_Idle || stopped());
            },
            ms);
    }

    static sim::MeterProfileMemory::Config olderMeter(const QDateTime &clock)
    {
        sim::MeterProfileMemory::Config cfg;
        cfg.family = Family::Older;
        cfg.clock = QDateTime(clock.date(), clock.time(), Qt::UTC);
        cfg.spanDays = 30;
        cfg.configWord = 1;
        return cfg;
    }

    // The record lines of a delivered older-numbering readout (the first follows "0.4.0.1").
    static QList<QByteArray> records(const QByteArray &readout)
    {
        QList<QByteArray> out;
        const qsizetype code = readout.indexOf("0.4.0.1");
        if (code < 0)
            return out;
        const qsizetype bang = readout.indexOf("!\r\n", code);
        for (const QByteArray &line : readout.mid(code + 7, bang - code - 7).split('\n'))
            if (line.startsWith('('))
                out << line.trimmed();
        return out;
    }

    // The readout the fault tables run for each family: a day of the older numbering, three days
    // of the OBIS and /LGZ profiles, three days (and the day before) of an LZQJ, 8 records of an
    // LZQM; attachMemory gives the meter its memory. True once the session has ended or idles
    // after the readout; a sign-on that fails on the number's question ends with an error.
    bool readFamily(Family family,
                    const std::function<void(const sim::MeterProfileMemory::Config &)> &attachMemory);

    std::unique_ptr<sim::MeterProfileMemory> memory;
};

} // namespace

TEST_F(ProfileReadout, OlderNumberingReadsOneDayFoundByBisection)
{
    attach(olderMeter(vt.now()));
    ASSERT_TRUE(signOn("MRV5KMO-12345678-VP01.62"));
    const QDate day = vt.now().date().addDays(-3);
    ASSERT_TRUE(readProfile(0, day, day));
    ASSERT_TRUE(events.errors.isEmpty()) << events.debug.join('\n').toStdString();
    ASSERT_EQ(events.readouts.size(), 1);
    const QByteArray text = events.readouts.first();
    const auto lines = records(text);
    // The day and an hour on each side, every record once, oldest first.
    ASSERT_EQ(lines.size(), 105);
    EXPECT_TRUE(lines.first().startsWith(
        "(" + memory->olderStamp(QDateTime(day.addDays(-1), QTime(23, 0), Qt::UTC)) + ")"));
    EXPECT_TRUE(lines.last().startsWith(
        "(" + memory->olderStamp(QDateTime(day.addDays(1), QTime(1, 0), Qt::UTC)) + ")"));
    EXPECT_TRUE(text.contains("27.(01.62)") == false); // no version question below firmware 3.00
    EXPECT_TRUE(text.contains("28.("));                // the final clock answer comes first
    // The session stays signed on in the register mode.
    EXPECT_EQ(c.LZQJMode(), lcmRR);
    EXPECT_TRUE(c.Connected());
    const auto asked = memory->commands();
    EXPECT_TRUE(asked.contains("R1C4()"));
    EXPECT_TRUE(
        std::any_of(asked.begin(), asked.end(), [](const QByteArray &c) { return c.endsWith(";F)"); }));
    c.Disconnect();
    ASSERT_TRUE(runToEnd());
}

TEST_F(ProfileReadout, OlderNumberingCyclesBackSkipsTheSearch)
{
    attach(olderMeter(vt.now()));
    ASSERT_TRUE(signOn("MRV5KMO-12345678-VP01.62"));
    ASSERT_TRUE(readProfile(20, QDate(), QDate()));
    ASSERT_EQ(events.readouts.size(), 1) << events.debug.join('\n').toStdString();
    EXPECT_EQ(records(events.readouts.first()).size(), 20);
    for (const QByteArray &cmd : memory->commands())
        EXPECT_FALSE(cmd.endsWith(";0)")) << cmd.constData(); // no single-record search question
}

TEST_F(ProfileReadout, OlderNumberingDayBeforeTheMemoryEndsWithNoProfileData)
{
    attach(olderMeter(vt.now()));
    ASSERT_TRUE(signOn("MRV5KMO-12345678-VP01.62"));
    const QDate day = vt.now().date().addDays(-60);
    ASSERT_TRUE(readProfile(0, day, day));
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
    EXPECT_TRUE(
        events.debugContains(QStringLiteral("Status: Zegar licznika stoi [ms_WaitForAcceptQuestionKMO]")));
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
    EXPECT_EQ(lines.size(), 105);
    EXPECT_EQ(QSet<QByteArray>(lines.begin(), lines.end()).size(), lines.size()); // no record twice
    const bool waited = std::any_of(events.debug.begin(), events.debug.end(), [](const QString &l) {
        return l.startsWith(QStringLiteral("Inside AT: "));
    });
    EXPECT_TRUE(waited);
}

TEST_F(ProfileReadout, OlderNumberingGapDayInsideTheRange)
{
    auto cfg = olderMeter(vt.now());
    attach(cfg);
    const QDate gap = vt.now().date().addDays(-4);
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
    sim::MeterProfileMemory::Config cfg;
    cfg.family = family;
    cfg.clock = QDateTime(clock.date(), clock.time(), Qt::UTC);
    cfg.spanDays = 20;
    // The maker's OBIS meters carry a number of 14 digits.
    if (family == Family::Obis)
        cfg.meterNumber = "12345678901234";
    return cfg;
}

bool ProfileReadout::readFamily(
    Family family, const std::function<void(const sim::MeterProfileMemory::Config &)> &attachMemory)
{
    const QDate today = vt.now().date();
    switch (family) {
    case Family::Older:
        attachMemory(olderMeter(vt.now()));
        if (!signOn("MRV5KMO-12345678-VP01.62")) {
            ADD_FAILURE() << "no sign-on";
            return false;
        }
        return readProfile(0, today.addDays(-3), today.addDays(-3));
    case Family::Obis:
        attachMemory(memoryOf(family, vt.now()));
        if (!signOn("MRV5PELQ-1234567-VP05.10"))
            return runToEnd(); // the number's question failed the sign-on: an end with an error
        return readProfile(0, today.addDays(-3), today.addDays(-1));
    case Family::Lzqj:
    case Family::Lzqm:
        attachMemory(memoryOf(family, vt.now()));
        c.setMeterType(mtEMH);
        if (!signOn(family == Family::Lzqj ? "EMH5LZQJ-12345678-V3.10" : "EMH5LZQM-12345678-V3.10")) {
            ADD_FAILURE() << "no sign-on";
            return false;
        }
        return family == Family::Lzqj ? readProfile(0, today.addDays(-5), today.addDays(-3))
                                      : readProfile(8, QDate(), QDate());
    case Family::Lgz:
        attachMemory(memoryOf(family, vt.now()));
        meter.setIdentification("LGZ5ZMD4104100.B23");
        c.setMeterType(mtLGZ);
        c.setDateFrom(today.addDays(-3));
        c.setDateTo(today.addDays(-1));
        c.setLZQJMode(lcm24);
        c.Connect();
        return runToEnd(300000);
    }
    return false;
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
    ASSERT_EQ(days.size(), 3);
    const QByteArray first = "R3P.01(" + from.toString(QStringLiteral("yyMMdd")).toLatin1();
    EXPECT_TRUE(days.first().startsWith(first)) << days.first().constData();
    const QByteArray text = events.readouts.first();
    EXPECT_EQ(text.count("P.01("), 3);
    // The final answers come first, the last one asked (the clock) before the others.
    const qsizetype clock = text.indexOf("0.9.1("), number = text.indexOf("C.1.0("),
                    profile = text.indexOf("P.01(");
    EXPECT_TRUE(clock >= 0 && clock < number && number < profile);
    EXPECT_TRUE(text.contains("!\r\n\x03"));
    EXPECT_EQ(c.LZQJMode(), lcmRR);
}

TEST_F(ProfileReadout, ObisMeterSkipsADayWithoutDataAndFailsWhenNoDayHasAny)
{
    attach(memoryOf(Family::Obis, vt.now()));
    ASSERT_TRUE(signOn("MRV5PELQ-1234567-VP05.10"));
    // The first two days lie before the memory: the meter answers ERR03 for them.
    const QDate first = vt.now().date().addDays(-22);
    ASSERT_TRUE(readProfile(0, first, first.addDays(3)));
    ASSERT_EQ(events.readouts.size(), 1) << events.debug.join('\n').toStdString();
    EXPECT_TRUE(
        events.debugContains(QStringLiteral("Status: Brak danych z doby [ms_WaitForAcceptQuestionOBIS]")));
    EXPECT_EQ(events.readouts.first().count("P.01("), 2);

    ASSERT_TRUE(readProfile(0, first.addDays(-10), first.addDays(-9)));
    EXPECT_EQ(events.errors, QList<int>{leNoProfileData});
    EXPECT_EQ(events.readouts.size(), 1);
}

TEST_F(ProfileReadout, ObisUserTableAsksOnlyItsTable)
{
    attach(memoryOf(Family::Obis, vt.now()));
    meter.setIdentification("MRV5PELQ-1234567-VP05.10");
    c.setLZQJMode(lcmTabU2OBIS);
    c.Connect();
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(events.readouts.size(), 1) << events.debug.join('\n').toStdString();
    QList<QByteArray> tables;
    for (const QByteArray &cmd : memory->commands())
        if (cmd.startsWith("R3"))
            tables << cmd;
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
    EXPECT_TRUE(memory->commands().contains("R3P.130(10)"));
    EXPECT_TRUE(events.readouts.first().contains("P.130(10)"));
}

TEST_F(ProfileReadout, ObisLegalProfileMeterSilentEndsWithNoResponse)
{
    attach(memoryOf(Family::Obis, vt.now()));
    meter.silentCommands << "R3P.130()";
    meter.setIdentification("MRV5PELQ-1234567-VP05.10");
    c.setLZQJMode(lcmLegalProfile);
    c.Connect();
    ASSERT_TRUE(runToEnd(300000));
    EXPECT_EQ(events.errors, QList<int>{leNoResponse});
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
    ASSERT_EQ(days.size(), 4);
    const QByteArray dayBefore = from.addDays(-1).toString(QStringLiteral("yyMMdd")).toLatin1();
    EXPECT_EQ(days.first(), "R29040(" + dayBefore + dayBefore + ")");
    ASSERT_EQ(events.readouts.size(), 1);
    const QByteArray text = events.readouts.first();
    EXPECT_EQ(text.count("P.P("), 4);
    EXPECT_LT(text.indexOf("28.("), text.indexOf("P.P("));
}

TEST_F(ProfileReadout, LzqjRangeOutsideTheMemoryAsksNoBlock)
{
    attach(memoryOf(Family::Lzqj, vt.now()));
    c.setMeterType(mtEMH);
    ASSERT_TRUE(signOn("EMH5LZQJ-12345678-V3.10"));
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
    const auto stamp = [](QDate d, const char *hhnn) {
        return "0" + d.toString(QStringLiteral("yyMMdd")).toLatin1() + hhnn;
    };
    EXPECT_EQ(days[0],
              "R5P.01(" + stamp(from.addDays(-1), "2359") + ";" + stamp(from.addDays(1), "0001") + ")");
    EXPECT_EQ(days[1],
              "R5P.01(" + stamp(from.addDays(1), "0014") + ";" + stamp(from.addDays(2), "0001") + ")");
    EXPECT_EQ(events.readouts.first().count("P.01("), 3);
    EXPECT_TRUE(events.errors.isEmpty());
    // The clock came in the "C001(" register (yymmddhhmmss) and is delivered as time and date.
    EXPECT_EQ(memory->commands().count("R2C001()"), 1);
    const QByteArray text = events.readouts.first();
    const qsizetype time = text.indexOf("0.9.1(");
    const qsizetype date = text.indexOf("0.9.2(");
    ASSERT_GE(time, 0);
    ASSERT_GE(date, 0);
    EXPECT_TRUE(
        QTime::fromString(QString::fromLatin1(text.mid(time + 6, 8)), QStringLiteral("hh:mm:ss")).isValid());
    EXPECT_EQ(text.mid(time + 14, 1), ")");
    EXPECT_EQ(text.mid(date + 6, 9), vt.now().date().toString(QStringLiteral("yy-MM-dd")).toLatin1() + ")");
}

TEST_F(ProfileReadout, LgzFamilyOnlyDaysWithoutDataIsNoReadout)
{
    attach(memoryOf(Family::Lgz, vt.now()));
    meter.setIdentification("LGZ5ZMD4104100.B23");
    c.setMeterType(mtLGZ);
    c.setDateFrom(vt.now().date().addDays(-60));
    c.setDateTo(vt.now().date().addDays(-59));
    c.setLZQJMode(lcm24);
    c.Connect();
    ASSERT_TRUE(runToEnd(300000));
    EXPECT_TRUE(events.readouts.isEmpty());
    EXPECT_EQ(events.errors, QList<int>{leNoProfileData});
}

TEST_F(ProfileReadout, ObisMeterOnTheSpringChangeDayAsksStandardTime)
{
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
    EXPECT_EQ(days, (QList<QByteArray>{"R3P.01(2603280000;2603282359)", "R3P.01(2603290000;2603292259)",
                                       "R3P.01(2603292300;2603302259)"}));
    // Every record once: 96 + 92 + 96 value lines under the three block heads.
    const QByteArray text = events.readouts.first();
    const qsizetype first = text.indexOf("P.01(");
    EXPECT_EQ(text.mid(first).count("\r\n("), 96 + 92 + 96);
}

TEST_F(ProfileReadout, LzqmClockAtABoundaryWaitsAndMovesTheIndex)
{
    attach(memoryOf(Family::Lzqm, vt.now()));
    c.setMeterType(mtEMH);
    ASSERT_TRUE(signOn("EMH5LZQM-12345678-V3.10"));
    memory->setClock(QDateTime(vt.now().date(), QTime(9, 59, 57), Qt::UTC));
    const int nulsBefore = int(written().count('\0'));
    ASSERT_TRUE(readProfile(8, QDate(), QDate()));
    ASSERT_EQ(events.readouts.size(), 1) << events.debug.join('\n').toStdString();
    EXPECT_GE(int(written().count('\0')) - nulsBefore, 5);
    const QByteArray text = events.readouts.first();
    const QByteArray day = vt.now().date().toString(QStringLiteral("yyMMdd")).toLatin1();
    // The eight records planned (08:00 to 09:45), though the 10:00 record came meanwhile.
    EXPECT_TRUE(text.contains("0.4.0.1(" + day + "0800;"));
    EXPECT_TRUE(text.contains("(" + day + "0945;"));
    EXPECT_FALSE(text.contains("(" + day + "1000;"));
    EXPECT_FALSE(text.contains("(" + day + "0745;"));
    EXPECT_TRUE(text.contains("28.(09:45:00)"));
}

TEST_F(ProfileReadout, LzqmBoundaryWaitSpreadsFiveNulsOverTheSecondsToTheBoundary)
{
    attach(memoryOf(Family::Lzqm, vt.now()));
    c.setMeterType(mtEMH);
    ASSERT_TRUE(signOn("EMH5LZQM-12345678-V3.10"));
    SentLog log(port, vt);
    // Three seconds before 10:00 when the time is asked again: a pause of four quarter-seconds
    // (the seconds to the boundary plus one) between the five NULs.
    memory->setClock(QDateTime(vt.now().date(), QTime(9, 59, 57), Qt::UTC));
    ASSERT_TRUE(readProfile(8, QDate(), QDate()));
    ASSERT_EQ(events.readouts.size(), 1) << events.debug.join('\n').toStdString();
    const QList<SentLog::Sent> nuls = log.of(QByteArray(1, '\0'));
    ASSERT_EQ(nuls.size(), 5);
    for (qsizetype i = 1; i < nuls.size(); ++i)
        EXPECT_EQ(nuls[i].at - nuls[i - 1].at, 1000) << i;
    // The record is asked for only after the last NUL.
    const auto record = std::find_if(log.sent.begin(), log.sent.end(),
                                     [](const SentLog::Sent &s) { return s.bytes.contains("_REG84("); });
    ASSERT_NE(record, log.sent.end());
    EXPECT_GT(record->at, nuls.last().at);
}

TEST_F(ProfileReadout, OlderNumberingClockJumpingTwoPeriodsMovesTheIndexByTwo)
{
    attach(olderMeter(vt.now()));
    ASSERT_TRUE(signOn("MRV5KMO-12345678-VP01.62"));
    // Half-way through the blocks the meter's clock is found 31 minutes on: two records more.
    bool jumped = false;
    c.OnOnMeterReading = [&](TCustomLZQJ *, int counter, int) {
        if (!jumped && counter > 40) {
            jumped = true;
            memory->setClock(memory->clock().addSecs(31 * 60));
        }
    };
    const QDate day = vt.now().date().addDays(-1);
    ASSERT_TRUE(readProfile(0, day, day));
    ASSERT_TRUE(jumped);
    ASSERT_EQ(events.readouts.size(), 1) << events.debug.join('\n').toStdString();
    const auto lines = records(events.readouts.first());
    EXPECT_EQ(lines.size(), 105);
    EXPECT_EQ(QSet<QByteArray>(lines.begin(), lines.end()).size(), lines.size());
    EXPECT_TRUE(lines.last().startsWith(
        "(" + memory->olderStamp(QDateTime(day.addDays(1), QTime(1, 0), Qt::UTC)) + ")"));
}

// ----------------------------------------------------------------------------------------------
// One answer late, delivered twice or lost, at a block, at a clock question and at the meter
// number's question, for each family: the readout ends exact (every record once, in order) or
// with an error, and never stalls.

namespace {

using Asked = sim::MeterProfileMemory::Asked;
using Fault = sim::MeterProfileMemory::Fault;

struct FaultCase
{
    Family family;
    Asked asked;
    int nth; // which question of its kind
    Fault fault;
    double timeOuts; // Late: how many answer time-outs late
    int copyAfterMs; // Twice: the copy this much after the answer
};

const char *familyName(Family f)
{
    switch (f) {
    case Family::Older: return "Older";
    case Family::Obis: return "Obis";
    case Family::Lzqj: return "Lzqj";
    case Family::Lzqm: return "Lzqm";
    case Family::Lgz: return "Lgz";
    }
    return "";
}

std::string caseName(const ::testing::TestParamInfo<FaultCase> &info)
{
    const FaultCase &k = info.param;
    std::string s = familyName(k.family);
    s += k.asked == Asked::Block ? "Block" : k.asked == Asked::Clock ? "Clock" : "MeterNumber";
    switch (k.fault) {
    case Fault::Late: s += "Late" + std::to_string(int(k.timeOuts * 10)) + "Tenths"; break;
    case Fault::Twice: s += "Twice" + std::to_string(k.copyAfterMs) + "ms"; break;
    case Fault::Lost: s += "Lost"; break;
    case Fault::Neighbour: s += k.copyAfterMs > 0 ? "Next" : "Previous"; break;
    }
    return s;
}

std::vector<FaultCase> faultCases()
{
    struct Where
    {
        Family family;
        Asked asked;
        int nth;
    };
    // The second block; the clock question before a block for the older numbering, else the
    // first; the number asked at sign-on.
    const Where wheres[] = {
        {Family::Older, Asked::Block, 2},      {Family::Older, Asked::Clock, 2},
        {Family::Obis, Asked::Block, 2},       {Family::Obis, Asked::Clock, 1},
        {Family::Obis, Asked::MeterNumber, 1}, {Family::Lzqj, Asked::Block, 2},
        {Family::Lzqj, Asked::Clock, 1},       {Family::Lzqm, Asked::Block, 2},
        {Family::Lzqm, Asked::Clock, 1},       {Family::Lgz, Asked::Block, 2},
        {Family::Lgz, Asked::Clock, 1},        {Family::Lgz, Asked::MeterNumber, 1},
    };
    std::vector<FaultCase> out;
    for (const Where &w : wheres) {
        out.push_back({w.family, w.asked, w.nth, Fault::Late, 1.1, 0});
        out.push_back({w.family, w.asked, w.nth, Fault::Late, 2.0, 0});
        out.push_back({w.family, w.asked, w.nth, Fault::Twice, 0, 50});
        out.push_back({w.family, w.asked, w.nth, Fault::Twice, 0, 400});
        out.push_back({w.family, w.asked, w.nth, Fault::Lost, 0, 0});
    }
    return out;
}

class ProfileAnswerFaults : public ProfileReadout, public ::testing::WithParamInterface<FaultCase>
{
protected:
    // The time the engine gives the faulty question's answer, as it stands when it is asked.
    int answerTimeOut() const
    {
        const FaultCase &k = GetParam();
        if (k.asked == Asked::MeterNumber)
            return 3000;
        if (k.family == Family::Lgz && k.asked == Asked::Clock)
            return 2000;
        return int(c.WatchDogInterval());
    }

    void attachWithFault(const sim::MeterProfileMemory::Config &cfg)
    {
        const FaultCase &k = GetParam();
        memory = std::make_unique<sim::MeterProfileMemory>(cfg);
        sim::MeterProfileMemory::AnswerFault f;
        f.asked = k.asked;
        f.nth = k.nth;
        f.fault = k.fault;
        f.ms = k.fault == Fault::Late ? 1 : k.copyAfterMs;
        memory->addFault(f);
        meter.attachMemoryAnswers([this, k](const QByteArray &code, const QByteArray &data) {
            std::optional<sim::MeterSim::MemoryAnswer> out;
            if (auto r = memory->reply(code + data)) {
                if (r->laterMs > 0) // late by a share of the time-out in force
                    r->laterMs = int(k.timeOuts * answerTimeOut());
                out = sim::MeterSim::MemoryAnswer{r->text, r->laterMs, r->copies, r->copyAfterMs};
            }
            return out;
        });
    }

    // The stamps heading the day blocks of code, and the value lines under them.
    static void dayBlocks(const QByteArray &text, const QByteArray &code, QList<QByteArray> *heads,
                          int *values)
    {
        *values = 0;
        const qsizetype first = text.indexOf(code + "(");
        if (first < 0)
            return;
        for (const QByteArray &line : text.mid(first).split('\n')) {
            if (line.startsWith(code + "("))
                *heads << line.mid(code.size() + 1, line.indexOf(')') - code.size() - 1);
            else if (line.startsWith('('))
                ++*values;
        }
    }

    static bool strictlyAscending(const QList<QByteArray> &stamps)
    {
        for (qsizetype i = 1; i < stamps.size(); ++i)
            if (!(stamps[i - 1] < stamps[i]))
                return false;
        return true;
    }
};

} // namespace

TEST_P(ProfileAnswerFaults, EndsExactOrWithAnError)
{
    const FaultCase &k = GetParam();
    const bool ended = readFamily(k.family, [this](const auto &cfg) { attachWithFault(cfg); });
    const std::string log = events.debug.join('\n').toStdString();
    ASSERT_TRUE(ended) << "the session stalled\n" << log;
    if (k.fault != Fault::Twice) {
        // The fault was felt: the question went unanswered for its time-out and was asked again.
        const QList<QByteArray> asked = memory->commands();
        bool resent = false;
        for (qsizetype i = 1; i < asked.size(); ++i)
            resent = resent || (asked[i] == asked[i - 1] && memory->kindOf(asked[i]) == k.asked);
        EXPECT_TRUE(resent) << "WatchDogInterval " << c.WatchDogInterval();
    }
    for (int code : events.errors)
        EXPECT_NE(TCustomLZQJ::GetMainResultStr(code), QStringLiteral("???")) << code;
    if (!events.errors.isEmpty()) {
        EXPECT_TRUE(events.readouts.isEmpty()) << "a readout beside an error";
        return;
    }
    ASSERT_EQ(events.readouts.size(), 1) << log;
    const QByteArray text = events.readouts.first();
    QList<QByteArray> heads;
    int values = 0;
    switch (k.family) {
    case Family::Older: {
        const auto lines = records(text);
        QList<QByteArray> stamps;
        for (const QByteArray &l : lines)
            stamps << l.mid(1, l.indexOf(')') - 1);
        EXPECT_EQ(lines.size(), 105) << log;
        EXPECT_TRUE(strictlyAscending(stamps)) << text.toStdString();
        break;
    }
    case Family::Obis:
        dayBlocks(text, "P.01", &heads, &values);
        EXPECT_EQ(heads.size(), 3) << text.toStdString();
        EXPECT_EQ(values, 3 * 96) << text.toStdString();
        break;
    case Family::Lzqj:
        dayBlocks(text, "P.P", &heads, &values);
        EXPECT_EQ(heads.size(), 4) << text.toStdString();
        EXPECT_EQ(values, 4 * 96) << text.toStdString();
        break;
    case Family::Lzqm: {
        QList<QByteArray> stamps;
        for (const QByteArray &line : text.split('\n')) {
            const qsizetype semi = line.indexOf(';');
            const qsizetype open = line.lastIndexOf('(', semi);
            if (semi > 0 && open >= 0)
                stamps << line.mid(open + 1, semi - open - 1);
        }
        EXPECT_EQ(stamps.size(), 8) << text.toStdString();
        EXPECT_TRUE(strictlyAscending(stamps)) << text.toStdString();
        break;
    }
    case Family::Lgz:
        dayBlocks(text, "P.01", &heads, &values);
        EXPECT_EQ(heads.size(), 3) << text.toStdString();
        EXPECT_EQ(values, 97 + 96 + 96) << text.toStdString();
        break;
    }
    EXPECT_TRUE(strictlyAscending(heads)) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Families, ProfileAnswerFaults, ::testing::ValuesIn(faultCases()), caseName);

TEST_F(ProfileReadout, MeterTooSlowForTheNumbersQuestionFailsSoonWithItsError)
{
    // A meter that takes 3 s over every answer from the number's question on (the standard
    // allows 1.5 s): each answer comes as the question is asked again. The sign-on ends with the
    // number's error soon, with no number taken from another answer and no readout.
    attach(memoryOf(Family::Obis, vt.now()));
    qint64 asked = -1;
    QObject::connect(&meter, &sim::MeterSim::commandReceived, [&](const QByteArray &command) {
        if (command == "R1L()" && asked < 0) {
            asked = platform::tickCount();
            meter.setReactionMs(3000);
        }
    });
    meter.setIdentification("MRV5PELQ-1234567-VP05.10");
    c.setLZQJMode(lcm24);
    c.setDateFrom(vt.now().date().addDays(-1));
    c.setDateTo(vt.now().date().addDays(-1));
    c.Connect();
    ASSERT_TRUE(runToEnd(120000));
    ASSERT_GE(asked, 0);
    EXPECT_LT(platform::tickCount() - asked, 30000);
    EXPECT_EQ(events.errors, QList<int>{leNoNumber});
    EXPECT_NE(TCustomLZQJ::GetMainResultStr(leNoNumber), QStringLiteral("???"));
    EXPECT_EQ(events.connects, 0);
    EXPECT_TRUE(events.readouts.isEmpty());
}

// ----------------------------------------------------------------------------------------------
// Every answer form the families use, and a good block check over the wrong day, block, record
// or register (the answer to the question after or before the one asked) in the middle of the
// readout and at its end: the readout is exact, or it ends with an error; never a success with
// wrong records.

namespace {

enum Forms : unsigned {
    Plain = 0,
    PeriodC512 = 1,
    NamedDigit = 2,
    BoundsPP = 4,
    DayStamps = 8,
};

struct FormCase
{
    Family family;
    unsigned forms;
    Asked asked;
    int nth;   // 0: no fault
    int shift; // +1 the next one's answer, -1 the one before
};

std::string formCaseName(const ::testing::TestParamInfo<FormCase> &info)
{
    const FormCase &k = info.param;
    std::string s = familyName(k.family);
    if (k.forms & PeriodC512)
        s += "C512";
    if (k.forms & NamedDigit)
        s += "NamedDigit";
    if (k.forms & BoundsPP)
        s += "BoundsPP";
    if (k.forms & DayStamps)
        s += "DayStamps";
    if (k.nth == 0)
        return s + "Exact";
    s += k.asked == Asked::Block ? "Block" : k.asked == Asked::Clock ? "Clock" : "MeterNumber";
    s += std::to_string(k.nth);
    s += k.shift > 0 ? "Next" : "Previous";
    return s;
}

std::vector<FormCase> formCases()
{
    struct Where
    {
        Family family;
        unsigned forms;
        int middle, last; // the block in the middle and the last block of the readout below
    };
    const Where wheres[] = {
        {Family::Older, Plain, 4, 7},
        {Family::Obis, Plain, 2, 3},
        {Family::Obis, PeriodC512, 2, 3},
        {Family::Lzqj, Plain, 2, 4},
        {Family::Lzqj, NamedDigit | BoundsPP | DayStamps, 2, 4},
        {Family::Lzqj, DayStamps, 2, 4},
        {Family::Lzqm, Plain, 4, 8},
        {Family::Lgz, Plain, 2, 3},
    };
    std::vector<FormCase> out;
    for (const Where &w : wheres) {
        out.push_back({w.family, w.forms, Asked::Block, 0, 0});
        for (int shift : {1, -1}) {
            out.push_back({w.family, w.forms, Asked::Block, w.middle, shift});
            out.push_back({w.family, w.forms, Asked::Block, w.last, shift});
        }
        // Another register for the first clock question.
        out.push_back({w.family, w.forms, Asked::Clock, 1, 1});
    }
    out.push_back({Family::Obis, Plain, Asked::MeterNumber, 1, 1});
    out.push_back({Family::Lgz, Plain, Asked::MeterNumber, 1, 1});
    return out;
}

class ProfileAnswerForms : public ProfileReadout, public ::testing::WithParamInterface<FormCase>
{
protected:
    void attachForms(sim::MeterProfileMemory::Config cfg)
    {
        const FormCase &k = GetParam();
        cfg.periodAsC512 = k.forms & PeriodC512;
        cfg.namedPeriodDigit = k.forms & NamedDigit;
        cfg.boundsWithPP = k.forms & BoundsPP;
        cfg.dayStamps = k.forms & DayStamps;
        memory = std::make_unique<sim::MeterProfileMemory>(cfg);
        if (k.nth > 0) {
            sim::MeterProfileMemory::AnswerFault f;
            f.asked = k.asked;
            f.nth = k.nth;
            f.fault = Fault::Neighbour;
            f.shift = k.shift;
            memory->addFault(f);
        }
        meter.attachMemoryAnswers([this](const QByteArray &code, const QByteArray &data) {
            std::optional<sim::MeterSim::MemoryAnswer> out;
            if (auto r = memory->reply(code + data))
                out = sim::MeterSim::MemoryAnswer{r->text, r->laterMs, r->copies, r->copyAfterMs};
            return out;
        });
    }

    // The stamps of the record lines of a readout, in their order: the older numbering's
    // "(yyHHHH)" after "0.4.0.1", an LZQM's "(yymmddhhmm;".
    static QList<profile::Stamp> recordStamps(const QByteArray &text, Family family)
    {
        QList<profile::Stamp> out;
        if (family == Family::Older) {
            for (const QByteArray &line : records(text))
                out << profile::recordStamp(line, false).value_or(-1);
            return out;
        }
        for (const QByteArray &line : text.split('\n')) {
            const qsizetype semi = line.indexOf(';');
            const qsizetype open = line.lastIndexOf('(', semi);
            if (semi < 0 || open < 0)
                continue;
            const QByteArray s = line.mid(open + 1, semi - open - 1);
            const auto d =
                profile::dateFromYMD(s.mid(0, 2).toInt(), s.mid(2, 2).toInt(), s.mid(4, 2).toInt());
            out << (d ? profile::stampOf(*d, s.mid(6, 2).toInt(), s.mid(8, 2).toInt()) : -1);
        }
        return out;
    }

    // The stamps heading the day blocks of code.
    static QList<QByteArray> dayHeads(const QByteArray &text, const QByteArray &code)
    {
        QList<QByteArray> heads;
        for (const QByteArray &line : text.split('\n')) {
            const qsizetype at = line.indexOf(code + "(");
            if (at >= 0 && (at == 0 || line.at(at - 1) == '\x02' || line.at(at - 1) == ')'))
                heads << line.mid(at + code.size() + 1, line.indexOf(')', at) - at - code.size() - 1);
        }
        return heads;
    }
};

} // namespace

TEST_P(ProfileAnswerForms, ExactOrAnErrorNeverWrongRecords)
{
    const FormCase &k = GetParam();
    const QDate today = vt.now().date();
    const bool ended = readFamily(k.family, [this](const auto &cfg) { attachForms(cfg); });
    const std::string log = events.debug.join('\n').toStdString();
    ASSERT_TRUE(ended) << "the session stalled\n" << log;
    if (k.nth == 0) {
        ASSERT_TRUE(events.errors.isEmpty()) << log;
    }
    if (!events.errors.isEmpty()) {
        EXPECT_TRUE(events.readouts.isEmpty()) << "a readout beside an error";
        return;
    }
    ASSERT_EQ(events.readouts.size(), 1) << log;
    const QByteArray text = events.readouts.first();
    const qint64 quarter = 15 * profile::kMinute;
    switch (k.family) {
    case Family::Older:
    case Family::Lzqm: {
        // Every record of the range once, each one period after the one before.
        const QList<profile::Stamp> stamps = recordStamps(text, k.family);
        EXPECT_EQ(stamps.size(), k.family == Family::Older ? 105 : 8) << text.toStdString();
        for (qsizetype i = 1; i < stamps.size(); ++i)
            EXPECT_EQ(stamps[i] - stamps[i - 1], quarter) << i << "\n" << text.toStdString();
        break;
    }
    case Family::Obis:
    case Family::Lgz: {
        const QList<QByteArray> heads = dayHeads(text, "P.01");
        ASSERT_EQ(heads.size(), 3) << text.toStdString();
        for (int d = 0; d < 3; ++d) // each day its own block, the days in order
            EXPECT_TRUE(heads[d].contains(today.addDays(d - 3).toString(QStringLiteral("yyMMdd")).toLatin1()))
                << text.toStdString();
        break;
    }
    case Family::Lzqj: {
        const QList<QByteArray> heads = dayHeads(text, "P.P");
        ASSERT_EQ(heads.size(), 4) << text.toStdString();
        for (int d = 0; d < 4; ++d) // the day before the range, then the range
            EXPECT_TRUE(
                heads[d].startsWith(today.addDays(d - 6).toString(QStringLiteral("yyMMdd")).toLatin1()))
                << text.toStdString();
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Families, ProfileAnswerForms, ::testing::ValuesIn(formCases()), formCaseName);

// Bytes that end in ETX and a block check with no start of a message before them (line noise,
// the tail of an answer given up on) come just before an answer: the answer is seen from its own
// start and taken at once, in a readout and in a register question of the interactive mode.
TEST_F(ProfileReadout, AFragmentBeforeAnAnswerDoesNotHideIt)
{
    attach(memoryOf(Family::Obis, vt.now()));
    int blocks = 0;
    QObject::connect(&meter, &sim::MeterSim::commandReceived, [&](const QByteArray &command) {
        if (command.startsWith("R3P.01(") && ++blocks == 2) {
            meter.faults.noiseReply = meter.repliesSent() + 1;
            meter.faults.noiseBytes = QByteArray("0.0(77)\x03") + 'X';
        }
    });
    ASSERT_TRUE(signOn("MRV5PELQ-1234567-VP05.10"));
    const QDate from = vt.now().date().addDays(-3);
    ASSERT_TRUE(readProfile(0, from, from.addDays(2)));
    EXPECT_TRUE(events.errors.isEmpty()) << events.debug.join('\n').toStdString();
    ASSERT_EQ(events.readouts.size(), 1);
    EXPECT_EQ(events.readouts.first().count("P.01("), 3);
    EXPECT_EQ(blocks, 3) << "a day was asked again";

    // In the interactive mode.
    meter.faults.noiseReply = 0;
    QObject::connect(&meter, &sim::MeterSim::commandReceived, [&](const QByteArray &command) {
        if (command == "R1C.1.0()") {
            meter.faults.noiseReply = meter.repliesSent() + 1;
            meter.faults.noiseBytes = QByteArray("\x03") + 'X';
        }
    });
    meter.setRegister("C.1.0", "12345678901234");
    const qsizetype before = c.DataList().size();
    c.SendCommand("R1C.1.0()");
    ASSERT_TRUE(runUntil([&] { return events.completed.contains("R1C.1.0()"); }, 30000));
    EXPECT_EQ(meter.commands().count("R1C.1.0()"), 1);
    ASSERT_GT(c.DataList().size(), before);
    EXPECT_TRUE(c.DataList().last().contains("C.1.0(12345678901234)"));
}

// A damaged answer to the /LGZ clock question is asked for again, and the good answer to the
// question sent again is taken.
TEST_F(ProfileReadout, LgzFamilyClockWithABadBlockCheckIsAskedAgain)
{
    attach(memoryOf(Family::Lgz, vt.now()));
    bool spoiled = false;
    QObject::connect(&meter, &sim::MeterSim::commandReceived, [&](const QByteArray &command) {
        if (command == "R2C001()" && !spoiled) {
            spoiled = true;
            meter.faults.badBccReply = meter.repliesSent() + 1;
        }
    });
    const QDate today = vt.now().date();
    meter.setIdentification("LGZ5ZMD4104100.B23");
    c.setMeterType(mtLGZ);
    c.setDateFrom(today.addDays(-2));
    c.setDateTo(today.addDays(-1));
    c.setLZQJMode(lcm24);
    c.Connect();
    ASSERT_TRUE(runToEnd(300000));
    EXPECT_TRUE(spoiled);
    EXPECT_TRUE(events.errors.isEmpty()) << events.debug.join('\n').toStdString();
    ASSERT_EQ(events.readouts.size(), 1);
    EXPECT_EQ(events.readouts.first().count("P.01("), 2);
    EXPECT_EQ(meter.commands().count("R2C001()"), 2);
}
