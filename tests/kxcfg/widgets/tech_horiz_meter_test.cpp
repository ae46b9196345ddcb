// The horizontal gauge: its rules for values, what it draws (its zones, value bar and texts) and
// how that looks once rendered.
#include "kxcfg/widgets/tech_horiz_meter.h"

#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kxcfg;

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

// From left-top to right-bottom exclusive, as the gauge's geometry is given.
QRect span(int left, int top, int right, int bottom)
{
    // QRect built from two corners includes both of them, so one is taken off the right and the
    // bottom. span(8, 26, 152, 46) is thus 144 wide and 20 high, and its last column is 151.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// The texts in the order the drawing lists them. They are copied out, so a temporary drawing may
// be passed.
QStringList textsOf(const GaugeDrawing &d)
{
    QStringList out;
    for (const GaugeDrawing::Text &t : d.texts)
        out << t.text;
    return out;
}

// The first text that matches exactly, or null. The result points into the drawing, so the drawing
// must be a named one that outlives its use and is not assigned anew in between.
const GaugeDrawing::Text *findText(const GaugeDrawing &d, const QString &text)
{
    for (const GaugeDrawing::Text &t : d.texts) {
        if (t.text == text)
            return &t;
    }
    return nullptr;
}

// Measured in the font the gauge itself gives for this size and weight, so the checks on alignment
// hold whatever font the machine has.
int widthOf(const TTechHorizMeter &g, const GaugeDrawing::Text &t)
{
    return QFontMetrics(g.textFont(t.pointSize, t.bold)).horizontalAdvance(t.text);
}

// The gauges of the base-station panel.
void likeABaseStationGauge(TTechHorizMeter &g, int width)
{
    g.resize(width, 75);
    // The minimum has to go first: a new gauge starts at 0, and a maximum of -48 would be refused
    // as not above it.
    g.setMin(-110);
    g.setMax(-48);
    g.setValueFormat(QStringLiteral("0"));
    g.setUnits(QStringLiteral("dBm"));
}

} // namespace

TEST(TechHorizMeter, AsCreated)
{
    TTechHorizMeter g;
    EXPECT_EQ(g.size(), QSize(160, 75));
    EXPECT_EQ(g.barWidth(), 144);
    EXPECT_EQ(g.Min(), 0);
    EXPECT_EQ(g.Max(), 100);
    // NaN is not equal even to itself, so EXPECT_EQ could not check these.
    EXPECT_TRUE(std::isnan(g.Value()));
    EXPECT_TRUE(std::isnan(g.PrognozeValue()));
    EXPECT_TRUE(std::isnan(g.PowerMaxLevel()));
    // The limits start one beyond each end of the 0 to 100 scale, which is what keeps the zones
    // away until they are set.
    EXPECT_EQ(g.MinLimitLower(), -1);
    EXPECT_EQ(g.MinLimitHigher(), -1);
    EXPECT_EQ(g.MaxLimitLower(), 101);
    EXPECT_EQ(g.MaxLimitHigher(), 101);
    EXPECT_EQ(g.MinLimitLowerColor(), QColor(0, 0, 255));
    EXPECT_EQ(g.MinLimitHigherColor(), QColor(0, 128, 255));
    EXPECT_EQ(g.MaxLimitLowerColor(), QColor(255, 128, 0));
    EXPECT_EQ(g.MaxLimitHigherColor(), QColor(255, 0, 0));
    EXPECT_EQ(g.BarBackgroundColor(), QColor(Qt::white));
    EXPECT_EQ(g.BarValueColor(), QColor(Qt::yellow));
    EXPECT_EQ(g.ValueFormat(), QStringLiteral("0.000"));
    EXPECT_EQ(g.PrognozeType(), pgt15);
    EXPECT_FALSE(g.Prognoze());
    EXPECT_FALSE(g.Frame());

    // With the limits as created no zone is drawn; a value not set draws no bar and reads "???".
    const GaugeDrawing d = g.drawing();
    EXPECT_EQ(d.barFrame, span(8, 26, 152, 46));
    EXPECT_TRUE(d.zones.isEmpty());
    EXPECT_FALSE(d.valueBar.has_value());
    EXPECT_TRUE(d.valueEdges.isEmpty());
    // The title line comes first even when it is empty, then the two ends of the scale and the
    // value. The point in the format is shown as a comma.
    EXPECT_EQ(textsOf(d), QStringList({"", "0,000", "100,000", "???"}));
    const GaugeDrawing::Text *unknown = findText(d, QStringLiteral("???"));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->at.y(), 50);
    // The value is centred under the gauge: 80 is half of 160, with a pixel allowed for rounding.
    EXPECT_NEAR(unknown->at.x() + widthOf(g, *unknown) / 2.0, 80, 1);
    EXPECT_EQ(unknown->pointSize, 12);
    EXPECT_TRUE(unknown->bold);
    const GaugeDrawing::Text *max = findText(d, QStringLiteral("100,000"));
    ASSERT_NE(max, nullptr);
    // The upper end of the scale is aligned to the right, with the end of the bar at 152.
    EXPECT_EQ(max->at.x() + widthOf(g, *max), 160 - 8);
}

