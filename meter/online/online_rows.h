#pragma once

// The register-row model of the online decoder: every meter section is data, a table of rows
// per firmware variant, and one interpreter (online_decoder.cpp) applies the rows to a readout.
//
// How a section is added
// ----------------------
// 1. Write each firmware variant as an array of `TOnlineRegisterRec`, in the order the rows are
//    tried, with the builders below (`dateRow`, `timeRow`, `single`, `list`, `pair`, `demand`,
//    `demandList`, `integerRow`, `hexFlags`, ...). Blocks that several sections share live in
//    online_row_blocks.h; blocks are plain arrays joined with `joinRows`.
// 2. Describe the section with `TOnlineSection`: its number, its `typek` code(s), where its
//    firmware value comes from, its variants (`TOnlineVariant`: firmware range and rows), and,
//    when it needs them, its line rule (`TOnlineLineRule`: how the text is cut into lines and a
//    line prepared) and the work after its loop (`TOnlineSection::After`, e.g.
//    `onlineQuadrantSums`). Beside the row variants go its request variants
//    (`TOnlineRequestVariant`: firmware range and the function that queues the register-read
//    commands, built from online_request_builder.h) and where their firmware value comes from.
// 3. Register it in the list of its file: the maker's meters in online_sections_maker.cpp
//    (`onlineSectionsOfTheMaker`), the other makers' meters in online_sections_other_makers.cpp
//    (`onlineSectionsOfOtherMakers`); the registry (online_sections.cpp) orders them by number.
// 4. What a table cannot say goes into a small named hook (`TOnlineRowHooks`): an action that
//    replaces the row's standard one (xWOF's two forms), a filter that keeps an element of a list
//    from being stored (xRU's firmware set), a step after the row (BOWH/QV1 copy the total into
//    phase L1). Hooks work through `TOnlineRun`, which offers the interpreter's own cutting,
//    conversion and storing, so a hook never parses numbers by itself.
// 5. Add the section's golden rows and its row count to tests/meter/online.
//
// Words of the tables: a row's `Match` finds its `Code` in the current line; the value start is
// right after the first occurrence of the code (`Start` moves it); `Syntax` cuts the value
// text(s); `Scale` scales each converted number; `Fallback` says what a failed conversion does;
// `Target` receives each value in the order the syntax yields them; `Remainder` is what the
// current line becomes after the row fired (later rows of the same pass test only that).

#include "meter/online/online_record.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace meter::online {

class TOnlineRun;

enum class TOnlineMatch : quint8 {
    omAnywhere,   // the code occurs anywhere in the line (also inside a longer code)
    omAt1,        // the line begins with the code
    omAt1Or4,     // the code stands at character 4, or else at character 1
    omColonOrSTX, // ":" + code or STX + code occurs in the line
};

enum class TOnlineSyntax : quint8 {
    osSingle,         // one value (with `oscUnitFactor`: value and unit, see `single`)
    osList,           // ";"-separated values, one terminator per element
    osDemand,         // code(value*unit)(integer)
    osDemandIntFirst, // code(integer)(value*unit) or code(integer)(value)
    osDemandList,     // code + integer of fixed width, then after ":" one or four values
    osImportExport,   // import value of this line, export value of the next line
    osHexFlags,       // hexadecimal digits read as averaging-period bits
    osInteger,        // a fixed number of characters (or the text to ")") as an integer
    osDate,           // a date from fixed positions, added to DT once
    osTime,           // a time of day from fixed positions, added to DT once
    osPeriodDigit,    // one character of the line read as an averaging-period code
    osTrimFrom3,      // the text after the code from its third character, trimmed
};

enum class TOnlineScale : quint8 {
    oscNone,          // as converted
    oscKiloIfNoPoint, // divided by 1 when the value text holds ".", otherwise by 1000
    oscUnitFactor,    // times GetUnitMultiplier(UnitKind, unit text)
    oscDiv1000,       // always divided by 1000 (inside the conversion)
};

enum class TOnlineFallback : quint8 {
    ofRetryComma,        // "." then ","; a second failure abandons the decoding
    ofRetryCommaThenNaN, // "." then ","; a second failure gives NaN and decoding goes on
    ofMinusOne,          // integer; a failure gives -1 and decoding goes on
    ofNone,              // no fallback: a failure abandons the decoding
};

// Where the value start lies.
enum class TOnlineStart : quint8 {
    AfterCode,           // right after the first occurrence of the code
    AfterColonInRest,    // after the first ":" of the text after the code (the whole text without one)
    AfterColonOfLine,    // after the first ":" of the line (the whole line without one)
    AfterSemicolonIfAny, // after the first ";" of the text after the code, when it holds one
    FromCodeStart,       // `Skip` characters after the position where the code begins
};

