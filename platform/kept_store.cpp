#include "kept_store.h"

#include "file_read.h"
#include "message_text.h"
#include "save_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The first line of a reason: what the log keeps of it (the lines after it may name values).
QString firstLine(const QString &text)
{
    return clause(text.section(u'\n', 0, 0));
}

// A name not taken yet beside path, for a file moved aside.
QString asideName(const QString &path)
{
    for (int n = 1; n <= 20; ++n) {
        const QString candidate =
            path + (n == 1 ? QStringLiteral(".uszkodzony") : QStringLiteral(".uszkodzony%1").arg(n));
        if (!KeptStore::present(candidate))
            return candidate;
    }
    return {};
}

} // namespace

KeptStore::KeptStore(QString folder, Format format, Log log)
    : m_folder(std::move(folder)), m_format(format), m_log(std::move(log))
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

QString KeptStore::folderRefusal() const
{
    return ownFolderRefusal(m_folder);
}

QString KeptStore::refusal(const QString &path) const
{
    if (QFileInfo(path).absolutePath() == QFileInfo(m_folder).absoluteFilePath()) {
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
        return QStringLiteral("%1: %2; pozostawiono go bez zmian.").arg(quotedPath(path), node);
    return {};
}

std::optional<QByteArray> KeptStore::read(const QString &path, QString *why) const
{
    why->clear();
    if (QString node = refusal(path); !node.isEmpty()) {
        *why = node;
        return std::nullopt;
    }
    FileReadError error;
    std::optional<QByteArray> bytes = m_format.text
                                          ? readOwnTextFile(path, m_format.maxSize, &error)
                                          : readRegularFile(path, m_format.maxSize, &error, Links::Refuse);
    if (!bytes && error.kind != FileReadError::Kind::Missing)
        *why = error.reason();
    return bytes;
}

bool KeptStore::keep(const QString &path, const QByteArray &bytes, const QString &module, QString *why)
{
    const auto fail = [&](const QString &reason) {
        // The same failure again (the same values tried once more) is one event.
        if (m_lastFailure != path + u'\n' + reason)
            notKept(module, reason);
        m_lastFailure = path + u'\n' + reason;
        *why = reason;
        return false;
    };
    if (QString refused = folderRefusal(); !refused.isEmpty())
        return fail(refused);
    const QByteArray name = QFile::encodeName(m_folder);
    struct stat st
    {
    };
    if (::lstat(name.constData(), &st) != 0) {
        // Made for its owner only; whatever takes its place meanwhile is refused below.
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
            const int error = errno;
            if (const QString blocked = notAFolderOnTheWay(m_folder); !blocked.isEmpty())
                return fail(sentence(blocked));
            return fail(QStringLiteral("nie można utworzyć folderu %1: %2.")
                            .arg(quotedPath(m_folder), systemErrorText(error)));
        }
        if (QString refused = folderRefusal(); !refused.isEmpty())
            return fail(refused);
    } else if (S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0) {
        // A folder an earlier version made readable by others: the file names tell modules.
        ::chmod(name.constData(), 0700);
    }
    m_lastFailure.clear();
    QString unused;
    if (const std::optional<QByteArray> held = read(path, &unused); held && *held == bytes)
        return true; // kept already: nothing happened
    QString error;
    if (!writeOwnFile(path, bytes, &error))
        return fail(error);
    m_log(QStringLiteral("zachowano wartości przerwanego zapisu do modułu %1 w pliku %2")
              .arg(module, quotedPath(path)));
    return true;
}

bool KeptStore::remove(const QString &path)
{
    struct stat st
    {
    };
    const QByteArray name = QFile::encodeName(path);
    if (!refusal(path).isEmpty() || ::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        ::unlink(name.constData()) != 0)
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

QString KeptStore::refuse(const QString &path, const QString &why)
{
    // The folder itself stands in the way: no file in it can be read or kept.
    const QString folderPath = QFileInfo(m_folder).absoluteFilePath();
    const QFileInfo file(path);
    if (const QString folder = folderRefusal();
        !folder.isEmpty() && (file.absolutePath() == folderPath || file.absoluteFilePath() == folderPath)) {
        if (!firstTime(folder))
            return {};
        m_log(QStringLiteral("nie można odczytać ani zachować wartości przerwanych zapisów: %1")
                  .arg(clause(folder)));
        return QStringLiteral(
                   "Wartości przerwanych zapisów konfiguracji nie mogą być odczytane ani zachowane: %1")
            .arg(sentence(folder));
    }
    const QString head =
        QStringLiteral("Nie można użyć wartości przerwanego zapisu konfiguracji zachowanych w "
                       "pliku %1: %2\n")
            .arg(quotedPath(path), sentence(clause(why)));
    if (const QString node = refusal(path); !node.isEmpty()) {
        // Not the program's file: left where it is, as it is, and said once in a run.
        if (!firstTime(path + u'\n' + node))
            return {};
        m_log(QStringLiteral("plik %1 odrzucono (%2); pozostawiono go bez zmian")
                  .arg(quotedPath(path), firstLine(why)));
        return head + QStringLiteral("Pozostawiono go bez zmian; żadne wartości z niego nie zostaną "
                                     "zaproponowane ani w nim zachowane.");
    }
    const QString aside = asideName(path);
    if (!aside.isEmpty() &&
        std::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0) {
        m_log(QStringLiteral("plik %1 odrzucono (%2); przeniesiono go do %3")
                  .arg(quotedPath(path), firstLine(why), quotedPath(aside)));
        return head +
               QStringLiteral("Plik przeniesiono do %1; żadne wartości z niego nie zostaną zaproponowane.")
                   .arg(quotedPath(aside));
    }
    m_log(QStringLiteral("plik %1 odrzucono (%2); pozostawiono go bez zmian")
              .arg(quotedPath(path), firstLine(why)));
    return head + QStringLiteral("Plik pozostawiono bez zmian; żadne wartości z niego nie zostaną "
                                 "zaproponowane. Usuń go lub przenieś.");
}

QStringList
KeptStore::review(const std::function<bool(const QString &name)> &ours,
                  const std::function<QString(const QString &path, const QByteArray &bytes)> &check)
{
    QStringList said;
    if (!folderRefusal().isEmpty()) {
        if (const QString text = refuse(m_folder, {}); !text.isEmpty())
            said << text;
        return said;
    }
    const QStringList names = QDir(m_folder).entryList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        if (!ours(name))
            continue;
        const QString path = filePath(name);
        QString why;
        const std::optional<QByteArray> bytes = read(path, &why);
        if (bytes)
            why = check(path, *bytes);
        if (why.isEmpty())
            continue;
        if (const QString text = refuse(path, why); !text.isEmpty())
            said << text;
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
