#include "kept_store.h"

#include "file_read.h"
#include "message_text.h"
#include "save_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

// The first line of a reason: what the log keeps of it (the lines after it may name values).
QString firstLine(const QString &text)
{
    return clause(text.section(u'\n', 0, 0));
}

// A user as a message names it: „jan”, or by number when the system has no name for it.
QString userText(uid_t uid)
{
    std::vector<char> buffer(16384);
    struct passwd entry
    {
    };
    struct passwd *found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QStringLiteral("\u201e%1\u201d").arg(QString::fromLocal8Bit(found->pw_name));
    return QStringLiteral("o identyfikatorze %1").arg(uid);
}

// A regular file of the folder held by folder, looked at without following a link.
bool regularFileIn(int folder, const QByteArray &name)
{
    struct stat st
    {
    };
    return ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

// Closes a regular file of the user's that others may read to its owner: it keeps passwords.
void closeToOwner(int folder, const QByteArray &name)
{
    const Descriptor file(
        ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st
    {
    };
    if (file.isOpen() && ::fstat(file.fd(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 077) != 0)
        ::fchmod(file.fd(), 0600);
}

// Moves the regular file name of the folder held by folder aside, under a name not taken yet
// (".uszkodzony", ".uszkodzony2", ...), never over another node: the name it has now, else empty.
QByteArray moveAside(int folder, const QByteArray &name)
{
    if (!regularFileIn(folder, name))
        return {};
    closeToOwner(folder, name);
    for (int n = 1; n <= 20; ++n) {
        const QByteArray aside =
            name + (n == 1 ? QByteArray(".uszkodzony") : ".uszkodzony" + QByteArray::number(n));
        if (renameWithoutReplacing(folder, name, aside))
            return aside;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

// The folder's name led to something else from one look to the next (another process changes it).
QString changedText(const QString &folder)
{
    return QStringLiteral("%1: folder zmienił się, gdy program go używał.").arg(quotedPath(folder));
}

// What stands in a folder's place (a link named with where it leads), or on the way to it, when that
// is why it could not be opened (making: made) with the system's error; empty otherwise. An open that
// found no folder where the look then finds one (or nothing) says that the folder changed: no reason
// is made up of what the look did not see. looked: called before a link in its place is read.
QString inTheWayOf(const QString &folder, int error, bool making, const std::function<void()> &looked)
{
    if (!making && error != ENOTDIR && error != ELOOP)
        return {};
    if (QString node = making ? QString() : ownFolderRefusal(folder, looked); !node.isEmpty())
        return node;
    if (const QString blocked = notAFolderOnTheWay(folder); !blocked.isEmpty())
        return sentence(blocked);
    return making ? QString() : changedText(folder);
}

// Opens the folder without following a link in its place, made for its owner only when missing and
// create; whatever takes its place meanwhile is refused, as what stands in the way (inTheWay). Closed
// with why (empty when the folder is missing and not made) when it cannot be opened. at: the steps a
// test may change the folder's name at.
Descriptor openOrMakeFolder(const QString &path, bool create, QString *why, bool *inTheWay,
                            const std::function<void(KeptStore::Step)> &at)
{
    why->clear();
    *inTheWay = false;
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || name.contains('\0'))
        return Descriptor();
    const auto open = [&] {
        return Descriptor(
            ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    };
    Descriptor folder = open();
    bool made = false;
    if (!folder.isOpen() && errno == ENOENT && create) {
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
            const int error = errno;
            *why = inTheWayOf(path, error, true, {});
            *inTheWay = !why->isEmpty();
            if (!*inTheWay)
                *why = QStringLiteral("%1: %2.").arg(quotedPath(path), whyFolderNotMade(path, error));
            return Descriptor();
        }
        made = true;
        at(KeptStore::Step::FolderMade);
        folder = open();
    }
    if (folder.isOpen())
        return folder;
    const int error = errno;
    if (error == ENOENT && !create)
        return Descriptor(); // nothing kept
    if (error == ENOENT && made) {
        // Made (or found made) a moment ago, and gone: not a file that does not exist.
        *why = changedText(path);
        return Descriptor();
    }
    at(KeptStore::Step::FolderNotOpened);
    *why = inTheWayOf(path, error, false, [&] { at(KeptStore::Step::FolderLooked); });
    *inTheWay = !why->isEmpty();
    if (!*inTheWay)
        *why = QStringLiteral("%1: %2.").arg(quotedPath(path), systemErrorText(error));
    return Descriptor();
}

// The names of the folder held by folder, sorted, read through a descriptor of their own.
QStringList namesIn(int folder)
{
    QStringList names;
    const int listed = ::dup(folder);
    if (listed < 0)
        return names;
    DIR *entries = ::fdopendir(listed);
    if (!entries) {
        ::close(listed);
        return names;
    }
    while (const dirent *entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << QFile::decodeName(name);
    }
    ::closedir(entries);
    names.sort();
    return names;
}

} // namespace

KeptStore::KeptStore(QString folder, Format format, Log log)
    : m_folder(std::move(folder)), m_format(format), m_log(std::move(log)), m_ownUser(::geteuid())
{
}

QString KeptStore::filePath(const QString &name) const
{
    return QDir(m_folder).filePath(name);
}

bool KeptStore::present(const QString &path)
{
    struct stat st
    {
    };
    const QByteArray name = QFile::encodeName(path);
    return !name.isEmpty() && ::lstat(name.constData(), &st) == 0;
}

void KeptStore::at(Step step) const
{
    if (m_step)
        m_step(step);
}

bool KeptStore::inFolder(const QString &path) const
{
    return QDir::cleanPath(QFileInfo(path).absolutePath()) ==
           QDir::cleanPath(QFileInfo(m_folder).absoluteFilePath());
}

Descriptor KeptStore::openFolder(bool create, QString *why, bool *refused) const
{
    bool inTheWay = false;
    Descriptor folder = openOrMakeFolder(m_folder, create, why, &inTheWay, [this](Step step) { at(step); });
    if (refused)
        *refused = inTheWay;
    if (!folder.isOpen())
        return folder;
    at(Step::FolderOpened);
    struct stat st
    {
    };
    if (::fstat(folder.fd(), &st) != 0) {
        *why = QStringLiteral("%1: %2.").arg(quotedPath(m_folder), systemErrorText(errno));
        return Descriptor();
    }
    if (st.st_uid != m_ownUser) {
        *why =
            QStringLiteral("%1: ten folder należy do użytkownika %2, nie do %3; pozostawiono go bez zmian.")
                .arg(quotedPath(m_folder), userText(st.st_uid), userText(m_ownUser));
        if (refused)
            *refused = true;
        return Descriptor();
    }
    // A folder an earlier version made readable by others: the file names tell modules.
    if ((st.st_mode & 077) != 0)
        ::fchmod(folder.fd(), 0700);
    return folder;
}

Descriptor KeptStore::openFolderOf(const QString &path, bool create, QString *why) const
{
    if (inFolder(path))
        return openFolder(create, why);
    why->clear();
    // Beside the program: a folder that may be reached through a link, and is not the store's.
    const QString parent = QFileInfo(path).absolutePath();
    Descriptor folder(
        ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    if (!folder.isOpen() && errno != ENOENT)
        *why = QStringLiteral("%1: %2.").arg(quotedPath(parent), systemErrorText(errno));
    return folder;
}

QString KeptStore::folderRefusal() const
{
    QString why;
    bool refused = false;
    openFolder(false, &why, &refused);
    return refused ? why : QString();
}

QString KeptStore::refusal(const QString &path) const
{
    if (inFolder(path)) {
        if (QString folder = folderRefusal(); !folder.isEmpty())
            return folder;
    }
    return notOwnFile(path);
}

QString KeptStore::keepRefusal(const QString &path) const
{
    if (QString folder = folderRefusal(); !folder.isEmpty())
        return folder;
    if (const QString blocked = notAFolderOnTheWay(m_folder); !blocked.isEmpty())
        return sentence(blocked);
    if (const QString node = notOwnFile(path); !node.isEmpty())
        return nodeRefusal(path, node);
    return {};
}

QString KeptStore::nodeRefusal(const QString &path, const QString &node)
{
    return QStringLiteral("%1: %2; pozostawiono go bez zmian.").arg(quotedPath(path), node);
}

std::optional<QByteArray> KeptStore::readIn(int folder, const QString &path, QString *why) const
{
    why->clear();
    FileReadError error;
    std::optional<QByteArray> bytes =
        readOwnFileAt(folder, QFileInfo(path).fileName(), path, m_format.maxSize, m_format.text, &error);
    if (bytes || error.kind == FileReadError::Kind::Missing)
        return bytes;
    // What stands in the file's place is named, a link with where it leads.
    if (error.kind == FileReadError::Kind::NotRegular)
        *why = notOwnFile(path);
    if (why->isEmpty())
        *why = error.reason();
    return std::nullopt;
}

std::optional<QByteArray> KeptStore::read(const QString &path, QString *why) const
{
    const Descriptor folder = openFolderOf(path, false, why);
    if (!folder.isOpen())
        return std::nullopt;
    return readIn(folder.fd(), path, why);
}

QString KeptStore::folderChanged(int folder) const
{
    struct stat held
    {
    };
    struct stat named
    {
    };
    if (::fstat(folder, &held) == 0 && ::lstat(QFile::encodeName(m_folder).constData(), &named) == 0 &&
        S_ISDIR(named.st_mode) && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
        return {};
    if (QString node = ownFolderRefusal(m_folder); !node.isEmpty())
        return node;
    return QStringLiteral("%1: folder zmienił się podczas zapisu.").arg(quotedPath(m_folder));
}

bool KeptStore::keep(const QString &path, const QByteArray &bytes, const QString &module, QString *why,
                     bool *written)
{
    if (written)
        *written = false;
    // A failure is the caller's to log: it knows which event it belongs to.
    const auto fail = [&](const QString &reason) {
        *why = reason;
        return false;
    };
    QString reason;
    const Descriptor folder = openFolderOf(path, true, &reason);
    if (!folder.isOpen())
        return fail(reason.isEmpty()
                        ? QStringLiteral("%1: %2.").arg(quotedPath(path), systemErrorText(ENOENT))
                        : reason);
    QString unused;
    if (const std::optional<QByteArray> held = readIn(folder.fd(), path, &unused); held && *held == bytes)
        return true; // kept already: nothing happened
    const QString name = QFileInfo(path).fileName();
    QString error;
    if (!writeFileAt(folder.fd(), name, path, bytes, true, &error, [this](WriteStep step) {
            at(step == WriteStep::BeforeTemporary ? Step::BeforeTemporary : Step::BeforeRename);
        }))
        return fail(error);
    // Another folder put in the folder's place meanwhile: where its name leads, nothing is kept (and
    // the file in the folder that went is not the program's any more).
    if (inFolder(path)) {
        if (const QString changed = folderChanged(folder.fd()); !changed.isEmpty()) {
            ::unlinkat(folder.fd(), QFile::encodeName(name).constData(), 0);
            return fail(changed);
        }
    }
    if (written)
        *written = true;
    kept(module, path);
    return true;
}

void KeptStore::kept(const QString &module, const QString &path) const
{
    m_log(QStringLiteral("zachowano wartości przerwanego zapisu do modułu %1 w pliku %2")
              .arg(module, quotedPath(path)));
}

bool KeptStore::remove(const QString &path)
{
    QString why;
    const Descriptor folder = openFolderOf(path, false, &why);
    if (!folder.isOpen())
        return false;
    at(Step::BeforeRemove);
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    if (!regularFileIn(folder.fd(), name) || ::unlinkat(folder.fd(), name.constData(), 0) != 0)
        return false;
    m_log(QStringLiteral("usunięto plik %1").arg(quotedPath(path)));
    return true;
}

bool KeptStore::firstTime(const QString &key)
{
    if (m_said.contains(key))
        return false;
    m_said.insert(key);
    return true;
}

QString KeptStore::refuseFolder(const QString &reason, QString *said)
{
    if (!firstTime(reason))
        return {};
    m_log(QStringLiteral("nie można odczytać ani zachować wartości przerwanych zapisów: %1")
              .arg(clause(reason)));
    if (said)
        *said = reason;
    return QStringLiteral(
               "Wartości przerwanych zapisów konfiguracji nie mogą być odczytane ani zachowane: %1")
        .arg(sentence(reason));
}

QString KeptStore::refuse(const QString &path, const QString &why, QString *said)
{
    if (said)
        said->clear();
    // The folder itself stands in the way: no file in it can be read or kept.
    const QString folderPath = QDir::cleanPath(QFileInfo(m_folder).absoluteFilePath());
    const bool isFolder = QDir::cleanPath(QFileInfo(path).absoluteFilePath()) == folderPath;
    if (inFolder(path) || isFolder) {
        QString reason;
        bool refused = false;
        const Descriptor folder = openFolder(false, &reason, &refused);
        if (refused)
            return refuseFolder(reason, said);
        // The folder, a folder of the user's again by now: nothing of it to say.
        if (isFolder)
            return {};
        return refuseIn(folder.fd(), path, why, said);
    }
    QString unused;
    const Descriptor folder = openFolderOf(path, false, &unused);
    return refuseIn(folder.fd(), path, why, said);
}

QString KeptStore::refuseIn(int folder, const QString &path, const QString &why, QString *said)
{
    const QString head =
        QStringLiteral("Nie można użyć wartości przerwanego zapisu konfiguracji zachowanych w "
                       "pliku %1: %2\n")
            .arg(quotedPath(path), sentence(clause(why)));
    if (const QString node = notOwnFile(path); !node.isEmpty()) {
        // Not the program's file: left where it is, as it is, and said once in a run.
        if (!firstTime(path + u'\n' + node))
            return {};
        if (said)
            *said = nodeRefusal(path, node);
        m_log(QStringLiteral("plik %1 odrzucono (%2); pozostawiono go bez zmian")
                  .arg(quotedPath(path), firstLine(why)));
        return head + QStringLiteral("Pozostawiono go bez zmian; żadne wartości z niego nie zostaną "
                                     "zaproponowane ani w nim zachowane.");
    }
    QByteArray aside;
    if (folder >= 0) {
        at(Step::BeforeMoveAside);
        aside = moveAside(folder, QFile::encodeName(QFileInfo(path).fileName()));
    }
    if (!aside.isEmpty()) {
        const QString asidePath = QFileInfo(path).dir().filePath(QFile::decodeName(aside));
        m_log(QStringLiteral("plik %1 odrzucono (%2); przeniesiono go do %3")
                  .arg(quotedPath(path), firstLine(why), quotedPath(asidePath)));
        return head +
               QStringLiteral("Plik przeniesiono do %1; żadne wartości z niego nie zostaną zaproponowane.")
                   .arg(quotedPath(asidePath));
    }
    m_log(QStringLiteral("plik %1 odrzucono (%2); pozostawiono go bez zmian")
              .arg(quotedPath(path), firstLine(why)));
    return head + QStringLiteral("Plik pozostawiono bez zmian; żadne wartości z niego nie zostaną "
                                 "zaproponowane. Usuń go lub przenieś.");
}

QStringList
KeptStore::review(const std::function<bool(const QString &name)> &ours,
                  const std::function<QString(const QString &path, const QByteArray &bytes)> &check,
                  QStringList *reasons)
{
    QStringList said;
    const auto tell = [&](const QString &text, const QString &reason) {
        if (text.isEmpty())
            return;
        said << text;
        if (reasons && !reason.isEmpty())
            *reasons << reason;
    };
    QString reason;
    bool refused = false;
    const Descriptor folder = openFolder(false, &reason, &refused);
    if (refused) {
        // What this look saw, not what another look may see a moment later.
        QString told;
        const QString text = refuseFolder(reason, &told);
        tell(text, told);
        return said;
    }
    if (!folder.isOpen())
        return said;
    const QStringList names = namesIn(folder.fd());
    for (const QString &name : names) {
        if (!ours(name))
            continue;
        const QString path = filePath(name);
        QString why;
        const std::optional<QByteArray> bytes = readIn(folder.fd(), path, &why);
        if (bytes)
            why = check(path, *bytes);
        if (why.isEmpty())
            continue;
        QString told;
        const QString text = refuseIn(folder.fd(), path, why, &told);
        tell(text, told);
    }
    return said;
}

void KeptStore::offered(const QString &module, const QString &path) const
{
    m_log(QStringLiteral("zaproponowano wartości przerwanego zapisu do modułu %1 z pliku %2")
              .arg(module, quotedPath(path)));
}

void KeptStore::unanswered(const QString &module) const
{
    m_log(QStringLiteral("propozycję wartości przerwanego zapisu do modułu %1 zamknięto bez odpowiedzi")
              .arg(module));
}

void KeptStore::taken(const QString &module) const
{
    m_log(QStringLiteral("wartości przerwanego zapisu do modułu %1 wpisano do formularza").arg(module));
}

void KeptStore::left(const QString &module, const QString &path) const
{
    m_log(
        QStringLiteral("wartości przerwanego zapisu do modułu %1 nie wpisano; pozostają zachowane w pliku %2")
            .arg(module, quotedPath(path)));
}

void KeptStore::declined(const QString &module) const
{
    m_log(QStringLiteral("wartości przerwanego zapisu do modułu %1 porzucono").arg(module));
}

void KeptStore::completed(const QString &module) const
{
    m_log(QStringLiteral("zapis do modułu %1 dokończono").arg(module));
}

void KeptStore::notKept(const QString &module, const QString &why) const
{
    m_log(QStringLiteral("nie zachowano wartości przerwanego zapisu do modułu %1: %2")
              .arg(module, firstLine(why)));
}

void KeptStore::savedElsewhere(const QString &module, const QString &path) const
{
    m_log(QStringLiteral("wartości przerwanego zapisu do modułu %1 zapisano w wybranym pliku %2")
              .arg(module, quotedPath(path)));
}

void KeptStore::note(const QString &text) const
{
    m_log(text);
}

} // namespace platform
