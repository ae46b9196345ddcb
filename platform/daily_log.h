#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>

namespace platform {

// The day's log folder: <base>/LOGS/<year>/<month>/<day>, numbers without leading zeros
// (5 March 2021 is LOGS/2021/3/5). Created with its parents; empty when it cannot be. Each folder
// below base is made and opened relative to the one above it, never through a link: a link (to a
// folder too), file, FIFO or device in the place of one of them is left as it is. One that cannot be
// made or opened, whatever the cause (that, a folder above it that takes no new folder), is told to
// the user once (through the dialogs service) for each path: every log kept there is lost meanwhile.
// base itself may be reached through a link.
QString dailyLogFolder(const QString &base, const QDate &day);

// Appends bytes to a file, creating it when missing (readable by its owner only: logs may hold
// line traffic); opened and closed on every call. Only a regular file is appended to: a symbolic
// link is not followed, and a folder, FIFO, device or socket in the file's place is left as it
// is (and is not opened at all, so a FIFO nobody reads never blocks). True when the bytes were
// written; else false and, when asked, a Polish message that names the file.
bool appendToFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// appendToFile() for a log, which never disturbs the program: a failure loses the write, and is
// told to the user once (through the dialogs service) for each path, whatever its cause (something
// other than a regular file in the log's place, a folder that takes no new file, a full disk).
bool appendToLog(const QString &path, const QByteArray &bytes);

// appendToLog() for the file fileName of the day's log folder (see dailyLogFolder()): the folders
// are opened one below the other and the file relative to the day's, so that a folder's name swapped
// for a link meanwhile never leads the bytes elsewhere.
bool appendToDailyLog(const QString &base, const QDate &day, const QString &fileName,
                      const QByteArray &bytes);

// Appends one line to the daily log "<name>.txt" in <base>/LOGS/<year>/<month>/<day>: the time as
// "hh:mm:ss:zzz : ", the tag, " - ", the text and CR LF, in UTF-8. The file is opened and closed
// for every line, and only when it is a regular file; a failure loses the line, and is told to the
// user once for each log (see appendToLog(), dailyLogFolder()).
void appendDailyLogLine(const QString &base, const QString &name, const QString &tag, const QString &text);

// The program's own daily log (KXCFG's kx.log, a GSM program's log), for the parts the programs
// share: a box such a part shows of something refused or lost (a settings file it could not read) is
// a line of it too, under a tag and with the box's words. Each program points it at its own log as
// it starts; unset, writeProgramLog() writes nothing.
using ProgramLog = std::function<void(const QString &tag, const QString &text)>;
void setProgramLog(ProgramLog log);
void writeProgramLog(const QString &tag, const QString &text);

} // namespace platform
