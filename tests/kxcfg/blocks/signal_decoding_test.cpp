// The module's signal-quality and base-station answers: the bands and colours, both layouts of
// the base-station answer, and the UMTS conversions.
#include "kxcfg/blocks/signal_decoding.h"

#include <QByteArray>
#include <gtest/gtest.h>

using namespace kxcfg;

namespace {

const QColor Red(255, 0, 0), LightRed(255, 128, 128), Orange(255, 128, 64), Yellow(255, 255, 0),
    Lime(0, 255, 0), LightGreen(128, 255, 128), Green(0, 128, 0), Grey(240, 240, 240);

// A 0x11 answer in the GSM layout: the quality, then seven cells of level, CID and LAC.
QByteArray gsmAnswer(int quality, const QList<int> &levels)
{
    QByteArray d;
    d.append(char(0x11)).append(char(quality));
    for (int k = 0; k < 7; ++k) {
        // A level missing from the list is sent as -100. The cast through qint16 keeps the two's
        // complement pattern, so -90 goes out as FF A6, high byte first like the other values.
        const quint16 level = quint16(qint16(levels.value(k, -100)));
        // CIDs from 40000 up exceed 32767, so a decoder that took them as signed, as it must take
        // the level, would show them as negative.
        const quint16 cid = quint16(40000 + k), lac = quint16(5800 + k);
        for (quint16 v : {level, cid, lac})
            d.append(char(v >> 8)).append(char(v & 0xFF));
    }
    return d;
}

} // namespace

TEST(SignalDecoding, SignalQualityBands)
{
    struct Row
    {
        int value;
        bool valid;
        int position;
        std::optional<BarColours> colours;
        QColor background;
    };
    // Rows stand at both edges of each band: 0 to 5, 6 to 11, 12 to 17, 18 to 23 and 24 to 31.
    // From 32 on the value is invalid, and the bar falls back to position 0, no colours and a red
    // background.
    const QList<Row> rows = {
        {0, true, 0, BarColours{Red, Orange}, Grey},
        {5, true, 5, BarColours{Red, Orange}, Grey},
        {6, true, 6, BarColours{LightRed, Orange}, Grey},
        {11, true, 11, BarColours{LightRed, Orange}, Grey},
        {12, true, 12, BarColours{Yellow, Orange}, Grey},
        {17, true, 17, BarColours{Yellow, Orange}, Grey},
        {18, true, 18, BarColours{Lime, LightGreen}, Grey},
        {20, true, 20, BarColours{Lime, LightGreen}, Grey},
        {23, true, 23, BarColours{Lime, LightGreen}, Grey},
        {24, true, 24, BarColours{Green, Lime}, Grey},
        {31, true, 31, BarColours{Green, Lime}, Grey},
        {32, false, 0, std::nullopt, Red},
        {99, false, 0, std::nullopt, Red},
        {255, false, 0, std::nullopt, Red},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.value);
        const SignalQualityBar bar = signalQualityBar(r.value);
        EXPECT_EQ(bar.valid, r.valid);
        EXPECT_EQ(bar.position, r.position);
        EXPECT_EQ(bar.colours, r.colours);
        EXPECT_EQ(bar.background, r.background);
    }
    // The quality is the second byte, 0x63 being 99. It is returned as it came, even though
    // signalQualityBar calls 99 invalid; an answer of one byte has no quality to give.
    EXPECT_EQ(signalQualityOf(QByteArray::fromHex("0A63")), 99);
    EXPECT_EQ(signalQualityOf(QByteArray::fromHex("0A14")), 20);
    EXPECT_EQ(signalQualityOf(QByteArray::fromHex("0A")), std::nullopt);
}

