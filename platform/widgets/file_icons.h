#pragma once

#include <QFileIconProvider>

namespace platform {

// The icons and types of the files a file dialog lists, told from a file's name and what the
// system says of it (a folder, a file, the root), never from its contents: Qt's own provider asks
// the type of a file without a known extension from its first bytes, and a read of a file such as
// /proc/kmsg waits for ever, with the program's window. The types are said in Polish, like the rest
// of the dialog ("Folder", "Dysk", "Potok (FIFO)", "Zwykły dokument tekstowy", "Nieznany typ"),
// whatever the system's language. Every file dialog of the programs lists its files through it.
class NameOnlyIconProvider : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo &info) const override;
    QString type(const QFileInfo &info) const override;
};

} // namespace platform
