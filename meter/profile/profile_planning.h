#pragma once

// Planning of the load-profile readouts: request sizes per meter model and firmware, the
// search window over the meter's record ring, the bisection that finds the first wanted record,
// the daily cycle counts, record stamps, the line filter and the record requests. Pure: the
// session machine owns one ProfilePlan and calls these between its steps.

#include "meter/profile/profile_time.h"

#include <QByteArray>
#include <QDate>

#include <optional>

namespace meter::profile {

// Records in one block of the maker's rings and in the EMH rings.
constexpr int kBlockRecords = 3360;
constexpr int kLzqjRecords = 4228;

struct ProfilePlan
{
    // The request.
    QDate DateFrom, DateTo;
    int CyclesBack = 0;
    bool ReadP01 = true, ReadP02 = false;
    bool FHasQualityProfile = false;
    QDate FActualDate;

    // What the preliminary questions learnt.
    Stamp ActTime = 0;
    QDate ActDate;
    Stamp DiffTime = 0; // PC time minus meter time, in seconds
    int Czu = 15;
    int CzuQuality = 15;
    quint16 C4 = 0;
    Stamp MemStart = 0, MemEnd = 0;
    bool MustGetVI = false;

    // The window over the record ring.
    int Max = 0;
    int DB = 0, UB = 0, SI = 0;
    int Blocks = 1;
    int MaxRead = 15;
    int MaxReadG = 15;
    Stamp StartDate = 0, EndDate = 0;
    Stamp LastCycle = 0, NextCycle = 0;
    Stamp LZQMREGDT = 0;
    int IleCykli = 0;
    int MaxCycles = 0;
    bool IndexFound = false, WasFound = false, NoProfile = false;
    // The bisection's bounds that a record has been seen at (the others are the ring's ends,
    // not yet asked).
    bool DBProbed = false, UBProbed = false;
    int SearchSteps = 0;
    QByteArray Forg232_0;

    // Answers of the running readout (date or date-time, time, period, configuration word,
    // memory start, memory end, version information); no P.01 data yet; the meter's clock is
    // clear of the next period boundary, and how often in a row it was not.
    bool GotDT = false, GotDT2 = false, GotCzu = false, GotC4 = false, GotDB = false, GotUB = false,
         GotVI = false;
    bool NoOBISProfile = false;
    bool GoFurther = false;
    int ClockChecks = 0;
    // The meter's clock was read since the last block request (LastCycle is the newest record's).
    bool ClockChecked = false;
    // The quarter of FActualDate being read when a day is asked in four parts.
    int ActualPart = 0;

    // Record requests of the maker's older meters.
    bool IsxRU4 = false;
    bool IsxRUWithQI = false;
    QByteArray xRUQICanals;

    qint64 periodSeconds() const { return qint64(Czu) * kMinute; }
};

// ----- request sizes
struct ReadBlocksInput
{
    QByteArray typek;
    int firmware = 0; // 100 × major + minor
    quint16 C4 = 0;
    bool IsxRUWithQI = false;
    bool WithGPRS = false, WithRadio = false;
};
// Sets MaxRead, MaxReadG, Blocks and MustGetVI; models no rule names keep MaxRead and Blocks.
void SetReadBlocks(ProfilePlan &plan, const ReadBlocksInput &in);

// ----- windows. Each returns false when the range cannot be served.
bool InitProfileWindow3360(ProfilePlan &plan);
bool InitProfileWindow4228(ProfilePlan &plan);
bool InitProfileWindowBlocks(ProfilePlan &plan);

// ----- daily cycles
// inDailyCycles: the meter's family reads its OBIS profile in daily cycles (from a firmware on).
void SetMaxCycles(ProfilePlan &plan, int period, bool inDailyCycles);
// Before the quality profile; returns whether no P.01 will be read (NoOBISProfile).
bool InitDailyCycles(ProfilePlan &plan, bool inDailyCycles);

// The adapter's daily window: days back from today (it keeps 35 days).
struct DailyWindow
{
    int DB = 0, UB = 0, SI = 0, MaxCycles = 0, IleCykli = 0;
};
DailyWindow InitDailyWindow(QDate today, QDate dateFrom, QDate dateTo);

// ----- records of the maker's older meters: "(" + yy + hex count, 6 or 7 characters.
// 0 for an empty record (all zeros); nothing when the stamp cannot be read.
std::optional<Stamp> DecodeProfileStamp(const QByteArray &stamp, bool isxRU4);
// The stamp of a record line or answer: the characters after its first "(".
std::optional<Stamp> recordStamp(const QByteArray &line, bool isxRU4);

// Cuts a "232.0(" line off the front of an answer into plan.Forg232_0 (cleared when absent)
// and returns the rest.
QByteArray takeForg232(ProfilePlan &plan, const QByteArray &answer);

// One bisection step with the answer to a single-record request.
enum class SearchResult { Found, Continue, NoProfile };
SearchResult SearchProfileIndex(ProfilePlan &plan, const QByteArray &answer);

// The record lines inside the window, in their order (all of them with CyclesBack).
QByteArray FilterProfileLines(const ProfilePlan &plan, const QByteArray &text);

// Block (0 newest) and index (3359 newest) of a record number; false outside 0..Max.
bool SplitRecordNumber(const ProfilePlan &plan, int number, int *block, int *index);
// The single-record request for the bisection; empty when no request can be built.
QByteArray MakeProfileQuestion(const ProfilePlan &plan, int number);
// The block request from plan.SI for up to min(IleCykli, MaxRead) records, not crossing a
// block; sets *count. Empty when no request can be built.
QByteArray MakeBlockQuestion(const ProfilePlan &plan, int *count);

// LZQJ memory bounds: "(hh:nn)(dd-mm-yy)".
std::optional<Stamp> DecodeTimeDate(const QByteArray &answer);

} // namespace meter::profile
