#include "file_columns.h"

#include <QFileSystemModel>
#include <QLocale>

namespace platform {

namespace {

// The columns of QFileSystemModel.
constexpr int SizeColumn = 1;
constexpr int ChangedColumn = 3;

QLocale polish()
{
    return QLocale(QLocale::Polish, QLocale::Poland);
}

} // namespace

QString polishFileSize(qint64 bytes)
{
    if (bytes >= 1024 || bytes < 0)
        return polish().formattedDataSize(bytes);
    // Qt's Polish unit has one form for every number ("1 bajty", "5 bajty").
    const qint64 ones = bytes % 10;
    const qint64 tens = bytes % 100;
    QString unit = QStringLiteral("bajtów");
    if (bytes == 1)
        unit = QStringLiteral("bajt");
    else if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14))
        unit = QStringLiteral("bajty");
    return QStringLiteral("%1 %2").arg(bytes).arg(unit);
}

QVariant PolishFileColumns::data(const QModelIndex &index, int role) const
{
    const QVariant shown = QIdentityProxyModel::data(index, role);
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    // What the model leaves empty (a folder's size, a file not looked at yet) stays so.
    if (role != Qt::DisplayRole || !files || shown.toString().isEmpty())
        return shown;
    const QModelIndex file = mapToSource(index);
    switch (index.column()) {
    case SizeColumn: return polishFileSize(files->size(file));
    case ChangedColumn: return polish().toString(files->lastModified(file), QLocale::ShortFormat);
    default: return shown;
    }
}

} // namespace platform
