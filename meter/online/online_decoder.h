#pragma once

// The online decoder: one readout text in, one `TOnlineRec` out. Pure and synchronous: no
// locale, no process-wide state; the meter component adds the debug lines and the hand-over.

#include "meter/online/online_rows.h"

#include <QByteArray>
#include <QByteArrayView>

#include <string>
#include <string_view>

namespace meter::online {

struct OnlineDecodeInput
{
    QByteArrayView text;     // the readout: lines ending in CR LF; STX, ETX and the block check are bytes
    QByteArrayView typek;    // the meter model code, compared exactly
    int mrvSoft = 0;         // GetMRVSoft
    int softByte = 0;        // GetMeterSoftByte
    QByteArray meterNumber;  // GetMeterNumber (cut to 20 characters here)
};

struct OnlineDecodeResult
{
    TOnlineRec record;
    bool abandoned = false;  // a conversion failed past its fallback: `record` holds the presets
    int section = 0;         // the section that ran (0: none)
};

OnlineDecodeResult DecodeOnlineText(const OnlineDecodeInput &input);

// The section whose code equals `typek`, or null.
const TOnlineSection *findOnlineSection(QByteArrayView typek);

// Thrown by a conversion that gives up; ends the decoding (the record is reset).
struct OnlineAbandon
{
};

// The state of one decoding, and the interpreter's services for hooks.
class TOnlineRun
{
public:
    TOnlineRec rec;
    double QNVal[4] = {OnlineNotRead, OnlineNotRead, OnlineNotRead, OnlineNotRead};  // Q1NVal .. Q4NVal
    int QNMin[4] = {-1, -1, -1, -1};                                                 // Q1NMin .. Q4NMin
    std::string_view line;  // the current line (or what the rows before left of it)
    std::string_view rest;  // the text not yet taken
    int firmware = 0;       // the section's firmware value
    int mrvSoft = 0;
    int softByte = 0;
    bool hasDate = false;
    bool hasTime = false;
    const TOnlineLineRule *lines = &OnlineCrLfLines;
    std::string appendedRest;  // the rest after `appendToRest`

private:
    std::string_view m_parenLine;  // the line whose "(" positions are kept
    quint16 m_parens[8] = {};
    int m_parenCount = -1;  // -1: not kept (too many, or a line too long)

public:

    [[noreturn]] static void abandon() { throw OnlineAbandon{}; }

    // Runs the rows of a variant over the whole text.
    void runLoop(std::span<const TOnlineRegisterRec> rows);
    // Tries every row on the current line.
    void tryRows(std::span<const TOnlineRegisterRec> rows);
    // Where the row's code first occurs in the current line when its match holds, else npos.
    std::size_t match(const TOnlineRegisterRec &row);
    // The row's standard action, the code found at `codePos`.
    void act(const TOnlineRegisterRec &row, std::size_t codePos);

    // Takes the next line of the text off the rest, as the line loop does; it becomes the current line.
    std::string_view takeLine();
    // Makes the rest of the text the rest followed by `tail` (a copy the run owns). Once per run;
    // a second call does nothing.
    void appendToRest(std::string_view tail);
    // The value start of a row whose code begins at `codePos`.
    std::string_view valueStart(const TOnlineRegisterRec &row, std::size_t codePos) const;
    // Cuts, converts and stores the elements of a ";"-list; returns the last element cut.
    std::string_view runList(const TOnlineRegisterRec &row, std::string_view listText, bool demandMins = false,
                             int demandMin = -1);

    double convertDecimal(std::string_view text, TOnlineFallback fallback, TOnlineScale scale = TOnlineScale::oscNone,
                          quint8 unitKind = 0, std::string_view unit = {}) const;
    int convertInteger(std::string_view text, TOnlineFallback fallback = TOnlineFallback::ofNone) const;

    // Where `code` first occurs in the current line (npos when it does not): findCode with the
    // positions of the line's "(" kept while the line stays the same.
    std::size_t findInLine(std::string_view code);

    // The real field a target names (null for integer fields and none).
    double *realField(TOnlineTarget t);
    int *intField(TOnlineTarget t);
    void store(TOnlineTarget t, double value);
};

// Cutting texts (1-based positions as the tables count them).
std::string_view textAfterCode(std::string_view s, std::string_view code);  // missing: from character Length(code)
std::string_view textAfter(std::string_view s, char c);                     // missing: the whole text
std::string_view textBefore(std::string_view s, char c);                    // missing: empty
std::string_view characters(std::string_view s, int from, int to);          // fewer when shorter
std::size_t findCode(std::string_view line, std::string_view code);

// After the loop: R+ = QI + QII and R- = QIII + QIV where the meter did not send them.
void onlineQuadrantSums(TOnlineRun &run);
// After the loop of section 21: the R+ and R- demands from the quadrant demands.
void onlineDemandSums(TOnlineRun &run);

// Days since 30 December 1899 of a calendar date; false when the date does not exist.
bool encodeDate(int year, int month, int day, double &out);
bool encodeTime(int hour, int minute, int second, double &out);

} // namespace meter::online