TEST(SignalDecoding, GsmCellColoursByFirmware)
{
    struct Row
    {
        int level, firmware;
        std::optional<QColor> colour;
    };
    // The lower scale is the normal one moved down by 3 dB, limits and band edges alike: Yellow
    // starts at -84 on firmware 105 and at -87 on 305. That makes -85 the probe for the firmware
    // limits, LightRed on one scale and Yellow on the other. Levels outside the scale have no
    // colour.
    const QList<Row> rows = {
        {-110, 105, Red},
        {-98, 105, Red},
        {-97, 105, LightRed},
        {-90, 105, LightRed},
        {-85, 105, LightRed},
        {-84, 105, Yellow},
        {-73, 105, Yellow},
        {-72, 105, Lime},
        {-60, 105, Lime},
        {-59, 105, Green},
        {-48, 105, Green},
        {-47, 105, std::nullopt},
        {-111, 105, std::nullopt},
        {0, 105, std::nullopt},
        {-113, 305, Red},
        {-101, 305, Red},
        {-100, 305, LightRed},
        {-90, 305, LightRed},
        {-88, 305, LightRed},
        {-87, 305, Yellow},
        {-85, 305, Yellow},
        {-76, 305, Yellow},
        {-75, 305, Lime},
        {-63, 305, Lime},
        {-62, 305, Green},
        {-51, 305, Green},
        {-50, 305, std::nullopt},
        {-114, 305, std::nullopt},
        // Only firmware 3.00 to 4.99 use the lower scale.
        {-85, 299, LightRed},
        {-85, 300, Yellow},
        {-85, 499, Yellow},
        {-85, 500, LightRed},
        {-49, 2100, Green},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(QStringLiteral("%1 dBm, firmware %2").arg(r.level).arg(r.firmware).toStdString());
        EXPECT_EQ(gsmCellColour(r.level, r.firmware), r.colour);
    }
    EXPECT_EQ(gsmCellScale(105).min, -110);
    EXPECT_EQ(gsmCellScale(105).max, -48);
    EXPECT_EQ(gsmCellScale(305).min, -113);
    EXPECT_EQ(gsmCellScale(305).max, -51);
}

TEST(SignalDecoding, GsmLayout)
{
    // The level bytes FF A6 are -90 dBm.
    const QByteArray data = gsmAnswer(20, {-90, -85, 0, -48, -110, -111, -60});
    // Two leading bytes, then seven cells of six bytes. The length has to be exact: 43 or 45 bytes
    // would not be decoded.
    ASSERT_EQ(data.size(), 44);
    EXPECT_EQ(data.mid(2, 2), QByteArray::fromHex("FFA6"));
    const BaseStationReading r = decodeBaseStationReply(data, 105);
    ASSERT_EQ(r.layout, BaseStationReading::Layout::Gsm);
    EXPECT_EQ(r.signalQuality, 20);
    EXPECT_EQ(r.scale.min, -110);
    EXPECT_EQ(r.scale.max, -48);
    EXPECT_EQ(r.cells[0].value, -90);
    EXPECT_EQ(r.cells[0].title, QStringLiteral("RSSI"));
    EXPECT_EQ(r.cells[0].desc, QStringLiteral("CID: 40000  LAC: 5800"));
    EXPECT_EQ(r.cells[0].colour, LightRed);
    EXPECT_EQ(r.cells[1].colour, LightRed);
    // A level of 0 is shown beyond the maximum and keeps the colour the gauge had.
    EXPECT_EQ(r.cells[2].value, 0);
    EXPECT_EQ(r.cells[2].colour, std::nullopt);
    EXPECT_EQ(r.cells[3].colour, Green);
    EXPECT_EQ(r.cells[4].colour, Red);
    EXPECT_EQ(r.cells[5].colour, std::nullopt);
    EXPECT_EQ(r.cells[6].colour, Lime);
    for (int k = 1; k < 7; ++k)
        EXPECT_TRUE(r.cells[std::size_t(k)].title.isEmpty());
    EXPECT_EQ(r.cells[6].desc, QStringLiteral("CID: 40006  LAC: 5806"));

    // The same bytes on firmware 305 use the scale from -113 to -51, where -85 passes into Yellow
    // while -90 stays LightRed.
    const BaseStationReading later = decodeBaseStationReply(data, 305);
    EXPECT_EQ(later.scale.min, -113);
    EXPECT_EQ(later.cells[0].colour, LightRed);
    EXPECT_EQ(later.cells[1].colour, Yellow);
}

