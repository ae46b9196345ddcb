#include "window_focus.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// A window manager announces itself on the root window (_NET_SUPPORTING_WM_CHECK) with a window
// of its own that exists while it runs.
bool windowManagerRuns(xcb_connection_t *c, xcb_window_t root)
{
    static const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t check = atom->atom;
    std::free(atom);
    if (check == XCB_ATOM_NONE)
        return false;
    xcb_get_property_reply_t *property =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t announced = XCB_WINDOW_NONE;
    if (property && property->format == 32 && xcb_get_property_value_length(property) >= 4)
        std::memcpy(&announced, xcb_get_property_value(property), sizeof announced);
    std::free(property);
    if (announced == XCB_WINDOW_NONE)
        return false;
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, announced), nullptr);
    const bool runs = attributes != nullptr;
    std::free(attributes);
    return runs;
}

xcb_atom_t atomNamed(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

xcb_window_t rootOf(xcb_connection_t *c)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    return screens.rem > 0 ? screens.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

// The window that has the keyboard: XCB_NONE, the root window or PointerRoot when none of the
// programs' windows has it (the keys go by the pointer, or nowhere).
xcb_window_t keyboardWindow(xcb_connection_t *c)
{
    xcb_get_input_focus_reply_t *reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t focus = reply ? reply->focus : xcb_window_t{XCB_NONE};
    std::free(reply);
    return focus;
}

bool nowhere(xcb_connection_t *c, xcb_window_t focus)
{
    return focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus == rootOf(c);
}

// A window of this program (its windows' own; none of theirs has windows of its own inside).
bool ours(xcb_window_t window)
{
    const QWindowList windows = QGuiApplication::allWindows();
    for (const QWindow *w : windows) {
        if (w->handle() && static_cast<xcb_window_t>(w->winId()) == window)
            return true;
    }
    return false;
}

// Whether the keyboard is in a window of another program.
bool elsewhere(xcb_connection_t *c, xcb_window_t focus)
{
    return !nowhere(c, focus) && !ours(focus);
}

// Whether a window of the program lies inside another program's window: a window not on the
// desktop (its parent is not the root window) that no window manager frames (it has no WM_STATE,
// or a withdrawn one).
bool dockedElsewhere(xcb_connection_t *c)
{
    const xcb_window_t root = rootOf(c);
    const xcb_atom_t wmState = atomNamed(c, "WM_STATE");
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget *window : windows) {
        if (!window->isVisible() || window->windowType() != Qt::Window || !window->windowHandle())
            continue;
        const auto id = static_cast<xcb_window_t>(window->winId());
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, id), nullptr);
        const xcb_window_t parent = tree ? tree->parent : xcb_window_t{XCB_NONE};
        std::free(tree);
        if (parent == XCB_NONE || parent == root)
            continue;
        xcb_get_property_reply_t *state =
            xcb_get_property_reply(c, xcb_get_property(c, 0, id, wmState, wmState, 0, 1), nullptr);
        uint32_t value = 0; // WithdrawnState
        if (state && state->format == 32 && xcb_get_property_value_length(state) >= 4)
            std::memcpy(&value, xcb_get_property_value(state), sizeof value);
        std::free(state);
        if (value == 0)
            return true;
    }
    return false;
}

void giveKeyboard(xcb_connection_t *c, QWidget *window)
{
    if (!window->isVisible())
        return;
    // At the server's own time: later than whatever moved the keyboard before.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window->winId()),
                        XCB_CURRENT_TIME);
    xcb_flush(c);
}

// Waits for the window to be on the screen (exposed), once.
class OnceExposed : public QObject
{
public:
    OnceExposed(QWidget *window, xcb_connection_t *c)
        : QObject(window->windowHandle()), m_window(window), m_c(c)
    {
        window->windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && watched == parent() &&
            static_cast<QWindow *>(watched)->isExposed()) {
            if (m_window)
                giveKeyboard(m_c, m_window);
            deleteLater();
        } else if (event->type() == QEvent::Hide) {
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    xcb_connection_t *m_c;
};

// Whether a box takes the keyboard from a window manager: not while it waits for its program to be
// turned to (showWithoutKeyboard), as any window once it is turned to or has gone.
void takeKeyboardFromWindowManager(QWidget *box, bool takes)
{
    if (!box)
        return;
    box->overrideWindowFlags(box->windowFlags().setFlag(Qt::WindowDoesNotAcceptFocus, !takes));
    if (QWindow *window = box->windowHandle())
        window->setFlags(window->flags().setFlag(Qt::WindowDoesNotAcceptFocus, !takes));
}

// The boxes shown without the keyboard (showWithoutKeyboard), while they wait for their program to be
// turned to.
class WaitingBoxes : public QObject, public QAbstractNativeEventFilter
{
public:
    static WaitingBoxes &instance()
    {
        static WaitingBoxes boxes;
        return boxes;
    }

