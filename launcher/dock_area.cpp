#include "dock_area.h"

#include <QChildEvent>
#include <QEvent>
#include <QScrollBar>

#include <algorithm>

namespace launcher {

QRect visiblePart(const QWidget *widget)
{
    QRect part = widget->rect();
    for (const QWidget *up = widget; !up->isWindow() && up->parentWidget(); up = up->parentWidget()) {
        const QWidget *parent = up->parentWidget();
        part &= parent->rect().translated(-widget->mapTo(parent, QPoint(0, 0)));
    }
    return part;
}

QPoint placeInView(const QWidget *host, QPoint wanted, QSize size)
{
    const QRect view = visiblePart(host);
    const auto along = [](int at, int length, int first, int last) {
        return std::max(first, std::min(at, last + 1 - length));
    };
    return {along(wanted.x(), size.width(), view.left(), view.right()),
            along(wanted.y(), size.height(), view.top(), view.bottom())};
}

DockArea::DockArea(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    // Scrolled by its bars: not a stop of Tab, where nothing would show the focus (the keys go to
    // the docked windows themselves).
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The docked windows are X11 windows of other programs: the view clips them only as a native
    // window of its own, and the desk moves them along only as one.
    viewport()->setAttribute(Qt::WA_NativeWindow);
    auto *desk = new QWidget;
    desk->setAttribute(Qt::WA_NativeWindow);
    setWidget(desk);
    desk->installEventFilter(this);
    viewport()->installEventFilter(this);
    // A step of the scroll bars' arrows moves the desk by a useful piece.
    horizontalScrollBar()->setSingleStep(40);
    verticalScrollBar()->setSingleStep(40);
    fitDesk();
}

bool DockArea::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
        if (watched == desk()) {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (event->type() == QEvent::ChildAdded && child->isWidgetType())
                child->installEventFilter(this);
            fitDesk();
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        // A frame moved, grew or came and went, or the view changed size.
        if (watched != desk())
            fitDesk();
        break;
    default: break;
    }
    return QScrollArea::eventFilter(watched, event);
}

void DockArea::fitDesk()
{
    QWidget *board = desk();
    if (!board)
        return;
    QRect needed(QPoint(0, 0), viewport()->size());
    for (const QObject *child : board->children()) {
        const auto *frame = qobject_cast<const QWidget *>(child);
        if (frame && !frame->isHidden())
            needed |= frame->geometry();
    }
    // Nothing lies left of or above the desk's origin.
    const QSize size(needed.right() + 1, needed.bottom() + 1);
    if (board->size() != size)
        board->resize(size);
}

} // namespace launcher
