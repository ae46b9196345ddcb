#include "template_catalogue.h"

#include "platform/base_folder.h"
#include "platform/file_read.h"
#include "platform/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kxcfg {

namespace {

// Neither the catalogue nor a template is anywhere near this size; a larger file is not one.
constexpr qint64 MaxFileSize = qint64{1024} * 1024;

constexpr int MaxReadouts = 20;

// A template name as a path below the template folder, "/" between folders; nothing when it
// is empty or names a place outside the folder.
std::optional<QString> relativeName(QString name)
{
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char(':')))
        return std::nullopt;
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return std::nullopt;
    for (const QString &p : parts) {
        if (p == QLatin1String("..") || p == QLatin1String("."))
            return std::nullopt;
    }
    return parts.join(QLatin1Char('/'));
}

// The file below the folder, its name compared without regard to case where no name matches
// exactly (catalogues written on Windows do not keep the case of the names).
QString findBelow(const QString &folder, const QString &relative)
{
    QString at = folder;
    for (const QString &part : relative.split(QLatin1Char('/'))) {
        const QDir dir(at);
        QString next = dir.filePath(part);
        if (!QFileInfo::exists(next)) {
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            for (const QString &e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    next = dir.filePath(e);
                    break;
                }
            }
        }
        at = next;
    }
    return at;
}

// The file's bytes when it is a text file that holds something; else the reason, naming it.
std::optional<QByteArray> readTextWithContent(const QString &path, QString *error)
{
    platform::FileReadError why;
    std::optional<QByteArray> bytes = platform::readTextFile(path, MaxFileSize, &why);
    if (!bytes) {
        if (error)
            *error = why.message();
        return std::nullopt;
    }
    if (bytes->trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("%1: plik jest pusty.").arg(platform::quotedPath(path));
        return std::nullopt;
    }
    return bytes;
}

// A text file of the catalogue ends its last line; one that stops in the middle of a line was cut
// short, unless that line holds its end keyword (a template's "#END_OF_SCRIPT"; the catalogue has
// none). The reason, naming the file, when it was cut short; empty otherwise.
QString cutShort(const QString &path, const QByteArray &bytes, const QByteArray &endKeyword = {})
{
    const bool lineEnded = bytes.endsWith('\r') || bytes.endsWith('\n');
    if (lineEnded || (!endKeyword.isEmpty() && bytes.contains(endKeyword)))
        return {};
    return QStringLiteral("%1: plik jest niekompletny (ostatni wiersz urwany%2).")
        .arg(platform::quotedPath(path),
             endKeyword.isEmpty() ? QString() : QStringLiteral(", brak ") + QString::fromLatin1(endKeyword));
}

bool isTrimmed(char c)
{
    return static_cast<quint8>(c) <= ' ';
}

} // namespace

QString templateFolder()
{
    return platform::besideProgram(QStringLiteral("Skrypty"));
}

QString templateCataloguePath()
{
    return QDir(templateFolder()).filePath(QStringLiteral("scp.cfg"));
}

TemplateCatalogue parseTemplateCatalogue(const platform::IniFile &ini)
{
    TemplateCatalogue out;
    for (const QString &section : ini.sections()) {
        TemplateMeterType type;
        type.name = ini.readString(section, QStringLiteral("00"));
        const auto note = [&out, &section](int key, const QString &what) {
            out.problems << QStringLiteral("[%1] %2: %3").arg(section).arg(key).arg(what);
        };
        for (int i = 1; i <= MaxReadouts; ++i) {
            const int n = 10 * i;
            const QString key = QString::number(n);
            const bool plain = ini.valueExists(section, QString::number(n + 1));
            const bool withDays = ini.valueExists(section, QString::number(n + 2));
            if (!ini.valueExists(section, key)) {
                if (plain || withDays)
                    note(n, QStringLiteral("wzorzec bez nazwy odczytu"));
                continue;
            }
            if (!plain && !withDays) {
                note(n, QStringLiteral("odczyt bez wzorca"));
                continue;
            }
            if (plain && withDays)
                note(n, QStringLiteral("odczyt z dwoma wzorcami: wybrano wzorzec z doczytywaniem profilu"));
            const QString file = ini.readString(section, QString::number(withDays ? n + 2 : n + 1));
            const std::optional<QString> relative = relativeName(file);
            if (!relative) {
                note(n, QStringLiteral("niepoprawna nazwa wzorca „%1”").arg(file));
                continue;
            }
            type.readouts.append({ini.readString(section, key), *relative, withDays});
        }
        out.types.append(type);
    }
    return out;
}

TemplateCatalogue readTemplateCatalogue(const QString &path)
{
    // A catalogue that is not there, or cannot be read, lists nothing, and says why.
    TemplateCatalogue out;
    const std::optional<QByteArray> bytes = readTextWithContent(path, &out.fileError);
    if (!bytes) {
        out.problems << out.fileError;
        return out;
    }
    // A section cut off with the rest of the file would be offered as if it were whole.
    out.fileError = cutShort(path, *bytes);
    if (!out.fileError.isEmpty()) {
        out.problems << out.fileError;
        return out;
    }
    platform::IniFile ini;
    ini.setBytes(*bytes);
    out = parseTemplateCatalogue(ini);
    if (out.types.isEmpty()) {
        out.fileError = QStringLiteral("%1: plik nie zawiera żadnej sekcji typu licznika.")
                            .arg(platform::quotedPath(path));
        out.problems << out.fileError;
    }
    return out;
}

QByteArray templateSource(const QByteArray &fileBytes)
{
    QByteArray out;
    qsizetype pos = 0;
    while (pos < fileBytes.size()) {
        qsizetype end = pos;
        while (end < fileBytes.size() && fileBytes[end] != '\r' && fileBytes[end] != '\n')
            ++end;
        qsizetype b = pos, e = end;
        while (b < e && isTrimmed(fileBytes[b]))
            ++b;
        while (e > b && isTrimmed(fileBytes[e - 1]))
            --e;
        const QByteArray line = fileBytes.mid(b, e - b);
        if (line.size() < 2)
            out += line;
        else if (!line.startsWith("--"))
            out += line + "\r\n";
        // The line end: CR LF, or a lone CR or LF.
        pos = end;
        if (pos < fileBytes.size() && fileBytes[pos] == '\r')
            ++pos;
        if (pos < fileBytes.size() && fileBytes[pos] == '\n' && (pos == end || fileBytes[pos - 1] == '\r'))
            ++pos;
    }
    return out;
}

std::optional<QByteArray> readTemplate(const QString &folder, const QString &fileName, QString *error)
{
    const std::optional<QString> relative = relativeName(fileName);
    if (!relative) {
        if (error)
            *error = QStringLiteral("Niepoprawna nazwa wzorca: „%1”").arg(fileName);
        return std::nullopt;
    }
    const QString path = findBelow(folder, *relative);
    const std::optional<QByteArray> bytes = readTextWithContent(path, error);
    if (!bytes)
        return std::nullopt;
    // A whole template ends its last line, or ends with its end keyword.
    if (const QString why = cutShort(path, *bytes, QByteArrayLiteral("#END_OF_SCRIPT")); !why.isEmpty()) {
        if (error)
            *error = why;
        return std::nullopt;
    }
    const QByteArray source = templateSource(*bytes);
    if (source.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("%1: wzorzec nie zawiera nic poza komentarzami.")
                         .arg(platform::quotedPath(path));
        return std::nullopt;
    }
    return source;
}

} // namespace kxcfg
