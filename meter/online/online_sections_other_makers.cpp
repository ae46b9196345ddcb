// The sections of the other makers' meters: LZQM/LZQJ(s), LZQJ, LZM, ELSTER, LZQJ-XC, EC9 and
// ZMD/ZFD (sections 14 to 16 and 18 to 21), each with its row variants and, beside them, its
// request variants.

#include "meter/online/online_decoder.h"
#include "meter/online/online_request_builder.h"
#include "meter/online/online_row_blocks.h"

namespace meter::online {

namespace {

using namespace blocks;
using namespace request;
constexpr auto Div1000 = TOnlineScale::oscDiv1000;

// The returned view points into the same text as run.line, so a hook may assign it straight back
// to run.line. codePos must be the place where the row's code was found in that line.
std::string_view textAfterRowCode(const TOnlineRun &run, const TOnlineRegisterRec &row, std::size_t codePos)
{
    return run.line.substr(codePos + row.Code.size());
}

// ---- Hooks ---------------------------------------------------------------------------------

// ELSTER, LZQJ-XC, EC9 energy registers: a value without "*" stores nothing.
void starRequired(TOnlineRun &run, const TOnlineRegisterRec &row, std::size_t codePos)
{
    // Not calling act leaves the field as it was. The line still has to be cut here to the text
    // behind the code, because act is not reached.
    if (textAfterRowCode(run, row, codePos).find('*') == std::string_view::npos) {
        run.line = textAfterRowCode(run, row, codePos);
        return;
    }
    run.act(row, codePos);
}
// The first slot replaces the row's normal handling and has to call act itself, the second decides
// for each list element whether it is stored, and the third runs after the row.
constexpr TOnlineRowHooks StarRequired{starRequired, nullptr, nullptr};

// ELSTER, LZQJ-XC, EC9 demands: the row needs more than 10 characters after its code.
void longerThan10(TOnlineRun &run, const TOnlineRegisterRec &row, std::size_t codePos)
{
    // The count includes unit and closing bracket. "1.4.0(05:0.123*kW)" has 12 characters behind
    // the code and is decoded; "1.4.0(0.000*kW)" has 9, so neither value nor integer is touched.
    // Exactly 10 is still too short.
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
    // The limit must stay equal to the one in lzqmRequest, which asks for "0.44." only above 29.
    // Up to 29 no such answer comes, and CzuP would stay unset without this copy.
    if (run.firmware <= 29)
        run.rec.CzuP = run.rec.CzuM;
}
constexpr TOnlineRowHooks CzuPUpToFirmware29{nullptr, nullptr, czuPUpToFirmware29};

// LZM: the one period of "0.43.(" is both periods.
void czuPFromCzuM(TOnlineRun &run, const TOnlineRegisterRec &)
{
    run.rec.CzuP = run.rec.CzuM;
}
constexpr TOnlineRowHooks CzuPFromCzuM{nullptr, nullptr, czuPFromCzuM};

// LZQJ: the second period is a coded digit two characters before the line's first ")"
// (the first character when that ")" stands at position 3 or less, or is missing).
void periodDigit(TOnlineRun &run, const TOnlineRegisterRec &row, std::size_t)
{
    const std::string_view line = run.line;
    const std::size_t close = line.find(')');
    // close counts from 0, so a bracket at index 2 or lower leads to index 0. In STX "(15)" the
    // bracket is at index 4, so index 2 is read; the "1" there gives 30 minutes.
    const std::size_t at = close == std::string_view::npos || close + 1 <= 3 ? 0 : close - 2;
    const char c = line[at];
    // Every character other than 1, 2 and 3, a bracket or a letter included, gives 15 minutes.
    const int minutes = c == '1' ? 30 : c == '2' ? 60 : c == '3' ? 1 : 15;
    run.store(row.Target[0], minutes);
    run.line = line.substr(at, 1);
}
constexpr TOnlineRowHooks PeriodDigit{periodDigit, nullptr, nullptr};

// ---- Line rules ----------------------------------------------------------------------------

// LZQJ: a final answer <STX>"(" that came without CR LF gets one, so it is decoded as a line.
void appendCrLfToFinalAnswer(TOnlineRun &run)
{
    // A rest without STX "(" is left alone, so an unfinished piece of another answer is not turned
    // into a line.
    if (!OnlineCrLfLines.HasNext(run.rest) && run.rest.find("\x02(") != std::string_view::npos)
        run.appendToRest("\r\n");
}
const TOnlineLineRule LzqjLines{onlineCrLfHasNext, onlineCrLfTake, nullptr, appendCrLfToFinalAnswer};

// LZM: every answer ends with ")" ETX; the ")" stays in the line, the character after ETX (the
// block check) begins the next one.
constexpr std::string_view AnswerEnd{")\x03", 2};
bool answerHasNext(std::string_view rest)
{
    return rest.find(AnswerEnd) != std::string_view::npos;
}
void answerTake(std::string_view &rest, std::string_view &line)
{
    const std::size_t at = rest.find(AnswerEnd);
    // Without an answer end the line is empty, but one character is still dropped, so a caller
    // that repeats the call reaches the end of the text. The test for an empty rest is needed
    // because remove_prefix(1) on it is undefined.
    if (at == std::string_view::npos) {
        line = {};
        if (!rest.empty())
            rest.remove_prefix(1);
        return;
    }
    // For "0.8.1(5)", ETX and "x" the bracket is at index 7: the line gets 8 characters and 9 are
    // removed, so "x" opens the rest. The Lzm rows need the kept bracket as their terminator.
    line = rest.substr(0, at + 1);
    rest.remove_prefix(at + 2);
}
const TOnlineLineRule LzmLines{answerHasNext, answerTake, nullptr};

// ZMD/ZFD: a one-character A-B group ("1-1:") in front of the code is dropped.
void stripObisPrefix(std::string_view &line)
{
    // The length is tested first because line[3] is read. "1-1:1.8.0(" becomes "1.8.0(", while a
    // longer group such as "10-1:" stays. All Zmd rows match with omAt1, so the code has to stand
    // at the front.
    if (line.size() >= 4 && line[1] == '-' && line[3] == ':')
        line.remove_prefix(4);
}
const TOnlineLineRule ZmdLines{onlineCrLfHasNext, onlineCrLfTake, stripObisPrefix};

void zmdSums(TOnlineRun &run)
{
    onlineDemandSums(run);
    onlineQuadrantSums(run);
}

// ---- Sections 14 to 16: LZQM/LZQJ(s), LZQJ and LZM ---------------------------------------

// k.4.(nn:value): the two characters after the code are the integer, the value follows the
// first ":" after the code and ends at `terminator`; stored as read.
constexpr TOnlineRegisterRec emhDemand(std::string_view code, F value, std::string_view terminator)
{
    // withStart replaces the start that demandList chose. In "0.4.(05:0.123*kW)" the integer is 05
    // and the value 0.123, ended by "*".
    TOnlineRegisterRec r =
        withStart(demandList(code, terminator, {T(value), {}, {}, {}}), Start::AfterColonInRest);
    r.Scale = TOnlineScale::oscNone;
    return r;
}
// The numbering is one lower than in the OBIS tables: "1.4.(" is PMNVal here, while "1.4.0(" is
// PPNVal there.
constexpr Rows<4> emhDemands{emhDemand("0.4.(", F::PPNVal, "*"), emhDemand("1.4.(", F::PMNVal, "*"),
                             emhDemand("2.4.(", F::QPNVal, "*"), emhDemand("3.4.(", F::QMNVal, "*")};
constexpr TOnlineRegisterRec emhList(std::string_view code, F field)
{
    // The answer gives L1, L2, L3 and then the total, which has index 0 in the record; hence the
    // targets 1, 2, 3, 0. The terminator string holds one character per value.
    return list(code, ";;;)", Start::AfterCode, {T(field, 1), T(field, 2), T(field, 3), T(field, 0)},
                Div1000);
}
constexpr Rows<2> EmhUI{list("97.5.4(", ";;)", Start::AfterCode, {T(F::U, 1), T(F::U, 2), T(F::U, 3), {}}),
                        list("97.4.4(", ";;)", Start::AfterCode, {T(F::I, 1), T(F::I, 2), T(F::I, 3), {}})};
constexpr TOnlineRegisterRec emhPower(std::string_view code, F field, int index)
{
    return withRemainder(single(code, ')', T(field, index), Div1000), TOnlineRemainder::AfterCode);
}
constexpr auto emhEnergy()
{
    // rows is a copy, so the changed remainder rule applies to this table family only and not to
    // other users of energyOld.
    auto rows = energyOld('*');
    for (auto &r : rows)
        r.Remainder = TOnlineRemainder::ValueText;
    return rows;
}

// P comes as one list, but Q and S come as one register per phase, so they need eight rows. The
// codes have to stay in step with the ones named in lzqmRequest.
constexpr auto Lzqm =
    joinRows(DateTimeOld, Rows<1>{emhList("97.1.4(", F::P)},
             Rows<8>{emhPower("97.2.0(", F::Q, 0), emhPower("97.2.1(", F::Q, 1), emhPower("97.2.2(", F::Q, 2),
                     emhPower("97.2.3(", F::Q, 3), emhPower("97.3.0(", F::S, 0), emhPower("97.3.1(", F::S, 1),
                     emhPower("97.3.2(", F::S, 2), emhPower("97.3.3(", F::S, 3)},
             emhDemands, EmhUI,
             Rows<2>{withHooks(integerRow("0.43.(", 0, T(F::CzuM)), &CzuPUpToFirmware29),
                     integerRow("0.44.(", 0, T(F::CzuP))},
             emhEnergy());

constexpr TOnlineRegisterRec periodDigitRow()
{
    TOnlineRegisterRec r;
    // The bracket is no hex digit, so the escape ends after 02 and the code has the two characters
    // that the length states.
    r.Code = std::string_view("\x02(", 2);
    r.Syntax = TOnlineSyntax::osPeriodDigit;
    r.Fallback = TOnlineFallback::ofNone;
    r.Target[0] = T(F::CzuP);
    r.Hooks = &PeriodDigit;
    return r;
}
// The second period has its own answer, so "0.43.(" needs no hook here. That answer carries no
// register code, and STX "(" alone leads to its row.
constexpr auto Lzqj = joinRows(
    DateTimeOld, Rows<3>{emhList("97.1.4(", F::P), emhList("97.2.4(", F::Q), emhList("97.3.4(", F::S)},
    emhDemands, EmhUI, Rows<2>{integerRow("0.43.(", 0, T(F::CzuM)), periodDigitRow()}, emhEnergy());

constexpr TOnlineRegisterRec trimmedPowerRow()
{
    TOnlineRegisterRec r;
    // STX "(" means the power here and the period digit in periodDigitRow. This works because the
    // two rows stand in different tables.
    r.Code = std::string_view("\x02(", 2);
    r.Syntax = TOnlineSyntax::osTrimFrom3;
    r.Scale = Div1000;
    r.Target[0] = T(F::P, 0);
    return r;
}
// The demand ends at ")" and not at "*" as in emhDemands. Energy has rows for tariffs 1 to 3 and
// none for a total, the same three that lzmRequest asks for.
constexpr auto Lzm =
    joinRows(DateTimeOld,
             Rows<3>{emhDemand("0.4.(", F::PPNVal, ")"),
                     withHooks(integerRow("0.43.(", 0, T(F::CzuM)), &CzuPFromCzuM), trimmedPowerRow()},
             Rows<3>{single("0.8.1(", ')', T(F::StatePP, 1)), single("0.8.2(", ')', T(F::StatePP, 2)),
                     single("0.8.3(", ')', T(F::StatePP, 3))});

// ---- Sections 18 to 20: ELSTER, LZQJ-XC and EC9 ----------------------------------------------

constexpr auto starRequiredEnergy()
{
    auto rows = EnergyObis4;
    for (auto &r : rows)
        r.Hooks = &StarRequired;
    return rows;
}
constexpr TOnlineRegisterRec longDemand(std::string_view code, char valueTerminator, F value, F integer)
{
    return withRemainder(
        withHooks(demandIntFirst(code, valueTerminator, T(value), T(integer)), &LongerThan10),
        TOnlineRemainder::AfterCode);
}
constexpr auto colonPairs()
{
    auto rows = powerPairs(true);
    for (auto &r : rows)
        r.Match = TOnlineMatch::omColonOrSTX;
    return rows;
}
constexpr auto Elster = joinRows(
    DateTimeObis, colonPairs(),
    Rows<2>{longDemand("1.4.0(", ')', F::PPNVal, F::PPNMin), longDemand("2.4.0(", ')', F::PMNVal, F::PMNMin)},
    PhaseUI, Flags133, starRequiredEnergy());

// LZQJ-XC and EC9 differ only in the codes of their instantaneous values: P, Q, S (total, L1 to
// L3), then U and I of L1 to L3.
constexpr auto xcEc9(const std::array<std::string_view, 18> &codes)
{
    TOnlineRegisterRec time = timeRow("0.9.1(");
    time.Form = Form::HourMinSecAt2;
    const Rows<2> dateTime{dateRow("0.9.2(", Form::YearMonthDay2At2, RowDateOnlyWithoutDate), time};
    Rows<12> powers{};
    const F fields[] = {F::P, F::Q, F::S};
    // i / 4 picks the quantity and i % 4 the phase, 0 being the total: i = 6 gives Q of L2 with
    // codes[6]. The code "1.7.0(" is also contained in "21.7.0(", so a plain search could take a
    // phase value for the total; the match rule guards against that.
    for (std::size_t i = 0; i < 12; ++i)
        powers[i] = withRemainder(withMatch(single(codes[i], '*', T(fields[i / 4], static_cast<int>(i % 4))),
                                            TOnlineMatch::omColonOrSTX),
                                  TOnlineRemainder::ValueText);
    const Rows<4> demands{
        longDemand("1.4.0(", '*', F::PPNVal, F::PPNMin), longDemand("2.4.0(", '*', F::PMNVal, F::PMNMin),
        longDemand("3.4.0(", '*', F::QPNVal, F::QPNMin), longDemand("4.4.0(", '*', F::QMNVal, F::QMNMin)};
    Rows<6> phases{};
    for (std::size_t i = 0; i < 6; ++i)
        phases[i] = single(codes[12 + i], '*', T(i < 3 ? F::U : F::I, static_cast<int>(i % 3) + 1));
    return joinRows(dateTime, powers, demands, phases, starRequiredEnergy());
}
// The position in the list alone decides the field. A swapped code sends values to the wrong
// phase, and a missing one still compiles, leaving an empty code at the end.
constexpr auto LzqjXc = xcEc9({"1.7.0(", "21.7.0(", "41.7.0(", "61.7.0(", "3.7.0(", "23.7.0(", "43.7.0(",
                               "63.7.0(", "9.7.0(", "29.7.0(", "49.7.0(", "69.7.0(", "32.7.0(", "52.7.0(",
                               "72.7.0(", "31.7.0(", "51.7.0(", "71.7.0("});
constexpr auto Ec9 =
    xcEc9({"1.25(", "21.25(", "41.25(", "61.25(", "3.25(", "23.25(", "43.25(", "63.25(", "9.25(", "29.25(",
           "49.25(", "69.25(", "32.25(", "52.25(", "72.25(", "31.25(", "51.25(", "71.25("});

// ---- Section 21: ZMD and ZFD ------------------------------------------------------------------

constexpr TOnlineRegisterRec at1(TOnlineRegisterRec r)
{
    return withMatch(r, TOnlineMatch::omAt1);
}
constexpr TOnlineRegisterRec zmdValue(std::string_view code, F field, int index, quint8 kind)
{
    // The kind follows the quantity: 1 for power and demand, 2 for energy, 3 for current, 4 for
    // voltage.
    return at1(unitValue(code, T(field, index), kind));
}
constexpr TOnlineRegisterRec zmdDemand(std::string_view code, F value, F integer)
{
    TOnlineRegisterRec r = at1(demandIntFirst(code, '*', T(value), T(integer)));
    r.Scale = TOnlineScale::oscUnitFactor;
    r.UnitKind = 1;
    r.Fallback = TOnlineFallback::ofRetryCommaThenNaN;
    // This is an assignment, so flags that demandIntFirst may have set are replaced, not extended.
    r.Flags = RowIntegerMinusOne;
    return r;
}
constexpr auto zmdEnergy()
{
    Rows<40> rows{};
    // Only code, field and index are taken over from EnergyObis8; its other row settings are
    // dropped in favour of those of zmdValue. The block needs at least 40 rows, otherwise the
    // constant evaluation of Zmd fails to compile.
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] =
            zmdValue(EnergyObis8[i].Code, EnergyObis8[i].Target[0].Field, EnergyObis8[i].Target[0].Index, 2);
    return rows;
}
// Currents and voltages are listed with and without the last ".0". Both are needed, since "31.7("
// is not contained in "31.7.0(".
constexpr auto Zmd = joinRows(
    Rows<2>{at1(dateRow("0.9.2(", Form::YearMonthDay2)), at1(timeRow("0.9.1("))},
    Rows<14>{zmdValue("16.7.0(", F::P, 0, 1), zmdValue("131.7.0(", F::Q, 0, 1), zmdValue("31.7(", F::I, 1, 3),
             zmdValue("31.7.0(", F::I, 1, 3), zmdValue("51.7(", F::I, 2, 3), zmdValue("51.7.0(", F::I, 2, 3),
             zmdValue("71.7(", F::I, 3, 3), zmdValue("71.7.0(", F::I, 3, 3), zmdValue("32.7(", F::U, 1, 4),
             zmdValue("32.7.0(", F::U, 1, 4), zmdValue("52.7(", F::U, 2, 4), zmdValue("52.7.0(", F::U, 2, 4),
             zmdValue("72.7(", F::U, 3, 4), zmdValue("72.7.0(", F::U, 3, 4)},
    Rows<8>{zmdDemand("1.4.0(", F::PPNVal, F::PPNMin), zmdDemand("2.4.0(", F::PMNVal, F::PMNMin),
            zmdDemand("3.4.0(", F::QPNVal, F::QPNMin), zmdDemand("4.4.0(", F::QMNVal, F::QMNMin),
            zmdDemand("5.4.0(", F::Q1NVal, F::Q1NMin), zmdDemand("6.4.0(", F::Q2NVal, F::Q2NMin),
            zmdDemand("7.4.0(", F::Q3NVal, F::Q3NMin), zmdDemand("8.4.0(", F::Q4NVal, F::Q4NMin)},
    zmdEnergy());

// ---- The sections, each with its row variants and its request variants ------------------------

// Section 14: LZQM and LZQJ(s); LZQJ(s) asks as firmware byte 28 does. Each register question
// names the code its answer carries (the code of the row that decodes it).
constexpr TOnlineVariant LzqmVariants[] = {{Any, Up, Lzqm}};
void lzqmRequest(Builder &b)
{
    const int v = b.typek() == "LZQJ(s)" ? 28 : b.softByte();
    // The register numbers do not follow the order of the answer codes: 73 is answered as 97.2.0,
    // while 70 to 72 are 97.2.1 to 97.2.3. The same holds for 77 and 74 to 76.
    b.add({{"R1_REG03()", On(0), "29."},
           {"R1_REG02()", On(1), "28."},
           {"R1_REG3C()", DPlus, "0.4."},
           {"R1_REG4C()", DMinus, "1.4."},
           {"R1_REG5C()", DRPlus, "2.4."},
           {"R1_REG5E()", DRMinus, "3.4."},
           {"R1_REGE2()", P, "97.1.4"},
           {"R1_REG73()", On(6), "97.2.0"},
           {"R1_REG70()", On(7), "97.2.1"},
           {"R1_REG71()", On(8), "97.2.2"},
           {"R1_REG72()", On(9), "97.2.3"},
           {"R1_REG77()", On(10), "97.3.0"},
           {"R1_REG74()", On(11), "97.3.1"},
           {"R1_REG75()", On(12), "97.3.2"},
           {"R1_REG76()", On(13), "97.3.3"},
           {"R1_REGE0()", U, "97.5.4"},
           {"R1_REGE1()", I, "97.4.4"}});
    if (v <= 29)
        b.add({{"R1_REG04()", Per1, "0.43."}});
    else
        b.add({{"R1_REG04()", Per1, "0.43."}, {"R1_REG1F()", Per2, "0.44."}});
    // Four groups of five: the first entries run from 10 to 13, the other four of each group run
    // on from 20 to 2F. The order is part of the meaning and must not be sorted.
    emhRegisters(b, {"10", "20", "21", "22", "23", "11", "24", "25", "26", "27",
                     "12", "28", "29", "2A", "2B", "13", "2C", "2D", "2E", "2F"});
}
constexpr TOnlineRequestVariant LzqmRequests[] = {{Any, Up, lzqmRequest}};

// Section 15: LZQJ.
constexpr TOnlineVariant LzqjVariants[] = {{Any, Up, Lzqj}};
void lzqjRequest(Builder &b)
{
    // Register numbers are not shared between the sections: 3C is the "3.4." demand here but the
    // "0.4." demand in lzqmRequest. The last question names no answer code, because its answer is
    // recognised by STX "(".
    b.add({{"R1_REG03()", On(0), "29."},
           {"R1_REG02()", On(1), "28."},
           {"R1_REG30()", DPlus, "0.4."},
           {"R1_REG34()", DMinus, "1.4."},
           {"R1_REG38()", DRPlus, "2.4."},
           {"R1_REG3C()", DRMinus, "3.4."},
           {"R1_REGB1()", P, "97.1.4"},
           {"R1_REGB2()", Q, "97.2.4"},
           {"R1_REGB3()", S, "97.3.4"},
           {"R1_REGAF()", U, "97.5.4"},
           {"R1_REGB0()", I, "97.4.4"},
           {"R1_REG04()", Per1, "0.43."},
           {"R1_lp()", Per2}});
    emhRegisters(b, {"18", "40", "42", "44", "46", "1A", "48", "4A", "4C", "4E",
                     "1C", "50", "52", "54", "56", "1E", "58", "5A", "5C", "5E"});
}
constexpr TOnlineRequestVariant LzqjRequests[] = {{Any, Up, lzqjRequest}};

// Section 16: LZM.
constexpr TOnlineVariant LzmVariants[] = {{Any, Up, Lzm}};
void lzmRequest(Builder &b)
{
    // One question covers both periods, and czuPFromCzuM fills the second from its answer.
    b.add({{"R1_REG03()", On(0), "29."},
           {"R1_REG02()", On(1), "28."},
           {"R1_REG07()", DPlus, "0.4."},
           {"R1_REG12()", Per, "0.43."},
           {"R1_P()", P},
           {"R1_REG04()", E(1), "0.8.1"},
           {"R1_REG05()", E(2), "0.8.2"},
           {"R1_REG06()", E(3), "0.8.3"}});
}
constexpr TOnlineRequestVariant LzmRequests[] = {{Any, Up, lzmRequest}};

// Sections 18 to 20: ELSTER, LZQJ-XC and EC9.
constexpr TOnlineVariant ElsterVariants[] = {{Any, Up, Elster}};
void elsterRequest(Builder &b)
{
    // These questions contain the register code themselves, "R5" followed by "0.9.2" and "()", so
    // no separate answer code is given.
    b.add({{"R50.9.2()", On(0)}, {"R50.9.1()", On(1)}, {"R51.4.0()", DPlus}, {"R52.4.0()", DMinus}});
    obisPowers(b, ".7.0()", true);
    obisEnergies(b);
}
constexpr TOnlineRequestVariant ElsterRequests[] = {{Any, Up, elsterRequest}};
void xcEc9Request(Builder &b, const char *powerSuffix)
{
    b.add({{"R50.9.2()", On(0)},
           {"R50.9.1()", On(1)},
           {"R51.4.0()", DPlus},
           {"R52.4.0()", DMinus},
           {"R53.4.0()", DRPlus},
           {"R54.4.0()", DRMinus}});
    // The suffix must agree with the codes in the section's row table: ".7.0()" goes with LzqjXc
    // and ".25()" with Ec9. A change on one side alone leaves the power answers without a row.
    obisPowers(b, powerSuffix, false);
    obisEnergies(b);
}
constexpr TOnlineVariant LzqjXcVariants[] = {{Any, Up, LzqjXc}};
void lzqjXcRequest(Builder &b)
{
    xcEc9Request(b, ".7.0()");
}
constexpr TOnlineRequestVariant LzqjXcRequests[] = {{Any, Up, lzqjXcRequest}};
constexpr TOnlineVariant Ec9Variants[] = {{Any, Up, Ec9}};
void ec9Request(Builder &b)
{
    xcEc9Request(b, ".25()");
}
constexpr TOnlineRequestVariant Ec9Requests[] = {{Any, Up, ec9Request}};

// Section 21: ZMD and ZFD (no request of their own).
constexpr TOnlineVariant ZmdVariants[] = {{Any, Up, Zmd}};

constexpr auto NoFirmware = TOnlineFirmware::None;

// Each entry ties a row table to its line rule, closing sums and requests. Section 14 names no
// firmware for its requests because lzqmRequest reads the byte itself, and section 21 has an empty
// request list.
const TOnlineSection Sections[] = {
    {14,
     {"LZQM", "LZQJ(s)"},
     TOnlineFirmware::SoftByte,
     LzqmVariants,
     &OnlineCrLfLines,
     nullptr,
     NoFirmware,
     LzqmRequests},
    {15, {"LZQJ", {}}, NoFirmware, LzqjVariants, &LzqjLines, nullptr, NoFirmware, LzqjRequests},
    {16, {"LZM", {}}, NoFirmware, LzmVariants, &LzmLines, nullptr, NoFirmware, LzmRequests},
    {18, {"ELSTER", {}}, NoFirmware, ElsterVariants, &OnlineCrLfLines, nullptr, NoFirmware, ElsterRequests},
    {19, {"LZQJ-XC", {}}, NoFirmware, LzqjXcVariants, &OnlineCrLfLines, nullptr, NoFirmware, LzqjXcRequests},
    {20, {"EC9", {}}, NoFirmware, Ec9Variants, &OnlineCrLfLines, nullptr, NoFirmware, Ec9Requests},
    {21, {"ZMD", "ZFD"}, NoFirmware, ZmdVariants, &ZmdLines, zmdSums, NoFirmware, {}},
};

} // namespace

std::span<const TOnlineSection> onlineSectionsOfOtherMakers()
{
    return Sections;
}

} // namespace meter::online
