/*
 * Finds, watches, moves and docks windows of other programs on an X11 display, using two
 * connections to the same server. Questions, hints and sent events go over an Xlib connection
 * opened here, mostly under an ErrorTrap, because a foreign window can vanish at any moment.
 * Docking, event selection and click grabs go over Qt's own xcb connection, so that the resulting
 * events reach Qt's event loop, where EventFilter turns them into WindowEvent reports. The
 * keyboard handler has to be set before the event handler, and the event handler before clicks are
 * grabbed or a keyboard is watched, since the filter holds the state of both.
 */
#include "x11_windows.h"

#include "platform/widgets/window_focus.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QRect>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>
#include <type_traits>
#include <vector>

#include <xcb/xcb.h>

// Xlib last: its macros (None, Bool, Status...) would clash with Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace launcher {

// Filled by position in the constructor, so a new member needs its initialiser at the same place
// in that list. The root window is kept beside the atoms because EventFilter gets this struct and
// no display.
struct X11Windows::Atoms
{
    Atom netWmPid;
    Atom netClientList;
    Atom netWmWindowType;
    Atom netWmWindowTypeNormal;
    Atom netWmWindowTypeDialog;
    Atom netActiveWindow;
    Atom wmState;
    Atom wmProtocols;
    Atom wmDeleteWindow;
    Atom netWmName;
    Atom utf8String;
    Atom netWmState;
    Atom netWmStateModal;
    Atom netWmPing;
    Atom netFrameExtents;
    Atom focusedControl;
    Window root;
};

namespace {

// Counts the errors the server reports while a trap is set. Windows of other programs may vanish
// between two requests; Xlib's default handler would end the launcher for that.
int g_errorCount = 0;

// Xlib ignores the returned value; returning at all is what keeps the program running, where the
// default handler would exit.
int countError(Display *, XErrorEvent *)
{
    ++g_errorCount;
    return 0;
}

// Traps nest: findMainWindow holds one while processOf sets another. The inner one puts countError
// back as the handler, and since the count only grows, errors seen by the inner trap also make the
// outer one's failed() true.
class ErrorTrap
{
public:
    explicit ErrorTrap(Display *display) : m_display(display)
    {
        // Errors of requests sent before the trap must reach the handler that was in force then.
        // The round trip brings them in before the count is noted and the handler changed.
        XSync(m_display, False);
        m_before = g_errorCount;
        m_previous = XSetErrorHandler(countError);
    }
    ~ErrorTrap()
    {
        // Requests without a reply, such as XRaiseWindow, report their errors late. This round
        // trip sends them and collects the errors while countError is still installed; without it
        // they could reach the previous handler.
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
    }
    // A copy would restore the handler a second time, at the wrong moment.
    ErrorTrap(const ErrorTrap &) = delete;
    ErrorTrap &operator=(const ErrorTrap &) = delete;

    bool failed()
    {
        // Without the round trip, an error of a request just queued would not have been counted
        // yet.
        XSync(m_display, False);
        return g_errorCount != m_before;
    }

private:
    Display *m_display;
    int m_before = 0;
    XErrorHandler m_previous = nullptr;
};

// A property of 32-bit items of the given type; empty when absent, of another type or gone.
std::vector<unsigned long> longProperty(Display *display, Window window, Atom property, Atom type)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    std::vector<unsigned long> values;
    // The length is counted in 32-bit units, so at most 4096 items are read and a longer list is
    // cut there.
    if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actualType, &format, &count,
                           &after, &data) == Success &&
        data && format == 32 && actualType == type) {
        // Xlib hands 32-bit items over as longs.
        const auto *items = reinterpret_cast<const unsigned long *>(data);
        // On a 64-bit system each 32-bit item fills an 8-byte long, so reading the data as
        // uint32_t would give every second value as padding.
        values.assign(items, items + count);
    }
    // Xlib may allocate data even when the type or format did not match, so it is freed whatever
    // the test above said.
    if (data)
        XFree(data);
    return values;
}

// A property of 8-bit items of the given type; empty when absent, of another type or gone.
QByteArray byteProperty(Display *display, Window window, Atom property, Atom type)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    QByteArray value;
    // 1024 units of 32 bits are 4096 bytes; a longer text is cut at that length.
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType, &format, &count,
                           &after, &data) == Success &&
        data && format == 8 && actualType == type)
        value = QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(count));
    if (data)
        XFree(data);
    return value;
}

// The children come in stacking order, the bottom one first. The result is empty both for a window
// without children and for one that is gone.
std::vector<Window> childrenOf(Display *display, Window window)
{
    Window rootReturn = 0;
    Window parentReturn = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    std::vector<Window> result;
    if (XQueryTree(display, window, &rootReturn, &parentReturn, &children, &count) && children)
        result.assign(children, children + count);
    if (children)
        XFree(children);
    return result;
}

// Null when there is no QGuiApplication or when Qt runs on another platform plugin than X11, so
// callers test the result.
QNativeInterface::QX11Application *qtX11()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    return app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

// An empty name makes the constructor pass null to XOpenDisplay, which then takes the DISPLAY
// environment variable.
QByteArray displayName()
{
    if (auto *x11 = qtX11()) {
        if (Display *qtDisplay = x11->display())
            return QByteArray(DisplayString(qtDisplay));
    }
    return {};
}

