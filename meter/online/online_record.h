#pragma once

// The decoded online readout of one meter: instantaneous values, demands, averaging periods and
// energy registers. A value the readout did not deliver is NaN in a real field, -1 in an integer
// field and 0 in `DT`.

#include <QByteArray>

#include <bit>
#include <cmath>
#include <cstdint>

namespace meter {

// The "not read" value of every real field: the quiet NaN with its sign bit set (the
// floating-point unit's default NaN). Any NaN counts as not read; this is the one we write.
inline constexpr double OnlineNotRead = std::bit_cast<double>(std::uint64_t{0xFFF8000000000000ull});

struct TOnlineRec
{
    static constexpr double NotRead = OnlineNotRead;

    QByteArray Meter_Num; // at most 20 characters; empty after an abandoned decoding
    double DT = 0;        // days since 30 December 1899, the time of day as the fraction
    // Power: index 0 the total, 1 to 3 the phases L1 to L3.
    double P[4] = {NotRead, NotRead, NotRead, NotRead};
    double Q[4] = {NotRead, NotRead, NotRead, NotRead};
    double S[4] = {NotRead, NotRead, NotRead, NotRead};
    // Demands of A+, A-, R+ and R-: the integer the meter gives with each, and the value.
    int PPNMin = -1, PMNMin = -1, QPNMin = -1, QMNMin = -1;
    double PPNVal = NotRead, PMNVal = NotRead, QPNVal = NotRead, QMNVal = NotRead;
    // Per phase: element 0 is phase L1, 1 is L2, 2 is L3.
    double U[3] = {NotRead, NotRead, NotRead};
    double I[3] = {NotRead, NotRead, NotRead};
    double Thd[3] = {NotRead, NotRead, NotRead};
    double ThdI[3] = {NotRead, NotRead, NotRead};
    int CzuM = -1; // averaging period, minutes
    int CzuP = -1; // second (profile) period, minutes
    // Energy: index 0 the total, 1 to 4 the tariffs.
    double StatePP[5] = {NotRead, NotRead, NotRead, NotRead, NotRead};
    double StatePM[5] = {NotRead, NotRead, NotRead, NotRead, NotRead};
    double StateQP[5] = {NotRead, NotRead, NotRead, NotRead, NotRead};
    double StateQM[5] = {NotRead, NotRead, NotRead, NotRead, NotRead};
    double StateQ1[5] = {NotRead, NotRead, NotRead, NotRead, NotRead};
    double StateQ2[5] = {NotRead, NotRead, NotRead, NotRead, NotRead};
    double StateQ3[5] = {NotRead, NotRead, NotRead, NotRead, NotRead};
    double StateQ4[5] = {NotRead, NotRead, NotRead, NotRead, NotRead};
};

} // namespace meter
