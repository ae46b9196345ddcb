#include "dock_keyboard.h"

#include "launcher/dock_frame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QWidget>

namespace launcher {

namespace {

// The frame a widget of the launcher lies in; nullptr for the launcher's own widgets.
DockFrame *frameOf(QWidget *widget)
{
    for (QWidget *up = widget; up && !up->isWindow(); up = up->parentWidget()) {
        if (auto *frame = qobject_cast<DockFrame *>(up))
            return frame;
    }
    return nullptr;
}

// A widget of the launcher's own that the keyboard reaches by Tab and that shows where it is.
bool ownTabStop(QWidget *widget)
{
    return widget && widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
           !frameOf(widget);
}

} // namespace

DockKeyboard::DockKeyboard(X11Windows &x11, QWidget *launcher, QObject *parent)
    : QObject(parent), m_x11(x11), m_launcher(launcher)
{
    if (!launcher)
        return;
    m_keys = new QWidget(launcher);
    m_keys->setObjectName(QStringLiteral("keyboard"));
    m_keys->setAttribute(Qt::WA_NativeWindow);
    m_keys->setFocusPolicy(Qt::NoFocus);
    m_keys->setGeometry(-1, -1, 1, 1);
    m_keys->show();
    qApp->installEventFilter(this);
}

DockKeyboard::~DockKeyboard()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

WindowId DockKeyboard::ownWindow() const
{
    return m_keys ? static_cast<WindowId>(m_keys->internalWinId()) : 0;
}

void DockKeyboard::setHolder(WindowId docked)
{
    if (docked != 0) {
        m_worked.removeAll(docked);
        m_worked.append(docked);
        emit turnedTo(docked);
    }
    if (docked == m_holder)
        return;
    m_holder = docked;
    emit holderChanged(docked);
}

void DockKeyboard::giveTo(WindowId docked, Because why)
{
    // The docked window clicked into is worked itself, not a window its program showed before.
    if (why == Because::Clicked)
        m_front.remove(docked);
    setHolder(docked);
    if (why == Because::Clicked || launcherHasKeyboard())
        place();
}

void DockKeyboard::broughtUp(WindowId docked, WindowId window)
{
    if (docked == 0 || window == 0)
        return;
    m_front.insert(docked, window);
    setHolder(docked);
    place();
}

void DockKeyboard::noteWorkedIn(WindowId docked, WindowId window)
{
    if (window == docked)
        m_front.remove(docked);
    else if (m_x11.isNormalWindow(window) && !m_x11.isDialog(window))
        m_front.insert(docked, window);
}

void DockKeyboard::clickedOn(WindowId docked, WindowId window)
{
    if (docked == 0)
        return;
    noteWorkedIn(docked, window);
    setHolder(docked);
    place();
}

void DockKeyboard::cameTo(WindowId docked, WindowId window)
{
    if (docked == 0)
        return;
    noteWorkedIn(docked, window);
    setHolder(docked);
}

void DockKeyboard::lost(WindowId docked)
{
    if (docked == 0)
        return;
    m_worked.removeAll(docked);
    m_front.remove(docked);
    if (docked != m_holder)
        return;
    // The docked window worked before it, if one is still shown.
    WindowId next = 0;
    for (auto it = m_worked.crbegin(); it != m_worked.crend() && next == 0; ++it) {
        if (m_x11.isShown(*it))
            next = *it;
    }
    setHolder(next);
    if (!launcherHasKeyboard())
        return;
    if (next == 0)
        drawOwnFocus();
    place();
}

void DockKeyboard::windowGone(WindowId window)
{
    for (auto it = m_front.begin(); it != m_front.end();) {
        if (it.value() == window)
            it = m_front.erase(it);
        else
            ++it;
    }
}

bool DockKeyboard::arrived(WindowId window)
{
    QWidget *widget = QWidget::find(static_cast<WId>(window));
    // A box or dialog of the launcher's own takes the keyboard as Qt gives it, and while one is
    // open Qt passes what comes to the launcher's window on to it.
    if (!m_launcher || !widget || widget->window() != m_launcher || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget())
        return false;
    // Told late: the keyboard has gone on meanwhile (a window the window manager activated since
    // takes it), and stays there.
    if (m_x11.keyboardWindow() != window)
        return m_holder != 0;
    if (toHolder())
        return true;
    if (window != ownWindow())
        m_x11.giveKeyboard(ownWindow());
    return false;
}

void DockKeyboard::settleSoon()
{
    if (m_settleDue)
        return;
    m_settleDue = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_settleDue = false;
            if (!m_launcher || !m_launcher->isVisible() || QApplication::activeModalWidget())
                return;
            const WindowId focus = m_x11.keyboardWindow();
            if (focus == 0 || focus == m_x11.root())
                place();
        },
        Qt::QueuedConnection);
}

