#include "file_icons.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace platform {

QIcon NameOnlyIconProvider::icon(const QFileInfo &info) const
{
    if (info.isRoot())
        return icon(Drive);
    return icon(info.isDir() ? Folder : File);
}

QString NameOnlyIconProvider::type(const QFileInfo &info) const
{
    // Qt's words for a folder, a drive or anything but a regular file ask nothing of its contents.
    if (!info.isFile() || info.isRoot())
        return QFileIconProvider::type(info);
    const QMimeType byName = QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    return byName.comment().isEmpty() ? byName.name() : byName.comment();
}

} // namespace platform
