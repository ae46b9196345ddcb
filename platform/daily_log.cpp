#include "daily_log.h"

#include "descriptor.h"
#include "dialogs.h"
#include "file_read.h"
#include "save_file.h"
#include "time_source.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// Tells the user once for each key (a path) what a log lost; logs never tell twice.
void tellOnce(const QString &key, const QString &message)
{
    static QMutex lock;
    static QSet<QString> told;
    {
        const QMutexLocker locker(&lock);
        if (told.contains(key))
            return;
        told.insert(key);
    }
    dialogs().notify(message, MsgKind::Warning);
}

// Why appending failed: the message that names the file, and whether what is in the log's place is
// not a regular file (refused, left as it is).
struct AppendFailure
{
    bool refused = false;
    QString message;
};

// Appends to the file name of the folder held by folder (AT_FDCWD: name is a path); path names it.
bool append(int folder, const QString &name, const QString &path, const QByteArray &bytes,
            AppendFailure *failure)
{
    const auto fail = [&](bool refused, const QString &why) {
        failure->refused = refused;
        failure->message = QStringLiteral("%1: %2.").arg(quotedPath(path), why);
        return false;
    };
    const QByteArray encoded = QFile::encodeName(name);
    if (encoded.isEmpty() || encoded.contains('\0'))
        return fail(false, systemErrorText(ENOENT));
    const auto notRegular = [&](mode_t mode) {
        // A link is named with where it leads.
        QString what = S_ISLNK(mode) ? notOwnFile(path) : QString();
        if (what.isEmpty())
            what = QStringLiteral("to jest %1, nie zwykły plik").arg(nodeKindText(mode));
        return fail(true, what + QStringLiteral("; pozostawiono go bez zmian"));
    };
    // Look first: a FIFO or a device is not even opened.
    struct stat st
    {
    };
    if (::fstatat(folder, encoded.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode))
        return notRegular(st.st_mode);
    // Logs may hold line traffic and the module's answers: a new one is for its owner only.
    const int fd =
        ::openat(folder, encoded.constData(),
                 O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int why = errno;
        if (why == ELOOP)
            return notRegular(S_IFLNK);
        if (why == ENXIO || why == EISDIR)
            return fail(true, systemErrorText(why));
        // A folder that takes no new file is named, as every writer names it.
        return fail(false, whyFileNotWritten(path, why));
    }
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        ::close(fd);
        return notRegular(st.st_mode);
    }
    ok = ok && writeWhole(fd, bytes);
    const int why = ok ? 0 : errno;
    if (::close(fd) != 0 && ok)
        return fail(false, systemErrorText(errno));
    if (!ok)
        return fail(false, systemErrorText(why ? why : EIO));
    return true;
}

// A failure of a log (something other than a regular file in its place, a folder that takes no
// new file, a full disk) is told once for each log.
bool toldOnFailure(bool appended, const QString &path, const AppendFailure &failure)
{
    if (!appended)
        tellOnce(path, QStringLiteral("Nie zapisano loga %1").arg(failure.message));
    return appended;
}

// The day's log folder held through its descriptor, each folder from LOGS down made when missing
// and opened without following a link; its path in path. A folder that cannot be made or opened
// (something else than a folder in its place, a folder above it that takes no new one) loses every
// log kept there: the user hears of it once, alike for each cause.
Descriptor openDayFolder(const QString &base, const QDate &day, QString *path)
{
    const QStringList steps = {QStringLiteral("LOGS"), QString::number(day.year()),
                               QString::number(day.month()), QString::number(day.day())};
    *path = QDir(base).filePath(steps.join(QLatin1Char('/')));
    FolderFailure failure;
    Descriptor folder = openFoldersBelow(base, steps, 0777, &failure);
    if (!folder.isOpen())
        tellOnce(failure.path, QStringLiteral("Nie zapisano logów: %1").arg(failure.message()));
    return folder;
}

} // namespace

QString dailyLogFolder(const QString &base, const QDate &day)
{
    QString path;
    return openDayFolder(base, day, &path).isOpen() ? path : QString();
}

bool appendToFile(const QString &path, const QByteArray &bytes, QString *error)
{
    AppendFailure failure;
    if (append(AT_FDCWD, path, path, bytes, &failure))
        return true;
    if (error)
        *error = failure.message;
    return false;
}

bool appendToLog(const QString &path, const QByteArray &bytes)
{
    AppendFailure failure;
    return toldOnFailure(append(AT_FDCWD, path, path, bytes, &failure), path, failure);
}

bool appendToDailyLog(const QString &base, const QDate &day, const QString &fileName, const QByteArray &bytes)
{
    QString folderPath;
    const Descriptor folder = openDayFolder(base, day, &folderPath);
    if (!folder.isOpen())
        return false;
    const QString path = QDir(folderPath).filePath(fileName);
    AppendFailure failure;
    return toldOnFailure(append(folder.fd(), fileName, path, bytes, &failure), path, failure);
}

namespace {

ProgramLog &programLog()
{
    static ProgramLog log;
    return log;
}

} // namespace

void setProgramLog(ProgramLog log)
{
    programLog() = std::move(log);
}

void writeProgramLog(const QString &tag, const QString &text)
{
    if (const ProgramLog &log = programLog())
        log(tag, text);
}

void appendDailyLogLine(const QString &base, const QString &name, const QString &tag, const QString &text)
{
    const QDateTime now = platform::now();
    const QString line = now.time().toString(QStringLiteral("hh:mm:ss:zzz")) + QStringLiteral(" : ") + tag +
                         QStringLiteral(" - ") + text + QStringLiteral("\r\n");
    appendToDailyLog(base, now.date(), name + QStringLiteral(".txt"), line.toUtf8());
}

} // namespace platform
