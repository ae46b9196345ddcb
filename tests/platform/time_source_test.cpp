/*
 * Drives timers, waits, the wall clock and posted calls from a VirtualTime, so expected ticks are
 * exact numbers. Those tests create it first; Timer, tickCount(), now(), Delay() and post() then
 * follow it without being handed it. Handlers write to a local log or counter, checked once
 * advance(), runUntil() or runPending() has run them. The last test creates no VirtualTime, so it
 * runs on real time and checks ranges instead.
 */
#include "platform/time_source.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace platform;

TEST(VirtualTime, FiresDueTimersInOrderIncludingOnesStartedByHandlers)
{
    VirtualTime vt;
    QStringList log;
    Timer a(nullptr, 100), b(nullptr, 250), late(nullptr, 30);
    late.setSingleShot(true);
    QObject::connect(&a, &Timer::timeout, [&] {
        // Virtual ticks start at 1'000'000; subtracting that leaves the milliseconds since the
        // start of the test.
        log << QString("a@%1").arg(tickCount() - 1'000'000);
        // The size is 1 only at a's first tick, so late starts once, while advance(300) is already
        // under way and has to pick it up.
        if (log.size() == 1)
            late.start(); // due at 130, before a's second tick
    });
    QObject::connect(&b, &Timer::timeout, [&] { log << QString("b@%1").arg(tickCount() - 1'000'000); });
    QObject::connect(&late, &Timer::timeout, [&] { log << QString("late@%1").arg(tickCount() - 1'000'000); });
    a.start();
    b.start();
    vt.advance(300);
    EXPECT_EQ(log, QStringList({"a@100", "late@130", "a@200", "b@250", "a@300"}));
    EXPECT_EQ(tickCount(), 1'000'300);
    EXPECT_FALSE(late.isEnabled());
}

TEST(VirtualTime, EnablingARunningTimerKeepsItAndANewIntervalRestartsIt)
{
    VirtualTime vt;
    int ticks = 0;
    Timer t(nullptr, 100);
    QObject::connect(&t, &Timer::timeout, [&] { ++ticks; });
    t.setEnabled(true);
    vt.advance(90);
    t.setEnabled(true); // already running: nothing changes
    vt.advance(10);
    // A restart at 90 would have moved the tick to 190 and left the count at 0 here.
    EXPECT_EQ(ticks, 1);
    vt.advance(50);
    t.setInterval(100); // same interval: no restart
    t.setInterval(200); // restarts from now (150): next tick at 350
    // Ends at 349 and passes 200, where the old interval would have ticked.
    vt.advance(199);
    EXPECT_EQ(ticks, 1);
    vt.advance(1);
    EXPECT_EQ(ticks, 2);
    t.stop();
    vt.advance(1000);
    EXPECT_EQ(ticks, 2);
    t.start(0); // an interval of 0 never ticks
    vt.advance(1000);
    EXPECT_EQ(ticks, 2);
}

TEST(VirtualTime, StoppingInsideTheHandlerAndDeletingTheTimerAreSafe)
{
    VirtualTime vt;
    auto *t = new Timer(nullptr, 10);
    int ticks = 0;
    QObject::connect(t, &Timer::timeout, [&] {
        ++ticks;
        t->stop();
    });
    t->start();
    vt.advance(100);
    EXPECT_EQ(ticks, 1);

    auto *self = new Timer(nullptr, 10);
    QObject::connect(self, &Timer::timeout, [&] {
        delete self;
        // Cleared through the reference capture, so the check after advance() proves that the
        // handler ran.
        self = nullptr;
    });
    self->start();
    vt.advance(100);
    EXPECT_EQ(self, nullptr);
    delete t;
}

TEST(VirtualTime, DelayInsideAHandlerAdvancesTheSameClock)
{
    VirtualTime vt;
    QStringList log;
    Timer a(nullptr, 100), b(nullptr, 150);
    a.setSingleShot(true);
    b.setSingleShot(true);
    QObject::connect(&a, &Timer::timeout, [&] {
        log << "a-start";
        // The wait runs from 100 to 200 inside the outer advance(), so b, due at 150, logs between
        // a's two entries.
        Delay(100); // b fires during the wait
        log << QString("a-end@%1").arg(tickCount() - 1'000'000);
    });
    QObject::connect(&b, &Timer::timeout, [&] { log << "b"; });
    a.start();
    b.start();
    vt.advance(500);
    EXPECT_EQ(log, QStringList({"a-start", "b", "a-end@200"}));
}

TEST(VirtualTime, RunUntilStopsWhenDoneOrAtTheDeadline)
{
    VirtualTime vt;
    int n = 0;
    Timer t(nullptr, 100);
    QObject::connect(&t, &Timer::timeout, [&] { ++n; });
    t.start();
    EXPECT_TRUE(vt.runUntil([&] { return n == 3; }, 10'000));
    EXPECT_EQ(tickCount(), 1'000'300);
    // The limit counts from the current tick: 300 + 250 = 550, with n only at 5 by then.
    EXPECT_FALSE(vt.runUntil([&] { return n == 100; }, 250));
    EXPECT_EQ(tickCount(), 1'000'550);
}

TEST(VirtualTime, WallClockFollowsTheTicks)
{
    VirtualTime vt(QDateTime(QDate(2026, 1, 2), QTime(23, 59, 59)));
    vt.advance(1500);
    EXPECT_EQ(now(), QDateTime(QDate(2026, 1, 3), QTime(0, 0, 0, 500)));
    vt.setNow(QDateTime(QDate(2030, 5, 6), QTime(7, 8, 9)));
    vt.advance(1000);
    EXPECT_EQ(now(), QDateTime(QDate(2030, 5, 6), QTime(7, 8, 10)));
}

TEST(VirtualTime, PostedCallsRunInOrderAndSkipDeadContexts)
{
    VirtualTime vt;
    QStringList log;
    auto *ctx = new QObject;
    post([&] { log << "1"; });
    post(ctx, [&] { log << "dead"; });
    post([&] { log << "2"; });
    // Deleted while its call is still queued, so that call must be dropped without disturbing the
    // order of the others.
    delete ctx;
    EXPECT_TRUE(log.isEmpty()); // nothing runs inside post()
    vt.runPending();
    EXPECT_EQ(log, QStringList({"1", "2"}));
}

TEST(RealTime, TimersAndDelayRunOnTheEventLoop)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 t0 = tickCount();
    int ticks = 0;
    Timer t(nullptr, 20);
    QObject::connect(&t, &Timer::timeout, [&] { ++ticks; });
    t.start();
    Delay(110);
    t.stop();
    EXPECT_GE(tickCount() - t0, 110);
    // 110 ms at 20 ms gives nominally 5 ticks; the bounds leave room for scheduling delays.
    EXPECT_GE(ticks, 3);
    EXPECT_LE(ticks, 6);
    EXPECT_LT(clock.elapsed(), 2000);
}
