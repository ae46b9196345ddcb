/*
 * Turns the identification text of a meter into settings: the model code, the model flags, the
 * flashlight flag and the expected readout size in DataLimit. identify() walks one ordered table
 * for the requested stage, and a matching row either goes through applyRow() or hands over to its
 * own function. Sizes come from the row's variants or from the family row found by model code. The
 * results are written to the LzqjFields passed in, so rows build on what earlier rows left there.
 * Within a row the code, flags and mode are set before the sizes, because choosing a size reads
 * them.
 */
#include "meter/identifications.h"

#include "meter/families/meter_families.h"
#include "meter/meter_identity.h"

#include <cmath>

namespace meter::families {

namespace {

// One value for each column of Sizes, plus None for modes without a column.
enum class Group { None, Five, FR, RU1, RU2, Tab, TabOBIS, Log };

// A mode and its "C" twin share a group. Modes not listed, such as lcm24 and lcmOnlineLGZ, give
// None, so the variant tables leave their size alone.
Group groupOf(TLZQJMode m)
{
    switch (m) {
    case lcm05FR:
    case lcm05CFR: return Group::Five;
    case lcmFR:
    case lcmCFR: return Group::FR;
    case lcmRU1:
    case lcmCRU1: return Group::RU1;
    case lcmRU2:
    case lcmCRU2: return Group::RU2;
    case lcmTabU1:
    case lcmCTabU1:
    case lcmTabU2:
    case lcmCTabU2:
    case lcmTabS:
    case lcmCTabS: return Group::Tab;
    case lcmTabU1OBIS:
    case lcmTabU2OBIS:
    case lcmTabSOBIS: return Group::TabOBIS;
    case lcmLog: return Group::Log;
    default: return Group::None;
    }
}

// Picks the column for the current mode, so FLZQJMode must have its final value before this runs.
void applySizes(LzqjFields &f, const Sizes &s)
{
    int v = -1;
    switch (groupOf(f.FLZQJMode)) {
    case Group::Five: v = s.five; break;
    case Group::FR: v = s.fr; break;
    case Group::RU1: v = s.ru1; break;
    case Group::RU2: v = s.ru2; break;
    case Group::Tab: v = s.tab; break;
    case Group::TabOBIS: v = s.tabObis; break;
    case Group::Log: v = s.log; break;
    case Group::None: break;
    }
    // A -1 in the table, or a mode of no group, keeps the DataLimit set earlier, possibly by a
    // previous matching row.
    if (v >= 0)
        f.DataLimit = v;
}

// The readout size by the family's day formula: the profile's days, the table, or both, by the mode.
int dayFormula(const LzqjFields &f, int perDay, int table)
{
    // Both end days count: from the 1st to the 3rd of a month is 2 + 1 = 3 days.
    const int days = int(f.FDateFrom.daysTo(f.FDateTo)) + 1;
    const TLZQJMode m = f.FLZQJMode;
    const int profile = int(std::lround(double(days) * perDay));
    // With perDay 100, table 5000 and 3 days, the full readout gives 5300, mode 24 gives 300 and
    // the remaining modes give 5000.
    if (m == lcmFR || m == lcmCFR)
        return profile + table;
    if (m == lcm24)
        return profile;
    return table;
}

// The half-table modes read the full table; the size follows the family's day formula.
void readByDays(LzqjFields &f)
{
    // This comes before the formula check, so the mode changes even for a family that has no day
    // formula and keeps its old DataLimit.
    if (f.FLZQJMode == lcm05FR || f.FLZQJMode == lcm05CFR)
        f.FLZQJMode = lcmFR;
    // The lookup goes by f.typek, so callers set the new model code first; otherwise the formula
    // of the previous code would be used.
    const MeterFamily *family = familyOf(f.typek);
    if (!family || family->day.perDay == 0)
        return; // the family has no day formula
    const DayFormula &d = family->day;
    const TLZQJMode m = f.FLZQJMode;
    const Group g = groupOf(m);
    // The mode here is the converted one, so a former half-table readout is sized as a full one.
    // Mode 24 keeps its limit while the chained profile step is running, and the online table is
    // sized only for families that ask for it. Modes outside this condition keep their DataLimit.
    if (g == Group::FR || g == Group::RU1 || (m == lcm24 && f.ZMDState != ZmdStep::ChainedProfile) ||
        (d.online && m == lcmOnlineLGZ))
        f.DataLimit = dayFormula(f, d.perDay, d.table);
}

void logLine(const DebugSink &log, const QString &text)
{
    if (log)
        log(QStringLiteral("Status: %1 [ms_AcceptWorkMode]").arg(text));
}

// An EMH meter: its model from the identification, or, behind an EMH XC or APA adapter, the
// LZQJ read day by day.
void identifyEmh(LzqjFields &f, const DebugSink &log)
{
    const QByteArray &h = f.Header;
    if (!f.EMHXC && !f.APA) {
        f.MRVLatarka = true;
        f.typek = emhModelOf(h, false, false);
        logLine(log, QStringLiteral("EMH MERVANE %1").arg(QString::fromLatin1(f.typek)));
        // A fixedSize of -1 means the family has no single size, and the limit stays as it was.
        if (const MeterFamily *family = familyOf(f.typek); family && family->fixedSize >= 0)
            f.DataLimit = family->fixedSize;
        return;
    }
    // When no model is recognised, the code, the mode, the size and the flashlight flag all stay
    // unchanged; just the status line below is written.
    if (const QByteArray model = emhModelOf(h, f.EMHXC, f.APA); !model.isEmpty()) {
        f.typek = model;
        readByDays(f);
        f.MRVLatarka = true;
    }
    logLine(log, f.EMHXC ? QStringLiteral("LZQJ XC") : QStringLiteral("LZQJ EC-9"));
}

// An /LGZ meter of a known model (the last one named wins), read day by day.
void identifyLgz(LzqjFields &f, const DebugSink &)
{
    // The mark LGZ alone is not enough: without a known model in the text nothing is changed, not
    // even the ZMD flag.
    const MeterFamily *model = lastFamilyNamed(f.Header, LgzModel);
    if (!model)
        return;
    f.ZMD = true;
    f.typek = model->codeText().toByteArray();
    readByDays(f);
    f.MRVLatarka = true;
}

// `soft` matters just for ObisFrom, ObisBelow and UpTo; the other conditions ignore it, and their
// rows hold 0 there. ObisFrom includes the limit and ObisBelow excludes it, so the two meet
// without a gap. UpTo includes its limit and does not look at MRV_OBIS.
bool applies(const SizeVariant &v, const LzqjFields &f)
{
    switch (v.when) {
    case When::Always: return true;
    case When::OldFirmware: return f.StaryKMO;
    case When::Obis: return f.MRV_OBIS;
    case When::ObisFrom: return f.MRV_OBIS && GetMRVSoft(f) >= v.soft;
    case When::ObisBelow: return f.MRV_OBIS && GetMRVSoft(f) < v.soft;
    case When::UpTo: return GetMRVSoft(f) <= v.soft;
    case When::Xru4: return f.IsxRU4;
    }
    return false;
}

// Does the work of an ordinary row. The order of the steps matters: version and generation
// detection set flags that applies() tests, and the mode change decides which size column is read.
void applyRow(const Identification &row, LzqjFields &f, const DebugSink &log)
{
    f.typek = QByteArray(row.family.data(), qsizetype(row.family.size()));
    const quint8 w = row.work;
    if (w & DetectVersion)
        DetectKMOVersion(f, f.Header);
    // This follows the version detection, so On, Off and OffOnBus overrule what it decided about
    // the flashlight, while Keep lets it stand.
    switch (row.light) {
    case Light::Keep: break;
    case Light::On: f.MRVLatarka = true; break;
    case Light::Off: f.MRVLatarka = false; break;
    case Light::OffOnBus: f.MRVLatarka = !(f.FWith485 || f.FWithCLO); break;
    }
    // Must precede the sizes: lcm24 belongs to no group, but as lcmFR a ZUH meter gets its table
    // size of 75050.
    if ((w & DayAsTable) && f.FLZQJMode == lcm24)
        f.FLZQJMode = lcmFR;
    if (w & XruGeneration)
        GetxRUGeneration(f, f.Header);
    // These flags are set here and not cleared by rows that lack the bit, so a later match does
    // not undo them.
    if (w & SetsXru2)
        f.IsxRU2 = true;
    if (w & SetsXruWithQi)
        f.IsxRUWithQI = true;
    if (w & SetsAbb)
        f.ABB = true;
    if (w & ByDays)
        readByDays(f);
    // The first variant that applies ends the search, so a variant table must run from the
    // narrowest condition to the widest. A row without variants leaves DataLimit alone.
    for (const SizeVariant &v : row.sizes) {
        if (!applies(v, f))
            continue;
        if (v.status)
            logLine(log, QString::fromUtf8(v.status));
        applySizes(f, v.sizes);
        break;
    }
}

// ----------------------------------------------------------------------------------------------
// The size variants.

constexpr Sizes OldSizes{-1, 121000, 3010, 173, -1, -1, -1};
constexpr Sizes XSizes{3829467, 251067, 12483, 2175, 3829467, -1, -1};
constexpr Sizes VonirPlain{956589, 133390, 15780, 2270, 956589, -1, 6148};
// The first four groups share one size; table and log modes keep the limit they had.
constexpr Sizes Radio{987, 987, 987, 987, -1, -1, -1};
constexpr Sizes YutObis{14950000, 1061904, 29966, 4706, 14950000, -1, 4173};
constexpr Sizes Quarter{23000000, 850000, 51000, 3700, 23000000, 23000000, 7894};

// Old firmware is tested before OBIS, so a meter with both flags gets OldSizes, 121000 in the FR
// group, and not 350000.
constexpr SizeVariant Kmo[] = {
    {When::OldFirmware, 0, OldSizes, "Stary KMO"},
    {When::Obis, 0, {2552600, 350000, 20025, 3550, 2552600, 2552600, 7800}, "KMO OBIS"},
    {When::Always, 0, {1080060, 75900, 8965, 1897, 1080060, -1, 6150}, "Nowy KMO"},
};
constexpr SizeVariant Pelq[] = {
    {When::Always, 0, {2640000, 544800, 48945, 4150, 2640000, 2640000, 8192}, "Licznik PELQ"}};
constexpr SizeVariant Bowh[] = {
    {When::Always, 0, {1258282, 435500, 45870, 3200, 1258282, 1258282, 7894}, "Licznik BOWH"}};
constexpr SizeVariant Qv1[] = {{When::Always, 0, Quarter, "Licznik QV-1"}};
constexpr SizeVariant Jq3[] = {{When::Always, 0, Quarter, "Licznik JQ-3"}};
// These are the same numbers as the "up to 199" variant of Xru, but chosen without asking for the
// firmware.
constexpr SizeVariant Ub8[] = {
    {When::Always, 0, {1080311, 72311, 5104, 1648, 1080311, -1, -1}, "Licznik xRU"}};
// The two firmware limits overlap, so the lower one must stay first. In the FR group firmware 105
// gets 289244 and firmware 150 gets 72311. From 200 on, IsxRU4 raises the 05FR and Tab sizes from
// 3829467 to 4850900.
constexpr SizeVariant Xru[] = {
    {When::UpTo, 107, {1080311, 289244, 5104, 1648, 1080311, -1, -1}, "Licznik xRU"},
    {When::UpTo, 199, {1080311, 72311, 5104, 1648, 1080311, -1, -1}, "Licznik xRU"},
    {When::Xru4, 0, {4850900, 251067, 12483, 2175, 4850900, -1, -1}, "Licznik xRU"},
    {When::Always, 0, XSizes, "Licznik xRU"},
};
constexpr SizeVariant Xwof[] = {{When::Always, 0, XSizes, "Licznik xWOF"}};
constexpr SizeVariant Xdim[] = {{When::Always, 0, XSizes, "Licznik xDIM"}};
constexpr SizeVariant Xgun[] = {{When::Always, 0, XSizes, "Licznik xGUN"}};
// Firmware 520 with OBIS meets both of the first two conditions and takes 920780 for FR; placed
// second, the 500 variant would not be reached.
constexpr SizeVariant Vonir[] = {
    {When::ObisFrom, 500, {6004934, 920780, 31900, 4960, 6004934, -1, 4180}, nullptr},
    {When::Obis, 0, {3390000, 347450, 21880, 4020, 3390000, 3390000, 4180}, nullptr},
    {When::Always, 0, VonirPlain, nullptr},
};
constexpr SizeVariant Zetug[] = {
    {When::Obis, 0, {3390000, 347450, 21880, 4020, 3390000, -1, 4180}, nullptr},
    {When::Always, 0, VonirPlain, nullptr},
};
constexpr SizeVariant Gwd[] = {{When::Always, 0, {1080060, 143152, 8650, 1650, 1080060, -1, 6150}, nullptr}};
constexpr SizeVariant Hn8[] = {{When::Always, 0, Radio, nullptr}};
// The Log size is given just for OBIS firmware from 600, as 7833. The other variants leave the log
// limit as it was.
constexpr SizeVariant Tvr[] = {
    {When::OldFirmware, 0, OldSizes, "Stary TVR"},
    {When::ObisFrom, 600, {900000, 260000, 7648, 1851, -1, -1, 7833}, "TVR OBIS"},
    {When::Obis, 0, {688015, 95300, 7600, 2225, -1, -1, -1}, "TVR OBIS"},
    {When::Always, 0, {1080060, 75900, 8965, 1897, -1, -1, -1}, "Nowy TVR"},
};
constexpr SizeVariant Zuh[] = {{When::Always, 0, {-1, 75050, 4941, 1245, -1, -1, -1}, nullptr}};
// Firmware 216 itself falls to the second variant. The first two differ in the 05FR and Tab groups
// alone, 7069338 against 14950000.
constexpr SizeVariant Yut[] = {
    {When::ObisBelow, 216, {7069338, 1061904, 29966, 4706, 7069338, -1, 4173}, "Licznik YUT OBIS"},
    {When::Obis, 0, YutObis, "Licznik YUT OBIS"},
    {When::Always, 0, {1534750, 274750, 22743, 2739, 1534750, -1, 3300}, nullptr},
};
constexpr SizeVariant Okw[] = {{When::Always, 0, YutObis, "Licznik OKW OBIS"}};

using S = Stage;
using L = Light;

// The order matters: a later match overrides an earlier one.
constexpr Identification Rows[] = {
    {S::BeforeObis, "QOJ", "KMO", L::On},
    {S::Models, "KMO", "KMO", L::Keep, DetectVersion, Kmo},
    {S::Models, "PELQ", "PELQ", L::Off, 0, Pelq},
    {S::Models, "BOWH", "BOWH", L::OffOnBus, 0, Bowh},
    {S::Models, "QV1", "QV1", L::OffOnBus, 0, Qv1},
    {S::Models, "JQ3", "JQ3", L::OffOnBus, 0, Jq3},
    {S::Models, "UB8", "xRU", L::Off, 0, Ub8},
    {S::Models, "xRU", "xRU", L::Off, XruGeneration, Xru},
    {S::Models, "xWOF", "xWOF", L::Off, SetsXru2 | SetsXruWithQi, Xwof},
    {S::Models, "xDIM", "xDIM", L::Off, SetsXru2 | SetsXruWithQi, Xdim},
    {S::Models, "xGUN", "xGUN", L::Off, SetsXru2, Xgun},
    {S::Models, "VONIR", "VONIR", L::On, 0, Vonir},
    {S::Models, "ZETUG", "ZETUG", L::On, 0, Zetug},
    {S::Models, "GWD", "GWD", L::Keep, DetectVersion, Gwd},
    {S::Models, "HN8", "HN8", L::On, 0, Hn8},
    {S::Models, "RX2", "RX2", L::On, 0, Hn8},
    {S::Models, "TVR", "TVR", L::Keep, DetectVersion, Tvr},
    {S::Models, "ZUH", "ZUH", L::On, DayAsTable, Zuh},
    {S::Models, "EMH", {}, L::Keep, 0, {}, identifyEmh},
    {S::Models, "YUT", "YUT", L::On, 0, Yut},
    {S::Models, "OKW", "OKW", L::On, 0, Okw},
    {S::OtherMakers, "LGZ", {}, L::Keep, 0, {}, identifyLgz},
    {S::OtherMakers, "ABB", "ELSTER", L::On, SetsAbb | ByDays},
};

} // namespace

std::span<const Identification> identifications()
{
    // The table has static storage, so the span stays valid for the whole run of the program.
    return Rows;
}

void identify(LzqjFields &f, Stage stage, const DebugSink &log)
{
    // The loop does not stop at a match. A text holding both UB8 and xRU runs both rows, and the
    // xRU row, being later, has the last word on the size.
    for (const Identification &row : Rows) {
        if (row.stage != stage ||
            !f.Header.contains(QByteArrayView(row.match.data(), qsizetype(row.match.size()))))
            continue;
        // A special function replaces applyRow() completely, so the row's other fields have no
        // effect beside it.
        if (row.special)
            row.special(f, log);
        else
            applyRow(row, f, log);
    }
}

} // namespace meter::families