// The cookie must come from a _checked request; for others the error would go to the event queue
// instead. The check waits for the server, so the request has been carried out or refused on
// return. Freeing a null error is allowed.
bool succeeded(xcb_connection_t *connection, xcb_void_cookie_t cookie)
{
    xcb_generic_error_t *error = xcb_request_check(connection, cookie);
    const bool ok = error == nullptr;
    std::free(error);
    return ok;
}

// Adds events to those this client selects on a window (a window's event mask is kept per
// client: Qt's own selection stays).
bool addEventMask(xcb_connection_t *connection, xcb_window_t window, uint32_t mask)
{
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    if (!attributes)
        return false;
    // Setting the mask replaces this client's whole selection, so the present one is read and
    // added to. A window with structure and property events, 0x420000, asked for focus changes,
    // 0x200000, ends with 0x620000.
    const uint32_t events = attributes->your_event_mask | mask;
    std::free(attributes);
    return succeeded(connection,
                     xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, &events));
}

} // namespace

// Without a display no atoms are interned and the methods fall back to their empty results. Qt's
// connection is taken separately and may be there even when opening the second one fails.
X11Windows::X11Windows()
{
    if (auto *x11 = qtX11())
        m_qtConnection = x11->connection();
    const QByteArray name = displayName();
    m_display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!m_display)
        return;
    // False asks the server to create an atom that does not exist yet, so a comparison works even
    // if the other program interns the name later.
    m_atoms = new Atoms{
        XInternAtom(m_display, "_NET_WM_PID", False),
        XInternAtom(m_display, "_NET_CLIENT_LIST", False),
        XInternAtom(m_display, "_NET_WM_WINDOW_TYPE", False),
        XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_NORMAL", False),
        XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_DIALOG", False),
        XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False),
        XInternAtom(m_display, "WM_STATE", False),
        XInternAtom(m_display, "WM_PROTOCOLS", False),
        XInternAtom(m_display, "WM_DELETE_WINDOW", False),
        XInternAtom(m_display, "_NET_WM_NAME", False),
        XInternAtom(m_display, "UTF8_STRING", False),
        XInternAtom(m_display, "_NET_WM_STATE", False),
        XInternAtom(m_display, "_NET_WM_STATE_MODAL", False),
        XInternAtom(m_display, "_NET_WM_PING", False),
        XInternAtom(m_display, "_NET_FRAME_EXTENTS", False),
        XInternAtom(m_display, platform::kFocusedControlProperty, False),
        DefaultRootWindow(m_display),
    };
}

X11Windows::~X11Windows()
{
    // The filter refers to the atoms and must be gone before they are deleted.
    m_filter.reset();
    delete m_atoms;
    if (m_display)
        XCloseDisplay(m_display);
}

WindowId X11Windows::root() const
{
    return m_display ? DefaultRootWindow(m_display) : 0;
}

// Returns the first match, the root's children being tried before the window manager's list. A pid
// of 0 or less is refused because processOf gives 0 for a window that names no process, and such
// windows would all match.
WindowId X11Windows::findMainWindow(const QByteArray &windowClass, qint64 pid, bool viewableOnly) const
{
    if (!m_display || pid <= 0)
        return 0;
    ErrorTrap trap(m_display);
    for (Window candidate : topLevelWindows()) {
        if (isMainWindow(candidate, windowClass, pid, viewableOnly))
            return candidate;
    }
    return 0;
}

// Needs an open display and a trap set by the caller, as it checks neither itself.
std::vector<WindowId> X11Windows::topLevelWindows() const
{
    // Without a window manager the top-level windows are the root's children; with one they sit
    // in its frames, and the manager lists them in _NET_CLIENT_LIST.
    const Window rootWindow = DefaultRootWindow(m_display);
    std::vector<Window> candidates = childrenOf(m_display, rootWindow);
    const std::vector<unsigned long> managed =
        longProperty(m_display, rootWindow, m_atoms->netClientList, XA_WINDOW);
    // A manager that does not put windows into frames leaves them below the root and lists them
    // too, so a window can come twice. Children 5, 9 and a list of 9, 12 give 5, 9, 12: the second
    // insert of 9 is refused and skipped.
    candidates.insert(candidates.end(), managed.begin(), managed.end());
    std::set<Window> seen;
    std::vector<WindowId> result;
    for (Window candidate : candidates) {
        if (seen.insert(candidate).second)
            result.push_back(candidate);
    }
    return result;
}

QList<WindowId> X11Windows::shownWindowsOf(qint64 pid) const
{
    return pid > 0 ? shownWindowsOf(QList<qint64>{pid}) : QList<WindowId>();
}

QList<WindowId> X11Windows::shownWindowsOf(const QList<qint64> &pids) const
{
    if (!m_display || pids.isEmpty())
        return {};
    ErrorTrap trap(m_display);
    QList<WindowId> result;
    for (WindowId window : topLevelWindows()) {
        const qint64 pid = processOf(window);
        // A window without a known process is left out even if the caller's list contains 0.
        if (pid <= 0 || !pids.contains(pid))
            continue;
        XWindowAttributes attributes{};
        // Override-redirect windows are menus, tooltips and the like, which no window manager
        // handles. A window that is mapped below an unmapped parent still counts as shown here.
        if (XGetWindowAttributes(m_display, window, &attributes) && !attributes.override_redirect &&
            attributes.map_state != IsUnmapped)
            result << window;
    }
    return result;
}

