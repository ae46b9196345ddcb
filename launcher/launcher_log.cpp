/*
 * Ties the shared daily log to the launcher's own file name and line tag.
 */
#include "launcher_log.h"

#include "platform/base_folder.h"
#include "platform/daily_log.h"

#include <QDir>

namespace launcher {

QString launcherLogPath(const QDate &day)
{
    // QDir takes an empty path as the current directory, so an empty folder is returned as an
    // empty path.
    const QString folder = platform::dailyLogFolder(platform::baseFolder(), day);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("prvb.log.txt"));
}

void writeLauncherLog(const QString &text)
{
    // The name stands without ".txt" here but in full in launcherLogPath: change both together.
    platform::appendDailyLogLine(platform::baseFolder(), QStringLiteral("prvb.log"), QStringLiteral("PRVB"),
                                 text);
}

} // namespace launcher