TEST(TechHorizMeter, SettersKeepTheScaleAndTheTextsInBounds)
{
    TTechHorizMeter g;
    // A refused bound leaves the former one in place; it is not moved to the nearest allowed
    // value. The pairs below find the edges: -99999 is refused and -99998 taken, 1e16 is refused
    // and 1e15 taken.
    g.setMax(0); // not above Min
    EXPECT_EQ(g.Max(), 100);
    g.setMax(1e16);
    EXPECT_EQ(g.Max(), 100);
    g.setMin(-99999);
    EXPECT_EQ(g.Min(), 0);
    g.setMin(100); // not below Max
    EXPECT_EQ(g.Min(), 0);
    g.setMin(-99998);
    EXPECT_EQ(g.Min(), -99998);
    g.setMax(1e15);
    EXPECT_EQ(g.Max(), 1e15);

    g.setTitle(QString(40, QLatin1Char('T')));
    EXPECT_EQ(g.Title(), QString(30, QLatin1Char('T')));
    g.setDesc(QString(60, QLatin1Char('d')));
    EXPECT_EQ(g.Desc().size(), 50);
    // Texts are cut, not refused: units keep 8 characters, a title 30 and a description 50.
    g.setUnits(QStringLiteral("kilowatts"));
    EXPECT_EQ(g.Units(), QStringLiteral("kilowatt"));

    g.SetCaptions(QStringLiteral("Forecast for:"), QStringLiteral("Hourly:"), QStringLiteral("Max:"));
    g.setPrognoze(true);
    g.setPrognozeType(pgt60);
    // With pgt60 the second caption heads the forecast line; the third one heads the power limit.
    // Both values are still unset.
    EXPECT_TRUE(textsOf(g.drawing()).contains(QStringLiteral("Hourly: ???")));
    EXPECT_TRUE(textsOf(g.drawing()).contains(QStringLiteral("Max: ???")));
}

