#pragma once

#include <QByteArray>
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Xlib's Display and XCB's connection, kept out of this header so that their macros stay out of
// Qt code.
struct _XDisplay; // NOLINT(bugprone-reserved-identifier): Xlib's own name for its Display
struct xcb_connection_t;

namespace launcher {

// An X11 window id (Xlib's Window); 0 is no window.
using WindowId = unsigned long;

// What the X server or the window manager reports about a window the application watches (or
// one of its own).
struct WindowEvent
{
    enum class Kind {
        Configured,
        Destroyed,
        Mapped,
        Unmapped,
        Retitled,
        TopLevelsChanged, // a top-level window came, went or was taken by the window manager
        OwnerChanged,     // a window's WM_TRANSIENT_FOR changed
        Pressed,          // a mouse button went down in a window whose clicks are grabbed
        PingAnswered,     // a program answered a ping (window: the window pinged)
        // The keyboard came to a window of another program whose keyboard is watched
        // (watchKeyboard), or through a window whose clicks are grabbed to a window inside it.
        KeyboardIn,
        FocusedControlMoved, // the control with the keyboard focus moved in a watched window
    };
    Kind kind;
    WindowId window;
    QSize size;               // Configured: the window's size
    unsigned long serial = 0; // PingAnswered: the number the ping carried
};

// The launcher's own connection to the X server its windows live on: finding a configurator's
// main window, docking it into one of the launcher's windows and asking it to close. Every call
// tolerates windows that vanish meanwhile (their owners run and end on their own) and answers as
// if the window were gone.
class X11Windows
{
public:
    // Connects to the display of the running Qt application when it runs on X11, else to the
    // display named by DISPLAY. isOpen() says whether that worked.
    X11Windows();
    ~X11Windows();
    X11Windows(const X11Windows &) = delete;
    X11Windows &operator=(const X11Windows &) = delete;

    bool isOpen() const { return m_display != nullptr; }

    // A main window of the given process with the given class (the second part of WM_CLASS):
    // a top-level window, not override-redirect, of the normal type, transient for no other
    // window. With viewableOnly, only a window that is shown on the screen counts. 0 when none.
    WindowId findMainWindow(const QByteArray &windowClass, qint64 pid, bool viewableOnly) const;

    bool exists(WindowId window) const;
    // The process id the window's owner announced (_NET_WM_PID); 0 when unknown or gone.
    qint64 processOf(WindowId window) const;
    // The class part of WM_CLASS; empty when unknown or gone.
    QByteArray classOf(WindowId window) const;
    // The window's parent; 0 when the window is gone.
    WindowId parentOf(WindowId window) const;
    WindowId root() const;
    // The window's position on the screen (root coordinates).
    QPoint screenPosition(WindowId window) const;
    // True while a window manager manages the window (it carries WM_STATE, not withdrawn).
    bool isManaged(WindowId window) const;
    // True while the window is shown: mapped (in a docked frame or on the desktop), or iconified
    // by a window manager.
    bool isShown(WindowId window) const;

    // True while the window is on the screen: mapped, and so are the windows it lies in (a window
    // manager's frame included).
    bool isViewable(WindowId window) const;

    // Asks the window manager to give the window up (ICCCM withdraw).
    void withdraw(WindowId window) const;
    // Makes window a child of parent (a window of this Qt application) at position (parent's
    // coordinates) and shows it. The window joins the application's save-set, so that it returns
    // to the desktop should the launcher end without closing it. False when the window is gone
    // or the application does not run on X11.
    bool dock(WindowId window, WindowId parent, QPoint position) const;
    // Tells a docked window where it now is on the screen (a synthetic ConfigureNotify, as a
    // window manager sends when it moves a frame), so that its owner places popups right.
    void announcePosition(WindowId window) const;
    // Sends WM_DELETE_WINDOW, the close request of a window's title bar. False when the window
    // is gone.
    bool requestClose(WindowId window) const;
    // Pings the window's program (_NET_WM_PING, as a window manager checks that a program still
    // answers): a program that runs its event loop sends the ping back through the root window,
    // which the event handler reports as PingAnswered with the number returned here, once
    // watchTopLevels() is on. 0 when the window is gone.
    unsigned long ping(WindowId window);

