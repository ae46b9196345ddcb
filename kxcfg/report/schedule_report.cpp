/*
 * Turns one schedule entry into report texts: eleven consecutive values for the entry itself, and
 * its template name in a separate run that holds one index per entry.
 */
#include "schedule_report.h"

#include "report_values.h"

#include "kxcfg/blocks/schedule_entry.h"
#include "kxcfg/blocks/text_table.h"

namespace kxcfg {

using namespace schedule_report;

void fillScheduleReport(ReportValues &params, int n, const ScheduleEntry &e, const QString &templateName,
                        int dni)
{
    // Entry 2's FtpPort, for example, goes to 344 + 11 * 1 + 7 = 362.
    const auto set = [&params, n](Value v, const QString &text) { params.set(index(n, v), text); };
    const auto yesNo = [](bool on) { return GetText(on ? TextYes : TextNo); };
    set(Active, GetText(e.active ? TextActive : TextInactive));
    set(MeterNumber, e.meterNumber.trimmed());
    set(Port, e.port == ScheduleEntry::Port::Rs485 ? QStringLiteral("RS485") : QStringLiteral("CLO"));
    set(FileName, e.fileName.trimmed());
    set(AddDateTime, yesNo(e.addDateTime));
    set(Compress, yesNo(e.compress));
    set(FtpAddress, e.ftpAddress.trimmed());
    set(FtpPort, e.ftpPort ? QString::number(*e.ftpPort) : QString());
    set(FtpDir, e.ftpDir.trimmed());
    set(FtpUser, e.ftpUser.trimmed());
    set(FtpPass, e.ftpPass.trimmed());

    const QString name = templateName.trimmed();
    // The days follow only a name that is not empty and a dni of 0 or more: 30 gives the name, 30
    // and text 231, while -1 gives the name alone.
    params.set(templateIndex(n), name.isEmpty() || dni < 0 ? name
                                                           : name + QLatin1Char(' ') + QString::number(dni) +
                                                                 QLatin1Char(' ') + GetText(TextDays));
}

} // namespace kxcfg
