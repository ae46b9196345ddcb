/*
 * Decodes the text of one meter readout into a record by running it against table rows chosen by
 * model code and firmware. DecodeOnlineText finds the section and variant; runLoop then cuts the
 * text into lines and offers each line to the rows in table order. A matching row converts its
 * text, stores the value and cuts the line to what later rows may test. The current line, the
 * remaining text, the date and time flags and the record are shared through TOnlineRun. Where a
 * row allows no fallback, an unreadable value ends the decode and empties the record.
 */
#include "meter/online/online_decoder.h"

#include "meter/online/online_number.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <unordered_map>

namespace meter::online {

namespace {

constexpr auto npos = std::string_view::npos;

std::size_t findCrLf(std::string_view s)
{
    // A CR not followed by LF is stepped over: "A\rB\r\nC" gives 3. A CR as the last character is
    // no line end either.
    std::size_t from = 0;
    while (from < s.size()) {
        const void *cr = std::memchr(s.data() + from, '\r', s.size() - from);
        if (!cr)
            return npos;
        const std::size_t at = static_cast<const char *>(cr) - s.data();
        if (at + 1 < s.size() && s[at + 1] == '\n')
            return at;
        from = at + 1;
    }
    return npos;
}

} // namespace

bool onlineCrLfHasNext(std::string_view rest)
{
    return findCrLf(rest) != npos;
}

void onlineCrLfTake(std::string_view &rest, std::string_view &line)
{
    const std::size_t at = findCrLf(rest);
    if (at == npos) {
        // With no line end left the line is empty and the rest gives up one character, so an
        // unfinished last line is not read, yet a call still moves forward.
        line = {};
        if (!rest.empty())
            rest.remove_prefix(1);
        return;
    }
    line = rest.substr(0, at);
    rest.remove_prefix(at + 2);
}

namespace {

int periodMinutes(int bits)
{
    return bits == 1 ? 30 : bits == 2 ? 60 : 15;
}

bool isDateOrTime(const TOnlineRegisterRec &row)
{
    return row.Syntax == TOnlineSyntax::osDate || row.Syntax == TOnlineSyntax::osTime;
}

// Pairs a demand value with its field of minutes. Other fields give None, which store ignores.
TOnlineField minFieldOf(TOnlineField value)
{
    switch (value) {
    case TOnlineField::PPNVal: return TOnlineField::PPNMin;
    case TOnlineField::PMNVal: return TOnlineField::PMNMin;
    case TOnlineField::QPNVal: return TOnlineField::QPNMin;
    case TOnlineField::QMNVal: return TOnlineField::QMNMin;
    case TOnlineField::Q1NVal: return TOnlineField::Q1NMin;
    case TOnlineField::Q2NVal: return TOnlineField::Q2NMin;
    case TOnlineField::Q3NVal: return TOnlineField::Q3NMin;
    case TOnlineField::Q4NVal: return TOnlineField::Q4NMin;
    default: return TOnlineField::None;
    }
}

} // namespace

// Used for sections that bring no line rule of their own.
const TOnlineLineRule OnlineCrLfLines{onlineCrLfHasNext, onlineCrLfTake, nullptr};

// ----------------------------------------------------------------------------------------------
// Cutting

std::size_t findCode(std::string_view line, std::string_view code)
{
    if (code.empty())
        return 0;
    if (code.size() >= 2 && code.back() == '(') {
        // Every occurrence ends at a "(": look only there.
        std::size_t from = code.size() - 1;
        // Starting at code.size() - 1 keeps start from going below 0. Occurrences all have the
        // same length, so the first matching bracket also marks the first occurrence: "1.8.0(" in
        // "1-1:1.8.0(0012" has its bracket at 9 and starts at 9 + 1 - 6 = 4.
        while (from < line.size()) {
            const void *p = std::memchr(line.data() + from, '(', line.size() - from);
            if (!p)
                return npos;
            const std::size_t at = static_cast<const char *>(p) - line.data();
            const std::size_t start = at + 1 - code.size();
            if (line[at - 1] == code[code.size() - 2] &&
                std::memcmp(line.data() + start, code.data(), code.size() - 1) == 0)
                return start;
            from = at + 1;
        }
        return npos;
    }
    return line.find(code);
}

std::string_view textAfterCode(std::string_view s, std::string_view code)
{
    const std::size_t at = findCode(s, code);
    if (at != npos)
        return s.substr(at + code.size());
    // A missing code counts as standing one place before the text, so size - 1 characters are
    // dropped: for a six-character code the result starts at index 5.
    const std::size_t from = code.empty() ? 0 : code.size() - 1;
    return from <= s.size() ? s.substr(from) : std::string_view{};
}

std::string_view textAfter(std::string_view s, char c)
{
    const std::size_t at = s.find(c);
    // Without c the whole text comes back, while textBefore gives an empty one; valueStart relies
    // on this for separators that may be absent.
    return at == npos ? s : s.substr(at + 1);
}

std::string_view textBefore(std::string_view s, char c)
{
    const std::size_t at = s.find(c);
    return at == npos ? std::string_view{} : s.substr(0, at);
}

std::string_view characters(std::string_view s, int from, int to)
{
    // Positions count from 1 and both ends are included: characters("12:34", 4, 5) gives "34". An
    // end past the text is cut short by substr.
    if (from < 1 || to < from || static_cast<std::size_t>(from) > s.size())
        return {};
    return s.substr(from - 1, to - from + 1);
}

// ----------------------------------------------------------------------------------------------
// Dates

bool encodeDate(int year, int month, int day, double &out)
{
    static constexpr int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > monthDays[month - 1] + (month == 2 && leap ? 1 : 0))
        return false;
    // Days from the civil date (proleptic Gregorian), then from 30 December 1899.
    const int y = year - (month <= 2 ? 1 : 0);
    // The year is counted from March, so the leap day falls at its end and mp runs from 0 (March)
    // to 11 (February); an era is 400 years or 146097 days. For 1 January 2000: y = 1999, era = 4,
    // yoe = 399, mp = 10, doy = 306 and doe = 146037, which makes days 10957 and out 36526.
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int mp = (month + 9) % 12;
    const int doy = (153 * mp + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long days = static_cast<long long>(era) * 146097 + doe - 719468; // since 1970-01-01
    out = static_cast<double>(days + 25569);
    return true;
}

bool encodeTime(int hour, int minute, int second, double &out)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    // A fraction of a day, to be added to the whole days of encodeDate: 06:00:00 gives 21600 /
    // 86400 = 0.25.
    out = (hour * 3600 + minute * 60 + second) / 86400.0;
    return true;
}

