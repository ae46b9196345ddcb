// The report values of a schedule entry, from its value.
#include "kxcfg/report/schedule_report.h"

#include "kxcfg/blocks/schedule_entry.h"
#include "kxcfg/report/report_values.h"

#include <gtest/gtest.h>

using namespace kxcfg;

namespace {

// Fills the report values of one schedule entry and reads them back by number, first for entry 2,
// then for entry 8 in the same ReportValues.
TEST(ScheduleReport, ElevenValuesAnEntryAndItsTemplate)
{
    ScheduleEntry e;
    e.active = false;
    // The blanks around the meter number and after the file name are expected to be gone from the
    // report.
    e.meterNumber = QStringLiteral(" 12345678 ");
    e.port = ScheduleEntry::Port::CurrentLoop;
    e.fileName = QStringLiteral("plik ");
    e.addDateTime = true;
    e.compress = false;
    e.ftpAddress = QStringLiteral("ftp.example");
    e.ftpPort = 2121;
    e.ftpDir = QStringLiteral("/d");
    e.ftpUser = QStringLiteral("u");
    e.ftpPass = QStringLiteral("p");
    ReportValues params;
    // Entry 2 starts at 344 + 11 * (2 - 1) = 355 and ends at 365; its template goes to 431 + 2 =
    // 433.
    fillScheduleReport(params, 2, e, QStringLiteral("emh.scp"), 3);
    const QStringList expected = {"Nieaktywna",  "12345678", "CLO", "plik", "Tak", "Nie",
                                  "ftp.example", "2121",     "/d",  "u",    "p"};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(params[355 + i], expected[i]) << 355 + i;
    EXPECT_EQ(params[433], QStringLiteral("emh.scp 3 dni"));
    // 354 ends entry 1 and 366 begins entry 3, so a fill must not spill into its neighbours.
    EXPECT_TRUE(params[354].isEmpty());
    EXPECT_TRUE(params[366].isEmpty());

    // Entry 8 ends at 431; its template is 439. Without days the template stands alone.
    e.active = true;
    e.port = ScheduleEntry::Port::Rs485;
    e.ftpPort.reset();
    fillScheduleReport(params, 8, e, QStringLiteral("krotki.scp"), -1);
    EXPECT_EQ(params[344 + 77], QStringLiteral("Aktywna"));
    EXPECT_EQ(params[344 + 77 + 2], QStringLiteral("RS485"));
    // A port that is not set gives an empty text, not a 0.
    EXPECT_TRUE(params[344 + 77 + 7].isEmpty());
    EXPECT_EQ(params[431], QStringLiteral("p"));
    EXPECT_EQ(params[439], QStringLiteral("krotki.scp"));
    // With no template the days are not named either.
    fillScheduleReport(params, 8, e, QString(), 3);
    // The fill before left krotki.scp here, so an empty template must overwrite the old value.
    EXPECT_TRUE(params[439].isEmpty());
}

} // namespace
