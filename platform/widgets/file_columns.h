#pragma once

#include <QIdentityProxyModel>
#include <QString>

class QFileDialog;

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

// Makes a file dialog's detailed list show each file's size, type and time of change whole at the
// size the dialog opens with, where Qt sizes those columns for English texts ("128.88 GB", "mp3Folder")
// and they came up cut ("14 …tów", "Nie…typ", "16.12.2…6 19:57"). Each column is made as wide as its
// heading and the longest text it may show: a size up to "1000 bajtów" or "1024,00 GiB", a time, the
// types of the files of each folder the dialog lists; never narrower than it is (a width the technician
// chose, kept by the toolkit from one dialog to the next, stays). The dialog then opens as wide as its
// columns need, as far as its screen takes it; where the screen is too narrow the names' column gives
// way first. Every file dialog of the programs is fitted so.
void fitFileColumns(QFileDialog *dialog);

} // namespace platform
