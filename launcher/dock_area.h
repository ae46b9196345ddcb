#pragma once

#include <QScrollArea>

namespace launcher {

// The part of a widget that is in view: its rectangle (its own coordinates) clipped by every
// widget above it up to its window, as a scroll area's view clips what it shows.
QRect visiblePart(const QWidget *widget);

// The area the configurators' windows are docked into: a desk (the host widget of the docked
// windows' frames) at least as large as the area and large enough for every frame on it, seen
// through scroll bars where it is larger than the area. A docked window that does not fit into
// the launcher (a laptop's screen) keeps its size and is brought into view part by part.
// The desk is a native window that the scroll bars move inside the area's view, which clips it:
// the windows docked in it move with it.
class DockArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit DockArea(QWidget *parent = nullptr);

    // The widget the frames are placed on.
    QWidget *desk() const { return widget(); }

    // Where on the desk a frame of this size goes that would come at wanted: there, or moved up and
    // left so that it is in view whole when it fits, else to the top left of the part in view. The
    // view is taken as it will be with the frame on the desk: without the room of the scroll bars
    // the frame brings (a frame wider than the view brings a bar across, which takes from its
    // height).
    QPoint placeInView(QPoint wanted, QSize size) const;
    // Scrolls the desk, as little as it takes, so that a part of it (desk coordinates) is in view,
    // with a margin round it where there is room; where the part is larger than the view, its top
    // left corner.
    void showPart(const QRect &part);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The desk's size: the view's, extended to hold every frame shown on it.
    void fitDesk();
};

} // namespace launcher
