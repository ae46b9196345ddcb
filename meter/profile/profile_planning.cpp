/*
 * Turns a date range or a number of cycles into record numbers of a meter's profile ring, and
 * builds and decodes the exchanges that read them. SetReadBlocks settles the ring size and the
 * read limit, then InitProfileWindowBlocks sets the bounds and a first guess in SI.
 * SearchProfileIndex narrows the bounds with each answer until SI is near the start of the range.
 * The question builders turn record numbers into block and index, and FilterProfileLines cuts the
 * text to the range. ProfilePlan carries the state between these steps, so their order matters.
 */
#include "meter/profile/profile_planning.h"

#include "meter/families/meter_families.h"
#include "meter/profile/value_parsers.h"

#include <algorithm>
#include <cstdlib>

namespace meter::profile {

namespace {

// Rounds a / b to the nearest integer (b > 0), halves away from zero.
qint64 roundDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b, r = a % b;
    // Division truncates towards zero and the remainder takes the sign of a: -7 / 2 gives -3 with
    // remainder -1, which this step moves on to -4.
    if (2 * std::llabs(r) >= b)
        return q + (a < 0 ? -1 : 1);
    return q;
}

int days(QDate from, QDate to)
{
    return int(from.daysTo(to));
}

// The C4 size code table of a family's row: code -> blocks; a code it has not gives `otherwise`
// (-1 keeps the value).
int blocksByCode(int code, const std::pair<int, int> (&table)[4], int otherwise, int keep)
{
    for (const auto &[c, b] : table)
        if (b > 0 && c == code)
            return b;
    return otherwise > 0 ? otherwise : keep;
}

// (60 div Czu) × Czu minutes: the hour (or less) the window reaches beyond the days.
qint64 widening(int czu)
{
    // Divides by czu, so the callers check validPeriod first. A period of 15 gives 60 minutes, one
    // of 45 only 45.
    return qint64(60 / czu) * czu * kMinute;
}

} // namespace

void SetReadBlocks(ProfilePlan &p, const ReadBlocksInput &in)
{
    p.MustGetVI = false;
    // The family's row for this firmware; a model without one keeps its sizes.
    const families::MeterFamily *family = families::familyOf(in.typek);
    const auto rules = family ? family->readBlocks : std::span<const families::ReadBlocks>();
    const auto rule = std::find_if(rules.begin(), rules.end(), [&](const families::ReadBlocks &r) {
        return r.firmware.holds(in.firmware);
    });
    if (rule != rules.end()) {
        p.MustGetVI = rule->mustGetVI;
        p.MaxRead = rule->maxRead;
        if (rule->fixedBlocks > 0) {
            p.Blocks = rule->fixedBlocks;
        } else {
            // The code is three bits wide. A C4 of 0x0302 gives 3 from the high byte and 2 from
            // the low one.
            const int code = rule->sizeInHighByte ? (in.C4 >> 8) & 7 : in.C4 & 7;
            const bool qi = in.IsxRUWithQI && rule->otherwiseWithQI > 0;
            p.Blocks = blocksByCode(code, qi ? rule->byCodeWithQI : rule->byCode,
                                    qi ? rule->otherwiseWithQI : rule->otherwise, p.Blocks);
        }
    }
    // MaxReadG keeps the family's own limit, because the question builders choose the width of the
    // count field by it. It has to be copied before GPRS or radio lowers MaxRead.
    p.MaxReadG = p.MaxRead;
    if (in.WithGPRS || in.WithRadio)
        p.MaxRead = p.MaxReadG == 255 ? 32 : 15;
}