// ----------------------------------------------------------------------------------------------
// Conversions and targets

double TOnlineRun::convertDecimal(std::string_view text, TOnlineFallback fallback, TOnlineScale scale,
                                  quint8 unitKind, std::string_view unit) const
{
    const double factor = scale == TOnlineScale::oscUnitFactor ? GetUnitMultiplier(unitKind, unit) : 1.0;
    std::optional<double> v = parseDecimal(text, '.');
    if (!v && fallback != TOnlineFallback::ofNone)
        v = parseDecimal(text, ',');
    // OnlineNotRead lets the decode go on with this one value missing; otherwise abandon ends it
    // and the whole record is lost.
    if (!v) {
        if (fallback == TOnlineFallback::ofRetryCommaThenNaN)
            return OnlineNotRead;
        abandon();
    }
    double x = *v;
    switch (scale) {
    case TOnlineScale::oscNone: break;
    case TOnlineScale::oscUnitFactor: x *= factor; break;
    case TOnlineScale::oscDiv1000: x /= 1000; break;
    // "1500" becomes 1.5, while "1.5" stays as it is.
    case TOnlineScale::oscKiloIfNoPoint:
        // The divisor comes from the raw text: a value written with "," is divided by 1000.
        if (text.find('.') == npos)
            x /= 1000;
        break;
    }
    return x;
}

int TOnlineRun::convertInteger(std::string_view text, TOnlineFallback fallback) const
{
    const std::optional<qint32> v = parseInteger(text);
    if (v)
        return *v;
    if (fallback == TOnlineFallback::ofMinusOne)
        return -1;
    abandon();
}

// Finds the double a target names, or nullptr when the field holds no double or Index lies outside
// its array. U, I, Thd and ThdI count from 1, so Index 1 to 3 selects elements 0 to 2; the other
// arrays count from 0.
double *TOnlineRun::realField(TOnlineTarget t)
{
    const int i = t.Index;
    auto at = [&](double *arr, int size, int base) -> double * {
        const int k = i - base;
        return k >= 0 && k < size ? arr + k : nullptr;
    };
    switch (t.Field) {
    case TOnlineField::DT: return &rec.DT;
    case TOnlineField::P: return at(rec.P, 4, 0);
    case TOnlineField::Q: return at(rec.Q, 4, 0);
    case TOnlineField::S: return at(rec.S, 4, 0);
    case TOnlineField::PPNVal: return &rec.PPNVal;
    case TOnlineField::PMNVal: return &rec.PMNVal;
    case TOnlineField::QPNVal: return &rec.QPNVal;
    case TOnlineField::QMNVal: return &rec.QMNVal;
    case TOnlineField::U: return at(rec.U, 3, 1);
    case TOnlineField::I: return at(rec.I, 3, 1);
    case TOnlineField::Thd: return at(rec.Thd, 3, 1);
    case TOnlineField::ThdI: return at(rec.ThdI, 3, 1);
    case TOnlineField::StatePP: return at(rec.StatePP, 5, 0);
    case TOnlineField::StatePM: return at(rec.StatePM, 5, 0);
    case TOnlineField::StateQP: return at(rec.StateQP, 5, 0);
    case TOnlineField::StateQM: return at(rec.StateQM, 5, 0);
    case TOnlineField::StateQ1: return at(rec.StateQ1, 5, 0);
    case TOnlineField::StateQ2: return at(rec.StateQ2, 5, 0);
    case TOnlineField::StateQ3: return at(rec.StateQ3, 5, 0);
    case TOnlineField::StateQ4: return at(rec.StateQ4, 5, 0);
    // These four are kept in the run, not in the record, for onlineDemandSums to add up.
    case TOnlineField::Q1NVal: return &QNVal[0];
    case TOnlineField::Q2NVal: return &QNVal[1];
    case TOnlineField::Q3NVal: return &QNVal[2];
    case TOnlineField::Q4NVal: return &QNVal[3];
    default: return nullptr;
    }
}

