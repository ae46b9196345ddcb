#pragma once

// The identification table: what in the meter's identification message (`Header`) selects a
// family, in the order the rows are tried (a later match overrides an earlier one), with the
// model flags and expected readout sizes each row sets. The work-mode acceptance runs it.

#include "meter/iec_frames.h"
#include "meter/lzqj_fields.h"

#include <span>
#include <string_view>

namespace meter::families {

// Expected readout sizes by mode group (05FR, FR, RU1, RU2, Tab, Tab OBIS, Log); -1 where the row
// says nothing.
struct Sizes
{
    int five, fr, ru1, ru2, tab, tabObis, log;
};

// When a size variant applies; the first variant that applies is taken.
enum class When : quint8 {
    Always,
    OldFirmware, // `StaryKMO`
    Obis,        // `MRV_OBIS`
    ObisFrom,    // `MRV_OBIS` and firmware (`GetMRVSoft`) from `soft`
    ObisBelow,   // `MRV_OBIS` and firmware below `soft`
    UpTo,        // firmware up to `soft`
    Xru4,        // `IsxRU4`
};

struct SizeVariant
{
    When when;
    int soft;
    Sizes sizes;
    const char *status; // the line logged when it applies (nullptr: none)
};

// What a row does with the flashlight flag (`MRVLatarka`).
enum class Light : quint8 {
    Keep, // as the version detection left it
    On,
    Off,
    OffOnBus, // off on RS-485 and current loop, on otherwise
};

// The work a row does besides setting the code and sizes.
enum Work : quint8 {
    DetectVersion = 1 << 0, // `DetectKMOVersion`: old firmware and flashlight from the version
    XruGeneration = 1 << 1, // `GetxRUGeneration` (sets `IsxRU2`, `IsxRU4`, `IsxRUWithQI`)
    SetsXru2 = 1 << 2,
    SetsXruWithQi = 1 << 3,
    DayAsTable = 1 << 4, // a profile-day readout (mode 24) reads the table instead
    ByDays = 1 << 5,     // reads the full table, sized by the family's day formula
    SetsAbb = 1 << 6,
};

// When a row is tried: before the OBIS detection, with the maker's models, or after the maker's
// mode corrections (the other makers' marks).
enum class Stage : quint8 { BeforeObis, Models, OtherMakers };

struct Identification
{
    Stage stage;
    std::string_view match;  // the text the identification contains
    std::string_view family; // the `typek` it sets
    Light light = Light::Keep;
    quint8 work = 0;
    std::span<const SizeVariant> sizes = {};
    // A row the fields above cannot say; it does all of the row's work.
    void (*special)(LzqjFields &f, const DebugSink &log) = nullptr;
};

std::span<const Identification> identifications();

// Runs the rows of `stage` whose match the identification holds, in order.
void identify(LzqjFields &f, Stage stage, const DebugSink &log);

} // namespace meter::families