TEST(SignalDecoding, UmtsLayout)
{
    // Quality 15; cell 0: RSCP 40, Ec/No 30, CID 0x0012D687, LAC 0x1F40; cells 1..6.
    const QByteArray data = QByteArray::fromHex("110F"
                                                "281E"
                                                "0012D687"
                                                "1F40"
                                                "FF FF"
                                                "3C 31"
                                                "00 00"
                                                "1E 14"
                                                "50 28"
                                                "64 32");
    // Two leading bytes, then eight for cell 0 (two levels, a four-byte CID, a two-byte LAC), then
    // two for each of the six others.
    ASSERT_EQ(data.size(), 22);
    const BaseStationReading r = decodeBaseStationReply(data, 2100);
    ASSERT_EQ(r.layout, BaseStationReading::Layout::Umts);
    EXPECT_EQ(r.signalQuality, 15);
    EXPECT_EQ(r.scale.min, -120);
    EXPECT_EQ(r.scale.max, -25);
    // The RSCP is 40 - 121 = -81, and the EcIo is 30 / 2 - 24.5 = -9.5, which the text shows with
    // a decimal comma.
    EXPECT_EQ(r.cells[0].value, -81);
    EXPECT_EQ(r.cells[0].title, QStringLiteral("RSCP"));
    EXPECT_EQ(r.cells[0].desc, QStringLiteral("CID: 1234567 LAC: 8000 EcIo: -9,5 [dB]"));
    // A raw FF becomes 32767 instead of a level, and that number goes on into the value and the
    // text unchanged.
    EXPECT_EQ(r.cells[1].value, 32767);
    EXPECT_EQ(r.cells[1].desc, QStringLiteral("BTS 1: EcIo: 32767,0 [dB]"));
    EXPECT_EQ(r.cells[2].value, -61);
    EXPECT_EQ(r.cells[2].desc, QStringLiteral("BTS 2: EcIo: 0,0 [dB]"));
    // A raw 0 gives -121, one below the minimum of the scale; the value is passed on without being
    // clamped.
    EXPECT_EQ(r.cells[3].value, -121);
    EXPECT_EQ(r.cells[3].desc, QStringLiteral("BTS 3: EcIo: -24,5 [dB]"));
    EXPECT_EQ(r.cells[6].desc, QStringLiteral("BTS 6: EcIo: 0,5 [dB]"));
    // Unlike the GSM cells, these have one fixed colour whatever their level, the 32767 of cell 1
    // included.
    for (const BaseStationReading::Cell &c : r.cells)
        EXPECT_EQ(c.colour, QColor(0, 128, 255));
}

TEST(SignalDecoding, OtherLengthsAreNotDecoded)
{
    for (int size : {0, 1, 2, 21, 23, 43, 45, 88}) {
        // The first byte is the right one, so the length alone must cause the refusal, even one
        // byte away from 22 or 44. Size 0 still builds one byte, which left(0) then removes.
        const QByteArray data = QByteArray(1, char(0x11)) + QByteArray(size > 0 ? size - 1 : 0, char(0x40));
        EXPECT_EQ(decodeBaseStationReply(data.left(size), 105).layout, BaseStationReading::Layout::Unknown)
            << size;
    }
}

TEST(SignalDecoding, UmtsConversions)
{
    EXPECT_EQ(GetdBmFromRSCP(40), -81);
    EXPECT_EQ(GetdBmFromRSCP(0), -121);
    // 254 still follows the rule of raw value minus 121; 255 is set apart, where the rule would
    // give 134.
    EXPECT_EQ(GetdBmFromRSCP(254), 133);
    EXPECT_EQ(GetdBmFromRSCP(255), 32767);
    EXPECT_FLOAT_EQ(GetEcIoFromEcNo(30), -9.5f);
    EXPECT_FLOAT_EQ(GetEcIoFromEcNo(0), -24.5f);
    EXPECT_FLOAT_EQ(GetEcIoFromEcNo(49), 0.0f);
    EXPECT_FLOAT_EQ(GetEcIoFromEcNo(255), 32767.0f);
}