bool InitProfileWindow3360(ProfilePlan &p)
{
    p.DB = 1;
    p.UB = kBlockRecords;
    p.Max = kBlockRecords;
    p.IndexFound = p.WasFound = false;
    p.Forg232_0.clear();
    if (!validPeriod(p.Czu))
        return false;
    const qint64 period = p.periodSeconds();
    const qint64 wide = widening(p.Czu);
    p.StartDate = stampOf(p.DateFrom) - wide;
    p.EndDate = stampOf(p.DateTo) + kDay + wide;
    if (p.CyclesBack == 0) {
        if (p.DateFrom > p.DateTo)
            return false;
        const qint64 span = qint64(days(p.DateFrom, p.DateTo) + 1) * kDay + 2 * wide;
        // One day with a 15-minute period spans 24 hours plus an hour on each side, which makes
        // 104 cycles.
        p.IleCykli = int(roundDiv(span, period));
        // The newest record has number Max. If LastCycle lies 10 periods after StartDate, SI is
        // Max - 9, the first record after StartDate.
        p.SI = p.Max - int(roundDiv(p.LastCycle - p.StartDate, period)) + 1;
    } else {
        if (p.CyclesBack < 0)
            return false;
        p.IleCykli = p.CyclesBack;
        p.SI = p.Max - p.IleCykli + 1;
    }
    // Gives up when the last wanted record lies before record 1 or the first one lies beyond the
    // newest.
    if (p.SI + p.IleCykli - 2 < 0 || p.SI > kBlockRecords)
        return false;
    if (p.SI < p.DB) {
        // The range begins before the ring: read from its oldest record, still ending where
        // the range ends.
        p.IleCykli -= p.DB - p.SI;
        p.SI = p.DB;
    }
    if (p.SI + p.IleCykli - 1 > kBlockRecords)
        p.IleCykli = kBlockRecords - p.SI + 1;
    if (p.IleCykli < 1)
        return false;
    p.MaxCycles = p.IleCykli;
    const int last = p.SI + p.IleCykli - 1;
    // Counts back from the newest record to the last one wanted; if that is the newest itself,
    // nothing is subtracted. The count is made in winter time and moved an hour afterwards where
    // CheckDSTState gives 1.
    p.LZQMREGDT = ToWinterTime(p.LastCycle) - qint64(kBlockRecords - last) * period;
    if (CheckDSTState(p.LZQMREGDT) == 1)
        p.LZQMREGDT += kHour;
    return true;
}

bool InitProfileWindow4228(ProfilePlan &p)
{
    p.DB = 1;
    p.UB = kLzqjRecords;
    p.Max = kLzqjRecords;
    if (!validPeriod(p.Czu))
        return false;
    const qint64 wide = widening(p.Czu);
    p.StartDate = stampOf(p.DateFrom) - wide;
    p.EndDate = stampOf(p.DateTo) + kDay + wide;
    // A cycle count skips only this order check. The memory test below uses the two dates either
    // way.
    if (p.CyclesBack == 0 && p.DateFrom > p.DateTo)
        return false;
    // Whole days: a memory that begins during DateTo still holds part of that day.
    return stampOf(p.DateTo) >= dayStart(p.MemStart) && stampOf(p.DateFrom) <= p.MemEnd;
}

bool InitProfileWindowBlocks(ProfilePlan &p)
{
    p.DB = 0;
    // Numbers run from 0 here, not from 1 as in the 3360 window, so the highest is one less than
    // the record count.
    p.UB = p.Blocks * kBlockRecords - 1;
    p.Max = p.UB;
    p.IndexFound = p.WasFound = false;
    p.DBProbed = p.UBProbed = false;
    p.SearchSteps = 0;
    if (p.Blocks < 1 || !validPeriod(p.Czu))
        return false;
    if (p.CyclesBack != 0) {
        p.IleCykli = p.MaxCycles = p.CyclesBack;
        return p.CyclesBack > 0;
    }
    if (p.DateFrom > p.DateTo)
        return false;
    const qint64 period = p.periodSeconds();
    // One period wider on each side than widening(): 75 minutes for a period of 15.
    const qint64 q = qint64(60 / p.Czu + 1) * p.Czu * kMinute;
    p.StartDate = stampOf(p.DateFrom) - q;
    p.EndDate = stampOf(p.DateTo) + kDay + q;
    const int d = days(p.DateFrom, p.DateTo) + 1;
    // One day at 15 minutes gives 96 + 8 + 2 = 106, which matches the day plus 75 minutes on both
    // sides.
    p.IleCykli = p.MaxCycles = d * (1440 / p.Czu) + 2 * (60 / p.Czu) + 2;
    p.SI = p.Max - int(roundDiv(p.LastCycle - p.StartDate, period));
    // A guess outside the ring would not be a valid record number, so the search then starts in
    // the middle.
    if (p.SI < p.DB || p.SI > p.UB)
        p.SI = p.DB + (p.UB - p.DB + 1) / 2;
    return true;
}