// What the current line becomes after the row fired.
enum class TOnlineRemainder : quint8 {
    Default, // by syntax: the text after the code, the last value text, or after "(" (demands)
    AfterCode,
    ValueText,
};

// Field forms: dates, times and flags.
enum class TOnlineForm : quint8 {
    None,
    DayMonthYear2,    // day 1-2, month 4-5, two-digit year 7-8
    DayMonthYear4,    // day 1-2, month 4-5, four-digit year 7-10
    YearMonthDay2,    // two-digit year 1-2, month 4-5, day 7-8
    HourMinSec,       // hour 1-2, minute 4-5, second 7-8
    YearMonthDay2At2, // the first character skipped: two-digit year 2-3, month 4-5, day 6-7
    HourMinSecAt2,    // the first character skipped: hour 2-3, minute 4-5, second 6-7
    FlagsLowBits,     // bits 0-1 give CzuM, bits 2-3 CzuP (0:15, 1:30, 2:60, 3:15)
    FlagsHighBits,    // bits 14-15 give CzuM (3 leaves it), then CzuP := CzuM
};

enum class TOnlineField : quint8 {
    None,       // the row stores nothing
    PassedOver, // a list element (or pair) that is cut but neither converted nor stored
    DT,
    P,
    Q,
    S,
    PPNMin,
    PMNMin,
    QPNMin,
    QMNMin,
    PPNVal,
    PMNVal,
    QPNVal,
    QMNVal,
    U,
    I,
    Thd,
    ThdI,
    CzuM,
    CzuP,
    StatePP,
    StatePM,
    StateQP,
    StateQM,
    StateQ1,
    StateQ2,
    StateQ3,
    StateQ4,
    // Working values of one call (the quadrant demands of section 21).
    Q1NVal,
    Q2NVal,
    Q3NVal,
    Q4NVal,
    Q1NMin,
    Q2NMin,
    Q3NMin,
    Q4NMin,
};

// A field and its index as the tables write it: P[0] the total, U[1] phase L1, StatePP[4]
// tariff 4. `Add` adds the value to what the field holds instead of replacing it.
struct TOnlineTarget
{
    TOnlineField Field = TOnlineField::None;
    quint8 Index = 0;
    bool Add = false;
};

struct TOnlineRegisterRec;

// What a table cannot say. Every member may be null.
struct TOnlineRowHooks
{
    // Replaces the row's standard action once the row matched.
    void (*Action)(TOnlineRun &run, const TOnlineRegisterRec &row, std::size_t codePos) = nullptr;
    // Whether list element `element` (0-based) is stored after its conversion.
    bool (*StoreElement)(const TOnlineRun &run, const TOnlineRegisterRec &row, int element) = nullptr;
    // Runs after the row's action.
    void (*After)(TOnlineRun &run, const TOnlineRegisterRec &row) = nullptr;
};

enum : quint8 {
    RowDateOnlyWithoutDate = 1, // a date row that also needs "no date yet" (always so here: set once)
    RowIntegerMinusOne = 2,     // osDemandIntFirst: a failed integer gives -1 instead of abandoning
};

struct TOnlineRegisterRec
{
    std::string_view Code;
    TOnlineMatch Match = TOnlineMatch::omAnywhere;
    TOnlineSyntax Syntax = TOnlineSyntax::osSingle;
    // osSingle: the one terminator ("*", ")", ";"); osList/osDemandList: one per element.
    std::string_view Terminator;
    TOnlineScale Scale = TOnlineScale::oscNone;
    quint8 UnitKind = 0;
    TOnlineFallback Fallback = TOnlineFallback::ofRetryComma;
    std::array<TOnlineTarget, 4> Target{};
    TOnlineStart Start = TOnlineStart::AfterCode;
    quint8 Skip = 0;  // FromCodeStart: characters from the code's start
    quint8 Width = 0; // osInteger/osHexFlags/osDemandList: characters read (0: to ")")
    TOnlineForm Form = TOnlineForm::None;
    std::string_view ExportCode; // osImportExport
    TOnlineRemainder Remainder = TOnlineRemainder::Default;
    quint8 Flags = 0;
    const TOnlineRowHooks *Hooks = nullptr;
};

struct TOnlineVariant
{
    int SoftFrom; // inclusive
    int SoftTo;   // inclusive
    std::span<const TOnlineRegisterRec> Rows;
};

