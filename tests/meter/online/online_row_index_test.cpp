// The row index: a line is compared only with the rows whose code can end at one of its "(",
// and the decoding gives exactly what trying every row on every line gives.
#include "online_section_cases.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace meter;
using namespace meter::online;
using namespace online_test;

namespace {

OnlineDecodeResult decodeSection(const TOnlineSection &s, int firmware, const QByteArray &text, bool everyRow)
{
    OnlineDecodeInput in;
    in.text = text;
    in.typek = QByteArrayView(s.Codes[0].data(), static_cast<qsizetype>(s.Codes[0].size()));
    in.mrvSoft = firmware;
    in.softByte = firmware;
    in.meterNumber = Number;
    in.everyRow = everyRow;
    return DecodeOnlineText(in);
}

void expectSameDecoding(const TOnlineSection &s, int firmware, const QByteArray &text)
{
    SCOPED_TRACE(testing::Message() << s.Codes[0] << " " << firmware << " " << text.toStdString());
    const OnlineDecodeResult indexed = decodeSection(s, firmware, text, false);
    const OnlineDecodeResult everyRow = decodeSection(s, firmware, text, true);
    EXPECT_EQ(indexed.abandoned, everyRow.abandoned);
    EXPECT_EQ(indexed.section, everyRow.section);
    expectSameRecord(indexed.record, everyRow.record);
}

int firmwareOf(const TOnlineVariant &v)
{
    return v.SoftFrom == INT_MIN ? std::min(0, v.SoftTo) : v.SoftFrom;
}

// Lines made of every code of a variant: the value forms its rows read, the code inside a
// longer code, behind an OBIS prefix or a ":", twice on a line, and alone.
QList<QByteArray> linesOfCodes(std::span<const TOnlineRegisterRec> rows)
{
    static const char *const forms[][2] = {
        {"", "1.5*kW)"},
        {"", "12:1.0;2.0;3.0;4.0)"},
        {"", "15)(2.5*kW)"},
        {"", "2.5*kW)(15)"},
        {"", "05-11-09)"},
        {"", "10:11:12)"},
        {"1", "7)"},
        {"1-1:", "0.5*kW)"},
        {":", "1*kW)"},
        {"\x02", "1500)"},
        {"", ""},
    };
    QList<QByteArray> out;
    for (const TOnlineRegisterRec &row : rows) {
        const QByteArray code(row.Code.data(), static_cast<qsizetype>(row.Code.size()));
        for (const auto &form : forms)
            out << QByteArray(form[0]) + code + form[1];
        out << code + code + "1)";
    }
    return out;
}

TEST(OnlineRowIndex, GivesTheResultsOfTryingEveryRow)
{
    for (const TOnlineSection &s : onlineSections()) {
        for (const TOnlineVariant &v : s.Variants) {
            const int firmware = firmwareOf(v);
            QByteArray all;
            for (const QByteArray &line : linesOfCodes(v.Rows)) {
                expectSameDecoding(s, firmware,
                                   line + "\r\n" + line +
                                       ")\x03"
                                       "B");
                all += line + "\r\n";
            }
            expectSameDecoding(s, firmware, all);
        }
    }
}

TEST(OnlineRowIndex, GivesTheResultsOfTryingEveryRowOnDamagedReadouts)
{
    static const char damage[] = "()*;:.,\r\n0123456789-\x02\x03";
    quint32 seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (const TOnlineSection &s : onlineSections()) {
        for (const TOnlineVariant &v : s.Variants) {
            QByteArray all;
            for (const QByteArray &line : linesOfCodes(v.Rows))
                all += line + "\r\n";
            for (int round = 0; round < 8; ++round) {
                QByteArray text = all;
                for (int k = 0; k < 40; ++k)
                    text[next() % text.size()] = damage[next() % (sizeof damage - 1)];
                expectSameDecoding(s, firmwareOf(v), text);
            }
        }
    }
}

// Rows whose code does not end in "(" ("97.5.") are tried on every line; a code ending in "("
// is found wherever it ends at a "(", also inside a longer code. (The index may name more rows
// than can match; the rows' own match decides.)
TEST(OnlineRowIndex, FindsEveryRowThatCanMatch)
{
    static constexpr std::array<TOnlineRegisterRec, 4> rows{
        single("0.8.0(", ')', T(TOnlineField::StatePP, 0)),
        single("1.8.0(", ')', T(TOnlineField::StatePM, 0)),
        list("97.5.", ";;;", TOnlineStart::FromCodeStart, {}), single("\x02(", ')', T(TOnlineField::P, 0))};
    const TOnlineRowIndex index(rows);
    ASSERT_TRUE(index.indexed());
    const std::pair<std::string_view, quint64> cases[] = {
        {"0.8.0(5)", 0b0101}, {"10.8.0(5)", 0b0101},     {"1.8.0(5)(0.8.0(6)", 0b0111},
        {"\x02(5)", 0b1100},  {"97.5.6(1;2;3)", 0b0100}, {"1.8.0(\x02(0.8.0(", 0b1111},
    };
    for (const auto &[line, rowsThatCanMatch] : cases)
        EXPECT_EQ(index.candidates(line).bits[0] & rowsThatCanMatch, rowsThatCanMatch) << line;
    // A line without "(" is compared only with the rows tried on every line.
    EXPECT_EQ(index.candidates("0.8.0 5").bits[0], 0b0100u);
    EXPECT_EQ(index.candidates("").bits[0], 0b0100u);
    EXPECT_EQ(index.candidates("").bits[1], 0u);
}

} // namespace
