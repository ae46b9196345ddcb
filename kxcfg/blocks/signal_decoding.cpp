/*
 * Turns modem reply bytes and signal levels into the numbers, texts and colours that gauges show.
 * decodeBaseStationReply picks a layout by the exact reply length, then fills seven cells using
 * the byte reader, the unit conversions and the scale and colour helpers. The firmware number
 * affects only the GSM layout, where the scale and the colour bands must move together. Nothing is
 * kept between calls, so they may come in any order.
 */
#include "signal_decoding.h"

#include "platform/delphi_format.h"

namespace kxcfg {

namespace {

// Two leading bytes and seven cells of 6 bytes: 2 + 7 * 6 = 44.
constexpr int GsmReplySize = 44;
// Ten bytes up to the end of the serving cell's LAC, then six pairs: 10 + 6 * 2 = 22.
constexpr int UmtsReplySize = 22;
constexpr int NotKnownIndex = 255;
constexpr int NotKnownValue = 32767;

const QColor Red(255, 0, 0);
const QColor LightRed(255, 128, 128);
const QColor Orange(255, 128, 64);
const QColor Yellow(255, 255, 0);
const QColor Lime(0, 255, 0);
const QColor LightGreen(128, 255, 128);
const QColor Green(0, 128, 0);
const QColor LightGrey(240, 240, 240);

// Does no bounds check: callers match the reply length first. A width above 4 would shift the
// leading bytes out.
quint32 bigEndian(const QByteArray &data, int offset, int width)
{
    quint32 v = 0;
    for (int i = 0; i < width; ++i)
        v = (v << 8) | static_cast<quint8>(data[offset + i]);
    return v;
}

} // namespace

qint16 GetdBmFromRSCP(quint8 b)
{
    // Index 0 gives -121 and 254 gives 133, so no real index yields 32767.
    return b == NotKnownIndex ? qint16(NotKnownValue) : qint16(b - 121);
}

float GetEcIoFromEcNo(quint8 b)
{
    return b == NotKnownIndex ? float(NotKnownValue) : float(b) / 2.0f - 24.5f;
}

SignalQualityBar signalQualityBar(int value)
{
    SignalQualityBar bar;
    bar.value = value;
    bar.valid = value >= 0 && value < 32;
    // The colours stay unset on this path, while value keeps the rejected number.
    if (!bar.valid) {
        bar.position = 0;
        bar.background = Red;
        return bar;
    }
    bar.position = value;
    bar.background = LightGrey;
    if (value <= 5)
        bar.colours = BarColours{Red, Orange};
    else if (value <= 11)
        bar.colours = BarColours{LightRed, Orange};
    else if (value <= 17)
        bar.colours = BarColours{Yellow, Orange};
    else if (value <= 23)
        bar.colours = BarColours{Lime, LightGreen};
    else
        bar.colours = BarColours{Green, Lime};
    return bar;
}

std::optional<int> signalQualityOf(const QByteArray &data)
{
    if (data.size() < 2)
        return std::nullopt;
    return static_cast<quint8>(data[1]);
}

GaugeScale gsmCellScale(int firmware)
{
    return firmware >= 300 && firmware <= 499 ? GaugeScale{-113, -51} : GaugeScale{-110, -48};
}

std::optional<QColor> gsmCellColour(int levelDbm, int firmware)
{
    // The bands of the -110..-48 scale; the other scale lies 3 dBm lower.
    const int shift = firmware >= 300 && firmware <= 499 ? 3 : 0;
    // With firmware 400 a level of -100 becomes -97 and is light red; unshifted it would be red.
    const int v = levelDbm + shift;
    if (v < -110 || v > -48)
        return std::nullopt;
    if (v <= -98)
        return Red;
    if (v <= -85)
        return LightRed;
    if (v <= -73)
        return Yellow;
    if (v <= -60)
        return Lime;
    return Green;
}

QColor umtsCellColour()
{
    return QColor(0, 128, 255);
}

BaseStationReading decodeBaseStationReply(const QByteArray &data, int firmware)
{
    BaseStationReading r;
    if (data.size() == GsmReplySize) {
        r.layout = BaseStationReading::Layout::Gsm;
        r.signalQuality = static_cast<quint8>(data[1]);
        r.scale = gsmCellScale(firmware);
        for (int k = 0; k < 7; ++k) {
            const int at = 2 + 6 * k;
            BaseStationReading::Cell &cell = r.cells[static_cast<std::size_t>(k)];
            // The cast restores the sign: FF B5 is 65461 unsigned but -75 as a level.
            const int level = static_cast<qint16>(bigEndian(data, at, 2));
            cell.value = level;
            cell.title = k == 0 ? QStringLiteral("RSSI") : QString();
            cell.desc = QStringLiteral("CID: %1  LAC: %2")
                            .arg(bigEndian(data, at + 2, 2))
                            .arg(bigEndian(data, at + 4, 2));
            cell.colour = gsmCellColour(level, firmware);
        }
    } else if (data.size() == UmtsReplySize) {
        r.layout = BaseStationReading::Layout::Umts;
        r.signalQuality = static_cast<quint8>(data[1]);
        r.scale = UmtsCellScale;
        // Index 20 gives -14.5; index 255 is formatted as 32767 like any other number.
        auto ecIo = [](quint8 index) {
            return platform::formatFloat(QStringLiteral("0.0"), double(GetEcIoFromEcNo(index))) +
                   QStringLiteral(" [dB]");
        };
        BaseStationReading::Cell &serving = r.cells[0];
        serving.value = GetdBmFromRSCP(static_cast<quint8>(data[2]));
        serving.title = QStringLiteral("RSCP");
        serving.desc =
            QStringLiteral("CID: %1 LAC: %2 EcIo: ").arg(bigEndian(data, 4, 4)).arg(bigEndian(data, 8, 2)) +
            ecIo(static_cast<quint8>(data[3]));
        for (int k = 1; k < 7; ++k) {
            // For k = 6 the pair starts at 20, so its second byte, 21, is the reply's last.
            const int at = 10 + 2 * (k - 1);
            BaseStationReading::Cell &cell = r.cells[static_cast<std::size_t>(k)];
            cell.value = GetdBmFromRSCP(static_cast<quint8>(data[at]));
            cell.desc = QStringLiteral("BTS %1: EcIo: ").arg(k) + ecIo(static_cast<quint8>(data[at + 1]));
        }
        for (BaseStationReading::Cell &cell : r.cells)
            cell.colour = umtsCellColour();
    }
    return r;
}

} // namespace kxcfg
