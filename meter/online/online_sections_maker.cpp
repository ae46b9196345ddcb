// The sections of the maker's meters: TVR, PELQ, JQ3, BOWH, QV1, KMO, GWD, VONIR, xRU, xWOF,
// xDIM, xGUN, ZETUG and YUT (sections 1 to 13 and 17), each with its row variants and, beside
// them, its request variants.

#include "meter/online/online_decoder.h"
#include "meter/online/online_request_builder.h"
#include "meter/online/online_row_blocks.h"

namespace meter::online {

namespace {

using namespace blocks;
using namespace request;
constexpr auto Kilo = TOnlineScale::oscKiloIfNoPoint;

// ---- Hooks ---------------------------------------------------------------------------------

// BOWH and QV1: phase L1 receives what the total holds after the pair, also when the pair left it.
void copyTotalToPhase1(TOnlineRun &run, const TOnlineRegisterRec &row)
{
    // Only the index of the copied target changes, so one hook serves P, Q and S: a row that
    // stores P[0] fills P[1].
    TOnlineTarget phase1 = row.Target[0];
    phase1.Index = 1;
    // `realField` may give null, and then nothing is copied. Both calls name the same field and
    // differ only in the index.
    if (double *to = run.realField(phase1))
        *to = *run.realField(row.Target[0]);
}
// In the After slot the copy runs once the standard pair action is done; in the Action slot it
// would replace that action.
constexpr TOnlineRowHooks CopyTotalToPhase1{nullptr, nullptr, copyTotalToPhase1};

// xRU below firmware 200: these firmware versions send a phase L2 value that is converted but
// not stored.
bool xRuPhase2Stored(const TOnlineRun &run, const TOnlineRegisterRec &, int element)
{
    // Elements count from 0, so element 1 is the second value of a list. With firmware 107
    // elements 0, 2 and 3 are stored and 1 is dropped; with 108 the result is true for each
    // element.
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
    // For example "0.038*kW)" has 9 characters and is one value, while "0.012;0.013;0.013;0.038)"
    // has 24 and goes to `runList`, whose result becomes the line for the later rows.
    if (text.size() > 10) {
        run.line = run.runList(row, text);
        return;
    }
    // A lone value ends with the terminator of the last list element. `Terminator` must not be
    // empty here, since `back()` needs a character.
    const std::string_view value = textBefore(text, row.Terminator.back());
    const double v = run.convertDecimal(value, row.Fallback, row.Scale);
    const std::size_t n = row.Terminator.size();
    // One terminator stands for one element, so `n` is the list length and may not exceed the four
    // targets. With n = 4 the value goes to targets 0 and 3 and `OnlineNotRead` to 1 and 2; with n
    // = 3 only target 0 gets the value.
    for (std::size_t e = 0; e < n; ++e)
        run.store(row.Target[e], e == 0 || (n == 4 && e == 3) ? v : OnlineNotRead);
    run.line = value;
}
constexpr TOnlineRowHooks XWofTwoForms{xWofTwoForms, nullptr, nullptr};

// ZETUG from firmware 400, phase L2: the row takes its line and converts nothing.
void consumeOnly(TOnlineRun &run, const TOnlineRegisterRec &row, std::size_t codePos)
{
    // The row has matched, so the code lies wholly inside the line and the cut cannot pass its
    // end. "52.7.0(230.1*V)" with the code at 0 leaves "230.1*V)".
    run.line = run.line.substr(codePos + row.Code.size());
}
constexpr TOnlineRowHooks ConsumeOnly{consumeOnly, nullptr, nullptr};

// ---- Row blocks of these sections -----------------------------------------------------------

// The quadrant energies of PELQ, JQ3, BOWH and QV1: value and unit, scaled by the unit.
constexpr Rows<5> quadrant(std::string_view c0, std::string_view c1, std::string_view c2, std::string_view c3,
                           std::string_view c4, F field)
{
    // The index is the last digit of the code, 0 for the total and 1 to 4 for the tariffs.
    // `unitValue` is used with its default fallback, so an unreadable energy becomes NaN and the
    // decoding goes on.
    return {unitValue(c0, T(field, 0), 2), unitValue(c1, T(field, 1), 2), unitValue(c2, T(field, 2), 2),
            unitValue(c3, T(field, 3), 2), unitValue(c4, T(field, 4), 2)};
}
// These codes match anywhere in a line, so "5.8.0(" is also found inside "15.8.0(". A row that has
// to take such a line first must stand before this block in the joined table.
constexpr Rows<20> Quadrants =
    joinRows(quadrant("5.8.0(", "5.8.1(", "5.8.2(", "5.8.3(", "5.8.4(", F::StateQ1),
             quadrant("6.8.0(", "6.8.1(", "6.8.2(", "6.8.3(", "6.8.4(", F::StateQ2),
             quadrant("7.8.0(", "7.8.1(", "7.8.2(", "7.8.3(", "7.8.4(", F::StateQ3),
             quadrant("8.8.0(", "8.8.1(", "8.8.2(", "8.8.3(", "8.8.4(", F::StateQ4));
constexpr Rows<5> E5Star = energyOldAPlus('*');
constexpr Rows<5> E5 = energyOldAPlus(')');
constexpr Rows<20> E20 = energyOld(')');

// Request variants that several sections share.
void r1ListC(Builder &b)
{
    // A request variant holds a plain function pointer that takes only the builder, so each
    // pairing of a list with a command prefix needs a function of its own.
    listC(b, "R1REGS(");
}
void r1ListD(Builder &b)
{
    listD(b, "R1REGS(");
}
void r3ListA(Builder &b)
{
    listA(b, "R3REGS(");
}
void r3ListB(Builder &b)
{
    listB(b, "R3REGS(");
}
void r3ListD(Builder &b)
{
    listD(b, "R3REGS(");
}
void r3ListE(Builder &b)
{
    listE(b, "R3REGS(");
}
void r3ListF(Builder &b)
{
    listF(b, "R3REGS(");
}

// ---- Section 1: TVR (tables A and B also serve KMO and GWD) ---------------------------------

constexpr auto TableA =
    joinRows(Rows<4>{dateRow("29.(", Form::DayMonthYear4), timeRow("28.("),
                     single("107(", '*', T(F::P, 0), Kilo), hexFlags("111.1(", 4, Form::FlagsHighBits)},
             E5Star);
// Unlike in table A, the power value ends at ")" and may follow a ";". From "107(01;38)" the text
// "38" is cut; it holds no point, so 38 / 1000 = 0.038 is stored, the same as "0.038" gives
// unscaled.
constexpr auto TableB =
    joinRows(DateTimeOld,
             Rows<3>{withStart(single("107(", ')', T(F::P, 0), Kilo), Start::AfterSemicolonIfAny), DemandOne,
                     hexFlags("110.0(", 2)},
             E5);
constexpr auto TableC =
    joinRows(DateTimeObis,
             Rows<3>{withTargets(single("15.7.0(", '*', T(F::P, 0)), T(F::P, 0), T(F::P, 1)),
                     single("12.7.0(", '*', T(F::U, 1)), single("11.7.0(", '*', T(F::I, 1))},
             energy("15.8.0(", "15.8.1(", "15.8.2(", "15.8.3(", "15.8.4(", '*', F::StatePP));

// ---- Sections 2 to 5: PELQ, JQ3, BOWH, QV1 --------------------------------------------------

constexpr auto Pelq = joinRows(DateTimeObis, pairsPQ(), DemandsObis, DemandsQuadrants, PhaseUI, Flags133,
                               PeriodsC51, EnergyObis4, Quadrants);
// Differs from the PELQ table in two blocks: `DemandsAPlusMinus` for `DemandsObis` and
// `EnergyObisA` for `EnergyObis4`.
constexpr auto Jq3 = joinRows(DateTimeObis, pairsPQ(), DemandsAPlusMinus, DemandsQuadrants, PhaseUI, Flags133,
                              PeriodsC51, EnergyObisA, Quadrants);
// `pair` accepts its code only at character 1 or 4. In a line that begins with "11.7.0(" the text
// "1.7.0(" stands at character 2, so the current of phase L1 is not taken for a power.
constexpr Rows<2> BowhPairs{withHooks(pair("1.7.0(", "2.7.0(", T(F::P, 0)), &CopyTotalToPhase1),
                            withHooks(pair("3.7.0(", "4.7.0(", T(F::Q, 0)), &CopyTotalToPhase1)};
constexpr Rows<1> Qv1Pair{withHooks(pair("9.7.0(", "10.7.0(", T(F::S, 0)), &CopyTotalToPhase1)};
constexpr Rows<2> PhaseL1UI{single("12.7.0(", '*', T(F::U, 1)), single("11.7.0(", '*', T(F::I, 1))};
// The PELQ table with the hooked pairs and the L1 rows in place of `pairsPQ` and `PhaseUI`.
constexpr auto Bowh = joinRows(DateTimeObis, BowhPairs, DemandsObis, DemandsQuadrants, PhaseL1UI, Flags133,
                               PeriodsC51, EnergyObis4, Quadrants);
constexpr auto Qv1 = joinRows(DateTimeObis, BowhPairs, Qv1Pair, DemandsObis, DemandsQuadrants, PhaseL1UI,
                              Flags133, PeriodsC51, EnergyObis4, Quadrants);

// ---- Sections 6 and 7: KMO and GWD ----------------------------------------------------------

constexpr auto tableD(bool gwd)
{
    // `gwd` changes only the three list rows; the date, demand, period and energy rows are common
    // to KMO and GWD.
    return joinRows(DateTimeOld,
                    Rows<4>{powerList("107(", F::P, gwd), DemandOne, voltageList(gwd), currentList(gwd)},
                    PeriodsOld, E5);
}
constexpr auto TableD = tableD(false);
constexpr auto TableDGwd = tableD(true);
constexpr auto TableE = joinRows(DateTimeObis, pairsPQ(), DemandsObis, PhaseUI, Flags133, EnergyObis4);

// ---- Sections 8 and 13: VONIR and ZETUG -----------------------------------------------------

constexpr auto Vonir100 =
    joinRows(DateTimeOld, oldNumberingLists(false), Rows<1>{hexFlags("110.0(", 2)}, E20);
constexpr auto Vonir300 = joinRows(DateTimeOld, oldNumberingLists(false), PeriodsOld, E20);
constexpr auto Vonir400 =
    joinRows(DateTimeObis, powerPairs(true), DemandsObis, PhaseUI, PeriodsC51, EnergyObis4);
// Two hexadecimal digits carry both periods. "110.0(06)" is binary 0110: bits 0-1 hold 2, so CzuM
// is 60, and bits 2-3 hold 1, so CzuP is 30.
constexpr auto Zetug100 = joinRows(DateTimeOld, oldNumberingLists(true), Rows<1>{hexFlags("110.0(", 2)}, E20);

// ---- Sections 9 to 12: xRU, xWOF, xDIM, xGUN ------------------------------------------------

constexpr auto XRuA =
    joinRows(DateTimeOld,
             Rows<4>{withHooks(powerList("107(", F::P), &XRuFirmwareSet), DemandOne,
                     withHooks(voltageList(), &XRuFirmwareSet), withHooks(currentList(), &XRuFirmwareSet)},
             Rows<1>{hexFlags("110.0(", 2)}, E5);
// Has no firmware filter, so the second list element is stored here. Compared with `XRuA` it adds
// the "109(" list, reads the flags from "110.1(" and takes the larger demand and energy blocks.
constexpr auto XRuB = joinRows(
    DateTimeOld,
    Rows<5>{powerList("107(", F::P), powerList("109(", F::Q), DemandFour, voltageList(), currentList()},
    Rows<1>{hexFlags("110.1(", 2)}, E20);
constexpr TOnlineRegisterRec xWof(TOnlineRegisterRec r)
{
    // The length test in `xWofTwoForms` counts the text from right after the code, and starting
    // behind a ":" would shorten it. Other starts are kept, among them the one that skips
    // characters after "97.5.".
    if (r.Start == Start::AfterColonInRest)
        r.Start = Start::AfterCode;
    return withHooks(r, &XWofTwoForms);
}
constexpr auto XWof = joinRows(DateTimeOld,
                               Rows<5>{xWof(powerList("107(", F::P)), xWof(powerList("109(", F::Q)),
                                       DemandFour, xWof(voltageList()), xWof(currentList())},
                               Rows<1>{hexFlags("110.1(", 2)}, E20);
// Power, voltage and current go to phase L1 (index 1); these rows leave P[0] and Q[0] alone. The
// skip of 7 counts from the start of "97.5.", which is 5 characters long, so "97.5.1(230.1;"
// yields "230.1".
constexpr auto XGun =
    joinRows(DateTimeOld,
             Rows<5>{withStart(single("107(", ')', T(F::P, 1), Kilo), Start::AfterColonInRest),
                     withStart(single("109(", ')', T(F::Q, 1), Kilo), Start::AfterColonInRest), DemandFour,
                     withStart(single("97.5.", ';', T(F::U, 1)), Start::FromCodeStart, 7),
                     single("97.4.4(", ')', T(F::I, 1))},
             Rows<1>{hexFlags("110.1(", 2)}, E20);

// ---- Section 13: ZETUG from firmware 300 -------------------------------------------------

constexpr auto Zetug300 = joinRows(DateTimeOld, oldNumberingLists(true), PeriodsOld, energyOld(')'));

constexpr auto consumed(std::string_view code)
{
    // The terminator and the empty target have no effect, because the Action hook replaces the
    // standard cutting and storing.
    return withHooks(single(code, '*', {}), &ConsumeOnly);
}
// U[2] and I[2] are not written by this block. Without the consuming rows, the rows after them
// would test the L2 line with its code still in it.
constexpr Rows<6> ZetugPhaseUI{
    single("32.7.0(", '*', T(F::U, 1)), consumed("52.7.0("), single("72.7.0(", '*', T(F::U, 3)),
    single("31.7.0(", '*', T(F::I, 1)), consumed("51.7.0("), single("71.7.0(", '*', T(F::I, 3))};
constexpr auto Zetug400 =
    joinRows(DateTimeObis, powerPairs(false), DemandsObis, ZetugPhaseUI, PeriodsC51, EnergyObis4);

// ---- Section 17: YUT ------------------------------------------------------------------------

constexpr auto Yut100 =
    joinRows(DateTimeOld, oldNumberingLists(false), Rows<1>{hexFlags("110.0(", 4)}, energyOld(')'));
constexpr auto Yut200 = joinRows(DateTimeObis, powerPairs(true), DemandsObis, PhaseUI, Flags133, EnergyObis8);
constexpr auto YutQuadrantDemands = joinRows(DemandsAPlusMinus, DemandsQuadrants);
constexpr auto thd(std::string_view code, F field, int index)
{
    // An unreadable distortion value becomes NaN and the decoding goes on; the default fallback of
    // `single` would abandon the whole decoding.
    return single(code, '*', T(field, index), TOnlineScale::oscNone, TOnlineFallback::ofRetryCommaThenNaN);
}
constexpr Rows<6> YutThd{thd("32.7.124(", F::Thd, 1),  thd("52.7.124(", F::Thd, 2),
                         thd("72.7.124(", F::Thd, 3),  thd("31.7.124(", F::ThdI, 1),
                         thd("51.7.124(", F::ThdI, 2), thd("71.7.124(", F::ThdI, 3)};
// Beyond `Yut200` this reads the distortion rows and replaces `DemandsObis` with the A+/A- and
// quadrant demand blocks. "32.7.0(" and "32.7.124(" differ before the bracket, so neither code is
// found in place of the other.
constexpr auto Yut208 =
    joinRows(DateTimeObis, powerPairs(true), YutQuadrantDemands, PhaseUI, YutThd, Flags133, EnergyObis8);

// ---- The sections, each with its row variants and its request variants ------------------------

// Section 1: TVR.
constexpr TOnlineVariant TvrVariants[] = {{Any, 119, TableA}, {120, 499, TableB}, {500, Up, TableC}};
void tvrRequestA(Builder &b)
{
    // Follows table A, which has rows for date, time, power, period flags and five energies but
    // none for voltage or current.
    b.add({{"R1T()", DT}, {"R1P()", P}, {"R1C1()", Per}});
    b.eFive();
}
void tvrRequestC(Builder &b)
{
    b.add({{"R1T()", DT}, {"R1P()", P}, {"R1U()", U}, {"R1I()", I}});
    b.eFive();
}
// The bounds must stay equal to those of `TvrVariants`, or a readout is decoded with rows that do
// not fit its request: 499 still belongs to table B, 500 to table C.
constexpr TOnlineRequestVariant TvrRequests[] = {
    {Any, 119, tvrRequestA}, {120, 499, mnemonicFive}, {500, Up, tvrRequestC}};

// Sections 2 to 5: PELQ, JQ3, BOWH and QV1 (their requests by the firmware byte).
constexpr TOnlineVariant PelqVariants[] = {{Any, Up, Pelq}};
// These ranges hold the firmware byte, not the three-digit value used for TVR. A byte outside 1 to
// 4 fits no range, so no variant runs.
constexpr TOnlineRequestVariant PelqRequests[] = {
    {1, 1, mnemonicDemandsTwenty}, {2, 2, r3ListA}, {3, 4, r3ListB}};
constexpr TOnlineVariant Jq3Variants[] = {{Any, Up, Jq3}};
// JQ3 and QV1: the multi-value request (U and I one bit lower for JQ3, the extra flags for QV1),
// the two periods and the energies with the quadrants.
void multiValueWithQuadrants(Builder &b, bool qv1)
{
    // The byte times 100 is put on the scale of the three-digit firmware value, so the limit is
    // the one in `yutRequest208`: byte 3 gives 300 and passes, byte 2 gives 200 and does not.
    b.multiValue(!qv1, qv1, b.softByte() * 100 >= 300);
    b.add({{"R1C8E()", Per1}, {"R1C92()", Per2}});
    b.eQuadrants();
}
void jq3Request(Builder &b)
{
    multiValueWithQuadrants(b, false);
}
// One range is enough, because the builder function tests the firmware byte itself.
constexpr TOnlineRequestVariant Jq3Requests[] = {{Any, Up, jq3Request}};
constexpr TOnlineVariant BowhVariants[] = {{Any, Up, Bowh}};
constexpr TOnlineRequestVariant BowhRequests[] = {{1, 2, r3ListA}, {3, 3, r3ListB}};
constexpr TOnlineVariant Qv1Variants[] = {{Any, Up, Qv1}};
void qv1Request(Builder &b)
{
    multiValueWithQuadrants(b, true);
}
constexpr TOnlineRequestVariant Qv1Requests[] = {{Any, Up, qv1Request}};

// Sections 6 and 7: KMO and GWD.
constexpr TOnlineVariant KmoVariants[] = {
    {Any, 119, TableA}, {120, 299, TableB}, {300, 399, TableD}, {400, Up, TableE}};
// KMO shares tables A and B with TVR and therefore also their requests; only the bounds differ,
// with 299 as the last value for table B.
constexpr TOnlineRequestVariant KmoRequests[] = {
    {Any, 119, tvrRequestA}, {120, 299, mnemonicFive}, {300, 399, r1ListC}, {400, Up, mnemonicDemandsTwenty}};
// Firmware below 120 or above 399 fits no range here, nor in the requests below.
constexpr TOnlineVariant GwdVariants[] = {{120, 299, TableB}, {300, 399, TableDGwd}};
constexpr TOnlineRequestVariant GwdRequests[] = {{120, 299, mnemonicFive}, {300, 399, r1ListC}};

// Section 8: VONIR (firmware 601 asks as 500-503 do).
constexpr TOnlineVariant VonirVariants[] = {{100, 299, Vonir100}, {300, 399, Vonir300}, {400, Up, Vonir400}};
// The first range that holds the firmware wins, so the entry for 601 must stand before the open
// range from 504. After it, 601 would get `r3ListF`.
constexpr TOnlineRequestVariant VonirRequests[] = {{100, 299, mnemonicWithS}, {300, 399, r1ListD},
                                                   {400, 499, r3ListD},       {500, 503, r3ListE},
                                                   {601, 601, r3ListE},       {504, Up, r3ListF}};

// Sections 9 to 12: xRU, xWOF, xDIM and xGUN.
constexpr TOnlineVariant XRuVariants[] = {{100, 199, XRuA}, {200, Up, XRuB}};
void xRuRequestA(Builder &b)
{
    // Reactive power is not requested, as `XRuA` has no "109(" row.
    b.add({{"R1T()", DT}, {"R1PN()", DPlus}, {"R1P()", P}, {"R1U()", U}, {"R1I()", I}, {"R1C0()", Per}});
    b.eFive();
}
constexpr TOnlineRequestVariant XRuRequests[] = {{100, 199, xRuRequestA}, {200, Up, mnemonicC1Twenty}};
constexpr TOnlineVariant XWofVariants[] = {{Any, Up, XWof}};
constexpr TOnlineVariant XDimVariants[] = {{Any, Up, XRuB}};
constexpr TOnlineVariant XGunVariants[] = {{Any, Up, XGun}};
// Shared by xWOF, xDIM and xGUN, which send the same commands and differ only in how their rows
// read the answer.
constexpr TOnlineRequestVariant XFamilyRequests[] = {{Any, Up, mnemonicC1Twenty}};

// Section 13: ZETUG.
constexpr TOnlineVariant ZetugVariants[] = {{100, 299, Zetug100}, {300, 399, Zetug300}, {400, Up, Zetug400}};
// Split at the same bounds as the row variants, so a new firmware range has to be added to both
// tables.
constexpr TOnlineRequestVariant ZetugRequests[] = {
    {100, 299, mnemonicWithS}, {300, 399, r1ListD}, {400, Up, r3ListD}};

// Section 17: YUT.
constexpr TOnlineVariant YutVariants[] = {{100, 199, Yut100}, {200, 207, Yut200}, {208, Up, Yut208}};
void yutRequest200(Builder &b)
{
    b.add(
        {{"R1T()", DT}, {"R1PPN()", DPlus}, {"R1PMN()", DMinus}, {"R1QPN()", DRPlus}, {"R1QMN()", DRMinus}});
    // Each quantity takes four consecutive numbers: P has 2 to 5, Q 6 to 9 and S 10 to 13.
    // "R1Q(2)" is thus queued with On(8).
    for (const char *q : {"P", "Q", "S"}) {
        const int base = *q == 'P' ? 2 : *q == 'Q' ? 6 : 10;
        for (int k = 0; k < 4; ++k)
            b.add("R1" + QByteArray(q) + "(" + QByteArray::number(k) + ")", On(base + k));
    }
    // Voltages and currents count from 1, so the offsets are one below the first number: U takes
    // 18 to 20 and I 21 to 23.
    for (int k = 1; k <= 3; ++k)
        b.add("R1U(" + QByteArray::number(k) + ")", On(17 + k));
    for (int k = 1; k <= 3; ++k)
        b.add("R1I(" + QByteArray::number(k) + ")", On(20 + k));
    b.add({{"R1C0()", Per}});
    b.eTwenty();
    b.yutQuadrants();
}
void yutRequest208(Builder &b)
{
    // The same first two arguments as for QV1, but the limit is tested on the MRV firmware value,
    // which needs no factor.
    b.multiValue(false, true, b.mrvSoft() >= 300);
    b.add({{"R1C0()", Per}});
    b.eTwenty();
    b.yutQuadrants();
}
constexpr TOnlineRequestVariant YutRequests[] = {
    {100, 199, mnemonicWithS}, {200, 207, yutRequest200}, {208, Up, yutRequest208}};

constexpr auto MRV = TOnlineFirmware::MRVSoft;
constexpr auto SoftByte = TOnlineFirmware::SoftByte;
constexpr auto NoFirmware = TOnlineFirmware::None;

// Rows and request name their firmware source separately: PELQ and BOWH decode without one but
// choose the request by the byte. Sections 2 to 5, whose tables hold the quadrant blocks, run
// `onlineQuadrantSums` after the line loop. The spans point to the constant arrays above, so
// copying a section into the registry keeps them valid.
const TOnlineSection Sections[] = {
    {1, {"TVR", {}}, MRV, TvrVariants, &OnlineCrLfLines, nullptr, MRV, TvrRequests},
    {2, {"PELQ", {}}, NoFirmware, PelqVariants, &OnlineCrLfLines, onlineQuadrantSums, SoftByte, PelqRequests},
    {3, {"JQ3", {}}, NoFirmware, Jq3Variants, &OnlineCrLfLines, onlineQuadrantSums, NoFirmware, Jq3Requests},
    {4, {"BOWH", {}}, NoFirmware, BowhVariants, &OnlineCrLfLines, onlineQuadrantSums, SoftByte, BowhRequests},
    {5, {"QV1", {}}, NoFirmware, Qv1Variants, &OnlineCrLfLines, onlineQuadrantSums, NoFirmware, Qv1Requests},
    {6, {"KMO", {}}, MRV, KmoVariants, &OnlineCrLfLines, nullptr, MRV, KmoRequests},
    {7, {"GWD", {}}, MRV, GwdVariants, &OnlineCrLfLines, nullptr, MRV, GwdRequests},
    {8, {"VONIR", {}}, MRV, VonirVariants, &OnlineCrLfLines, nullptr, MRV, VonirRequests},
    {9, {"xRU", {}}, MRV, XRuVariants, &OnlineCrLfLines, nullptr, MRV, XRuRequests},
    {10, {"xWOF", {}}, NoFirmware, XWofVariants, &OnlineCrLfLines, nullptr, NoFirmware, XFamilyRequests},
    {11, {"xDIM", {}}, NoFirmware, XDimVariants, &OnlineCrLfLines, nullptr, NoFirmware, XFamilyRequests},
    {12, {"xGUN", {}}, NoFirmware, XGunVariants, &OnlineCrLfLines, nullptr, NoFirmware, XFamilyRequests},
    {13, {"ZETUG", {}}, MRV, ZetugVariants, &OnlineCrLfLines, nullptr, MRV, ZetugRequests},
    {17, {"YUT", {}}, MRV, YutVariants, &OnlineCrLfLines, nullptr, MRV, YutRequests},
};

} // namespace

std::span<const TOnlineSection> onlineSectionsOfTheMaker()
{
    // The span refers to a static array, so the caller may keep it.
    return Sections;
}

} // namespace meter::online
