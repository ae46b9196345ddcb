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

// Whether a window manager runs on the program's X display (it announces itself on the root window
// with a window of its own that exists while it runs); false off X11.
bool windowManagerRuns();

} // namespace platform
