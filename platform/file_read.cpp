#include "file_read.h"

#include "descriptor.h"
#include "win1250.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace {

FileReadError::Kind kindOf(int errorNumber)
{
    switch (errorNumber) {
    case ENOENT:
    case ENOTDIR: return FileReadError::Kind::Missing;
    case EACCES:
    case EPERM: return FileReadError::Kind::NoPermission;
    case EBUSY:
    case ETXTBSY:
    case EAGAIN: return FileReadError::Kind::Busy;
    case ELOOP: return FileReadError::Kind::LinkLoop;
    case EISDIR:
    case ENXIO:
    case ENODEV: return FileReadError::Kind::NotRegular;
    case EFBIG:
    case EOVERFLOW: return FileReadError::Kind::TooLarge;
    default: return FileReadError::Kind::Other;
    }
}

// A read that failed: what e tells of the file, with the kind, the system's error and the cap,
// given to the caller when it asks.
std::optional<QByteArray> failedRead(FileReadError e, FileReadError::Kind kind, int systemError,
                                     qint64 maxSize, FileReadError *error)
{
    e.kind = kind;
    e.systemError = systemError;
    e.limit = maxSize;
    if (error)
        *error = e;
    return std::nullopt;
}

int systemOpen(const char *path, int flags)
{
    return ::open(path, flags);
}

ssize_t systemRead(int fd, void *buffer, size_t size)
{
    return ::read(fd, buffer, size);
}

OpenCall g_open = systemOpen;
ReadCall g_read = systemRead;

// Whether the file's size as the system tells it (stat's st_size) is not what a read gives: a file
// of the kernel's own file systems, whose contents are made as they are read (/proc/cpuinfo says 0
// bytes, a file of /sys 4096).
bool sizeUntold(int fd)
{
    struct statfs fs
    {
    };
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case EFIVARFS_MAGIC:
    case BPF_FS_MAGIC: return true;
    default: return false;
    }
}

// Opens a file to read: its descriptor, else -1 with why in e.
int openToRead(const QByteArray &name, Links links, FileReadError *e)
{
    // O_NONBLOCK: opening a FIFO nobody writes returns at once (and is refused by the reader).
    const int noFollow = links == Links::Refuse ? O_NOFOLLOW : 0;
    const int fd = g_open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | noFollow);
    if (fd >= 0)
        return fd;
    e->systemError = errno;
    e->kind = kindOf(e->systemError);
    if (e->systemError == ELOOP) {
        struct stat st
        {
        };
        const bool isLink = ::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode);
        // A link in the file's place, not followed; else the link itself, or one on the way to it,
        // leads round in a loop.
        if (noFollow != 0 && isLink)
            e->kind = FileReadError::Kind::NotRegular;
        if (isLink)
            e->mode = S_IFLNK;
    }
    return -1;
}

} // namespace

QString FileReadError::reason() const
{
    switch (kind) {
    case Kind::None: return {};
    case Kind::Missing: return QStringLiteral("plik nie istnieje");
    case Kind::NoPermission: return QStringLiteral("brak uprawnień do odczytu pliku");
    case Kind::Busy: return QStringLiteral("plik jest zajęty przez inny program");
    case Kind::NoData:
        return QStringLiteral(
            "plik nie ma teraz danych do odczytania (system daje je dopiero, gdy się pojawią)");
    case Kind::LinkLoop:
        if (mode != 0)
            return QStringLiteral("to dowiązanie symboliczne, które prowadzi w pętli");
        return QStringLiteral("dowiązania symboliczne w drodze do pliku prowadzą w pętli");
    case Kind::NotRegular:
        if (mode != 0)
            return QStringLiteral("to jest %1, nie zwykły plik").arg(nodeKindText(mode));
        return QStringLiteral("to nie jest zwykły plik");
    case Kind::TooLarge:
        if (size > 0)
            return QStringLiteral("plik jest zbyt duży (%1 bajtów, najwyżej %2)").arg(size).arg(limit);
        return QStringLiteral("plik jest zbyt duży (najwyżej %1 bajtów)").arg(limit);
    case Kind::Changed: return QStringLiteral("plik zmienił się podczas odczytu");
    case Kind::NotText: return QStringLiteral("to nie jest plik tekstowy");
    case Kind::Utf16: return QStringLiteral("plik jest zapisany w UTF-16, a nie w Windows-1250");
    case Kind::Encoding: return detail;
    case Kind::Other: return systemErrorText(systemError);
    }
    return {};
}

