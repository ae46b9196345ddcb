/*
 * Asks the X server for one item of the check property on the root window; the call also returns
 * Success when the property is missing, so only a count of 1 means yes.
 */
#include "window_manager_check.h"

#include <X11/Xlib.h>

bool windowManagerRunning()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    const bool found =
        XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        count == 1;
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return found;
}
