#pragma once

#include <QDateTime>
#include <QString>

namespace platform {

// Delphi-style number and date formats: FormatDateTime, FormatFloat and FloatToStr patterns and
// TDateTime values (days since 1899-12-30, the time of day as the fraction).

// The user's decimal and thousands separators (the default QLocale; tests pin it).
QChar decimalSeparator();
QChar thousandSeparator();

// FormatDateTime: y/yy/yyyy, m/mm (month; a minute right after an hour), mmm/mmmm, d/dd,
// ddd/dddd, h/hh, n/nn (minute), s/ss, z/zzz, am/pm, a/p, "/" (date separator), ":" and text in
// single or double quotes. Other characters are copied.
QString formatDateTime(const QString &pattern, const QDateTime &value);

// FormatFloat: "0" and "#" digit places, "." decimal point, "," thousands separators, E+00
// exponents, quoted text and up to three sections (positive;negative;zero). Halves round away
// from zero. An empty pattern gives FloatToStr's form.
QString formatFloat(const QString &pattern, double value);
QString formatFloat(const QString &pattern, double value, QChar decimal, QChar thousand);

// FloatToStr: up to 15 significant digits, no trailing zeros.
QString floatToStr(double value);
QString floatToStr(double value, QChar decimal);

// Parses a number whose decimal separator is sep (and nothing else: no thousands separators,
// no locale). Blanks around it are allowed. False on anything else.
bool parseDouble(const QString &text, QChar sep, double *value);
// Tries "." first, then ",".
bool parseDoubleEither(const QString &text, double *value);

// TDateTime: days since 1899-12-30, the fraction being the time of day.
double toTDateTime(const QDateTime &value);
QDateTime fromTDateTime(double days);

} // namespace platform