void SetMaxCycles(ProfilePlan &p, int period, bool inDailyCycles)
{
    const qint64 len = qint64(period) * kMinute;
    if (p.CyclesBack != 0) {
        // NextCycle has to be worked out before the next line overwrites LastCycle. With a period
        // of 15 and 4 cycles back, LastCycle moves back 75 minutes and MaxCycles becomes 5.
        p.NextCycle = ToWinterTime(p.LastCycle + len);
        p.LastCycle = ToWinterTime(p.LastCycle - len * (p.CyclesBack + 1));
        p.MaxCycles = p.CyclesBack + 1;
        return;
    }
    const int span = days(p.DateFrom, p.DateTo);
    // From the 1st to the 3rd the span is 2, which gives 9. A quality profile with both P01 and
    // P02 adds the span again and then 2, which makes 13.
    p.MaxCycles = inDailyCycles ? 4 : span + 7;
    if (p.FHasQualityProfile && p.ReadP01 && p.ReadP02)
        p.MaxCycles += span;
    if (p.FHasQualityProfile)
        p.MaxCycles += 2;
    p.FActualDate = p.DateFrom;
}

bool InitDailyCycles(ProfilePlan &p, bool inDailyCycles)
{
    p.FActualDate = p.DateFrom;
    const int period = validPeriod(p.CzuQuality) ? p.CzuQuality : 15;
    p.LastCycle = RoundToPeriod(period, p.ActTime);
    p.NextCycle = p.LastCycle + qint64(period) * kMinute;
    SetMaxCycles(p, period, inDailyCycles);
    return !p.ReadP01;
}

DailyWindow InitDailyWindow(QDate today, QDate dateFrom, QDate dateTo)
{
    DailyWindow w;
    // Days are counted backwards with today as 1, and at most 35 are reached. If today is the
    // 10th, the 5th to the 8th gives DB 6, UB 3 and 4 cycles. A range wholly older than 35 days
    // ends with 0 cycles.
    w.DB = qMin(days(dateFrom, today) + 1, 35);
    w.UB = qMax(days(dateTo, today) + 1, 1);
    w.SI = w.DB;
    w.MaxCycles = qMax(w.DB - w.UB + 1, 0);
    w.IleCykli = 0;
    return w;
}

std::optional<Stamp> DecodeProfileStamp(const QByteArray &stamp, bool isxRU4)
{
    const int width = isxRU4 ? 7 : 6;
    if (stamp.size() < width)
        return std::nullopt;
    const QByteArray s = stamp.left(width);
    // An all-zero stamp is a valid answer with value 0, not a failure. The filter drops such a
    // record and the search takes it as too old.
    if (s == QByteArray(width, '0') || s.left(6) == "000000")
        return Stamp(0);
    const auto yy = parseDec(s.left(2));
    const auto count = parseHex(s.mid(2));
    if (!yy || !count)
        return std::nullopt;
    const Stamp yearStart = stampOf(QDate(2000 + int(*yy), 1, 1));
    const qint64 step = isxRU4 ? kMinute : 15 * kMinute;
    // The digits behind the year are hexadecimal and count from 1 January: "240060" is 96 quarter
    // hours, so 2 January 2024 at 00:00. The seven-character form counts minutes, so "24005A0" is
    // the same moment.
    return yearStart + qint64(*count) * step;
}

