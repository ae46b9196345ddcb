#include "splash_form.h"

#include "platform/widgets/widget_lists.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The module drawn as a small device with an antenna.
QPixmap modulePicture()
{
    QPixmap pm(97, 97);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 60, 110), 3));
    p.setBrush(QColor(210, 225, 245));
    p.drawRoundedRect(18, 38, 60, 50, 6, 6);
    p.drawLine(66, 38, 66, 10);
    p.setBrush(QColor(30, 60, 110));
    p.drawEllipse(QPointF(66, 10), 4, 4);
    p.setPen(QPen(QColor(30, 60, 110), 2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(54, -2, 24, 24), 30 * 16, 120 * 16);
    p.drawArc(QRectF(46, -10, 40, 40), 40 * 16, 100 * 16);
    p.setBrush(QColor(40, 160, 80));
    p.drawEllipse(QPointF(32, 52), 4, 4);
    return pm;
}

} // namespace

TfrmSplash::TfrmSplash(gsm::Build build, QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::SplashScreen),
      closeTimer(this, closeAfterMs), Panel1(new QFrame(this)), Image1(new QLabel(Panel1)),
      Label1(new QLabel(Panel1)), Label2(new QLabel(Panel1))
{
    setObjectName(QStringLiteral("TfrmSplash"));
    // A window without a title of its own would be named by the window class (the main window's
    // class name) wherever the desktop lists its windows.
    setWindowTitle(gsm::configuratorName(build));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(425, 138);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Image1->setObjectName(QStringLiteral("Image1"));
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2->setObjectName(QStringLiteral("Label2"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    Panel1->setAutoFillBackground(true);

    const bool xj = build == gsm::Build::XJ;
    Image1->setPixmap(modulePicture());
    Image1->setFixedSize(97, 97);
    Label1->setText(xj ? QStringLiteral("KONFIGURATOR \r\nMODUŁÓW QV-1/JQ-3/GSM")
                       : QStringLiteral("KONFIGURATOR \r\nMODUŁÓW VA-1/ZO-3/GSM"));
    Label2->setText(xj ? QStringLiteral("v. 01.01") : QStringLiteral("v. 01.00"));
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    Label1->setFont(bold);
    bold.setPointSizeF(bold.pointSizeF() / 1.3);
    Label2->setFont(bold);

    auto *texts = new QVBoxLayout;
    texts->addStretch();
    texts->addWidget(Label1);
    texts->addSpacing(8);
    texts->addWidget(Label2);
    texts->addStretch();
    auto *row = new QHBoxLayout(Panel1);
    row->setContentsMargins(16, 16, 16, 16);
    row->addWidget(Image1);
    row->addSpacing(16);
    row->addLayout(texts, 1);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Panel1);

    closeTimer.setSingleShot(true);
    connect(&closeTimer, &platform::Timer::timeout, this, &TfrmSplash::closeTimerTimer);
}

void TfrmSplash::showEvent(QShowEvent *event)
{
    // In the middle of the screen it opens on, whole.
    if (!event->spontaneous())
        platform::placeOverOwner(this);
    QWidget::showEvent(event);
    closeTimer.start();
}

// Clicks on the picture and the labels reach here too: they do not take the mouse.
void TfrmSplash::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    closeTimerTimer();
}

void TfrmSplash::closeTimerTimer()
{
    closeTimer.stop();
    close();
}