int *TOnlineRun::intField(TOnlineTarget t)
{
    switch (t.Field) {
    case TOnlineField::PPNMin: return &rec.PPNMin;
    case TOnlineField::PMNMin: return &rec.PMNMin;
    case TOnlineField::QPNMin: return &rec.QPNMin;
    case TOnlineField::QMNMin: return &rec.QMNMin;
    case TOnlineField::CzuM: return &rec.CzuM;
    case TOnlineField::CzuP: return &rec.CzuP;
    case TOnlineField::Q1NMin: return &QNMin[0];
    case TOnlineField::Q2NMin: return &QNMin[1];
    case TOnlineField::Q3NMin: return &QNMin[2];
    case TOnlineField::Q4NMin: return &QNMin[3];
    default: return nullptr;
    }
}

// A target that is neither a double nor an int field is dropped without notice. An int field loses
// the fraction: 15.9 is stored as 15. With Add the value goes on top of what is already there.
void TOnlineRun::store(TOnlineTarget t, double value)
{
    if (double *f = realField(t)) {
        *f = t.Add ? *f + value : value;
    } else if (int *n = intField(t)) {
        const int v = static_cast<int>(value);
        *n = t.Add ? *n + v : v;
    }
}

// ----------------------------------------------------------------------------------------------
// The line loop and the rows

std::string_view TOnlineRun::takeLine()
{
    lines->Take(rest, line);
    return line;
}

void TOnlineRun::appendToRest(std::string_view tail)
{
    // One append per run: rest and line can be views into appendedRest, and growing it again could
    // move the text under them.
    if (!appendedRest.empty())
        return;
    appendedRest.reserve(rest.size() + tail.size());
    appendedRest.append(rest).append(tail);
    rest = appendedRest;
}

// Takes a line, lets the rule's hooks adjust it, offers it to the rows, then asks whether another
// follows. The first round comes before any test, so a text without a line end still gets one
// pass, with an empty line under the CR LF rule.
void TOnlineRun::runLoop(std::span<const TOnlineRegisterRec> rows, const TOnlineRowIndex *index)
{
    const bool indexed = index && index->indexed();
    // Lines cut at CR LF: the end of the next line, found when testing for it, is not searched
    // for again when the line is taken.
    const bool crLf = lines->HasNext == onlineCrLfHasNext && lines->Take == onlineCrLfTake;
    std::size_t next = npos;
    for (;;) {
        if (next != npos) {
            line = rest.substr(0, next);
            rest.remove_prefix(next + 2);
        } else {
            lines->Take(rest, line);
        }
        if (lines->AfterTake)
            lines->AfterTake(*this);
        if (lines->Prepare)
            lines->Prepare(line);
        if (indexed)
            tryIndexedRows(rows, *index);
        else
            tryRows(rows);
        if (crLf) {
            // Searched after the rows have run, because a row may have taken a line or appended
            // text, and an offset found earlier would then be wrong.
            next = findCrLf(rest);
            if (next == npos)
                break;
        } else if (!lines->HasNext(rest)) {
            break;
        }
    }
}

bool TOnlineRun::dateTimeRowSkipped(const TOnlineRegisterRec &row, bool dateTimeOpen) const
{
    // dateTimeOpen is fixed before the line's first row, so the flags are tested again here: an
    // earlier row on the same line may have just set one.
    return isDateOrTime(row) && (!dateTimeOpen || (row.Syntax == TOnlineSyntax::osDate ? hasDate : hasTime));
}

void TOnlineRun::fire(const TOnlineRegisterRec &row, std::size_t at)
{
    // An Action hook replaces act, so storing values and cutting the line are then up to the hook;
    // After runs in both cases.
    if (row.Hooks && row.Hooks->Action)
        row.Hooks->Action(*this, row, at);
    else
        act(row, at);
    if (row.Hooks && row.Hooks->After)
        row.Hooks->After(*this, row);
}

