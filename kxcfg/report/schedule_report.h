#pragma once

// The report values of the eight schedule entries: eleven for each entry from 344 on, and the
// name of each entry's template from 432 on.
#include <QString>

namespace kxcfg {

struct ScheduleEntry;
class ReportValues;

namespace schedule_report {

constexpr int EntryCount = 8;
constexpr int FirstEntryValue = 344;
constexpr int ValuesPerEntry = 11;
// Index of entry n's template name: TemplateBefore + n.
constexpr int TemplateBefore = 431;

// The values of an entry, from its first.
enum Value : int {
    Active = 0,
    MeterNumber = 1,
    Port = 2,
    FileName = 3,
    AddDateTime = 4,
    Compress = 5,
    FtpAddress = 6,
    FtpPort = 7,
    FtpDir = 8,
    FtpUser = 9,
    FtpPass = 10,
};

// Texts of the text table the values are made of.
constexpr int TextActive = 227;   // "Aktywna"
constexpr int TextInactive = 228; // "Nieaktywna"
constexpr int TextYes = 229;      // "Tak"
constexpr int TextNo = 230;       // "Nie"
constexpr int TextDays = 231;     // "dni"

// The index of value `v` of entry n (1..8).
constexpr int index(int n, Value v)
{
    return FirstEntryValue + ValuesPerEntry * (n - 1) + v;
}
constexpr int templateIndex(int n)
{
    return TemplateBefore + n;
}

static_assert(index(EntryCount, FtpPass) == TemplateBefore,
              "the entries' values end where the template names start");

} // namespace schedule_report

// Fills the report values of entry n (1..8) from its value, the name of the template chosen for
// it (empty: none) and the days of profile chosen with it (-1: none).
void fillScheduleReport(ReportValues &params, int n, const ScheduleEntry &entry, const QString &templateName,
                        int dni);

} // namespace kxcfg
