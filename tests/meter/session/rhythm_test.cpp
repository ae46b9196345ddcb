// The machine's rhythm in virtual time: a step runs when it is due (an answer is in, a wait has
// passed, the owner asked for something), a request never leaves sooner than the shortest
// reaction time after the answer before it, the time-outs and the machine's watchdog keep
// their times, and an idle session is woken by its heartbeat only.
#include "tests/meter/support/session_access.h"
#include "tests/meter/support/session_fixture.h"

#include "meter/lzqj_errors.h"
#include "sim/meterprofile/meter_profile_memory.h"

using namespace meter;
using namespace metertest;

namespace {

constexpr qint64 Shortest = 20; // ms between an answer's last byte and the next request

class Rhythm : public MeterSession
{
protected:
    Rhythm()
    {
        // After the component's own handler: the tick of the last byte received.
        QObject::connect(&port, &platform::Port::readyRead, [this] { lastReceived = vt.tickCount(); });
        QObject::connect(&meter, &sim::MeterSim::commandReceived, [this](const QByteArray &command) {
            asked << Asked{command, vt.tickCount(), vt.tickCount() - lastReceived};
        });
    }

    void attachOlderProfile()
    {
        sim::MeterProfileMemory::Config cfg;
        cfg.family = sim::MeterProfileMemory::Family::Older;
        cfg.clock = QDateTime(vt.now().date(), vt.now().time(), Qt::UTC);
        cfg.spanDays = 30;
        cfg.configWord = 1;
        memory = std::make_unique<sim::MeterProfileMemory>(cfg);
        meter.attachMemory(
            [this](const QByteArray &code, const QByteArray &data) { return memory->answer(code, data); });
    }

    bool signOn()
    {
        meter.setIdentification("MRV5KMO-12345678-VP01.62");
        c.setLZQJMode(lcmRR);
        c.Connect();
        return runUntil([&] { return events.connects == 1 && c.GetMachineState() == ms_Idle; }, 30000);
    }

    struct Asked
    {
        QByteArray command;
        qint64 at;
        qint64 afterAnswer; // ms since the last byte received
    };
    QList<Asked> asked;
    qint64 lastReceived = 0;
    std::unique_ptr<sim::MeterProfileMemory> memory;
};

} // namespace

TEST_F(Rhythm, EachProfileRequestLeavesAtTheShortestReactionTimeAfterTheAnswer)
{
    attachOlderProfile();
    ASSERT_TRUE(signOn());
    asked.clear();
    const QDate day = vt.now().date().addDays(-2);
    const qint64 start = vt.tickCount();
    c.ReadProfile(0, day, day);
    ASSERT_TRUE(runUntil([&] { return !events.readouts.isEmpty() || !events.errors.isEmpty(); }, 600000));
    ASSERT_TRUE(events.errors.isEmpty()) << events.debug.join('\n').toStdString();
    ASSERT_GT(asked.size(), 10);
    // The first question leaves as soon as the owner asks for the readout.
    EXPECT_LE(asked.first().at - start, Shortest);
    for (qsizetype i = 1; i < asked.size(); ++i) {
        // Never before the shortest reaction time, and well within the old 50 ms tick.
        EXPECT_GE(asked[i].afterAnswer, Shortest) << asked[i].command.constData();
        EXPECT_LE(asked[i].afterAnswer, Shortest + 5) << asked[i].command.constData();
    }
}

TEST_F(Rhythm, ACommandQueuedByTheOwnerLeavesAtOnce)
{
    ASSERT_TRUE(signOn());
    vt.advance(1000);
    asked.clear();
    const qint64 queued = vt.tickCount();
    c.SendCommand("R1T()");
    ASSERT_TRUE(runUntil([&] { return !asked.isEmpty(); }, 5000));
    EXPECT_LE(asked.first().at - queued, 2);
}

TEST_F(Rhythm, AProfileRequestUnansweredIsAskedAgainWhenItsTimeOutFalls)
{
    attachOlderProfile();
    ASSERT_TRUE(signOn());
    meter.faults.silent = true;
    asked.clear();
    const QDate day = vt.now().date().addDays(-2);
    c.ReadProfile(0, day, day);
    ASSERT_TRUE(runUntil([&] { return asked.size() >= 2; }, 60000));
    const qint64 timeout = c.WatchDogInterval();
    const qint64 after = asked[1].at - asked[0].at;
    EXPECT_EQ(asked[1].command, asked[0].command);
    // The wait's own time-out, not a tick later.
    EXPECT_GT(after, timeout);
    EXPECT_LE(after, timeout + 3);
}