OpenCall setOpenCall(OpenCall call)
{
    const OpenCall previous = g_open;
    g_open = call ? call : systemOpen;
    return previous;
}

ReadCall setReadCall(ReadCall call)
{
    const ReadCall previous = g_read;
    g_read = call ? call : systemRead;
    return previous;
}

QString FileReadError::message() const
{
    return QStringLiteral("%1: %2.").arg(quotedPath(path), reason());
}

QString systemErrorText(int errorNumber)
{
    switch (errorNumber) {
    case ENOENT:
    case ENOTDIR: return QStringLiteral("plik nie istnieje");
    case EACCES:
    case EPERM: return QStringLiteral("brak uprawnień");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("zajęty przez inny program");
    case EISDIR: return QStringLiteral("to jest folder, nie plik");
    case ENXIO:
    case ENODEV: return QStringLiteral("urządzenie nie jest podłączone");
    case EFBIG: return QStringLiteral("plik jest zbyt duży");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("brak miejsca na dysku");
    case EROFS: return QStringLiteral("system plików jest tylko do odczytu");
    case EIO: return QStringLiteral("błąd wejścia/wyjścia");
    default: break;
    }
    return QStringLiteral("błąd systemu %1 (%2)")
        .arg(errorNumber)
        .arg(QString::fromStdString(std::error_code(errorNumber, std::generic_category()).message()));
}

QString nodeKindText(unsigned mode)
{
    const auto m = static_cast<mode_t>(mode);
    if (S_ISREG(m))
        return QStringLiteral("zwykły plik");
    if (S_ISDIR(m))
        return QStringLiteral("folder");
    if (S_ISFIFO(m))
        return QStringLiteral("potok (FIFO)");
    if (S_ISCHR(m) || S_ISBLK(m))
        return QStringLiteral("urządzenie");
    if (S_ISSOCK(m))
        return QStringLiteral("gniazdo");
    if (S_ISLNK(m))
        return QStringLiteral("dowiązanie symboliczne");
    return QStringLiteral("plik specjalny");
}

QString notAFolderOnTheWay(const QString &path)
{
    // From the root down, the folders the path goes through (links followed, as the system does).
    const QStringList parts = QDir::cleanPath(QDir::current().absoluteFilePath(path)).split(u'/');
    QString at;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        at += parts[i].isEmpty() && i == 0 ? QString() : QStringLiteral("/") + parts[i];
        if (at.isEmpty())
            continue; // the root
        struct stat st
        {
        };
        if (::stat(QFile::encodeName(at).constData(), &st) != 0)
            return {}; // missing (or unreachable): nothing on the way is in the folder's place
        if (!S_ISDIR(st.st_mode))
            return QStringLiteral("%1 nie jest folderem, to jest %2")
                .arg(quotedPath(at), nodeKindText(st.st_mode));
    }
    return {};
}

namespace {

// Reads a whole regular file opened already (its descriptor stays open): the part of
// readRegularFile() after the open. e names the file and, when it was told, what is there.
std::optional<QByteArray> readOpened(int fd, qint64 maxSize, FileReadError e, FileReadError *error)
{
    const auto fail = [&](FileReadError::Kind kind, int systemError = 0) {
        return failedRead(e, kind, systemError, maxSize, error);
    };
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0) {
        const int why = errno;
        return fail(kindOf(why), why);
    }
    if (!S_ISREG(st.st_mode)) {
        e.mode = st.st_mode;
        return fail(FileReadError::Kind::NotRegular);
    }
    // A file whose size the system does not tell is read up to the cap, and is as large as a read
    // gives.
    const bool untold = sizeUntold(fd);
    const qint64 size = untold ? 0 : qint64(st.st_size);
    if (size > maxSize) {
        e.size = size;
        return fail(FileReadError::Kind::TooLarge);
    }

