#pragma once

#include "launcher/x11_windows.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace launcher {

// Where the keys typed into the launcher go: to its own widgets, or to the one docked window the
// technician last started or clicked into. The X server gives a key to the window that has the
// keyboard, or to the window under the pointer where that lies inside it: were the launcher's
// window to have the keyboard, a docked window under the pointer would take keys while nothing
// showed it had them. So the keyboard is given either to the docked window itself (its program
// then knows it is active and draws its focus, as on a desktop of its own) or to a window of the
// launcher's own that holds no docked window (the launcher is active and its focused widget
// takes the keys). The launcher and a docked window never both take themselves for active.
class DockKeyboard : public QObject
{
    Q_OBJECT
public:
    // launcher: the launcher's window, in which the windows are docked.
    DockKeyboard(X11Windows &x11, QWidget *launcher, QObject *parent = nullptr);
    ~DockKeyboard() override;

    // The docked window that takes the keys; 0 while the launcher's own widgets take them.
    WindowId holder() const { return m_holder; }
    // The window of the launcher's own that has the keyboard for its widgets.
    WindowId ownWindow() const;

    // A docked window takes the keys from now on (0: the launcher's own widgets). A window just
    // docked takes them while the launcher has the keyboard; one clicked into takes them at once.
    enum class Because { Started, Clicked };
    void giveTo(WindowId docked, Because why);
    // A docked window went or was hidden: the launcher's own widgets take the keys if it had them.
    void lost(WindowId docked);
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

protected:
    // A click on one of the launcher's own widgets gives them the keys.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The keyboard is somewhere in the launcher's window (or nowhere): moving it there takes it
    // from no other program.
    bool launcherHasKeyboard() const;
    void place();
    // Gives the keys to the holder, or to the box its program shows; false when neither is shown.
    bool toHolder();

    X11Windows &m_x11;
    QPointer<QWidget> m_launcher;
    // A native window of the launcher's own outside the dock (one pixel, out of sight): it has no
    // docked window inside it, so keys given to it go to the launcher's focused widget, wherever
    // the pointer is.
    QPointer<QWidget> m_keys;
    WindowId m_holder = 0;
    bool m_settleDue = false;
    std::function<WindowId(WindowId)> m_boxOf;
};

} // namespace launcher
