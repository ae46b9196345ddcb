#include "launcher_log.h"

#include "platform/base_folder.h"
#include "platform/daily_log.h"
#include "platform/time_source.h"

#include <QDateTime>
#include <QDir>

namespace launcher {

QString launcherLogPath(const QDate &day)
{
    const QString folder = platform::dailyLogFolder(platform::baseFolder(), day);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("prvb.log.txt"));
}

void writeLauncherLog(const QString &text)
{
    const QDateTime now = platform::now();
    const QString path = launcherLogPath(now.date());
    if (path.isEmpty())
        return;
    const QString line = now.time().toString(QStringLiteral("hh:mm:ss:zzz")) + QStringLiteral(" : PRVB - ") +
                         text + QStringLiteral("\r\n");
    platform::appendToLog(path, line.toUtf8());
}

} // namespace launcher
