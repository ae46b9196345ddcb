// Section 13 from firmware 300, and sections 14 to 21: ZETUG, LZQM/LZQJ(s), LZQJ, LZM, YUT,
// ELSTER, LZQJ-XC, EC9, ZMD/ZFD.

#include "meter/online/online_decoder.h"
#include "meter/online/online_row_blocks.h"

#include <climits>

namespace meter::online {

namespace {

using namespace blocks;
using Start = TOnlineStart;
using Form = TOnlineForm;
constexpr auto Div1000 = TOnlineScale::oscDiv1000;
// Any and Up are the open ends of a firmware range in the variant tables at the end, so {Any, Up,
// X} covers the whole int range, negative values included.
constexpr int Any = INT_MIN;
constexpr int Up = INT_MAX;

// codePos is where the row's code begins in the line, so the code has to be found there first: a
// start beyond the end of the line makes substr throw. The result is a view into the line's own
// buffer, not a copy. With "0.43.(" at position 0 it begins at position 6.
std::string_view textAfterRowCode(const TOnlineRun &run, const TOnlineRegisterRec &row, std::size_t codePos)
{
    return run.line.substr(codePos + row.Code.size());
}

// ---- Hooks ---------------------------------------------------------------------------------

// ZETUG from firmware 400, phase L2: the row takes its line and converts nothing.
void consumeOnly(TOnlineRun &run, const TOnlineRegisterRec &row, std::size_t codePos)
{
    // Neither run.store nor run.act is called, so the record keeps whatever it held for this phase
    // while the line still moves past the code.
    run.line = textAfterRowCode(run, row, codePos);
}
// The first slot takes a function that gets the code position and decides for itself whether
// run.act is called. The third takes one without a position, as the two period hooks below do.
constexpr TOnlineRowHooks ConsumeOnly{consumeOnly, nullptr, nullptr};

// ELSTER, LZQJ-XC, EC9 energy registers: a value without "*" stores nothing.
void starRequired(TOnlineRun &run, const TOnlineRegisterRec &row, std::size_t codePos)
{
    // The "*" may stand anywhere behind the code. "12.5*kWh)" goes on to run.act, while "12.5)" is
    // only consumed, so the field is not overwritten by a value without a unit.
    if (textAfterRowCode(run, row, codePos).find('*') == std::string_view::npos) {
        run.line = textAfterRowCode(run, row, codePos);
        return;
    }
    run.act(row, codePos);
}
constexpr TOnlineRowHooks StarRequired{starRequired, nullptr, nullptr};

// ELSTER, LZQJ-XC, EC9 demands: the row needs more than 10 characters after its code.
void longerThan10(TOnlineRun &run, const TOnlineRegisterRec &row, std::size_t codePos)
{
    // The count runs to the end of the line, with the unit and the closing bracket included.
    // "0.000*kW)" has 9 characters and is only consumed; exactly 10 are still too few.
    if (textAfterRowCode(run, row, codePos).size() <= 10) {
        run.line = textAfterRowCode(run, row, codePos);
        return;
    }
    run.act(row, codePos);
}
constexpr TOnlineRowHooks LongerThan10{longerThan10, nullptr, nullptr};

// LZQM/LZQJ(s): "0.43.(" also sets the second period while the firmware byte is 29 or less.
void czuPUpToFirmware29(TOnlineRun &run, const TOnlineRegisterRec &)
{
    // The copy reads CzuM from the record, so it is of use only once the row's own value has been
    // stored. From firmware 30 on, CzuP is left to the "0.44.(" row of the same table.
    if (run.firmware <= 29)
        run.rec.CzuP = run.rec.CzuM;
}
constexpr TOnlineRowHooks CzuPUpToFirmware29{nullptr, nullptr, czuPUpToFirmware29};

// LZM: the one period of "0.43.(" is both periods.
void czuPFromCzuM(TOnlineRun &run, const TOnlineRegisterRec &) { run.rec.CzuP = run.rec.CzuM; }
constexpr TOnlineRowHooks CzuPFromCzuM{nullptr, nullptr, czuPFromCzuM};

// LZQJ: the second period is a coded digit two characters before the line's first ")"
// (the first character when that ")" stands at position 3 or less, or is missing).
void periodDigit(TOnlineRun &run, const TOnlineRegisterRec &row, std::size_t)
{
    const std::string_view line = run.line;
    const std::size_t close = line.find(')');
    // With <STX>"(12)" the ")" is at index 4, so the digit is read at index 2: "1", which gives 30
    // minutes. The subtraction cannot wrap, because close is at least 3 on that branch. Index 0 is
    // read without a size check, so the line must not be empty; a line that holds the row's code
    // never is.
    const std::size_t at = close == std::string_view::npos || close + 1 <= 3 ? 0 : close - 2;
    const char c = line[at];
    // Any character other than the three coded ones counts as 15 minutes, including the bracket or
    // STX that a short line can put at this place.
    const int minutes = c == '1' ? 30 : c == '2' ? 60 : c == '3' ? 1 : 15;
    run.store(row.Target[0], minutes);
    // The line shrinks to the one character that was decoded, not to the text behind the code as
    // in the other hooks.
    run.line = line.substr(at, 1);
}
constexpr TOnlineRowHooks PeriodDigit{periodDigit, nullptr, nullptr};

// ---- Line rules ----------------------------------------------------------------------------

// LZQJ: a final answer <STX>"(" that came without CR LF gets one, so it is decoded as a line.
void appendCrLfToFinalAnswer(TOnlineRun &run)
{
    // Both conditions are needed: complete lines still waiting are taken first, and a rest without
    // <STX>"(" stays as it is, so a fragment is not turned into a line.
    if (!OnlineCrLfLines.HasNext(run.rest) && run.rest.find("\x02(") != std::string_view::npos)
        run.appendToRest("\r\n");
}
bool crLfHasNext(std::string_view rest) { return OnlineCrLfLines.HasNext(rest); }
void crLfTake(std::string_view &rest, std::string_view &line) { OnlineCrLfLines.Take(rest, line); }
// The first two slots split the rest into lines, the third edits a single line (unused here,
// stripObisPrefix for ZMD) and the fourth works on the whole run.
const TOnlineLineRule LzqjLines{crLfHasNext, crLfTake, nullptr, appendCrLfToFinalAnswer};

// LZM: every answer ends with ")" ETX; the ")" stays in the line, the character after ETX (the
// block check) begins the next one.
constexpr std::string_view AnswerEnd{")\x03", 2};
bool answerHasNext(std::string_view rest) { return rest.find(AnswerEnd) != std::string_view::npos; }
void answerTake(std::string_view &rest, std::string_view &line)
{
    // For the rest "ab)" ETX "X" the end is found at 2: the line becomes "ab)" and the rest "X".
    // The ETX itself goes into neither.
    const std::size_t at = rest.find(AnswerEnd);
    if (at == std::string_view::npos) {
        line = {};
        // Without an answer end, one character is dropped, so repeated calls keep shrinking the
        // rest and a loop over it comes to an end.
        if (!rest.empty())
            rest.remove_prefix(1);
        return;
    }
    line = rest.substr(0, at + 1);
    rest.remove_prefix(at + 2);
}
const TOnlineLineRule LzmLines{answerHasNext, answerTake, nullptr};

// ZMD/ZFD: a one-character A-B group ("1-1:") in front of the code is dropped.
void stripObisPrefix(std::string_view &line)
{
    // "1-1:1.7.0(" becomes "1.7.0(". The size test guards line[3], and a longer group such as
    // "1-10:" does not fit the pattern and stays in the line.
    if (line.size() >= 4 && line[1] == '-' && line[3] == ':')
        line.remove_prefix(4);
}
const TOnlineLineRule ZmdLines{crLfHasNext, crLfTake, stripObisPrefix};

void zmdSums(TOnlineRun &run)
{
    onlineDemandSums(run);
    onlineQuadrantSums(run);
}

// ---- Section 13: ZETUG from firmware 300 ----------------------------------------------------

constexpr auto Zetug300 = joinRows(DateTimeOld, oldNumberingLists(true), PeriodsOld, energyOld(')'));

// consumeOnly looks only at the length of the code, so the "*" and the empty target have no part
// in what it does.
constexpr auto consumed(std::string_view code) { return withHooks(single(code, '*', {}), &ConsumeOnly); }
// Only phases 1 and 3 get a target. The codes 52.7.0 and 51.7.0 still need rows of their own so
// that their lines are consumed.
constexpr Rows<6> ZetugPhaseUI{single("32.7.0(", '*', T(F::U, 1)), consumed("52.7.0("),
                               single("72.7.0(", '*', T(F::U, 3)), single("31.7.0(", '*', T(F::I, 1)),
                               consumed("51.7.0("),                single("71.7.0(", '*', T(F::I, 3))};
constexpr auto Zetug400 =
    joinRows(DateTimeObis, powerPairs(false), DemandsObis, ZetugPhaseUI, PeriodsC51, EnergyObis4);

// ---- Sections 14 to 16: LZQM/LZQJ(s), LZQJ and LZM ---------------------------------------

// k.4.(nn:value): the two characters after the code are the integer, the value follows the
// first ":" after the code and ends at `terminator`; stored as read.
constexpr TOnlineRegisterRec emhDemand(std::string_view code, F value, std::string_view terminator)
{
    TOnlineRegisterRec r = withStart(demandList(code, terminator, {T(value), {}, {}, {}}), Start::AfterColonInRest);
    // This replaces the scale that demandList chose, so the assignment has to stay behind that
    // call.
    r.Scale = TOnlineScale::oscNone;
    return r;
}
constexpr Rows<4> emhDemands{emhDemand("0.4.(", F::PPNVal, "*"), emhDemand("1.4.(", F::PMNVal, "*"),
                             emhDemand("2.4.(", F::QPNVal, "*"), emhDemand("3.4.(", F::QMNVal, "*")};
constexpr TOnlineRegisterRec emhList(std::string_view code, F field)
{
    // The terminator string has one character for each value, in order, and the total comes last:
    // "97.1.4(100;200;300;600)" fills P of L1, L2 and L3 with 100, 200 and 300 and index 0 with
    // 600, each under Div1000. The number of characters and of targets must change together.
    return list(code, ";;;)", Start::AfterCode, {T(field, 1), T(field, 2), T(field, 3), T(field, 0)}, Div1000);
}
// Three values here, so the fourth target stays empty; unlike the power lists, these rows name no
// scale.
constexpr Rows<2> EmhUI{list("97.5.4(", ";;)", Start::AfterCode, {T(F::U, 1), T(F::U, 2), T(F::U, 3), {}}),
                        list("97.4.4(", ";;)", Start::AfterCode, {T(F::I, 1), T(F::I, 2), T(F::I, 3), {}})};
constexpr TOnlineRegisterRec emhPower(std::string_view code, F field, int index)
{
    return withRemainder(single(code, ')', T(field, index), Div1000), TOnlineRemainder::AfterCode);
}
constexpr auto emhEnergy()
{
    // energyOld returns the rows by value, so the changed remainder applies to the EMH tables only
    // and not to the ZETUG and YUT tables built from the same helper.
    auto rows = energyOld('*');
    for (auto &r : rows)
        r.Remainder = TOnlineRemainder::ValueText;
    return rows;
}

// Here only P comes as one list, while Q and S have a row for each index. The LZQJ table below
// uses a list for all three.
constexpr auto Lzqm = joinRows(
    DateTimeOld, Rows<1>{emhList("97.1.4(", F::P)},
    Rows<8>{emhPower("97.2.0(", F::Q, 0), emhPower("97.2.1(", F::Q, 1), emhPower("97.2.2(", F::Q, 2),
            emhPower("97.2.3(", F::Q, 3), emhPower("97.3.0(", F::S, 0), emhPower("97.3.1(", F::S, 1),
            emhPower("97.3.2(", F::S, 2), emhPower("97.3.3(", F::S, 3)},
    emhDemands, EmhUI,
    Rows<2>{withHooks(integerRow("0.43.(", 0, T(F::CzuM)), &CzuPUpToFirmware29), integerRow("0.44.(", 0, T(F::CzuP))},
    emhEnergy());

constexpr TOnlineRegisterRec periodDigitRow()
{
    TOnlineRegisterRec r;
    // This is the same <STX>"(" that appendCrLfToFinalAnswer looks for, so the two have to change
    // together. The explicit length keeps the view at exactly two characters.
    r.Code = std::string_view("\x02(", 2);
    r.Syntax = TOnlineSyntax::osPeriodDigit;
    r.Fallback = TOnlineFallback::ofNone;
    // The hook reads its destination from Target[0], so the row names the field here although
    // periodDigit does the decoding.
    r.Target[0] = T(F::CzuP);
    r.Hooks = &PeriodDigit;
    return r;
}
constexpr auto Lzqj = joinRows(DateTimeOld,
                               Rows<3>{emhList("97.1.4(", F::P), emhList("97.2.4(", F::Q), emhList("97.3.4(", F::S)},
                               emhDemands, EmhUI, Rows<2>{integerRow("0.43.(", 0, T(F::CzuM)), periodDigitRow()},
                               emhEnergy());

constexpr TOnlineRegisterRec trimmedPowerRow()
{
    TOnlineRegisterRec r;
    // The code equals that of periodDigitRow, but the value goes to P at index 0. The two rows
    // claim the same text, so they belong in separate tables.
    r.Code = std::string_view("\x02(", 2);
    r.Syntax = TOnlineSyntax::osTrimFrom3;
    r.Scale = Div1000;
    r.Target[0] = T(F::P, 0);
    return r;
}
// The demand ends at ")" here, where the LZQM and LZQJ rows end it at "*". There is no row for the
// second period, because czuPFromCzuM fills it.
constexpr auto Lzm = joinRows(DateTimeOld,
                              Rows<3>{emhDemand("0.4.(", F::PPNVal, ")"),
                                      withHooks(integerRow("0.43.(", 0, T(F::CzuM)), &CzuPFromCzuM), trimmedPowerRow()},
                              Rows<3>{single("0.8.1(", ')', T(F::StatePP, 1)), single("0.8.2(", ')', T(F::StatePP, 2)),
                                      single("0.8.3(", ')', T(F::StatePP, 3))});

// ---- Section 17: YUT ------------------------------------------------------------------------

constexpr auto Yut100 = joinRows(DateTimeOld, oldNumberingLists(false), Rows<1>{hexFlags("110.0(", 4)}, energyOld(')'));
constexpr auto Yut200 = joinRows(DateTimeObis, powerPairs(true), DemandsObis, PhaseUI, Flags133, EnergyObis8);
// Codes 5.4.0 and 6.4.0 share QPNVal, and 7.4.0 and 8.4.0 share QMNVal. The second row of each
// pair uses Add, so 1.2 and 0.3 give 1.5. Both rows of a pair write the same Min field.
constexpr Rows<6> YutQuadrantDemands{demand("1.4.0(", T(F::PPNVal), T(F::PPNMin)),
                                     demand("2.4.0(", T(F::PMNVal), T(F::PMNMin)),
                                     demand("5.4.0(", T(F::QPNVal), T(F::QPNMin)),
                                     demand("6.4.0(", Add(F::QPNVal), T(F::QPNMin)),
                                     demand("7.4.0(", T(F::QMNVal), T(F::QMNMin)),
                                     demand("8.4.0(", Add(F::QMNVal), T(F::QMNMin))};
constexpr auto thd(std::string_view code, F field, int index)
{
    return single(code, '*', T(field, index), TOnlineScale::oscNone, TOnlineFallback::ofRetryCommaThenNaN);
}
constexpr Rows<6> YutThd{thd("32.7.124(", F::Thd, 1),  thd("52.7.124(", F::Thd, 2),  thd("72.7.124(", F::Thd, 3),
                         thd("31.7.124(", F::ThdI, 1), thd("51.7.124(", F::ThdI, 2), thd("71.7.124(", F::ThdI, 3)};
// Compared with Yut200, the quadrant demands take the place of DemandsObis and the Thd rows are
// added. The bracket at the end of each code keeps "32.7.0(" and "32.7.124(" apart.
constexpr auto Yut208 = joinRows(DateTimeObis, powerPairs(true), YutQuadrantDemands, PhaseUI, YutThd, Flags133,
                                 EnergyObis8);

// ---- Sections 18 to 20: ELSTER, LZQJ-XC and EC9 ----------------------------------------------

constexpr auto starRequiredEnergy()
{
    // The loop works on a copy, so ZETUG, which also joins EnergyObis4, keeps its rows without the
    // star rule. The assignment replaces any hook a row already had.
    auto rows = EnergyObis4;
    for (auto &r : rows)
        r.Hooks = &StarRequired;
    return rows;
}
// The length test is attached as a hook, so a short line never reaches the value parsing. ELSTER
// passes ")" as the value's end, LZQJ-XC and EC9 pass "*".
constexpr TOnlineRegisterRec longDemand(std::string_view code, char valueTerminator, F value, F integer)
{
    return withRemainder(withHooks(demandIntFirst(code, valueTerminator, T(value), T(integer)), &LongerThan10),
                         TOnlineRemainder::AfterCode);
}
constexpr auto colonPairs()
{
    auto rows = powerPairs(true);
    // The match is set on ELSTER's own copy of the pairs; the YUT tables, built from the same
    // call, keep the default.
    for (auto &r : rows)
        r.Match = TOnlineMatch::omColonOrSTX;
    return rows;
}
constexpr auto Elster = joinRows(DateTimeObis, colonPairs(),
                                 Rows<2>{longDemand("1.4.0(", ')', F::PPNVal, F::PPNMin),
                                         longDemand("2.4.0(", ')', F::PMNVal, F::PMNMin)},
                                 PhaseUI, Flags133, starRequiredEnergy());

// LZQJ-XC and EC9 differ only in the codes of their instantaneous values: P, Q, S (total, L1 to
// L3), then U and I of L1 to L3.
constexpr auto xcEc9(const std::array<std::string_view, 18> &codes)
{
    TOnlineRegisterRec time = timeRow("0.9.1(");
    // The form that timeRow set is replaced, so that the time is read by an At2 form like the date
    // row beside it.
    time.Form = Form::HourMinSecAt2;
    const Rows<2> dateTime{dateRow("0.9.2(", Form::YearMonthDay2At2, RowDateOnlyWithoutDate), time};
    Rows<12> powers{};
    const F fields[] = {F::P, F::Q, F::S};
    // The place in codes decides the field: i / 4 picks P, Q or S and i % 4 the index. Place 6,
    // "43.7.0(", gives Q of L2. The match rule matters because "1.7.0(" is also the tail of
    // "21.7.0(", "41.7.0(" and "61.7.0(".
    for (std::size_t i = 0; i < 12; ++i)
        powers[i] = withRemainder(withMatch(single(codes[i], '*', T(fields[i / 4], static_cast<int>(i % 4))),
                                            TOnlineMatch::omColonOrSTX),
                                  TOnlineRemainder::ValueText);
    const Rows<4> demands{longDemand("1.4.0(", '*', F::PPNVal, F::PPNMin), longDemand("2.4.0(", '*', F::PMNVal, F::PMNMin),
                          longDemand("3.4.0(", '*', F::QPNVal, F::QPNMin), longDemand("4.4.0(", '*', F::QMNVal, F::QMNMin)};
    Rows<6> phases{};
    for (std::size_t i = 0; i < 6; ++i)
        phases[i] = single(codes[12 + i], '*', T(i < 3 ? F::U : F::I, static_cast<int>(i % 3) + 1));
    return joinRows(dateTime, powers, demands, phases, starRequiredEnergy());
}
// All 18 places have to be filled in the order xcEc9 expects. A shorter list would still compile
// and leave empty codes at its end.
constexpr auto LzqjXc = xcEc9({"1.7.0(",  "21.7.0(", "41.7.0(", "61.7.0(", "3.7.0(",  "23.7.0(",
                               "43.7.0(", "63.7.0(", "9.7.0(",  "29.7.0(", "49.7.0(", "69.7.0(",
                               "32.7.0(", "52.7.0(", "72.7.0(", "31.7.0(", "51.7.0(", "71.7.0("});
constexpr auto Ec9 = xcEc9({"1.25(",  "21.25(", "41.25(", "61.25(", "3.25(",  "23.25(", "43.25(", "63.25(", "9.25(",
                            "29.25(", "49.25(", "69.25(", "32.25(", "52.25(", "72.25(", "31.25(", "51.25(", "71.25("});

// ---- Section 21: ZMD and ZFD ------------------------------------------------------------------

constexpr TOnlineRegisterRec at1(TOnlineRegisterRec r) { return withMatch(r, TOnlineMatch::omAt1); }
// The table passes kind 1 for P and Q, 2 for energies, 3 for currents and 4 for voltages.
// zmdDemand sets 1 by hand, as for the powers.
constexpr TOnlineRegisterRec zmdValue(std::string_view code, F field, int index, quint8 kind)
{
    return at1(unitValue(code, T(field, index), kind));
}
constexpr TOnlineRegisterRec zmdDemand(std::string_view code, F value, F integer)
{
    TOnlineRegisterRec r = at1(demandIntFirst(code, '*', T(value), T(integer)));
    r.Scale = TOnlineScale::oscUnitFactor;
    r.UnitKind = 1;
    r.Fallback = TOnlineFallback::ofRetryCommaThenNaN;
    // A plain assignment, so flags that demandIntFirst may have set do not survive it.
    r.Flags = RowIntegerMinusOne;
    return r;
}
constexpr auto zmdEnergy()
{
    Rows<40> rows{};
    // Only the code and the first target come from the shared row; the rest is what unitValue
    // sets. The count of 40 is fixed here, so rows added to EnergyObis8 beyond it would not reach
    // ZMD.
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = zmdValue(EnergyObis8[i].Code, EnergyObis8[i].Target[0].Field, EnergyObis8[i].Target[0].Index, 2);
    return rows;
}
// The short and the long code of a phase, such as "31.7(" and "31.7.0(", share one target, so
// either form fills the same field.
constexpr auto Zmd = joinRows(
    Rows<2>{at1(dateRow("0.9.2(", Form::YearMonthDay2)), at1(timeRow("0.9.1("))},
    Rows<14>{zmdValue("16.7.0(", F::P, 0, 1), zmdValue("131.7.0(", F::Q, 0, 1), zmdValue("31.7(", F::I, 1, 3),
             zmdValue("31.7.0(", F::I, 1, 3), zmdValue("51.7(", F::I, 2, 3),    zmdValue("51.7.0(", F::I, 2, 3),
             zmdValue("71.7(", F::I, 3, 3),   zmdValue("71.7.0(", F::I, 3, 3),  zmdValue("32.7(", F::U, 1, 4),
             zmdValue("32.7.0(", F::U, 1, 4), zmdValue("52.7(", F::U, 2, 4),    zmdValue("52.7.0(", F::U, 2, 4),
             zmdValue("72.7(", F::U, 3, 4),   zmdValue("72.7.0(", F::U, 3, 4)},
    Rows<8>{zmdDemand("1.4.0(", F::PPNVal, F::PPNMin), zmdDemand("2.4.0(", F::PMNVal, F::PMNMin),
            zmdDemand("3.4.0(", F::QPNVal, F::QPNMin), zmdDemand("4.4.0(", F::QMNVal, F::QMNMin),
            zmdDemand("5.4.0(", F::Q1NVal, F::Q1NMin), zmdDemand("6.4.0(", F::Q2NVal, F::Q2NMin),
            zmdDemand("7.4.0(", F::Q3NVal, F::Q3NMin), zmdDemand("8.4.0(", F::Q4NVal, F::Q4NMin)},
    zmdEnergy());

// ---- The sections -----------------------------------------------------------------------------

constexpr TOnlineVariant ZetugVariants[] = {{300, 399, Zetug300}, {400, Up, Zetug400}};
constexpr TOnlineVariant LzqmVariants[] = {{Any, Up, Lzqm}};
constexpr TOnlineVariant LzqjVariants[] = {{Any, Up, Lzqj}};
constexpr TOnlineVariant LzmVariants[] = {{Any, Up, Lzm}};
// The ranges meet without overlapping: firmware 207 takes Yut200 and 208 takes Yut208. Below 100
// no variant is given.
constexpr TOnlineVariant YutVariants[] = {{100, 199, Yut100}, {200, 207, Yut200}, {208, Up, Yut208}};
constexpr TOnlineVariant ElsterVariants[] = {{Any, Up, Elster}};
constexpr TOnlineVariant LzqjXcVariants[] = {{Any, Up, LzqjXc}};
constexpr TOnlineVariant Ec9Variants[] = {{Any, Up, Ec9}};
constexpr TOnlineVariant ZmdVariants[] = {{Any, Up, Zmd}};

// Each entry gives the section number, up to two names that share its tables, where the firmware
// number comes from and the variants. The line rule and the closing function are optional; only
// section 21 has the latter.
const TOnlineSection Sections[] = {
    {13, {"ZETUG", {}}, TOnlineFirmware::MRVSoft, ZetugVariants},
    {14, {"LZQM", "LZQJ(s)"}, TOnlineFirmware::SoftByte, LzqmVariants},
    {15, {"LZQJ", {}}, TOnlineFirmware::None, LzqjVariants, &LzqjLines},
    {16, {"LZM", {}}, TOnlineFirmware::None, LzmVariants, &LzmLines},
    {17, {"YUT", {}}, TOnlineFirmware::MRVSoft, YutVariants},
    {18, {"ELSTER", {}}, TOnlineFirmware::None, ElsterVariants},
    {19, {"LZQJ-XC", {}}, TOnlineFirmware::None, LzqjXcVariants},
    {20, {"EC9", {}}, TOnlineFirmware::None, Ec9Variants},
    {21, {"ZMD", "ZFD"}, TOnlineFirmware::None, ZmdVariants, &ZmdLines, zmdSums},
};

} // namespace

// The span refers to the static array above, so it stays valid for as long as the program runs and
// the caller owns nothing.
std::span<const TOnlineSection> onlineSectionsPartTwo() { return Sections; }

} // namespace meter::online
