#include "daily_log.h"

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

// Why appending was refused: what is in the log's place is not a regular file.
struct AppendFailure
{
    bool refused = false;
    QString message;
};

bool append(const QString &path, const QByteArray &bytes, AppendFailure *failure)
{
    const auto fail = [&](bool refused, const QString &why) {
        failure->refused = refused;
        failure->message = QStringLiteral("%1: %2.").arg(quotedPath(path), why);
        return false;
    };
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || name.contains('\0'))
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
    if (::lstat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return notRegular(st.st_mode);
    // Logs may hold line traffic and the module's answers: a new one is for its owner only.
    const int fd =
        ::open(name.constData(),
               O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int why = errno;
        if (why == ELOOP)
            return notRegular(S_IFLNK);
        return fail(why == ENXIO || why == EISDIR, systemErrorText(why));
    }
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        ::close(fd);
        return notRegular(st.st_mode);
    }
    qsizetype done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += n;
    }
    const int why = ok ? 0 : errno;
    if (::close(fd) != 0 && ok)
        return fail(false, systemErrorText(errno));
    if (!ok)
        return fail(false, systemErrorText(why ? why : EIO));
    return true;
}

} // namespace

QString dailyLogFolder(const QString &base, const QDate &day)
{
    const QStringList steps = {QStringLiteral("LOGS"), QString::number(day.year()),
                               QString::number(day.month()), QString::number(day.day())};
    const QString folder = QDir(base).filePath(steps.join(QLatin1Char('/')));
    if (QDir().mkpath(folder))
        return folder;
    // Something else than a folder on the way loses every log kept there: the user hears of it
    // once. (A folder that may not be written to loses them without a word.)
    QString path = base;
    for (const QString &step : steps) {
        path = QDir(path).filePath(step);
        const QByteArray name = QFile::encodeName(path);
        struct stat st
        {
        };
        if (::stat(name.constData(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                continue;
        } else if (errno != ENOENT || ::lstat(name.constData(), &st) != 0) {
            break; // missing: nothing stood in the way
        }
        QString refused = ownFolderRefusal(path);
        if (refused.isEmpty())
            refused = QStringLiteral("%1: to jest %2, nie folder; pozostawiono go bez zmian.")
                          .arg(quotedPath(path), nodeKindText(st.st_mode));
        tellOnce(path, QStringLiteral("Nie zapisano logów: %1").arg(refused));
        break;
    }
    return {};
}

bool appendToFile(const QString &path, const QByteArray &bytes, QString *error)
{
    AppendFailure failure;
    if (append(path, bytes, &failure))
        return true;
    if (error)
        *error = failure.message;
    return false;
}

bool appendToLog(const QString &path, const QByteArray &bytes)
{
    AppendFailure failure;
    if (append(path, bytes, &failure))
        return true;
    if (failure.refused)
        tellOnce(path, QStringLiteral("Nie zapisano loga %1").arg(failure.message));
    return false;
}

void appendDailyLogLine(const QString &base, const QString &name, const QString &tag, const QString &text)
{
    const QDateTime now = platform::now();
    const QString folder = dailyLogFolder(base, now.date());
    if (folder.isEmpty())
        return;
    const QString line = now.time().toString(QStringLiteral("hh:mm:ss:zzz")) + QStringLiteral(" : ") + tag +
                         QStringLiteral(" - ") + text + QStringLiteral("\r\n");
    appendToLog(QDir(folder).filePath(name + QStringLiteral(".txt")), line.toUtf8());
}

} // namespace platform