// Does what tryRows does, but visits just the rows the index names for this line. The lowest bit
// is taken first, so rows still run in table order, which matters because each may cut the line
// for those after it. A candidate is not yet a match, since several codes can share a slot, so
// match still decides.
void TOnlineRun::tryIndexedRows(std::span<const TOnlineRegisterRec> rows, const TOnlineRowIndex &index)
{
    if (line.empty())
        return;
    const bool dateTimeOpen = !(hasDate && hasTime);
    TOnlineRowIndex::Rows candidates = index.candidates(line);
    for (int word = 0; word < 2; ++word) {
        while (candidates.bits[word]) {
            const int k = word * 64 + std::countr_zero(candidates.bits[word]);
            candidates.bits[word] &= candidates.bits[word] - 1;
            const TOnlineRegisterRec &row = rows[static_cast<std::size_t>(k)];
            if (dateTimeRowSkipped(row, dateTimeOpen))
                continue;
            const std::size_t at = match(row);
            if (at == npos)
                continue;
            const std::string_view before = line;
            fire(row, at);
            if (line.empty())
                return;
            if (line.data() != before.data() || line.size() != before.size()) {
                // The rows after this one test what the row left of the line.
                const TOnlineRowIndex::Rows again = index.candidates(line);
                for (int w = 0; w < 2; ++w) {
                    const int from = k + 1 - w * 64;
                    // Keeps the rows after k. For k = 70, word 0 has from = 71 and keeps nothing,
                    // while word 1 has from = 7 and keeps rows 71 onward. The outer cases are
                    // separate because shifting by 64 or more, or by a negative amount, is
                    // undefined.
                    const quint64 keep = from <= 0 ? ~quint64{0} : from >= 64 ? 0 : ~quint64{0} << from;
                    candidates.bits[w] = again.bits[w] & keep;
                }
            }
        }
    }
}

void TOnlineRun::tryRows(std::span<const TOnlineRegisterRec> rows)
{
    // The date and time rows are tried while the readout's date or time is missing; each is set
    // once (a date or time line met again adds nothing more). A time of exactly 00:00:00 leaves
    // the time missing, so a later time line still counts.
    const bool dateTimeOpen = !(hasDate && hasTime);
    for (const TOnlineRegisterRec &row : rows) {
        if (line.empty())
            return;
        if (dateTimeRowSkipped(row, dateTimeOpen))
            continue;
        const std::size_t at = match(row);
        if (at == npos)
            continue;
        fire(row, at);
    }
}

// ----------------------------------------------------------------------------------------------
// The row index

namespace {

// The last min(length, 8) characters of `s` up to `end` (exclusive), the first of them in the
// lowest byte.
quint64 codeKey(const char *s, std::size_t end, std::size_t length)
{
    const std::size_t k = std::min<std::size_t>(length, 8);
    quint64 key = 0;
    // For s = "0(" the key is 0x2830, with "0" in the lowest byte. The caller must make sure that
    // length characters stand before end.
    for (std::size_t i = 0; i < k; ++i)
        key |= quint64{static_cast<unsigned char>(s[end - k + i])} << (8 * i);
    return key;
}

bool indexable(const TOnlineRegisterRec &row)
{
    // Every match kind needs the code somewhere in the line, so a code ending in "(" can be looked
    // up at the line's brackets. Its length must fit the quint8 in m_lengths; rows that fail this
    // test go into m_always.
    return !row.Code.empty() && row.Code.size() <= 255 && row.Code.back() == '(';
}

} // namespace

std::size_t TOnlineRowIndex::slotOf(quint64 key, std::size_t length) const
{
    // The length is mixed into the top byte so that codes with the same last eight characters but
    // different lengths tend to land apart. The multiplication spreads the key into the high bits,
    // and the shift keeps as many of them as the slot count needs.
    return static_cast<std::size_t>(((key ^ (quint64{length} << 56)) * 0x9E3779B97F4A7C15ull) >> m_shift);
}

TOnlineRowIndex::TOnlineRowIndex(std::span<const TOnlineRegisterRec> rows)
{
    // Rows holds two 64-bit words, hence the limit of 128. An early return leaves the index
    // unused, and runLoop then tries the rows one by one.
    if (rows.size() > 128)
        return;
    for (const TOnlineRegisterRec &row : rows) {
        if (!indexable(row))
            continue;
        const auto length = static_cast<quint8>(row.Code.size());
        if (std::find(m_lengths, m_lengths + m_lengthCount, length) != m_lengths + m_lengthCount)
            continue;
        if (m_lengthCount == static_cast<int>(std::size(m_lengths)))
            return; // too many lengths: not indexed
        m_lengths[m_lengthCount++] = length;
    }
    // candidates stops at the first length that does not fit, which needs ascending order.
    std::sort(m_lengths, m_lengths + m_lengthCount);
    std::size_t size = 64;
    m_shift = 58;
    // Keeps size equal to 2^(64 - m_shift) while making room for at least eight slots per row: 20
    // rows need 160, so size goes 64, 128, 256 and m_shift 58, 57, 56.
    while (size < rows.size() * 8) {
        size *= 2;
        --m_shift;
    }
    m_slots.resize(size);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const TOnlineRegisterRec &row = rows[k];
        TOnlineRowIndex::Rows &to =
            indexable(row)
                ? m_slots[slotOf(codeKey(row.Code.data(), row.Code.size(), row.Code.size()), row.Code.size())]
                      .rows
                : m_always;
        // Row 70 is bit 6 of word 1. Rows whose codes share a slot are collected in the same
        // words.
        to.bits[k / 64] |= quint64{1} << (k % 64);
    }
    m_indexed = true;
}

