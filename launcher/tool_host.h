#pragma once

#include "launcher/tool_closer.h"
#include "launcher/x11_windows.h"
#include "platform/time_source.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace launcher {

class DockArea;
class DockFrame;
class DockKeyboard;

// One configurator the launcher knows: its program below the launcher's folder, the X11 class of
// its main window and its name (UTF-8).
struct ToolKind
{
    int number;
    const char *relativePath;
    const char *windowClass;
    const char *name;
};

// The three configurators, by tool number 1..3; nullptr for any other number.
const ToolKind *toolKind(int number);
// The name the launcher gives a configurator wherever it names it: its panel on the side bar, and
// every box and log line about its start and its close ("ZO Zeduzizododo"). Empty for a number
// that is no configurator's.
QString toolName(int number);

// Starts configurators as child processes, docks each one's main window into the host widget
// and closes them all when asked. Every start adds one entry, in the order of the starts; the
// entries stay for the life of the host.
class ToolHost : public QObject
{
    Q_OBJECT
public:
    // How long a started configurator's window may take to come up before the launcher gives up
    // on it, and a close request to be obeyed before the launcher looks whether it answers.
    static constexpr int WindowWaitMs = 5000;
    static constexpr int CloseWaitMs = ToolCloser::CloseWaitMs;
    // How often the launcher looks for a started configurator's window.
    static constexpr int PollMs = 50;
    // How long a window manager may take to give up a window the launcher takes over.
    static constexpr int ReleaseWaitMs = 2000;

    enum class EntryState {
        Starting,   // the process is being started
        NotStarted, // the program could not be started
        Waiting,    // running; its window has not come up yet
        Releasing,  // its window came up and the window manager is giving it up
        Docked,     // its window sits in the host widget
        NotDocked,  // its window did not come up in time, or the process ended before
    };

    struct Entry
    {
        int toolNumber = 0;
        QString path;
        QByteArray windowClass;
        EntryState state = EntryState::Starting;
        // The child process; owned by the host, kept after it has ended. nullptr when the
        // program could not be started.
        QProcess *process = nullptr;
        qint64 pid = 0;
        // The docked window (0 when none was docked) and the frame it sits in while it lasts.
        WindowId window = 0;
        QPointer<DockFrame> frame;
        // The windows its program showed besides the docked one at the last look, and those of them
        // the launcher put behind its own window (its program not being worked).
        QList<WindowId> seen;
        QList<WindowId> behind;
        qint64 startTick = 0;
        qint64 foundTick = 0;
        std::unique_ptr<platform::Timer> poll;
    };

    // host: the widget the windows are docked into (made a native window).
    explicit ToolHost(QWidget *host, QObject *parent = nullptr);
    ~ToolHost() override;

    // Starts the program at path (nothing is added to its command line and no shell sees it)
    // and docks its window once it comes up, waiting up to windowWaitMs() without blocking.
    // When the program cannot be started says "Błąd uruchamiania " + path.
    void StartTool(const QString &path, int toolNumber);

    // Closes the started configurators that still run, one after another in the order of the
    // starts (ToolCloser): each gets a close request to its main window (when it shows one).
    // done(true) runs (from the event loop) when all are closed; starts are refused from the
    // beginning of the close. When one of them keeps its window (its user chose to stay), the
    // close is given up there and said why: those closed before stay closed, the rest are left
    // alone, starts are taken again and done(false) runs.
    // One that does not answer is not ended unasked: its user is asked whether to wait for it
    // (the default) or to end it; the question closes itself when it answers again. One whose box
    // from before the close holds the request is said to wait for an answer there, and its box
    // is brought to the front.
    void closeAll(std::function<void(bool closed)> done);
    bool isClosing() const { return m_closing; }
    // How long a started configurator's window may take to come up: WindowWaitMs unless set
    // otherwise (the tests of the configurators built with the sanitizers, slow to start, wait longer).
    int windowWaitMs() const { return m_windowWaitMs; }
    void setWindowWaitMs(int ms) { m_windowWaitMs = ms; }
    // The launcher is closed once more while it closes: a configurator that does not answer is
    // asked about again at once, a box that holds the close is shown again.
    void closeAllAgain();

