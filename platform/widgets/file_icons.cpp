#include "file_icons.h"

#include "platform/file_read.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <sys/stat.h>

namespace platform {

namespace {

// The Polish description of a type from the system's database of types (shared-mime-info keeps one
// file per type, with its descriptions in every language); empty when it has none. QMimeType's own
// comment() speaks the language of the default locale, which is the user's.
QString polishDescriptionOf(const QString &mimeType)
{
    static QMutex lock;
    static QHash<QString, QString> known;
    const QMutexLocker locker(&lock);
    if (const auto it = known.constFind(mimeType); it != known.constEnd())
        return *it;
    QString description;
    const QString path = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                QStringLiteral("mime/%1.xml").arg(mimeType));
    if (const std::optional<QByteArray> bytes =
            path.isEmpty() ? std::nullopt : readRegularFile(path, 1 << 20)) {
        QXmlStreamReader xml(*bytes);
        while (description.isEmpty() && xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("mime-type"))
                continue; // into it
            if (xml.name() == QLatin1String("comment") &&
                xml.attributes().value(QStringLiteral("http://www.w3.org/XML/1998/namespace"),
                                       QStringLiteral("lang")) == QLatin1String("pl"))
                description = xml.readElementText();
            else
                xml.skipCurrentElement();
        }
    }
    known.insert(mimeType, description);
    return description;
}

QString capitalized(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace

QIcon NameOnlyIconProvider::icon(const QFileInfo &info) const
{
    if (info.isRoot())
        return icon(Drive);
    return icon(info.isDir() ? Folder : File);
}

QString NameOnlyIconProvider::type(const QFileInfo &info) const
{
    // In Polish, like the rest of the dialog (Qt's catalogue has no words for a drive, a link or
    // anything but a folder or a file), and asking nothing of a file's contents.
    if (info.isRoot())
        return QStringLiteral("Dysk");
    if (info.isDir())
        return QStringLiteral("Folder");
    if (!info.isFile()) {
        // What the system says of it: a FIFO, a device, a socket, a link that leads nowhere.
        struct stat st
        {
        };
        const QByteArray name = QFile::encodeName(info.absoluteFilePath());
        if (::stat(name.constData(), &st) != 0 && ::lstat(name.constData(), &st) != 0)
            return QStringLiteral("Plik");
        return capitalized(nodeKindText(st.st_mode));
    }
    const QMimeType byName = QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    if (const QString polish = polishDescriptionOf(byName.name()); !polish.isEmpty())
        return polish;
    return byName.comment().isEmpty() ? byName.name() : byName.comment();
}

} // namespace platform