// Collects the rows whose code could end at one of the line's brackets, plus those that cannot be
// indexed. The set may hold rows that do not match, but must not miss one that does, or its value
// would be lost silently.
TOnlineRowIndex::Rows TOnlineRowIndex::candidates(std::string_view line) const
{
    Rows out = m_always;
    const char *const data = line.data();
    std::size_t from = 0;
    while (from < line.size()) {
        const void *p = std::memchr(data + from, '(', line.size() - from);
        if (!p)
            break;
        const std::size_t at = static_cast<const char *>(p) - data;
        const std::size_t end = at + 1; // a code ending here spans [end - length, end)
        for (int i = 0; i < m_lengthCount && m_lengths[i] <= end; ++i) {
            const std::size_t length = m_lengths[i];
            const Slot &slot = m_slots[slotOf(codeKey(data, end, length), length)];
            out.bits[0] |= slot.rows.bits[0];
            out.bits[1] |= slot.rows.bits[1];
        }
        from = end;
    }
    return out;
}

const TOnlineRowIndex *onlineRowIndex(std::span<const TOnlineRegisterRec> rows)
{
    // Built once, on the first call. The key is the address of a variant's first row, so variants
    // sharing an array share an index, and rows from elsewhere give nullptr and with it the plain
    // loop.
    static const auto indexes = [] {
        std::unordered_map<const TOnlineRegisterRec *, TOnlineRowIndex> all;
        for (const TOnlineSection &s : onlineSections())
            for (const TOnlineVariant &v : s.Variants)
                all.try_emplace(v.Rows.data(), v.Rows);
        return all;
    }();
    const auto it = indexes.find(rows.data());
    if (it == indexes.end() || !it->second.indexed())
        return nullptr;
    return &it->second;
}

// Gives the same position as findCode, but notes the line's brackets once, so that the rows tried
// on one line need not each search for them. The notes belong to one view: when a row cuts the
// line, its address or length changes and they are taken afresh.
std::size_t TOnlineRun::findInLine(std::string_view code)
{
    if (code.size() < 2 || code.back() != '(')
        return findCode(line, code);
    if (line.data() != m_parenLine.data() || line.size() != m_parenLine.size()) {
        m_parenLine = line;
        m_parenCount = 0;
        if (line.size() > 0xFFFF) {
            m_parenCount = -1;
        } else {
            for (std::size_t at = line.find('('); at != npos; at = line.find('(', at + 1)) {
                // A ninth bracket does not fit, and a line beyond 0xFFFF characters would overflow
                // the quint16 positions; both set the count to -1, which sends the search to
                // findCode.
                if (m_parenCount == 8) {
                    m_parenCount = -1;
                    break;
                }
                m_parens[m_parenCount++] = static_cast<quint16>(at);
            }
        }
    }
    if (m_parenCount < 0)
        return findCode(line, code);
    const std::size_t len = code.size();
    for (int k = 0; k < m_parenCount; ++k) {
        const std::size_t at = m_parens[k];
        if (at + 1 < len)
            continue;
        const std::size_t start = at + 1 - len;
        if (line[at - 1] == code[len - 2] && line[start] == code[0] &&
            std::memcmp(line.data() + start, code.data(), len - 1) == 0)
            return start;
    }
    return npos;
}

std::size_t TOnlineRun::match(const TOnlineRegisterRec &row)
{
    const std::string_view code = row.Code;
    switch (row.Match) {
    case TOnlineMatch::omAnywhere: return findInLine(code);
    case TOnlineMatch::omAt1: return line.starts_with(code) ? 0 : npos;
    // The two places decide whether the row matches; the position returned is that of the code's
    // first occurrence in the line.
    case TOnlineMatch::omAt1Or4:
        if ((line.size() >= 3 && line.substr(3).starts_with(code)) || line.starts_with(code))
            return findInLine(code);
        return npos;
    case TOnlineMatch::omColonOrSTX: {
        const std::size_t at = findCode(line, code);
        if (at == npos)
            return npos;
        // One occurrence after ":" or STX is enough, but the result stays the first occurrence:
        // "1.8.0(" in "21.8.0(5):1.8.0(7" is accepted for the one at 10 and gives 1.
        for (std::size_t from = at; from < line.size();) {
            const std::size_t p = findCode(line.substr(from), code);
            if (p == npos)
                break;
            const std::size_t q = from + p;
            if (q > 0 && (line[q - 1] == ':' || line[q - 1] == '\x02'))
                return at;
            from = q + 1;
        }
        return npos;
    }
    }
    return npos;
}

// textAfter returns its whole input when the separator is missing, so the colon and semicolon
// forms fall back to the text they searched. AfterColonOfLine searches from the start of the line
// and can land before the code; FromCodeStart counts Skip from the code's first character.
std::string_view TOnlineRun::valueStart(const TOnlineRegisterRec &row, std::size_t codePos) const
{
    const std::string_view after = line.substr(codePos + row.Code.size());
    switch (row.Start) {
    case TOnlineStart::AfterCode: return after;
    case TOnlineStart::AfterColonInRest: return textAfter(after, ':');
    case TOnlineStart::AfterColonOfLine: return textAfter(line, ':');
    case TOnlineStart::AfterSemicolonIfAny: return textAfter(after, ';');
    case TOnlineStart::FromCodeStart: {
        const std::size_t from = codePos + row.Skip;
        return from <= line.size() ? line.substr(from) : std::string_view{};
    }
    }
    return after;
}

