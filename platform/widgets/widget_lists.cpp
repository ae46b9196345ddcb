#include "widget_lists.h"

#include <algorithm>

#include <QScreen>
#include <QWidget>

namespace platform {

void setShown(WidgetList widgets, bool visible)
{
    for (QWidget *w : widgets)
        w->setVisible(visible);
}

void setEnabled(WidgetList widgets, bool enabled)
{
    for (QWidget *w : widgets)
        w->setEnabled(enabled);
}

void setShownAndEnabled(WidgetList widgets, bool on)
{
    for (QWidget *w : widgets) {
        w->setVisible(on);
        w->setEnabled(on);
    }
}

void showOverOwner(QWidget *window)
{
    QWidget *owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (owner && !window->isVisible()) {
        if (!window->testAttribute(Qt::WA_Resized))
            window->adjustSize();
        // The frame, where the window system has told it, is placed (move() places the frame).
        QRect place(QPoint(0, 0), window->frameGeometry().size());
        place.moveCenter(owner->mapToGlobal(owner->rect().center()));
        if (const QScreen *screen = owner->screen()) {
            const QRect area = screen->availableGeometry();
            place.moveLeft(
                std::clamp(place.left(), area.left(), std::max(area.left(), area.right() - place.width())));
            place.moveTop(
                std::clamp(place.top(), area.top(), std::max(area.top(), area.bottom() - place.height())));
        }
        window->move(place.topLeft());
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace platform
