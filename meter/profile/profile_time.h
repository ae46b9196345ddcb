#pragma once

// Times of the profile readouts: whole seconds of the meter's wall clock counted from
// 30 December 1899 00:00 (the origin of TDateTime), with no time zone. Whole seconds keep the
// period arithmetic exact (a TDateTime fraction cannot hold 15 minutes exactly).

#include <QByteArray>
#include <QDate>
#include <QDateTime>

#include <optional>

namespace meter::profile {

using Stamp = qint64;

constexpr Stamp kSecond = 1;
constexpr Stamp kMinute = 60;
constexpr Stamp kHour = 3600;
constexpr Stamp kDay = 86400;

// An invalid date gives 0.
Stamp stampOf(QDate date);
Stamp stampOf(QDate date, int hour, int minute, int second = 0);
// The date and time as shown (the zone is ignored).
Stamp stampOf(const QDateTime &wallClock);
QDate dateOf(Stamp t);
Stamp dayStart(Stamp t);
int secondsOfDay(Stamp t);
// For formatting only: the stamp as a date-time of no zone (UTC is used as "none").
QDateTime toDateTime(Stamp t);
// Formats with a QDateTime pattern ("dd-MM-yyyy hh:mm:ss").
QByteArray formatStamp(Stamp t, const char *pattern);
// "yymmddhhnn".
QByteArray yymmddhhnn(Stamp t);
// "yymmdd".
QByteArray yymmdd(QDate d);

// A date from a two-digit year (2000 + yy), month and day; nothing when it is not a date.
std::optional<QDate> dateFromYMD(int yy, int mm, int dd);
// Seconds of the day from hours, minutes and seconds; nothing when out of range.
std::optional<int> timeFromHMS(int hh, int mm, int ss);

// Averaging periods a meter can have: divisors of an hour.
bool validPeriod(int minutes);

// The start of the period (of `period` minutes) that holds t; seconds are dropped.
Stamp RoundToPeriod(int period, Stamp t);

// Summer time as the meters know it: from the last Sunday of March 02:00 to the last Sunday
// of October 02:00. 2: t is exactly the autumn change; 1: summer time; 0: winter time.
int CheckDSTState(Stamp t);
// Meters keep their profile in standard time: a summer-time moment goes back one hour.
Stamp ToWinterTime(Stamp t);
Stamp springChange(int year);
Stamp autumnChange(int year);

} // namespace meter::profile
