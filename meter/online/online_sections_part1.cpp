// Sections 1 to 12, and section 13 below firmware 300: TVR, PELQ, JQ3, BOWH, QV1, KMO, GWD,
// VONIR, xRU, xWOF, xDIM, xGUN and ZETUG.

#include "meter/online/online_decoder.h"

#include <climits>

namespace meter::online {

namespace {

using F = TOnlineField;
using Start = TOnlineStart;
using Form = TOnlineForm;
constexpr auto Kilo = TOnlineScale::oscKiloIfNoPoint;
// Any and Up are the open ends of a firmware range. Ranges include both limits, so neighbours such
// as 119 and 120 meet without gap or overlap.
constexpr int Any = INT_MIN;
constexpr int Up = INT_MAX;

// ---- Hooks ---------------------------------------------------------------------------------

// BOWH and QV1: phase L1 receives what the total holds after the pair, also when the pair left it.
void copyTotalToPhase1(TOnlineRun &run, const TOnlineRegisterRec &row)
{
    // Only the index of the copied target changes, so the field stays P, Q or S. The finished
    // number is copied through the pointers and is not scaled again: a total of 1.5 gives 1.5 in
    // L1. Target[0] must name a real field, since its pointer is used directly.
    TOnlineTarget phase1 = row.Target[0];
    phase1.Index = 1;
    if (double *to = run.realField(phase1))
        *to = *run.realField(row.Target[0]);
}
constexpr TOnlineRowHooks CopyTotalToPhase1{nullptr, nullptr, copyTotalToPhase1};

// xRU below firmware 200: these firmware versions send a phase L2 value that is converted but
// not stored.
bool xRuPhase2Stored(const TOnlineRun &run, const TOnlineRegisterRec &, int element)
{
    // Elements count from 0 in the order of the answer, so element 1 is L2. With firmware 111 the
    // elements 0, 2 and 3 are stored and L2 keeps its earlier value. The reading position still
    // moves past the second value, so L3 and the total are not shifted.
    const int f = run.firmware;
    return !(element == 1 && (f == 107 || f == 111 || f == 114 || f == 117));
}
constexpr TOnlineRowHooks XRuFirmwareSet{nullptr, xRuPhase2Stored, nullptr};

// xWOF: the text after the code (for "97.5." from two characters behind it), closing ")"
// included, is a list when longer than 10 characters, otherwise one value: into phase L1 and,
// for the power lists, the total; the other phases become NaN.
void xWofTwoForms(TOnlineRun &run, const TOnlineRegisterRec &row, std::size_t codePos)
{
    const std::string_view text = run.valueStart(row, codePos);
    // "0.12;0.34;0.56;1.02)" has 20 characters and goes to runList; "0.52)" has 5 and is one
    // value. Exactly 10 characters still count as one value.
    if (text.size() > 10) {
        run.line = run.runList(row, text);
        return;
    }
    // The last terminator of the row ends the single value: ")" for the power and current lists,
    // ";" for the voltage list.
    const std::string_view value = textBefore(text, row.Terminator.back());
    const double v = run.convertDecimal(value, row.Fallback, row.Scale);
    const std::size_t n = row.Terminator.size();
    // Power lists have four terminators and the total as element 3, so elements 0 and 3 get the
    // value and 1 and 2 become NaN. Voltage and current lists have three, so only element 0 gets
    // it. Writing NaN keeps old L2 and L3 values from standing beside a new L1.
    for (std::size_t e = 0; e < n; ++e)
        run.store(row.Target[e], e == 0 || (n == 4 && e == 3) ? v : OnlineNotRead);
    run.line = value;
}
constexpr TOnlineRowHooks XWofTwoForms{xWofTwoForms, nullptr, nullptr};

// ---- Row blocks ----------------------------------------------------------------------------

template <std::size_t N>
using Rows = std::array<TOnlineRegisterRec, N>;

// Energy registers of one quantity, total and tariffs 1 to 4: "<q>.8.0(" .. "<q>.8.4(".
constexpr Rows<5> energy(std::string_view c0, std::string_view c1, std::string_view c2, std::string_view c3,
                         std::string_view c4, char terminator, F field)
{
    // The codes must come in the order total, tariff 1 to 4, because the position becomes the
    // index of the field.
    return {single(c0, terminator, T(field, 0)), single(c1, terminator, T(field, 1)),
            single(c2, terminator, T(field, 2)), single(c3, terminator, T(field, 3)),
            single(c4, terminator, T(field, 4))};
}

constexpr Rows<5> quadrant(std::string_view c0, std::string_view c1, std::string_view c2, std::string_view c3,
                           std::string_view c4, F field)
{
    // Quadrant registers go through unitValue and not through single, so they take no terminator
    // argument; the 2 is the kind that the energy rows of ZMD use as well.
    return {unitValue(c0, T(field, 0), 2), unitValue(c1, T(field, 1), 2), unitValue(c2, T(field, 2), 2),
            unitValue(c3, T(field, 3), 2), unitValue(c4, T(field, 4), 2)};
}

// Older numbering.
constexpr Rows<2> DateTimeOld{dateRow("29.(", Form::DayMonthYear2), timeRow("28.(")};
constexpr Rows<5> E5Star = energy("0.8.0(", "0.8.1(", "0.8.2(", "0.8.3(", "0.8.4(", '*', F::StatePP);
// Differs from E5Star only in the terminator: here the value runs up to the closing bracket, there
// it ends at the "*" before the unit.
constexpr Rows<5> E5 = energy("0.8.0(", "0.8.1(", "0.8.2(", "0.8.3(", "0.8.4(", ')', F::StatePP);
// The numbering starts at 0 for StatePP, so "1.8.0(" is StatePM here but StatePP in EnergyObisA.
// The two blocks must not be joined into one table, or the same code would stand for two fields.
constexpr Rows<20> E20 = joinRows(E5, energy("1.8.0(", "1.8.1(", "1.8.2(", "1.8.3(", "1.8.4(", ')', F::StatePM),
                                  energy("2.8.0(", "2.8.1(", "2.8.2(", "2.8.3(", "2.8.4(", ')', F::StateQP),
                                  energy("3.8.0(", "3.8.1(", "3.8.2(", "3.8.3(", "3.8.4(", ')', F::StateQM));

constexpr TOnlineRegisterRec powerList(std::string_view code, F field, bool skipPhase2 = false)
{
    // Skipped keeps the place of the second value in the list, so the third still goes to L3 and
    // the fourth to the total. Removing the element would shift both by one.
    return list(code, ";;;)", Start::AfterColonInRest,
                {T(field, 1), skipPhase2 ? Skipped : T(field, 2), T(field, 3), T(field, 0)}, Kilo);
}
constexpr TOnlineRegisterRec voltageList(bool skipPhase2 = false)
{
    // The value starts 7 characters after the start of the code. The code "97.5." has 5, so one
    // more digit and the opening bracket are passed over, whatever the digit is. The third voltage
    // ends at ";" and not at ")" as in currentList.
    return withStart(list("97.5.", ";;;", Start::FromCodeStart,
                          {T(F::U, 1), skipPhase2 ? Skipped : T(F::U, 2), T(F::U, 3), {}}),
                     Start::FromCodeStart, 7);
}
constexpr TOnlineRegisterRec currentList(bool skipPhase2 = false)
{
    return list("97.4.4(", ";;)", Start::AfterCode, {T(F::I, 1), skipPhase2 ? Skipped : T(F::I, 2), T(F::I, 3), {}});
}
constexpr TOnlineRegisterRec DemandOne = demandList("0.4.(", ")", {T(F::PPNVal), {}, {}, {}});
// The four values come in the order PPNVal, PMNVal, QPNVal, QMNVal. DemandOne has the same code,
// so a table may use only one of the two.
constexpr TOnlineRegisterRec DemandFour =
    demandList("0.4.(", ";;;)", {T(F::PPNVal), T(F::PMNVal), T(F::QPNVal), T(F::QMNVal)});

// OBIS numbering.
constexpr Rows<2> DateTimeObis{dateRow("0.9.2(", Form::YearMonthDay2, RowDateOnlyWithoutDate), timeRow("0.9.1(")};
// Both codes of a pair lead to one target. The first number of the code grows by 20 per phase: 1
// for the total, then 21, 41 and 61 for L1 to L3.
constexpr Rows<8> PairsPQ{pair("1.7.0(", "2.7.0(", T(F::P, 0)),   pair("21.7.0(", "22.7.0(", T(F::P, 1)),
                          pair("41.7.0(", "42.7.0(", T(F::P, 2)), pair("61.7.0(", "62.7.0(", T(F::P, 3)),
                          pair("3.7.0(", "4.7.0(", T(F::Q, 0)),   pair("23.7.0(", "24.7.0(", T(F::Q, 1)),
                          pair("43.7.0(", "44.7.0(", T(F::Q, 2)), pair("63.7.0(", "64.7.0(", T(F::Q, 3))};
constexpr Rows<4> PairsS{pair("9.7.0(", "10.7.0(", T(F::S, 0)), pair("29.7.0(", "30.7.0(", T(F::S, 1)),
                         pair("49.7.0(", "50.7.0(", T(F::S, 2)), pair("69.7.0(", "70.7.0(", T(F::S, 3))};
constexpr Rows<2> DemandsAPlusMinus{demand("1.4.0(", T(F::PPNVal), T(F::PPNMin)),
                                    demand("2.4.0(", T(F::PMNVal), T(F::PMNMin))};
constexpr Rows<2> DemandsRPlusMinus{demand("3.4.0(", T(F::QPNVal), T(F::QPNMin)),
                                    demand("4.4.0(", T(F::QMNVal), T(F::QMNMin))};
// Two quadrants make up one reactive demand: 5.4.0 sets QPNVal and 6.4.0 adds to it, so 0.3 and
// 0.2 give 0.5; 7.4.0 and 8.4.0 do the same for QMNVal. The setting row has to take effect first,
// or it would overwrite what was added. The integer is not summed; the later row replaces it.
constexpr Rows<4> DemandsQuadrants{demand("5.4.0(", T(F::QPNVal), T(F::QPNMin)),
                                   demand("6.4.0(", Add(F::QPNVal), T(F::QPNMin)),
                                   demand("7.4.0(", T(F::QMNVal), T(F::QMNMin)),
                                   demand("8.4.0(", Add(F::QMNVal), T(F::QMNMin))};
constexpr Rows<6> PhaseUI{single("32.7.0(", '*', T(F::U, 1)), single("52.7.0(", '*', T(F::U, 2)),
                          single("72.7.0(", '*', T(F::U, 3)), single("31.7.0(", '*', T(F::I, 1)),
                          single("51.7.0(", '*', T(F::I, 2)), single("71.7.0(", '*', T(F::I, 3))};
constexpr Rows<2> PeriodsC51{integerRow("C.51.1(", 2, T(F::CzuM)), integerRow("C.51.2(", 2, T(F::CzuP))};
constexpr Rows<1> Flags133{hexFlags("133.0.0(", 4)};
constexpr Rows<10> EnergyObisA = joinRows(energy("1.8.0(", "1.8.1(", "1.8.2(", "1.8.3(", "1.8.4(", '*', F::StatePP),
                                          energy("2.8.0(", "2.8.1(", "2.8.2(", "2.8.3(", "2.8.4(", '*', F::StatePM));
// Kept apart from EnergyObisA because JQ3 takes the active registers without these.
constexpr Rows<10> EnergyObisR = joinRows(energy("3.8.0(", "3.8.1(", "3.8.2(", "3.8.3(", "3.8.4(", '*', F::StateQP),
                                          energy("4.8.0(", "4.8.1(", "4.8.2(", "4.8.3(", "4.8.4(", '*', F::StateQM));
constexpr Rows<20> Quadrants = joinRows(quadrant("5.8.0(", "5.8.1(", "5.8.2(", "5.8.3(", "5.8.4(", F::StateQ1),
                                        quadrant("6.8.0(", "6.8.1(", "6.8.2(", "6.8.3(", "6.8.4(", F::StateQ2),
                                        quadrant("7.8.0(", "7.8.1(", "7.8.2(", "7.8.3(", "7.8.4(", F::StateQ3),
                                        quadrant("8.8.0(", "8.8.1(", "8.8.2(", "8.8.3(", "8.8.4(", F::StateQ4));

// ---- Section 1: TVR (tables A and B also serve KMO and GWD) ---------------------------------

constexpr auto TableA = joinRows(Rows<4>{dateRow("29.(", Form::DayMonthYear4), timeRow("28.("),
                                         single("107(", '*', T(F::P, 0), Kilo),
                                         hexFlags("111.1(", 4, Form::FlagsHighBits)},
                                 E5Star);
// Against TableA the year has two digits and values end at ")" instead of "*". The demand row is
// new, and the flags come from "110.0(" instead of "111.1(".
constexpr auto TableB = joinRows(DateTimeOld,
                                 Rows<3>{withStart(single("107(", ')', T(F::P, 0), Kilo), Start::AfterSemicolonIfAny),
                                         DemandOne, hexFlags("110.0(", 2)},
                                 E5);
// One phase only: the single power value is written to both the total and L1, so no copying hook
// is needed.
constexpr auto TableC = joinRows(DateTimeObis,
                                 Rows<3>{withTargets(single("15.7.0(", '*', T(F::P, 0)), T(F::P, 0), T(F::P, 1)),
                                         single("12.7.0(", '*', T(F::U, 1)), single("11.7.0(", '*', T(F::I, 1))},
                                 energy("15.8.0(", "15.8.1(", "15.8.2(", "15.8.3(", "15.8.4(", '*', F::StatePP));

// ---- Sections 2 to 5: PELQ, JQ3, BOWH, QV1 --------------------------------------------------

constexpr auto Pelq = joinRows(DateTimeObis, PairsPQ, DemandsAPlusMinus, DemandsRPlusMinus, DemandsQuadrants, PhaseUI,
                               Flags133, PeriodsC51, EnergyObisA, EnergyObisR, Quadrants);
// Without DemandsRPlusMinus the reactive demands come from the quadrant rows 5.4.0 to 8.4.0 alone.
constexpr auto Jq3 = joinRows(DateTimeObis, PairsPQ, DemandsAPlusMinus, DemandsQuadrants, PhaseUI, Flags133,
                              PeriodsC51, EnergyObisA, Quadrants);
constexpr Rows<2> BowhPairs{withHooks(pair("1.7.0(", "2.7.0(", T(F::P, 0)), &CopyTotalToPhase1),
                            withHooks(pair("3.7.0(", "4.7.0(", T(F::Q, 0)), &CopyTotalToPhase1)};
constexpr Rows<1> Qv1Pair{withHooks(pair("9.7.0(", "10.7.0(", T(F::S, 0)), &CopyTotalToPhase1)};
constexpr Rows<2> PhaseL1UI{single("12.7.0(", '*', T(F::U, 1)), single("11.7.0(", '*', T(F::I, 1))};
constexpr auto Bowh = joinRows(DateTimeObis, BowhPairs, DemandsAPlusMinus, DemandsRPlusMinus, DemandsQuadrants,
                               PhaseL1UI, Flags133, PeriodsC51, EnergyObisA, EnergyObisR, Quadrants);
constexpr auto Qv1 = joinRows(DateTimeObis, BowhPairs, Qv1Pair, DemandsAPlusMinus, DemandsRPlusMinus,
                              DemandsQuadrants, PhaseL1UI, Flags133, PeriodsC51, EnergyObisA, EnergyObisR, Quadrants);

// ---- Sections 6 and 7: KMO and GWD ----------------------------------------------------------

constexpr Rows<2> PeriodsOld{integerRow("0.44.(", 2, T(F::CzuM)), integerRow("0.43.(", 2, T(F::CzuP))};
constexpr auto tableD(bool gwd)
{
    // gwd drops the L2 values from all three lists at once, so power, voltage and current stay
    // consistent. PeriodsOld reads "0.44.(" as CzuM and "0.43.(" as CzuP, the reverse of the LZQM
    // rows, so the period rows cannot be exchanged between the two.
    return joinRows(DateTimeOld, Rows<4>{powerList("107(", F::P, gwd), DemandOne, voltageList(gwd), currentList(gwd)},
                    PeriodsOld, E5);
}
constexpr auto TableD = tableD(false);
constexpr auto TableDGwd = tableD(true);
constexpr auto TableE = joinRows(DateTimeObis, PairsPQ, DemandsAPlusMinus, DemandsRPlusMinus, PhaseUI, Flags133,
                                 EnergyObisA, EnergyObisR);

// ---- Sections 8 and 13: VONIR and ZETUG -----------------------------------------------------

constexpr auto vonirLists(bool zetug)
{
    // Q is 109 and S is 108, so the codes do not run in the order P, Q, S. With zetug true the L2
    // value is passed over in every list; DemandFour has no phases and stays the same.
    return Rows<6>{powerList("107(", F::P, zetug), powerList("109(", F::Q, zetug), powerList("108(", F::S, zetug),
                   DemandFour,                     voltageList(zetug),            currentList(zetug)};
}
constexpr auto Vonir100 = joinRows(DateTimeOld, vonirLists(false), Rows<1>{hexFlags("110.0(", 2)}, E20);
// The only change from Vonir100 is that the period rows take the place of the flag row.
constexpr auto Vonir300 = joinRows(DateTimeOld, vonirLists(false), PeriodsOld, E20);
constexpr auto Vonir400 = joinRows(DateTimeObis, PairsPQ, PairsS, DemandsAPlusMinus, DemandsRPlusMinus, PhaseUI,
                                   PeriodsC51, EnergyObisA, EnergyObisR);
constexpr auto Zetug100 = joinRows(DateTimeOld, vonirLists(true), Rows<1>{hexFlags("110.0(", 2)}, E20);

// ---- Sections 9 to 12: xRU, xWOF, xDIM, xGUN ------------------------------------------------

constexpr auto XRuA = joinRows(DateTimeOld,
                               Rows<4>{withHooks(powerList("107(", F::P), &XRuFirmwareSet), DemandOne,
                                       withHooks(voltageList(), &XRuFirmwareSet),
                                       withHooks(currentList(), &XRuFirmwareSet)},
                               Rows<1>{hexFlags("110.0(", 2)}, E5);
// Also serves xDIM for every firmware, so a change for xRU from 200 on reaches that section too.
// The lists have no hook here, so L2 is stored.
constexpr auto XRuB = joinRows(DateTimeOld,
                               Rows<5>{powerList("107(", F::P), powerList("109(", F::Q), DemandFour, voltageList(),
                                       currentList()},
                               Rows<1>{hexFlags("110.1(", 2)}, E20);
constexpr TOnlineRegisterRec xWof(TOnlineRegisterRec r)
{
    // The hook measures the text from the row's start position, and for the power lists that has
    // to be right behind the code. The voltage and current lists do not start at a colon and keep
    // their own start.
    if (r.Start == Start::AfterColonInRest)
        r.Start = Start::AfterCode;
    return withHooks(r, &XWofTwoForms);
}
constexpr auto XWof = joinRows(DateTimeOld,
                               Rows<5>{xWof(powerList("107(", F::P)), xWof(powerList("109(", F::Q)), DemandFour,
                                       xWof(voltageList()), xWof(currentList())},
                               Rows<1>{hexFlags("110.1(", 2)}, E20);
// Values go to L1 only; unlike TableC, nothing here writes the total. The voltage start of 7 is
// the same as in voltageList.
constexpr auto XGun = joinRows(DateTimeOld,
                               Rows<5>{withStart(single("107(", ')', T(F::P, 1), Kilo), Start::AfterColonInRest),
                                       withStart(single("109(", ')', T(F::Q, 1), Kilo), Start::AfterColonInRest),
                                       DemandFour, withStart(single("97.5.", ';', T(F::U, 1)), Start::FromCodeStart, 7),
                                       single("97.4.4(", ')', T(F::I, 1))},
                               Rows<1>{hexFlags("110.1(", 2)}, E20);

// ---- The sections -----------------------------------------------------------------------------

constexpr TOnlineVariant TvrVariants[] = {{Any, 119, TableA}, {120, 499, TableB}, {500, Up, TableC}};
constexpr TOnlineVariant PelqVariants[] = {{Any, Up, Pelq}};
constexpr TOnlineVariant Jq3Variants[] = {{Any, Up, Jq3}};
constexpr TOnlineVariant BowhVariants[] = {{Any, Up, Bowh}};
constexpr TOnlineVariant Qv1Variants[] = {{Any, Up, Qv1}};
// Firmware 119 uses TableA, 120 TableB, 300 TableD and 400 TableE. TableA and TableB are shared
// with TVR, so a change there affects both sections.
constexpr TOnlineVariant KmoVariants[] = {{Any, 119, TableA}, {120, 299, TableB}, {300, 399, TableD}, {400, Up, TableE}};
// Only 120 to 399 is covered; other firmware has no row table in this section.
constexpr TOnlineVariant GwdVariants[] = {{120, 299, TableB}, {300, 399, TableDGwd}};
constexpr TOnlineVariant VonirVariants[] = {{100, 299, Vonir100}, {300, 399, Vonir300}, {400, Up, Vonir400}};
constexpr TOnlineVariant XRuVariants[] = {{100, 199, XRuA}, {200, Up, XRuB}};
constexpr TOnlineVariant XWofVariants[] = {{Any, Up, XWof}};
constexpr TOnlineVariant XDimVariants[] = {{Any, Up, XRuB}};
constexpr TOnlineVariant XGunVariants[] = {{Any, Up, XGun}};
constexpr TOnlineVariant ZetugVariants[] = {{100, 299, Zetug100}};

// Sections whose tables depend on the version name MRVSoft; those with None have a single variant
// from Any to Up. The sums are named exactly for sections 2 to 5, whose tables contain the
// Quadrants block.
const TOnlineSection Sections[] = {
    {1, {"TVR", {}}, TOnlineFirmware::MRVSoft, TvrVariants},
    {2, {"PELQ", {}}, TOnlineFirmware::None, PelqVariants, &OnlineCrLfLines, onlineQuadrantSums},
    {3, {"JQ3", {}}, TOnlineFirmware::None, Jq3Variants, &OnlineCrLfLines, onlineQuadrantSums},
    {4, {"BOWH", {}}, TOnlineFirmware::None, BowhVariants, &OnlineCrLfLines, onlineQuadrantSums},
    {5, {"QV1", {}}, TOnlineFirmware::None, Qv1Variants, &OnlineCrLfLines, onlineQuadrantSums},
    {6, {"KMO", {}}, TOnlineFirmware::MRVSoft, KmoVariants},
    {7, {"GWD", {}}, TOnlineFirmware::MRVSoft, GwdVariants},
    {8, {"VONIR", {}}, TOnlineFirmware::MRVSoft, VonirVariants},
    {9, {"xRU", {}}, TOnlineFirmware::MRVSoft, XRuVariants},
    {10, {"xWOF", {}}, TOnlineFirmware::None, XWofVariants},
    {11, {"xDIM", {}}, TOnlineFirmware::None, XDimVariants},
    {12, {"xGUN", {}}, TOnlineFirmware::None, XGunVariants},
    {13, {"ZETUG", {}}, TOnlineFirmware::MRVSoft, ZetugVariants},
};

} // namespace

// The span refers to a constant array that lives as long as the program, so callers may keep it
// and must not free anything.
std::span<const TOnlineSection> onlineSectionsPartOne() { return Sections; }

} // namespace meter::online