TEST(TechHorizMeter, TheTitleLineJoinsTitleUnitsAndDescription)
{
    struct Row
    {
        const char *title, *units, *desc, *shown;
    };
    // Units go in brackets after a space, which stays even without a title, and " - " appears only
    // before a description.
    for (const Row &r :
         {Row{"RSSI", "dBm", "CID: 10231  LAC: 5800", "RSSI [dBm] - CID: 10231  LAC: 5800"},
          Row{"", "dBm", "", " [dBm]"}, Row{"Moc", "", "L1", "Moc - L1"}, Row{"", "", "", ""}}) {
        TTechHorizMeter g;
        // Wide enough for the longest row at the full 10 points; on a narrow gauge the line would
        // be set smaller.
        g.resize(702, 75);
        g.setTitle(QString::fromUtf8(r.title));
        g.setUnits(QString::fromUtf8(r.units));
        g.setDesc(QString::fromUtf8(r.desc));
        const GaugeDrawing d = g.drawing();
        const GaugeDrawing::Text &t = d.texts.first();
        EXPECT_EQ(t.text, QString::fromUtf8(r.shown));
        EXPECT_EQ(t.at, QPoint(8, 6));
        EXPECT_EQ(t.pointSize, 10);
        EXPECT_TRUE(t.bold);
    }

    // A line too long for a narrow gauge is set smaller, down to a point.
    TTechHorizMeter g;
    likeABaseStationGauge(g, 231);
    g.setDesc(QStringLiteral("BTS 1: EcIo: 32767,0 [dB]"));
    const GaugeDrawing d = g.drawing();
    const GaugeDrawing::Text &t = d.texts.first();
    // The size may fall from 10 to 7 points at the least, and the line must still end 4 pixels
    // before the right edge.
    EXPECT_LT(t.pointSize, 10);
    EXPECT_GE(t.pointSize, 7);
    EXPECT_LE(t.at.x() + widthOf(g, t), 231 - 4);
}

TEST(TechHorizMeter, LimitZones)
{
    // Scale 0..100 on a 160-pixel gauge: X(v, 2) = 9 + trunc(v / 100 * 142).
    const QColor lowAlarm(0, 0, 255), lowWarning(0, 128, 255), highWarning(255, 128, 0), highAlarm(255, 0, 0);
    struct Row
    {
        double minLower, minHigher, maxLower, maxHigher;
        QList<GaugeDrawing::Fill> zones;
    };
    // A limit of 20 gives 9 + trunc(28.4) = 37 and one of 80 gives 9 + trunc(113.6) = 122. Lower
    // zones run from the left end at 9 up to their limit, upper ones from their limit to the right
    // end at 151.
    const QList<Row> rows = {
        {10,
         20,
         80,
         90,
         {{span(9, 27, 37, 45), lowWarning},
          {span(9, 27, 23, 45), lowAlarm},
          {span(122, 27, 151, 45), highWarning},
          {span(136, 27, 151, 45), highAlarm}}},
        // Only the warnings: the alarms lie outside the scale.
        {-1, 20, 80, 101, {{span(9, 27, 37, 45), lowWarning}, {span(122, 27, 151, 45), highWarning}}},
        // A lower alarm above its warning: neither of the two is drawn.
        {30, 20, 80, 90, {{span(122, 27, 151, 45), highWarning}, {span(136, 27, 151, 45), highAlarm}}},
        // An upper alarm that is not a number: neither upper zone is drawn.
        {10, 20, 80, NaN, {{span(9, 27, 37, 45), lowWarning}, {span(9, 27, 23, 45), lowAlarm}}},
        {NaN, NaN, NaN, NaN, {}},
        // The gauges of the base stations: no zone at all.
        {-1, -1, 101, 101, {}},
    };
    for (const Row &r : rows) {
        // The same checks run for each row, so a failure has to name the limits it came from.
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4")
                         .arg(r.minLower)
                         .arg(r.minHigher)
                         .arg(r.maxLower)
                         .arg(r.maxHigher)
                         .toStdString());
        TTechHorizMeter g;
        g.setMinLimitLower(r.minLower);
        g.setMinLimitHigher(r.minHigher);
        g.setMaxLimitLower(r.maxLower);
        g.setMaxLimitHigher(r.maxHigher);
        const GaugeDrawing d = g.drawing();
        ASSERT_EQ(d.zones.size(), r.zones.size());
        for (int i = 0; i < r.zones.size(); ++i) {
            // Compared by position, so the order counts too: a warning comes before the alarm that
            // covers part of it.
            EXPECT_EQ(d.zones[i].rect, r.zones[i].rect) << i;
            EXPECT_EQ(d.zones[i].colour, r.zones[i].colour) << i;
        }
    }
}

