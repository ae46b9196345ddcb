/*
 * Keeps the meter's wall clock as whole seconds from one origin and converts such stamps to and
 * from dates, texts and period starts. Day arithmetic goes through floorDiv, so dateOf, dayStart
 * and secondsOfDay agree on both sides of the origin. The summer-time functions compute the change
 * days themselves and ask no time-zone database.
 */
#include "meter/profile/profile_time.h"

#include <QTimeZone>

namespace meter::profile {

namespace {

const qint64 kOriginJulian = QDate(1899, 12, 30).toJulianDay();

// C++ division rounds toward zero, which would put stamps before the origin on the wrong day. Here
// -1 / 86400 gives 0, is lowered to -1, and dateOf yields 29 December 1899.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// The last Sunday of the month at 02:00.
Stamp lastSundayAt2(int year, int month)
{
    QDate d(year, month, QDate(year, month, 1).daysInMonth());
    // 31 October 2023 is a Tuesday (2), so the result is the 29th; a Sunday gives 7 % 7 = 0 and
    // stays.
    d = d.addDays(-(d.dayOfWeek() % 7)); // dayOfWeek: Monday 1 .. Sunday 7
    return stampOf(d, 2, 0);
}

} // namespace

Stamp stampOf(QDate date)
{
    if (!date.isValid())
        return 0; // no date: the origin
    return (date.toJulianDay() - kOriginJulian) * kDay;
}

Stamp stampOf(QDate date, int hour, int minute, int second)
{
    return stampOf(date) + hour * kHour + minute * kMinute + second;
}

Stamp stampOf(const QDateTime &wallClock)
{
    const QTime t = wallClock.time();
    return stampOf(wallClock.date(), t.hour(), t.minute(), t.second());
}

QDate dateOf(Stamp t)
{
    return QDate::fromJulianDay(floorDiv(t, kDay) + kOriginJulian);
}

Stamp dayStart(Stamp t)
{
    return floorDiv(t, kDay) * kDay;
}

int secondsOfDay(Stamp t)
{
    return int(t - dayStart(t));
}

QDateTime toDateTime(Stamp t)
{
    const int s = secondsOfDay(t);
    return QDateTime(dateOf(t), QTime(s / 3600, s / 60 % 60, s % 60), Qt::UTC);
}

QByteArray formatStamp(Stamp t, const char *pattern)
{
    return toDateTime(t).toString(QString::fromLatin1(pattern)).toLatin1();
}

QByteArray yymmddhhnn(Stamp t)
{
    return formatStamp(t, "yyMMddhhmm");
}

QByteArray yymmdd(QDate d)
{
    return d.toString(QStringLiteral("yyMMdd")).toLatin1();
}

std::optional<QDate> dateFromYMD(int yy, int mm, int dd)
{
    if (yy < 0 || yy > 99)
        return std::nullopt;
    const QDate d(2000 + yy, mm, dd);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

std::optional<int> timeFromHMS(int hh, int mm, int ss)
{
    if (hh < 0 || hh > 23 || mm < 0 || mm > 59 || ss < 0 || ss > 59)
        return std::nullopt;
    return hh * 3600 + mm * 60 + ss;
}

bool validPeriod(int minutes)
{
    return minutes >= 1 && minutes <= 60 && 60 % minutes == 0;
}

Stamp RoundToPeriod(int period, Stamp t)
{
    const Stamp day = dayStart(t);
    qint64 m = (t - day) / kMinute;
    // For 10:37:42 and 15 minutes, m is 637 and loses 7, giving 10:30. The test keeps a period of
    // 0 from dividing by zero.
    if (period > 0)
        m -= m % period;
    return day + m * kMinute;
}

Stamp springChange(int year)
{
    return lastSundayAt2(year, 3);
}

Stamp autumnChange(int year)
{
    return lastSundayAt2(year, 10);
}

int CheckDSTState(Stamp t)
{
    const int year = dateOf(t).year();
    const Stamp a = springChange(year);
    const Stamp b = autumnChange(year);
    if (t == b)
        return 2;
    if (t + kSecond >= a && t < b)
        return 1;
    return 0;
}

Stamp ToWinterTime(Stamp t)
{
    // The exact autumn change has state 2, so it is left at 02:00.
    return CheckDSTState(t) == 1 ? t - kHour : t;
}

} // namespace meter::profile
