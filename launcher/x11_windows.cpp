#include "x11_windows.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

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

struct X11Windows::Atoms
{
    Atom netWmPid;
    Atom netClientList;
    Atom netWmWindowType;
    Atom netWmWindowTypeNormal;
    Atom wmState;
    Atom wmProtocols;
    Atom wmDeleteWindow;
    Atom netWmName;
    Atom utf8String;
};

namespace {

// Counts the errors the server reports while a trap is set. Windows of other programs may vanish
// between two requests; Xlib's default handler would end the launcher for that.
int g_errorCount = 0;

int countError(Display *, XErrorEvent *)
{
    ++g_errorCount;
    return 0;
}

class ErrorTrap
{
public:
    explicit ErrorTrap(Display *display) : m_display(display)
    {
        XSync(m_display, False);
        m_before = g_errorCount;
        m_previous = XSetErrorHandler(countError);
    }
    ~ErrorTrap()
    {
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
    }
    ErrorTrap(const ErrorTrap &) = delete;
    ErrorTrap &operator=(const ErrorTrap &) = delete;

    bool failed()
    {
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
    if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actualType, &format, &count,
                           &after, &data) == Success &&
        data && format == 32 && actualType == type) {
        // Xlib hands 32-bit items over as longs.
        const auto *items = reinterpret_cast<const unsigned long *>(data);
        values.assign(items, items + count);
    }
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
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType, &format, &count,
                           &after, &data) == Success &&
        data && format == 8 && actualType == type)
        value = QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(count));
    if (data)
        XFree(data);
    return value;
}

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

QNativeInterface::QX11Application *qtX11()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    return app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

QByteArray displayName()
{
    if (auto *x11 = qtX11()) {
        if (Display *qtDisplay = x11->display())
            return QByteArray(DisplayString(qtDisplay));
    }
    return {};
}

bool succeeded(xcb_connection_t *connection, xcb_void_cookie_t cookie)
{
    xcb_generic_error_t *error = xcb_request_check(connection, cookie);
    const bool ok = error == nullptr;
    std::free(error);
    return ok;
}

} // namespace

X11Windows::X11Windows()
{
    if (auto *x11 = qtX11())
        m_qtConnection = x11->connection();
    const QByteArray name = displayName();
    m_display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!m_display)
        return;
    m_atoms = new Atoms{
        XInternAtom(m_display, "_NET_WM_PID", False),
        XInternAtom(m_display, "_NET_CLIENT_LIST", False),
        XInternAtom(m_display, "_NET_WM_WINDOW_TYPE", False),
        XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_NORMAL", False),
        XInternAtom(m_display, "WM_STATE", False),
        XInternAtom(m_display, "WM_PROTOCOLS", False),
        XInternAtom(m_display, "WM_DELETE_WINDOW", False),
        XInternAtom(m_display, "_NET_WM_NAME", False),
        XInternAtom(m_display, "UTF8_STRING", False),
    };
}

X11Windows::~X11Windows()
{
    m_filter.reset();
    delete m_atoms;
    if (m_display)
        XCloseDisplay(m_display);
}

WindowId X11Windows::root() const
{
    return m_display ? DefaultRootWindow(m_display) : 0;
}

WindowId X11Windows::findMainWindow(const QByteArray &windowClass, qint64 pid, bool viewableOnly) const
{
    if (!m_display || pid <= 0)
        return 0;
    ErrorTrap trap(m_display);
    const Window rootWindow = DefaultRootWindow(m_display);
    // Without a window manager the main windows are the root's children; with one they sit in
    // its frames, and the manager lists them in _NET_CLIENT_LIST.
    std::vector<Window> candidates = childrenOf(m_display, rootWindow);
    const std::vector<unsigned long> managed =
        longProperty(m_display, rootWindow, m_atoms->netClientList, XA_WINDOW);
    candidates.insert(candidates.end(), managed.begin(), managed.end());
    std::set<Window> seen;
    for (Window candidate : candidates) {
        if (!seen.insert(candidate).second)
            continue;
        if (isMainWindow(candidate, windowClass, pid, viewableOnly))
            return candidate;
    }
    return 0;
}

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
    Window transientFor = 0;
    if (XGetTransientForHint(m_display, window, &transientFor) && transientFor != 0)
        return false;
    const std::vector<unsigned long> types =
        longProperty(m_display, window, m_atoms->netWmWindowType, XA_ATOM);
    return types.empty() || types.front() == m_atoms->netWmWindowTypeNormal;
}

