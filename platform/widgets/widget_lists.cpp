#include "widget_lists.h"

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

} // namespace platform
