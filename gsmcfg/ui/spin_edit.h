#pragma once

#include <QSpinBox>

// The spin edit of the GSM configurators: an integer kept within its limits that shows no
// context menu and takes nothing pasted (no paste shortcut, no drop, no X11 middle-click paste
// of the primary selection). Typing and the arrows work as usual.
class TSpinEdit : public QSpinBox
{
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget *parent = nullptr);
    TSpinEdit(int minimum, int maximum, int value, QWidget *parent = nullptr);

    // Whether an event reaching the edit field is refused (a paste in any form, a context menu).
    static bool refuses(QEvent *event);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
