#pragma once

#include "gsmcfg/protocol/event_log.h"
#include "platform/time_source.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QWidget>

class QPushButton;
class QTableView;

namespace gsm {

// The rows of the event-log viewer.
class EventLogModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const QList<EventLogRow> &rows() const { return m_rows; }
    void append(const QList<EventLogRow> &rows);
    void setRows(const QList<EventLogRow> &rows);
    void clear();

private:
    QList<EventLogRow> m_rows;
};

} // namespace gsm

// "Log zdarzeń": the module's event log, one row per entry with errors and warnings in colour,
// saved to and loaded from text files in the folder "ELogs" beside the program. One window for
// the whole run, shown on demand and whenever an event-log read brings entries.
class TfrmLogViewer : public QWidget
{
    Q_OBJECT
public:
    // title: the caption of its message boxes (the application's title).
    explicit TfrmLogViewer(const QString &title, QWidget *parent = nullptr);

    QTableView *lvLog;
    QPushButton *btnLoadLog;
    QPushButton *btnSaveLog;
    const QColor clError{255, 117, 117};
    const QColor clWarning{255, 255, 164};

    // The rows, those still waiting to be shown included.
    QList<gsm::EventLogRow> rows() const
    {
        return m_pending.isEmpty() ? m_model->rows() : m_model->rows() + m_pending;
    }
    void clearRows();
    // The rows of one event-log answer; then the viewer shows itself if hidden and counts its
    // rows in its caption. While answers come quickly one after another the view takes their
    // rows in batches, at most every refreshMs, instead of relaying out, scrolling and
    // repainting for each answer.
    void addEntries(const QList<gsm::TGSMLogEntry> &entries);
    // Shows the rows still waiting.
    void showPendingRows();

    static constexpr int refreshMs = 200;

    void btnLoadLogClick();
    void btnSaveLogClick();

    // "ELogs" beside the program (created).
    static QString logFolder();
    static QString fileFilter() { return QStringLiteral("Pliki w formacie CSV (*.csv)"); }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void lvLogInsert();
    void showRowCount();

    QString m_title;
    gsm::EventLogModel *m_model;
    QList<gsm::EventLogRow> m_pending;
    platform::Timer *m_refresh;
    qint64 m_lastShown = 0; // tick of the last batch shown
    bool m_shownOnce = false;
};
