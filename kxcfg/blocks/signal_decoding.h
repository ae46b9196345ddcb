#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

#include <array>
#include <optional>

namespace kxcfg {

// The module's answers about its modem's radio reception: the signal quality (command 0x0A, on
// the 0..31 scale of the modem's +CSQ answer, 32 and above meaning not known) and the seven
// cells the modem receives (command 0x11, a GSM or a UMTS layout). Data are the bytes of the
// module's accepting reply, command code first.

// UMTS measurement indices in units: RSCP in dBm (b - 121) and Ec/Io in dB (b / 2 - 24.5); the
// index 255 (not known) gives 32767.
qint16 GetdBmFromRSCP(quint8 b);
float GetEcIoFromEcNo(quint8 b);

// The two colours of a gradient bar.
struct BarColours
{
    QColor from;
    QColor to;
    bool operator==(const BarColours &o) const { return from == o.from && to == o.to; }
};

// How the signal-quality bar shows a value: a valid value (below 32) at its position with the
// gradient of its band on a light grey background; anything else at 0 on a red background,
// the gradient left as it was.
struct SignalQualityBar
{
    int value = 0;
    bool valid = false;
    int position = 0;
    std::optional<BarColours> colours;
    QColor background;
};
SignalQualityBar signalQualityBar(int value);

// The signal quality in a 0x0A reply (the byte after the code); nullopt when it is missing.
std::optional<int> signalQualityOf(const QByteArray &data);

// The scale of the cell gauges of the GSM layout: -113..-51 dBm for modules with firmware 3.00
// to 4.99, -110..-48 dBm for all others.
struct GaugeScale
{
    double min;
    double max;
};
GaugeScale gsmCellScale(int firmware);
// The colour of a cell's bar by its level (GSM layout): five bands across the scale; nothing
// for a level outside it (the gauge keeps the colour it had).
std::optional<QColor> gsmCellColour(int levelDbm, int firmware);

// The UMTS layout: every gauge covers -120..-25 dBm and all bars are azure.
constexpr GaugeScale UmtsCellScale{-120, -25};
QColor umtsCellColour();

// What a 0x11 reply puts on the seven gauges.
struct BaseStationReading
{
    enum class Layout { Unknown, Gsm, Umts };
    struct Cell
    {
        double value = 0;
        QString title;
        QString desc;
        std::optional<QColor> colour; // nothing: the bar keeps its colour
    };
    Layout layout = Layout::Unknown;
    int signalQuality = 0;
    GaugeScale scale{0, 0};
    std::array<Cell, 7> cells;
};
// Unknown for a reply of any other length than the two layouts' (44 and 22 bytes); the numbers
// in the descriptions follow the user's number format.
BaseStationReading decodeBaseStationReply(const QByteArray &data, int firmware);

} // namespace kxcfg
