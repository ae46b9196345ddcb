/*
 * Picks the folder for the program's files, creates it if needed, and builds paths below it.
 */
#include "base_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

QString baseFolder()
{
    QString folder = qEnvironmentVariable("KXSUITE_HOME");
    if (folder.isEmpty()) {
        // Without an application object the path stays empty, which leads to the per-user folder.
        const QString appDir =
            QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
        const QFileInfo info(appDir);
        if (!appDir.isEmpty() && info.isDir() && info.isWritable())
            folder = appDir;
        else
            folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    }
    // A relative KXSUITE_HOME is resolved against the current directory.
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    QDir().mkpath(folder);
    return folder;
}

QString besideProgram(const QString &relative)
{
    return QDir(baseFolder()).filePath(relative);
}

} // namespace platform
