#pragma once

#include "launcher/x11_windows.h"
#include "platform/time_source.h"

#include <QObject>

#include <optional>

class QProcess;

namespace launcher {

// Closes one configurator the launcher started, as the technician would: asks its main window to
// close and leaves the rest to the configurator, which may ask its user first. A configurator that
// answers and keeps its main window, with no box or dialog open any more, stays: its user chose
// so, and a write it is doing goes on.
//
// A configurator that does not answer (a ping that stays unanswered: it is hung or stopped) is
// not ended by itself: the closer says so (stoppedAnswering) and goes on watching, and the
// launcher asks its user whether to wait or to end it (endIt, waitForIt). One that answers again
// goes on closing as usual (answersAgain). Only a process that runs on without a window of its
// own after its main window and the boxes it opened have closed, or that never showed a main
// window, is ended without asking.
//
// A box it showed before the request (a result, an offer of kept values) keeps the request from
// its main window: the closer says so (heldByBox), waits until the box has been answered and the
// main window shows alone, and then asks it to close once more. Windows of its own it showed
// before (a log viewer left open) are no question about the close: they neither keep the launcher
// waiting nor keep the process alive.
class ToolCloser : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Closed, // the process ended by itself
        Ended,  // the launcher ended it
        Stayed, // it keeps its window and runs on
    };
    // Why the launcher ends a process.
    enum class EndReason {
        NotAnswering, // it does not answer, and its user chose to end it
        NoWindow,     // it runs on without a window of its own
    };

    // How long the configurator has to end after the close request before the launcher looks
    // whether it keeps its window, unless it asks its user first (a box comes): then its answer is
    // looked for from the moment the box shows.
    static constexpr int CloseWaitMs = 5000;
    // How long a ping may stay unanswered before the configurator counts as not answering.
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
    // After its user chose to wait, how long a configurator that still does not answer is waited
    // for before its user is asked again.
    static constexpr int AskAgainMs = 15000;

    // process: running, with the process id pid; window: its main window, the one asked to
    // close (0 when it shows none: it is ended after CloseWaitMs).
    ToolCloser(X11Windows &x11, QProcess *process, qint64 pid, WindowId window, QObject *parent = nullptr);

    // Sends the close request; finished() follows, from the event loop.
    void start();
    // A ping came back (the number it carried).
    void pingAnswered(unsigned long serial);
    // Windows came or went on the desktop: a question it asks about the close is watched from now.
    void windowsChanged();

    // Its user's choice about a configurator that does not answer: end it now (when it still does
    // not answer), or wait (stoppedAnswering comes again after AskAgainMs while it does not).
    void endIt();
    void waitForIt();
    // False from stoppedAnswering until it answers again.
    bool answers() const { return !m_notAnswering; }
    // The box that keeps the close request from its main window, while one does; else 0.
    WindowId heldBy() const;

signals:
    void finished(launcher::ToolCloser::Outcome outcome);
    // It does not answer: its user is to be asked whether to wait or to end it.
    void stoppedAnswering();
    // It answers again after stoppedAnswering: the question is void, the close goes on.
    void answersAgain();
    // A box it showed before the close request keeps its main window from taking the request.
    void heldByBox(launcher::WindowId box);
    // The launcher ends the process now.
    void ending(launcher::ToolCloser::EndReason reason);

private:
    enum class Phase { Asked, Watching, Ending, Done };

    void askToClose();
    void onTimer();
    // The windows it shows besides its main window and those of its own it showed before the close
    // request: its boxes and dialogs since.
    QList<WindowId> newWindows() const;
    void look();
    // Whether it answers: false (and said) while a ping has stayed unanswered for PingWaitMs.
    bool answering(qint64 now);
    // Whether the process has run on without any window for LingerMs.
    bool lingers(qint64 now, bool showsWindow);
    // Whether the configurator has shown its main window alone, answering, for StaySettleMs.
    bool stays(qint64 now, bool mainAlone);
    // Pings the main window, else another window the process shows.
    void ping();
    void sendPing(WindowId window);
    void end(EndReason reason);
    void finish(Outcome outcome);

    X11Windows &m_x11;
    QProcess *m_process;
    qint64 m_pid;
    WindowId m_window;
    Phase m_phase = Phase::Asked;
    platform::Timer m_timer;
    // When the close request went to the main window.
    qint64 m_askedTick = 0;

    // The pings waiting for their answer, from the first to the last sent (0: none waits), and
    // when they were sent. An answer to any of them answers them all.
    unsigned long m_firstPing = 0;
    unsigned long m_lastPing = 0;
    qint64 m_firstPingTick = 0;
    qint64 m_lastPingTick = 0;
    WindowId m_pingWindow = 0; // the window the last ping went to
    // When the last answered ping was sent.
    std::optional<qint64> m_answeredPingTick;
    // It does not answer; its user is asked again at this tick (none: not before told to wait).
    bool m_notAnswering = false;
    std::optional<qint64> m_askAgainAt;
    // A box it showed before the last close request may have kept the request from its main
    // window: the request is sent again once the main window shows alone.
    bool m_held = false;
    // Since when the configurator shows its main window alone, and since when no window at all.
    std::optional<qint64> m_aloneSince;
    std::optional<qint64> m_windowlessSince;
    // The windows of its own (not boxes) besides the main window it showed when it was asked to
    // close.
    QList<WindowId> m_shownBefore;
};

} // namespace launcher