bool DockKeyboard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (m_launcher && widget->window() == m_launcher) {
            if (DockFrame *frame = frameOf(widget))
                emit frame->pressed();
            else if (m_holder != 0 || m_x11.keyboardWindow() != ownWindow())
                giveTo(0, Because::Clicked);
        }
    }
    return QObject::eventFilter(watched, event);
}

bool DockKeyboard::launcherHasKeyboard() const
{
    if (!m_launcher)
        return false;
    const WindowId focus = m_x11.keyboardWindow();
    const auto launcher = static_cast<WindowId>(m_launcher->internalWinId());
    return focus == 0 || focus == m_x11.root() ||
           (launcher != 0 && (focus == launcher || m_x11.isInside(focus, launcher)));
}

bool DockKeyboard::toHolder()
{
    if (!m_holder)
        return false;
    // A box blocks the docked window: it takes the keys, in front; else a window of its own the
    // program is worked in does. Given at once, not asked of a window manager: one that takes its
    // time would carry the request out after the keys had gone on (a docked window clicked into
    // meanwhile), and one that guards the window it deems in use would refuse the program's own
    // request. The docked window has them first, so that its program knows it is turned to: a box
    // that waited, shown while another program was worked, takes them now. A box that has them
    // keeps them as they are: given to the docked window again, its program would ask the window
    // manager once more to bring its box to the front, and a request carried out late would take
    // the keys back from the program clicked into meanwhile.
    if (const WindowId box = m_boxOf ? m_boxOf(m_holder) : 0) {
        if (m_x11.keyboardWindow() == box) {
            m_x11.raise(box);
            return true;
        }
        m_x11.giveKeyboard(m_holder);
        m_x11.raise(box);
        if (!m_x11.giveKeyboard(box))
            m_x11.activate(box);
        return true;
    }
    if (const WindowId front = m_front.value(m_holder); front != 0 && m_x11.isShown(front)) {
        m_x11.raise(front);
        if (m_x11.giveKeyboard(front))
            return true;
    }
    return m_x11.giveKeyboard(m_holder);
}

void DockKeyboard::place()
{
    if (toHolder())
        return;
    if (m_x11.keyboardWindow() != ownWindow())
        m_x11.giveKeyboard(ownWindow());
}

void DockKeyboard::drawOwnFocus()
{
    if (!m_launcher)
        return;
    QWidget *focus = m_launcher->focusWidget();
    if (!ownTabStop(focus)) {
        focus = nullptr;
        for (QAbstractButton *button : m_launcher->findChildren<QAbstractButton *>()) {
            if (ownTabStop(button) && qobject_cast<QPushButton *>(button)) {
                focus = button;
                break;
            }
        }
    }
    if (!focus)
        return;
    // As the keyboard brings it there: the focus is drawn (which a focus given by the window system
    // alone is not).
    focus->setFocus(Qt::ShortcutFocusReason);
    m_launcher->setAttribute(Qt::WA_KeyboardFocusChange);
    focus->update();
}

} // namespace launcher