WindowId X11Windows::transientFor(WindowId window) const
{
    if (!m_display || window == 0)
        return 0;
    ErrorTrap trap(m_display);
    Window owner = 0;
    // The hint is absent on ordinary main windows; 0 then means that the window has no owner, as
    // it does for a window that is gone.
    if (!XGetTransientForHint(m_display, window, &owner))
        return 0;
    return owner;
}

void X11Windows::setTransientFor(WindowId window, WindowId owner) const
{
    if (!m_display || window == 0)
        return;
    ErrorTrap trap(m_display);
    // The request is only queued here; the trap's destructor sends it and swallows the error if
    // the window has vanished.
    XSetTransientForHint(m_display, window, owner);
}

void X11Windows::clearTransientFor(WindowId window) const
{
    if (!m_display || window == 0)
        return;
    ErrorTrap trap(m_display);
    // Removing the property leaves no hint at all, which is different from a hint naming window 0.
    // Setting and removing it both reach a watcher as OwnerChanged.
    XDeleteProperty(m_display, window, XA_WM_TRANSIENT_FOR);
}

void X11Windows::raise(WindowId window) const
{
    if (!m_display || window == 0)
        return;
    ErrorTrap trap(m_display);
    // For a window directly below the root, a running window manager gets this as a request and
    // may decide otherwise; a docked window is restacked by the server at once.
    XRaiseWindow(m_display, window);
}

void X11Windows::lower(WindowId window) const
{
    if (!m_display || window == 0)
        return;
    ErrorTrap trap(m_display);
    XLowerWindow(m_display, window);
}

// A window that states no type counts as normal. The types are listed by preference and only the
// first one decides, so a list of dialog, normal is not normal.
bool X11Windows::isNormalWindow(WindowId window) const
{
    if (!m_display || window == 0)
        return false;
    ErrorTrap trap(m_display);
    const std::vector<unsigned long> types =
        longProperty(m_display, window, m_atoms->netWmWindowType, XA_ATOM);
    return types.empty() || types.front() == m_atoms->netWmWindowTypeNormal;
}

// Tests the ring between a window's inner area and the outer edge of its frame. With the inner
// area at (100, 120), 400 by 300, and margins of 4 at the sides and bottom and 24 at the top, the
// outer one starts at (96, 96) and measures 408 by 328: a pointer at (200, 110) is on the frame,
// one at (200, 200) is not.
bool X11Windows::pointerOnFrameOf(WindowId window) const
{
    if (!m_display || window == 0)
        return false;
    const QMargins frame = frameExtents(window);
    // Without a frame there is no ring, and the pointer need not be asked for.
    if (frame.isNull())
        return false;
    ErrorTrap trap(m_display);
    Window rootReturn = 0;
    Window child = 0;
    int x = 0;
    int y = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int buttons = 0;
    // The call also fails when the pointer is on another screen of the display, where its
    // coordinates would mean nothing here.
    if (!XQueryPointer(m_display, DefaultRootWindow(m_display), &rootReturn, &child, &x, &y, &windowX,
                       &windowY, &buttons))
        return false;
    // If the window vanished meanwhile, sizeOf gives an invalid size and isValid() turns the
    // answer to false.
    const QRect inner(screenPosition(window), sizeOf(window));
    return inner.isValid() && inner.marginsAdded(frame).contains(x, y) && !inner.contains(x, y);
}

// The state of a managed window belongs to the window manager, so the change is asked of it by a
// message to the root window. Nothing happens when no manager runs.
void X11Windows::clearModalState(WindowId window) const
{
    if (!m_display || window == 0)
        return;
    ErrorTrap trap(m_display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = m_atoms->netWmState;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 0; // remove
    event.xclient.data.l[1] = static_cast<long>(m_atoms->netWmStateModal);
    event.xclient.data.l[3] = 1; // from an application
    // This mask delivers the message to the client that redirects the root's children, which is
    // the window manager.
    XSendEvent(m_display, m_atoms->root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// Not the opposite of isNormalWindow: a window without a type is no dialog, and one of some third
// type is neither.
bool X11Windows::isDialog(WindowId window) const
{
    if (!m_display || window == 0)
        return false;
    ErrorTrap trap(m_display);
    const std::vector<unsigned long> types =
        longProperty(m_display, window, m_atoms->netWmWindowType, XA_ATOM);
    return !types.empty() && types.front() == m_atoms->netWmWindowTypeDialog;
}

void X11Windows::activate(WindowId window) const
{
    if (!m_display || window == 0)
        return;
    const bool windowManager = platform::windowManagerRuns();
    ErrorTrap trap(m_display);
    XWindowAttributes attributes{};
    // A running manager decides about stacking and keyboard, so it is only asked. Without one, the
    // window is raised and focused directly below.
    if (windowManager) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = m_atoms->netActiveWindow;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2; // asked for by the user, as a task bar does
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, m_atoms->root, False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        return;
    }
    XRaiseWindow(m_display, window);
    // Focusing a window that is not viewable is an error in X, hence the test first; an unmapped
    // window is raised only.
    if (XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable)
        XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
}

// Gives the keyboard directly, without asking a window manager, which suits a docked window that
// no manager handles. Two connections have no common order, so the method first waits for a reply
// on Qt's one: the server answers only after carrying out what Qt sent before. The reply itself is
// thrown away.
bool X11Windows::giveKeyboard(WindowId window) const
{
    if (!m_display || window == 0)
        return false;
    // After the application's own requests (a window it has just shown or moved).
    if (m_qtConnection)
        std::free(xcb_get_input_focus_reply(m_qtConnection, xcb_get_input_focus(m_qtConnection), nullptr));
    ErrorTrap trap(m_display);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_display, window, &attributes) || attributes.map_state != IsViewable)
        return false;
    // Back to the window it lies in should it go.
    XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
    // The window can still go between the test and the request, so success is claimed only after
    // the server has reported no error.
    return !trap.failed();
}