bool X11Windows::exists(WindowId window) const
{
    if (!m_display || window == 0)
        return false;
    ErrorTrap trap(m_display);
    XWindowAttributes attributes{};
    return XGetWindowAttributes(m_display, window, &attributes) != 0 && !trap.failed();
}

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
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
    return {x, y};
}

bool X11Windows::isManaged(WindowId window) const
{
    if (!m_display || window == 0)
        return false;
    ErrorTrap trap(m_display);
    const std::vector<unsigned long> state =
        longProperty(m_display, window, m_atoms->wmState, m_atoms->wmState);
    return !state.empty() && state.front() != WithdrawnState;
}

void X11Windows::withdraw(WindowId window) const
{
    if (!m_display || window == 0)
        return;
    ErrorTrap trap(m_display);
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
    if (!succeeded(connection, xcb_change_save_set_checked(connection, XCB_SET_MODE_INSERT, child)) ||
        !succeeded(connection, xcb_reparent_window_checked(
                                   connection, child, static_cast<xcb_window_t>(parent),
                                   static_cast<int16_t>(position.x()), static_cast<int16_t>(position.y()))) ||
        !succeeded(connection, xcb_map_window_checked(connection, child)))
        return false;
    announcePosition(window);
    return true;
}

void X11Windows::announcePosition(WindowId window) const
{
    if (!m_display || window == 0)
        return;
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
    event.xconfigure.x = x - attributes.border_width;
    event.xconfigure.y = y - attributes.border_width;
    event.xconfigure.width = attributes.width;
    event.xconfigure.height = attributes.height;
    event.xconfigure.border_width = attributes.border_width;
    event.xconfigure.above = 0;
    event.xconfigure.override_redirect = False;
    XSendEvent(m_display, window, False, StructureNotifyMask, &event);
}

bool X11Windows::requestClose(WindowId window) const
{
    if (!m_display || window == 0)
        return false;
    ErrorTrap trap(m_display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = m_atoms->wmProtocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(m_atoms->wmDeleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, window, False, NoEventMask, &event);
    return !trap.failed();
}

class X11Windows::EventFilter : public QAbstractNativeEventFilter
{
public:
    EventFilter(const Atoms &atoms, std::function<void(const WindowEvent &)> handler)
        : m_atoms(atoms), m_handler(std::move(handler))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~EventFilter() override
    {
        if (auto *app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t" || !message)
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // A window manager's report (sent, not generated) has the top bit of the type set.
        switch (event->response_type & 0x7f) {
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
        case XCB_PROPERTY_NOTIFY: {
            const auto *e = static_cast<const xcb_property_notify_event_t *>(message);
            if (e->atom == m_atoms.netWmName || e->atom == XA_WM_NAME)
                m_handler({WindowEvent::Kind::Retitled, e->window, {}});
            break;
        }
        default: break;
        }
        return false;
    }

private:
    // Reports what happened to a window itself (the same events also tell a parent about its
    // children).
    template <typename Event> void reportOwn(const void *message, WindowEvent::Kind kind)
    {
        const auto *e = static_cast<const Event *>(message);
        if (e->event != e->window)
            return;
        QSize size;
        if constexpr (std::is_same_v<Event, xcb_configure_notify_event_t>)
            size = QSize(e->width, e->height);
        m_handler({kind, e->window, size});
    }

    const Atoms &m_atoms;
    std::function<void(const WindowEvent &)> m_handler;
};

QString X11Windows::titleOf(WindowId window) const
{
    if (!m_display || window == 0)
        return {};
    ErrorTrap trap(m_display);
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
    return {attributes.width, attributes.height};
}

bool X11Windows::watch(WindowId window) const
{
    if (!m_qtConnection || window == 0)
        return false;
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    return succeeded(m_qtConnection,
                     xcb_change_window_attributes_checked(m_qtConnection, static_cast<xcb_window_t>(window),
                                                          XCB_CW_EVENT_MASK, &mask));
}

void X11Windows::setEventHandler(std::function<void(const WindowEvent &)> handler)
{
    m_filter.reset();
    if (m_atoms && handler && QCoreApplication::instance())
        m_filter = std::make_unique<EventFilter>(*m_atoms, std::move(handler));
}

} // namespace launcher
