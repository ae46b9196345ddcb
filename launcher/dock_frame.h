#pragma once

#include <QPoint>
#include <QWidget>

class QLabel;
class QToolButton;

namespace launcher {

// The frame a docked configurator window sits in inside the launcher: a caption bar with the
// window's title and a close button, by which the technician also drags it about, and the
// client area (a native window of its own) that holds the docked window at its own size.
class DockFrame : public QWidget
{
    Q_OBJECT
public:
    explicit DockFrame(QWidget *parent = nullptr);

    // The X11 window the docked window becomes a child of.
    quintptr clientWindow();
    QString caption() const;
    void setCaption(const QString &caption);
    QSize clientSize() const;
    // Sizes the frame around a docked window of this size.
    void setClientSize(const QSize &size);
    QToolButton *closeButton() const { return m_close; }

    static constexpr int BorderWidth = 3;
    static constexpr int CaptionHeight = 22;

signals:
    // The close button was pressed.
    void closeRequested();
    // The frame was dragged to a new place.
    void moved();
    // A mouse button went down on the frame (its caption bar, its close button, its border): the
    // technician turns to the window docked in it.
    void pressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_captionBar;
    QLabel *m_title;
    QToolButton *m_close;
    QWidget *m_client;
    bool m_dragging = false;
    QPoint m_grab;
};

} // namespace launcher
