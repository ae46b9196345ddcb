/*
 * Loads a firmware file whole into memory or refuses it with a reason: the size is noted and
 * limited first, then the blocks read must add up to exactly that.
 */
#include "firmware_image.h"

#include <QFile>
#include <QFileInfo>

namespace kxcfg::firmware_image {

namespace {

constexpr qint64 ReadBlock = 1024;

// Returns nullopt every time, so a failed check reports and leaves in one statement; error may be
// null.
std::optional<QByteArray> refuse(const QString &path, const QString &why, QString *error)
{
    if (error)
        *error = QStringLiteral("Nie można użyć pliku firmware „%1”: %2").arg(QFileInfo(path).fileName(), why);
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> read(const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (!info.exists())
        return refuse(path, QStringLiteral("plik nie istnieje."), error);
    if (!info.isFile())
        return refuse(path, QStringLiteral("to nie jest zwykły plik."), error);
    const qint64 size = info.size();
    if (size == 0)
        return refuse(path, QStringLiteral("plik jest pusty."), error);
    if (size > MaxSize)
        return refuse(path, QStringLiteral("plik jest za duży (%1 bajtów, najwyżej %2).").arg(size).arg(MaxSize), error);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(path, file.errorString(), error);
    QByteArray image;
    image.reserve(size);
    while (image.size() < size) {
        // The last request shrinks to what is left: 2500 bytes are asked for as 1024, 1024 and
        // 452.
        const QByteArray block = file.read(qMin(ReadBlock, size - image.size()));
        if (block.isEmpty())
            break;
        image += block;
    }
    // Comes before the size check: a failed read also leaves the image short and would be reported
    // as a changed file.
    if (file.error() != QFileDevice::NoError)
        return refuse(path, file.errorString(), error);
    // The file must end where it did when it was chosen: shorter or longer, it changed meanwhile.
    if (image.size() != size || !file.read(1).isEmpty())
        return refuse(path, QStringLiteral("plik zmienił się podczas odczytu."), error);
    return image;
}

} // namespace kxcfg::firmware_image
