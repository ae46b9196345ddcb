/*
 * Supplies ticks, waits and deferred calls from a source that can be swapped at run time. post()
 * and Timer go through timeSource(), which picks the installed VirtualTime or else the real
 * source. The real one backs each call with a QTimer found by id; the virtual one keeps calls
 * sorted by due tick and runs them only while its clock is advanced. Timer holds at most one
 * pending call and schedules the next from its own tick.
 */
#include "time_source.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutex>
#include <QThread>
#include <QTimer>

#include <unordered_map>

namespace platform {

namespace {

// Calls run on the thread that scheduled them (each call's timer lives there); the table of
// pending calls is shared, so a simulated device may run its own event loop beside the program's.
class RealTimeSource : public TimeSource
{
public:
    RealTimeSource() { m_clock.start(); }

    qint64 tickCount() const override { return m_clock.elapsed() + 1'000'000; }
    QDateTime now() const override { return QDateTime::currentDateTime(); }

    void delay(int ms) override
    {
        if (ms <= 0 || !QCoreApplication::instance()) {
            if (QCoreApplication::instance())
                QCoreApplication::processEvents();
            return;
        }
        QEventLoop loop;
        QTimer t;
        t.setSingleShot(true);
        t.setTimerType(Qt::PreciseTimer);
        QObject::connect(&t, &QTimer::timeout, &loop, &QEventLoop::quit);
        // Quitting ends the wait early; otherwise this nested loop would go on until the timer
        // fired.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &loop,
                         &QEventLoop::quit);
        t.start(ms);
        loop.exec();
    }

    CallId schedule(qint64 ms, std::function<void()> fn) override
    {
        // A call still pending when the program ends never runs: on the program's own thread its
        // timer goes with the application object.
        QCoreApplication *app = QCoreApplication::instance();
        // A QObject's parent must live in the same thread, so a timer made on any other thread
        // gets no parent.
        auto *t = new QTimer(app && app->thread() == QThread::currentThread() ? app : nullptr);
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
        QMutexLocker lock(&m_mutex);
        const CallId id = m_nextId++;
        QObject::connect(t, &QTimer::timeout, t, [this, id, fn = std::move(fn)]() {
            {
                // The lock covers only the table lookup and is released before fn runs, because fn
                // may itself schedule or cancel and the mutex is not recursive.
                QMutexLocker lock(&m_mutex);
                auto it = m_timers.find(id);
                if (it == m_timers.end())
                    return;
                // Deletion is deferred because the timer is still emitting, and because its
                // destroyed handler takes the mutex held here.
                it->second->deleteLater();
                m_timers.erase(it);
            }
            fn();
        });
        QObject::connect(t, &QObject::destroyed, [this, id]() {
            QMutexLocker lock(&m_mutex);
            m_timers.erase(id);
        });
        m_timers.emplace(id, t);
        t->start(static_cast<int>(std::max<qint64>(0, ms)));
        return id;
    }

    void cancel(CallId id) override
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_timers.find(id);
        if (it == m_timers.end())
            return;
        it->second->stop();
        it->second->deleteLater();
        m_timers.erase(it);
    }

private:
    QElapsedTimer m_clock;
    QMutex m_mutex;
    CallId m_nextId = 1;
    std::unordered_map<CallId, QTimer *> m_timers;
};

TimeSource *g_installed = nullptr;

} // namespace

TimeSource &timeSource()
{
    static RealTimeSource real;
    return g_installed ? *g_installed : real;
}

void post(std::function<void()> fn)
{
    timeSource().schedule(0, std::move(fn));
}

void post(QObject *context, std::function<void()> fn, qint64 delayMs)
{
    // The guard is tested when the call comes due, not now; a null context therefore means fn
    // never runs.
    QPointer<QObject> guard(context);
    timeSource().schedule(delayMs, [guard, fn = std::move(fn)]() {
        if (guard)
            fn();
    });
}

// ---------------------------------------------------------------------------------------------
// Timer

Timer::Timer(QObject *parent, int intervalMs) : QObject(parent), m_interval(intervalMs) {}

