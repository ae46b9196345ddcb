#include "tool_closer.h"

#include <QProcess>

namespace launcher {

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
    if (m_window) {
        // The answers to the pings come back through the root window.
        m_x11.watchTopLevels();
        m_shownBefore = m_x11.shownWindowsOf(m_pid);
        m_shownBefore.removeAll(m_window);
        m_x11.requestClose(m_window);
        // Right behind the request: a configurator that asks its user answers it from the
        // question's event loop; one that hangs on the request does not.
        sendPing(m_window);
    }
    // With or without a window to ask, the process gets its time to end by itself.
    m_timer.start(CloseWaitMs);
}

void ToolCloser::pingAnswered(unsigned long serial)
{
    if (serial == 0 || serial != m_pingSerial)
        return;
    m_pingSerial = 0;
    m_answeredPingTick = m_pingSentTick;
}

void ToolCloser::onTimer()
{
    switch (m_phase) {
    case Phase::Asked:
        // Still running after its time: one that has not answered since the request is hung.
        if (!m_answeredPingTick) {
            end();
            return;
        }
        m_phase = Phase::Watching;
        look();
        return;
    case Phase::Watching: look(); return;
    case Phase::Ending: finish(Outcome::Ended); return;
    case Phase::Done: return;
    }
}

void ToolCloser::look()
{
    const qint64 now = platform::tickCount();
    if (m_pingSerial && now - m_pingSentTick >= PingWaitMs) {
        end(); // it stopped answering: hung
        return;
    }
    const bool mainShown = m_x11.isShown(m_window) && m_x11.processOf(m_window) == m_pid;
    // The boxes and dialogs it has opened since the request: its questions about the close.
    QList<WindowId> others = m_x11.shownWindowsOf(m_pid);
    others.removeIf([this](WindowId w) { return w == m_window || m_shownBefore.contains(w); });
    if (lingers(now, mainShown || !others.isEmpty())) {
        end();
        return;
    }
    if (stays(now, mainShown && others.isEmpty())) {
        finish(Outcome::Stayed);
        return;
    }
    // While it asks its user, it is checked now and then that it still answers.
    if (!m_pingSerial && now - m_pingSentTick >= PingIntervalMs && (mainShown || !others.isEmpty()))
        sendPing(mainShown ? m_window : others.constFirst());
    m_timer.start(LookIntervalMs);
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
        if (!m_pingSerial)
            sendPing(m_window);
    }
    const qint64 since = m_aloneSince.value_or(now);
    return now - since >= StaySettleMs && m_answeredPingTick.value_or(since - 1) >= since;
}

void ToolCloser::sendPing(WindowId window)
{
    m_pingSerial = m_x11.ping(window);
    m_pingSentTick = platform::tickCount();
}

void ToolCloser::end()
{
    m_phase = Phase::Ending;
    m_process->kill();
    m_timer.start(ReapWaitMs);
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