    void add(QWidget *box, xcb_connection_t *c, xcb_window_t keys)
    {
        if (m_boxes.isEmpty()) {
            qApp->installNativeEventFilter(this);
            qApp->installEventFilter(this);
        }
        m_c = c;
        m_boxes.append({box, static_cast<xcb_window_t>(box->winId()), keys});
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t" || !message || !m_c)
            return false;
        const auto type = static_cast<const xcb_generic_event_t *>(message)->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY) {
            keepKeyboardFromToolkit(static_cast<const xcb_map_notify_event_t *>(message)->window);
            return false;
        }
        if (type != XCB_FOCUS_IN)
            return false;
        const auto *e = static_cast<const xcb_focus_in_event_t *>(message);
        // The keys going by the pointer, or on their way to a window inside this one: not given.
        if (e->detail == XCB_NOTIFY_DETAIL_POINTER || e->detail == XCB_NOTIFY_DETAIL_POINTER_ROOT ||
            e->detail == XCB_NOTIFY_DETAIL_NONE || e->detail == XCB_NOTIFY_DETAIL_VIRTUAL ||
            e->detail == XCB_NOTIFY_DETAIL_NONLINEAR_VIRTUAL)
            return false;
        prune();
        for (const Box &box : std::as_const(m_boxes)) {
            if (box.window != e->event)
                continue;
            if (e->mode != XCB_NOTIFY_MODE_NORMAL) {
                // Reached by the window manager's keys (it holds the keyboard while it goes
                // through the windows; one that heeds that the box takes no keyboard from it passes
                // it by).
                turnedTo();
                return false;
            }
            // Given unasked (without a window manager the toolkit gives a modal box the keys as it
            // shows it; a window manager that does not heed that the box takes none may focus a
            // new window): straight back where the technician types, before the toolkit takes the
            // box for the active window. Where that window has gone, the box keeps them.
            xcb_generic_error_t *error = xcb_request_check(
                m_c, xcb_set_input_focus_checked(m_c, XCB_INPUT_FOCUS_PARENT, box.keys, XCB_CURRENT_TIME));
            if (error) {
                std::free(error);
                turnedTo();
                return false;
            }
            return true;
        }
        // Another window of the program takes the keyboard: the program is turned to.
        if ((e->mode == XCB_NOTIFY_MODE_NORMAL || e->mode == XCB_NOTIFY_MODE_WHILE_GRABBED) && ours(e->event))
            turnedTo();
        return false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::KeyPress && type != QEvent::KeyRelease &&
            type != QEvent::ShortcutOverride)
            return false;
        if (!watched->isWidgetType())
            return false;
        const QWidget *window = static_cast<QWidget *>(watched)->window();
        for (const Box &box : std::as_const(m_boxes)) {
            if (box.widget != window)
                continue;
            if (type != QEvent::MouseButtonPress)
                return true; // typed for the window that had the keys a moment ago
            // Clicked: it takes the keys, given now (one taken unasked a moment ago went back).
            const xcb_window_t clicked = box.window;
            turnedTo();
            if (m_c && keyboardWindow(m_c) != clicked) {
                xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_PARENT, clicked, XCB_CURRENT_TIME);
                xcb_flush(m_c);
            }
            return false;
        }
        return false;
    }

private:
    struct Box
    {
        QPointer<QWidget> widget;
        xcb_window_t window;
        xcb_window_t keys;
    };

    // A waiting box is on the screen. Without a window manager the toolkit gives a modal box the
    // keyboard itself now, asking with the time of the last event the program has seen: the
    // keyboard given once more where the technician types, at the server's time of now, has the
    // server drop that older request, so that no key typed meanwhile goes to the box. (Should the
    // two times be the same, the box has the keys for a moment, and they go straight back.)
    void keepKeyboardFromToolkit(xcb_window_t mapped)
    {
        for (const Box &box : std::as_const(m_boxes)) {
            if (box.window != mapped)
                continue;
            if (!windowManagerRuns(m_c, rootOf(m_c)) && keyboardWindow(m_c) == box.keys) {
                xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_PARENT, box.keys, XCB_CURRENT_TIME);
                xcb_flush(m_c);
            }
            return;
        }
    }

    void prune()
    {
        m_boxes.removeIf([](const Box &box) {
            if (box.widget && box.widget->isVisible())
                return false;
            takeKeyboardFromWindowManager(box.widget, true);
            return true;
        });
        if (m_boxes.isEmpty())
            stop();
    }
    void turnedTo()
    {
        for (const Box &box : std::as_const(m_boxes))
            takeKeyboardFromWindowManager(box.widget, true);
        m_boxes.clear();
        stop();
    }
    void stop()
    {
        if (qApp) {
            qApp->removeNativeEventFilter(this);
            qApp->removeEventFilter(this);
        }
    }

    QList<Box> m_boxes;
    xcb_connection_t *m_c = nullptr;
};

