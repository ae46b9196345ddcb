#pragma once

#include <QGridLayout>
#include <QList>

#include <initializer_list>

class QWidget;

namespace platform {

// Controls that a window rule shows, hides, enables or disables together.
using WidgetList = std::initializer_list<QWidget *>;

void setShown(WidgetList widgets, bool visible);
void setEnabled(WidgetList widgets, bool enabled);
// Shown and enabled, or hidden and disabled.
void setShownAndEnabled(WidgetList widgets, bool on);

// Shows a window of its own that belongs to another (a viewer beside the main window) and
// brings it to the front. When it was hidden, it comes up centred over the window it belongs to,
// as a dialog does, within that window's screen: not at the top left of the desktop, over
// whatever is there (another program's window, the launcher's panel when the program is docked).
void showOverOwner(QWidget *window);

// Places items in a grid of the given number of columns, filling each column top to bottom.
template <class W> void placeInColumns(QGridLayout *g, const QList<W *> &items, int columns)
{
    for (W *w : items)
        g->removeWidget(w);
    const int n = int(items.size());
    const int rows = n > 0 ? (n + columns - 1) / columns : 1;
    for (int i = 0; i < n; ++i)
        g->addWidget(items[i], i % rows, i / rows);
}

} // namespace platform
