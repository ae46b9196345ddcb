#include "window_focus.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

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

xcb_window_t rootOf(xcb_connection_t *c)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    return screens.rem > 0 ? screens.data->root : xcb_window_t{XCB_WINDOW_NONE};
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

} // namespace platform
