#pragma once

#include "launcher/x11_windows.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace launcher {

// Where the keys typed into the launcher go: to its own widgets, or to the docked program the
// technician last started, clicked into or saw bring a window up. The X server gives a key to the
// window that has the keyboard, or to the window under the pointer where that lies inside it:
// were the launcher's window to have the keyboard, a docked window under the pointer would take
// keys while nothing showed it had them. So the keyboard is given either to the docked window
// itself (its program then knows it is active and draws its focus, as on a desktop of its own),
// to the box or window its program shows in front of it, or to a window of the launcher's own that
// holds no docked window (the launcher is active and its focused widget takes the keys, its focus
// drawn). The launcher and a docked window never both take themselves for active.
class DockKeyboard : public QObject
{
    Q_OBJECT
public:
    // launcher: the launcher's window, in which the windows are docked.
    DockKeyboard(X11Windows &x11, QWidget *launcher, QObject *parent = nullptr);
    ~DockKeyboard() override;

    // The docked window whose program is being worked; 0 while the launcher's own widgets take the
    // keys.
    WindowId holder() const { return m_holder; }
    // The window of the launcher's own that has the keyboard for its widgets.
    WindowId ownWindow() const;

    // A docked window takes the keys from now on (0: the launcher's own widgets). A window just
    // docked takes them while the launcher has the keyboard; one clicked into takes them at once.
    enum class Because { Started, Clicked };
    void giveTo(WindowId docked, Because why);
    // The program of a docked window brought a window of its own up (a viewer an operation fills):
    // it is worked there now, as on a desktop of its own, where the new window comes in front with
    // the keys.
    void broughtUp(WindowId docked, WindowId window);
    // A window the program of a docked window shows besides it (a box, a dialog, a viewer) was
    // clicked: the program is worked there, the window taking the keys (a box over it takes them in
    // its place).
    void clickedOn(WindowId docked, WindowId window);
    // The keyboard came, not by the launcher's doing, to a docked window or to a window its program
    // shows besides it (the technician clicked a box of that program, the window manager's keys
    // reached it, the program took it back as its box went): that program is worked from now on.
    void cameTo(WindowId docked, WindowId window);
    // A docked window went or was hidden: the keys go on to the docked window worked before it, else
    // to the launcher's own widgets, with a focus drawn, if it had them.
    void lost(WindowId docked);
    // A window a docked program showed besides its docked window has gone.
    void windowGone(WindowId window);
    // The X server gave the keyboard to one of the launcher's windows (the window manager made the
    // launcher active, a box of a docked program went): it goes on to where the keys go. True when
    // the docked window takes it, so the event is kept from Qt.
    bool arrived(WindowId window);
    // Windows came or went: once the events of the moment are handled, the keys go where they
    // belong if no window has the keyboard (a box closed without a window manager to give it to
    // another window).
    void settleSoon();
    // Tells the box a docked window's program shows (0: none): while one is open, the keys the
    // docked window would take go to it, as its program would give them.
    void setBoxOf(std::function<WindowId(WindowId docked)> boxOf) { m_boxOf = std::move(boxOf); }

signals:
    // Another docked program is worked, or none (0).
    void holderChanged(launcher::WindowId holder);
    // The keys go to a docked program (its window, its box or a window of its own), by whatever way:
    // started, clicked into, a box of it clicked, its box or dialog closed, another docked program
    // closed, the launcher turning to it. Its docked window comes in front of the other docked
    // windows, as a window manager raises the window it activates: keys never act in a docked window
    // another one covers.
    void turnedTo(launcher::WindowId docked);

protected:
    // A click on one of the launcher's own widgets gives them the keys.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The keyboard is somewhere in the launcher's window (or nowhere): moving it there takes it
    // from no other program.
    bool launcherHasKeyboard() const;
    void place();
    // Gives the keys to the holder, or to the box or window its program shows in front of it; false
    // when none is shown.
    bool toHolder();
    // The window a docked program is worked in, besides its docked window: a window of its own (not
    // a box) noted in front of it, or none when it is the docked window itself or a box.
    void noteWorkedIn(WindowId docked, WindowId window);
    void setHolder(WindowId docked);
    // A focus drawn on the launcher's own widgets: on the one that had it, else on its first button.
    void drawOwnFocus();

    X11Windows &m_x11;
    QPointer<QWidget> m_launcher;
    // A native window of the launcher's own outside the dock (one pixel, out of sight): it has no
    // docked window inside it, so keys given to it go to the launcher's focused widget, wherever
    // the pointer is.
    QPointer<QWidget> m_keys;
    WindowId m_holder = 0;
    // The docked windows in the order they were last worked, the latest last.
    QList<WindowId> m_worked;
    // By docked window, the window of its own (not a box) its program brought up and is worked in,
    // in front of it; none once the docked window itself has been clicked into since.
    QHash<WindowId, WindowId> m_front;
    bool m_settleDue = false;
    std::function<WindowId(WindowId)> m_boxOf;
};

} // namespace launcher
