#pragma once

#include <QObject>

namespace platform {

// Return and the keypad's Enter press the focused push button of a window, as Space does, the way
// the desktop the programs come from has it ("Rozpocznij", "Uruchom", ...). Only a push button or
// a tool button that has the keyboard focus is pressed: Return in an edit field, a spin box, a
// list or on a check box does what it did (it starts nothing), and boxes and dialogs (QDialog)
// keep Qt's own rule (their focused or default button). Installed on the application while the
// object lives; each program's main makes one.
class ReturnPressesFocusedButton : public QObject
{
public:
    ReturnPressesFocusedButton();
    ~ReturnPressesFocusedButton() override;
    ReturnPressesFocusedButton(const ReturnPressesFocusedButton &) = delete;
    ReturnPressesFocusedButton &operator=(const ReturnPressesFocusedButton &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace platform
