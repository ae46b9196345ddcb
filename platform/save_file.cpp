#include "save_file.h"

#include "file_read.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The system follows at most this many links on the way to a file.
constexpr int MaxLinks = 40;

BeforeRenameCall g_beforeRename = nullptr;

// A message that names the file and says why: "„<path>”: <why>."
QString said(const QString &path, const QString &why)
{
    return QStringLiteral("%1: %2.").arg(quotedPath(path), why);
}

QString leftAsItIs(const QString &path, const QString &why)
{
    return said(path, why + QStringLiteral("; pozostawiono go bez zmian"));
}

// Where a chain of links starting at a link ends: the last link's target (which may not exist).
QString endOfLinks(const QString &link)
{
    QString at = link;
    for (int i = 0; i < MaxLinks; ++i) {
        const QFileInfo info(at);
        if (!info.isSymLink())
            break;
        at = info.symLinkTarget();
    }
    return at;
}

// Where a chain of links starting at the link path ends, read from the links themselves: the last
// link's target (which may not exist), and loops set when the chain goes on past what the system
// follows. nullopt when path is no link by now: what stood there changed since it was looked at.
std::optional<QString> chainEnd(const QString &link, bool *loops)
{
    QString at = link;
    for (int i = 0; i < MaxLinks; ++i) {
        QByteArray target(4096, '\0');
        const ssize_t n = ::readlink(QFile::encodeName(at).constData(), target.data(), size_t(target.size()));
        if (n < 0) {
            if (i == 0)
                return std::nullopt;
            return at;
        }
        target.truncate(n);
        const QString next = QFile::decodeName(target);
        at = QDir::cleanPath(QDir::isAbsolutePath(next) ? next : QFileInfo(at).absolutePath() + u'/' + next);
    }
    *loops = true;
    return at;
}

// What stands in a path's place that is not what it should be (mode: lstat's, of path itself; what:
// "zwykły plik", "folder"): a symbolic link is named by where its chain ends, wherever that is.
// looked, when given, is called once what stands there is known to be a link, before it is read.
QString notExpectedText(const QString &path, mode_t mode, const QString &what,
                        const std::function<void()> &looked = {})
{
    if (!S_ISLNK(mode))
        return QStringLiteral("to jest %1, nie %2").arg(nodeKindText(mode), what);
    if (looked)
        looked();
    bool loops = false;
    const std::optional<QString> end = chainEnd(path, &loops);
    // No link any more when it is read: no target is made up for it.
    if (!end)
        return QStringLiteral("%1 zmienił się, gdy program go używał")
            .arg(what == QStringLiteral("folder") ? what : QStringLiteral("plik"));
    struct stat st
    {
    };
    if (!loops && ::stat(QFile::encodeName(*end).constData(), &st) == 0)
        return QStringLiteral("to jest dowiązanie symboliczne do %1, nie %2").arg(quotedPath(*end), what);
    if (loops || errno == ELOOP)
        return QStringLiteral("to dowiązanie symboliczne, które prowadzi w pętli");
    return QStringLiteral("to dowiązanie symboliczne do %1, który nie istnieje").arg(quotedPath(*end));
}

QString notRegularText(const QString &path, mode_t mode)
{
    return notExpectedText(path, mode, QStringLiteral("zwykły plik"));
}

// Why a file or a folder (what: "pliku", "folderu") could not be made at path, in Polish: what
// stands in the way, the folder above it missing or taking nothing new, or the system's reason
// (errorNumber, when known); empty when none is known. existingAllows: whether what stands at path
// already may be written to (a file there that may not be replaced is named itself).
QString whyNotMade(const QString &path, int errorNumber, const QString &what, bool existingAllows)
{
    if (const QString blocked = notAFolderOnTheWay(path); !blocked.isEmpty())
        return blocked;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("folder %1 nie istnieje").arg(quotedPath(folder));
    // The folder is there, yet nothing can be made in it: a folder of the system (/proc, /sys), one
    // the user may not write to, a read-only file system. The folder is named, with the system's
    // reason where it says more than that.
    const QString uncreatable =
        QStringLiteral("w folderze %1 nie można utworzyć %2").arg(quotedPath(folder), what);
    if (errorNumber == ENOENT)
        return uncreatable;
    if ((errorNumber == EACCES || errorNumber == EPERM || errorNumber == EROFS) && existingAllows)
        return QStringLiteral("%1 (%2)").arg(uncreatable, systemErrorText(errorNumber));
    if (errorNumber != 0)
        return systemErrorText(errorNumber);
    return {};
}