TEST(TechHorizMeter, ValueBarOnTheBaseStationScale)
{
    // -110..-48 on the narrow gauges (231 wide, bar 215): X(v, 2) = 9 + trunc((v + 110) / 62 * 213).
    struct Row
    {
        double value;
        int right; // 0: no bar
        QString shown;
    };
    // -79 is halfway: 31 / 62 * 213 = 106.5, cut to 106, plus 9 gives 115. Values above the scale
    // stop at 222 while their text stays true, and at -110 or below the bar would have no width,
    // so there is none.
    for (const Row &r :
         {Row{-48, 222, "-48"}, Row{-30, 222, "-30"}, Row{0, 222, "0"}, Row{-79, 115, "-79"},
          Row{-109, 12, "-109"}, Row{-110, 0, "-110"}, Row{-120, 0, "-120"}, Row{NaN, 0, "???"}}) {
        SCOPED_TRACE(r.value);
        TTechHorizMeter g;
        likeABaseStationGauge(g, 231);
        g.setValue(r.value);
        const GaugeDrawing d = g.drawing();
        if (r.right == 0) {
            EXPECT_FALSE(d.valueBar.has_value());
            EXPECT_TRUE(d.valueEdges.isEmpty());
        } else {
            ASSERT_TRUE(d.valueBar.has_value());
            EXPECT_EQ(d.valueBar->rect, span(9, 30, r.right, 41));
            EXPECT_EQ(d.valueEdges, QList<QPoint>({{9, 30}, {r.right, 30}, {r.right, 41}, {9, 41}}));
        }
        // Zero lies above the scale's upper end of -48, so it has no line, even when the value
        // itself is 0.
        EXPECT_FALSE(d.zeroLine.has_value());
        // The title line is skipped; only the ends of the scale and the value are compared.
        EXPECT_EQ(textsOf(d).mid(1), QStringList({"-110", "-48", r.shown}));
    }
}

TEST(TechHorizMeter, ValueBarAcrossZero)
{
    // -50..50 on 160 pixels: zero at X(0, 2) = 80.
    TTechHorizMeter g;
    g.setMin(-50);
    g.setMax(50);
    g.setValue(25);
    GaugeDrawing d = g.drawing();
    ASSERT_TRUE(d.valueBar.has_value());
    // 25 is three quarters up the scale: 9 + trunc(106.5) = 115. The bar starts at the zero line,
    // not at the left end.
    EXPECT_EQ(d.valueBar->rect, span(80, 30, 115, 41));
    // With a zero line the right edge is drawn on the bar's last column, 114, not one past it as
    // on a scale without zero.
    EXPECT_EQ(d.valueEdges, QList<QPoint>({{80, 30}, {114, 30}, {114, 41}, {80, 41}}));
    EXPECT_EQ(d.zeroLine, QLine(80, 26, 80, 46));

    // Below zero nothing is filled; the edges run left of the zero line.
    g.setValue(-25);
    d = g.drawing();
    EXPECT_FALSE(d.valueBar.has_value());
    // -25 is a quarter up the scale: 9 + trunc(35.5) = 44.
    EXPECT_EQ(d.valueEdges, QList<QPoint>({{80, 30}, {44, 30}, {44, 41}, {80, 41}}));
    EXPECT_TRUE(d.zeroLine.has_value());

    g.setValue(NaN);
    d = g.drawing();
    EXPECT_TRUE(d.valueEdges.isEmpty());
    // The zero line depends on the scale alone, so it stays when the value is not set.
    EXPECT_TRUE(d.zeroLine.has_value());
}

