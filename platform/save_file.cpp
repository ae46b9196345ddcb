#include "save_file.h"

#include "file_read.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <sys/stat.h>

namespace platform {

namespace {

// What a node that is not a regular file is, in Polish.
QString nodeKind(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("potok (FIFO)");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("urządzenie");
    if (S_ISSOCK(mode))
        return QStringLiteral("gniazdo");
    return QStringLiteral("plik specjalny");
}

QString leftAsItIs(const QString &path, const QString &why)
{
    return QStringLiteral("%1: %2; pozostawiono go bez zmian").arg(QDir::toNativeSeparators(path), why);
}

} // namespace

std::optional<QString> replaceableFile(const QString &path, QString *error)
{
    const auto refuse = [&](const QString &message) -> std::optional<QString> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || name.contains('\0'))
        return refuse(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), systemErrorText(ENOENT)));
    struct stat st
    {
    };
    if (::lstat(name.constData(), &st) != 0) {
        const int why = errno;
        if (why == ENOENT)
            return path; // nothing there yet (a missing folder on the way fails at the write)
        return refuse(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), systemErrorText(why)));
    }
    if (S_ISREG(st.st_mode))
        return path;
    if (!S_ISLNK(st.st_mode))
        return refuse(
            leftAsItIs(path, QStringLiteral("to jest %1, nie zwykły plik").arg(nodeKind(st.st_mode))));

    const QString target = QDir::toNativeSeparators(QFileInfo(path).symLinkTarget());
    struct stat end
    {
    };
    if (::stat(name.constData(), &end) != 0)
        return refuse(leftAsItIs(
            path, QStringLiteral("to dowiązanie symboliczne do %1, który nie istnieje").arg(target)));
    if (!S_ISREG(end.st_mode))
        return refuse(
            leftAsItIs(path, QStringLiteral("to dowiązanie symboliczne do %1, a to jest %2, nie zwykły plik")
                                 .arg(target, nodeKind(end.st_mode))));
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty())
        return refuse(leftAsItIs(
            path, QStringLiteral("to dowiązanie symboliczne do %1, który nie istnieje").arg(target)));
    return resolved;
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error, bool ownerOnly)
{
    const std::optional<QString> target = replaceableFile(path, error);
    if (!target)
        return false;
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why);
        return false;
    };
    // The resolved path has no link in it: QSaveFile writes beside the regular file and renames
    // over it, never over the link.
    QSaveFile f(*target);
    if (!f.open(QIODevice::WriteOnly))
        return fail(f.errorString());
    if (ownerOnly)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (f.write(bytes) != bytes.size()) {
        const QString why = f.errorString();
        f.cancelWriting();
        return fail(why);
    }
    // Whatever took the file's place meanwhile stays as it is.
    if (const std::optional<QString> now = replaceableFile(*target, error); !now || *now != *target) {
        f.cancelWriting();
        if (now && error)
            *error = leftAsItIs(path, QStringLiteral("plik zmienił się podczas zapisu"));
        return false;
    }
    if (!f.commit())
        return fail(f.errorString());
    return true;
}

} // namespace platform