// Reads one element per terminator and target, moving past a ";" between them: with terminators
// "**", "1.5*kW;2.5*kW)" gives 1.5 and 2.5. Where no further ";" follows, the same text is cut
// again. The last element's raw text is returned so that act can leave it as the line.
std::string_view TOnlineRun::runList(const TOnlineRegisterRec &row, std::string_view listText,
                                     bool demandMins, int demandMin)
{
    std::string_view cur = listText;
    std::string_view last;
    for (std::size_t e = 0; e < row.Terminator.size() && e < row.Target.size(); ++e) {
        if (e > 0) {
            const std::size_t semi = cur.find(';');
            if (semi != npos)
                cur.remove_prefix(semi + 1);
        }
        const std::string_view element = textBefore(cur, row.Terminator[e]);
        last = element;
        const TOnlineTarget target = row.Target[e];
        if (target.Field == TOnlineField::PassedOver)
            continue;
        const double v = convertDecimal(element, row.Fallback, row.Scale, row.UnitKind);
        // The hook can refuse the store, but it is asked after the conversion, so an unreadable
        // element can abandon the decode even then.
        if (row.Hooks && row.Hooks->StoreElement && !row.Hooks->StoreElement(*this, row, static_cast<int>(e)))
            continue;
        store(target, v);
        if (demandMins)
            store({minFieldOf(target.Field), 0, false}, demandMin);
    }
    return last;
}

namespace {

// Cuts a value (and, for rows with a unit factor, its unit) from the text where it starts: to "*"
// when a unit follows, else to ")" or the row's first terminator.
std::string_view cutValue(const TOnlineRegisterRec &row, std::string_view start, std::string_view &unit)
{
    if (row.Scale != TOnlineScale::oscUnitFactor)
        return textBefore(start, row.Terminator.empty() ? ')' : row.Terminator.front());
    // "123.4*kWh)" gives the value "123.4" and the unit "kWh"; without a "*" the unit stays empty.
    if (start.find('*') == npos)
        return textBefore(start, ')');
    unit = textBefore(textAfter(start, '*'), ')');
    return textBefore(start, '*');
}

} // namespace

// Carries out one matched row by its syntax: cut the text, convert it, store it, then set line to
// what the following rows will test. That remainder matters as much as the value, since it decides
// which later rows can still match on this line.
void TOnlineRun::act(const TOnlineRegisterRec &row, std::size_t codePos)
{
    const std::string_view after = line.substr(codePos + row.Code.size());
    const TOnlineRemainder rem = row.Remainder;
    // Cuts the line to the text after the code or to the value text the row cut last.
    auto finish = [&](std::string_view valueText) {
        line = rem == TOnlineRemainder::AfterCode ? after : valueText;
    };
    switch (row.Syntax) {
    case TOnlineSyntax::osSingle: {
        std::string_view unit;
        const std::string_view value = cutValue(row, valueStart(row, codePos), unit);
        const double v = convertDecimal(value, row.Fallback, row.Scale, row.UnitKind, unit);
        for (const TOnlineTarget &t : row.Target)
            if (t.Field != TOnlineField::None && t.Field != TOnlineField::PassedOver)
                store(t, v);
        const bool toStar = row.Scale != TOnlineScale::oscUnitFactor && row.Terminator == "*";
        // By default a value ended by "*" leaves everything after the code, so later rows can
        // still read the rest of the line; other single values leave just their own text.
        if (rem == TOnlineRemainder::Default)
            line = toStar ? after : value;
        else
            finish(value);
        return;
    }
    case TOnlineSyntax::osTrimFrom3: {
        // The bracket's text up to its ")", from its third character.
        std::string_view value = characters(textBefore(after, ')'), 3, INT_MAX / 2);
        // "AB 12.5 )" comes down to "12.5".
        while (!value.empty() && static_cast<unsigned char>(value.front()) <= ' ')
            value.remove_prefix(1);
        while (!value.empty() && static_cast<unsigned char>(value.back()) <= ' ')
            value.remove_suffix(1);
        const double v = convertDecimal(value, row.Fallback, row.Scale, row.UnitKind);
        store(row.Target[0], v);
        finish(value);
        return;
    }
    case TOnlineSyntax::osList: {
        const std::string_view last = runList(row, valueStart(row, codePos));
        finish(last);
        return;
    }
    case TOnlineSyntax::osDemandList: {
        // runList stores this integer in the minutes field of each demand it reads.
        const int n = convertInteger(characters(after, 1, row.Width), TOnlineFallback::ofNone);
        const std::string_view last = runList(row, valueStart(row, codePos), true, n);
        finish(last);
        return;
    }
    case TOnlineSyntax::osDemand: {
        const std::string_view value = textBefore(after, '*');
        const double v = convertDecimal(value, row.Fallback, row.Scale, row.UnitKind);
        // "0.123*kW)(15)" gives 0.123 and 15, and by default leaves "15)" as the line.
        const std::string_view second = textAfter(after, '(');
        const int n = convertInteger(textBefore(second, ')'), TOnlineFallback::ofNone);
        store(row.Target[0], v);
        store(row.Target[1], n);
        line = rem == TOnlineRemainder::Default ? second : rem == TOnlineRemainder::AfterCode ? after : value;
        return;
    }
    case TOnlineSyntax::osDemandIntFirst: {
        // The same pair in the other order, as in "15)(0.123*kW)"; RowIntegerMinusOne lets an
        // unreadable integer through as -1.
        const int n = convertInteger(textBefore(after, ')'), (row.Flags & RowIntegerMinusOne)
                                                                 ? TOnlineFallback::ofMinusOne
                                                                 : TOnlineFallback::ofNone);
        std::string_view unit;
        const std::string_view value = cutValue(row, textAfter(after, '('), unit);
        const double v = convertDecimal(value, row.Fallback, row.Scale, row.UnitKind, unit);
        store(row.Target[0], v);
        store(row.Target[1], n);
        finish(value);
        return;
    }
    case TOnlineSyntax::osImportExport: actImportExport(row, after); return;
    case TOnlineSyntax::osHexFlags: actHexFlags(row, after); return;
    case TOnlineSyntax::osInteger: {
        const std::string_view text = row.Width ? characters(after, 1, row.Width) : textBefore(after, ')');
        store(row.Target[0], convertInteger(text, row.Fallback));
        // Here the default leaves the text after the code, not the digits read.
        finish(rem == TOnlineRemainder::ValueText ? text : after);
        return;
    }
    case TOnlineSyntax::osDate:
    case TOnlineSyntax::osTime: actDateTime(row, after); return;
    case TOnlineSyntax::osPeriodDigit:
        // Read by the section's own Action hook.
        return;
    }
}