std::optional<Stamp> recordStamp(const QByteArray &line, bool isxRU4)
{
    const qsizetype open = line.indexOf('(');
    if (open < 0)
        return std::nullopt;
    return DecodeProfileStamp(line.mid(open + 1, isxRU4 ? 7 : 6), isxRU4);
}

QByteArray takeForg232(ProfilePlan &p, const QByteArray &answer)
{
    const qsizetype at = answer.indexOf("232.0(");
    if (at < 0) {
        p.Forg232_0.clear();
        return answer;
    }
    const qsizetype eol = answer.indexOf("\r\n", at);
    p.Forg232_0 = eol < 0 ? answer.mid(at) + "\r\n" : answer.mid(at, eol + 2 - at);
    // What is handed on begins behind the first CR LF of the whole answer, wherever the 232.0 line
    // stands. Without a CR LF nothing is left to decode.
    const qsizetype first = answer.indexOf("\r\n");
    return first < 0 ? QByteArray() : answer.mid(first + 2);
}

SearchResult SearchProfileIndex(ProfilePlan &p, const QByteArray &answer)
{
    if (p.CyclesBack != 0)
        return SearchResult::Found;
    const QByteArray rest = takeForg232(p, answer);
    // A damaged or empty record counts as one older than the range: the search moves on
    // towards the newer records.
    const Stamp t = recordStamp(rest, p.IsxRU4).value_or(0);
    ++p.SearchSteps;
    if ((p.StartDate - kMinute < t && t < p.EndDate + kMinute) || p.WasFound) {
        p.WasFound = true;
        // Moves from the record that was hit to the start of the range: 10 periods after
        // StartDate, an SI of 500 becomes 490. The result never goes below 0.
        if (t > p.StartDate - kMinute)
            p.SI = qMax(0, p.SI - int(roundDiv(t - p.StartDate, p.periodSeconds())));
        p.IndexFound = true;
        return SearchResult::Found;
    }
    const int old = p.SI;
    int next;
    if (t < p.StartDate) {
        // Too old: the wanted records are newer. An end of the ring not asked yet is asked too.
        p.DB = p.SI;
        p.DBProbed = true;
        const int gap = p.UB - p.SI;
        // While the end has not been asked, the half is rounded up, so a gap of 1 still moves onto
        // it. Once it has been asked, a gap of 1 gives no step and the search closes.
        next = p.SI + (p.UBProbed ? gap / 2 : (gap + 1) / 2);
    } else {
        p.UB = p.SI;
        p.UBProbed = true;
        const int gap = p.SI - p.DB;
        next = p.SI - (p.DBProbed ? gap / 2 : (gap + 1) / 2);
    }
    p.SI = next;
    // The search ends when it stands still, returns to an end already asked, or passes 64 steps,
    // so inconsistent stamps cannot keep it going for ever.
    const bool closed =
        next == old || (p.DBProbed && next == p.DB) || (p.UBProbed && next == p.UB) || p.SearchSteps > 64;
    if (closed) {
        p.NoProfile = true;
        return SearchResult::NoProfile;
    }
    return SearchResult::Continue;
}

QByteArray FilterProfileLines(const ProfilePlan &p, const QByteArray &text)
{
    // With a cycle count, InitProfileWindowBlocks returns before it sets StartDate and EndDate, so
    // there are no bounds to filter by.
    if (p.CyclesBack != 0)
        return text;
    QByteArray out;
    qsizetype pos = 0;
    while (text.size() - pos > 2) {
        qsizetype eol = text.indexOf("\r\n", pos);
        const qsizetype end = eol < 0 ? text.size() : eol + 2;
        const QByteArray line = text.mid(pos, end - pos);
        pos = end;
        const auto t = recordStamp(line, p.IsxRU4);
        // The bounds are a minute tighter than the range, where the search is a minute more
        // generous: a record exactly at StartDate is left out.
        if (t && *t != 0 && p.StartDate + kMinute < *t && *t < p.EndDate - kMinute)
            out += line;
    }
    return out;
}

