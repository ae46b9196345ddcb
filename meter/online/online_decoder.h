#pragma once

// The online decoder: one readout text in, one `TOnlineRec` out. Pure and synchronous: no
// locale, no process-wide state; the meter component adds the debug lines and the hand-over.

#include "meter/online/online_rows.h"

#include <QByteArray>
#include <QByteArrayView>

#include <string>
#include <string_view>
#include <vector>

namespace meter::online {

struct OnlineDecodeInput
{
    QByteArrayView text;    // the readout: lines ending in CR LF; STX, ETX and the block check are bytes
    QByteArrayView typek;   // the meter model code, compared exactly
    int mrvSoft = 0;        // GetMRVSoft
    int softByte = 0;       // GetMeterSoftByte
    QByteArray meterNumber; // GetMeterNumber (cut to 20 characters here)
    // Tries every row on every line instead of only the rows the row index finds: the reference
    // the index is checked against (the results are the same).
    bool everyRow = false;
};

struct OnlineDecodeResult
{
    TOnlineRec record;
    bool abandoned = false; // a conversion failed past its fallback: `record` holds the presets
    int section = 0;        // the section that ran (0: none)
};

OnlineDecodeResult DecodeOnlineText(const OnlineDecodeInput &input);

// The section whose code equals `typek`, or null.
const TOnlineSection *findOnlineSection(QByteArrayView typek);

// The rows of a variant found by their code. A code that ends in "(" can only occur where the
// line holds a "(", ending there: the index keeps, for each code length, the rows by the code's
// last (up to eight) characters, and a line is compared only with the rows whose code may end at
// one of its "(". Rows whose code does not end in "(" are tried on every line. Built once per
// variant; a variant of more than 128 rows is not indexed (every row is tried).
class TOnlineRowIndex
{
public:
    struct Rows
    {
        quint64 bits[2] = {0, 0}; // row k is bit k % 64 of bits[k / 64]
    };

    explicit TOnlineRowIndex(std::span<const TOnlineRegisterRec> rows);

    bool indexed() const { return m_indexed; }
    // The rows that may match `line`: a superset of the rows whose match holds.
    Rows candidates(std::string_view line) const;

private:
    struct Slot
    {
        Rows rows;
    };
    std::size_t slotOf(quint64 key, std::size_t length) const;

    bool m_indexed = false;
    Rows m_always;
    quint8 m_lengths[16] = {}; // the distinct lengths of the indexed codes, ascending
    int m_lengthCount = 0;
    int m_shift = 64;
    std::vector<Slot> m_slots;
};

// The index of the rows of a variant of a registered section (built once), or null for rows
// that are no registered variant.
const TOnlineRowIndex *onlineRowIndex(std::span<const TOnlineRegisterRec> rows);

// Thrown by a conversion that gives up; ends the decoding (the record is reset).
struct OnlineAbandon
{
};

// The state of one decoding, and the interpreter's services for hooks.
class TOnlineRun
{
public:
    TOnlineRec rec;
    double QNVal[4] = {OnlineNotRead, OnlineNotRead, OnlineNotRead, OnlineNotRead}; // Q1NVal .. Q4NVal
    int QNMin[4] = {-1, -1, -1, -1};                                                // Q1NMin .. Q4NMin
    std::string_view line; // the current line (or what the rows before left of it)
    std::string_view rest; // the text not yet taken
    int firmware = 0;      // the section's firmware value
    int mrvSoft = 0;
    int softByte = 0;
    bool hasDate = false;
    bool hasTime = false;
    const TOnlineLineRule *lines = &OnlineCrLfLines;
    std::string appendedRest; // the rest after `appendToRest`

private:
    std::string_view m_parenLine; // the line whose "(" positions are kept
    quint16 m_parens[8] = {};
    int m_parenCount = -1; // -1: not kept (too many, or a line too long)

public:
    [[noreturn]] static void abandon() { throw OnlineAbandon{}; }

    // Runs the rows of a variant over the whole text; with an index only the rows it finds are
    // tried on each line (with the same results).
    void runLoop(std::span<const TOnlineRegisterRec> rows, const TOnlineRowIndex *index = nullptr);
    // Tries every row on the current line.
    void tryRows(std::span<const TOnlineRegisterRec> rows);
    // Tries the rows the index finds on the current line, in the order of the rows; the index
    // looks again once a row has changed the line.
    void tryIndexedRows(std::span<const TOnlineRegisterRec> rows, const TOnlineRowIndex &index);
    // Whether a date or time row sits out this pass: the block is closed, or its part is set.
    bool dateTimeRowSkipped(const TOnlineRegisterRec &row, bool dateTimeOpen) const;
    // Runs a row whose match holds (code at `at`): its action, or the hook's, then its After hook.
    void fire(const TOnlineRegisterRec &row, std::size_t at);
    // Where the row's code first occurs in the current line when its match holds, else npos.
    std::size_t match(const TOnlineRegisterRec &row);
    // The row's standard action, the code found at `codePos`.
    void act(const TOnlineRegisterRec &row, std::size_t codePos);
    // The actions of the longer syntaxes, the text after the code given.
    void actImportExport(const TOnlineRegisterRec &row, std::string_view after);
    void actHexFlags(const TOnlineRegisterRec &row, std::string_view after);
    void actDateTime(const TOnlineRegisterRec &row, std::string_view after);

    // Takes the next line of the text off the rest, as the line loop does; it becomes the current line.
    std::string_view takeLine();
    // Makes the rest of the text the rest followed by `tail` (a copy the run owns). Once per run;
    // a second call does nothing.
    void appendToRest(std::string_view tail);
    // The value start of a row whose code begins at `codePos`.
    std::string_view valueStart(const TOnlineRegisterRec &row, std::size_t codePos) const;
    // Cuts, converts and stores the elements of a ";"-list; returns the last element cut.
    std::string_view runList(const TOnlineRegisterRec &row, std::string_view listText,
                             bool demandMins = false, int demandMin = -1);

    double convertDecimal(std::string_view text, TOnlineFallback fallback,
                          TOnlineScale scale = TOnlineScale::oscNone, quint8 unitKind = 0,
                          std::string_view unit = {}) const;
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
std::string_view textAfterCode(std::string_view s,
                               std::string_view code);             // missing: from character Length(code)
std::string_view textAfter(std::string_view s, char c);            // missing: the whole text
std::string_view textBefore(std::string_view s, char c);           // missing: empty
std::string_view characters(std::string_view s, int from, int to); // fewer when shorter
std::size_t findCode(std::string_view line, std::string_view code);

// After the loop: R+ = QI + QII and R- = QIII + QIV where the meter did not send them.
void onlineQuadrantSums(TOnlineRun &run);
// After the loop of section 21: the R+ and R- demands from the quadrant demands.
void onlineDemandSums(TOnlineRun &run);

// Days since 30 December 1899 of a calendar date; false when the date does not exist.
bool encodeDate(int year, int month, int day, double &out);
bool encodeTime(int hour, int minute, int second, double &out);

} // namespace meter::online
