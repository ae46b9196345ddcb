/*
 * Works out the answers of a meter's load-profile memory for five families without storing a
 * single record. A command enters through reply(), which gets the text from answer() and the
 * family's own function, then counts the question by its kind and applies the faults set for that
 * count. The records are derived anew for each request by stored() from the clock, the gap days
 * and the ring size, and their values follow from the time stamp alone, so the same question about
 * the same record gives the same figures. Time is kept as seconds since the start of 2000 without
 * a zone, and the clock runs on from a base with the platform's ticks. No value as a result means
 * that the command is not one of this memory's; a command it knows but cannot serve gets an error
 * text.
 */
#include "sim/meterprofile/meter_profile_memory.h"

#include "platform/time_source.h"

#include <algorithm>

namespace sim {

namespace {

// Day 0 of the second count. As it falls on a midnight, s / kDaySecs is the day number and s %
// kDaySecs the time of day.
const QDate kEpoch(2000, 1, 1);
constexpr qint64 kDaySecs = 86400;
// Records in one block of the ring. At a period of 15 minutes, with 96 records a day, a block
// covers 35 days.
constexpr int kBlock = 3360;

// Pads to two digits, 7 becoming "07"; a longer number is not cut, so callers reduce a year to its
// last two digits first.
QByteArray two(int v)
{
    return QByteArray::number(v).rightJustified(2, '0');
}

// Flags of the period registers: bit 2 half an hour, bit 3 an hour, both a minute.
QByteArray periodFlags(int minutes)
{
    // The bits are 04 and 08, and 0C is their sum. Every other period gives "00", so 5 and 15
    // minutes cannot be told apart by this register.
    switch (minutes) {
    case 30: return "04";
    case 60: return "08";
    case 1: return "0C";
    default: return "00";
    }
}

// Reads "yymmddhhnn" (with an optional leading "0" when long is set).
std::optional<QDateTime> readStamp10(const QByteArray &text)
{
    // Exactly ten characters are taken; a caller whose stamps have a "0" in front strips it first,
    // as answerLgz() does.
    if (text.size() != 10)
        return std::nullopt;
    // The digits are checked one by one because toInt() would also accept a sign or a leading
    // space within a pair.
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    const int yy = text.mid(0, 2).toInt(), mm = text.mid(2, 2).toInt(), dd = text.mid(4, 2).toInt();
    const int hh = text.mid(6, 2).toInt(), nn = text.mid(8, 2).toInt();
    const QDate d(2000 + yy, mm, dd);
    const QTime t(hh, nn);
    // Refuses dates and times that do not exist: "2402291430" is 29 February 2024, 14:30, but
    // "2302290000" fails, and so does an hour of 24.
    if (!d.isValid() || !t.isValid())
        return std::nullopt;
    return QDateTime(d, t, Qt::UTC);
}

// The text between "prefix" and the closing ")" of a command; nothing when it does not match.
std::optional<QByteArray> argument(const QByteArray &cmd, const char *prefix)
{
    // The prefix includes the opening bracket, so "R5P.01(a;b)" gives "a;b" and "R3P.130()" gives
    // an empty text, which differs from no value. Callers use that to tell "no argument" from
    // "another command".
    if (!cmd.startsWith(prefix) || !cmd.endsWith(')'))
        return std::nullopt;
    const qsizetype len = qsizetype(qstrlen(prefix));
    return cmd.mid(len, cmd.size() - len - 1);
}

} // namespace

MeterProfileMemory::MeterProfileMemory(const Config &config) : m_config(config)
{
    // A divisor of 60 makes the records fall on the same minutes of every hour; anything else
    // would also allow a division by zero in stored().
    if (m_config.periodMinutes < 1 || 60 % m_config.periodMinutes != 0)
        m_config.periodMinutes = 15;
    m_clockBase = secs(m_config.clock);
    m_tickBase = platform::tickCount();
}

// Uses the date and the wall time as written, ignoring the zone, and drops the milliseconds. 00:15
// on 2 January 2000 is 86400 + 900 = 87300.
MeterProfileMemory::Secs MeterProfileMemory::secs(const QDateTime &t)
{
    return kEpoch.daysTo(t.date()) * kDaySecs + t.time().msecsSinceStartOfDay() / 1000;
}

QDateTime MeterProfileMemory::fromSecs(Secs s)
{
    qint64 day = s / kDaySecs, rest = s % kDaySecs;
    // Division rounds toward zero, so times before 2000 leave a negative remainder. -900 first
    // gives day 0 and rest -900, then day -1 and rest 85500, which is 31 December 1999, 23:45.
    if (rest < 0) {
        rest += kDaySecs;
        --day;
    }
    return QDateTime(kEpoch.addDays(day), QTime(0, 0).addSecs(int(rest)), Qt::UTC);
}

// The running clock is the base plus the ticks, in milliseconds, since the base was set; a stopped
// clock is the base itself.
MeterProfileMemory::Secs MeterProfileMemory::now() const
{
    if (m_stopped)
        return m_clockBase;
    return m_clockBase + (platform::tickCount() - m_tickBase) / 1000;
}

QDateTime MeterProfileMemory::clock() const
{
    return fromSecs(now());
}

// Base and tick mark have to change together, or the time that passed before the call would be
// added to the new clock. The start of the records does not move: stored() takes it from the
// configuration.
void MeterProfileMemory::setClock(const QDateTime &clock)
{
    m_clockBase = secs(clock);
    m_tickBase = platform::tickCount();
}

void MeterProfileMemory::stopClock(bool stopped)
{
    // now() has to be read before m_stopped changes. On stopping it freezes the running time; on
    // restarting it returns the frozen one, and the new tick mark keeps the pause from being
    // counted.
    m_clockBase = now();
    m_tickBase = platform::tickCount();
    m_stopped = stopped;
}

void MeterProfileMemory::addGapDay(QDate day)
{
    // Kept as a day number, the same figure stored() gets from a stamp. A record stamped 00:00
    // belongs to the day that begins then, so a gap takes it out along with the rest of that day.
    m_gapDays.insert(kEpoch.daysTo(day));
}

// The older numbering keeps several blocks and Lzqm one; for the others the limit is so high that
// it does not cut anything in practice.
int MeterProfileMemory::ringSize() const
{
    switch (m_config.family) {
    case Family::Older: return m_config.blocks * kBlock;
    case Family::Lzqm: return kBlock;
    default: return 1 << 30;
    }
}

// Returns the stamps oldest first, and callers rely on that order when they count back from the
// end. A clock set to before the first record gives an empty list.
std::vector<MeterProfileMemory::Secs> MeterProfileMemory::stored(Secs at) const
{
    // Begins one period after midnight, spanDays before the configured day: with 40 days and 15
    // minutes the first record is at 00:15 forty days earlier.
    const Secs first = (secs(m_config.clock) / kDaySecs - m_config.spanDays) * kDaySecs + period();
    // Rounds down to the last finished period, 10:07 to 10:00 at 15 minutes. The remainder is
    // taken twice so that it stays positive for times before 2000.
    const Secs newest = at - ((at % period()) + period()) % period();
    std::vector<Secs> out;
    for (Secs s = first; s <= newest; s += period()) {
        if (!m_gapDays.contains(s / kDaySecs))
            out.push_back(s);
    }
    const size_t limit = size_t(ringSize());
    // A full ring overwrites its oldest records, so the surplus goes from the front. Gap days were
    // left out before, hence they take no place in the ring.
    if (out.size() > limit)
        out.erase(out.begin(), out.end() - qsizetype(limit));
    return out;
}

std::vector<QDateTime> MeterProfileMemory::records() const
{
    std::vector<QDateTime> out;
    for (Secs s : stored(now()))
        out.push_back(fromSecs(s));
    return out;
}

QByteArray MeterProfileMemory::values(Secs stamp, int channel) const
{
    // A steady, recognisable consumption: the minutes of the day plus the channel.
    const qint64 minutes = ((stamp % kDaySecs) + kDaySecs) % kDaySecs / 60;
    // At 10:30 channel 1 gives 630 * 10 + 1 = 6301, padded to "006301" and printed as "006.301".
    // The last minute of a day stays at five digits, so the width is constant.
    return QByteArray::number(minutes * 10 + channel).rightJustified(6, '0').insert(3, '.');
}

// The year's last two digits, then the quarter hours since New Year in hexadecimal, or the minutes
// when minuteStamps is set. 2 January 2024, 00:30 is minute 1470, so quarter hour 98: "240062", or
// "24005BE" in minutes. Four and five digits are enough for a leap year.
QByteArray MeterProfileMemory::olderStamp(const QDateTime &t) const
{
    const QDate yearStart(t.date().year(), 1, 1);
    const qint64 minutes =
        qint64(yearStart.daysTo(t.date())) * 1440 + t.time().msecsSinceStartOfDay() / 60000;
    const qint64 count = m_config.minuteStamps ? minutes : minutes / 15;
    return two(t.date().year() % 100) +
           QByteArray::number(count, 16).toUpper().rightJustified(m_config.minuteStamps ? 5 : 4, '0');
}

QByteArray MeterProfileMemory::olderRecord(Secs stamp) const
{
    // A damaged record gets an unreadable stamp of the usual width, so the line keeps its length
    // and the values behind it stay readable.
    const QByteArray s = m_damaged.contains(stamp)
                             ? QByteArray("2#?*X!").leftJustified(m_config.minuteStamps ? 7 : 6, '!')
                             : olderStamp(fromSecs(stamp));
    return "(" + s + ")(" + values(stamp, 1) + ")(" + values(stamp, 2) + ")\r\n";
}

std::optional<QByteArray> MeterProfileMemory::answer(const QByteArray &command)
{
    // Logged before it is answered, so commands the memory does not know are in the list too.
    m_commands << command;
    return answerOf(command);
}

// Separate from answer() so that reply() can fetch a neighbour's text without a second entry in
// the command log.
std::optional<QByteArray> MeterProfileMemory::answerOf(const QByteArray &command)
{
    switch (m_config.family) {
    case Family::Older: return answerOlder(command);
    case Family::Obis: return answerObis(command);
    case Family::Lzqj: return answerLzqj(command);
    case Family::Lzqm: return answerLzqm(command);
    case Family::Lgz: return answerLgz(command);
    }
    return std::nullopt;
}

std::optional<MeterProfileMemory::Asked> MeterProfileMemory::kindOf(const QByteArray &cmd) const
{
    struct Question
    {
        Family family;
        const char *text;
        bool prefix; // the text begins the question
        Asked asked;
    };
    static const Question questions[] = {
        {Family::Older, "R1T()", false, Asked::Clock},
        {Family::Obis, "R1T()", false, Asked::Clock},
        {Family::Obis, "R1L()", false, Asked::MeterNumber},
        {Family::Obis, "R3P.01(", true, Asked::Block},
        {Family::Obis, "R3P.02(", true, Asked::Block},
        {Family::Lzqj, "R1_REG02()", false, Asked::Clock},
        {Family::Lzqj, "R29040(", true, Asked::Block},
        {Family::Lzqm, "R1_REG02()", false, Asked::Clock},
        {Family::Lzqm, "R1_REG84(", true, Asked::Block},
        {Family::Lgz, "R2C001()", false, Asked::Clock},
        {Family::Lgz, "R50.9.1()", false, Asked::Clock},
        {Family::Lgz, "R2D110()", false, Asked::MeterNumber},
        {Family::Lgz, "R5P.01(", true, Asked::Block},
    };
    // The family is compared as well, since families share command texts. A command that matches
    // no row is still answered but is not counted, and no fault can hit it.
    for (const Question &q : questions) {
        if (q.family == m_config.family && (q.prefix ? cmd.startsWith(q.text) : cmd == q.text))
            return q.asked;
    }
    // A block of the older numbering asks more than one record; the search asks one at a time.
    if (m_config.family == Family::Older) {
        if (const auto arg = argument(cmd, "R1QI(")) {
            const QList<QByteArray> parts = arg->split(';');
            bool ok = false;
            // The && order matters: toInt() sets ok before ok is read. A count of "1E" is 30
            // records and so a block; a count of "1" is not counted as one.
            if (parts.size() >= 2 && parts[1].toInt(&ok, 16) > 1 && ok)
                return Asked::Block;
        }
    }
    return std::nullopt;
}

std::optional<MeterProfileMemory::Reply> MeterProfileMemory::reply(const QByteArray &command)
{
    // The answer is made first, so an unknown command leaves the counters alone, while a question
    // answered with an error text counts.
    const std::optional<QByteArray> text = answer(command);
    if (!text)
        return std::nullopt;
    Reply r;
    r.text = *text;
    const auto kind = kindOf(command);
    if (!kind)
        return r;
    // Each kind has its own counter, raised before the comparison so that the first question is
    // number 1. A repeated question raises it again, which lets a fault hit one attempt and spare
    // the next.
    const int n = ++m_asked[int(*kind)];
    // The loop goes on after a match, so faults on the same question combine in the order they
    // were added: two delays of 500 ms add up to 1000, while a later Lost overrides the copies of
    // an earlier Twice.
    for (const AnswerFault &f : m_faults) {
        if (f.asked != *kind || f.nth != n)
            continue;
        switch (f.fault) {
        case Fault::Late: r.laterMs += f.ms; break;
        case Fault::Twice:
            r.copies = 2;
            r.copyAfterMs = f.ms;
            break;
        case Fault::Lost: r.copies = 0; break;
        // Answers a neighbouring question instead, in the form of a proper answer. If there is
        // none to give, the right text stays.
        case Fault::Neighbour:
            if (const auto other = answerOf(neighbour(command, f.shift)))
                r.text = *other;
            break;
        }
    }
    return r;
}

// Rewrites the question rather than the answer, so the false answer is built by the same code as a
// true one. A command it cannot take apart comes back unchanged.
QByteArray MeterProfileMemory::neighbour(const QByteArray &cmd, int shift) const
{
    // A stamp of ten digits (with the "0" in front when long) moved by whole days.
    const auto moveStamp = [shift](const QByteArray &s) {
        // Eleven characters mean a "0" in front, which is taken off for reading and put back:
        // "02402291430" moved by one day is "02403011430".
        const bool zero = s.size() == 11;
        const auto t = readStamp10(zero ? s.mid(1) : s);
        if (!t)
            return s;
        return (zero ? "0" : "") + t->addDays(shift).toString(QStringLiteral("yyMMddhhmm")).toLatin1();
    };
    // No value means that the prefix does not fit and the next one is to be tried. Both bounds
    // move by the same number of days, so the range keeps its length.
    const auto moveRange = [&](const char *prefix) -> std::optional<QByteArray> {
        const auto range = argument(cmd, prefix);
        if (!range)
            return std::nullopt;
        const QList<QByteArray> b = range->split(';');
        if (b.size() != 2)
            return cmd;
        return prefix + moveStamp(b[0]) + ";" + moveStamp(b[1]) + ")";
    };
    for (const char *prefix : {"R3P.01(", "R3P.02(", "R5P.01("})
        if (const auto moved = moveRange(prefix))
            return *moved;
    // The two dates have no time, so "0000" is added for moveStamp() and cut off afterwards:
    // "240301240301" moved back a day is "240229240229".
    if (const auto days = argument(cmd, "R29040(")) {
        if (days->size() != 12)
            return cmd;
        return "R29040(" + moveStamp(days->left(6) + "0000").left(6) +
               moveStamp(days->mid(6) + "0000").left(6) + ")";
    }
    // The number is held within the ring, so the newest record, 3360, has no next one and the
    // question stays as it was.
    if (const auto n = argument(cmd, "R1_REG84("))
        return "R1_REG84(" + QByteArray::number(std::clamp(n->toInt() + shift, 1, kBlock)) + ")";
    if (const auto arg = argument(cmd, "R1QI(")) {
        // The block of as many records as asked next to the one asked, in the same block of the ring.
        QList<QByteArray> parts = arg->split(';');
        const int width = m_config.twoDigitBlock ? 2 : 1;
        if (parts.size() < 2 || parts[0].size() != width + 4)
            return cmd;
        const int count = std::max(parts[1].toInt(nullptr, 16), 1);
        // Moves by a whole block of records: index 3330 with count "1E" goes back to 3300. Forward
        // it would be 3360 and is held at 3330, so that the 30 records still end inside the ring's
        // block.
        const int index = std::clamp(parts[0].mid(width).toInt() + shift * count, 0, kBlock - count);
        parts[0] = parts[0].left(width) + QByteArray::number(index).rightJustified(4, '0');
        return "R1QI(" + parts.join(';') + ")";
    }
    // Registers: the period's answer for the clock, the clock's for the number and the period,
    // the date's for the time.
    static const QList<QPair<QByteArray, QByteArray>> others = {
        {"R1T()", "R1C0()"},          {"R1C0()", "R1T()"},          {"R1L()", "R1T()"},
        {"R1_REG02()", "R1_REG03()"}, {"R1_REG03()", "R1_REG02()"}, {"R2C001()", "R2D110()"},
        {"R50.9.1()", "R50.9.2()"},   {"R2D110()", "R2C001()"},
    };
    for (const auto &o : others)
        if (o.first == cmd)
            return o.second;
    // Without a neighbour the command is returned as it came, and its own answer is given again.
    return cmd;
}

std::optional<QByteArray> MeterProfileMemory::answerOlder(const QByteArray &cmd)
{
    // Read once, so that the time and the date in one answer belong to the same moment even around
    // midnight.
    const QDateTime t = clock();
    if (cmd == "R1T()")
        return "28.(" + t.toString(QStringLiteral("hh:mm:ss")).toLatin1() + ")\r\n29.(" +
               t.toString(QStringLiteral("dd-MM-yy")).toLatin1() + ")\r\n";
    if (cmd == "R1C0()")
        return "110.0(" + periodFlags(m_config.periodMinutes) + ")";
    if (cmd == "R1C1()")
        return "110.1(" + periodFlags(m_config.periodMinutes) + ")";
    if (cmd == "R1C4()")
        return "110.4(" + QByteArray::number(m_config.configWord, 16).toUpper().rightJustified(4, '0') + ")";
    if (cmd == "R1VI()")
        return "27.(" + m_config.version + ")";
    const auto arg = argument(cmd, "R1QI(");
    // Not a command of this memory, so the meter's own registers get their turn. From here on a
    // malformed request is answered with an error text instead.
    if (!arg)
        return std::nullopt;
    // Block, four decimal digits of index, ";" and a hexadecimal count, maybe ";" and a mask.
    const QList<QByteArray> parts = arg->split(';');
    const int blockWidth = m_config.twoDigitBlock ? 2 : 1;
    if (parts.size() < 2 || parts[0].size() != blockWidth + 4)
        return QByteArray("(ERROR)");
    bool okBlock = false, okIndex = false, okCount = false;
    // The number bases differ: the block is hexadecimal, the index decimal and the count
    // hexadecimal again. Further parts, such as a mask, are accepted and not evaluated.
    const int block = parts[0].left(blockWidth).toInt(&okBlock, 16);
    const int index = parts[0].mid(blockWidth).toInt(&okIndex, 10);
    const int count = parts[1].toInt(&okCount, 16);
    if (!okBlock || !okIndex || !okCount || block >= m_config.blocks || index > kBlock - 1 || count < 0)
        return QByteArray("(ERROR)");
    const std::vector<Secs> ring = stored(now());
    // A count of 0 is served as 1, and a request is cut at the end of its block: index 3350 with
    // 30 records gives 10.
    const int n = std::min(std::max(count, 1), kBlock - index);
    QByteArray out;
    if (m_config.with232Line)
        out += "232.0(" + QByteArray::number(int(ring.size())) + ")\r\n";
    // The rows run from older to newer, because a higher index lies closer to the newest record.
    // Index 3300 in block 0 is 59 records back; index 3359 in block 1 is 3360 back.
    for (int i = index; i < index + n; ++i) {
        // Slots counted back from the newest record: block 0 index 3359 is the newest.
        const qint64 back = qint64(block) * kBlock + (kBlock - 1 - i);
        // Slots older than the first record come as zero rows with a stamp of the usual width, so
        // the number of rows is the one asked for.
        if (back >= qint64(ring.size()))
            out +=
                QByteArray("(") + QByteArray(m_config.minuteStamps ? 7 : 6, '0') + ")(000.000)(000.000)\r\n";
        else
            out += olderRecord(ring[ring.size() - 1 - size_t(back)]);
    }
    return out;
}

// Both bounds are inclusive. The result is empty when no record fits, and each caller turns that
// into its own family's error text.
QByteArray MeterProfileMemory::vdewBlock(const char *code, Secs from, Secs to, int periodMinutes,
                                         bool withZero) const
{
    std::vector<Secs> in;
    for (Secs s : stored(now()))
        if (s >= from && s <= to && (s % (Secs(periodMinutes) * 60)) == 0)
            in.push_back(s);
    if (in.empty())
        return {};
    // The head carries the stamp of the first record found, not the bound asked for: a request
    // from 00:00 may start with 00:15. The rows have no stamps of their own, so a reader counts
    // periods on from this one.
    const QByteArray head =
        (withZero ? "0" : "") + fromSecs(in.front()).toString(QStringLiteral("yyMMddhhmm")).toLatin1();
    QByteArray out = QByteArray(code) + "(" + head + ")(00)(" + QByteArray::number(periodMinutes) +
                     ")(2)(1.5)(kW)(2.5)(kvar)\r\n";
    // A damaged record still takes up a row, so the rows after it keep their place in the count of
    // periods.
    for (Secs s : in) {
        if (m_damaged.contains(s))
            out += "(#\x7f#)(###)\r\n";
        else
            out += "(" + values(s, 1) + ")(" + values(s, 2) + ")\r\n";
    }
    return out;
}

std::optional<QByteArray> MeterProfileMemory::answerObis(const QByteArray &cmd)
{
    const QDateTime t = clock();
    if (cmd == "R1T()")
        return "0.9.1(" + t.toString(QStringLiteral("hh:mm:ss")).toLatin1() + ")\r\n0.9.2(" +
               t.toString(QStringLiteral("yy-MM-dd")).toLatin1() + ")\r\n";
    // With periodAsC512 set this test fails and R1C0 falls through to the next one, which answers
    // with the minutes as C.51.2. R1C92 is answered that way in both cases.
    if (cmd == "R1C0()" && !m_config.periodAsC512)
        return "133.0.0(" + periodFlags(m_config.periodMinutes) + ")";
    if (cmd == "R1C92()" || cmd == "R1C0()")
        return "C.51.2(" + QByteArray::number(m_config.periodMinutes) + ")";
    if (cmd == "R1C3()") {
        const int q = m_config.qualityPeriodMinutes;
        return QByteArray("133.0.3(") + (q == 1 ? "3000" : q == 5 ? "2000" : q == 10 ? "1000" : "0000") + ")";
    }
    if (cmd == "R1L()")
        return "C.1.0(" + m_config.meterNumber + ")";
    if (cmd == "R1VI()")
        return "0.6.0(" + m_config.version + ")\r\n0.6.128(01)";
    if (cmd == "R1TP(0)")
        return QByteArray("()");
    if (const auto tab = argument(cmd, "R3TAB(")) {
        if (*tab != "0" && *tab != "1" && *tab != "2")
            return QByteArray("(ERR03)");
        return "0.0.0(" + m_config.meterNumber + ")\r\n1.8.0(001234.5*kWh)\r\nTAB(" + *tab + ")\r\n!\r\n";
    }
    if (const auto legal = argument(cmd, "R3P.130(")) {
        const std::vector<Secs> all = stored(now());
        bool ok = true;
        // ok starts true because an empty argument is not parsed at all: it asks for every record.
        const int n = legal->isEmpty() ? int(all.size()) : legal->toInt(&ok);
        if (!ok || n < 0)
            return QByteArray("(ERR03)");
        // Picks the last n records: with 100 stored and n = 30 it starts at index 70. If n exceeds
        // what is stored, all rows are sent and the head still shows n.
        const size_t from = all.size() > size_t(n) ? all.size() - size_t(n) : 0;
        QByteArray out = "P.130(" + QByteArray::number(n) + ")\r\n";
        for (size_t i = from; i < all.size(); ++i)
            out += "(" + fromSecs(all[i]).toString(QStringLiteral("yyMMddhhmm")).toLatin1() + ")(" +
                   values(all[i], 1) + ")\r\n";
        return out;
    }
    for (const char *code : {"P.01", "P.02"}) {
        // The view compares the characters; comparing code with a literal directly would compare
        // addresses.
        const auto range = argument(cmd, code == QByteArrayView("P.01") ? "R3P.01(" : "R3P.02(");
        if (!range)
            continue;
        if (code == QByteArrayView("P.02") && !m_config.qualityProfile)
            return QByteArray("(ERR03)");
        const QList<QByteArray> bounds = range->split(';');
        const auto from = bounds.size() == 2 ? readStamp10(bounds[0]) : std::nullopt;
        const auto to = bounds.size() == 2 ? readStamp10(bounds[1]) : std::nullopt;
        if (!from || !to)
            return QByteArray("(ERR03)");
        // Each profile has its own period, but both draw on the same stored stamps; vdewBlock()
        // keeps those that fall on a multiple of the period.
        const int per =
            code == QByteArrayView("P.02") ? m_config.qualityPeriodMinutes : m_config.periodMinutes;
        const QByteArray block = vdewBlock(code, secs(*from), secs(*to), per, false);
        return block.isEmpty() ? QByteArray("(ERR03)") : block;
    }
    return std::nullopt;
}

// The registers both EMH families share. They are asked before a family's own commands, and no
// value lets the caller go on with those.
std::optional<QByteArray> MeterProfileMemory::emhRegister(const QByteArray &cmd) const
{
    const QDateTime t = clock();
    if (cmd == "R1_REG02()")
        return "28.(" + t.toString(QStringLiteral("hh:mm:ss")).toLatin1() + ")";
    if (cmd == "R1_REG03()")
        return "29.(" + t.toString(QStringLiteral("dd-MM-yy")).toLatin1() + ")";
    if (cmd == "R1_REG04()")
        return "0.43(" + QByteArray::number(m_config.periodMinutes) + ")";
    if (cmd == "R1_lp()") {
        const int p = m_config.periodMinutes;
        // The period as one digit: 1 for 30 minutes, 2 for 60, 3 for one minute and 0 for any
        // other, so 15 minutes reads "_lp(0)" in the named form.
        return QByteArray(m_config.namedPeriodDigit ? "_lp(" : "(") +
               (p == 30   ? "1"
                : p == 60 ? "2"
                : p == 1  ? "3"
                          : "0") +
               ")";
    }
    return std::nullopt;
}

std::optional<QByteArray> MeterProfileMemory::answerLzqj(const QByteArray &cmd)
{
    if (const auto reg = emhRegister(cmd))
        return reg;
    // The oldest record is at the front of the list and the newest at the back. The answer gives
    // the time before the date, for example "(00:15)(21-01-24)".
    const auto bound = [&](bool oldest) -> QByteArray {
        const std::vector<Secs> all = stored(now());
        if (all.empty())
            return "(ERROR)";
        const QDateTime b = fromSecs(oldest ? all.front() : all.back());
        return (m_config.boundsWithPP ? "P.P(" : "(") + b.toString(QStringLiteral("hh:mm")).toLatin1() +
               ")(" + b.toString(QStringLiteral("dd-MM-yy")).toLatin1() + ")";
    };
    // This argument and the one below are compared as whole texts: they are fixed questions for
    // the two ends of the memory, not a range that is looked up.
    if (cmd == "R29001(980101980101)")
        return bound(true);
    if (cmd == "R29001(500101500101)")
        return bound(false);
    if (const auto days = argument(cmd, "R29040(")) {
        if (days->size() != 12)
            return QByteArray("(ERROR)");
        const auto from = readStamp10(days->left(6) + "0000");
        const auto to = readStamp10(days->mid(6) + "0000");
        if (!from || !to)
            return QByteArray("(ERROR)");
        // The end is the last second of the second day, so "240301240301" covers 00:00 to 23:45 of
        // 1 March, 96 records at 15 minutes. The record at the following midnight belongs to the
        // next day.
        QByteArray block =
            vdewBlock("P.P", secs(*from), secs(*to) + kDaySecs - 1, m_config.periodMinutes, false);
        // Has to come before the cut below, which counts on a head being there.
        if (block.isEmpty())
            return QByteArray("(ERROR)");
        // Stamped with the day alone: "P.P(yymmdd)" for the "P.P(yymmddhhmm)" of the first record.
        if (m_config.dayStamps)
            block.remove(QByteArray("P.P(").size() + 6, 4);
        return block;
    }
    return std::nullopt;
}

std::optional<QByteArray> MeterProfileMemory::answerLzqm(const QByteArray &cmd)
{
    if (const auto reg = emhRegister(cmd))
        return reg;
    const auto arg = argument(cmd, "R1_REG84(");
    if (!arg)
        return std::nullopt;
    bool ok = false;
    const int number = arg->toInt(&ok);
    // A number outside the ring is an error, whereas a slot inside it that holds no record yet is
    // answered with "()".
    if (!ok || number < 1 || number > kBlock)
        return QByteArray("(ERROR)");
    const std::vector<Secs> ring = stored(now());
    const qint64 back = kBlock - number; // 3360 is the newest record
    if (back >= qint64(ring.size()))
        return QByteArray("()");
    // Number 3350 is 10 records before the newest, so it is the eleventh from the end of the list.
    const Secs s = ring[ring.size() - 1 - size_t(back)];
    // Here the whole answer is unreadable, because one question covers one record.
    if (m_damaged.contains(s))
        return QByteArray("(##########)");
    return "(" + fromSecs(s).toString(QStringLiteral("yyMMddhhmm")).toLatin1() + ";" + values(s, 1) + ";" +
           values(s, 2) + ")";
}

std::optional<QByteArray> MeterProfileMemory::answerLgz(const QByteArray &cmd)
{
    const QDateTime t = clock();
    const QByteArray time = "0.9.1(" + t.toString(QStringLiteral("hh:mm:ss")).toLatin1() + ")";
    const QByteArray date = "0.9.2(" + t.toString(QStringLiteral("yyMMdd")).toLatin1() + ")";
    if (cmd == "R50.9.1()")
        return time;
    if (cmd == "R50.9.2()")
        return date;
    // The /LGZ family's clock register: yymmddhhmmss in one value.
    if (cmd == "R2D110()")
        return "D110(" + m_config.meterNumber.rightJustified(11, '0') + ")";
    if (cmd == "R2C001()")
        return "C001(" + t.toString(QStringLiteral("yyMMddhhmmss")).toLatin1() + ")";
    const auto range = argument(cmd, "R5P.01(");
    if (!range)
        return std::nullopt;
    const QList<QByteArray> bounds = range->split(';');
    // The bounds have eleven characters here, a leading one before the ten-digit stamp. The length
    // is checked first, and then the leading character is dropped without being looked at.
    if (bounds.size() != 2 || bounds[0].size() != 11 || bounds[1].size() != 11)
        return QByteArray("(ERROR)");
    const auto from = readStamp10(bounds[0].mid(1));
    const auto to = readStamp10(bounds[1].mid(1));
    if (!from || !to)
        return QByteArray("(ERROR)");
    // The last argument puts the "0" in front of the head's stamp too, so the answer has the same
    // eleven-digit form as the question.
    const QByteArray block = vdewBlock("P.01", secs(*from), secs(*to), m_config.periodMinutes, true);
    return block.isEmpty() ? QByteArray("(ERROR)") : block;
}

} // namespace sim
