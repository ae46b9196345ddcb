#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

namespace platform {

// The day's log folder: <base>/LOGS/<year>/<month>/<day>, numbers without leading zeros
// (5 March 2021 is LOGS/2021/3/5). Created with its parents; empty when it cannot be.
QString dailyLogFolder(const QString &base, const QDate &day);

// Appends bytes to a file, creating it when missing (readable by its owner only: logs may hold
// line traffic); opened and closed on every call. Errors
// are swallowed: a log never disturbs the program. True when the bytes were written.
bool appendToFile(const QString &path, const QByteArray &bytes);

} // namespace platform
