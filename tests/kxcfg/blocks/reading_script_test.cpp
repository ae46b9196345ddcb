// The reading-script compiler and decoder against tables of sources, byte codes and texts.
#include "kxcfg/blocks/reading_script.h"

#include <QByteArray>

#include <gtest/gtest.h>

using namespace kxcfg;

namespace {

// The spaces in the tables just group the digits, so they are removed first: "83 E8 03" and
// "83E803" give the same bytes. QByteArray::fromHex skips characters that are not hexadecimal
// digits, so a typing slip in a table shows up as different bytes, not as an error.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

struct CompileCase
{
    // Also used as the gtest parameter name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char *name;
    QByteArray source;
    QByteArray code; // hexadecimal
    // Multiplied by -86400 where the source says #DAYSPREV: 3 gives -259200, stored as 80 0B FC
    // FF, while the default -1 gives 86400, the digits 38 36 34 30 30 of NoDaysBack.
    int dni = -1;
    std::optional<char> speed = '5';
};

class CompileTable : public testing::TestWithParam<CompileCase>
{
};

TEST_P(CompileTable, GivesTheByteCode)
{
    const CompileCase &c = GetParam();
    const CompiledScript s = compileScript(c.source, {"12345678", c.speed, c.dni});
    ASSERT_TRUE(s.ok()) << s.error.toStdString();
    EXPECT_EQ(s.code.toHex(' ').toUpper(), hex(c.code.constData()).toHex(' ').toUpper());
}

// Number operands are stored low byte first and cut to their width: 300 is 0x012C, and
// #BEGIN_CHECKING keeps 2C. #END_CHECKING written before #BEGIN_CHECKING on one line still comes
// out after it. Escapes need upper-case digits, and #00 and #20 stay as text. The operand 4468771
// is stored as 23 30 44 00, whose first three bytes spell #0D, so escapes must not be replaced in
// operands already encoded. Text after the last CR LF is dropped.
INSTANTIATE_TEST_SUITE_P(
    Sources, CompileTable,
    testing::Values(
        CompileCase{"KeywordDataAndEnd", "#DELAY,1000\r\n/?#METER_NUMBER!#0D#0A\r\n#END_OF_SCRIPT\r\n",
                    "83E803 2F3F 3132333435363738 210D0A FF"},
        CompileCase{"WaitForSilent", "#WAIT_FOR_SILENT,500,3000\r\n", "85 F4010000 B80B0000"},
        CompileCase{"InsertWithDaysBack", "#INSERT_DAY,2,#DAYSPREV,0\r\n", "8C 02 800BFCFF 00", 3},
        CompileCase{"KeywordsInTableOrder", "#END_CHECKING #BEGIN_CHECKING,5\r\n", "8005 81"},
        CompileCase{"WhatIsNotAnEscape", "#0d#00#20#1F#01\r\n", "2330642330302332301F01"},
        CompileCase{"LastLineWithoutLineEnd", "AB\r\nCD", "4142"}, CompileCase{"EmptySource", "", ""},
        CompileCase{"BlockCheck", "#RESET_BCC\x01#INSERT_BCC\r\n", "88 01 89"},
        CompileCase{"SpeedDigit", "#SPEEDID\r\n", "35"},
        CompileCase{"NoDaysBack", "#DAYSPREV\r\n", "3836343030"},
        CompileCase{"OperandsKeepTheirLowBits", "#BEGIN_CHECKING,300\r\n#DELAY,-1\r\n", "802C 83FFFF"},
        CompileCase{"WaitForTransmission", "#WAIT_FOR_TRANSMISSION,70000\r\n", "84 70110100"},
        CompileCase{"NegativeInsertOperands", "#INSERT_YEAR,1,-5,-1\r\n", "8A 01 FBFFFFFF FF"},
        CompileCase{"TwoInsertionsOnALine", "#INSERT_MINUTE,0,0,0:#INSERT_HOUR,1,2,3x\r\n",
                    "8E 00 00000000 00 3A 8D 01 02000000 03 78"},
        CompileCase{"InsertOperandsAreNotEscapes", "#INSERT_HOUR,1,4468771,0\r\n", "8D 01 23304400 00"},
        CompileCase{"EscapesAroundAnInsertion", "#0D#INSERT_SECOND,0,1094922275,0#0A\r\n",
                    "0D 8F 00 23304341 00 0A"},
        CompileCase{"OtherStatements", "#FLUSH_BUFFER\r\n#IGNORE_ON\r\n#IGNORE_OFF\r\n#END_CHECKING\r\n",
                    "82 86 87 81"},
        CompileCase{"KeywordsAreCaseSensitive", "#delay,5\r\n", "2364656C61792C35"}),
    [](const testing::TestParamInfo<CompileCase> &info) { return std::string(info.param.name); });

TEST(ReadingScript, SourcesThatDoNotCompileSayWhy)
{
    const struct
    {
        QByteArray source;
        std::optional<char> speed;
    } bad[] = {
        {"#DELAY\r\n", '5'},
        {"#DELAY,abc\r\n", '5'},
        {"#WAIT_FOR_SILENT,5\r\n", '5'},
        {"#INSERT_DAY,1,2\r\n", '5'},
        {"#INSERT_DAY,1,2,x\r\n", '5'},
        {"/#SPEEDID!\r\n", std::nullopt},
        {"OK\r\n#BEGIN_CHECKING\r\n", '5'},
    };
    // A failed compile must leave no partial code: the last row has a good first line and still
    // yields an empty result.
    for (const auto &b : bad) {
        SCOPED_TRACE(b.source.toStdString());
        const CompiledScript s = compileScript(b.source, {"1", b.speed, 2});
        EXPECT_FALSE(s.ok());
        EXPECT_TRUE(s.code.isEmpty());
    }
    // Lines are counted from 1, and the message opens with the line number; comparing eight
    // characters leaves the rest of the wording free.
    EXPECT_EQ(compileScript("OK\r\n#BEGIN_CHECKING\r\n", {}).error.left(8), QStringLiteral("wiersz 2"));
    // A source without a speed compiles when it does not ask for one.
    EXPECT_TRUE(compileScript("/?!\r\n", {"1", std::nullopt, 2}).ok());
}

struct DecodeCase
{
    const char *field; // hexadecimal
    QByteArray text;
};

TEST(ReadingScript, FieldsReadBackAsText)
{
    // The length 39 is given because the text ends in two NUL characters, at which a plain literal
    // would stop. That row also shows that decoding goes on after FF. Bytes 90 and FE yield no
    // text. Operand types differ: FFFFFFFF is 4294967295 in WAIT_FOR_TRANSMISSION, yet FBFFFFFF is
    // -5 and FF is -1 in INSERT_YEAR.
    const DecodeCase cases[] = {
        {"88 41 89 FF 00 00", QByteArray("RESET_BCCAINSERT_BCC\r\nEND_OF_SCRIPT\r\n\0\0", 39)},
        {"90 FE 41", "A"},
        {"8C 02 800BFCFF 00", "INSERT_DAY,2,-259200,0\r\n"},
        {"8A 01 FBFFFFFF FF", "INSERT_YEAR,1,-5,-1\r\n"},
        {"85 F4010000 B80B0000", "WAIT_FOR_SILENT,500,3000\r\n"},
        {"84 FFFFFFFF", "WAIT_FOR_TRANSMISSION,4294967295\r\n"},
        {"8005 83E803 81 82 86 87", "BEGIN_CHECKING,5\r\nDELAY,1000\r\nEND_CHECKING\r\nFLUSH_BUFFER\r\n"
                                    "IGNORE_ON\r\nIGNORE_OFF\r\n"},
        {"8B 00 00000080 80 8D 7F FFFFFF7F 7F 8E 00 00000000 00 8F 00 00000000 00",
         "INSERT_MONTH,0,-2147483648,-128\r\nINSERT_HOUR,127,2147483647,127\r\nINSERT_MINUTE,0,0,0\r\n"
         "INSERT_SECOND,0,0,0\r\n"},
        // A code whose operands run past the end of the field ends the text.
        {"41 83 E8", "A"},
        {"41 8A 01 02", "A"},
    };
    for (const DecodeCase &c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(decodeScript(hex(c.field)), c.text);
    }
}

TEST(ReadingScript, ACompiledScriptReadsBackAsItsSource)
{
    const QByteArray source =
        "#DELAY,1000\r\n#BEGIN_CHECKING,3\r\n/?#METER_NUMBER!#0D#0A\r\n#END_CHECKING\r\n"
        "#WAIT_FOR_SILENT,500,3000\r\n#END_OF_SCRIPT\r\n";
    const CompiledScript s = compileScript(source, {"42", '4', 1});
    ASSERT_TRUE(s.ok());
    QByteArray field = s.code;
    field.append(ScriptFieldSize - field.size(), '\0');
    const QByteArray text = decodeScript(field);
    EXPECT_TRUE(text.startsWith(
        "DELAY,1000\r\nBEGIN_CHECKING,3\r\n/?42!\r\nEND_CHECKING\r\nWAIT_FOR_SILENT,500,3000\r\n"
        "END_OF_SCRIPT\r\n"));
    // The zero fill reads back as NUL characters.
    EXPECT_EQ(text.size() - text.indexOf('\0'), ScriptFieldSize - s.code.size());
}

TEST(ReadingScript, SpeedDigits)
{
    // The digit goes up by one as the rate doubles, from 300 as '0' to 38400 as '7'. An empty text
    // and 115200 give no digit, the state in which a source with #SPEEDID fails to compile.
    const std::pair<const char *, std::optional<char>> rows[] = {
        {"300", '0'},  {"600", '1'},   {"1200", '2'},  {"2400", '3'},      {"4800", '4'},
        {"9600", '5'}, {"19200", '6'}, {"38400", '7'}, {"", std::nullopt}, {"115200", std::nullopt},
    };
    for (const auto &[text, digit] : rows)
        EXPECT_EQ(speedDigit(QLatin1String(text)), digit) << text;
}

} // namespace
