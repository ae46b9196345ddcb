#pragma once

#include <QDate>
#include <QString>

namespace launcher {

// The launcher's daily log, "prvb.log.txt" in <base>/LOGS/<year>/<month>/<day> (the base folder of
// platform/base_folder.h): one line per call, the time as "hh:mm:ss:zzz : PRVB - ", the text and
// CR LF, in UTF-8. A line that cannot be written is lost (something else in the log's place is
// told to the user once).
void writeLauncherLog(const QString &text);

// The path of the day's log; empty when its folder cannot be made.
QString launcherLogPath(const QDate &day);

} // namespace launcher
