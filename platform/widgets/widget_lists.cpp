/*
 * Helpers that show, enable, focus and place widgets, keeping no state between calls. The longest
 * path is showOverOwner(): a hidden window is first placed by placeOverOwner(), which fits its
 * frame into the screen through placeWhole(), then shown, raised and activated, with the keyboard
 * focus asked for last.
 */
#include "widget_lists.h"

#include "platform/widgets/window_focus.h"

#include <algorithm>

#include <QAbstractSpinBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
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

namespace {

bool readOnly(const QWidget *w)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(w))
        return line->isReadOnly();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(w))
        return spin->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w))
        return plain->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(w))
        return text->isReadOnly();
    return false;
}

} // namespace

QWidget *firstControlTakingKeys(QWidget *container)
{
    // The focus chain is a ring in tab order: coming back to the container means that nothing
    // suitable was found.
    for (QWidget *w = container->nextInFocusChain(); w && w != container; w = w->nextInFocusChain()) {
        // Not a control of another window that belongs to this one (a viewer, a dialog).
        if (w->window() != container->window() || !container->isAncestorOf(w))
            continue;
        // Visibility is asked relative to the window, so the search also works before the window
        // itself has been shown.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(container->window()) &&
            !readOnly(w))
            return w;
    }
    return nullptr;
}

QRect placeWhole(const QSize &frame, const QPoint &centre, const QRect &area)
{
    // Cutting the size to the area first keeps the clamps below valid, as std::clamp needs its
    // lower bound not to exceed the upper one.
    QRect place(QPoint(0, 0), area.isValid() ? frame.boundedTo(area.size()) : frame);
    place.moveCenter(centre);
    if (!area.isValid())
        return place;
    // QRect's right() is the last column inside, hence the + 1. In an area of columns 0 to 1919, a
    // frame 400 wide centred near 1900 would start near 1700 and is moved to 1920 - 400 = 1520.
    place.moveLeft(std::clamp(place.left(), area.left(), area.right() + 1 - place.width()));
    place.moveTop(std::clamp(place.top(), area.top(), area.bottom() + 1 - place.height()));
    return place;
}

void placeOverOwner(QWidget *window)
{
    QWidget *owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (owner && !owner->isVisible())
        owner = nullptr;
    // A size set explicitly is kept; otherwise the window takes the size its contents ask for.
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const QPoint ownerCentre = owner ? owner->mapToGlobal(owner->rect().center()) : QPoint();
    const QScreen *screen = owner ? QGuiApplication::screenAt(ownerCentre) : nullptr;
    // The owner's centre can lie outside every screen when the owner hangs far over an edge.
    if (!screen)
        screen = owner ? owner->screen() : window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QPoint centre = owner ? ownerCentre : area.center();
    // The window system's frame around it: its own once it has been shown, else its owner's (a
    // window without a frame has none).
    QSize frame = window->frameGeometry().size() - window->size();
    if (!frame.isValid() || frame.isNull()) {
        frame = owner && !(window->windowFlags() & Qt::FramelessWindowHint)
                    ? owner->frameGeometry().size() - owner->size()
                    : QSize(0, 0);
    }
    frame = frame.expandedTo(QSize(0, 0));
    QRect place = placeWhole(window->size() + frame, centre, area);
    if (place.size() != window->size() + frame) {
        // The area cut the frame, so the window gets what the frame leaves: 1100 high with 30 of
        // frame in an area 1040 high becomes 1010.
        window->resize(place.size() - frame);
        // One that cannot be made so small keeps its top left corner in the area.
        place = placeWhole(window->size() + frame, centre, area);
    }
    // move() places the frame.
    window->move(place.topLeft());
}

int wholeTitleWidth(const QWidget *window)
{
    QFont bold = window->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // Room to spare around the bold title: one 200 wide in a font 18 high gives 240 + 108 = 348.
    return metrics.horizontalAdvance(window->windowTitle()) * 6 / 5 + 6 * metrics.height();
}

void showOverOwner(QWidget *window)
{
    // A window already up keeps its place and only comes to the front.
    if (!window->isVisible())
        placeOverOwner(window);
    window->show();
    window->raise();
    window->activateWindow();
    takeKeyboardOnceShown(window);
}

} // namespace platform