WindowId X11Windows::keyboardWindow() const
{
    if (!m_display)
        return 0;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    // PointerRoot is a special value and no window, so the root is given in its place. With no
    // focus at all the result is 0.
    if (focus == PointerRoot)
        return DefaultRootWindow(m_display);
    return focus;
}

// Climbs from the parent upwards, so a window is not inside itself. With 30 in 20 in 10, asking
// for 30 in 10 visits 20, then 10, and is true. The ancestor is compared before the root, so the
// root itself can be asked for; a window that vanishes on the way ends the climb with false.
bool X11Windows::isInside(WindowId window, WindowId ancestor) const
{
    if (!m_display || window == 0 || ancestor == 0)
        return false;
    const Window rootWindow = DefaultRootWindow(m_display);
    for (WindowId up = parentOf(window); up != 0; up = parentOf(up)) {
        if (up == ancestor)
            return true;
        if (up == rootWindow)
            return false;
    }
    return false;
}

std::optional<std::array<int, 4>> X11Windows::fourNumbers(WindowId window, unsigned long property,
                                                          int most) const
{
    if (!m_display || window == 0)
        return std::nullopt;
    ErrorTrap trap(m_display);
    const std::vector<unsigned long> items = longProperty(m_display, window, property, XA_CARDINAL);
    // Written by other programs, so a property of another length is rejected whole instead of
    // being read in part.
    if (items.size() != 4)
        return std::nullopt;
    std::array<int, 4> numbers{};
    // The limit is applied before narrowing to int. With a limit of 1000, the value 0xFFFFFFFF
    // becomes 1000 instead of possibly turning into -1.
    for (std::size_t i = 0; i < numbers.size(); ++i)
        numbers[i] = int(std::min<unsigned long>(items[i], static_cast<unsigned long>(most)));
    return numbers;
}

QMargins X11Windows::frameExtents(WindowId window) const
{
    // Left, right, top, bottom.
    const auto side = m_atoms ? fourNumbers(window, m_atoms->netFrameExtents, 1000) : std::nullopt;
    // QMargins takes left, top, right, bottom, so the middle two change places: 4, 5, 24, 6 in the
    // property gives left 4, top 24, right 5, bottom 6.
    return side ? QMargins((*side)[0], (*side)[2], (*side)[1], (*side)[3]) : QMargins();
}

// Relies on its caller for the open display. Class and process are compared first because they
// drop most foreign windows; a window with an owner or another stated type than normal is taken
// for a secondary window of the program.
bool X11Windows::isMainWindow(WindowId window, const QByteArray &windowClass, qint64 pid,
                              bool viewableOnly) const
{
    if (classOf(window) != windowClass || processOf(window) != pid)
        return false;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_display, window, &attributes) || attributes.override_redirect)
        return false;
    if (viewableOnly && attributes.map_state != IsViewable)
        return false;
    return transientFor(window) == 0 && isNormalWindow(window);
}

bool X11Windows::exists(WindowId window) const
{
    if (!m_display || window == 0)
        return false;
    ErrorTrap trap(m_display);
    XWindowAttributes attributes{};
    return XGetWindowAttributes(m_display, window, &attributes) != 0 && !trap.failed();
}

// The number is what the window's own program wrote into the property; 0 means that there is none
// or that the window is gone.
qint64 X11Windows::processOf(WindowId window) const
{
    if (!m_display || window == 0)
        return 0;
    ErrorTrap trap(m_display);
    const std::vector<unsigned long> pid = longProperty(m_display, window, m_atoms->netWmPid, XA_CARDINAL);
    return pid.empty() ? 0 : static_cast<qint64>(pid.front());
}

