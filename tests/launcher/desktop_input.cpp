/*
 * Plays the part of a user and of a window manager's client on an X display, for tests that need
 * real key presses, clicks and window requests. Each call opens a connection of its own, queues
 * its events, waits with XSync until the server has handled them and closes the connection again.
 * Without a display the calls do nothing, or return an empty list, 0 or false. Only the held
 * Alt+F4 carries state from one call to the next.
 */
#include "desktop_input.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <poll.h>

namespace {

// Owns one display connection for the length of a scope. The display is null if it could not be
// opened, so users test it before the first request.
struct Connection
{
    Connection() : display(XOpenDisplay(nullptr)) {}
    ~Connection()
    {
        if (display)
            XCloseDisplay(display);
    }
    // A copy would close the same display twice.
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    Display *display;
};

// A list of windows the window manager keeps on the root window.
std::vector<unsigned long> rootWindowList(const char *property)
{
    Connection x;
    std::vector<unsigned long> result;
    if (!x.display)
        return result;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    // Reads at most 4096 entries, and only if the property holds windows; otherwise the list stays
    // empty.
    if (XGetWindowProperty(x.display, DefaultRootWindow(x.display), XInternAtom(x.display, property, False),
                           0, 4096, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        // Xlib hands over 32-bit properties as an array of C longs, which are 64 bits wide on many
        // systems, so the data must not be read as 32-bit integers.
        const auto *windows = reinterpret_cast<const unsigned long *>(data);
        result.assign(windows, windows + count);
    }
    if (data)
        XFree(data);
    return result;
}

// Only queues the press and the release; the caller has to sync. A key code carries no Shift, so a
// symbol on a key's shifted level comes out as the plain one unless Shift is held.
void tapKey(Display *display, KeySym key)
{
    const KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
}

// A key tapped while a modifier key is held.
void tapWithModifier(KeySym modifier, KeySym key)
{
    Connection x;
    if (!x.display)
        return;
    const KeyCode held = XKeysymToKeycode(x.display, modifier);
    XTestFakeKeyEvent(x.display, held, True, CurrentTime);
    tapKey(x.display, key);
    // Let go last, or the modifier would stay down for whatever the tests type next.
    XTestFakeKeyEvent(x.display, held, False, CurrentTime);
    XSync(x.display, False);
}

} // namespace

void typeText(const QString &text)
{
    Connection x;
    if (!x.display)
        return;
    // Lower-case letters and digits are their own key symbols.
    for (QChar c : text)
        tapKey(x.display, c == QLatin1Char('.')    ? XK_period
                          : c == QLatin1Char('\n') ? XK_Return
                                                   : KeySym(c.unicode()));
    XSync(x.display, False);
}

void pressReturn()
{
    pressKey(XK_Return);
}

void pressKey(unsigned long keySym)
{
    Connection x;
    if (!x.display)
        return;
    tapKey(x.display, KeySym(keySym));
    XSync(x.display, False);
}

void pressKeyWithShift(unsigned long keySym)
{
    tapWithModifier(XK_Shift_L, KeySym(keySym));
}

void typeWithControl(char letter)
{
    tapWithModifier(XK_Control_L, KeySym(letter));
}

void pressAltF4()
{
    tapWithModifier(XK_Alt_L, XK_F4);
}

namespace {

// Whether the display repeated keys before Alt+F4 was held (the test displays do not).
bool repeatedBeforeHold = false;

// Alt and F4 pressed (Alt first), or let go (F4 first). Held, the keys do not repeat: a repeated
// Alt+F4 would close one window after another. Let go, the display repeats keys as it did before.
void altF4(bool down)
{
    Connection x;
    if (!x.display)
        return;
    const KeyCode alt = XKeysymToKeycode(x.display, XK_Alt_L);
    const KeyCode f4 = XKeysymToKeycode(x.display, XK_F4);
    if (down) {
        // The setting is read before repeat is switched off, and kept for the release, which runs
        // on another connection. Each hold needs its release before the next hold, or "off" would
        // be remembered as the former setting.
        XKeyboardState state{};
        XGetKeyboardControl(x.display, &state);
        repeatedBeforeHold = state.global_auto_repeat == AutoRepeatModeOn;
        XAutoRepeatOff(x.display);
    }
    XTestFakeKeyEvent(x.display, down ? alt : f4, down ? True : False, CurrentTime);
    XTestFakeKeyEvent(x.display, down ? f4 : alt, down ? True : False, CurrentTime);
    if (!down && repeatedBeforeHold)
        XAutoRepeatOn(x.display);
    XSync(x.display, False);
}

} // namespace

// The keys stay down after the call returns, until releaseAltF4().
void holdAltF4()
{
    altF4(true);
}

void releaseAltF4()
{
    altF4(false);
}

// The requests go out in one batch on one connection, without waiting for a window to close before
// asking the next.
void requestCloseTogether(const std::vector<unsigned long> &windows)
{
    Connection x;
    if (!x.display)
        return;
    const Atom protocols = XInternAtom(x.display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(x.display, "WM_DELETE_WINDOW", False);
    for (const unsigned long window : windows) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(deleteWindow);
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the message goes to the client that created the window.
        XSendEvent(x.display, window, False, NoEventMask, &event);
    }
    XFlush(x.display);
    XSync(x.display, False);
}

void clickAt(QPoint screen)
{
    Connection x;
    if (!x.display)
        return;
    // The pointer has to move first, since a button press happens wherever the pointer is.
    XTestFakeMotionEvent(x.display, DefaultScreen(x.display), screen.x(), screen.y(), CurrentTime);
    XTestFakeButtonEvent(x.display, Button1, True, CurrentTime);
    XTestFakeButtonEvent(x.display, Button1, False, CurrentTime);
    XSync(x.display, False);
}

void movePointerTo(QPoint screen)
{
    Connection x;
    if (!x.display)
        return;
    XTestFakeMotionEvent(x.display, DefaultScreen(x.display), screen.x(), screen.y(), CurrentTime);
    XSync(x.display, False);
}

// Ordered from the bottom up, so the topmost window is last.
std::vector<unsigned long> clientStacking()
{
    return rootWindowList("_NET_CLIENT_LIST_STACKING");
}

std::vector<unsigned long> childrenOf(unsigned long window)
{
    Connection x;
    std::vector<unsigned long> result;
    if (!x.display)
        return result;
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(x.display, window, &root, &parent, &children, &count) && children)
        result.assign(children, children + count);
    if (children)
        XFree(children);
    return result;
}

