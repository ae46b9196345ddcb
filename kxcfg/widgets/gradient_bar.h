#pragma once

#include <QColor>
#include <QProgressBar>

namespace kxcfg {

// A bar drawn in a colour gradient on a background of its own (the signal and ping bars of the
// diagnostics view). Position and maximum are the progress bar's; an upright bar fills from the
// bottom, with the start colour at the bottom.
class GradientBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit GradientBar(QWidget *parent = nullptr);

    QColor barColorFrom() const { return m_from; }
    QColor barColorTo() const { return m_to; }
    void setBarColors(const QColor &from, const QColor &to);
    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor &c);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_from;
    QColor m_to;
    QColor m_background;
};

} // namespace kxcfg