QByteArray X11Windows::classOf(WindowId window) const
{
    if (!m_display || window == 0)
        return {};
    ErrorTrap trap(m_display);
    XClassHint hint{};
    QByteArray result;
    if (XGetClassHint(m_display, window, &hint)) {
        if (hint.res_class)
            result = hint.res_class;
        // Xlib allocates both strings, and the class has been copied into the result by now.
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return result;
}

WindowId X11Windows::parentOf(WindowId window) const
{
    if (!m_display || window == 0)
        return 0;
    ErrorTrap trap(m_display);
    Window rootReturn = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    const Status ok = XQueryTree(m_display, window, &rootReturn, &parent, &children, &count);
    if (children)
        XFree(children);
    // The root's parent is also 0, so the result does not tell the root from a window that is
    // gone. isInside stops on either.
    return ok && !trap.failed() ? parent : 0;
}

QPoint X11Windows::screenPosition(WindowId window) const
{
    if (!m_display || window == 0)
        return {};
    ErrorTrap trap(m_display);
    int x = 0;
    int y = 0;
    Window child = 0;
    // Translates the window's inner corner, so neither its border nor a manager's frame is
    // included.
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
    return {x, y};
}

bool X11Windows::isManaged(WindowId window) const
{
    if (!m_display || window == 0)
        return false;
    ErrorTrap trap(m_display);
    // The window manager writes WM_STATE, whose type has the same name as the property. An
    // iconified window is still managed; one without the property, or marked withdrawn, is not.
    const std::vector<unsigned long> state =
        longProperty(m_display, window, m_atoms->wmState, m_atoms->wmState);
    return !state.empty() && state.front() != WithdrawnState;
}

bool X11Windows::isShown(WindowId window) const
{
    if (!m_display || window == 0)
        return false;
    ErrorTrap trap(m_display);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_display, window, &attributes) || trap.failed())
        return false;
    if (attributes.map_state != IsUnmapped)
        return true;
    // A manager unmaps a window it iconifies, so an unmapped window still counts as shown when its
    // state says iconic.
    const std::vector<unsigned long> state =
        longProperty(m_display, window, m_atoms->wmState, m_atoms->wmState);
    return !state.empty() && state.front() == IconicState;
}

// Stricter than isShown: the window and all its ancestors must be mapped. A mapped window docked
// in a hidden host is shown but not viewable.
bool X11Windows::isViewable(WindowId window) const
{
    if (!m_display || window == 0)
        return false;
    ErrorTrap trap(m_display);
    XWindowAttributes attributes{};
    return XGetWindowAttributes(m_display, window, &attributes) && !trap.failed() &&
           attributes.map_state == IsViewable;
}

void X11Windows::withdraw(WindowId window) const
{
    if (!m_display || window == 0)
        return;
    ErrorTrap trap(m_display);
    // Besides unmapping, this sends the root an unmap notice, which makes a manager let go even of
    // an iconified window that is unmapped already. The manager acts in its own time; isManaged
    // tells whether it still holds the window.
    XWithdrawWindow(m_display, window, DefaultScreen(m_display));
}

bool X11Windows::dock(WindowId window, WindowId parent, QPoint position) const
{
    // Through the connection that created the host window: the save-set brings a window back
    // to the desktop only from below windows of the client whose save-set holds it.
    xcb_connection_t *connection = m_qtConnection;
    if (!connection || window == 0 || parent == 0)
        return false;
    const auto child = static_cast<xcb_window_t>(window);
    // The save-set comes first, so that there is no moment at which the window lies in the host
    // unprotected: if the launcher ended then, it would be destroyed with the host. Mapping comes
    // last, so the window appears at its place. Each step is checked and a refusal skips the rest.
    // Positions are 16-bit in X.
    if (!succeeded(connection, xcb_change_save_set_checked(connection, XCB_SET_MODE_INSERT, child)) ||
        !succeeded(connection, xcb_reparent_window_checked(
                                   connection, child, static_cast<xcb_window_t>(parent),
                                   static_cast<int16_t>(position.x()), static_cast<int16_t>(position.y()))) ||
        !succeeded(connection, xcb_map_window_checked(connection, child)))
        return false;
    // The server tells the window its place relative to the new parent only; the program needs the
    // place on the screen for its menus and dialogs.
    announcePosition(window);
    return true;
}

// A program learns nothing from the server when a window around its own moves, so the screen
// position is sent to it as a made-up configure event, the way window managers do.
void X11Windows::announcePosition(WindowId window) const
{
    if (!m_display || window == 0)
        return;
    // Where the window is once the moves the application has just asked for (a frame dragged,
    // the host scrolled) are done: its connection's requests are through first.
    if (m_qtConnection)
        std::free(xcb_get_input_focus_reply(m_qtConnection, xcb_get_input_focus(m_qtConnection), nullptr));
    ErrorTrap trap(m_display);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_display, window, &attributes))
        return;
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(m_display, window, attributes.root, 0, 0, &x, &y, &child);
    XEvent event{};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.display = m_display;
    event.xconfigure.event = window;
    event.xconfigure.window = window;
    // The translated point lies inside the border, while the event names the outer corner. An
    // inner corner at x 301 with a border of 1 is announced as 300.
    event.xconfigure.x = x - attributes.border_width;
    event.xconfigure.y = y - attributes.border_width;
    event.xconfigure.width = attributes.width;
    event.xconfigure.height = attributes.height;
    event.xconfigure.border_width = attributes.border_width;
    event.xconfigure.above = 0;
    event.xconfigure.override_redirect = False;
    // Goes to every client that selected structure events on the window. If watch() was called for
    // it, the launcher gets the event back as a Configured report, so answering each of those with
    // an announcement would never end.
    XSendEvent(m_display, window, False, StructureNotifyMask, &event);
}

