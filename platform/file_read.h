#pragma once

#include "platform/message_text.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace platform {

// Why a file could not be read.
struct FileReadError
{
    enum class Kind {
        None,
        Missing,      // no such file (or a folder on the way is missing)
        NoPermission, // the user may not read it
        Busy,         // another program holds it
        NoData,       // a file of the system that gives data only once it has some (/proc/kmsg)
        LinkLoop,     // a symbolic link that leads round in a loop (to itself)
        NotRegular,   // a folder, a device, a pipe, a socket
        TooLarge,     // larger than the reader takes
        Changed,      // it grew or shrank while it was read
        NotText,      // bytes no text file of the programs holds (a NUL, a control character)
        Utf16,        // UTF-16 text where Windows-1250 is expected
        Encoding,     // UTF-8 text (after its byte-order mark) that is not whole or not Windows-1250
        Other,        // any other system error (the system's own words)
    };
    Kind kind = Kind::None;
    QString path;
    qint64 size = 0;  // TooLarge: the file's size
    qint64 limit = 0; // TooLarge: the most the reader takes
    int systemError = 0;
    unsigned mode = 0; // NotRegular, when told: what is there (stat's st_mode)
    QString detail;    // Encoding: what is wrong with the text

    // The cause in Polish, without the file's name: "plik nie istnieje", "plik jest zbyt duży
    // (104857600 bajtów, najwyżej 1048576)", ...
    QString reason() const;
    // "„<path>”: <reason>.", the path as quotedPath() gives it.
    QString message() const;
};

// Whether a symbolic link in a file's place is followed. A file the user names may be reached
// through one; the program's own files (logs, the kept values of a stopped write) never are.
enum class Links { Follow, Refuse };

// Reads a whole file the programs take as input (ini files, templates, configuration files,
// firmware images, logs): only a regular file, opened without blocking (a FIFO or a device in
// its place never hangs the program), and never more than maxSize bytes, whatever the file
// says its size is (a link to /dev/zero is refused, not read until memory runs out). A file
// that changes size while it is read is refused too. A file of the system's (/proc, /sys), whose
// size the system does not tell, is read up to the cap; one that has no data yet (/proc/kmsg) is
// refused as such, never waited for. With Links::Refuse a symbolic link in the file's place is
// refused as what it is, wherever it leads; with Links::Follow a link that leads round in a loop is
// named so.
std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxSize, FileReadError *error = nullptr,
                                          Links links = Links::Follow);

// The open() the readers call (path, flags: a descriptor, or -1 with errno set). Tests replace
// it to meet the errors a process run as root never meets; nullptr puts the system's back.
// Returns the one replaced.
using OpenCall = int (*)(const char *path, int flags);
OpenCall setOpenCall(OpenCall call);
// The read() the readers call, replaced by tests as open() is (a file of the system that has no
// data, which no test may read for real: reading /proc/kmsg takes the kernel's messages away).
using ReadCall = ssize_t (*)(int fd, void *buffer, size_t size);
ReadCall setReadCall(ReadCall call);

// readRegularFile() for a text file in Windows-1250 (ini files, templates, the template
// catalogue): a file that holds a NUL byte or another control character than tab, line ends, form
// feed and end-of-file (0x1A) is refused as not text, and UTF-16 text (with or without its byte
// order mark) as such. A file that begins with the UTF-8 byte-order mark is given back in
// Windows-1250, without the mark (win1250FileText()).
std::optional<QByteArray> readTextFile(const QString &path, qint64 maxSize, FileReadError *error = nullptr);

// A file the program keeps for itself in a folder it holds through a descriptor (folderFd): name is
// looked up relative to that descriptor, so a folder's name swapped meanwhile changes nothing, and
// path names the file in the reason. Read as readRegularFile() with Links::Refuse reads it (a link
// in its place, a FIFO or a device is refused by what it is and never opened); with text, refused
// as readTextFile() refuses. A file of the user's that others may read is closed to its owner
// (0600) once it is opened: it keeps passwords.
std::optional<QByteArray> readOwnFileAt(int folderFd, const QString &name, const QString &path,
                                        qint64 maxSize, bool text, FileReadError *error = nullptr);

// The common causes of a system error number in Polish (missing, no permission, busy, not a
// regular file, too large, no space); else the system's own words.
QString systemErrorText(int errorNumber);

// What a node of the file system is, by its mode (stat's st_mode), in Polish: "zwykły plik",
// "folder", "potok (FIFO)", "urządzenie", "gniazdo", "dowiązanie symboliczne", "plik specjalny".
QString nodeKindText(unsigned mode);

// When a path cannot be reached because a node on the way to it is not a folder: that node and
// what it is ("„/dane/KXqm” nie jest folderem, to jest potok (FIFO)"); empty otherwise.
QString notAFolderOnTheWay(const QString &path);

} // namespace platform
