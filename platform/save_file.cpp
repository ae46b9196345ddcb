#include "save_file.h"

#include "file_read.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <sys/stat.h>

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

// What stands in a path's place that is not what it should be (mode: lstat's, of path itself; what:
// "zwykły plik", "folder"): a symbolic link is named by where its chain ends, wherever that is.
QString notExpectedText(const QString &path, mode_t mode, const QString &what)
{
    if (!S_ISLNK(mode))
        return QStringLiteral("to jest %1, nie %2").arg(nodeKindText(mode), what);
    struct stat end
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &end) == 0)
        return QStringLiteral("to jest dowiązanie symboliczne do %1, nie %2")
            .arg(quotedPath(endOfLinks(path)), what);
    if (errno == ELOOP)
        return QStringLiteral("to dowiązanie symboliczne, które prowadzi w pętli");
    return QStringLiteral("to dowiązanie symboliczne do %1, który nie istnieje")
        .arg(quotedPath(endOfLinks(path)));
}

QString notRegularText(const QString &path, mode_t mode)
{
    return notExpectedText(path, mode, QStringLiteral("zwykły plik"));
}

// Why a file could not be written to path, in Polish: what stands in the way, or the system's
// reason (errorNumber, when known), else Qt's words.
QString whyNotWritten(const QString &path, int errorNumber, const QString &qtText)
{
    if (const QString blocked = notAFolderOnTheWay(path); !blocked.isEmpty())
        return blocked;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("folder %1 nie istnieje").arg(quotedPath(folder));
    // The folder is there, yet a file cannot be made in it (a folder of the system such as /proc).
    if (errorNumber == ENOENT)
        return QStringLiteral("w folderze %1 nie można utworzyć pliku").arg(quotedPath(folder));
    if (errorNumber != 0)
        return systemErrorText(errorNumber);
    return qtText;
}

} // namespace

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

bool writeOwnFile(const QString &path, const QByteArray &bytes, QString *error)
{
    return writeFileAtomically(path, bytes, error, true, Links::Refuse);
}

QString ownFolderRefusal(const QString &path)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return {};
    return leftAsItIs(path, notExpectedText(path, st.st_mode, QStringLiteral("folder")));
}

} // namespace platform