TEST(TechHorizMeter, ForecastLineMovesTheBarDown)
{
    TTechHorizMeter g;
    g.setUnits(QStringLiteral("kW"));
    g.setValue(40);
    g.setPrognoze(true);
    // The forecast lines take 48 pixels above the bar, and everything from the bar down moves by
    // as much: its frame from 26 to 74, the value's text from 50 to 98.
    EXPECT_EQ(g.height(), 75 + 48);
    GaugeDrawing d = g.drawing();
    EXPECT_EQ(d.barFrame, span(8, 74, 152, 94));
    ASSERT_TRUE(d.valueBar.has_value());
    EXPECT_EQ(d.valueBar->rect, span(9, 78, 9 + 56, 89));
    EXPECT_EQ(textsOf(d), QStringList({" [kW]", "Prognoza na: ???", "Dop. moc: ???", "???", "0,000",
                                       "100,000", "40,000"}));
    EXPECT_EQ(findText(d, QStringLiteral("40,000"))->at.y(), 98);
    const GaugeDrawing::Text *power = findText(d, QStringLiteral("Dop. moc: ???"));
    EXPECT_EQ(power->at.x() + widthOf(g, *power), 160 - 9);
    EXPECT_EQ(power->at.y(), 30);

    // The bar shows the forecast; the number below it stays the value.
    g.setPrognozeTime(QStringLiteral("12:15"));
    g.setPrognozeValue(75.5);
    g.setPowerMaxLevel(90);
    g.setPrognozeDisplay(true);
    d = g.drawing();
    // 75.5 gives trunc(107.21) = 107 pixels, where the value of 40 gave 56.
    EXPECT_EQ(d.valueBar->rect, span(9, 78, 9 + 107, 89));
    EXPECT_EQ(textsOf(d), QStringList({" [kW]", "Prognoza na: 12:15", "Dop. moc: 90,0 kW", "75,5 kW", "0,000",
                                       "100,000", "40,000"}));

    g.setPrognoze(false);
    EXPECT_EQ(g.height(), 75);
}

TEST(TechHorizMeter, SizeRules)
{
    TTechHorizMeter g;
    // The width is only held to a minimum of 160, but the height is fixed: 75, or 123 with the
    // forecast lines, whatever is asked for. The bar is 16 pixels narrower than the gauge.
    g.resize(100, 10);
    EXPECT_EQ(g.size(), QSize(160, 75));
    EXPECT_EQ(g.barWidth(), 144);
    g.resize(702, 200);
    EXPECT_EQ(g.size(), QSize(702, 75));
    EXPECT_EQ(g.barWidth(), 686);
    g.setPrognoze(true);
    g.resize(702, 50);
    EXPECT_EQ(g.height(), 123);
}

TEST(TechHorizMeter, RenderedLook)
{
    TTechHorizMeter g;
    likeABaseStationGauge(g, 231);
    g.setBarValueColor(QColor(0, 128, 0));
    g.setValue(-79);
    g.setFrame(true);
    g.setFrameColor(QColor(0, 0, 255));
    // grab() paints the widget into a pixmap, so it need not be shown first.
    const QImage image = g.grab().toImage();
    ASSERT_EQ(image.size(), QSize(231, 75));
    // The bar for -79 fills columns 9 to 114 with its edge at 115, so 50 lies inside it and 180
    // beyond it.
    EXPECT_EQ(image.pixelColor(50, 35), QColor(0, 128, 0));  // the value bar
    EXPECT_EQ(image.pixelColor(180, 35), QColor(Qt::white)); // the bar beyond the value
    EXPECT_EQ(image.pixelColor(8, 35), QColor(Qt::black));   // the bar's frame
    EXPECT_EQ(image.pixelColor(115, 30), QColor(Qt::black)); // the value bar's edge
    EXPECT_EQ(image.pixelColor(1, 40), QColor(0, 0, 255));   // the frame round the control
    EXPECT_EQ(image.pixelColor(g.width() - 2, 40), QColor(0, 0, 255));

    // A zone in its colour.
    TTechHorizMeter zoned;
    zoned.setMinLimitHigher(20);
    const QImage z = zoned.grab().toImage();
    // Row 28 is inside the zone, which starts at 27, but above row 30, where a value bar would
    // begin. The limit of 20 ends the zone at 37, so column 60 shows the background.
    EXPECT_EQ(z.pixelColor(20, 28), QColor(0, 128, 255));
    EXPECT_EQ(z.pixelColor(60, 28), QColor(Qt::white));
}
