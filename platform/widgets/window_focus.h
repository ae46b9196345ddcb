#pragma once

class QWidget;

namespace platform {

// Gives a window of the program that comes up in front the keyboard once it is on the screen,
// where no window manager runs to give it. Qt asks the X server for the keyboard with the time of
// the last event the program has seen; a box closed since then has moved the keyboard later than
// that (back to the desktop, as nobody else takes it), and the server drops an older request: the
// window would come up without the keys. With a window manager, Qt's own activation asks it, and
// nothing more is done.
void takeKeyboardOnceShown(QWidget *window);

// The same for the window a box came up over, once the box has gone: unless the keyboard is in a
// window of another program meanwhile (the box was closed by its program, not answered, while the
// technician worked elsewhere), which keeps it.
void takeKeyboardBack(QWidget *window);

// Whether a window manager runs on the program's X display (it announces itself on the root window
// with a window of its own that exists while it runs); false off X11.
bool windowManagerRuns();

// Where the keys go while the program's window is docked in another program's window (the
// launcher) and a window of another program has the keyboard (another docked program, the
// launcher's own widgets): the technician works there, and a box the program shows now waits
// without the keys. 0 while the program is worked, stands alone, or runs off X11.
unsigned long keyboardOfAnotherProgram();

// Shows a modal box (not shown yet) in front, while the keys stay in the window of another program
// that has them (keyboardOfAnotherProgram()): it waits, unanswered, to be read, until its program
// is turned to: the box clicked, or the keyboard given to another window of the program (the
// launcher turns to it so when it or its box is clicked into). Until then it does not take the
// keyboard from a window manager, the keyboard the toolkit gives it unasked goes straight back, and
// no key reaches it.
void showWithoutKeyboard(QWidget *box, unsigned long keys);

// The X11 property on a program's top-level window that names where its control with the keyboard
// focus is: four 32-bit items, x, y, width and height in the window's coordinates (the part of the
// control in view there). The launcher scrolls its dock to show that control of the docked window
// that has the keyboard.
inline constexpr char kFocusedControlProperty[] = "_KXSUITE_FOCUSED_CONTROL";

// Names the control with the keyboard focus on its window (kFocusedControlProperty) whenever the
// focus moves from one control of the window to another, by Tab, by a click or by the program, also
// while a box was over the window (named as the focus comes back from the box); not as the window is
// made active with the focus where it was (a window clicked into where no control takes the focus
// stays where it is shown): once in each configurator's main, after the QApplication exists. Nothing
// off X11.
void nameFocusedControl();

} // namespace platform