    // The top-level windows the process shows (its main window, boxes and dialogs), with or
    // without a window manager, but for override-redirect ones (menus, tooltips).
    QList<WindowId> shownWindowsOf(qint64 pid) const;
    // The same for any of several processes.
    QList<WindowId> shownWindowsOf(const QList<qint64> &pids) const;
    // WM_TRANSIENT_FOR: the window the window belongs to (a dialog's owner); 0 when none or gone.
    WindowId transientFor(WindowId window) const;
    // Makes a window of another program belong to owner, so that a window manager keeps it
    // above owner and raises it with owner.
    void setTransientFor(WindowId window, WindowId owner) const;
    // Makes a window of another program belong to none of its windows (WM_TRANSIENT_FOR removed): a
    // window manager no longer keeps it above its owner.
    void clearTransientFor(WindowId window) const;
    // Puts a shown top-level window above, or below, the other windows of the desktop (through the
    // window manager when one runs: a request it carries out for the window's frame).
    void raise(WindowId window) const;
    void lower(WindowId window) const;
    // Whether the window is a window of its own kind (normal type, or none given): not a box, a
    // dialog, a splash screen or a menu.
    bool isNormalWindow(WindowId window) const;
    // Whether the pointer is on the frame a window manager draws around the window (its title bar,
    // its buttons, its borders), outside the window itself.
    bool pointerOnFrameOf(WindowId window) const;
    // Asks the window manager to take a window as not modal (_NET_WM_STATE_MODAL off): its owner
    // then keeps its keyboard.
    void clearModalState(WindowId window) const;
    // Whether the window is a dialog or box (_NET_WM_WINDOW_TYPE_DIALOG), not a window of its own.
    bool isDialog(WindowId window) const;
    // Brings a shown top-level window to the front and gives it the keyboard: through the window
    // manager (_NET_ACTIVE_WINDOW, as a task bar asks) when one runs, else directly.
    void activate(WindowId window) const;
    // Gives the keyboard to a shown window (the X server's input focus), whatever window it lies
    // in: a window docked in the launcher, or one of the launcher's own. False when the window is
    // gone or not shown.
    bool giveKeyboard(WindowId window) const;
    // The window that has the keyboard (the X server's input focus); the root window when the
    // keys go to whatever window the pointer is in, 0 when no window has it.
    WindowId keyboardWindow() const;
    // Whether window is inside ancestor (a child of it, or of one of its children...).
    bool isInside(WindowId window, WindowId ancestor) const;
    // The space a window manager's frame takes around the window (_NET_FRAME_EXTENTS: left,
    // right, top, bottom); none without one.
    QMargins frameExtents(WindowId window) const;

    // Where the control with the keyboard focus is in a window of another program, as its program
    // names it (platform::kFocusedControlProperty), in the window's coordinates; an empty rectangle
    // when it names none.
    QRect focusedControl(WindowId window) const;

    // The window's title (_NET_WM_NAME, else WM_NAME); empty when none or gone.
    QString titleOf(WindowId window) const;
    QSize sizeOf(WindowId window) const;

    // Has the application's event loop report changes of size, title and mapping and the end of
    // a window of another program (false when it is gone or the application does not run on
    // X11), and the moves of the application's own windows. Reports go to the handler.
    bool watch(WindowId window) const;
    // Has the event loop report the changes of a window's owner (OwnerChanged).
    bool watchOwner(WindowId window) const;
    // Has the event loop report when a window of another program takes the keyboard (KeyboardIn).
    // Once for each window.
    bool watchKeyboard(WindowId window);
    // Has the event loop report the top-level windows that come and go (TopLevelsChanged) and
    // the pings sent back (PingAnswered); false when the application does not run on X11.
    bool watchTopLevels() const;
    // Has the event loop report every mouse button pressed in a window of this application,
    // whoever's window below it the pointer is over (Pressed); the click then goes on to where
    // it was going. Once for each window.
    bool grabClicks(WindowId window);
    void setEventHandler(std::function<void(const WindowEvent &)> handler);
    // Has the event loop report when the X server gives the keyboard to one of the application's
    // windows (not as the pointer passes, nor on its way to a window inside it): the handler
    // answers whether the event is kept from Qt. While it is set, Qt is never told that the
    // keyboard went through one of its windows to a window inside it (a docked window): the
    // application is not active then. Takes effect with setEventHandler().
    void setKeyboardHandler(std::function<bool(WindowId window)> handler);

private:
    struct Atoms;
    class EventFilter;
    bool isMainWindow(WindowId window, const QByteArray &windowClass, qint64 pid, bool viewableOnly) const;
    // Sends a WM_PROTOCOLS message (the protocol's atom, its argument, the window) to the
    // window's owner. False when the window is gone.
    bool sendProtocol(WindowId window, unsigned long protocol, unsigned long argument) const;
    // The top-level windows: the root's children, and the clients a window manager lists.
    std::vector<WindowId> topLevelWindows() const;
    // A property of four 32-bit numbers (CARDINAL), each at most most; none when absent or gone.
    std::optional<std::array<int, 4>> fourNumbers(WindowId window, unsigned long property, int most) const;

    _XDisplay *m_display = nullptr;
    xcb_connection_t *m_qtConnection = nullptr; // the Qt application's own, when it runs on X11
    Atoms *m_atoms = nullptr;
    std::unique_ptr<EventFilter> m_filter;
    std::function<bool(WindowId)> m_keyboardHandler;
    unsigned long m_lastPing = 0;
};

} // namespace launcher