TEST_F(Rhythm, AnIdleSessionIsWokenByItsHeartbeatOnly)
{
    ASSERT_TRUE(signOn());
    vt.advance(500);
    int steps = 0;
    c.OnChangeState = [&](TCustomLZQJ *) { ++steps; };
    vt.advance(2000);
    // One step a heartbeat (100 ms); the idle keep-alive is every 4 s.
    EXPECT_GE(steps, 19);
    EXPECT_LE(steps, 21);
    EXPECT_EQ(c.GetMachineState(), ms_Idle);
    // Nothing else is pending: the heartbeat, the machine's watchdog, the port's and the wake for
    // the next keep-alive.
    EXPECT_LE(vt.pendingCalls(), 4u);
}

TEST_F(Rhythm, TheWatchdogStillFiresWhenNoStepRuns)
{
    ASSERT_TRUE(signOn());
    // A whole watchdog period with the heartbeat running: steps reach the machine.
    vt.advance(c.MachineWatchDog()->interval() * 2);
    EXPECT_TRUE(events.errors.isEmpty());
    // The heartbeat stops (as when a step never returns): no step reaches the machine any more.
    c.MainTimer()->stop();
    ASSERT_TRUE(runUntil([&] { return !events.errors.isEmpty(); }, 2 * c.MachineWatchDog()->interval() + 10));
    EXPECT_EQ(events.errors, QList<int>{leMachineWatchDogError});
}

TEST_F(Rhythm, ALineThatNeverFallsSilentHoldsACommandBackASecondAtMost)
{
    ASSERT_TRUE(signOn());
    vt.advance(1000);
    // Noise every 5 ms from now on: never the shortest reaction time of silence.
    platform::Timer noise(nullptr, 5);
    QObject::connect(&noise, &platform::Timer::timeout, [&] { port.peerSend(QByteArray(1, '\0')); });
    noise.start();
    vt.advance(50);
    asked.clear();
    const qint64 queued = vt.tickCount();
    c.SendCommand("R1T()");
    ASSERT_TRUE(runUntil([&] { return !asked.isEmpty(); }, 5000));
    EXPECT_LE(asked.first().at - queued, meter::SessionCore::BusyLineLimitMs + 5);
    noise.stop();
}

TEST_F(Rhythm, AnEMHProfileQuestionWaitsItsPauseAfterTheAnswerBefore)
{
    sim::MeterProfileMemory::Config cfg;
    cfg.family = sim::MeterProfileMemory::Family::Lzqj;
    cfg.clock = QDateTime(vt.now().date(), vt.now().time(), Qt::UTC);
    cfg.spanDays = 20;
    memory = std::make_unique<sim::MeterProfileMemory>(cfg);
    meter.attachMemory(
        [this](const QByteArray &code, const QByteArray &data) { return memory->answer(code, data); });
    c.setMeterType(mtEMH);
    meter.setIdentification("EMH5LZQJ-12345678-V3.10");
    c.setLZQJMode(lcmRR);
    c.Connect();
    ASSERT_TRUE(runUntil([&] { return events.connects == 1 && c.GetMachineState() == ms_Idle; }, 30000));
    asked.clear();
    const QDate day = vt.now().date().addDays(-2);
    c.ReadProfile(0, day, day);
    ASSERT_TRUE(runUntil([&] { return !events.readouts.isEmpty() || !events.errors.isEmpty(); }, 600000));
    ASSERT_TRUE(events.errors.isEmpty()) << events.debug.join('\n').toStdString();
    ASSERT_GT(asked.size(), 5);
    // The line silent for the shortest reaction time, the step's own pause of 10 ms, and the
    // pause between commands these meters need. (A day block keeps the line busy longer than the
    // machine waits for its silence: what follows it is not measured here.)
    for (qsizetype i = 1; i < asked.size(); ++i) {
        if (asked[i - 1].command.startsWith("R29040("))
            continue;
        EXPECT_GE(asked[i].afterAnswer, Shortest + 495) << asked[i].command.constData();
        EXPECT_LE(asked[i].afterAnswer, Shortest + 10 + 495) << asked[i].command.constData();
    }
}
