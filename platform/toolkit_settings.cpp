#include "toolkit_settings.h"

#include "base_folder.h"
#include "file_read.h"
#include "message_text.h"
#include "save_file.h"

#include <QDir>
#include <QSettings>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const QString FolderName = QStringLiteral("Ustawienia Qt");
// The toolkit's file and the lock file it makes beside it while it writes.
const char *const ToolkitFiles[] = {"QtProject.conf", "QtProject.conf.lock"};
// A place in which nothing can be read or made, not even by the superuser: below a node that is
// no folder.
const QString Nowhere = QStringLiteral("/dev/null");

void keepToolkitSettingsIn(const QString &folder)
{
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, folder);
}

// Why the folder held by fd cannot keep the toolkit's settings: another user's; a link or anything
// but a regular file in the place of one of its files. A folder others may use is closed to them.
QString heldFolderRefusal(int fd, const QString &folder)
{
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        return QStringLiteral("%1: %2.").arg(quotedPath(folder), systemErrorText(errno));
    if (st.st_uid != ::geteuid())
        return QStringLiteral("%1: ten folder należy do innego użytkownika; pozostawiono go bez zmian.")
            .arg(quotedPath(folder));
    if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)
        return QStringLiteral("%1: %2.").arg(quotedPath(folder), systemErrorText(errno));
    for (const char *name : ToolkitFiles) {
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISREG(st.st_mode))
            continue;
        const QString path = QDir(folder).filePath(QLatin1String(name));
        return QStringLiteral("%1: %2; pozostawiono go bez zmian.").arg(quotedPath(path), notOwnFile(path));
    }
    return {};
}

} // namespace

QString toolkitSettingsFolder()
{
    return besideProgram(FolderName);
}

QString keepToolkitSettingsBesideProgram()
{
    const QString folder = toolkitSettingsFolder();
    FolderFailure failure;
    Descriptor held = openFoldersBelow(baseFolder(), {FolderName}, 0700, &failure);
    const QString why = held.isOpen() ? heldFolderRefusal(held.fd(), folder) : failure.message();
    if (!why.isEmpty()) {
        keepToolkitSettingsIn(Nowhere);
        const QString said = QStringLiteral("Ustawienia okien wyboru plików nie będą zapamiętane: ") + why;
        std::fprintf(stderr, "%s\n", said.toLocal8Bit().constData());
        return why;
    }
    // Held for the rest of the run: the toolkit reaches the folder through it whenever it reads or
    // writes its settings. (A descriptor an earlier call held stays open too: the toolkit may still
    // be about to write through it.)
    keepToolkitSettingsIn(QStringLiteral("/proc/self/fd/%1").arg(held.release()));
    return {};
}

} // namespace platform
