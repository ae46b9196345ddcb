#include "file_columns.h"

#include "widget_lists.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>

#include <algorithm>

namespace platform {

namespace {

// The columns of QFileSystemModel.
constexpr int NameColumn = 0;
constexpr int SizeColumn = 1;
constexpr int TypeColumn = 2;
constexpr int ChangedColumn = 3;

QLocale polish()
{
    return QLocale(QLocale::Polish, QLocale::Poland);
}

QString polishChangeTime(const QDateTime &time)
{
    return polish().toString(time, QLocale::ShortFormat);
}

// The width a cell of the view takes to show text whole, measured as the view's items measure it.
int cellWidth(const QTreeView &view, const QString &text)
{
    QStyleOptionViewItem item;
    item.initFrom(&view);
    item.features = QStyleOptionViewItem::HasDisplay;
    item.text = text;
    item.font = view.font();
    item.widget = &view;
    return view.style()->sizeFromContents(QStyle::CT_ItemViewItem, &item, QSize(), &view).width();
}

// The longest texts a column may show, whatever the folder: the sizes of every unit with the most
// digits, a time whose every digit is there, the types of the programs' own files and of folders.
int widestKnown(const QTreeView &view, int column)
{
    QStringList texts;
    switch (column) {
    case SizeColumn:
        for (const qint64 bytes : {qint64{1000}, qint64{1022}, (qint64{1} << 20) - 1, (qint64{1} << 30) - 1,
                                   (qint64{1} << 40) - 1})
            texts << polishFileSize(bytes);
        break;
    case TypeColumn: texts << QStringLiteral("Nieznany typ") << QStringLiteral("Folder"); break;
    case ChangedColumn: texts << polishChangeTime(QDateTime(QDate(2088, 12, 28), QTime(20, 58))); break;
    default: break;
    }
    int widest = 0;
    for (const QString &text : texts)
        widest = std::max(widest, cellWidth(view, text));
    return widest;
}

// Keeps the columns of one dialog fitted: when it is shown (its views laid out at the size it opens
// with) and whenever a folder it lists has been read (the types of its files known).
class ColumnFit : public QObject
{
public:
    ColumnFit(QFileDialog *dialog, QTreeView *view) : QObject(dialog), m_dialog(dialog), m_view(view)
    {
        dialog->installEventFilter(this);
        if (auto *files = dialog->findChild<QFileSystemModel *>())
            connect(files, &QFileSystemModel::directoryLoaded, this, [this] { fit(); });
        fit();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Before the window system maps it: it opens at the size fitted, placed by the dialog over the
        // window it belongs to (as a box is) once it has that size.
        if (watched == m_dialog && event->type() == QEvent::Show && !event->spontaneous()) {
            m_opening = true;
            fit();
            m_opening = false;
        }
        return false;
    }

private:
    void fit()
    {
        QHeaderView *header = m_view->header();
        const QAbstractItemView &items = *m_view;
        for (const int column : {SizeColumn, TypeColumn, ChangedColumn}) {
            if (header->isSectionHidden(column))
                continue;
            const int wanted = std::max({header->sectionSizeHint(column), widestKnown(*m_view, column),
                                         items.sizeHintForColumn(column)});
            if (wanted > header->sectionSize(column))
                header->resizeSection(column, wanted);
        }
        // The dialog is sized for its columns only while it shows them (not in its list of names).
        if (m_dialog->isVisible() && m_view->isVisibleTo(m_dialog))
            showWhole();
    }

    // The dialog as wide as the columns need (its list takes what it gains), whole on its screen;
    // what the screen cannot give is taken from the names' column.
    void showWhole()
    {
        QHeaderView *header = m_view->header();
        // Room kept for the scroll bar a long list brings up, which would cover the last column.
        int room = m_view->viewport()->width();
        if (!m_view->verticalScrollBar()->isVisible())
            room -= m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_view);
        const int missing = header->length() - room;
        if (missing <= 0)
            return;
        const QRect frame = m_dialog->frameGeometry();
        const QScreen *screen = m_dialog->screen();
        const QRect area = screen ? screen->availableGeometry() : QRect();
        const int border = frame.width() - m_dialog->width();
        int width = m_dialog->width() + missing;
        if (area.isValid())
            width = std::max(m_dialog->width(), std::min(width, area.width() - border));
        const int gained = width - m_dialog->width();
        if (gained > 0) {
            const QRect place =
                placeWhole(QSize(frame.width() + gained, frame.height()), frame.center(), area);
            m_dialog->resize(width, m_dialog->height());
            // Moved only once it has its place: as it opens, a move would keep the dialog from placing
            // itself over its window (it would open where it was made, in the screen's corner).
            if (!m_opening)
                m_dialog->move(place.topLeft());
        }
        const int still = missing - gained;
        if (still > 0 && !header->isSectionHidden(NameColumn)) {
            const int least = std::max(header->sectionSizeHint(NameColumn),
                                       m_view->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 16);
            const int name = header->sectionSize(NameColumn);
            header->resizeSection(NameColumn, std::max(std::min(name, least), name - still));
        }
    }

    QFileDialog *m_dialog;
    QTreeView *m_view;
    bool m_opening = false;
};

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
    case ChangedColumn: return polishChangeTime(files->lastModified(file));
    default: return shown;
    }
}

void fitFileColumns(QFileDialog *dialog)
{
    if (auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView")))
        new ColumnFit(dialog, view);
}

} // namespace platform
