#pragma once

#include <QGridLayout>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <initializer_list>

class QWidget;

namespace platform {

// Controls that a window rule shows, hides, enables or disables together.
using WidgetList = std::initializer_list<QWidget *>;

void setShown(WidgetList widgets, bool visible);
void setEnabled(WidgetList widgets, bool enabled);
// Shown and enabled, or hidden and disabled.
void setShownAndEnabled(WidgetList widgets, bool on);

// Where a window's frame of the given size goes in a screen's available area: centred on centre
// (its owner's centre), no larger than the area, and moved into the area whole.
QRect placeWhole(const QSize &frame, const QPoint &centre, const QRect &area);

// Places a window that is about to be shown (a viewer, a dialog, a splash screen, a main window) as
// a dialog is placed, whole on the screen it opens on: centred over the window it belongs to (the
// screen's available area when it belongs to none), moved into that screen's available area and,
// when it is larger than that area, made smaller to fit, as far as its minimum size lets it (its
// contents scroll or are laid out anew). Its frame counts: where the window system has not told
// it yet, the frame of the window it belongs to is taken for it.
void placeOverOwner(QWidget *window);

// The width that shows a window's whole title under a window manager: the title in a bold face of
// the window's font, as title bars show it (a window manager's face may be a size larger), with
// room for the bar's icon, its buttons (a square of the bar's height each, often three, whatever
// the window asks) and margins.
int wholeTitleWidth(const QWidget *window);

// Shows a window of its own that belongs to another (a viewer beside the main window) and
// brings it to the front. When it was hidden, it comes up as placeOverOwner() places it: not at
// the top left of the desktop, over whatever is there (another program's window, the launcher's
// panel when the program is docked), nor partly off the screen.
void showOverOwner(QWidget *window);

// The first control of container, in the window's tab order, that takes what is typed: one Tab stops
// at, enabled and shown, and not read-only (a field that only shows a value, such as a serial number
// read from a device, takes no keys). nullptr when there is none. A window opens with the focus on it,
// so that the first key pressed goes somewhere.
QWidget *firstControlTakingKeys(QWidget *container);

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
