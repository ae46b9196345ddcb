#pragma once

// Meter families as data: one row per model code (`typek`) with what the rest of the engine asks
// of a family: the groups it belongs to, which load-profile readout it takes, its online section
// (the decoder rows and the register-read requests, online_sections_*.cpp), its sizes where they
// do not depend on the identification, and how the adapter identification ranks it. What selects
// a family from the identification message, in order, is the identification table
// (identifications.h). See "Adding a meter family" in ARCHITECTURE.md.

#include <QByteArrayView>
#include <QtGlobal>

#include <span>
#include <string_view>
#include <utility>

namespace meter::families {

// What the rest of the engine asks of a family; a row holds any number of them.
enum Trait : quint32 {
    MakersCode = 1u << 0,        // one of the maker's own model codes
    NoBlockCheck = 1u << 1,      // register reads go without a block check
    OwnSpeed = 1u << 2,          // keeps the speed character of its identification
    DailyAfterTable = 1u << 3,   // the table readout is followed by a daily profile
    ClockLines = 1u << 4,        // table readouts get the computer's clock lines 28. and 29.
    OldNumbering = 1u << 5,      // old firmware (`StaryKMO`) reads tables as registers, mode "1"
    DashedNumber = 1u << 6,      // number and firmware stand between the dashes of the identification
    LzmModel = 1u << 7,          // the EMH LZM: number/firmware by generation, answers without ETX
    LgzModel = 1u << 8,          // the /LGZ models: clock by "R2C001()", number by "R2D110()"
    LzqmProfile = 1u << 9,       // the EMH profile readout asks with the LZQM question
    SlowTimeWrite = 1u << 10,    // a time write goes one character at a time (without OBIS)
    ProfileTariffC1 = 1u << 11,  // the maker's profile asks "R1C1()" where others ask "R1C4()"
    ProfileC92 = 1u << 12,       // the OBIS profile asks "R1C92()" where others ask "R1C0()"
    PasswordInU = 1u << 13,      // the "W1U()" command carries the password
    ProfileTimeFirst = 1u << 14, // the OBIS profile starts with "R1TP(0)"
    Firmware208 = 1u << 15,      // firmware 2.08 and 2.09 change the P.01 readout (`IsYUT208`)
    LzqmTiming = 1u << 16,       // the LZQM's own sign-on and watchdog timing (`IsLZQM`)
    LzqjProfile = 1u << 17,      // the LZQJ's own profile: "R1_lp()" with a daily readout
    ProfileMark0401 = 1u << 18,  // the older numbering's profile text starts "0.4.0.1" (else "3.4.0.1")
    ShortObisNumber = 1u << 19,  // the OBIS meter number (C.1.0) has 11 characters, not 14
};

// The load-profile readout a family takes (`TCustomLZQJ::ReadProfile`).
enum class ProfileReadout : quint8 {
    Obis,       // the maker's OBIS profile (chosen by the firmware: `MRV_OBIS`)
    Lzqm,       // the EMH LZQM/LZQJ readout
    Kmo,        // the maker's older numbering: index search, then blocks
    ClockFirst, // the clock first, then day by day (/LGZ, /ABB, EMH XC, APA)
};

// A firmware range (`GetMRVSoft`); `from` > `to` for none.
struct FirmwareRange
{
    int from = 1;
    int to = 0;
    constexpr bool holds(int soft) const { return soft >= from && soft <= to; }
};
constexpr int AnyFirmware = 0x7fffffff;

// The load-profile request sizes of the maker's older numbering for a firmware range: records
// per block request, whether the final questions ask the version, and the blocks of 3360
// records the memory holds: a fixed number, or by the size code of the configuration word C4
// (its low three bits; bits 8 to 10 with `sizeInHighByte`), by a table of code -> blocks, with
// `otherwise` for a code the table has not (-1 keeps the blocks as they were) and a table of
// its own for an xRU meter with the quality profile.
struct ReadBlocks
{
    FirmwareRange firmware;
    int maxRead = 15;
    bool mustGetVI = false;
    int fixedBlocks = -1; // -1: by the size code
    bool sizeInHighByte = false;
    std::pair<int, int> byCode[4] = {};
    int otherwise = -1;
    std::pair<int, int> byCodeWithQI[4] = {};
    int otherwiseWithQI = -1;
};

// The expected readout size by days: `perDay` per day and the table (`perDay` 0: no formula).
// `online` also applies it to the online table readout.
struct DayFormula
{
    int perDay = 0;
    int table = 0;
    bool online = false;
};

struct MeterFamily
{
    std::string_view code; // `typek`
    quint32 traits = 0;    // `Trait` bits
    ProfileReadout profile = ProfileReadout::Kmo;
    int onlineSection = 0;     // `TOnlineSection::No`; 0: no online readout
    int obisFrom = -1;         // firmware from which it speaks OBIS (0: always, -1: never)
    int qualityFrom = -1;      // firmware from which it has a quality profile (-1: never)
    FirmwareRange noProfile{}; // firmware without a load profile
    int dailyCyclesFrom = -1;  // firmware from which the OBIS profile is read in daily cycles
    int fixedSize = -1;        // the expected readout size in every mode (-1: by mode)
    DayFormula day{};          // the expected size by days (/LGZ, /ABB, EMH XC, APA)
    int adapterSize = -1;      // the adapter's profile/table readout size (-1: keeps it)
    int adapterObisSize = -1;  // the same for an OBIS meter (-1: as `adapterSize`)
    int adapterRank = 0;       // the adapter identification: the highest rank found wins
    // The profile request sizes by firmware (the older numbering); none: they stay as they were.
    std::span<const ReadBlocks> readBlocks{};

    QByteArrayView codeText() const { return QByteArrayView(code.data(), qsizetype(code.size())); }
};

// All rows.
std::span<const MeterFamily> meterFamilies();
// The row of a model code (compared exactly); nullptr for none.
const MeterFamily *familyOf(QByteArrayView typek);
// Whether the family of `typek` has the trait (false for a code without a row).
bool familyHas(QByteArrayView typek, Trait trait);
// The last row with the trait whose code `text` contains; nullptr for none.
const MeterFamily *lastFamilyNamed(QByteArrayView text, Trait trait);

} // namespace meter::families
