#pragma once

#include "descriptor.h"
#include "file_read.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace platform {

// The file a write to path may replace: path itself when it names a regular file or nothing, the
// link's end when path is a symbolic link that leads to a regular file. A folder, a FIFO, a device,
// a socket, a link to one of them or a link that leads nowhere is never replaced: nullopt, and,
// when asked, a Polish message that names it ("„<path>”: to jest potok (FIFO), nie zwykły plik;
// pozostawiono go bez zmian."; a chain of links is named by where it ends). A path that cannot be
// reached because a node on the way is not a folder names that node. With Links::Refuse a link in
// the file's place is never replaced either, wherever it leads ("„<path>”: to jest dowiązanie
// symboliczne do „<target>”, nie zwykły plik; pozostawiono go bez zmian.").
std::optional<QString> replaceableFile(const QString &path, QString *error = nullptr,
                                       Links links = Links::Follow);

// Writes a whole file through a temporary file in the same folder and a rename, so a failure
// leaves the old file whole. Only what replaceableFile() allows is replaced: a link to a regular
// file has its target written, anything else that is not a regular file is left as it is. With
// ownerOnly the file is created readable by its owner only (files that keep passwords). With
// Links::Refuse a link in the file's place is left as it is too (the program's own files). On
// failure returns false and, when asked, a message that names the file.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr,
                         bool ownerOnly = false, Links links = Links::Follow);

// Whether writeFileAtomically() could write path now, before there is anything to write: what stands
// there may be replaced (replaceableFile()) and a new file can be made in its folder (one is made
// there and removed at once). False, with the message a write would give ("„/proc/stan.txt”: w
// folderze „/proc” nie można utworzyć pliku."), when not; a file that is there already is said to be
// one that cannot be written anew ("„/proc/version”: nie można go zapisać od nowa, bo w folderze
// „/proc” nie można utworzyć pliku.").
bool canWriteFile(const QString &path, QString *error = nullptr, Links links = Links::Follow);

// Why a folder of the program's own files (the kept values of a stopped write) cannot be used:
// anything but a folder in its place, a symbolic link included, wherever it leads, named with where
// it leads ("„<path>”: to jest dowiązanie symboliczne do „/tmp/x”, nie folder; pozostawiono go bez
// zmian."); empty when a folder or nothing is there. The folder's files are read and written only when there
// is no such reason. A link that is no link any more when it is read is not named by a target made up
// for it: "„<path>”: folder zmienił się, gdy program go używał; pozostawiono go bez zmian." looked,
// when given, is called once a link has been seen there, before it is read (tests put something else
// in its place then).
QString ownFolderRefusal(const QString &path, const std::function<void()> &looked = {});

// A file the program keeps for itself (kept values): what stands in its place when that is not a
// regular file ("to jest dowiązanie symboliczne do „/etc/passwd”, nie zwykły plik"): a symbolic
// link wherever it leads (a dangling one too), a FIFO, a folder, a device. Empty when nothing or
// a regular file is there.
QString notOwnFile(const QString &path);

// The steps of writeFileAt() at which a test may put something else in a name's place.
enum class WriteStep { BeforeTemporary, BeforeRename };

// Writes a whole file of a folder the program holds through a descriptor (folderFd, opened with
// O_DIRECTORY): a temporary file made in that folder is written, flushed to the disk and renamed
// over name, every step relative to the descriptor, so that the folder's name swapped meanwhile
// changes nothing. Only nothing or a regular file in name's place is replaced: a link, wherever it
// leads, and any other node are left as they are (false, "„<path>”: to jest ..., nie zwykły plik;
// pozostawiono go bez zmian."). With ownerOnly the file is readable by its owner only, else as the
// umask leaves a new file. path names the file in messages; step, when given, is called at each
// WriteStep. On failure the temporary file goes, and false with a message that names the file.
bool writeFileAt(int folderFd, const QString &name, const QString &path, const QByteArray &bytes,
                 bool ownerOnly, QString *error = nullptr, const std::function<void(WriteStep)> &step = {});

