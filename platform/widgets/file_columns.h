#pragma once

#include <QIdentityProxyModel>
#include <QString>

namespace platform {

// The columns of the programs' file dialogs in Polish, like the rest of the dialog: a file's size
// ("1 bajt", "2 bajty", "5 bajtów", "1,46 KiB") and the time it was changed ("16.12.2026 13:33").
// Qt's model of the files writes both in the system's locale (QLocale::system()), which the
// catalogues of Qt's texts leave as it is: on a system in another language a dialog otherwise in
// Polish said "2 bytes" and "16 Dec 2026". Every file dialog of the programs lists its files
// through it; the type column is the icon provider's (NameOnlyIconProvider).
class PolishFileColumns : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

// A file's size as the dialogs' column says it, in Polish.
QString polishFileSize(qint64 bytes);

} // namespace platform
