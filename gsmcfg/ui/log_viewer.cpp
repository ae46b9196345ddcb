#include "log_viewer.h"

#include "gsmcfg/protocol/gsm_log.h"
#include "platform/base_folder.h"
#include "platform/dialogs.h"
#include "platform/file_read.h"
#include "platform/message_text.h"
#include "platform/save_as.h"
#include "platform/save_file.h"
#include "platform/widgets/qt_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace gsm {

int EventLogModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int EventLogModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : EventLogRow::ColumnCount;
}

QVariant EventLogModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || role != Qt::DisplayRole)
        return {};
    return m_rows[index.row()][index.column()];
}

QVariant EventLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char *const captions[] = {"Id zdarzenia", "Data/Czas", "Zdarzenie", "Opis", "Type", "Code"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= EventLogRow::ColumnCount)
        return {};
    return QString::fromUtf8(captions[section]);
}

void EventLogModel::append(const QList<EventLogRow> &rows)
{
    if (rows.isEmpty())
        return;
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    m_rows += rows;
    endInsertRows();
}

void EventLogModel::setRows(const QList<EventLogRow> &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

void EventLogModel::clear()
{
    setRows({});
}

namespace {

// Paints a row in the colour of its severity: the background filled, each text 5 pixels from its
// column's left edge and centred on the height of a line.
class EventRowDelegate : public QStyledItemDelegate
{
public:
    explicit EventRowDelegate(TfrmLogViewer *viewer) : QStyledItemDelegate(viewer), m_viewer(viewer) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QAbstractItemModel *model = index.model();
        const EventSeverity severity =
            eventSeverity(model->index(index.row(), EventLogRow::Id).data().toString(),
                          model->index(index.row(), EventLogRow::Code).data().toString());
        const bool selected = option.state & QStyle::State_Selected;
        QColor background = option.palette.color(QPalette::Base);
        QColor text = Qt::black;
        if (selected) {
            background = QColor(192, 192, 192);
            if (severity == EventSeverity::Error)
                text = QColor(255, 0, 0);
            else if (severity == EventSeverity::Warning)
                text = m_viewer->clWarning;
        } else if (severity == EventSeverity::Error) {
            background = m_viewer->clError;
        } else if (severity == EventSeverity::Warning) {
            background = m_viewer->clWarning;
        }
        painter->save();
        painter->fillRect(option.rect, background);
        painter->setPen(text);
        painter->setFont(option.font);
        const QRect area = option.rect.adjusted(5, 0, -2, 0);
        const QString shown =
            option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, area.width());
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        painter->restore();
    }

private:
    const TfrmLogViewer *m_viewer;
};

} // namespace

} // namespace gsm

using namespace gsm;

TfrmLogViewer::TfrmLogViewer(const QString &title, QWidget *parent)
    : QWidget(parent, Qt::Window), m_title(title), m_model(new EventLogModel(this)),
      m_refresh(new platform::Timer(this, refreshMs))
{
    m_refresh->setSingleShot(true);
    connect(m_refresh, &platform::Timer::timeout, this, &TfrmLogViewer::showPendingRows);
    setObjectName(QStringLiteral("TfrmLogViewer"));
    setWindowTitle(platform::dialogWindowTitle(QStringLiteral("Log zdarzeń")));

    lvLog = new QTableView(this);
    lvLog->setObjectName(QStringLiteral("lvLog"));
    lvLog->setModel(m_model);
    lvLog->setItemDelegate(new EventRowDelegate(this));
    lvLog->setShowGrid(true);
    lvLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvLog->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvLog->setSelectionMode(QAbstractItemView::SingleSelection);
    lvLog->setWordWrap(false);
    // A list of rows, not a grid of cells: Tab and Shift+Tab go on to the buttons, the arrows
    // move from row to row.
    lvLog->setTabKeyNavigation(false);
    lvLog->verticalHeader()->hide();
    lvLog->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lvLog->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView *header = lvLog->horizontalHeader();
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->resizeSection(EventLogRow::Id, 100);
    header->resizeSection(EventLogRow::Time, 150);
    header->resizeSection(EventLogRow::Event, 250);
    header->setSectionResizeMode(EventLogRow::Description, QHeaderView::Stretch);
    // Type and code are kept for the colours and the files, not shown.
    lvLog->setColumnHidden(EventLogRow::Type, true);
    lvLog->setColumnHidden(EventLogRow::Code, true);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlBottom"));
    btnLoadLog = new QPushButton(QStringLiteral("Wczytaj z pliku"), panel);
    btnLoadLog->setObjectName(QStringLiteral("btnLoadLog"));
    btnSaveLog = new QPushButton(QStringLiteral("Zapisz do pliku"), panel);
    btnSaveLog->setObjectName(QStringLiteral("btnSaveLog"));
    auto *buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(btnLoadLog);
    buttons->addWidget(btnSaveLog);
    buttons->addStretch();

    auto *v = new QVBoxLayout(this);
    v->addWidget(lvLog, 1);
    v->addWidget(panel);
    resize(792, 336);

    connect(btnLoadLog, &QPushButton::clicked, this, &TfrmLogViewer::btnLoadLogClick);
    connect(btnSaveLog, &QPushButton::clicked, this, &TfrmLogViewer::btnSaveLogClick);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &TfrmLogViewer::lvLogInsert);
}

