/*
 * Keeps a constant table with one row per meter type code, holding its traits, sizes and profile
 * request sizes, and answers look-ups in it. The request size tables are built first and the
 * family rows refer to them, several rows sharing one table. The look-ups walk the rows from first
 * to last, so the order of the rows is part of the result where more than one can match. Nothing
 * changes at run time, and the pointers handed out lead into the table itself: they stay valid
 * while the program runs and are not the caller's to free.
 */
#include "meter/families/meter_families.h"

#include <algorithm>

namespace meter::families {

namespace {

// The maker's model codes: register reads without block check, their own speed character.
constexpr quint32 Maker = MakersCode | NoBlockCheck | OwnSpeed;
// Models of other makers read day by day after the table.
constexpr quint32 Foreign = DailyAfterTable;

using P = ProfileReadout;

// ---- The older numbering's profile request sizes, by firmware ---------------------------------
constexpr int Any = AnyFirmware;
// The lower end of a range that is open downwards. Negating first and then taking one away reaches
// the smallest int without overflow, should the upper mark be the largest int.
constexpr int Lowest = -AnyFirmware - 1;
// Firmware is written as the version times a hundred, 300 for 3.00. Both ends belong to a range,
// and each range starts one above the end of the one before, so moving a bound means moving its
// neighbour too. The size changes back and forth: 196 goes by the size code (4, 8 or 16 blocks),
// 197 is fixed at 1, and 198 goes by the code again. From 300 on codes 1 and 2 give half as much,
// 2 and 4, while code 3 keeps 16 and code 4 joins it.
constexpr ReadBlocks KmoBlocks[] = {
    {.firmware = {Lowest, 187}, .fixedBlocks = 1},
    {.firmware = {188, 189}, .fixedBlocks = 16},
    {.firmware = {190, 195}, .fixedBlocks = 1},
    {.firmware = {196, 196}, .byCode = {{1, 4}, {2, 8}, {3, 16}}},
    {.firmware = {197, 197}, .fixedBlocks = 1},
    {.firmware = {198, 299}, .byCode = {{1, 4}, {2, 8}, {3, 16}}},
    {.firmware = {300, Any}, .maxRead = 255, .mustGetVI = true, .byCode = {{1, 2}, {2, 4}, {3, 16}, {4, 16}}},
};
// Only firmware 202 goes by the size code; 201 and 203 on either side of it are fixed at one
// block.
constexpr ReadBlocks TvrBlocks[] = {
    {.firmware = {Lowest, 201}, .fixedBlocks = 1},
    {.firmware = {202, 202}, .byCode = {{1, 4}, {2, 8}, {3, 16}}},
    {.firmware = {203, Any}, .fixedBlocks = 1},
};
// The row from 300 on equals the last one of `KmoBlocks`; the two are separate copies, so a change
// to one does not reach the other.
constexpr ReadBlocks GwdBlocks[] = {
    {.firmware = {Lowest, 299}, .fixedBlocks = 1},
    {.firmware = {300, Any}, .maxRead = 255, .mustGetVI = true, .byCode = {{1, 2}, {2, 4}, {3, 16}, {4, 16}}},
};
// Used by both VONIR and ZETUG, so a change here alters the two. The fixed 8 blocks last up to
// 129, though the row is split at 115 because `maxRead` is set only from there. The size code
// decides from 130, with codes 1 and 2 listed only from 300.
constexpr ReadBlocks VonirBlocks[] = {
    {.firmware = {Lowest, 114}, .mustGetVI = true, .fixedBlocks = 8},
    {.firmware = {115, 129}, .maxRead = 255, .mustGetVI = true, .fixedBlocks = 8},
    {.firmware = {130, 299}, .maxRead = 255, .mustGetVI = true, .byCode = {{3, 8}, {4, 16}}},
    {.firmware = {300, Any}, .maxRead = 255, .mustGetVI = true, .byCode = {{1, 1}, {2, 2}, {3, 8}, {4, 16}}},
};
// xRU from 2.00, xGUN, xWOF, xDIM: 20, 10 or 40 blocks (8, 4 or 16 with the quality profile).
constexpr ReadBlocks xruFamily(FirmwareRange firmware)
{
    // One row for two tables, which differ just in the firmware range they pass in. Codes 2 and 7
    // give 20 blocks and codes 3 and 4 give 10; a code in neither pair, such as 5, falls to 40.
    // The set with the quality profile groups the codes the same way, so a new code belongs in
    // both lists.
    return {.firmware = firmware,
            .maxRead = 255,
            .mustGetVI = true,
            .byCode = {{2, 20}, {7, 20}, {3, 10}, {4, 10}},
            .otherwise = 40,
            .byCodeWithQI = {{2, 8}, {7, 8}, {3, 4}, {4, 4}},
            .otherwiseWithQI = 16};
}
// Below 200 only size code 3 is listed, with 16 blocks; from 200 the same code gives 10.
constexpr ReadBlocks XruBlocks[] = {
    {.firmware = {Lowest, 199}, .maxRead = 255, .mustGetVI = true, .byCode = {{3, 16}}},
    xruFamily({200, Any}),
};
// Shared by xWOF, xDIM and xGUN. The single row spans all firmware, so these have no older sizes
// as xRU has.
constexpr ReadBlocks XruFamilyBlocks[] = {xruFamily({Lowest, Any})};
// YUT and OKW: the size code in bits 8 to 10; the memory halves from firmware 1.07.
constexpr ReadBlocks YutBlocks[] = {
    {.firmware = {Lowest, 106},
     .maxRead = 255,
     .mustGetVI = true,
     .sizeInHighByte = true,
     .byCode = {{3, 6}, {4, 12}}},
    {.firmware = {107, Any},
     .maxRead = 255,
     .mustGetVI = true,
     .sizeInHighByte = true,
     .byCode = {{3, 3}, {4, 6}}},
};

// In the order of the identification table; the adapter identification ranks them by
// `adapterRank`.
constexpr MeterFamily Families[] = {
    {.code = "KMO",
     .traits = ProfileMark0401 | Maker | OldNumbering | SlowTimeWrite | PasswordInU | ProfileTimeFirst,
     .onlineSection = 6,
     .obisFrom = 400,
     .adapterSize = 75900,
     .adapterRank = 1,
     .readBlocks = KmoBlocks},
    {.code = "PELQ",
     .traits = Maker,
     .onlineSection = 2,
     .obisFrom = 0,
     .adapterSize = 544800,
     .adapterRank = 13},
    {.code = "BOWH",
     .traits = Maker,
     .onlineSection = 4,
     .obisFrom = 0,
     .adapterSize = 435500,
     .adapterRank = 14},
    {.code = "QV1",
     .traits = Maker | ProfileC92,
     .onlineSection = 5,
     .obisFrom = 0,
     .adapterSize = 850000,
     .adapterRank = 15},
    {.code = "JQ3",
     .traits = Maker | ProfileC92,
     .onlineSection = 3,
     .obisFrom = 0,
     .adapterSize = 850000,
     .adapterRank = 16},
    {.code = "xRU",
     .traits = ProfileMark0401 | Maker,
     .onlineSection = 9,
     .adapterSize = 251067,
     .adapterRank = 2,
     .readBlocks = XruBlocks},
    {.code = "xWOF",
     .traits = ProfileMark0401 | Maker,
     .onlineSection = 10,
     .adapterSize = 251067,
     .adapterRank = 17,
     .readBlocks = XruFamilyBlocks},
    {.code = "xDIM",
     .traits = ProfileMark0401 | MakersCode | OwnSpeed,
     .onlineSection = 11,
     .adapterSize = 251067,
     .adapterRank = 18,
     .readBlocks = XruFamilyBlocks},
    {.code = "xGUN",
     .traits = ProfileMark0401 | Maker,
     .onlineSection = 12,
     .adapterSize = 251067,
     .adapterRank = 3,
     .readBlocks = XruFamilyBlocks},
    {.code = "VONIR",
     .traits = Maker,
     .onlineSection = 8,
     .obisFrom = 400,
     .qualityFrom = 500,
     .adapterSize = 133390,
     .adapterObisSize = 347450,
     .adapterRank = 6,
     .readBlocks = VonirBlocks},
    {.code = "ZETUG",
     .traits = Maker,
     .onlineSection = 13,
     .obisFrom = 400,
     .adapterSize = 133390,
     .adapterRank = 7,
     .readBlocks = VonirBlocks},
    {.code = "GWD",
     .traits = ProfileMark0401 | Maker | SlowTimeWrite,
     .onlineSection = 7,
     .obisFrom = 400,
     .adapterSize = 143152,
     .adapterRank = 8,
     .readBlocks = GwdBlocks},
    {.code = "HN8",
     .traits = MakersCode | NoBlockCheck | ClockLines | SlowTimeWrite,
     .adapterSize = 987,
     .adapterRank = 9},
    {.code = "RX2",
     .traits = MakersCode | NoBlockCheck | ClockLines | SlowTimeWrite,
     .adapterSize = 987,
     .adapterRank = 10},
    {.code = "TVR",
     .traits = ProfileMark0401 | Maker | OldNumbering | SlowTimeWrite,
     .onlineSection = 1,
     .obisFrom = 400,
     .noProfile = {500, 599},
     .dailyCyclesFrom = 600,
     .adapterSize = 121000,
     .adapterRank = 11,
     .readBlocks = TvrBlocks},
    {.code = "ZUH", .traits = Maker | SlowTimeWrite, .adapterSize = 75050, .adapterRank = 12},
    {.code = "LZQJ",
     .traits = LzqjProfile | DashedNumber,
     .profile = P::Lzqm,
     .onlineSection = 15,
     .fixedSize = 715000,
     .adapterSize = 715000},
    {.code = "LZQJ(s)",
     .traits = DashedNumber | LzqmProfile,
     .profile = P::Lzqm,
     .onlineSection = 14,
     .fixedSize = 135300,
     .adapterSize = 135300},
    {.code = "LZQM",
     .traits = DashedNumber | LzqmProfile | LzqmTiming,
     .profile = P::Lzqm,
     .onlineSection = 14,
     .fixedSize = 135300,
     .adapterSize = 135300},
    {.code = "LZM",
     .traits = LzmModel,
     .profile = P::Lzqm,
     .onlineSection = 16,
     .fixedSize = 42916,
     .adapterSize = 42916},
    {.code = "LZQJ-XC",
     .traits = Foreign,
     .profile = P::ClockFirst,
     .onlineSection = 19,
     .day = {2900, 4300, false}},
    {.code = "EC9",
     .traits = Foreign,
     .profile = P::ClockFirst,
     .onlineSection = 20,
     .day = {21000, 21000, false}},
    {.code = "YUT",
     .traits = Maker | ProfileTariffC1 | Firmware208,
     .onlineSection = 17,
     .obisFrom = 200,
     .qualityFrom = 300,
     .adapterSize = 274750,
     .adapterObisSize = 1061904,
     .adapterRank = 4,
     .readBlocks = YutBlocks},
    {.code = "OKW",
     .traits = ShortObisNumber | Maker | ProfileTariffC1,
     .obisFrom = 0,
     .qualityFrom = 0,
     .adapterObisSize = 1061904,
     .adapterRank = 5,
     .readBlocks = YutBlocks},
    {.code = "ZMD",
     .traits = Foreign | LgzModel,
     .profile = P::ClockFirst,
     .onlineSection = 21,
     .day = {2900, 4300, true}},
    {.code = "ZFD",
     .traits = Foreign | LgzModel,
     .profile = P::ClockFirst,
     .onlineSection = 21,
     .day = {2900, 4300, true}},
    {.code = "ZMG", .traits = Foreign | LgzModel, .profile = P::ClockFirst, .day = {2900, 4300, true}},
    {.code = "ZFG", .traits = Foreign | LgzModel, .profile = P::ClockFirst, .day = {2900, 4300, true}},
    {.code = "ELSTER",
     .traits = Foreign,
     .profile = P::ClockFirst,
     .onlineSection = 18,
     .day = {15000, 15000, false}},
};

} // namespace

// A view of the rows, not a copy, in table order. A caller that needs the ranking of the adapter
// identification has to go by `adapterRank`: xRU, with rank 2, stands behind JQ3 with rank 16.
std::span<const MeterFamily> meterFamilies()
{
    return Families;
}

// The whole code must match: "LZQJ" finds its own row and neither "LZQJ(s)" nor "LZQJ-XC". A code
// that is not in the table gives null, which the caller has to check for.
const MeterFamily *familyOf(QByteArrayView typek)
{
    const auto *it = std::find_if(std::begin(Families), std::end(Families),
                                  [&](const MeterFamily &f) { return f.codeText() == typek; });
    // The end position points behind the last row and must not be read, so it is turned into null.
    return it == std::end(Families) ? nullptr : it;
}

// An unknown code counts as having no trait, so callers can ask without looking up the family
// first.
bool familyHas(QByteArrayView typek, Trait trait)
{
    const MeterFamily *f = familyOf(typek);
    // The null test has to stand first, as it keeps the traits of a missing row from being read.
    return f && (f->traits & trait);
}

// Finds a code anywhere inside a longer text, among the rows with the given trait only. Since one
// code can be part of another, the last match wins: "LZQJ(s)" asked with `DashedNumber` matches
// the LZQJ row and then the LZQJ(s) row, and the second is returned. A longer code must therefore
// stay below the shorter one it contains.
const MeterFamily *lastFamilyNamed(QByteArrayView text, Trait trait)
{
    const MeterFamily *found = nullptr;
    for (const MeterFamily &f : Families) {
        // The trait decides as much as the text: "LZQJ-XC" asked with `DashedNumber` gives the
        // LZQJ row, because the row of LZQJ-XC lacks that trait.
        if ((f.traits & trait) && text.contains(f.codeText()))
            found = &f;
    }
    // Still null when no row with the trait has its code in the text.
    return found;
}

} // namespace meter::families
