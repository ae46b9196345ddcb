#include "tech_horiz_meter.h"

#include "platform/delphi_format.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <limits>

namespace kxcfg {

namespace {

constexpr int BaseHeight = 75;
constexpr int MinWidth = 160;
constexpr int TitleLength = 30;
constexpr int UnitsLength = 8;
constexpr int DescLength = 50;

// NaN compares false with every number and with itself, so a check for it needs std::isnan.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// From left-top to right-bottom exclusive, as the gauge's geometry is given.
QRect span(int left, int top, int right, int bottom)
{
    // QRect takes its second point as inclusive, hence the - 1: span(8, 26, 152, 46) is 144 wide
    // and 20 high.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void drawBevel(QPainter &p, const QRect &r, TBevelCut cut, const QPalette &pal)
{
    if (cut == TBevelCut::bvNone)
        return;
    const QColor light = pal.color(QPalette::Light);
    const QColor dark = pal.color(QPalette::Dark);
    const QColor topLeft = cut == TBevelCut::bvRaised ? light : dark;
    const QColor bottomRight = cut == TBevelCut::bvRaised ? dark : light;
    p.setPen(topLeft);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    // Drawn second, these two lines take the corners they share with the top and left ones.
    p.setPen(bottomRight);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

} // namespace

// The lowest byte is red and the third is blue: 0xFF8000 gives red 0, green 128, blue 255, a light
// blue.
QColor fromTColor(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

TTechHorizMeter::TTechHorizMeter(QWidget *owner)
    : QWidget(owner), FPowerMaxLevel(NaN), FValue(NaN), FPrognozeValue(NaN), FMinLimitLowerColor(Qt::blue),
      FMinLimitHigherColor(fromTColor(0xFF8000)), FMaxLimitLowerColor(fromTColor(0x0080FF)),
      FMaxLimitHigherColor(Qt::red), FBarBackgroundColor(Qt::white), FBarValueColor(Qt::yellow),
      FFrameColor(Qt::black), FColor(palette().color(QPalette::Button))
{
    // Qt no longer clears the widget before a paint, so paintEvent has to fill the whole rectangle
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A narrower control is widened; the height follows the forecast line.
    setMinimumWidth(MinWidth);
    fitHeight();
    // fitHeight has fixed the height by now, so height() is the final one and only the width
    // changes here.
    resize(MinWidth, height());
}

void TTechHorizMeter::fitHeight()
{
    setFixedHeight(prognozeSpace() + BaseHeight);
}

void TTechHorizMeter::changed()
{
    update();
}

void TTechHorizMeter::setMin(double value)
{
    // A value that is not below FMax is ignored and the old minimum stays, NaN included. This
    // keeps the divisor in barX above zero. It also sets an order of calls: to move a range from
    // 0..100 to 200..300, set the maximum first, or the new minimum is refused.
    if (value > -99999 && value < FMax)
        FMin = value;
    changed();
}

void TTechHorizMeter::setMax(double value)
{
    // The counterpart of setMin: to move a range down, from 200..300 to 0..100, the minimum has to
    // be set first.
    if (value < 1e16 && value > FMin)
        FMax = value;
    changed();
}

void TTechHorizMeter::setMinLimitLower(double value)
{
    // The four limits are stored unchecked and may be set in any order; drawBar decides which of
    // them make a zone.
    FMinLimitLower = value;
    changed();
}

void TTechHorizMeter::setMinLimitHigher(double value)
{
    FMinLimitHigher = value;
    changed();
}

void TTechHorizMeter::setMaxLimitLower(double value)
{
    FMaxLimitLower = value;
    changed();
}

void TTechHorizMeter::setMaxLimitHigher(double value)
{
    FMaxLimitHigher = value;
    changed();
}

void TTechHorizMeter::setMinLimitLowerColor(const QColor &c)
{
    FMinLimitLowerColor = c;
    changed();
}

void TTechHorizMeter::setMinLimitHigherColor(const QColor &c)
{
    FMinLimitHigherColor = c;
    changed();
}

void TTechHorizMeter::setMaxLimitLowerColor(const QColor &c)
{
    FMaxLimitLowerColor = c;
    changed();
}

void TTechHorizMeter::setMaxLimitHigherColor(const QColor &c)
{
    FMaxLimitHigherColor = c;
    changed();
}

void TTechHorizMeter::setBarBackgroundColor(const QColor &c)
{
    FBarBackgroundColor = c;
    changed();
}

void TTechHorizMeter::setBarValueColor(const QColor &c)
{
    FBarValueColor = c;
    changed();
}

void TTechHorizMeter::setValue(double value)
{
    FValue = value;
    changed();
}

void TTechHorizMeter::setValueFormat(const QString &format)
{
    FValueFormat = format;
    changed();
}

void TTechHorizMeter::setTitle(const QString &text)
{
    // Longer text is cut without notice, as it is in setUnits and setDesc.
    FTitle = text.left(TitleLength);
    changed();
}

void TTechHorizMeter::setUnits(const QString &text)
{
    FUnits = text.left(UnitsLength);
    changed();
}

void TTechHorizMeter::setDesc(const QString &text)
{
    FDesc = text.left(DescLength);
    changed();
}

void TTechHorizMeter::setPrognoze(bool on)
{
    FPrognoze = on;
    // Runs after the flag is stored, so the height is worked out for the new state.
    fitHeight();
    changed();
}

void TTechHorizMeter::setPrognozeDisplay(bool on)
{
    // Makes the bar follow the forecast instead of the value; the number under the bar remains
    // FValue.
    FPrognozeDisplay = on;
    changed();
}

void TTechHorizMeter::setPrognozeValue(double value)
{
    FPrognozeValue = value;
    changed();
}

void TTechHorizMeter::setPrognozeTime(const QString &text)
{
    FPrognozeTime = text;
    changed();
}

void TTechHorizMeter::setPrognozeType(TPrognozeType type)
{
    FPrognozeType = type;
    changed();
}

void TTechHorizMeter::setPowerMaxLevel(double value)
{
    FPowerMaxLevel = value;
    changed();
}

void TTechHorizMeter::setFrame(bool on)
{
    FFrame = on;
    changed();
}

void TTechHorizMeter::setFrameColor(const QColor &c)
{
    FFrameColor = c;
    changed();
}

void TTechHorizMeter::setColor(const QColor &c)
{
    FColor = c;
    changed();
}

void TTechHorizMeter::setBevelInner(TBevelCut cut)
{
    FBevelInner = cut;
    changed();
}

void TTechHorizMeter::setBevelOuter(TBevelCut cut)
{
    FBevelOuter = cut;
    changed();
}

void TTechHorizMeter::SetCaptions(const QString &Forecast, const QString &HourForecast,
                                  const QString &AllowedPower)
{
    // The added space parts the caption from the time or power that drawCaptions appends directly.
    FForecastCaption = Forecast + QLatin1Char(' ');
    FHourForecastCatopn = HourForecast + QLatin1Char(' ');
    FAllowedPowerCapton = AllowedPower + QLatin1Char(' ');
    changed();
}

// ---------------------------------------------------------------------------------------------
// What a paint draws

int TTechHorizMeter::barX(double v, int c) const
{
    // Maps FMin to 9 and FMax to 9 + barWidth() - c, dropping the fraction. With a range of
    // 0..100, a barWidth() of 200 and c of 2, the value 50 gives 9 + 99 = 108. Callers must keep
    // NaN out, because converting it to int is undefined.
    return 9 + static_cast<int>(std::trunc((v - FMin) / (FMax - FMin) * (barWidth() - c)));
}

QFont TTechHorizMeter::textFont(int pointSize, bool bold) const
{
    // The window's sans-serif face, a little smaller than the sizes the layout was drawn for:
    // the faces at hand run wider than the one it was made with.
    QFont f = font();
    // Size 10 becomes 12 pixels, 9 becomes 11 (from 10.8) and 12 becomes 14 (from 14.4).
    f.setPixelSize(qRound(pointSize * 1.2));
    f.setBold(bold);
    return f;
}

int TTechHorizMeter::textWidth(const QString &text, int size, bool bold) const
{
    // Measures with the font paintEvent draws with, so centred and right-aligned texts land where
    // they were computed.
    return QFontMetrics(textFont(size, bold)).horizontalAdvance(text);
}

QString TTechHorizMeter::number(const QString &format, double v) const
{
    return platform::formatFloat(format, v);
}

void TTechHorizMeter::addText(GaugeDrawing &d, const QString &text, int x, int y, int size, bool bold) const
{
    d.texts.append({text, QPoint(x, y), size, bold});
}

GaugeDrawing TTechHorizMeter::drawing() const
{
    GaugeDrawing d;
    drawCaptions(d);
    drawBar(d);
    drawValues(d);
    d.frame = FFrame;
    d.frameColour = FFrameColor;
    return d;
}

void TTechHorizMeter::drawCaptions(GaugeDrawing &d) const
{
    const int w = width();
    QString title = FTitle;
    if (!FUnits.isEmpty())
        title += QStringLiteral(" [") + FUnits + QLatin1Char(']');
    if (!FDesc.isEmpty())
        title += QStringLiteral(" - ") + FDesc;
    // The faces at hand run wider than the one the layout was drawn for: a title line that
    // would run past the right edge is set a little smaller.
    int size = 10;
    // The text starts at 8 and leaves 4 pixels free on the right. The loop stops at size 7,
    // whatever the width is then.
    while (size > 7 && 8 + textWidth(title, size, true) > w - 4)
        --size;
    addText(d, title, 8, 6, size, true);
    if (!FPrognoze)
        return;

    const QString forecast = (FPrognozeType == pgt15 ? FForecastCaption : FHourForecastCatopn) +
                             (FPrognozeTime.isEmpty() ? QStringLiteral("???") : FPrognozeTime);
    // Centred by taking half the text's width from the middle: in a width of 300, a text 80 wide
    // starts at 110.
    addText(d, forecast, w / 2 - textWidth(forecast, 9, true) / 2, 30, 9, true);
    const QString power = FAllowedPowerCapton +
                          (std::isnan(FPowerMaxLevel)
                               ? QStringLiteral("???")
                               : number(QStringLiteral("0.0##"), FPowerMaxLevel) + QLatin1Char(' ') + FUnits);
    addText(d, power, w - 9 - textWidth(power, 9, true), 30, 9, true);
    const QString value = std::isnan(FPrognozeValue)
                              ? QStringLiteral("???")
                              : number(QStringLiteral("0.0##"), FPrognozeValue) + QLatin1Char(' ') + FUnits;
    addText(d, value, w / 2 - textWidth(value, 10, true) / 2, 44, 10, true);
}

void TTechHorizMeter::drawBar(GaugeDrawing &d) const
{
    const int w = width();
    const int ps = prognozeSpace();
    d.barFrame = span(8, ps + 26, w - 8, ps + 46);
    d.barBackground = FBarBackgroundColor;

    // The limit zones; a comparison with NaN is false, so a limit not set draws nothing.
    const int zoneTop = ps + 27, zoneBottom = ps + 45;
    const int right = barWidth() + 7;
    // Both lower zones start at the left edge, and the wider one is appended first so that the
    // narrower is painted over it. With a range of 0..100 and limits 10 and 20, the first covers 0
    // to 20 and the second then 0 to 10, leaving 10 to 20 in FMinLimitHigherColor. Swapping the
    // two would hide the narrower zone. This one also needs FMinLimitLower and FMaxLimitLower to
    // be set.
    if (FMinLimitHigher > FMin && FMinLimitHigher > FMinLimitLower && FMinLimitHigher < FMaxLimitLower)
        d.zones.append({span(9, zoneTop, barX(FMinLimitHigher, 2), zoneBottom), FMinLimitHigherColor});
    if (FMinLimitLower > FMin && FMinLimitLower < FMinLimitHigher)
        d.zones.append({span(9, zoneTop, barX(FMinLimitLower, 2), zoneBottom), FMinLimitLowerColor});
    // The same on the right: both upper zones run to the right edge, so with limits 80 and 90 the
    // one from 90 is painted over the one from 80.
    if (FMaxLimitLower < FMax && FMaxLimitLower > FMinLimitHigher && FMaxLimitLower < FMaxLimitHigher)
        d.zones.append({span(barX(FMaxLimitLower, 2), zoneTop, right, zoneBottom), FMaxLimitLowerColor});
    if (FMaxLimitHigher < FMax && FMaxLimitHigher > FMaxLimitLower)
        d.zones.append({span(barX(FMaxLimitHigher, 2), zoneTop, right, zoneBottom), FMaxLimitHigherColor});

    double v = FPrognozeDisplay ? FPrognozeValue : FValue;
    // A value outside the range is drawn at the nearer end, while drawValues still prints the true
    // number. NaN passes both comparisons unchanged and is caught by the isnan checks below.
    if (v > FMax)
        v = FMax;
    if (v < FMin)
        v = FMin;
    const int top = ps + 30, bottom = ps + 41;
    // When zero is not strictly inside the range, the bar grows from the left edge; a value equal
    // to FMin draws none.
    if (FMin >= 0 || FMax <= 0) {
        if (!std::isnan(v) && v > FMin) {
            const int x = barX(v, 2);
            d.valueBar = GaugeDrawing::Fill{span(9, top, x, bottom), FBarValueColor};
            // Four points make three sides, top, right and bottom; the side where the bar starts
            // stays open.
            d.valueEdges = {QPoint(9, top), QPoint(x, top), QPoint(x, bottom), QPoint(9, bottom)};
        }
        return;
    }
    // Zero lies inside the range, so the bar starts there: for -50..150 and a barWidth() of 200, z
    // is 9 + 49 = 58.
    const int z = barX(0, 2);
    if (!std::isnan(v) && v >= FMin && v <= FMax) {
        const int x = barX(v, 2);
        if (x >= z)
            d.valueBar = GaugeDrawing::Fill{span(z, top, x, bottom), FBarValueColor};
        const int edge = barX(v, 3);
        d.valueEdges = {QPoint(z, top), QPoint(edge, top), QPoint(edge, bottom), QPoint(z, bottom)};
    }
    // Set even when there is no value, so the scale still shows where zero is.
    d.zeroLine = QLine(z, ps + 26, z, ps + 46);
}

void TTechHorizMeter::drawValues(GaugeDrawing &d) const
{
    const int w = width();
    const int y = prognozeSpace() + 50;
    addText(d, number(FValueFormat, FMin), 8, y, 9, false);
    const QString max = number(FValueFormat, FMax);
    addText(d, max, w - 8 - textWidth(max, 9, false), y, 9, false);
    // Takes FValue itself, neither limited to the range nor replaced by the forecast.
    const QString value = std::isnan(FValue) ? QStringLiteral("???") : number(FValueFormat, FValue);
    addText(d, value, w / 2 - textWidth(value, 12, true) / 2, y, 12, true);
}

// ---------------------------------------------------------------------------------------------
// Painting

void TTechHorizMeter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect all = rect();
    p.fillRect(all, FColor);
    drawBevel(p, all, FBevelOuter, palette());
    // The inner bevel sits one pixel further in only when an outer one takes the edge.
    if (FBevelOuter != TBevelCut::bvNone)
        drawBevel(p, all.adjusted(1, 1, -1, -1), FBevelInner, palette());
    else
        drawBevel(p, all, FBevelInner, palette());

    const GaugeDrawing d = drawing();

    // The bar: its frame with a black pen, filled with the background colour; the zones; the
    // value bar with its edges; the zero line.
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(d.barBackground);
    // drawRect with a one-pixel pen covers one pixel more than the rectangle in each direction, so
    // it is shrunk to stay within barFrame.
    p.drawRect(d.barFrame.adjusted(0, 0, -1, -1));
    p.setBrush(Qt::NoBrush);
    for (const GaugeDrawing::Fill &z : d.zones) {
        // A limit very close to an end of the scale can give a zone without width, which is
        // skipped.
        if (z.rect.isValid())
            p.fillRect(z.rect, z.colour);
    }
    if (d.valueBar && d.valueBar->rect.isValid())
        p.fillRect(d.valueBar->rect, d.valueBar->colour);
    if (!d.valueEdges.isEmpty())
        p.drawPolyline(d.valueEdges.constData(), int(d.valueEdges.size()));
    if (d.zeroLine)
        p.drawLine(*d.zeroLine);

    p.setPen(Qt::black);
    for (const GaugeDrawing::Text &t : d.texts) {
        const QFont f = textFont(t.pointSize, t.bold);
        p.setFont(f);
        // drawText takes the baseline, while the stored point is the top of the text, so the
        // font's ascent is added.
        p.drawText(t.at + QPoint(0, QFontMetrics(f).ascent()), t.text);
    }

    if (d.frame) {
        // Drawn last, over the bevels; part of the five-pixel line falls outside the widget and is
        // clipped.
        p.setPen(QPen(d.frameColour, 5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(span(1, 1, width() - 1, height() - 1));
    }
}

} // namespace kxcfg
