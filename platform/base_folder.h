#pragma once

#include <QString>

namespace platform {

// The folder "beside the program": where ini files, logs, configuration files and reports live.
// In order: the KXSUITE_HOME environment variable; the executable's folder when it is writable;
// the per-user data folder. The folder exists on return (when it can be created). Ends without a
// separator.
QString baseFolder();

// A path below the base folder.
QString besideProgram(const QString &relative);

} // namespace platform
