#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace platform {

// Writes a whole file through a temporary file in the same folder and a rename, so a failure
// leaves the old file whole. With ownerOnly the file is created readable by its owner only
// (files that keep passwords). On failure returns false and, when asked, a message that names
// the file.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr,
                         bool ownerOnly = false);

} // namespace platform