bool SplitRecordNumber(const ProfilePlan &p, int number, int *block, int *index)
{
    if (number < 0 || number > p.Max)
        return false;
    // Blocks are counted from the newest: number Max is the last index of block 0, and smaller
    // numbers lead to older blocks.
    const int d = p.Max - number;
    *block = d / kBlockRecords;
    *index = kBlockRecords - 1 - d % kBlockRecords;
    return true;
}

namespace {

QByteArray hex(int value, int width)
{
    return QByteArray::number(value, 16).toUpper().rightJustified(width, '0');
}

QByteArray recordAddress(const ProfilePlan &p, int block, int index)
{
    // Block 3 and index 7 give "R1QI(30007", or "R1QI(030007" with the two-digit block of IsxRU4.
    // The block is hexadecimal, the index decimal.
    return "R1QI(" + hex(block, p.IsxRU4 ? 2 : 1) + QByteArray::number(index).rightJustified(4, '0');
}

QByteArray channelMask(const ProfilePlan &p)
{
    const QByteArray mask = p.xRUQICanals.trimmed();
    if (p.IsxRUWithQI && !p.IsxRU4 && mask.size() == 8)
        return ";" + mask;
    return {};
}

} // namespace

QByteArray MakeProfileQuestion(const ProfilePlan &p, int number)
{
    int block = 0, index = 0;
    if (!SplitRecordNumber(p, number, &block, &index))
        return {};
    if (p.MaxReadG != 15 && p.MaxReadG != 255)
        return {};
    return recordAddress(p, block, index) + (p.MaxReadG == 15 ? ";0" : ";00") + channelMask(p) + ")";
}

QByteArray MakeBlockQuestion(const ProfilePlan &p, int *count)
{
    *count = 0;
    int block = 0, index = 0;
    if (!SplitRecordNumber(p, p.SI, &block, &index))
        return {};
    if (p.MaxReadG != 15 && p.MaxReadG != 255)
        return {};
    int n = qMin(p.IleCykli, p.MaxRead);
    // A question stays within one block. The count is cut at the block's end and handed back, so
    // the caller knows how many records were asked for.
    if (n + index >= kBlockRecords)
        n = kBlockRecords - index;
    if (n < 1)
        return {};
    *count = n;
    return recordAddress(p, block, index) + ";" + hex(n, p.MaxReadG == 15 ? 1 : 2) + channelMask(p) + ")";
}

std::optional<Stamp> DecodeTimeDate(const QByteArray &answer)
{
    const auto time = valueAfter(answer);
    const qsizetype close = answer.indexOf(')');
    const auto date = close < 0 ? std::nullopt : valueAfter(answer, close);
    if (!time || !date || time->size() < 5 || date->size() < 8)
        return std::nullopt;
    // Fields are taken by position and the separators are not checked: "(12:34:56)(05-06-24)"
    // gives 12:34 on 5 June, without the seconds.
    const auto hh = parseDec(time->left(2)), nn = parseDec(time->mid(3, 2));
    const auto dd = parseDec(date->left(2)), mm = parseDec(date->mid(3, 2)), yy = parseDec(date->mid(6, 2));
    if (!hh || !nn || !dd || !mm || !yy)
        return std::nullopt;
    const auto d = dateFromYMD(int(*yy), int(*mm), int(*dd));
    const auto t = timeFromHMS(int(*hh), int(*nn), 0);
    if (!d || !t)
        return std::nullopt;
    Stamp v = stampOf(*d) + *t;
    if (CheckDSTState(v) == 2)
        v += kHour;
    return v;
}

} // namespace meter::profile
