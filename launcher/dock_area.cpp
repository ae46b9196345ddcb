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

QPoint DockArea::placeInView(QPoint wanted, QSize size) const
{
    QWidget *board = desk();
    if (!board)
        return wanted;
    // The room without scroll bars, less the bars the desk needs with the frame on it (a bar across
    // may bring one down, and the other way round).
    const QSize whole = maximumViewportSize();
    const QSize deskSize = board->size().expandedTo(size);
    const int across = horizontalScrollBar()->sizeHint().height();
    const int down = verticalScrollBar()->sizeHint().width();
    bool wide = false;
    bool tall = false;
    for (int i = 0; i < 2; ++i) {
        wide = deskSize.width() > whole.width() - (tall ? down : 0);
        tall = deskSize.height() > whole.height() - (wide ? across : 0);
    }
    const QSize room(whole.width() - (tall ? down : 0), whole.height() - (wide ? across : 0));
    const QRect view(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()), room);
    const auto along = [](int at, int length, int first, int last) {
        return std::max(first, std::min(at, last + 1 - length));
    };
    return {along(wanted.x(), size.width(), view.left(), view.right()),
            along(wanted.y(), size.height(), view.top(), view.bottom())};
}

void DockArea::showPart(const QRect &part)
{
    // A margin where there is room for it, as a scroll area shows a child that takes the focus.
    static constexpr int kMargin = 10;
    const QSize view = viewport()->size();
    const auto scroll = [](QScrollBar *bar, int first, int length, int room) {
        const int margin = std::max(0, std::min(kMargin, (room - length) / 2));
        int value = bar->value();
        if (first + length + margin > value + room)
            value = first + length + margin - room;
        if (first - margin < value)
            value = first - margin;
        bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
    };
    scroll(horizontalScrollBar(), part.left(), part.width(), view.width());
    scroll(verticalScrollBar(), part.top(), part.height(), view.height());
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
