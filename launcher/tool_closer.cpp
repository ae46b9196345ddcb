#include "tool_closer.h"

#include <QProcess>

namespace launcher {

namespace {

// Ping numbers are 32-bit items (0 is none) and wrap.
constexpr unsigned long kPingNumbers = 0xFFFFFFFFUL;

} // namespace

ToolCloser::ToolCloser(X11Windows &x11, QProcess *process, qint64 pid, WindowId window, QObject *parent)
    : QObject(parent), m_x11(x11), m_process(process), m_pid(pid), m_window(window), m_timer(nullptr, 0)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &platform::Timer::timeout, this, &ToolCloser::onTimer);
}

void ToolCloser::start()
{
    connect(m_process, &QProcess::finished, this,
            [this] { finish(m_phase == Phase::Ending ? Outcome::Ended : Outcome::Closed); });
    if (!m_window) {
        // Nothing to ask: the process gets its time to end by itself.
        m_timer.start(CloseWaitMs);
        return;
    }
    // The answers to the pings come back through the root window.
    m_x11.watchTopLevels();
    askToClose();
}

void ToolCloser::askToClose()
{
    // What it shows besides its main window now: a box blocks the main window, which then drops
    // the request; a window of its own (a viewer) is no part of the close.
    QList<WindowId> shown = m_x11.shownWindowsOf(m_pid);
    shown.removeAll(m_window);
    m_shownBefore.clear();
    WindowId box = 0;
    for (WindowId window : shown) {
        if (!m_x11.isDialog(window))
            m_shownBefore << window;
        else if (!box)
            box = window;
    }
    m_held = box != 0;
    m_answeredPingTick.reset();
    m_aloneSince.reset();
    m_x11.requestClose(m_window);
    // Right behind the request: a configurator that asks its user answers it from the
    // question's event loop; one that hangs on the request does not.
    sendPing(m_window);
    if (!m_held) {
        // Looked at now and then: a question it asks about the close is watched from the moment it
        // shows, so that an answer that keeps the window is told at once.
        m_phase = Phase::Asked;
        m_askedTick = platform::tickCount();
        m_timer.start(LookIntervalMs);
        return;
    }
    // Held by its box: watched from now on, to ask once more as soon as the box has gone.
    m_phase = Phase::Watching;
    m_timer.start(LookIntervalMs);
    emit heldByBox(box);
}

void ToolCloser::pingAnswered(unsigned long serial)
{
    if (serial == 0 || m_firstPing == 0)
        return;
    const unsigned long waiting = (m_lastPing - m_firstPing) & kPingNumbers;
    if (((serial - m_firstPing) & kPingNumbers) > waiting)
        return; // not one of the pings waiting
    m_answeredPingTick = serial == m_lastPing ? m_lastPingTick : m_firstPingTick;
    m_firstPing = 0;
    m_lastPing = 0;
    if (m_notAnswering) {
        m_notAnswering = false;
        m_askAgainAt.reset();
        emit answersAgain();
    }
}

void ToolCloser::endIt()
{
    if (m_notAnswering && m_phase == Phase::Watching)
        end(EndReason::NotAnswering);
}

void ToolCloser::waitForIt()
{
    if (m_notAnswering && m_phase == Phase::Watching)
        m_askAgainAt = platform::tickCount() + AskAgainMs;
}

WindowId ToolCloser::heldBy() const
{
    if (!m_held || m_phase != Phase::Watching)
        return 0;
    for (WindowId window : m_x11.shownWindowsOf(m_pid)) {
        if (window != m_window && !m_shownBefore.contains(window) && m_x11.isDialog(window))
            return window;
    }
    return 0;
}

void ToolCloser::onTimer()
{
    switch (m_phase) {
    case Phase::Asked:
        if (!m_window) {
            end(EndReason::NoWindow);
            return;
        }
        // It asks its user (a box came), or has had its time to end by itself.
        if (!newWindows().isEmpty() || platform::tickCount() - m_askedTick >= CloseWaitMs) {
            m_phase = Phase::Watching;
            look();
        } else {
            m_timer.start(LookIntervalMs);
        }
        return;
    case Phase::Watching: look(); return;
    case Phase::Ending: finish(Outcome::Ended); return;
    case Phase::Done: return;
    }
}