Timer::~Timer()
{
    disarm();
}

void Timer::setInterval(int ms)
{
    if (ms == m_interval)
        return;
    m_interval = ms;
    if (m_enabled)
        arm();
}

void Timer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled)
        arm();
    else
        disarm();
}

void Timer::start()
{
    m_enabled = true;
    arm();
}

void Timer::start(int ms)
{
    m_interval = ms;
    start();
}

void Timer::stop()
{
    m_enabled = false;
    disarm();
}

void Timer::arm()
{
    disarm();
    if (m_interval <= 0)
        return;
    // The source is remembered so that disarm() cancels where the id was issued. Each source
    // numbers its calls from 1, so the same id on another source could belong to a different call.
    m_source = &timeSource();
    m_call = m_source->schedule(m_interval, [this]() { fire(); });
}

void Timer::disarm()
{
    if (m_call && m_source)
        m_source->cancel(m_call);
    m_call = 0;
    m_source = nullptr;
}

// The state is settled before the signal goes out, so a handler that calls start() on a
// single-shot timer, as StatusCountdown does, keeps it running.
void Timer::fire()
{
    m_call = 0;
    m_source = nullptr;
    if (m_singleShot)
        m_enabled = false;
    else
        arm(); // the next tick counts from this one; the handler may stop or restart it
    emit timeout();
}

// ---------------------------------------------------------------------------------------------
// VirtualTime

VirtualTime::VirtualTime(const QDateTime &start) : m_wallAtTick0(start)
{
    m_previous = g_installed;
    g_installed = this;
}

VirtualTime::~VirtualTime()
{
    // Nested instances must end in reverse order of creation for the right source to come back.
    g_installed = m_previous;
}

QDateTime VirtualTime::now() const
{
    return m_wallAtTick0.addMSecs(m_tick - m_tick0);
}

void VirtualTime::setNow(const QDateTime &wallClock)
{
    m_wallAtTick0 = wallClock;
    // Wall time is counted from this tick: set to 12:00:00 at tick 1005000, now() gives 12:00:02
    // at tick 1007000.
    m_tick0 = m_tick;
}

TimeSource::CallId VirtualTime::schedule(qint64 ms, std::function<void()> fn)
{
    const CallId id = m_nextId++;
    const qint64 due = m_tick + std::max<qint64>(0, ms);
    m_calls.emplace(std::make_pair(due, id), std::move(fn));
    m_dueOf.emplace(id, due);
    return id;
}

void VirtualTime::cancel(CallId id)
{
    auto it = m_dueOf.find(id);
    if (it == m_dueOf.end())
        return;
    m_calls.erase(std::make_pair(it->second, id));
    m_dueOf.erase(it);
}

bool VirtualTime::runNext(qint64 limit)
{
    if (m_calls.empty())
        return false;
    auto it = m_calls.begin();
    if (it->first.first > limit)
        return false;
    const qint64 due = it->first.first;
    // The call leaves both maps before it runs, since fn may schedule, cancel or advance the clock
    // and so change them.
    std::function<void()> fn = std::move(it->second);
    m_dueOf.erase(it->first.second);
    m_calls.erase(it);
    if (due > m_tick)
        m_tick = due;
    fn();
    return true;
}

void VirtualTime::advance(qint64 ms)
{
    const qint64 target = m_tick + std::max<qint64>(0, ms);
    while (runNext(target)) {
    }
    // A call may have moved the clock past the target already: advance(100) running a call due at
    // 40 that delays 500 ends at 540, and the clock must not go back.
    if (m_tick < target)
        m_tick = target;
}

bool VirtualTime::runUntil(const std::function<bool()> &done, qint64 maxMs)
{
    const qint64 deadline = m_tick + std::max<qint64>(0, maxMs);
    while (!done()) {
        if (!runNext(deadline)) {
            if (m_tick < deadline)
                m_tick = deadline;
            // The condition is asked once more at the deadline, as it may depend on the clock or
            // on the last call run.
            return done();
        }
    }
    return true;
}

} // namespace platform
