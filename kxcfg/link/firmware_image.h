#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kxcfg {

// A module firmware image file (".img"): the bytes the module's firmware area receives, as
// they are; nothing in them is interpreted.
//
// Only a whole, readable, non-empty regular file is an image: an empty file would have the
// module's firmware erased and nothing written in its place, and a file that cannot be read to
// its end (a device, a file cut short while reading) would leave a partly written firmware.
namespace firmware_image {

// No module holds more; a larger file is not a firmware image.
constexpr qint64 MaxSize = qint64{16} * 1024 * 1024;

// The image's bytes, or nothing with the reason in error (in the user's language).
std::optional<QByteArray> read(const QString &path, QString *error);

} // namespace firmware_image

} // namespace kxcfg
