#include "firmware_image.h"

#include "platform/file_read.h"

namespace kxcfg::firmware_image {

namespace {

std::optional<QByteArray> refuse(const QString &path, const QString &why, QString *error)
{
    if (error)
        *error = QStringLiteral("Nie można użyć pliku firmware %1: %2").arg(platform::quotedPath(path), why);
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> read(const QString &path, QString *error)
{
    // A file that changes while it is read (shorter or longer) is refused too.
    platform::FileReadError why;
    const std::optional<QByteArray> image = platform::readRegularFile(path, MaxSize, &why);
    if (!image)
        return refuse(path, why.reason() + QLatin1Char('.'), error);
    if (image->isEmpty())
        return refuse(path, QStringLiteral("plik jest pusty."), error);
    return image;
}

} // namespace kxcfg::firmware_image
