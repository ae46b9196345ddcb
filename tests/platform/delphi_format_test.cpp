/*
 * Checks text formatting and parsing of dates and numbers in the Delphi manner, plus conversion
 * between QDateTime and a day count. Most tests walk a table of cases and stream the input into
 * the failure message, so a failing row names itself. Calls without separator arguments expect a
 * decimal comma and a date dot, so those rows hold only where the user's separators are the Polish
 * ones; the others pass separators explicitly.
 */
#include "platform/delphi_format.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

TEST(FormatDateTime, Patterns)
{
    // Day, month, hour, minute, second and millisecond are single digits, so padded and unpadded
    // tokens differ: zzz gives 007, z gives 7. Month 3 and minute 5 differ too, which shows how mm
    // was read.
    const QDateTime t(QDate(2021, 3, 5), QTime(9, 5, 3, 7));
    struct Case
    {
        const char *pattern, *expected;
    };
    const Case cases[] = {
        {"dd-mm-yyyy hh:nn:ss", "05-03-2021 09:05:03"},
        {"hh:nn:ss:zzz", "09:05:03:007"},
        {"yyyy-mm-dd", "2021-03-05"},
        {"d.m.yy", "5.3.21"},
        {"hh:mm", "09:05"},               // a minute right after an hour
        {"hh' godz. 'mm", "09 godz. 05"}, // still after the hour: quoted text is not a letter token
        {"yyyymmddhhnnss", "20210305090503"},
        {"h:n:s.z", "9:5:3.7"},
        {"hh:nn am/pm", "09:05 am"},
        {"\"Data\" dd", "Data 05"},
        {"dd/mm/yyyy", "05.03.2021"}, // "/" is the user's date separator (Polish: ".")
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatDateTime(c.pattern, t), QString::fromUtf8(c.expected)) << c.pattern;
    // The afternoon half, which the table's morning time cannot reach: 15 becomes 03 with pm.
    EXPECT_EQ(formatDateTime("hh am/pm", QDateTime(QDate(2021, 1, 1), QTime(15, 0))), "03 pm");
}

TEST(FormatFloat, Patterns)
{
    struct Case
    {
        const char *pattern;
        double value;
        const char *expected;
    };
    // In a three-part pattern the sections serve positive, negative and zero values. The negative
    // section gets the magnitude, so -2.5 gives (2,5) with no minus sign.
    const Case cases[] = {
        {"##000", 7, "007"},
        {"##000", 12345, "12345"},
        {"###00", 5, "05"},
        {"###00", 1234.6, "1235"},
        {"0.0", 1.25, "1,3"}, // halves away from zero
        {"0.0", -1.25, "-1,3"},
        {"0.00", 0.125, "0,13"},
        {"0.00", 2.675, "2,67"}, // 2.675 is just below the half in binary
        {"0.0##", 1.5, "1,5"},
        {"0.0##", 1.23456, "1,235"},
        {"0.0##", 2, "2,0"},
        {"#.##", 0.5, ",5"},
        {"0", -0.4, "0"}, // rounds to zero: no sign
        {"0.00E+00", 12345, "1,23E+04"},
        {"0.0;(0.0);zero", -2.5, "(2,5)"},
        {"0.0;(0.0);zero", 0, "zero"},
        {"'kWh' 0.0", 3, "kWh 3,0"},
        {"0.0 'V'", 230.04, "230,0 V"},
        {"00", 3, "03"},
        {"0.000", 1e-7, "0,000"},
        {"0", 1e15, "1000000000000000"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(formatFloat(c.pattern, c.value), QString::fromUtf8(c.expected))
            << c.pattern << " " << c.value;
    }
    // Thousands go with the user's group separator.
    const QChar g = thousandSeparator();
    EXPECT_EQ(formatFloat("#,##0.00", 1234567.891), QString("1") + g + "234" + g + "567,89");
}

TEST(FormatFloat, ExplicitSeparators)
{
    EXPECT_EQ(formatFloat("0.0", 1.25, u'.', u','), "1.3");
    EXPECT_EQ(formatFloat("#,##0", 1234567, u'.', u','), "1,234,567");
    EXPECT_EQ(formatFloat("0.0", std::nan(""), u'.', u','), "NAN");
}

TEST(FloatToStr, FifteenSignificantDigits)
{
    EXPECT_EQ(floatToStr(0.1, u'.'), "0.1");
    EXPECT_EQ(floatToStr(1.0 / 3.0, u'.'), "0.333333333333333");
    EXPECT_EQ(floatToStr(230, u'.'), "230");
    EXPECT_EQ(floatToStr(-1.5, u','), "-1,5");
    // Written out, 1e20 needs 21 digits, more than the fifteen kept, so the exponent form is used.
    EXPECT_EQ(floatToStr(1e20, u'.'), "1E+20");
    EXPECT_EQ(floatToStr(1.5e-7, u'.'), "1.5E-7");
}

TEST(ParseDouble, OnlyTheGivenSeparator)
{
    struct Case
    {
        const char *text;
        char sep;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"1.5", '.', true, 1.5},       {"1,5", ',', true, 1.5},  {"1,5", '.', false, 0},
        {" -2.25 ", '.', true, -2.25}, {"1e3", '.', true, 1000}, {"", '.', false, 0},
        {"1.2.3", '.', false, 0},      {"abc", '.', false, 0},   {"1 000", '.', false, 0},
        {"+7", '.', true, 7},
    };
    for (const Case &c : cases) {
        // No row expects -99, so a parse that reports success without storing a value fails the
        // comparison below.
        double v = -99;
        EXPECT_EQ(parseDouble(c.text, QChar(c.sep), &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    double v = 0;
    EXPECT_TRUE(parseDoubleEither("3,75", &v));
    EXPECT_DOUBLE_EQ(v, 3.75);
}

TEST(TDateTime, DaysSince1899)
{
    struct Case
    {
        QDateTime dt;
        double days;
    };
    // The fraction counts forward from midnight even before day zero: 29 December is day -1 and
    // 6:00 is .25, giving -1.25, not -0.75.
    const Case cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {QDateTime(QDate(1900, 1, 1), QTime(12, 0)), 2.5},
        {QDateTime(QDate(2021, 3, 5), QTime(6, 0)), 44260.25},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(toTDateTime(c.dt), c.days) << c.dt.toString().toStdString();
        EXPECT_EQ(fromTDateTime(c.days), c.dt) << c.days;
    }
    const QDateTime t(QDate(2026, 12, 13), QTime(18, 33, 47, 123));
    // 123 ms is no exact binary fraction of a day, so the way back has to round to the nearest
    // millisecond; truncating could lose one.
    EXPECT_EQ(fromTDateTime(toTDateTime(t)), t);
}
