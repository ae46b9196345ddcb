// The framework of the online decoder: dispatch, the line loop, the kilo rule, abandoning.
#include "online_test_support.h"

#include <gtest/gtest.h>

using namespace onlinetest;

namespace {

// Feeds short readout texts to the decoder for a chosen model and firmware and checks the record
// that comes back. The model selects a section, CR LF cuts the text into lines, and matching
// registers fill the record, whose fields keep their presets (NaN for the numbers tested) until a
// line sets them. A value that fails to convert abandons the decoding and puts the whole record
// back to its presets. Some registers work together: an import line takes an export line with it,
// and quadrant sums fill a missing total.
TEST(OnlineDecoder, AModelWithoutSectionKeepsThePresetsAndTheMeterNumber)
{
    // Model names are compared whole and with case: "tvr" and "TVR " both miss "TVR", which leaves
    // section 0 and is no failure.
    for (const char *typek : {"tvr", "Pelq", "ZMG", "", "TVR "}) {
        const auto r = decode(typek, 120, readout("107(1500)\n0.8.0(5)"));
        EXPECT_FALSE(r.abandoned) << typek;
        EXPECT_EQ(r.section, 0);
        EXPECT_TRUE(allPresets(r.record));
        EXPECT_EQ(r.record.Meter_Num, "12345678");
    }
}

TEST(OnlineDecoder, TheMeterNumberKeepsItsFirstTwentyCharacters)
{
    meter::online::OnlineDecodeInput in;
    in.typek = "TVR";
    in.meterNumber = "1234567890123456789012345";
    EXPECT_EQ(meter::online::DecodeOnlineText(in).record.Meter_Num, "12345678901234567890");
}

TEST(OnlineDecoder, OnlyLinesEndingInCrLfAreDecoded)
{
    EXPECT_TRUE(allPresets(decode("TVR", 120, "").record));
    EXPECT_TRUE(allPresets(decode("TVR", 120, "107(1500)").record));
    EXPECT_FALSE(decode("TVR", 120, "107(1500)").abandoned);
    const auto r = decode("TVR", 120, "107(1500)\r\n0.8.0(5)");
    EXPECT_DOUBLE_EQ(r.record.P[0], 1.5);
    EXPECT_TRUE(std::isnan(r.record.StatePP[0]));
    // A lone CR or LF does not end a line.
    EXPECT_TRUE(std::isnan(decode("TVR", 120, "107(1500)\n0.8.0(5)\r0.8.1(6)").record.P[0]));
}

TEST(OnlineDecoder, ControlCharactersStayInTheLines)
{
    // STX before the first line, "!" and ETX with the block check after the last.
    const QByteArray text = "\x02"
                            "0.8.0(5)\r\n0.8.1(6)\r\n!\r\n\x03"
                            "\x7f";
    const auto r = decode("TVR", 120, text);
    EXPECT_FALSE(r.abandoned);
    EXPECT_DOUBLE_EQ(r.record.StatePP[0], 5);
    EXPECT_DOUBLE_EQ(r.record.StatePP[1], 6);
}

TEST(OnlineDecoder, AnImportLineTakesTheNextLineAsItsExportLine)
{
    // The export line after the last CR LF is not a line: the import value has no export.
    EXPECT_TRUE(decode("VONIR", 400, "1.7.0(1*kW)\r\n2.7.0(0*kW)").abandoned);
    // Whatever follows is the export line; its value starts where the export code would end.
    const auto r = decode("VONIR", 400, readout("1.7.0(0*kW)\nxxxxx 3*kW"));
    EXPECT_FALSE(r.abandoned);
    // "xxxxx " has six characters, as many as "2.7.0(", so the number read is 3 and P[0] becomes 0
    // - 3 = -3.
    EXPECT_DOUBLE_EQ(r.record.P[0], -3);
}

TEST(OnlineDecoder, TheKiloDivisorComesFromTheRawText)
{
    // A text without a point is divided by 1000, so 1234 gives 1.234 while 1234.0 stays 1234. In
    // "1,234" the comma converts as a decimal mark but is no point, so 1.234 is divided once more
    // to 0.001234.
    const struct
    {
        const char *line;
        double p;
    } cases[] = {
        {"107(1234)", 1.234}, {"107(1.234)", 1.234}, {"107(1234.0)", 1234}, {"107(1,234)", 0.001234}};
    for (const auto &c : cases)
        EXPECT_NEAR(decode("TVR", 120, readout(c.line)).record.P[0], c.p, 1e-12) << c.line;
}

TEST(OnlineDecoder, ContainsAlsoMatchesALongerCode)
{
    // "1.8.0(" is also found inside "21.8.0(", so the second line overwrites the 1 with 2.
    const auto r = decode("PELQ", 0, readout("1.8.0(1*kWh)\n21.8.0(2*kWh)"));
    EXPECT_DOUBLE_EQ(r.record.StatePP[0], 2);
}

TEST(OnlineDecoder, AFailureResetsEverythingDecodedBeforeIt)
{
    // "0.8.1(oops)" fails after many fields are set, and the reset takes the meter number too. The
    // second decoding shows that the same date and time lines convert when nothing fails.
    const auto r =
        decode("VONIR", 100,
               readout("29.(05-11-09)\n28.(10:11:12)\n107(1:1;2;3;4)\n109(1:1;2;3;4)\n108(1:1;2;3;4)\n"
                       "0.4.(15:1;2;3;4)\n97.5.6(230;231;232;)\n97.4.4(1;2;3)\n110.0(06)\n0.8.0(1)\n"
                       "3.8.4(2)\n0.8.1(oops)\n0.8.2(3)"));
    EXPECT_TRUE(r.abandoned);
    EXPECT_TRUE(allPresets(r.record));
    EXPECT_TRUE(r.record.Meter_Num.isEmpty());
    const auto ok = decode("VONIR", 100, readout("29.(05-11-09)\n28.(10:11:12)\n0.8.1(7)"));
    EXPECT_FALSE(ok.abandoned);
    EXPECT_DOUBLE_EQ(ok.record.DT, dt(2009, 11, 5, 10, 11, 12));
}

TEST(OnlineDecoder, TruncatedRegisterTextsNeverReadPastTheLine)
{
    for (const char *line :
         {"29.(", "28.(1", "0.9.2(", "107(", "0.4.(", "0.4.(1", "97.5.", "97.5.6", "110.0(", "110.0(0",
          "111.1(", "133.0.0(", "C.51.1(", "1.7.0(", "1.4.0(", "1.4.0(1*", "5.8.0(", "5.8.0(1*"}) {
        for (const char *typek : {"TVR", "PELQ", "KMO", "GWD", "VONIR", "xRU", "xWOF", "xGUN", "ZETUG"}) {
            for (int fw : {100, 120, 200, 300, 400, 500}) {
                const QByteArray text = QByteArray(line) + "\r\n";
                const auto r = decode(typek, fw, text);
                // Either outcome is allowed for a cut-off text; only an abandoned one has a fixed
                // result, the presets.
                if (r.abandoned) {
                    EXPECT_TRUE(allPresets(r.record));
                }
            }
        }
    }
}

TEST(OnlineDecoder, AQuadrantSumNeedsANumberAndKeepsTheMetersValue)
{
    EXPECT_DOUBLE_EQ(decode("PELQ", 0, readout("5.8.0(10*kvarh)")).record.StateQP[0], 10);
    // The 4 read from 3.8.0 stays and the 10 of 5.8.0 is not added to it; a sum is used only where
    // the meter sent no total.
    EXPECT_DOUBLE_EQ(decode("PELQ", 0, readout("3.8.0(4*kvarh)\n5.8.0(10*kvarh)")).record.StateQP[0], 4);
    EXPECT_TRUE(std::isnan(decode("PELQ", 0, readout("1.8.0(1*kWh)")).record.StateQP[0]));
    EXPECT_DOUBLE_EQ(decode("BOWH", 0, readout("8.8.2(2*kvarh)\n7.8.2(1*kvarh)")).record.StateQM[2], 3);
}

TEST(OnlineDecoder, DatesAndTimesThatDoNotExistReset)
{
    for (const char *line : {"29.(31-02-20)", "29.(00-01-20)", "29.(01-13-20)", "28.(24:00:00)",
                             "28.(10:60:00)", "28.(10:00:60)", "28.(-1:00:00)"})
        EXPECT_TRUE(decode("TVR", 120, readout(line)).abandoned) << line;
    // Year 00 is read as 2000, a leap year, so 29 February exists.
    EXPECT_DOUBLE_EQ(decode("TVR", 120, readout("29.(29-02-00)")).record.DT, dt(2000, 2, 29));
}

} // namespace
