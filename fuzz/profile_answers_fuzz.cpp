// The value parsers, record stamps, the line filter and the bisection step on any answer text.
#include "meter/profile/profile_planning.h"
#include "meter/profile/value_parsers.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

using namespace meter::profile;

// Runs each value decoder on the same arbitrary bytes and drops the results, so there only a crash
// counts; then, for both values of IsxRU4, sets up a fresh plan, filters lines and takes one
// search step.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray answer(reinterpret_cast<const char *>(data), qsizetype(size));
    DecodeCzuFlags0(answer);
    DecodeCzuFlags1(answer, false);
    DecodeCzuFlags(answer);
    DecodeCzuValue(answer);
    DecodeCzuMask(answer);
    DecodeHexValue(answer);
    DecodeIntValue(answer);
    DecodeCzuDigit(answer);
    DecodeDateDMY(answer);
    DecodeTimeHMS(answer);
    GetDTKMO(answer);
    DecodeOBISDateTime(answer);
    DecodeTimeDate(answer);
    for (bool xru4 : {false, true}) {
        ProfilePlan p;
        p.IsxRU4 = xru4;
        p.Czu = 15;
        p.Blocks = 1;
        p.DateFrom = p.DateTo = QDate(2021, 3, 5);
        p.LastCycle = stampOf(QDate(2021, 3, 10), 12, 0);
        InitProfileWindowBlocks(p);
        FilterProfileLines(p, answer);
        // Measured after the filter, so only the search step's own change counts: a width of 6 may
        // stay 6 or shrink on Continue, but 7 traps.
        const int before = p.UB - p.DB;
        if (SearchProfileIndex(p, answer) == SearchResult::Continue && p.UB - p.DB > before)
            __builtin_trap(); // a bisection step never widens its interval
        // Holds whatever the search returned; SI equal to Max is still allowed.
        if (p.SI < 0 || p.SI > p.Max)
            __builtin_trap();
    }
    return 0;
}
