/*
 * Passes log lines on to the platform's daily log, dropping the two integers; kx.log goes under
 * the program's base folder.
 */
#include "kx_log.h"

#include "platform/base_folder.h"
#include "platform/daily_log.h"

namespace kxcfg {

void WriteLogLine(const QString &base, const QString &name, const QString &tag, int, int, const QString &text)
{
    platform::appendDailyLogLine(base, name, tag, text);
}

void writeKxLog(const QString &tag, const QString &text)
{
    WriteLogLine(platform::baseFolder(), QStringLiteral("kx.log"), tag, 0, 0, text);
}

} // namespace kxcfg
