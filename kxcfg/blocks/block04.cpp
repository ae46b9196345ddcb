// Block 04: when the scheduler of a ROr-u (firmware 1.04 and later) is active; and the module's
// date and time (command 0x0B), read after the configuration and set before it is saved.
#include "config_blocks.h"

namespace kxcfg {

namespace {

constexpr quint32 AllMonthDays = (1u << MonthDayCount) - 1;
constexpr quint32 AllWeekDays = (1u << WeekDayCount) - 1;
constexpr quint32 SecondsPerDay = 86400;
constexpr qint64 SecondsPerHour = 3600;
constexpr qint64 SecondsPerMinute = 60;
constexpr int ClockSize = 6;
constexpr int ClockBaseYear = 2000;

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

std::optional<Block04> decodeBlock04(const QByteArray &contents)
{
    BlockReader r(contents, 0);
    if (!r.holds(ConfigBlockSize))
        return std::nullopt;
    Block04 v;
    // Bit 31 names no day, bit 7 no day of the week.
    v.monthDays = r.dword() & AllMonthDays;
    v.weekDays = static_cast<quint8>(r.byte() & AllWeekDays);
    // Whole minutes of the time of day.
    const quint32 start = r.dword() % SecondsPerDay;
    v.startHour = start / SecondsPerHour;
    v.startMinute = start % SecondsPerHour / SecondsPerMinute;
    v.intervalMinutes = r.dword() / SecondsPerMinute;
    return v;
}

QByteArray encodeBlock04(const Block04 &v, BlockProblems *problems)
{
    BlockWriter w(problems);
    if (v.monthDays & ~AllMonthDays)
        w.problem(KX_FIELD(v.monthDays));
    w.dword(v.monthDays & AllMonthDays);
    if (v.weekDays & ~AllWeekDays)
        w.problem(KX_FIELD(v.weekDays));
    w.byte(v.weekDays & AllWeekDays);
    // The start in seconds; a minute that is not a number counts as 0, an hour that is not one
    // gives 0.
    if (v.startMinute < 0)
        w.problem(KX_FIELD(v.startMinute));
    if (v.startHour < 0)
        w.number(-1, 4, KX_FIELD(v.startHour));
    else
        w.number(v.startHour * SecondsPerHour + qMax<qint64>(v.startMinute, 0) * SecondsPerMinute, 4,
                 KX_FIELD(v.startHour));
    w.number(v.intervalMinutes < 0 ? -1 : v.intervalMinutes * SecondsPerMinute, 4,
             KX_FIELD(v.intervalMinutes));
    w.zeros(ConfigBlockSize - int(w.bytes().size()));
    return w.bytes();
}

QString ModuleClock::text() const
{
    return twoDigits(day) + QLatin1Char('-') + twoDigits(month) + QStringLiteral("-20") + twoDigits(year) +
           QLatin1Char(' ') + twoDigits(hour) + QLatin1Char(':') + twoDigits(minute) + QLatin1Char(':') +
           twoDigits(second);
}

QDateTime ModuleClock::dateTime() const
{
    return QDateTime(QDate(ClockBaseYear + year, month, day), QTime(hour, minute, second));
}

ModuleClock moduleClockAt(const QDateTime &local)
{
    const QDate d = local.date();
    const QTime t = local.time();
    return ModuleClock{d.day(),  d.month(),  qBound(0, d.year() - ClockBaseYear, 255),
                       t.hour(), t.minute(), t.second()};
}

std::optional<ModuleClock> decodeModuleClock(const QByteArray &contents)
{
    BlockReader r(contents, 0);
    if (!r.holds(ClockSize))
        return std::nullopt;
    ModuleClock c;
    c.day = r.byte();
    c.month = r.byte();
    c.year = r.byte();
    c.hour = r.byte();
    c.minute = r.byte();
    c.second = r.byte();
    return c;
}

QByteArray encodeModuleClock(const ModuleClock &c, BlockProblems *problems)
{
    BlockWriter w(problems);
    w.number(c.day, 1, KX_FIELD(c.day));
    w.number(c.month, 1, KX_FIELD(c.month));
    w.number(c.year, 1, KX_FIELD(c.year));
    w.number(c.hour, 1, KX_FIELD(c.hour));
    w.number(c.minute, 1, KX_FIELD(c.minute));
    w.number(c.second, 1, KX_FIELD(c.second));
    return w.bytes();
}

} // namespace kxcfg