enum class TOnlineFirmware : quint8 { None, MRVSoft, SoftByte };

// How a section cuts its text into lines and prepares each line.
struct TOnlineLineRule
{
    // Whether another pass follows, on the rest of the text.
    bool (*HasNext)(std::string_view rest);
    // Takes the current line off the rest of the text.
    void (*Take)(std::string_view &rest, std::string_view &line);
    // Prepares the taken line before the rows are tried (may be null).
    void (*Prepare)(std::string_view &line);
    // Runs right after the loop took a line, before `Prepare` (may be null); it may replace the
    // rest of the text through `TOnlineRun::appendToRest`.
    void (*AfterTake)(TOnlineRun &run) = nullptr;
};

// The default: lines end at CR LF; without one the line is empty and the rest loses a character.
extern const TOnlineLineRule OnlineCrLfLines;
// Its two steps, for rules that cut lines the same way and only prepare them differently.
bool onlineCrLfHasNext(std::string_view rest);
void onlineCrLfTake(std::string_view &rest, std::string_view &line);

namespace request {
class Builder;
}

// The register-read commands of one firmware range of a section: `Build` queues them.
struct TOnlineRequestVariant
{
    int SoftFrom; // inclusive
    int SoftTo;   // inclusive
    void (*Build)(request::Builder &b);
};

struct TOnlineSection
{
    int No;
    std::array<std::string_view, 2> Codes; // `typek` texts, compared exactly
    TOnlineFirmware Firmware = TOnlineFirmware::None;
    std::span<const TOnlineVariant> Variants;
    const TOnlineLineRule *Lines = &OnlineCrLfLines;
    void (*After)(TOnlineRun &run) = nullptr; // work after the line loop
    // The request: the first variant whose range holds the firmware value runs (with `None`,
    // the first variant); a section without variants asks for nothing.
    TOnlineFirmware RequestFirmware = TOnlineFirmware::None;
    std::span<const TOnlineRequestVariant> Requests;
};

// ----------------------------------------------------------------------------------------------
// Row builders (constexpr, so the tables are compile-time data).

constexpr TOnlineTarget T(TOnlineField f, int index = 0)
{
    return {f, static_cast<quint8>(index), false};
}
constexpr TOnlineTarget Add(TOnlineField f, int index = 0)
{
    return {f, static_cast<quint8>(index), true};
}
inline constexpr TOnlineTarget Skipped{TOnlineField::PassedOver, 0, false};

constexpr TOnlineRegisterRec dateRow(std::string_view code, TOnlineForm form, quint8 flags = 0)
{
    TOnlineRegisterRec r;
    r.Code = code;
    r.Syntax = TOnlineSyntax::osDate;
    r.Fallback = TOnlineFallback::ofNone;
    r.Target[0] = T(TOnlineField::DT);
    r.Form = form;
    r.Flags = flags;
    return r;
}

constexpr TOnlineRegisterRec timeRow(std::string_view code)
{
    TOnlineRegisterRec r = dateRow(code, TOnlineForm::HourMinSec);
    r.Syntax = TOnlineSyntax::osTime;
    return r;
}

// One value from the value start to `terminator`. With `oscUnitFactor` the value runs to "*"
// when the text holds one, else to ")", and the unit text follows the "*" up to ")".
constexpr TOnlineRegisterRec single(std::string_view code, char terminator, TOnlineTarget target,
                                    TOnlineScale scale = TOnlineScale::oscNone,
                                    TOnlineFallback fallback = TOnlineFallback::ofRetryComma)
{
    TOnlineRegisterRec r;
    r.Code = code;
    r.Syntax = TOnlineSyntax::osSingle;
    r.Terminator = terminator == '*' ? "*" : terminator == ')' ? ")" : ";";
    r.Scale = scale;
    r.Fallback = fallback;
    r.Target[0] = target;
    return r;
}

constexpr TOnlineRegisterRec withStart(TOnlineRegisterRec r, TOnlineStart start, quint8 skip = 0)
{
    r.Start = start;
    r.Skip = skip;
    return r;
}

constexpr TOnlineRegisterRec withTargets(TOnlineRegisterRec r, TOnlineTarget a, TOnlineTarget b = {},
                                         TOnlineTarget c = {}, TOnlineTarget d = {})
{
    r.Target = {a, b, c, d};
    return r;
}

constexpr TOnlineRegisterRec withHooks(TOnlineRegisterRec r, const TOnlineRowHooks *hooks)
{
    r.Hooks = hooks;
    return r;
}

