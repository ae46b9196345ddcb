#pragma once

// A real program of the suite on the X display, driven as the technician drives it: clicks and
// keys through the X server, and what its window shows read from the probe loaded into it
// (widget_probe.cpp). For the tests that run the built programs rather than their windows
// in-process: the launcher's and the configurators' own.
#include "launcher/x11_windows.h"

#include <QByteArray>
#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>

#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace desktop_test {

using launcher::WindowId;

// Sets environment variables for the programs started meanwhile, and restores them.
class EnvironmentScope
{
public:
    EnvironmentScope() = default;
    EnvironmentScope(const EnvironmentScope &) = delete;
    EnvironmentScope &operator=(const EnvironmentScope &) = delete;
    ~EnvironmentScope();
    void set(const char *name, const QByteArray &value);

private:
    QMap<QByteArray, std::optional<QByteArray>> m_saved;
};

// Starts a simulator program that serves a loopback TCP port (its arguments ask for one with
// --listen; port 0 picks a free one); the port it has bound, 0 when it did not start.
quint16 startSimulator(QProcess &process, const QString &program, const QStringList &arguments);
// A block or record of a simulator's state file ("NN: HEX" lines) in hexadecimal; empty when the
// file holds none.
QByteArray storedBlock(const QString &stateFile, const char *number);

// Has the programs started meanwhile load the probe, which writes below folder (one file a
// process) where the named controls are.
void loadProbe(EnvironmentScope &env, const QString &folder, const QStringList &controls);

// What the probe tells of the program: its controls and the box it has open.
struct ProbeView
{
    struct Control
    {
        bool shown = false;
        bool enabled = false;
        bool focused = false;
        QRect rect; // in its window
        QString text;
    };
    QMap<QString, Control> controls;
    QMap<QString, QRect> tabs;             // by the name of their page
    QMap<QString, QMap<int, QRect>> items; // the radio buttons of a named group, by their index
    QStringList checked;                   // the named check boxes and buttons that are ticked
    QString focus;                         // the name of the widget with the keyboard focus
    int focusMoves = 0;                    // how often the focus has moved
    QRect focusRect;                       // where the widget with the focus is in its window
    QString active;                        // the active window of the program (as focus names it); or empty
    int ticks = 0;                         // the program's own time, in the probe's snapshots
    QString modal;                         // the text of the open box; empty when none
    WindowId modalWindow = 0;              // its window
    QMap<QString, QRect> buttons;          // the open box's, by their text

    bool shown(const QString &name) const { return controls.value(name).shown; }
    bool enabled(const QString &name) const { return controls.value(name).enabled; }
    QString text(const QString &name) const { return controls.value(name).text; }
};

ProbeView readProbe(const QString &path);

// The main window of a program running on the display and the boxes it opens. The functions
// that act check with gtest's assertions: call them inside ASSERT_NO_FATAL_FAILURE.
class ProgramWindow
{
public:
    explicit ProgramWindow(QString probeFolder);

    // The process and its main window (docked or on the desktop), found through x11.
    void attach(const launcher::X11Windows &x11, qint64 pid, WindowId window);
    qint64 pid() const { return m_pid; }
    WindowId window() const { return m_window; }

    ProbeView probe() const;
    // Runs the event loop until what the probe tells satisfies done, or ms have passed.
    bool waitProbe(const std::function<bool(const ProbeView &)> &done, int ms) const;
    bool waitProbe(const std::function<bool(const ProbeView &)> &done) const;
    // Waits until the named control shows this text: a value the program puts in once it has taken
    // a box's answer comes a moment after the box has gone, later still on a loaded machine. When
    // it does not come within ms, says what the control shows.
    ::testing::AssertionResult waitText(const QString &name, const QString &text, int ms) const;
    ::testing::AssertionResult waitText(const QString &name, const QString &text) const;
    // Waits until the program's own event loop has gone through at least ms milliseconds of its time
    // from now (the probe's snapshots counted): what the program does within that time of its own
    // (a box it asks for once another has gone, a look again after 200 ms) has been done by then,
    // however slowly a loaded machine runs it. For a check that something does not come.
    bool waitProgramTime(int ms) const;

    // Where a named control is shown in the window once the window has laid it out; an invalid
    // rectangle when it is not shown within the limit.
    QRect place(const QString &name) const;
    // A click into the middle of a named control (shown and enabled), of the tab of a page, of an
    // item of a group, where the window has laid it out.
    void click(const QString &name) const;
    void clickTab(const QString &page) const;
    void clickItem(const QString &group, int index) const;
    // Types into a line edit or a spin box in place of its text.
    void retype(const QString &name, const QString &text) const;

    // Waits until the program shows a box whose text holds text.
    bool waitBox(const QString &text, int ms) const;
    // Clicks the button of the open box that bears this text, and waits for the box to go. The
    // program acts on the answer a moment after its box has gone (its caller's wait for the answer
    // ends then): a check of what the answer does waits for it (waitText, waitProgramTime).
    void clickBoxButton(const QString &button) const;
    // Waits for the box whose text holds text and answers it with the button.
    void answer(const QString &text, const QString &button, int ms) const;

private:
    // The place that place() tells once the program has laid its window out (the same in two
    // snapshots one after the other); an invalid rectangle when it is not there within the limit.
    QRect settledPlace(const std::function<QRect(const ProbeView &)> &place) const;
    void clickIn(QRect rect) const;

    const launcher::X11Windows *m_x11 = nullptr;
    QString m_folder;
    qint64 m_pid = 0;
    WindowId m_window = 0;
};

} // namespace desktop_test
