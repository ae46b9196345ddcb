#include "close_gate.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace platform {

CloseGate::CloseGate(QWidget *window) : QObject(window), m_window(window)
{
    if (!window)
        return;
    window->installEventFilter(this);
    watchWindowHandle();
}

void CloseGate::watchWindowHandle()
{
    QWindow *handle = m_window ? m_window->windowHandle() : nullptr;
    if (!handle || handle == m_handle)
        return;
    if (m_handle)
        m_handle->removeEventFilter(this);
    m_handle = handle;
    handle->installEventFilter(this);
    connect(handle, &QObject::destroyed, this, [this, handle] {
        if (m_handle == handle)
            m_handle = nullptr;
    });
}

bool CloseGate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_handle && event->type() == QEvent::Close && m_deciding) {
        // The window system's close while the last one is still being decided: held back, and
        // taken up once that one has been.
        m_heldBack = true;
        event->ignore();
        return true;
    }
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::WinIdChange: watchWindowHandle(); break;
    case QEvent::Close: {
        if (m_deciding)
            return false; // the close being decided, on its way to closeEvent()
        // Delivered from here, so that the gate knows when the window's closeEvent() has returned.
        m_deciding = true;
        const QPointer<QWidget> window = m_window;
        QCoreApplication::sendEvent(window, event);
        m_deciding = false;
        const bool heldBack = std::exchange(m_heldBack, false);
        if (window && heldBack && !event->isAccepted()) {
            // The window stays, and it was asked to close after the question had gone: asked again.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_window && m_window->isVisible())
                        m_window->close();
                },
                Qt::QueuedConnection);
        }
        return true;
    }
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace platform