// Gives the file from of the folder held by folderFd the name to in one step that replaces
// nothing: false, with errno EEXIST, when anything holds to already (a file, a link wherever it
// leads, a folder, ...). Where the file system cannot rename so, the file gets the second name
// first and then loses the first.
bool renameWithoutReplacing(int folderFd, const QByteArray &from, const QByteArray &to);

// Writes a whole new file into a folder the program holds through a descriptor (folderFd, opened
// with O_DIRECTORY) under the first of names that nothing holds, never replacing anything: a
// temporary file made in that folder is written, flushed to the disk and then given a name by
// renameWithoutReplacing(), so that a name taken meanwhile, by a file, a link or any other node, is
// passed for the next and what holds it stays as it is. folder names the folder in messages; step,
// when given, is called at each WriteStep (BeforeRename: before the first name is tried). Returns
// the name taken; on failure the temporary file goes, and nullopt with a message that names the
// file ("„<folder>/<first>”: wszystkie nazwy od tej do „<last>” są już zajęte." when each is taken).
std::optional<QString> writeNewFileAt(int folderFd, const QString &folder, const QStringList &names,
                                      const QByteArray &bytes, bool ownerOnly, QString *error = nullptr,
                                      const std::function<void(WriteStep)> &step = {});

// Writes the whole of bytes to the descriptor fd (a write the system cuts short goes on, one broken
// off by a signal is made again): false, with errno set, when it cannot.
bool writeWhole(int fd, const QByteArray &bytes);

// Why a file could not be made or written at path (errorNumber: the system's error of the step that
// failed), in Polish: a node on the way that is no folder ("„/dane/KXqm” nie jest folderem, to jest
// potok (FIFO)"), its folder missing ("folder „/dane/CFGS” nie istnieje"), its folder taking no new
// file ("w folderze „/proc” nie można utworzyć pliku", with the system's reason where it says more:
// "(brak uprawnień)"), else the system's reason; empty when errorNumber is 0 and nothing stands in the
// way. Every writer of the programs says it so.
QString whyFileNotWritten(const QString &path, int errorNumber);
// The same of a folder the program makes at path (errorNumber: mkdir's error): "w folderze „/proc”
// nie można utworzyć folderu", ... Every folder the programs make (logs, reports, kept values) is
// said so when it cannot be made.
QString whyFolderNotMade(const QString &path, int errorNumber);

// Why a folder the program makes cannot be opened, when it cannot.
struct FolderFailure
{
    QString refusal;   // what stands in a folder's place ("„<path>”: to jest ..., nie folder; ...")
    unsigned mode = 0; // with a refusal: what stands there (lstat's st_mode)
    QString path;      // the folder that could not be made or opened
    int systemError = 0;
    bool making = false; // path could not be made (systemError is mkdir's error)
    // The refusal; else, for a folder that could not be made, "„<path>”: <whyFolderNotMade()>.";
    // else "„<path>”: folder nie istnieje." or the system's reason.
    QString message() const;
};

// Opens the folders steps below base one below the other, each made when missing (mode: before the
// umask) and opened relative to the one above it without following a link in its place, so that a
// name swapped after the look changes nothing: the descriptor of the last. base itself is reached as
// its path says, links included (the folder beside the program); the folders below it are the
// program's own, and a link or any other node in one's place is left as it is and named in
// failure->refusal. A folder of the steps that cannot be made or opened otherwise gives its path and
// the system's error. A closed descriptor on failure.
Descriptor openFoldersBelow(const QString &base, const QStringList &steps, unsigned mode,
                            FolderFailure *failure);

// Called with the file's path between the write's last look at what is in its place and the
// rename over it. Tests put something else there to meet the race a user may cause; nullptr: none.
// Returns the one replaced.
using BeforeRenameCall = void (*)(const QString &path);
BeforeRenameCall setBeforeRenameCall(BeforeRenameCall call);

} // namespace platform