// The argument is the time for a close and the number for a ping. The window in the third item is
// what a ping's answer is matched by.
bool X11Windows::sendProtocol(WindowId window, unsigned long protocol, unsigned long argument) const
{
    if (!m_display || window == 0)
        return false;
    ErrorTrap trap(m_display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = m_atoms->wmProtocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(protocol);
    event.xclient.data.l[1] = static_cast<long>(argument);
    event.xclient.data.l[2] = static_cast<long>(window);
    // With an empty mask the event goes to the client that created the window, whatever it has
    // selected. True as a result says that the window was there, not that its program has reacted.
    XSendEvent(m_display, window, False, NoEventMask, &event);
    return !trap.failed();
}

bool X11Windows::requestClose(WindowId window) const
{
    return m_atoms && sendProtocol(window, m_atoms->wmDeleteWindow, CurrentTime);
}

// Numbers run from 1 to 0xFFFFFFFF and start over: 0 gives 1, 0xFFFFFFFE gives 0xFFFFFFFF, and
// 0xFFFFFFFF leaves remainder 0 and gives 1 again. The answer comes later as a PingAnswered event
// with the same number.
unsigned long X11Windows::ping(WindowId window)
{
    if (!m_atoms)
        return 0;
    // The number goes out and comes back as a 32-bit item; 0 is none.
    m_lastPing = m_lastPing % 0xFFFFFFFFUL + 1;
    return sendProtocol(window, m_atoms->netWmPing, m_lastPing) ? m_lastPing : 0;
}

// Sees the events of Qt's connection before Qt does; returning true keeps an event from Qt. A
// destroyed window is forgotten first, then the root's reports about its children are taken out,
// and the rest is sorted by type.
class X11Windows::EventFilter : public QAbstractNativeEventFilter
{
public:
    EventFilter(const Atoms &atoms, xcb_connection_t *connection,
                std::function<void(const WindowEvent &)> handler, std::function<bool(WindowId)> keyboard)
        : m_atoms(atoms), m_connection(connection), m_handler(std::move(handler)),
          m_keyboard(std::move(keyboard))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~EventFilter() override
    {
        // The application object may be gone already when the filter is destroyed.
        if (auto *app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t" || !message)
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // Clears the bit that marks a sent event, so that 0x96, a sent configure notice, is
        // handled as 0x16, a generated one.
        const uint8_t type = event->response_type & 0x7f;
        // Must come before aboutTopLevel, which ends the handling for windows directly below the
        // root.
        if (type == XCB_DESTROY_NOTIFY)
            forget(static_cast<const xcb_destroy_notify_event_t *>(message)->window);
        if (aboutTopLevel(type, message))
            return true;
        // A window manager's report (sent, not generated) has the top bit of the type set.
        switch (type) {
        case XCB_BUTTON_PRESS: {
            const auto *e = static_cast<const xcb_button_press_event_t *>(message);
            // Only presses caught by a grab made in grabClicks are replayed; others go on to Qt.
            if (!m_grabbed.contains(e->event))
                break;
            // The pointer stays frozen until the replay below, so the handler can bring the window
            // forward before the click arrives, but a slow handler holds up the user's pointer.
            m_handler({WindowEvent::Kind::Pressed, e->event, {}});
            // The click goes on to the window it was meant for.
            xcb_allow_events(m_connection, XCB_ALLOW_REPLAY_POINTER, e->time);
            // Left in the output buffer, the replay would not reach the server and the pointer
            // would stay frozen.
            xcb_flush(m_connection);
            return true;
        }
        case XCB_FOCUS_IN: return keyboardIn(static_cast<const xcb_focus_in_event_t *>(message));
        case XCB_CONFIGURE_NOTIFY:
            reportOwn<xcb_configure_notify_event_t>(message, WindowEvent::Kind::Configured);
            break;
        case XCB_DESTROY_NOTIFY:
            reportOwn<xcb_destroy_notify_event_t>(message, WindowEvent::Kind::Destroyed);
            break;
        case XCB_MAP_NOTIFY: reportOwn<xcb_map_notify_event_t>(message, WindowEvent::Kind::Mapped); break;
        case XCB_UNMAP_NOTIFY:
            reportOwn<xcb_unmap_notify_event_t>(message, WindowEvent::Kind::Unmapped);
            break;
        case XCB_CLIENT_MESSAGE: {
            // A ping sent back: to the root window, with the pinged window and the ping's number.
            const auto *e = static_cast<const xcb_client_message_event_t *>(message);
            // A ping from a window manager to one of the launcher's own windows names that window
            // instead of the root, and is left for Qt to answer. Answers sent to the root arrive
            // through the selection made by watchTopLevels.
            if (e->window == m_atoms.root && e->format == 32 && e->type == m_atoms.wmProtocols &&
                e->data.data32[0] == m_atoms.netWmPing)
                m_handler({WindowEvent::Kind::PingAnswered, e->data.data32[2], {}, e->data.data32[1]});
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto *e = static_cast<const xcb_property_notify_event_t *>(message);
            // Reported for any window whose property changes Qt's connection has selected, which
            // can include the launcher's own.
            if (e->atom == m_atoms.netWmName || e->atom == XA_WM_NAME)
                m_handler({WindowEvent::Kind::Retitled, e->window, {}});
            else if (e->atom == XA_WM_TRANSIENT_FOR)
                m_handler({WindowEvent::Kind::OwnerChanged, e->window, {}});
            else if (e->atom == m_atoms.focusedControl)
                m_handler({WindowEvent::Kind::FocusedControlMoved, e->window, {}});
            else if (e->window == m_atoms.root && e->atom == m_atoms.netClientList)
                m_handler({WindowEvent::Kind::TopLevelsChanged, e->window, {}});
            break;
        }
        default: break;
        }
        return false;
    }

    // The windows whose clicks are grabbed (and those whose grab was refused), and those of other
    // programs whose keyboard is watched.
    std::set<xcb_window_t> m_grabbed;
    std::set<xcb_window_t> m_grabRefused;
    std::set<xcb_window_t> m_keyboardWatched;

private:
    // The server may give the number of a destroyed window to a new one, which would otherwise
    // pass for grabbed, refused or watched already.
    void forget(xcb_window_t gone)
    {
        m_grabbed.erase(gone);
        m_grabRefused.erase(gone);
        m_keyboardWatched.erase(gone);
    }

    // The keyboard came to a window of this application, or to one of another program whose
    // keyboard is watched: whether the event is kept from Qt.
    bool keyboardIn(const xcb_focus_in_event_t *e)
    {
        // Leaves out the focus changes that a keyboard grab causes when it starts or ends, as they
        // are no real move of the keyboard.
        const bool given = e->mode == XCB_NOTIFY_MODE_NORMAL || e->mode == XCB_NOTIFY_MODE_WHILE_GRABBED;
        // With these details the window is only passed through: the keyboard goes to a window
        // somewhere inside it.
        const bool through =
            e->detail == XCB_NOTIFY_DETAIL_VIRTUAL || e->detail == XCB_NOTIFY_DETAIL_NONLINEAR_VIRTUAL;
        // With these details the window itself has the keyboard, coming from an ancestor, from a
        // window inside it, or from elsewhere.
        const bool taken = e->detail == XCB_NOTIFY_DETAIL_ANCESTOR ||
                           e->detail == XCB_NOTIFY_DETAIL_INFERIOR ||
                           e->detail == XCB_NOTIFY_DETAIL_NONLINEAR;
        if (m_keyboardWatched.contains(e->event)) {
            // A window of another program: nothing of Qt's.
            if (given && taken)
                m_handler({WindowEvent::Kind::KeyboardIn, e->event, {}});
            return true;
        }
        if (!m_keyboard)
            return false;
        // The keyboard on its way to a window inside this one (a docked window): not this window's,
        // nor the application's, though Qt would take it for its own. So also when a window manager
        // lets go of the keyboard it held for a key of its own (Alt+F4), which it tells the windows
        // the keyboard is in and those it lies in.
        if (through) {
            // A window whose clicks are grabbed holds or is a docked window, so the keyboard
            // arriving anywhere inside is reported for it.
            if (given && m_grabbed.contains(e->event))
                m_handler({WindowEvent::Kind::KeyboardIn, e->event, {}});
            return true;
        }
        // The handler is asked only about a real arrival at the window itself, and its true keeps
        // the event from Qt.
        return given && taken && m_keyboard(e->event);
    }

    // What the root window reports about its children (watchTopLevels): a window that comes,
    // goes or is taken by a window manager is told; all of these events are the launcher's
    // alone, and are kept from Qt, which takes a root window's configure event for a change of
    // screens.
    bool aboutTopLevel(uint8_t type, const void *message)
    {
        xcb_window_t parent = 0;
        xcb_window_t window = 0;
        switch (type) {
        case XCB_CREATE_NOTIFY: {
            // A create event has its own layout, with the parent where the others carry the window
            // told.
            const auto *e = static_cast<const xcb_create_notify_event_t *>(message);
            parent = e->parent;
            window = e->window;
            break;
        }
        case XCB_DESTROY_NOTIFY:
        case XCB_UNMAP_NOTIFY:
        case XCB_MAP_NOTIFY:
        case XCB_REPARENT_NOTIFY:
        case XCB_CONFIGURE_NOTIFY:
        case XCB_GRAVITY_NOTIFY:
        case XCB_CIRCULATE_NOTIFY: {
            // These events all begin with the window told and the window it happened to.
            const auto *e = static_cast<const xcb_destroy_notify_event_t *>(message);
            parent = e->event;
            window = e->window;
            break;
        }
        default: return false;
        }
        // A change of the root itself, such as a new screen size, stays with Qt. Events selected
        // on a window itself name that window as the one told, so they pass on to reportOwn.
        if (parent != m_atoms.root || window == m_atoms.root)
            return false;
        // Creating, moving and restacking are swallowed without a report: a created window is not
        // visible until it is mapped.
        if (type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY || type == XCB_REPARENT_NOTIFY ||
            type == XCB_DESTROY_NOTIFY)
            m_handler({WindowEvent::Kind::TopLevelsChanged, window, {}});
        return true;
    }

    // Reports what happened to a window itself (the same events also tell a parent about its
    // children).
    template <typename Event> void reportOwn(const void *message, WindowEvent::Kind kind)
    {
        const auto *e = static_cast<const Event *>(message);
        if (e->event != e->window)
            return;
        QSize size;
        // Only the configure event has a width and height, so the branch must be dropped at
        // compile time for the others, whose reports carry an invalid size.
        if constexpr (std::is_same_v<Event, xcb_configure_notify_event_t>)
            size = QSize(e->width, e->height);
        m_handler({kind, e->window, size});
    }

    // A reference, so X11Windows has to destroy the filter before the atoms.
    const Atoms &m_atoms;
    xcb_connection_t *m_connection;
    std::function<void(const WindowEvent &)> m_handler;
    std::function<bool(WindowId)> m_keyboard;
};

QString X11Windows::titleOf(WindowId window) const
{
    if (!m_display || window == 0)
        return {};
    ErrorTrap trap(m_display);
    // The UTF-8 name wins, since WM_NAME cannot hold every character; an empty one counts as
    // absent.
    const QByteArray utf8 = byteProperty(m_display, window, m_atoms->netWmName, m_atoms->utf8String);
    if (!utf8.isEmpty())
        return QString::fromUtf8(utf8);
    // WM_NAME of type STRING is Latin-1.
    return QString::fromLatin1(byteProperty(m_display, window, XA_WM_NAME, XA_STRING));
}

QSize X11Windows::sizeOf(WindowId window) const
{
    if (!m_display || window == 0)
        return {};
    ErrorTrap trap(m_display);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_display, window, &attributes))
        return {};
    // Border and frame are not included. A window that is gone gives an invalid size, which
    // pointerOnFrameOf relies on.
    return {attributes.width, attributes.height};
}

