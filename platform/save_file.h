#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace platform {

// The file a write to path may replace: path itself when it names a regular file or nothing, the
// link's end when path is a symbolic link that leads to a regular file. A folder, a FIFO, a device,
// a socket, a link to one of them or a link that leads nowhere is never replaced: nullopt, and,
// when asked, a Polish message that names it ("<path>: to jest potok (FIFO), nie zwykły plik;
// pozostawiono go bez zmian").
std::optional<QString> replaceableFile(const QString &path, QString *error = nullptr);

// Writes a whole file through a temporary file in the same folder and a rename, so a failure
// leaves the old file whole. Only what replaceableFile() allows is replaced: a link to a regular
// file has its target written, anything else that is not a regular file is left as it is. With
// ownerOnly the file is created readable by its owner only (files that keep passwords). On
// failure returns false and, when asked, a message that names the file.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr,
                         bool ownerOnly = false);

} // namespace platform
