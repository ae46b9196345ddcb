#pragma once

// Row blocks that several sections share: the energy registers of both numberings, the date and
// time rows, the import/export pairs, the phase values and the list rows of the older numbering.
// Every block is compile-time data built from the row builders of online_rows.h.

#include "meter/online/online_rows.h"

#include <climits>

namespace meter::online::blocks {

template <std::size_t N> using Rows = std::array<TOnlineRegisterRec, N>;

using F = TOnlineField;
using Start = TOnlineStart;
using Form = TOnlineForm;

// Firmware bounds of a variant that is open below or above.
constexpr int Any = INT_MIN;
constexpr int Up = INT_MAX;

// The five registers of one quantity, total and tariffs 1 to 4 ("<q>.8.0(" .. "<q>.8.4("), each
// value cut at `terminator`.
constexpr Rows<5> energy(std::string_view c0, std::string_view c1, std::string_view c2, std::string_view c3,
                         std::string_view c4, char terminator, F field)
{
    return {single(c0, terminator, T(field, 0)), single(c1, terminator, T(field, 1)),
            single(c2, terminator, T(field, 2)), single(c3, terminator, T(field, 3)),
            single(c4, terminator, T(field, 4))};
}

// Energy in the older numbering: "0.8.t(" A+, "1.8.t(" A-, "2.8.t(" R+, "3.8.t(" R-.
constexpr Rows<5> energyOldAPlus(char t)
{
    return energy("0.8.0(", "0.8.1(", "0.8.2(", "0.8.3(", "0.8.4(", t, F::StatePP);
}
constexpr Rows<20> energyOld(char t)
{
    return joinRows(energyOldAPlus(t),
                    energy("1.8.0(", "1.8.1(", "1.8.2(", "1.8.3(", "1.8.4(", t, F::StatePM),
                    energy("2.8.0(", "2.8.1(", "2.8.2(", "2.8.3(", "2.8.4(", t, F::StateQP),
                    energy("3.8.0(", "3.8.1(", "3.8.2(", "3.8.3(", "3.8.4(", t, F::StateQM));
}

// Energy in OBIS numbering, values cut at "*": A+ and A-, R+ and R-, and the quadrants I to IV.
constexpr Rows<10> EnergyObisA =
    joinRows(energy("1.8.0(", "1.8.1(", "1.8.2(", "1.8.3(", "1.8.4(", '*', F::StatePP),
             energy("2.8.0(", "2.8.1(", "2.8.2(", "2.8.3(", "2.8.4(", '*', F::StatePM));
constexpr Rows<10> EnergyObisR =
    joinRows(energy("3.8.0(", "3.8.1(", "3.8.2(", "3.8.3(", "3.8.4(", '*', F::StateQP),
             energy("4.8.0(", "4.8.1(", "4.8.2(", "4.8.3(", "4.8.4(", '*', F::StateQM));
constexpr Rows<20> EnergyObis4 = joinRows(EnergyObisA, EnergyObisR);
constexpr Rows<20> EnergyObisQuadrants =
    joinRows(energy("5.8.0(", "5.8.1(", "5.8.2(", "5.8.3(", "5.8.4(", '*', F::StateQ1),
             energy("6.8.0(", "6.8.1(", "6.8.2(", "6.8.3(", "6.8.4(", '*', F::StateQ2),
             energy("7.8.0(", "7.8.1(", "7.8.2(", "7.8.3(", "7.8.4(", '*', F::StateQ3),
             energy("8.8.0(", "8.8.1(", "8.8.2(", "8.8.3(", "8.8.4(", '*', F::StateQ4));
constexpr Rows<40> EnergyObis8 = joinRows(EnergyObis4, EnergyObisQuadrants);

// Date and time: older numbering dd.mm.yy and hh.mm.ss; OBIS yy.mm.dd (taken once) and hh.mm.ss.
constexpr Rows<2> DateTimeOld{dateRow("29.(", TOnlineForm::DayMonthYear2), timeRow("28.(")};
constexpr Rows<2> DateTimeObis{dateRow("0.9.2(", TOnlineForm::YearMonthDay2, RowDateOnlyWithoutDate),
                               timeRow("0.9.1(")};

// The import/export pairs of P and Q, and of S (total, L1, L2, L3). With `storePhase2` false the
// L2 pairs consume their export line without converting (`Skipped`).
constexpr TOnlineTarget pairTarget(F f, int i, bool storePhase2)
{
    return i == 2 && !storePhase2 ? Skipped : T(f, i);
}
constexpr Rows<8> pairsPQ(bool storePhase2 = true)
{
    auto t = [&](F f, int i) { return pairTarget(f, i, storePhase2); };
    return {pair("1.7.0(", "2.7.0(", t(F::P, 0)),   pair("21.7.0(", "22.7.0(", t(F::P, 1)),
            pair("41.7.0(", "42.7.0(", t(F::P, 2)), pair("61.7.0(", "62.7.0(", t(F::P, 3)),
            pair("3.7.0(", "4.7.0(", t(F::Q, 0)),   pair("23.7.0(", "24.7.0(", t(F::Q, 1)),
            pair("43.7.0(", "44.7.0(", t(F::Q, 2)), pair("63.7.0(", "64.7.0(", t(F::Q, 3))};
}
constexpr Rows<4> pairsS(bool storePhase2 = true)
{
    auto t = [&](F f, int i) { return pairTarget(f, i, storePhase2); };
    return {pair("9.7.0(", "10.7.0(", t(F::S, 0)), pair("29.7.0(", "30.7.0(", t(F::S, 1)),
            pair("49.7.0(", "50.7.0(", t(F::S, 2)), pair("69.7.0(", "70.7.0(", t(F::S, 3))};
}
constexpr Rows<12> powerPairs(bool storePhase2)
{
    return joinRows(pairsPQ(storePhase2), pairsS(storePhase2));
}

// Phase voltages and currents, "32.7.0(" .. "71.7.0(", values cut at "*".
constexpr Rows<6> PhaseUI{single("32.7.0(", '*', T(F::U, 1)), single("52.7.0(", '*', T(F::U, 2)),
                          single("72.7.0(", '*', T(F::U, 3)), single("31.7.0(", '*', T(F::I, 1)),
                          single("51.7.0(", '*', T(F::I, 2)), single("71.7.0(", '*', T(F::I, 3))};

// OBIS demands code(value*unit)(integer) with the kilo rule: A+ and A-, R+ and R-, and R+ and R-
// as the sums of the quadrant demands I + II and III + IV.
constexpr Rows<2> DemandsAPlusMinus{demand("1.4.0(", T(F::PPNVal), T(F::PPNMin)),
                                    demand("2.4.0(", T(F::PMNVal), T(F::PMNMin))};
constexpr Rows<2> DemandsRPlusMinus{demand("3.4.0(", T(F::QPNVal), T(F::QPNMin)),
                                    demand("4.4.0(", T(F::QMNVal), T(F::QMNMin))};
constexpr Rows<4> DemandsObis = joinRows(DemandsAPlusMinus, DemandsRPlusMinus);
constexpr Rows<4> DemandsQuadrants{
    demand("5.4.0(", T(F::QPNVal), T(F::QPNMin)), demand("6.4.0(", Add(F::QPNVal), T(F::QPNMin)),
    demand("7.4.0(", T(F::QMNVal), T(F::QMNMin)), demand("8.4.0(", Add(F::QMNVal), T(F::QMNMin))};

constexpr Rows<1> Flags133{hexFlags("133.0.0(", 4)};
constexpr Rows<2> PeriodsC51{integerRow("C.51.1(", 2, T(F::CzuM)), integerRow("C.51.2(", 2, T(F::CzuP))};
constexpr Rows<2> PeriodsOld{integerRow("0.44.(", 2, T(F::CzuM)), integerRow("0.43.(", 2, T(F::CzuP))};

// Older numbering: the power lists "107(", "109(", "108(" (L1, L2, L3, total after the first
// ":"), the demand of "0.4.(" (one value, or four), the voltage list "97.5." and the current list
// "97.4.4(".
constexpr TOnlineRegisterRec powerList(std::string_view code, F field, bool skipPhase2 = false)
{
    return list(code, ";;;)", TOnlineStart::AfterColonInRest,
                {T(field, 1), skipPhase2 ? Skipped : T(field, 2), T(field, 3), T(field, 0)},
                TOnlineScale::oscKiloIfNoPoint);
}
constexpr TOnlineRegisterRec voltageList(bool skipPhase2 = false)
{
    return withStart(list("97.5.", ";;;", TOnlineStart::FromCodeStart,
                          {T(F::U, 1), skipPhase2 ? Skipped : T(F::U, 2), T(F::U, 3), {}}),
                     TOnlineStart::FromCodeStart, 7);
}
constexpr TOnlineRegisterRec currentList(bool skipPhase2 = false)
{
    return list("97.4.4(", ";;)", TOnlineStart::AfterCode,
                {T(F::I, 1), skipPhase2 ? Skipped : T(F::I, 2), T(F::I, 3), {}});
}
constexpr TOnlineRegisterRec DemandOne = demandList("0.4.(", ")", {T(F::PPNVal), {}, {}, {}});
constexpr TOnlineRegisterRec DemandFour =
    demandList("0.4.(", ";;;)", {T(F::PPNVal), T(F::PMNVal), T(F::QPNVal), T(F::QMNVal)});
constexpr Rows<6> oldNumberingLists(bool skipPhase2)
{
    return {powerList("107(", F::P, skipPhase2),
            powerList("109(", F::Q, skipPhase2),
            powerList("108(", F::S, skipPhase2),
            DemandFour,
            voltageList(skipPhase2),
            currentList(skipPhase2)};
}

// Layout code(integer)(value): the integer to ")", the value after the next "(" up to
// `valueTerminator` (with `oscUnitFactor`: to "*" when the text holds one, else to ")").
constexpr TOnlineRegisterRec demandIntFirst(std::string_view code, char valueTerminator, TOnlineTarget value,
                                            TOnlineTarget integer)
{
    TOnlineRegisterRec r = single(code, valueTerminator, value);
    r.Syntax = TOnlineSyntax::osDemandIntFirst;
    r.Target = {value, integer, {}, {}};
    return r;
}

} // namespace meter::online::blocks