bool X11Windows::watch(WindowId window) const
{
    if (!m_qtConnection || window == 0)
        return false;
    // Sets the selection outright, unlike addEventMask. For a window that is also
    // keyboard-watched, this call therefore has to come first, or it would drop the focus events.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    return succeeded(m_qtConnection,
                     xcb_change_window_attributes_checked(m_qtConnection, static_cast<xcb_window_t>(window),
                                                          XCB_CW_EVENT_MASK, &mask));
}

// Adds property events to what is already selected, so it also suits a window for which Qt or
// another watch has its own selection.
bool X11Windows::watchOwner(WindowId window) const
{
    return m_qtConnection && window != 0 &&
           addEventMask(m_qtConnection, static_cast<xcb_window_t>(window), XCB_EVENT_MASK_PROPERTY_CHANGE);
}

bool X11Windows::watchKeyboard(WindowId window)
{
    if (!m_qtConnection || !m_filter || window == 0)
        return false;
    const auto watched = static_cast<xcb_window_t>(window);
    if (m_filter->m_keyboardWatched.contains(watched))
        return true;
    if (!addEventMask(m_qtConnection, watched, XCB_EVENT_MASK_FOCUS_CHANGE))
        return false;
    // Noted only once the server has agreed. From here on keyboardIn keeps the window's focus
    // events from Qt.
    m_filter->m_keyboardWatched.insert(watched);
    return true;
}

