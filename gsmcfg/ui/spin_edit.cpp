/*
 * Keeps pastes and context menus out of a spin box. Events may reach the spin box or the line edit
 * inside it, so overrides guard the first and an event filter the second.
 */
#include "spin_edit.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

TSpinEdit::TSpinEdit(QWidget *parent) : QSpinBox(parent)
{
    setSizePolicy(QSizePolicy::Fixed, sizePolicy().verticalPolicy());
    setContextMenuPolicy(Qt::NoContextMenu);
    lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
    lineEdit()->setAcceptDrops(false);
    setAcceptDrops(false);
    lineEdit()->installEventFilter(this);
}

TSpinEdit::TSpinEdit(int minimum, int maximum, int value, QWidget *parent) : TSpinEdit(parent)
{
    // The range must come first, because setValue clamps to the current one: under QSpinBox's
    // default 0 to 99, a value of 10080 would become 99.
    setRange(minimum, maximum);
    setValue(value);
}

void TSpinEdit::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
}

namespace {

bool isPaste(const QKeyEvent *key)
{
    // Shift+Insert is tested separately because the platform's Paste binding need not include it.
    return key->matches(QKeySequence::Paste) ||
           (key->key() == Qt::Key_Insert && (key->modifiers() & Qt::ShiftModifier));
}

} // namespace

void TSpinEdit::keyPressEvent(QKeyEvent *event)
{
    if (isPaste(event)) {
        event->accept();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

bool TSpinEdit::refuses(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // The middle button pastes the X11 primary selection.
        return static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton;
    case QEvent::KeyPress:
    // Accepting ShortcutOverride makes Qt deliver the key as a plain KeyPress, which is then
    // refused as well.
    case QEvent::ShortcutOverride: return isPaste(static_cast<QKeyEvent *>(event));
    case QEvent::ContextMenu:
    case QEvent::Drop:
    case QEvent::DragEnter: return true;
    default: return false;
    }
}

bool TSpinEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit() && refuses(event)) {
        event->accept();
        return true;
    }
    return QSpinBox::eventFilter(watched, event);
}