// Names the focused control on its window (kFocusedControlProperty) as the focus moves.
class FocusedControlNamer : public QObject
{
public:
    explicit FocusedControlNamer(xcb_connection_t *c)
        : QObject(qApp), m_c(c), m_atom(atomNamed(c, kFocusedControlProperty))
    {
        // A focus that moves within a window, or that comes to a window on another control than the
        // one named there last (back from a box, the program having moved it meanwhile): not the one
        // a window takes back as it is made active (the window clicked into where no control takes
        // the focus keeps where it shows).
        connect(qApp, &QApplication::focusChanged, this, [this](const QWidget *old, const QWidget *now) {
            if (now && ((old && old->window() == now->window()) || m_named.value(now->window()) != now))
                name(now);
        });
    }

private:
    void name(const QWidget *control)
    {
        if (!control || m_atom == XCB_ATOM_NONE)
            return;
        const QWidget *window = control->window();
        if (!window->windowHandle() || !window->isVisible())
            return;
        // The part of it in view in its window (a control in a scrolled part is partly hidden).
        QRect part = control->visibleRegion().boundingRect();
        if (part.isEmpty())
            part = control->rect();
        part.moveTopLeft(control->mapTo(window, part.topLeft()));
        part &= window->rect();
        if (part.isEmpty())
            return;
        const std::array<uint32_t, 4> items{static_cast<uint32_t>(part.x()), static_cast<uint32_t>(part.y()),
                                            static_cast<uint32_t>(part.width()),
                                            static_cast<uint32_t>(part.height())};
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), m_atom,
                            XCB_ATOM_CARDINAL, 32, static_cast<uint32_t>(items.size()), items.data());
        xcb_flush(m_c);
        if (!m_named.contains(window))
            connect(window, &QObject::destroyed, this, [this, window] { m_named.remove(window); });
        m_named.insert(window, control);
    }

    xcb_connection_t *m_c;
    xcb_atom_t m_atom;
    // By window, the control last named on it.
    QHash<const QWidget *, QPointer<const QWidget>> m_named;
};

} // namespace

bool windowManagerRuns()
{
    xcb_connection_t *c = x11Connection();
    return c && windowManagerRuns(c, rootOf(c));
}

void takeKeyboardOnceShown(QWidget *window)
{
    xcb_connection_t *c = x11Connection();
    if (!window || !c || !window->isVisible() || !window->windowHandle() || windowManagerRuns(c, rootOf(c)))
        return;
    if (window->windowHandle()->isExposed())
        giveKeyboard(c, window);
    else
        new OnceExposed(window, c);
}

void takeKeyboardBack(QWidget *window)
{
    xcb_connection_t *c = x11Connection();
    if (c && elsewhere(c, keyboardWindow(c)))
        return;
    takeKeyboardOnceShown(window);
}

unsigned long keyboardOfAnotherProgram()
{
    xcb_connection_t *c = x11Connection();
    if (!c)
        return 0;
    const xcb_window_t focus = keyboardWindow(c);
    return elsewhere(c, focus) && dockedElsewhere(c) ? focus : 0;
}

void showWithoutKeyboard(QWidget *box, unsigned long keys)
{
    xcb_connection_t *c = x11Connection();
    // No window manager is asked to give it the keys as it comes (its time of use is none), and
    // none gives them to it: the toolkit asks the window manager to activate a modal box once it is
    // on the screen, and a window manager that did so after a moment (under load, once the
    // technician had typed on) would have the keys typed meanwhile go to the box. Until its program
    // is turned to, it is a window that does not take the keyboard from the window manager; the
    // launcher or a click on it gives it to it.
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    takeKeyboardFromWindowManager(box, false);
    box->show();
    // The button a key would press once it has the keys, as a box shown with them has it: its
    // default one.
    if (!box->focusWidget()) {
        const QList<QPushButton *> buttons = box->findChildren<QPushButton *>();
        for (QPushButton *button : buttons) {
            if (button->isDefault() && button->isVisible()) {
                button->setFocus();
                break;
            }
        }
    }
    if (c && keys != 0 && box->windowHandle())
        WaitingBoxes::instance().add(box, c, static_cast<xcb_window_t>(keys));
    else
        takeKeyboardFromWindowManager(box, true); // nothing to wait for
}

void nameFocusedControl()
{
    static bool named = false;
    if (xcb_connection_t *c = x11Connection(); c && !named) {
        named = true;
        new FocusedControlNamer(c);
    }
}

} // namespace platform
