#pragma once

#include <QString>

namespace kxcfg {

// Appends one line to the daily log "<name>.txt" in <base>/LOGS/<year>/<month>/<day>: the time as
// "hh:nn:ss:zzz : ", the tag, " - ", the text and CR LF, in UTF-8. The file is opened and closed
// for every line, and only when it is a regular file; a failure loses the line (something else in
// the file's place, or in the place of one of its folders, is told to the user once). a and b are
// not used (the callers pass 0).
void WriteLogLine(const QString &base, const QString &name, const QString &tag, int a, int b,
                  const QString &text);

// The configurator's own daily log, kx.log, beside the program.
void writeKxLog(const QString &tag, const QString &text);

} // namespace kxcfg
