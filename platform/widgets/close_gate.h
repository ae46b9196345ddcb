#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace platform {

// Takes one close of a window at a time. A main window's closeEvent() may ask its user first (a
// modal box, whose wait runs the event loop) and stays on the stack until a pass after the box has
// gone. A close of the window that comes meanwhile (the window manager's, the launcher's: the box
// no longer blocks the window then) Qt would take as accepted without calling closeEvent() again:
// the window would be destroyed and the program end unasked. The gate holds such a close back
// while the first one is being decided and, when that one kept the window, has the window closed
// once more afterwards, as asked: it asks again, as any close in that state does.
class CloseGate : public QObject
{
public:
    // Watches window (a top-level window) for as long as both live.
    explicit CloseGate(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The close events of the window system come to the window's QWindow first; it exists once the
    // window has been shown.
    void watchWindowHandle();

    QPointer<QWidget> m_window;
    QObject *m_handle = nullptr;
    bool m_deciding = false;
    bool m_heldBack = false;
};

} // namespace platform
