#pragma once

#include <QColor>
#include <QLine>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <optional>

namespace kxcfg {

// Which forecast caption the gauge shows.
enum TPrognozeType { pgt15, pgt60 };

// The panel's bevels.
enum class TBevelCut { bvNone, bvLowered, bvRaised };

// A colour as a Delphi-style TColor value: $00BBGGRR.
QColor fromTColor(quint32 bgr);

// What one paint of a TTechHorizMeter draws, in the control's own coordinates. Rectangles run
// from their left-top corner to their right-bottom corner exclusive; a text's position is the
// top-left corner of its first character cell.
struct GaugeDrawing
{
    struct Fill
    {
        QRect rect;
        QColor colour;
    };
    struct Text
    {
        QString text;
        QPoint at;
        int pointSize; // of the gauge's typeface (see TTechHorizMeter::textFont)
        bool bold;
    };

    QRect barFrame;
    QColor barBackground;
    QList<Fill> zones;            // in the order they are drawn
    std::optional<Fill> valueBar; // the fill of the value bar
    QList<QPoint> valueEdges;     // the pen's path round the value bar (empty: none)
    std::optional<QLine> zeroLine;
    QList<Text> texts; // captions first, then the numbers
    bool frame = false;
    QColor frameColour;
};

// A horizontal bar gauge: a title line (set smaller when it would not fit), a bar scaled between a minimum
// and a maximum with up to four coloured limit zones and a value bar, the minimum, maximum and value as
// numbers below the bar, an optional forecast line above the bar and an optional frame. It paints itself
// entirely. Every setter stores the value and repaints.
class TTechHorizMeter : public QWidget
{
    Q_OBJECT
public:
    explicit TTechHorizMeter(QWidget *owner = nullptr);

    double Min() const { return FMin; }
    // Taken only when greater than -99999 and less than Max.
    void setMin(double value);
    double Max() const { return FMax; }
    // Taken only when less than 1e16 and greater than Min.
    void setMax(double value);
    double MinLimitLower() const { return FMinLimitLower; }
    void setMinLimitLower(double value);
    double MinLimitHigher() const { return FMinLimitHigher; }
    void setMinLimitHigher(double value);
    double MaxLimitLower() const { return FMaxLimitLower; }
    void setMaxLimitLower(double value);
    double MaxLimitHigher() const { return FMaxLimitHigher; }
    void setMaxLimitHigher(double value);

    QColor MinLimitLowerColor() const { return FMinLimitLowerColor; }
    void setMinLimitLowerColor(const QColor &c);
    QColor MinLimitHigherColor() const { return FMinLimitHigherColor; }
    void setMinLimitHigherColor(const QColor &c);
    QColor MaxLimitLowerColor() const { return FMaxLimitLowerColor; }
    void setMaxLimitLowerColor(const QColor &c);
    QColor MaxLimitHigherColor() const { return FMaxLimitHigherColor; }
    void setMaxLimitHigherColor(const QColor &c);
    QColor BarBackgroundColor() const { return FBarBackgroundColor; }
    void setBarBackgroundColor(const QColor &c);
    QColor BarValueColor() const { return FBarValueColor; }
    void setBarValueColor(const QColor &c);

    double Value() const { return FValue; }
    void setValue(double value);
    QString ValueFormat() const { return FValueFormat; }
    void setValueFormat(const QString &format);
    // At most 30, 8 and 50 characters are kept.
    QString Title() const { return FTitle; }
    void setTitle(const QString &text);
    QString Units() const { return FUnits; }
    void setUnits(const QString &text);
    QString Desc() const { return FDesc; }
    void setDesc(const QString &text);

    // The forecast line: shown (the control grows by 48 pixels), and the bar showing the
    // forecast instead of the value.
    bool Prognoze() const { return FPrognoze; }
    void setPrognoze(bool on);
    bool PrognozeDisplay() const { return FPrognozeDisplay; }
    void setPrognozeDisplay(bool on);
    double PrognozeValue() const { return FPrognozeValue; }
    void setPrognozeValue(double value);
    QString PrognozeTime() const { return FPrognozeTime; }
    void setPrognozeTime(const QString &text);
    TPrognozeType PrognozeType() const { return FPrognozeType; }
    void setPrognozeType(TPrognozeType type);
    double PowerMaxLevel() const { return FPowerMaxLevel; }
    void setPowerMaxLevel(double value);

    bool Frame() const { return FFrame; }
    void setFrame(bool on);
    QColor FrameColor() const { return FFrameColor; }
    void setFrameColor(const QColor &c);

    // The panel's background colour and bevels.
    QColor Color() const { return FColor; }
    void setColor(const QColor &c);
    TBevelCut BevelInner() const { return FBevelInner; }
    void setBevelInner(TBevelCut cut);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void setBevelOuter(TBevelCut cut);

    // The three forecast captions, each followed by one blank.
    void SetCaptions(const QString &Forecast, const QString &HourForecast, const QString &AllowedPower);

    // The width of the bar area: the control's width less 16.
    int barWidth() const { return width() - 16; }
    // The vertical space of the forecast line: 48 when it is shown, else 0.
    int prognozeSpace() const { return FPrognoze ? 48 : 0; }
    // Where the bar shows value v with the correction c.
    int barX(double v, int c) const;

    // What a paint draws now.
    GaugeDrawing drawing() const;
    // The typeface of the gauge's texts at that size.
    QFont textFont(int pointSize, bool bold) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void changed();
    void fitHeight();
    void drawCaptions(GaugeDrawing &d) const;
    void drawBar(GaugeDrawing &d) const;
    void drawValues(GaugeDrawing &d) const;
    void addText(GaugeDrawing &d, const QString &text, int x, int y, int size, bool bold) const;
    int textWidth(const QString &text, int size, bool bold) const;
    QString number(const QString &format, double v) const;

    QString FForecastCaption = QStringLiteral("Prognoza na: ");
    QString FHourForecastCatopn = QStringLiteral("Prognoza godzinowa na: ");
    QString FAllowedPowerCapton = QStringLiteral("Dop. moc: ");
    double FPowerMaxLevel;
    double FMin = 0;
    double FMax = 100;
    double FValue;
    double FPrognozeValue;
    QString FPrognozeTime;
    TPrognozeType FPrognozeType = pgt15;
    double FMinLimitLower = -1;
    double FMinLimitHigher = -1;
    double FMaxLimitLower = 101;
    double FMaxLimitHigher = 101;
    QColor FMinLimitLowerColor;
    QColor FMinLimitHigherColor;
    QColor FMaxLimitLowerColor;
    QColor FMaxLimitHigherColor;
    QColor FBarBackgroundColor;
    QColor FBarValueColor;
    QString FValueFormat = QStringLiteral("0.000");
    QString FTitle;
    QString FUnits;
    QString FDesc;
    bool FPrognoze = false;
    bool FPrognozeDisplay = false;
    bool FFrame = false;
    QColor FFrameColor;
    QColor FColor;
    TBevelCut FBevelInner = TBevelCut::bvNone;
    TBevelCut FBevelOuter = TBevelCut::bvNone;
};

} // namespace kxcfg
