#pragma once

#include <QPoint>
#include <QString>

#include <vector>

// What the technician does on the desktop and what it shows, for the launcher's tests.

// A click of the left mouse button at a point of the screen, through the X server as a real
// click (XTest): window managers and grabs see it as they see the technician's.
void clickAt(QPoint screen);
// The pointer moved to a point of the screen, nothing clicked.
void movePointerTo(QPoint screen);
// Keys typed on the keyboard through the X server (XTest), going where the technician's would:
// the text (lower-case letters, digits, '.' and '\n' for Return), or a letter with Control held.
void typeText(const QString &text);
void typeWithControl(char letter);
// The Return key, as a reflex.
void pressReturn();
// One key by its X key symbol (XK_Return, XK_Escape).
void pressKey(unsigned long keySym);
// The same with Shift held (XK_Tab: Shift+Tab).
void pressKeyWithShift(unsigned long keySym);
// Alt+F4 on the keyboard, as the technician closes the window in front.
void pressAltF4();
// The same held down (without repeating) until released: a window manager holds the keyboard
// meanwhile (it took the keys for its close). Released at the latest when the scope ends.
void holdAltF4();
void releaseAltF4();
class AltF4Held
{
public:
    AltF4Held() { holdAltF4(); }
    ~AltF4Held() { release(); }
    AltF4Held(const AltF4Held &) = delete;
    AltF4Held &operator=(const AltF4Held &) = delete;
    void release()
    {
        if (m_held)
            releaseAltF4();
        m_held = false;
    }

private:
    bool m_held = true;
};
// The close request of a window's title bar (WM_DELETE_WINDOW) sent to each of these windows, one
// after another in one flush to the X server: as a hurried technician's two clicks, or a box's
// close and its program's close sent together.
void requestCloseTogether(const std::vector<unsigned long> &windows);
// The window manager's stacking of its clients, the lowest first (_NET_CLIENT_LIST_STACKING);
// empty without a window manager.
std::vector<unsigned long> clientStacking();
// The children of a window, the lowest first.
std::vector<unsigned long> childrenOf(unsigned long window);
// The window the window manager has made active (_NET_ACTIVE_WINDOW); 0 when none, or without one.
unsigned long activeWindow();
// A program's own request to the window manager to activate one of its windows, as a toolkit makes
// it for a modal box it has just shown (_NET_ACTIVE_WINDOW from an application, with the time of
// now); returns once the window manager has handled it (it has answered a request sent after it).
// False without a window manager that answers.
bool askWindowManagerToActivate(unsigned long window);