void ToolCloser::windowsChanged()
{
    if (m_phase == Phase::Asked && m_window && !newWindows().isEmpty()) {
        m_phase = Phase::Watching;
        look();
    }
}

QList<WindowId> ToolCloser::newWindows() const
{
    QList<WindowId> shown = m_x11.shownWindowsOf(m_pid);
    shown.removeIf([this](WindowId w) { return w == m_window || m_shownBefore.contains(w); });
    return shown;
}

void ToolCloser::look()
{
    const qint64 now = platform::tickCount();
    m_timer.start(LookIntervalMs);
    if (!answering(now))
        return;
    const bool mainShown = m_x11.isShown(m_window) && m_x11.processOf(m_window) == m_pid;
    // The boxes and dialogs it shows besides its main window: its questions about the close, its
    // results, and the boxes that held the request.
    const QList<WindowId> others = newWindows();
    if (lingers(now, mainShown || !others.isEmpty())) {
        end(EndReason::NoWindow);
        return;
    }
    if (stays(now, mainShown && others.isEmpty())) {
        // A request a box kept from the main window is sent once more; one that reached it was
        // answered by staying.
        if (m_held)
            askToClose();
        else
            finish(Outcome::Stayed);
        return;
    }
    // While it asks its user, it is checked now and then that it still answers.
    if (m_firstPing == 0 && now - m_lastPingTick >= PingIntervalMs && (mainShown || !others.isEmpty()))
        ping();
}

bool ToolCloser::answering(qint64 now)
{
    if (m_firstPing != 0 && !m_x11.isShown(m_pingWindow)) {
        // The window pinged has closed before it could answer (its main window, as it closes,
        // or a question): what it shows now is pinged instead.
        m_firstPing = 0;
        m_lastPing = 0;
        ping();
    }
    if (m_firstPing == 0 || now - m_firstPingTick < PingWaitMs)
        return true;
    if (!m_notAnswering) {
        m_notAnswering = true;
        m_askAgainAt.reset();
        m_aloneSince.reset();
        emit stoppedAnswering();
    } else if (m_askAgainAt && now >= *m_askAgainAt) {
        m_askAgainAt.reset();
        emit stoppedAnswering();
    }
    // Pinged again now and then: any answer counts.
    if (now - m_lastPingTick >= PingWaitMs)
        ping();
    return false;
}

bool ToolCloser::lingers(qint64 now, bool showsWindow)
{
    if (showsWindow) {
        m_windowlessSince.reset();
        return false;
    }
    // Its windows have closed: it is on its way out, and gets its time for that.
    if (!m_windowlessSince)
        m_windowlessSince = now;
    return now - m_windowlessSince.value_or(now) >= LingerMs;
}

bool ToolCloser::stays(qint64 now, bool mainAlone)
{
    if (!mainAlone) {
        m_aloneSince.reset();
        return false;
    }
    // No question open and the window kept: once a ping sent since then has come back (the
    // configurator has got past what it did when its question closed), it stays.
    if (!m_aloneSince) {
        m_aloneSince = now;
        if (m_firstPing == 0)
            sendPing(m_window);
    }
    const qint64 since = m_aloneSince.value_or(now);
    return now - since >= StaySettleMs && m_answeredPingTick.value_or(since - 1) >= since;
}

void ToolCloser::ping()
{
    if (m_x11.isShown(m_window) && m_x11.processOf(m_window) == m_pid) {
        sendPing(m_window);
        return;
    }
    const QList<WindowId> shown = m_x11.shownWindowsOf(m_pid);
    if (!shown.isEmpty())
        sendPing(shown.constFirst());
}

void ToolCloser::sendPing(WindowId window)
{
    const unsigned long serial = m_x11.ping(window);
    if (serial == 0)
        return;
    const qint64 now = platform::tickCount();
    if (m_firstPing == 0) {
        m_firstPing = serial;
        m_firstPingTick = now;
    }
    m_lastPing = serial;
    m_lastPingTick = now;
    m_pingWindow = window;
}

void ToolCloser::end(EndReason reason)
{
    m_phase = Phase::Ending;
    m_timer.start(ReapWaitMs);
    emit ending(reason);
    m_process->kill();
}

void ToolCloser::finish(Outcome outcome)
{
    if (m_phase == Phase::Done)
        return;
    m_phase = Phase::Done;
    m_timer.stop();
    m_process->disconnect(this);
    emit finished(outcome);
}

} // namespace launcher