void TOnlineRun::actImportExport(const TOnlineRegisterRec &row, std::string_view after)
{
    const bool convert = row.Target[0].Field != TOnlineField::PassedOver;
    const std::string_view importText = textBefore(after, '*');
    const double imp = convert ? convertDecimal(importText, row.Fallback) : 0;
    // The export value stands on the next line, which is consumed even when the target is passed
    // over; otherwise the rows would meet it as a line of its own.
    const std::string_view exportLine = takeLine();
    const std::string_view exportText = textBefore(textAfterCode(exportLine, row.ExportCode), '*');
    if (convert) {
        const double exp = convertDecimal(exportText, row.Fallback);
        if (double *f = realField(row.Target[0])) {
            // Import is stored as positive, export as negative: import 0 and export 2.5 give -2.5.
            // If both are above 0 import wins, unless they are equal, which gives 0.
            if (imp > 0)
                *f = imp;
            else if (exp > 0)
                *f = -exp;
            if (imp == exp)
                *f = 0;
        }
    }
    line = exportText;
}

void TOnlineRun::actHexFlags(const TOnlineRegisterRec &row, std::string_view after)
{
    char buf[16] = {'$'};
    const std::string_view digits = characters(after, 1, row.Width);
    // The "$" takes one place in buf, so at most 15 digits are copied.
    const std::size_t len = std::min<std::size_t>(digits.size(), sizeof buf - 1);
    if (len)
        std::memcpy(buf + 1, digits.data(), len);
    const int n = convertInteger(std::string_view(buf, len + 1), TOnlineFallback::ofNone);
    if (row.Form == TOnlineForm::FlagsHighBits) {
        // The top two of 16 bits choose 15, 30 or 60. With both set CzuM keeps its value, and CzuP
        // copies whatever CzuM then holds.
        switch (n & 0xC000) {
        case 0x0000: rec.CzuM = 15; break;
        case 0x4000: rec.CzuM = 30; break;
        case 0x8000: rec.CzuM = 60; break;
        default: break;
        }
        rec.CzuP = rec.CzuM;
    } else {
        // n = 6 is binary 0110: the low pair, 2, gives 60 and the next pair, 1, gives 30.
        store(row.Target[0], periodMinutes(n & 3));
        store(row.Target[1], periodMinutes((n >> 2) & 3));
    }
    line = after;
}
void TOnlineRun::actDateTime(const TOnlineRegisterRec &row, std::string_view after)
{
    auto field = [&](int from, int to) { return convertInteger(characters(after, from, to)); };
    double part = 0;
    bool ok = false;
    switch (row.Form) {
    case TOnlineForm::DayMonthYear4: ok = encodeDate(field(7, 10), field(4, 5), field(1, 2), part); break;
    case TOnlineForm::DayMonthYear2:
    case TOnlineForm::YearMonthDay2: {
        const bool dmy = row.Form == TOnlineForm::DayMonthYear2;
        const int day = dmy ? field(1, 2) : field(7, 8);
        const int month = field(4, 5);
        const int yy = dmy ? field(7, 8) : field(1, 2);
        // Two-digit years above 85 belong to the 1900s: 86 gives 1986 and 85 gives 2085.
        ok = encodeDate(yy > 85 ? 1900 + yy : 2000 + yy, month, day, part);
        break;
    }
    case TOnlineForm::YearMonthDay2At2: {
        const int yy = field(2, 3);
        ok = encodeDate(yy > 85 ? 1900 + yy : 2000 + yy, field(4, 5), field(6, 7), part);
        break;
    }
    case TOnlineForm::HourMinSec: ok = encodeTime(field(1, 2), field(4, 5), field(7, 8), part); break;
    case TOnlineForm::HourMinSecAt2: ok = encodeTime(field(2, 3), field(4, 5), field(6, 7), part); break;
    default: break;
    }
    if (!ok)
        abandon();
    // Date and time are added separately, in whichever order they arrive; hasDate and hasTime then
    // keep a repeated line from being added again.
    rec.DT += part;
    if (row.Syntax == TOnlineSyntax::osDate)
        hasDate = true;
    else if (part != 0)
        hasTime = true;
    line = after;
}