QString TfrmLogViewer::logFolder()
{
    const QString folder = platform::besideProgram(QStringLiteral("ELogs"));
    QDir().mkpath(folder);
    return folder;
}

void TfrmLogViewer::clearRows()
{
    m_pending.clear();
    m_refresh->stop();
    m_model->clear();
}

void TfrmLogViewer::addEntries(const QList<TGSMLogEntry> &entries)
{
    for (const TGSMLogEntry &e : entries)
        m_pending.append(eventLogRow(e));
    // The first answer after a pause is shown at once; the ones that follow it closely wait,
    // and are shown with the first answer after the refresh time. An answer arrives just after
    // the next request has gone out, so the view is laid out and painted while the module sends,
    // never while the end of its answer waits to be read. The rows of the last answers are shown
    // once no answer has followed for the refresh time.
    if (!m_shownOnce || platform::tickCount() - m_lastShown >= refreshMs)
        showPendingRows();
    else
        m_refresh->start(refreshMs);
}

void TfrmLogViewer::showPendingRows()
{
    m_refresh->stop();
    m_shownOnce = true;
    m_lastShown = platform::tickCount();
    m_model->append(m_pending);
    m_pending.clear();
    // Brought up by the read: in front with the keyboard, once the boxes before it are answered.
    if (isHidden())
        platform::showInTurn(this);
    showRowCount();
}

void TfrmLogViewer::showRowCount()
{
    setWindowTitle(
        platform::dialogWindowTitle(QStringLiteral("Log zdarzeń (%1)").arg(m_model->rows().size())));
}

void TfrmLogViewer::keyPressEvent(QKeyEvent *event)
{
    // Escape closes it, as it closes a dialog: nothing it runs goes on while the keyboard is here
    // (its file dialogs and boxes take their own keys), and a read that fills it goes on without it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmLogViewer::lvLogInsert()
{
    lvLog->scrollToBottom();
}

void TfrmLogViewer::btnSaveLogClick()
{
    // Its dialogs belong to the viewer, which stays in front of the main window.
    const platform::DialogOwner owner(this);
    const QString folder = logFolder();
    showPendingRows();
    if (m_model->rows().isEmpty())
        return;
    // The one "save as" of the programs: what stands at the name is said at once, and only a
    // regular file is asked about ("Nie" keeps it).
    platform::SaveAsRequest request;
    request.caption = QStringLiteral("Zapisz plik loga zdarzeń");
    request.folder = folder;
    request.filter = fileFilter();
    request.defaultSuffix = QStringLiteral("csv");
    request.askBeforeOverwrite = true;
    request.title = m_title;
    request.failedText = QStringLiteral("Nie można zapisać pliku loga zdarzeń!");
    request.log = [](const QString &line) { writeGsmLog(QStringLiteral("Log zdarzeń"), line); };
    request.write = [text = eventLogFileText(m_model->rows())](const QString &path, QString *error) {
        return platform::writeFileAtomically(path, text, error);
    };
    const platform::SavedAs saved = platform::saveAs(request);
    if (!saved.saved())
        return;
    const QFileInfo file(saved.path);
    const QString text =
        QStringLiteral("Zapis zakończony poprawnie.\nPlik: %1\nFolder: %2")
            .arg(platform::quotedPath(file.fileName()), platform::quotedPath(file.absolutePath()));
    writeGsmLog(QStringLiteral("Log zdarzeń"), logLine(text));
    platform::dialogs().message(text, platform::MsgKind::Information, platform::mbOK, m_title);
}

void TfrmLogViewer::btnLoadLogClick()
{
    using namespace platform;
    const DialogOwner owner(this);
    showPendingRows();
    // The rows shown go only when asked for: a reflex key keeps them.
    if (!m_model->rows().isEmpty() &&
        dialogs().message(QStringLiteral("Wczytanie loga zdarzeń z pliku spowoduje wyczyszczenie "
                                         "dotychczasowych wpisów. Kontynuować?"),
                          MsgKind::Confirmation, mbYes | mbNo, m_title, mbNo) != mrYes)
        return;
    const QString path =
        dialogs().openFileName(QStringLiteral("Wczytaj plik loga zdarzeń"), logFolder(), fileFilter());
    if (path.isEmpty())
        return;
    // Every refusal names the file and says why; the rows stay as they are.
    const auto fail = [&](const QString &why) {
        const QString text = QStringLiteral("Nie można wczytać pliku loga zdarzeń!\n%1: %2")
                                 .arg(quotedPath(path), sentence(why));
        writeGsmLog(QStringLiteral("Log zdarzeń"), logLine(text));
        dialogs().message(text, MsgKind::Error, mbOK, m_title);
    };
    // Text in Windows-1250 only: a binary or UTF-16 file is refused as such.
    platform::FileReadError readError;
    const std::optional<QByteArray> bytes = platform::readTextFile(path, maxEventLogFileBytes, &readError);
    if (!bytes) {
        fail(readError.kind == platform::FileReadError::Kind::TooLarge && readError.size > 0
                 ? eventLogTooLarge(readError.size)
                 : readError.reason());
        return;
    }
    QString why;
    const std::optional<QList<EventLogRow>> rows = parseEventLogFile(*bytes, &why);
    if (!rows) {
        fail(why);
        return;
    }
    clearRows();
    m_model->append(*rows);
    showRowCount();
}