constexpr TOnlineRegisterRec withRemainder(TOnlineRegisterRec r, TOnlineRemainder rem)
{
    r.Remainder = rem;
    return r;
}

constexpr TOnlineRegisterRec withMatch(TOnlineRegisterRec r, TOnlineMatch match)
{
    r.Match = match;
    return r;
}

// Value and unit scaled by GetUnitMultiplier.
constexpr TOnlineRegisterRec unitValue(std::string_view code, TOnlineTarget target, quint8 kind,
                                       TOnlineFallback fallback = TOnlineFallback::ofRetryCommaThenNaN)
{
    TOnlineRegisterRec r = single(code, '*', target, TOnlineScale::oscUnitFactor, fallback);
    r.UnitKind = kind;
    return r;
}

// A ";"-list: `terminators` holds one character per element, `targets` one target per element.
constexpr TOnlineRegisterRec list(std::string_view code, std::string_view terminators, TOnlineStart start,
                                  std::array<TOnlineTarget, 4> targets,
                                  TOnlineScale scale = TOnlineScale::oscNone)
{
    TOnlineRegisterRec r;
    r.Code = code;
    r.Syntax = TOnlineSyntax::osList;
    r.Terminator = terminators;
    r.Start = start;
    r.Scale = scale;
    r.Target = targets;
    return r;
}

constexpr TOnlineRegisterRec pair(std::string_view importCode, std::string_view exportCode,
                                  TOnlineTarget target)
{
    TOnlineRegisterRec r;
    r.Code = importCode;
    r.ExportCode = exportCode;
    r.Match = TOnlineMatch::omAt1Or4;
    r.Syntax = TOnlineSyntax::osImportExport;
    r.Target[0] = target;
    return r;
}

// Layout A: code(value*unit)(integer), the value with the kilo rule.
constexpr TOnlineRegisterRec demand(std::string_view code, TOnlineTarget value, TOnlineTarget integer,
                                    TOnlineScale scale = TOnlineScale::oscKiloIfNoPoint)
{
    TOnlineRegisterRec r;
    r.Code = code;
    r.Syntax = TOnlineSyntax::osDemand;
    r.Terminator = "*";
    r.Scale = scale;
    r.Target = {value, integer, {}, {}};
    return r;
}

// Layout C: characters 1-2 after the code are the integer; the values follow the first ":" of
// the line. Each value's target is a demand value; its integer goes to the matching Min field.
constexpr TOnlineRegisterRec demandList(std::string_view code, std::string_view terminators,
                                        std::array<TOnlineTarget, 4> values)
{
    TOnlineRegisterRec r;
    r.Code = code;
    r.Syntax = TOnlineSyntax::osDemandList;
    r.Terminator = terminators;
    r.Start = TOnlineStart::AfterColonOfLine;
    r.Width = 2;
    r.Scale = TOnlineScale::oscKiloIfNoPoint;
    r.Target = values;
    return r;
}

constexpr TOnlineRegisterRec integerRow(std::string_view code, quint8 width, TOnlineTarget target,
                                        TOnlineFallback fallback = TOnlineFallback::ofNone)
{
    TOnlineRegisterRec r;
    r.Code = code;
    r.Syntax = TOnlineSyntax::osInteger;
    r.Width = width;
    r.Fallback = fallback;
    r.Target[0] = target;
    return r;
}

constexpr TOnlineRegisterRec hexFlags(std::string_view code, quint8 width,
                                      TOnlineForm form = TOnlineForm::FlagsLowBits)
{
    TOnlineRegisterRec r;
    r.Code = code;
    r.Syntax = TOnlineSyntax::osHexFlags;
    r.Width = width;
    r.Form = form;
    r.Fallback = TOnlineFallback::ofNone;
    r.Target = {T(TOnlineField::CzuM), T(TOnlineField::CzuP), {}, {}};
    return r;
}

// Joins row blocks into one table at compile time.
template <std::size_t... N> constexpr auto joinRows(const std::array<TOnlineRegisterRec, N> &...blocks)
{
    std::array<TOnlineRegisterRec, (N + ...)> out{};
    std::size_t i = 0;
    ((std::copy(blocks.begin(), blocks.end(), out.begin() + i), i += N), ...);
    return out;
}

// Every section this build knows, in the order the dispatch tests them.
std::span<const TOnlineSection> onlineSections();

// The sections of each file (registry input; see the comment at the top).
std::span<const TOnlineSection> onlineSectionsOfTheMaker();
std::span<const TOnlineSection> onlineSectionsOfOtherMakers();

} // namespace meter::online