// Why a file could not be written to path, in Polish: whyFileNotWritten(), else Qt's words.
QString whyNotWritten(const QString &path, int errorNumber, const QString &qtText)
{
    const QString why = whyFileNotWritten(path, errorNumber);
    return why.isEmpty() ? qtText : why;
}

// A name for a temporary file beside target: target, a dot and six letters or digits.
QByteArray temporaryName(const QByteArray &target)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = target + '.';
    for (int i = 0; i < 6; ++i)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))];
    return name;
}

// What stands in the place of the file target of the folder held by folderFd when it is not to be
// replaced (path names it); empty for a regular file or nothing.
QString notReplaceableAt(int folderFd, const QByteArray &target, const QString &path)
{
    struct stat st
    {
    };
    if (::fstatat(folderFd, target.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISREG(st.st_mode))
        return {};
    return leftAsItIs(path, notRegularText(path, st.st_mode));
}

// A new temporary file beside target in the folder held by folderFd, its name in temporary: closed,
// with errno set, when none can be made.
Descriptor makeTemporaryAt(int folderFd, const QByteArray &target, bool ownerOnly, QByteArray *temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temporary = temporaryName(target);
        Descriptor file(::openat(folderFd, temporary->constData(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                                 ownerOnly ? 0600 : 0666));
        if (file.isOpen() || errno != EEXIST)
            return file;
    }
    return Descriptor();
}

// A name of a file in its folder: not empty, no "/", no zero byte, not "." or "..".
bool isPlainName(const QByteArray &name)
{
    return !name.isEmpty() && !name.contains('\0') && !name.contains('/') && name != "." && name != "..";
}

// A temporary file beside target in the folder held by folderFd, holding bytes, flushed to the disk
// and closed: its name; empty, with errno set and nothing left behind, when it cannot be.
QByteArray writtenTemporaryAt(int folderFd, const QByteArray &target, const QByteArray &bytes, bool ownerOnly)
{
    QByteArray temporary;
    Descriptor file = makeTemporaryAt(folderFd, target, ownerOnly, &temporary);
    if (!file.isOpen())
        return {};
    const auto discard = [&]() {
        const int why = errno;
        file.reset();
        ::unlinkat(folderFd, temporary.constData(), 0);
        errno = why;
        return QByteArray();
    };
    if (ownerOnly && ::fchmod(file.fd(), 0600) != 0)
        return discard();
    if (!writeWhole(file.fd(), bytes) || ::fsync(file.fd()) != 0)
        return discard();
    if (::close(file.release()) != 0)
        return discard();
    return temporary;
}

} // namespace

QString whyFileNotWritten(const QString &path, int errorNumber)
{
    const bool fileAllows =
        !QFileInfo::exists(path) || ::access(QFile::encodeName(path).constData(), W_OK) == 0;
    return whyNotMade(path, errorNumber, QStringLiteral("pliku"), fileAllows);
}

QString whyFolderNotMade(const QString &path, int errorNumber)
{
    return whyNotMade(path, errorNumber, QStringLiteral("folderu"), true);
}

BeforeRenameCall setBeforeRenameCall(BeforeRenameCall call)
{
    const BeforeRenameCall previous = g_beforeRename;
    g_beforeRename = call;
    return previous;
}

