/*
 * An event filter on the whole application that sees key presses before their receivers do and
 * turns a plain Return or Enter on a focused push or tool button into a click. A key that fails
 * one of the checks goes on unchanged.
 */
#include "return_key.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace platform {

ReturnPressesFocusedButton::ReturnPressesFocusedButton()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

ReturnPressesFocusedButton::~ReturnPressesFocusedButton()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool ReturnPressesFocusedButton::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Return with Control, Alt or Shift is another key.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (!button || (!qobject_cast<QPushButton *>(button) && !qobject_cast<QToolButton *>(button)))
        return false;
    if (!button->hasFocus() || !button->isEnabled() || !button->isVisible() ||
        qobject_cast<QDialog *>(button->window()))
        return false;
    // A key held down presses it once.
    if (!key->isAutoRepeat())
        button->click();
    // Repeats are swallowed too, so a key held down neither clicks again nor travels on to the
    // button and its parents.
    return true;
}

} // namespace platform