// ----------------------------------------------------------------------------------------------
// After the loop

void onlineQuadrantSums(TOnlineRun &run)
{
    TOnlineRec &r = run.rec;
    auto sum = [](double &target, double a, double b) {
        // A target already read is kept, and one missing quadrant counts as 0: StateQ1 = 12.5 with
        // StateQ2 not read gives StateQP = 12.5. With both missing the target stays NaN.
        if (!std::isnan(target) || (std::isnan(a) && std::isnan(b)))
            return;
        target = 0;
        if (!std::isnan(a))
            target += a;
        if (!std::isnan(b))
            target += b;
    };
    for (int i = 0; i < 5; ++i) {
        sum(r.StateQP[i], r.StateQ1[i], r.StateQ2[i]);
        sum(r.StateQM[i], r.StateQ3[i], r.StateQ4[i]);
    }
}

// Fills the QP demand from the first two quadrants and the QM demand from the last two where the
// readout gave none. -1 marks minutes not read and NaN a value not read, and the two are filled
// independently. The minutes come from the first of the pair that has them.
void onlineDemandSums(TOnlineRun &run)
{
    TOnlineRec &r = run.rec;
    auto sum = [&](int &min, double &val, int a, int b) {
        if (min == -1 && (run.QNMin[a] != -1 || run.QNMin[b] != -1))
            min = run.QNMin[a] > -1 ? run.QNMin[a] : run.QNMin[b];
        if (std::isnan(val) && (!std::isnan(run.QNVal[a]) || !std::isnan(run.QNVal[b]))) {
            val = 0;
            if (!std::isnan(run.QNVal[a]))
                val += run.QNVal[a];
            if (!std::isnan(run.QNVal[b]))
                val += run.QNVal[b];
        }
    };
    sum(r.QPNMin, r.QPNVal, 0, 1);
    sum(r.QMNMin, r.QMNVal, 2, 3);
}

// ----------------------------------------------------------------------------------------------
// The call

const TOnlineSection *findOnlineSection(QByteArrayView typek)
{
    const std::string_view code(typek.data(), static_cast<std::size_t>(typek.size()));
    // An empty code matches no section; otherwise the first section listing the exact code is
    // taken.
    for (const TOnlineSection &s : onlineSections())
        for (const std::string_view c : s.Codes)
            if (!c.empty() && c == code)
                return &s;
    return nullptr;
}

// Runs one decode from start to end. A model without a section gives a record that holds just the
// meter number, cut to 20 characters.
OnlineDecodeResult DecodeOnlineText(const OnlineDecodeInput &input)
{
    OnlineDecodeResult result;
    TOnlineRun run;
    try {
        run.rec.Meter_Num = input.meterNumber.left(20);
        run.mrvSoft = input.mrvSoft;
        run.softByte = input.softByte;
        const TOnlineSection *section = findOnlineSection(input.typek);
        if (section) {
            result.section = section->No;
            run.firmware = section->Firmware == TOnlineFirmware::MRVSoft    ? input.mrvSoft
                           : section->Firmware == TOnlineFirmware::SoftByte ? input.softByte
                                                                            : 0;
            run.lines = section->Lines ? section->Lines : &OnlineCrLfLines;
            // rest views input.text without copying it, so that text must outlive the run.
            run.rest = std::string_view(input.text.data(), static_cast<std::size_t>(input.text.size()));
            // The first variant whose inclusive range holds the firmware is used and no other; a
            // section without a firmware source takes its first variant.
            for (const TOnlineVariant &v : section->Variants) {
                if (section->Firmware != TOnlineFirmware::None &&
                    (run.firmware < v.SoftFrom || run.firmware > v.SoftTo))
                    continue;
                run.runLoop(v.Rows, input.everyRow ? nullptr : onlineRowIndex(v.Rows));
                break;
            }
            // Runs once all lines are read, and also when no variant fitted the firmware.
            if (section->After)
                section->After(run);
        }
    } catch (const OnlineAbandon &) {
        result.abandoned = true;
        // The half-filled record is replaced, so values stored before the failure do not reach the
        // caller, nor does the meter number; the section number in result stays.
        run.rec = TOnlineRec{};
    }
    result.record = run.rec;
    return result;
}

} // namespace meter::online