QRect X11Windows::focusedControl(WindowId window) const
{
    // A window is at most a few thousand pixels across.
    const auto place = m_atoms ? fourNumbers(window, m_atoms->focusedControl, 100000) : std::nullopt;
    // The four numbers are left, top, width and height. A null rectangle means that the window's
    // program has published none.
    return place ? QRect((*place)[0], (*place)[1], (*place)[2], (*place)[3]) : QRect();
}

// The substructure events feed aboutTopLevel, and the property events tell when a window manager
// changes its client list.
bool X11Windows::watchTopLevels() const
{
    // Asked again whenever it matters: Qt sets its own selection on the root window anew when the
    // screens change.
    return m_qtConnection && m_atoms &&
           addEventMask(m_qtConnection, static_cast<xcb_window_t>(m_atoms->root),
                        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
}

bool X11Windows::grabClicks(WindowId window)
{
    if (!m_qtConnection || !m_filter || window == 0)
        return false;
    // A synchronous grab: the pointer waits until the press has been seen here, then the click
    // is replayed to the window under the pointer.
    const auto grabWindow = static_cast<xcb_window_t>(window);
    if (m_filter->m_grabbed.contains(grabWindow))
        return true;
    // A window manager that grabs the clicks of the windows it frames keeps them (it gives the window
    // clicked the keys itself): asked once.
    if (m_filter->m_grabRefused.contains(grabWindow))
        return false;
    // The server refuses this when another client already holds such a grab on the window. Only
    // the pointer is frozen by a press; the keyboard goes on.
    if (!succeeded(m_qtConnection,
                   xcb_grab_button_checked(m_qtConnection, 0, grabWindow, XCB_EVENT_MASK_BUTTON_PRESS,
                                           XCB_GRAB_MODE_SYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                                           XCB_BUTTON_INDEX_ANY, XCB_MOD_MASK_ANY))) {
        m_filter->m_grabRefused.insert(grabWindow);
        return false;
    }
    // The filter replays presses only for windows in this set, so a granted grab must be entered
    // here or its first click would leave the pointer frozen.
    m_filter->m_grabbed.insert(grabWindow);
    return true;
}

// An empty handler just removes the filter. A new filter starts with empty sets and knows no
// earlier grabs or keyboard watches, so those are to be made after this call; without a filter,
// grabClicks and watchKeyboard return false.
void X11Windows::setEventHandler(std::function<void(const WindowEvent &)> handler)
{
    m_filter.reset();
    if (m_atoms && handler && QCoreApplication::instance())
        m_filter =
            std::make_unique<EventFilter>(*m_atoms, m_qtConnection, std::move(handler), m_keyboardHandler);
}

void X11Windows::setKeyboardHandler(std::function<bool(WindowId window)> handler)
{
    // The filter gets its own copy when it is created, so a handler set here takes effect with the
    // next setEventHandler.
    m_keyboardHandler = std::move(handler);
}

} // namespace launcher
