#include "kx_log.h"

#include "platform/base_folder.h"
#include "platform/daily_log.h"
#include "platform/time_source.h"

#include <QDir>

namespace kxcfg {

void WriteLogLine(const QString &base, const QString &name, const QString &tag, int, int, const QString &text)
{
    const QDateTime now = platform::now();
    const QString folder = platform::dailyLogFolder(base, now.date());
    if (folder.isEmpty())
        return;
    const QString line = now.time().toString(QStringLiteral("hh:mm:ss:zzz")) + QStringLiteral(" : ") + tag +
                         QStringLiteral(" - ") + text + QStringLiteral("\r\n");
    platform::appendToLog(QDir(folder).filePath(name + QStringLiteral(".txt")), line.toUtf8());
}

void writeKxLog(const QString &tag, const QString &text)
{
    WriteLogLine(platform::baseFolder(), QStringLiteral("kx.log"), tag, 0, 0, text);
}

} // namespace kxcfg
