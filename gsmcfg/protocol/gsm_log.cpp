/*
 * Both entry points differ only in whose short name picks the file: that name is lowercased, given
 * ".log" and passed with the tag and text to the daily log in the base folder.
 */
#include "gsm_log.h"

#include "kept_write.h"

#include "platform/base_folder.h"
#include "platform/daily_log.h"
#include "platform/dialogs.h"

namespace gsm {

namespace {

void writeLog(const QString &program, const QString &tag, const QString &text)
{
    platform::appendDailyLogLine(platform::baseFolder(), program.toLower() + QStringLiteral(".log"), tag,
                                 text);
}

} // namespace

void writeGsmLog(Build build, const QString &tag, const QString &text)
{
    writeLog(programShortNameOf(build), tag, text);
}

void writeGsmLog(const QString &tag, const QString &text)
{
    writeLog(platform::programShortName(), tag, text);
}

} // namespace gsm
