/*
 * Paints a progress bar by hand: the background, a thin border, then the filled share of the
 * inside in a gradient.
 */
#include "gradient_bar.h"

#include <QLinearGradient>
#include <QPainter>

namespace kxcfg {

GradientBar::GradientBar(QWidget *parent)
    : QProgressBar(parent), m_from(0, 128, 0), m_to(0, 255, 0), m_background(240, 240, 240)
{
}

void GradientBar::setBarColors(const QColor &from, const QColor &to)
{
    m_from = from;
    m_to = to;
    update();
}

void GradientBar::setBackgroundColor(const QColor &c)
{
    m_background = c;
    update();
}

void GradientBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect all = rect();
    p.fillRect(all, m_background);
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(all.adjusted(0, 0, -1, -1));

    const QRect inside = all.adjusted(1, 1, -1, -1);
    // Computed in 64 bits, since the difference of two int limits can overflow an int.
    const qint64 span = qint64(maximum()) - minimum();
    if (span <= 0 || value() <= minimum())
        return;
    const double share = double(qint64(value()) - minimum()) / double(span);
    QRect filled = inside;
    QLinearGradient g;
    if (orientation() == Qt::Vertical) {
        const int h = qRound(inside.height() * share);
        // bottom() is the last row inside, hence the + 1: with rows 1 to 100 and a share of 0.25,
        // rows 76 to 100 are filled.
        filled.setTop(inside.bottom() - h + 1);
        // The gradient spans the whole inside, so a given height keeps its colour whatever the
        // value.
        g = QLinearGradient(inside.bottomLeft(), inside.topLeft());
    } else {
        filled.setWidth(qRound(inside.width() * share));
        g = QLinearGradient(inside.topLeft(), inside.topRight());
    }
    g.setColorAt(0, m_from);
    g.setColorAt(1, m_to);
    p.fillRect(filled, g);
}

} // namespace kxcfg
