#pragma once

// The number texts of an online readout. Meters write decimals with "." or ","; we never parse
// them with the process locale or with strtod (which take "nan", "inf", tabs and hexadecimal
// floats): the grammar is our own and the separator is explicit.

#include <QtGlobal>

#include <optional>
#include <string_view>

namespace meter::online {

// A decimal number: blanks (spaces only) before and after, an optional "+" or "-", decimal
// digits with at most one `separator`, and optionally "E" or "e" with an optionally signed
// exponent. At least one digit before the exponent; the result must be finite.
std::optional<double> parseDecimal(std::string_view text, char separator);

// An integer: blanks before it, an optional "+" or "-", then decimal digits, or hexadecimal
// digits behind "$", "x", "X", "0x" or "0X". Nothing may follow (not even a blank); the value
// must fit a signed 32-bit integer.
std::optional<qint32> parseInteger(std::string_view text);

// The factor for a unit text, decided by its first character alone, case-sensitively.
// Kinds 1 and 2 (power, energy): to the kilo unit; kinds 3 and 4 (current, voltage): to the
// plain unit. Any other kind gives 1.
double GetUnitMultiplier(quint8 Kind, std::string_view UnitText);

} // namespace meter::online