unsigned long activeWindow()
{
    const std::vector<unsigned long> active = rootWindowList("_NET_ACTIVE_WINDOW");
    // 0 stands for no active window, and also for a property that could not be read.
    return active.empty() ? 0 : active.front();
}

namespace {

// The X server's time of now: that of a change to a property of a window of one's own.
Time timeOfNow(Display *display, Window own)
{
    const Atom stamp = XInternAtom(display, "_KXSUITE_TEST_STAMP", False);
    const unsigned char nothing = 0;
    // Writing no bytes still counts as a change, so the server reports it with its time.
    XChangeProperty(display, own, stamp, XA_STRING, 8, PropModeReplace, &nothing, 0);
    XEvent event{};
    // Blocks until the event comes, so the window must have been created with PropertyChangeMask.
    XWindowEvent(display, own, PropertyChangeMask, &event);
    return event.xproperty.time;
}

} // namespace

bool askWindowManagerToActivate(unsigned long window)
{
    Connection x;
    if (!x.display)
        return false;
    const Window root = DefaultRootWindow(x.display);
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    // Never mapped, so it does not disturb the stacking or the focus under test.
    const Window own = XCreateWindow(x.display, root, 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
                                     CopyFromParent, CWEventMask, &attributes);
    const auto send = [&](Window about, const char *type, long first, long second) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = about;
        event.xclient.message_type = XInternAtom(x.display, type, False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = first;
        event.xclient.data.l[1] = second;
        // Sent to the root window with the masks a window manager listens on, not to the window it
        // is about.
        XSendEvent(x.display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    };
    // The 1 marks the request as coming from an application. The fresh time keeps it from looking
    // older than the user's last action.
    send(window, "_NET_ACTIVE_WINDOW", 1, static_cast<long>(timeOfNow(x.display, own)));
    // A window manager takes its requests in turn: once it has told an unmapped window of one's own
    // the frame it would give it, it has handled the request before.
    const Atom extents = XInternAtom(x.display, "_NET_FRAME_EXTENTS", False);
    send(own, "_NET_REQUEST_FRAME_EXTENTS", 0, 0);
    XFlush(x.display);
    bool answered = false;
    // Unanswered for half a minute: no window manager that answers.
    pollfd connection{ConnectionNumber(x.display), POLLIN, 0};
    // XPending comes first because events may already be in Xlib's queue, where poll() on the
    // socket would not see them. The 30 seconds start anew after each unrelated event.
    while (!answered && (XPending(x.display) > 0 || poll(&connection, 1, 30000) > 0)) {
        while (XPending(x.display) > 0 && !answered) {
            XEvent event{};
            XNextEvent(x.display, &event);
            answered = event.type == PropertyNotify && event.xproperty.atom == extents;
        }
    }
    XDestroyWindow(x.display, own);
    XSync(x.display, False);
    // True means that the request was handled, not that the window became active; activeWindow()
    // tells that.
    return answered;
}