    // Tells the docked windows where they now are on the screen. Runs by itself whenever the
    // host's window, the host in it (scrolled) or a frame has been moved.
    void announcePositions();
    // Asks a docked configurator to close, as its frame's close button does.
    void requestClose(Entry *entry);
    // The close the window manager asks of the launcher's window (Alt+F4) while a docked program is
    // being worked, its window with the keyboard: that program is asked to close, as its own close
    // would, and true is returned. False while the launcher's own widgets have the keyboard, or when
    // the close came from the launcher's own title bar (the pointer is on it): the launcher closes.
    bool closeWorkedProgram();

    const std::vector<std::unique_ptr<Entry>> &ProgHandle() const { return m_entries; }
    X11Windows &x11() { return m_x11; }
    // Where the keys go: the launcher's own widgets or a docked window.
    DockKeyboard *keyboard() const { return m_keyboard; }

    // What the launcher's close waits for while it closes a configurator (the program names it,
    // and the box it waits in); empty while it waits for none.
    QString closeWaitsFor() const { return m_closeWaitsFor; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // An entry's wait has ended: docked, not docked or not started.
    void settled(int index);
    // What the launcher's close waits for changed (closeWaitsFor()).
    void closeWaitsForChanged(const QString &text);

private:
    void onStarted(Entry *entry);
    void onStartFailed(Entry *entry);
    void onProcessEnded(Entry *entry);
    void lookForWindow(Entry *entry);
    void finishDocking(Entry *entry);
    void settle(Entry *entry, EntryState state);
    void onWindowEvent(const WindowEvent &event);
    // A mouse button went down in a frame's client area (the window docked there).
    void clickedInto(WindowId client);
    // The keyboard came to a window of a docked program, or through a frame's client area to the
    // window docked there.
    void keyboardCameTo(WindowId window);
    // Scrolls the dock to show the control with the keyboard focus in an entry's docked window, while
    // that window has the keyboard.
    void showFocusedControl(const Entry &entry);
    // The scroll area the host lies in; nullptr when it lies in none.
    DockArea *dockArea() const;
    // Says what the close waits for, as it is now.
    void sayWhatTheCloseWaitsFor();
    // Whether the top-level windows of the launcher's own process and of the programs docked in it
    // changed since the last look (a box of theirs came or went): the keyboard the desktop let go of
    // is theirs to take back then, never when only a window of another program came or went.
    bool ownWindowsChanged();
    // The box or dialog the program of a docked window shows (the last one shown); 0 when none.
    WindowId boxOf(WindowId docked) const;
    // Keeps the boxes and dialogs of the docked programs above the launcher's window, and the other
    // windows of the docked program being worked; those of the programs not being worked go behind
    // it (soon, once for the events of the moment). A window of its own a docked program brings up
    // makes it the one being worked.
    void keepDialogsAbove();
    void noteWindowsShown(Entry &entry);
    void keepDialogsAbove(Entry &entry, WindowId launcher);
    Entry *dockedEntryOf(WindowId window) const;
    bool ownsWindow(const Entry *entry) const;
    int indexOf(const Entry *entry) const;

    void closeNext();
    bool CloseTool(Entry *entry);
    void toolClosed(const Entry *entry, ToolCloser::Outcome outcome);
    void closeDone(bool closed);
    // The launcher's own questions and notes about the configurator being closed. While one is
    // open (its dialog runs the event loop) the close watches on, and what ends it waits until
    // the dialog has returned.
    void askAboutUnanswered();
    void tellHeld();
    void afterOwnDialog();

    QPointer<QWidget> m_host;
    X11Windows m_x11;
    DockKeyboard *m_keyboard = nullptr;
    bool m_keepAboveDue = false;
    // The windows the docked programs showed besides their docked windows (boxes, dialogs, viewers),
    // each with the docked window of its program.
    QHash<WindowId, WindowId> m_windowsOfDocked;
    // The top-level windows shown by the launcher's own process and by the docked programs, at the
    // last look.
    QList<WindowId> m_ownWindows;
    std::vector<std::unique_ptr<Entry>> m_entries;

    bool m_closing = false;
    int m_windowWaitMs = WindowWaitMs;
    std::size_t m_closeIndex = 0;
    // The close of the configurator being closed and its entry; nullptr between two.
    ToolCloser *m_closer = nullptr;
    const Entry *m_closingEntry = nullptr;
    std::function<void(bool)> m_onClosed;
    // A dialog of the launcher's own is open (asking, telling); the outcome of a close that came
    // meanwhile.
    bool m_ownDialogOpen = false;
    std::optional<ToolCloser::Outcome> m_deferredOutcome;
    QString m_closeWaitsFor;
};

} // namespace launcher