    // Read to the end, but never more than one byte past the cap.
    QByteArray bytes;
    bytes.reserve(qsizetype(size));
    char block[65536];
    for (;;) {
        const qint64 room = maxSize + 1 - bytes.size();
        if (room <= 0)
            break;
        const ssize_t n = g_read(fd, block, size_t(qMin<qint64>(room, qint64(sizeof(block)))));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int why = errno;
            // Opened without blocking: a file that would make a read wait for data has none now.
            if (why == EAGAIN || why == EWOULDBLOCK)
                return fail(FileReadError::Kind::NoData, why);
            return fail(kindOf(why), why);
        }
        if (n == 0)
            break;
        bytes.append(block, qsizetype(n));
    }
    if (bytes.size() > maxSize) {
        struct stat now
        {
        };
        e.size = !untold && ::fstat(fd, &now) == 0 && now.st_size > maxSize ? qint64(now.st_size) : 0;
        return fail(FileReadError::Kind::TooLarge);
    }
    if (!untold && bytes.size() != size)
        return fail(FileReadError::Kind::Changed);
    if (error)
        *error = e;
    return bytes;
}

} // namespace

std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxSize, FileReadError *error,
                                          Links links)
{
    FileReadError e;
    e.path = path;
    const auto fail = [&](FileReadError::Kind kind, int systemError = 0) {
        return failedRead(e, kind, systemError, maxSize, error);
    };
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || name.contains('\0'))
        return fail(FileReadError::Kind::Missing, ENOENT);
    const Descriptor file(openToRead(name, links, &e));
    if (!file.isOpen())
        return fail(e.kind, e.systemError);
    return readOpened(file.fd(), maxSize, e, error);
}

namespace {

std::optional<QByteArray> checkedText(std::optional<QByteArray> bytes, const QString &path,
                                      FileReadError *error)
{
    if (!bytes)
        return bytes;
    const auto refuse = [&](FileReadError::Kind kind) -> std::optional<QByteArray> {
        if (error) {
            *error = FileReadError{};
            error->kind = kind;
            error->path = path;
        }
        return std::nullopt;
    };
    const QByteArray &b = *bytes;
    if (b.startsWith("\xFF\xFE") || b.startsWith("\xFE\xFF"))
        return refuse(FileReadError::Kind::Utf16);
    // UTF-16 without a byte order mark: ASCII text with every other byte NUL.
    if (b.size() >= 4 && b.size() % 2 == 0 &&
        ((b[0] != 0 && b[1] == 0 && b[2] != 0 && b[3] == 0) ||
         (b[0] == 0 && b[1] != 0 && b[2] == 0 && b[3] != 0)))
        return refuse(FileReadError::Kind::Utf16);
    QString why;
    std::optional<QByteArray> text = win1250FileText(b, &why);
    if (!text) {
        refuse(FileReadError::Kind::Encoding);
        if (error)
            error->detail = why;
        return std::nullopt;
    }
    for (const char c : std::as_const(*text)) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f' && u != 0x1A)
            return refuse(FileReadError::Kind::NotText);
    }
    return text;
}

} // namespace

std::optional<QByteArray> readTextFile(const QString &path, qint64 maxSize, FileReadError *error)
{
    return checkedText(readRegularFile(path, maxSize, error), path, error);
}

std::optional<QByteArray> readOwnFileAt(int folderFd, const QString &name, const QString &path,
                                        qint64 maxSize, bool text, FileReadError *error)
{
    FileReadError e;
    e.path = path;
    const auto fail = [&](FileReadError::Kind kind, int systemError = 0) {
        return failedRead(e, kind, systemError, maxSize, error);
    };
    const QByteArray encoded = QFile::encodeName(name);
    if (encoded.isEmpty() || encoded.contains('\0') || encoded.contains('/'))
        return fail(FileReadError::Kind::Missing, ENOENT);
    // A FIFO or a device is not even opened; a link is never followed.
    struct stat st
    {
    };
    if (::fstatat(folderFd, encoded.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(kindOf(errno), errno);
    if (!S_ISREG(st.st_mode)) {
        e.mode = st.st_mode;
        return fail(FileReadError::Kind::NotRegular, 0);
    }
    const Descriptor file(
        ::openat(folderFd, encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
    if (!file.isOpen()) {
        const int why = errno;
        if (why == ELOOP) // a link put in its place since the look
            e.mode = S_IFLNK;
        return fail(why == ELOOP ? FileReadError::Kind::NotRegular : kindOf(why), why);
    }
    // A file of the user's that others may read is closed to its owner: it keeps passwords.
    if (::fstat(file.fd(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 077) != 0)
        ::fchmod(file.fd(), 0600);
    std::optional<QByteArray> bytes = readOpened(file.fd(), maxSize, e, error);
    return text ? checkedText(std::move(bytes), path, error) : bytes;
}

} // namespace platform