std::optional<QString> replaceableFile(const QString &path, QString *error, Links links)
{
    const auto refuse = [&](const QString &message) -> std::optional<QString> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || name.contains('\0'))
        return refuse(said(path, systemErrorText(ENOENT)));
    struct stat st
    {
    };
    if (::lstat(name.constData(), &st) != 0) {
        const int why = errno;
        if (why == ENOENT)
            return path; // nothing there yet (a missing folder on the way fails at the write)
        return refuse(said(path, whyNotWritten(path, why, QString())));
    }
    if (S_ISREG(st.st_mode))
        return path;
    if (!S_ISLNK(st.st_mode) || links == Links::Refuse)
        return refuse(leftAsItIs(path, notRegularText(path, st.st_mode)));

    // A link: named by where its chain ends, not by a link on the way.
    struct stat end
    {
    };
    if (::stat(name.constData(), &end) != 0) {
        if (errno == ELOOP)
            return refuse(
                leftAsItIs(path, QStringLiteral("to dowiązanie symboliczne, które prowadzi w pętli")));
        return refuse(leftAsItIs(path, QStringLiteral("to dowiązanie symboliczne do %1, który nie istnieje")
                                           .arg(quotedPath(endOfLinks(path)))));
    }
    if (!S_ISREG(end.st_mode))
        return refuse(
            leftAsItIs(path, QStringLiteral("to dowiązanie symboliczne do %1, a to jest %2, nie zwykły plik")
                                 .arg(quotedPath(endOfLinks(path)), nodeKindText(end.st_mode))));
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty())
        return refuse(leftAsItIs(path, QStringLiteral("to dowiązanie symboliczne do %1, który nie istnieje")
                                           .arg(quotedPath(endOfLinks(path)))));
    return resolved;
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error, bool ownerOnly,
                         Links links)
{
    const std::optional<QString> target = replaceableFile(path, error, links);
    if (!target)
        return false;
    auto fail = [&](const QString &why) {
        if (error)
            *error = said(path, why);
        return false;
    };
    // The resolved path has no link in it: QSaveFile writes beside the regular file and renames
    // over it, never over the link.
    QSaveFile f(*target);
    errno = 0;
    if (!f.open(QIODevice::WriteOnly))
        return fail(whyNotWritten(*target, errno, f.errorString()));
    if (ownerOnly)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    errno = 0;
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        const QString why = whyNotWritten(*target, errno, f.errorString());
        f.cancelWriting();
        return fail(why);
    }
    // Whatever took the file's place meanwhile stays as it is.
    if (const std::optional<QString> now = replaceableFile(*target, error, links); !now || *now != *target) {
        f.cancelWriting();
        if (now && error)
            *error = leftAsItIs(path, QStringLiteral("plik zmienił się podczas zapisu"));
        return false;
    }
    if (g_beforeRename)
        g_beforeRename(*target);
    errno = 0;
    if (!f.commit()) {
        const int why = errno;
        // Something put in the file's place after the last look is named, as the look names it.
        if (!replaceableFile(*target, error, links))
            return false;
        return fail(whyNotWritten(*target, why, f.errorString()));
    }
    return true;
}

bool canWriteFile(const QString &path, QString *error, Links links)
{
    const std::optional<QString> target = replaceableFile(path, error, links);
    if (!target)
        return false;
    const QString folder = QFileInfo(*target).absolutePath();
    QByteArray probe = QFile::encodeName(
        QDir(folder).filePath(QStringLiteral(".%1.XXXXXX").arg(QFileInfo(*target).fileName())));
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) {
        const int why = errno;
        if (error) {
            const QString reason = whyNotWritten(*target, why, systemErrorText(why));
            // A file that is there is written anew beside itself: what cannot be made is that.
            *error = said(path, QFileInfo::exists(*target)
                                    ? QStringLiteral("nie można go zapisać od nowa, bo %1").arg(reason)
                                    : reason);
        }
        return false;
    }
    ::close(fd);
    ::unlink(probe.constData());
    return true;
}

QString notOwnFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st
    {
    };
    if (name.isEmpty() || name.contains('\0') || ::lstat(name.constData(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    return notRegularText(path, st.st_mode);
}

bool writeFileAt(int folderFd, const QString &name, const QString &path, const QByteArray &bytes,
                 bool ownerOnly, QString *error, const std::function<void(WriteStep)> &step)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = said(path, why);
        return false;
    };
    const QByteArray target = QFile::encodeName(name);
    if (!isPlainName(target))
        return fail(systemErrorText(ENOENT));
    const auto refuse = [&](const QString &refused) {
        if (error)
            *error = refused;
        return false;
    };
    if (const QString refused = notReplaceableAt(folderFd, target, path); !refused.isEmpty())
        return refuse(refused);
    if (step)
        step(WriteStep::BeforeTemporary);

    const QByteArray temporary = writtenTemporaryAt(folderFd, target, bytes, ownerOnly);
    if (temporary.isEmpty())
        return fail(systemErrorText(errno));
    if (step)
        step(WriteStep::BeforeRename);
    // Whatever took the file's place meanwhile stays as it is.
    if (const QString refused = notReplaceableAt(folderFd, target, path); !refused.isEmpty()) {
        ::unlinkat(folderFd, temporary.constData(), 0);
        return refuse(refused);
    }
    if (::renameat(folderFd, temporary.constData(), folderFd, target.constData()) != 0) {
        const int why = errno;
        ::unlinkat(folderFd, temporary.constData(), 0);
        return fail(systemErrorText(why));
    }
    return true;
}

