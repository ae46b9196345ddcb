#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>

namespace platform {

// Where every tick count, timer and wait of the programs comes from. In a program it is the Qt
// event loop (real time); in a test it is VirtualTime, which the test advances.
class TimeSource
{
public:
    virtual ~TimeSource() = default;

    // Milliseconds on a monotonic clock (a tick count). Differences are what matter.
    virtual qint64 tickCount() const = 0;
    // The local wall-clock date and time.
    virtual QDateTime now() const = 0;
    // Waits ms milliseconds while timers, port events and input go on being handled.
    virtual void delay(int ms) = 0;

    using CallId = std::uint64_t;
    // Calls fn once after ms milliseconds (0: as soon as the loop gets to it). Calls due at the
    // same moment run in the order they were scheduled.
    virtual CallId schedule(qint64 ms, std::function<void()> fn) = 0;
    // A cancelled call never runs, even when it is already due.
    virtual void cancel(CallId id) = 0;
};

// The time source in use: the real one unless a VirtualTime is alive.
TimeSource &timeSource();

inline qint64 tickCount()
{
    return timeSource().tickCount();
}
inline QDateTime now()
{
    return timeSource().now();
}
// A wait that keeps handling events (timers, bytes received, the window) while it lasts.
inline void Delay(int ms)
{
    timeSource().delay(ms);
}
// Runs fn from the event loop, after the current handler has returned. With a context object
// the call is dropped when the object is gone by then.
void post(std::function<void()> fn);
void post(QObject *context, std::function<void()> fn, qint64 delayMs = 0);

// A timer with an interval, an enabled switch and a tick event. Setting the interval of a running timer
// restarts it; enabling a running timer changes nothing; an interval of 0 never ticks.
class Timer : public QObject
{
    Q_OBJECT
public:
    explicit Timer(QObject *parent = nullptr, int intervalMs = 1000);
    ~Timer() override;

    int interval() const { return m_interval; }
    void setInterval(int ms);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool isSingleShot() const { return m_singleShot; }
    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }

    // Starts (or restarts) the count from now.
    void start();
    void start(int ms);
    void stop();

signals:
    void timeout();

private:
    void arm();
    void disarm();
    void fire();

    int m_interval;
    bool m_enabled = false;
    bool m_singleShot = false;
    TimeSource::CallId m_call = 0;
    TimeSource *m_source = nullptr; // the source the pending call was scheduled on
};

// Virtual time for tests. While an instance lives it is the time source; advancing it runs the
// due calls in order of their due time (and of scheduling for equal times), including calls
// scheduled by the calls it runs. A Delay inside a call advances the same clock.
class VirtualTime : public TimeSource
{
public:
    explicit VirtualTime(const QDateTime &start = QDateTime(QDate(2026, 3, 16), QTime(10, 0, 0)));
    ~VirtualTime() override;
    VirtualTime(const VirtualTime &) = delete;
    VirtualTime &operator=(const VirtualTime &) = delete;

    qint64 tickCount() const override { return m_tick; }
    QDateTime now() const override;
    void delay(int ms) override { advance(ms); }
    CallId schedule(qint64 ms, std::function<void()> fn) override;
    void cancel(CallId id) override;

    // Moves the clock ms forward, running every call that falls due on the way.
    void advance(qint64 ms);
    // Runs calls until done() holds or maxMs have passed; true when done() held.
    bool runUntil(const std::function<bool()> &done, qint64 maxMs);
    // Runs what is due now, without moving the clock.
    void runPending() { advance(0); }
    // Sets the wall clock without touching the tick count.
    void setNow(const QDateTime &wallClock);
    // Number of calls waiting.
    std::size_t pendingCalls() const { return m_calls.size(); }

private:
    bool runNext(qint64 limit);

    qint64 m_tick = 1'000'000;
    QDateTime m_wallAtTick0;
    qint64 m_tick0 = 1'000'000;
    CallId m_nextId = 1;
    // Keyed by (due tick, id): the order in which calls run.
    std::map<std::pair<qint64, CallId>, std::function<void()>> m_calls;
    std::map<CallId, qint64> m_dueOf;
    TimeSource *m_previous = nullptr;
};

} // namespace platform
