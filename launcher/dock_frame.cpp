/*
 * Draws and lays out the frame round a docked window and lets the mouse drag it about its host.
 * The geometry is set by hand in setClientSize, and paintEvent fills the border and caption strip
 * from the same constants. A press records where the frame was grabbed, moves place it within
 * limits taken from the part of the host in view, and a release ends the drag. Closing is only
 * signalled, so the frame stays until its user acts on it.
 */
#include "dock_frame.h"

#include "launcher/dock_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace launcher {

DockFrame::DockFrame(QWidget *parent)
    : QWidget(parent), m_captionBar(new QWidget(this)), m_title(new QLabel(m_captionBar)),
      m_close(new QToolButton(m_captionBar)), m_client(new QWidget(this))
{
    setObjectName(QStringLiteral("dockFrame"));
    m_captionBar->setObjectName(QStringLiteral("captionBar"));
    m_captionBar->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_title->setObjectName(QStringLiteral("caption"));
    // Mouse events pass through the label to the caption bar, which leaves them unhandled, so they
    // reach the frame's own handlers and start a drag.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    QPalette captionColours = m_title->palette();
    // The label draws with WindowText and the button with ButtonText; both are set because the two
    // widgets share this palette.
    captionColours.setColor(QPalette::WindowText, palette().color(QPalette::HighlightedText));
    captionColours.setColor(QPalette::ButtonText, palette().color(QPalette::HighlightedText));
    m_title->setPalette(captionColours);

    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setText(QStringLiteral("\u2715"));
    m_close->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_close->setPalette(captionColours);
    m_close->setToolTip(QStringLiteral("Zamknij"));
    m_close->setAutoRaise(true);
    m_close->setFixedSize(CaptionHeight - 4, CaptionHeight - 4);
    // Reached by Tab, where Space closes the program: the focus shows as plainly as on the
    // launcher's buttons, in the caption's own colour.
    m_close->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid transparent; border-radius: 2px; "
                                          "padding: 0px; color: palette(highlighted-text); }"
                                          "QToolButton:hover { border-color: palette(highlighted-text); }"
                                          "QToolButton:focus { border: 2px solid palette(highlighted-text); }"
                                          "QToolButton:pressed { background: palette(dark); }"));
    connect(m_close, &QToolButton::clicked, this, &DockFrame::closeRequested);

    auto *bar = new QHBoxLayout(m_captionBar);
    bar->setContentsMargins(6, 0, 2, 0);
    bar->setSpacing(4);
    bar->addWidget(m_title, 1);
    bar->addWidget(m_close);

    m_client->setObjectName(QStringLiteral("client"));
    m_client->setAttribute(Qt::WA_NativeWindow);
    // Gives the frame a valid geometry before a window is docked: 7 by 29 pixels round a 1 by 1
    // client.
    setClientSize(QSize(1, 1));
}

quintptr DockFrame::clientWindow()
{
    return m_client->winId();
}

QString DockFrame::caption() const
{
    return m_title->text();
}

void DockFrame::setCaption(const QString &caption)
{
    m_title->setText(caption);
}

QSize DockFrame::clientSize() const
{
    return m_client->size();
}

// The frame follows the client, not the other way round. A client of 640 by 480 lies at (3, 25) in
// a frame of 646 by 508: 3 pixels of border on each side and 22 of caption on top.
void DockFrame::setClientSize(const QSize &size)
{
    const int width = size.width() + 2 * BorderWidth;
    m_captionBar->setGeometry(BorderWidth, BorderWidth, size.width(), CaptionHeight);
    m_client->setGeometry(BorderWidth, BorderWidth + CaptionHeight, size.width(), size.height());
    setFixedSize(width, size.height() + CaptionHeight + 2 * BorderWidth);
}

void DockFrame::mousePressEvent(QMouseEvent *event)
{
    raise();
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // The offset from the frame's origin to the pointer; taking it off later pointer positions
        // keeps the grabbed point under the pointer.
        m_grab = event->globalPosition().toPoint() - pos();
    }
}

void DockFrame::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || !parentWidget())
        return;
    // The caption bar stays within reach in the part of the launcher in view, and nothing goes
    // left of or above the host, where no scrolling would bring it back.
    const QRect area = visiblePart(parentWidget());
    QPoint to = event->globalPosition().toPoint() - m_grab;
    // At least about 60 pixels of the right end stay in view: with the view starting at 800 and a
    // frame 646 wide, left is 214 and the frame ends at 860.
    const int left = std::max(0, area.left() - width() + 60);
    const int top = std::max(0, area.top());
    // The inner max keeps the upper bound from falling below the lower one in a very small view,
    // since std::clamp needs them in order.
    to.setX(std::clamp(to.x(), left, std::max(left, area.right() - 60)));
    to.setY(std::clamp(to.y(), top, std::max(top, area.bottom() - CaptionHeight)));
    if (to != pos()) {
        move(to);
        emit moved();
    }
}

void DockFrame::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
}

void DockFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    painter.fillRect(QRect(BorderWidth, BorderWidth, width() - 2 * BorderWidth, CaptionHeight),
                     palette().color(QPalette::Highlight));
}

} // namespace launcher