bool renameWithoutReplacing(int folderFd, const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(folderFd, from.constData(), folderFd, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot rename without replacing: a second name, then the first goes.
    if (::linkat(folderFd, from.constData(), folderFd, to.constData(), 0) != 0)
        return false;
    if (::unlinkat(folderFd, from.constData(), 0) == 0)
        return true;
    const int why = errno;
    ::unlinkat(folderFd, to.constData(), 0);
    errno = why;
    return false;
}

std::optional<QString> writeNewFileAt(int folderFd, const QString &folder, const QStringList &names,
                                      const QByteArray &bytes, bool ownerOnly, QString *error,
                                      const std::function<void(WriteStep)> &step)
{
    const QString first = names.isEmpty() ? QString() : QDir(folder).filePath(names.first());
    const auto fail = [&](const QString &path, const QString &why) -> std::optional<QString> {
        if (error)
            *error = said(path, why);
        return std::nullopt;
    };
    QList<QByteArray> targets;
    for (const QString &name : names) {
        targets << QFile::encodeName(name);
        if (!isPlainName(targets.last()))
            return fail(QDir(folder).filePath(name), systemErrorText(ENOENT));
    }
    if (targets.isEmpty())
        return fail(folder, systemErrorText(ENOENT));
    if (step)
        step(WriteStep::BeforeTemporary);
    const QByteArray temporary = writtenTemporaryAt(folderFd, targets.first(), bytes, ownerOnly);
    if (temporary.isEmpty())
        return fail(first, systemErrorText(errno));
    if (step)
        step(WriteStep::BeforeRename);
    // Each name is taken in the one step that places the file, or passed when anything holds it.
    for (qsizetype i = 0; i < targets.size(); ++i) {
        if (renameWithoutReplacing(folderFd, temporary, targets[i]))
            return names[i];
        if (errno != EEXIST) {
            const int why = errno;
            ::unlinkat(folderFd, temporary.constData(), 0);
            return fail(QDir(folder).filePath(names[i]), systemErrorText(why));
        }
    }
    ::unlinkat(folderFd, temporary.constData(), 0);
    return fail(first,
                QStringLiteral("wszystkie nazwy od tej do %1 są już zajęte").arg(quotedPath(names.last())));
}

QString FolderFailure::message() const
{
    if (!refusal.isEmpty())
        return refusal;
    if (making) {
        const QString why = whyFolderNotMade(path, systemError);
        return said(path, why.isEmpty() ? systemErrorText(systemError) : why);
    }
    if (systemError == ENOENT)
        return said(path, QStringLiteral("folder nie istnieje"));
    return said(path, systemErrorText(systemError));
}

Descriptor openFoldersBelow(const QString &base, const QStringList &steps, unsigned mode,
                            FolderFailure *failure)
{
    *failure = FolderFailure{};
    const auto failed = [&](const QString &at, int why, bool making = false) {
        failure->path = at;
        failure->systemError = why;
        failure->making = making;
        return Descriptor();
    };
    QString at = base;
    const QByteArray baseName = QFile::encodeName(base);
    if (baseName.isEmpty() || baseName.contains('\0'))
        return failed(base, ENOENT);
    Descriptor folder(::open(baseName.constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    if (!folder.isOpen())
        return failed(base, errno);
    for (const QString &step : steps) {
        at = QDir(at).filePath(step);
        const QByteArray name = QFile::encodeName(step);
        if (name.isEmpty() || name.contains('\0') || name.contains('/'))
            return failed(at, ENOENT);
        // Whatever is there already, a link included, stays as it is: mkdirat makes nothing through it.
        if (::mkdirat(folder.fd(), name.constData(), mode_t(mode)) != 0 && errno != EEXIST)
            return failed(at, errno, true);
        Descriptor next(::openat(folder.fd(), name.constData(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!next.isOpen()) {
            const int why = errno;
            struct stat st
            {
            };
            if ((why == ENOTDIR || why == ELOOP) &&
                ::fstatat(folder.fd(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                !S_ISDIR(st.st_mode)) {
                failure->path = at;
                failure->mode = st.st_mode;
                failure->refusal = leftAsItIs(at, notExpectedText(at, st.st_mode, QStringLiteral("folder")));
                return {};
            }
            return failed(at, why);
        }
        folder = std::move(next);
    }
    return folder;
}

QString ownFolderRefusal(const QString &path, const std::function<void()> &looked)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return {};
    return leftAsItIs(path, notExpectedText(path, st.st_mode, QStringLiteral("folder"), looked));
}

bool writeWhole(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace platform
