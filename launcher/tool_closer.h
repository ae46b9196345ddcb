#pragma once

#include "launcher/x11_windows.h"
#include "platform/time_source.h"

#include <QObject>

#include <optional>

class QProcess;

namespace launcher {

// Closes one configurator the launcher started, as the technician would: asks its main window to
// close and leaves the rest to the configurator, which may ask its user first. The launcher ends
// the process only when the configurator does not answer at all (a ping that stays unanswered:
// it is hung), or when it runs on without a window of its own after its main window and the
// boxes it opened have closed. A configurator that answers and keeps its main window, with no
// box or dialog open any more, stays: its user chose so, and a write it is doing goes on. Windows
// it showed before the request (a log viewer left open, a box asked before) are no question
// about the close: they neither keep the launcher waiting nor keep the process alive.
class ToolCloser : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Closed, // the process ended by itself
        Ended,  // the launcher ended it
        Stayed, // it keeps its window and runs on
    };

    // How long the configurator has to end after the close request before the launcher looks
    // at it.
    static constexpr int CloseWaitMs = 5000;
    // How long a ping may stay unanswered before the configurator counts as hung.
    static constexpr int PingWaitMs = 5000;
    // How often a configurator that asks its user is pinged, and how often it is looked at.
    static constexpr int PingIntervalMs = 1000;
    static constexpr int LookIntervalMs = 200;
    // How long the configurator must show its main window and nothing else, and have answered a
    // ping meanwhile, before it counts as staying: a box that follows another comes up well
    // within it.
    static constexpr int StaySettleMs = 1000;
    // How long a process may run on without any window after its windows have closed.
    static constexpr int LingerMs = 5000;
    // How long an ended process may take to be reaped.
    static constexpr int ReapWaitMs = 2000;

    // process: running, with the process id pid; window: its main window, the one asked to
    // close (0 when it shows none: it is ended after CloseWaitMs).
    ToolCloser(X11Windows &x11, QProcess *process, qint64 pid, WindowId window, QObject *parent = nullptr);

    // Sends the close request; finished() follows, from the event loop.
    void start();
    // A ping came back (the number it carried).
    void pingAnswered(unsigned long serial);

signals:
    void finished(launcher::ToolCloser::Outcome outcome);

private:
    enum class Phase { Asked, Watching, Ending, Done };

    void onTimer();
    void look();
    // Whether the process has run on without any window for LingerMs.
    bool lingers(qint64 now, bool showsWindow);
    // Whether the configurator has shown its main window alone, answering, for StaySettleMs.
    bool stays(qint64 now, bool mainAlone);
    void sendPing(WindowId window);
    void end();
    void finish(Outcome outcome);

    X11Windows &m_x11;
    QProcess *m_process;
    qint64 m_pid;
    WindowId m_window;
    Phase m_phase = Phase::Asked;
    platform::Timer m_timer;

    unsigned long m_pingSerial = 0; // the ping waiting for its answer; 0 when none
    qint64 m_pingSentTick = 0;
    // When the last answered ping was sent.
    std::optional<qint64> m_answeredPingTick;
    // Since when the configurator shows its main window alone, and since when no window at all.
    std::optional<qint64> m_aloneSince;
    std::optional<qint64> m_windowlessSince;
    // The windows besides the main window it showed when it was asked to close.
    QList<WindowId> m_shownBefore;
};

} // namespace launcher
