#include "daily_log.h"

#include <QDir>
#include <QFile>

namespace platform {

QString dailyLogFolder(const QString &base, const QDate &day)
{
    const QString folder = QDir(base).filePath(QStringLiteral("LOGS/%1/%2/%3")
                                                   .arg(day.year())
                                                   .arg(day.month())
                                                   .arg(day.day()));
    if (!QDir().mkpath(folder))
        return {};
    return folder;
}

bool appendToFile(const QString &path, const QByteArray &bytes)
{
    // Logs may hold line traffic and the module's answers: a new one is for its owner only.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    const bool ok = f.write(bytes) == bytes.size();
    f.close();
    return ok;
}

} // namespace platform
