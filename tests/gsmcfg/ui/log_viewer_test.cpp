// The event-log viewer: a read fills it, it saves and loads its rows, its columns and colours.
#include "tests/gsmcfg/support/file_bytes.h"
#include "tests/gsmcfg/support/form_rig.h"
#include "tests/gsmcfg/support/log_entries.h"

#include "gsmcfg/protocol/event_log.h"
#include "gsmcfg/ui/log_viewer.h"
#include "gsmcfg/ui/port_list.h"
#include "gsmcfg/ui/shell_settings.h"
#include "platform/base_folder.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

using namespace gsm;

namespace {

struct ViewerFixture : OneDeviceFixture
{
    QString folder = platform::besideProgram(QStringLiteral("ELogs"));
    ViewerFixture()
    {
        QDir(folder).removeRecursively();
        platform::setProgramShortName(QStringLiteral("XJGSMCFG"));
    }
    ~ViewerFixture() override { platform::setProgramShortName({}); }
    QString at(const char *name) const { return folder + u'/' + QString::fromLatin1(name); }
};

// The background of a cell, away from its text.
QColor cellBackground(TfrmLogViewer &v, int row)
{
    QTableView *lv = v.lvLog;
    const QRect cell = lv->visualRect(lv->model()->index(row, EventLogRow::Description));
    const QImage image = lv->viewport()->grab().toImage();
    return image.pixelColor(cell.left() + 2, cell.top() + 2);
}

} // namespace

TEST_F(ViewerFixture, AReadFillsTheViewerWhichSavesAndLoadsItsRows)
{
    FormOnModule t(Build::KX, 1200);
    TfrmLogViewer &v = t.form.logViewer();
    EXPECT_FALSE(v.isVisible());
    // whose window it is and what it shows
    EXPECT_EQ(v.windowTitle(), QStringLiteral("KX1KX3CFG – Log zdarzeń"));
    EXPECT_EQ(v.size(), QSize(792, 336));

    t.rig.module.setLogEntries(12);
    t.form.btnReadLogClick();
    ASSERT_TRUE(t.finish());
    EXPECT_TRUE(v.isVisible());
    EXPECT_EQ(v.windowTitle(), QStringLiteral("KX1KX3CFG – Log zdarzeń (12)"));
    ASSERT_EQ(v.rows().size(), 12);
    EXPECT_EQ(v.rows().first(), eventLogRow(t.form.exchange().logEntries().first()));
    EXPECT_EQ(v.rows().last()[EventLogRow::Description],
              QStringLiteral("Adres IP wpis 12 poz. książki adresów 11"));

    // Saved to a file in ELogs; the message names the file, and its box, like the file dialog,
    // belongs to the viewer, which stays in front of the main window.
    t.form.activateWindow();
    t.rig.dialogs.clear();
    t.rig.dialogs.fileAnswers = {at("log.csv")};
    QTest::mouseClick(v.btnSaveLog, Qt::LeftButton);
    const QByteArray saved = fileBytes(at("log.csv"));
    EXPECT_EQ(saved, eventLogFileText(v.rows()));
    EXPECT_EQ(saved.count("\r\n"), 12);
    ASSERT_EQ(t.rig.dialogs.entries().size(), 2);
    const auto &dialog = t.rig.dialogs.entries().first();
    EXPECT_EQ(dialog.caption, QStringLiteral("Zapisz plik loga zdarzeń"));
    EXPECT_EQ(dialog.folder, folder);
    EXPECT_EQ(dialog.filter, QStringLiteral("Pliki w formacie CSV (*.csv)"));
    EXPECT_EQ(t.rig.dialogs.texts(),
              QStringList{
                  QStringLiteral("Zapis zakończony poprawnie.\nPlik: „log.csv”\nFolder: „%1”").arg(folder)});
    EXPECT_EQ(dialog.owner, &v);
    EXPECT_EQ(t.rig.dialogs.entries().last().owner, &v);
    EXPECT_EQ(t.rig.dialogs.entries().last().caption, QStringLiteral("Konfigurator modułów VA-1/ZO-3/GSM"));
    EXPECT_EQ(t.rig.dialogs.entries().last().kind, platform::MsgKind::Information);

    // A second read starts from an empty viewer.
    t.rig.module.setLogEntries(3);
    t.form.btnReadLogClick();
    ASSERT_TRUE(t.finish());
    EXPECT_EQ(v.rows().size(), 3);
    EXPECT_EQ(v.windowTitle(), QStringLiteral("KX1KX3CFG – Log zdarzeń (3)"));

    // Loading asks first; No keeps the rows and shows no file dialog.
    const QString ask = QStringLiteral(
        "Wczytanie loga zdarzeń z pliku spowoduje wyczyszczenie dotychczasowych wpisów. Kontynuować?");
    t.rig.dialogs.clear();
    t.rig.dialogs.messageAnswers = {platform::mrNo};
    t.rig.dialogs.fileAnswers = {at("log.csv")};
    QTest::mouseClick(v.btnLoadLog, Qt::LeftButton);
    EXPECT_EQ(t.rig.dialogs.entries().size(), 1);
    EXPECT_EQ(t.rig.dialogs.texts(), QStringList{ask});
    EXPECT_EQ(t.rig.dialogs.entries().first().kind, platform::MsgKind::Confirmation);
    EXPECT_EQ(t.rig.dialogs.entries().first().defaultButton, platform::mbNo); // a reflex key keeps them
    EXPECT_EQ(v.rows().size(), 3);

    // Files that are no event log are refused, naming the file and the reason; the rows stay.
    writeBytes(at("uciety.csv"), saved.left(saved.size() - 5));
    writeBytes(at("pusty.csv"), QByteArray());
    writeBytes(at("binarny.csv"), QByteArray::fromHex("7f454c4602010100000000000000000003003e00"));
    writeBytes(at("utf16.csv"),
               QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(u"1;a;b;c;2;3;\r\n"), 28));
    {
        QFile large(at("duzy.csv"));
        ASSERT_TRUE(large.open(QIODevice::WriteOnly));
        ASSERT_TRUE(large.resize(200 * 1024 * 1024));
    }
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("fifo.csv")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("folder.csv")));
    ASSERT_TRUE(QFile::link(at("nigdzie.csv"), at("wiszacy.csv")));
    const std::pair<const char *, const char *> refused[] = {
        {"uciety.csv", "wiersz 12 jest niepełny: ma 5 z 6 pól"},
        {"pusty.csv", "plik jest pusty"},
        {"binarny.csv", "to nie jest plik tekstowy"},
        {"utf16.csv", "plik jest zapisany w UTF-16, a nie w Windows-1250"},
        {"duzy.csv", "plik jest za duży na plik loga zdarzeń (209715200 B, najwyżej 8388608 B)"},
        {"fifo.csv", "to jest potok (FIFO), nie zwykły plik"},
        {"folder.csv", "to jest folder, nie zwykły plik"},
        {"wiszacy.csv", "plik nie istnieje"},
    };
    for (const auto &[name, why] : refused) {
        t.rig.dialogs.clear();
        t.rig.dialogs.messageAnswers = {platform::mrYes};
        t.rig.dialogs.fileAnswers = {at(name)};
        v.btnLoadLogClick();
        ASSERT_EQ(t.rig.dialogs.texts().size(), 2) << name;
        EXPECT_EQ(t.rig.dialogs.texts().last(),
                  QStringLiteral("Nie można wczytać pliku loga zdarzeń!\n„%1”: %2.")
                      .arg(at(name), QString::fromUtf8(why)));
        EXPECT_EQ(t.rig.dialogs.entries().last().kind, platform::MsgKind::Error);
        EXPECT_EQ(v.rows().size(), 3) << name;
    }

    // Yes and a whole file: its rows.
    t.rig.dialogs.clear();
    t.rig.dialogs.messageAnswers = {platform::mrYes};
    t.rig.dialogs.fileAnswers = {at("log.csv")};
    v.btnLoadLogClick();
    EXPECT_EQ(t.rig.dialogs.entries().at(1).caption, QStringLiteral("Wczytaj plik loga zdarzeń"));
    EXPECT_EQ(t.rig.dialogs.entries().at(1).folder, folder);
    ASSERT_EQ(v.rows().size(), 12);
    EXPECT_EQ(eventLogFileText(v.rows()), saved);
    EXPECT_EQ(v.windowTitle(), QStringLiteral("KX1KX3CFG – Log zdarzeń (12)"));
}

// In both programs: a description holding ";" that the viewer saved loads back as it was shown; a
// line with more fields than a row has is refused as one with fewer is, naming the line and the
// count, in a box and in the daily log, and the rows stay.
TEST_F(ViewerFixture, ALineOfMoreFieldsIsRefusedAndASavedSemicolonLoadsBack)
{
    for (const auto &[build, fw] : {std::pair{Build::XJ, 103}, std::pair{Build::KX, 1200}}) {
        SCOPED_TRACE(int(build));
        const DailyLogOf dailyLog(build);
        FormOnModule t(build, fw);
        TfrmLogViewer &v = t.form.logViewer();
        v.addEntries({entry(77, 1, 2, "X;Y;2"), entry(200, 62, 0, "\"siec\";LTE"), entry(1, 0, 0, "READY")});
        v.showPendingRows();
        const QList<EventLogRow> shown = v.rows();
        ASSERT_EQ(shown.size(), 3);
        EXPECT_EQ(shown[0][EventLogRow::Description], QStringLiteral("X;Y;2"));

        t.rig.dialogs.fileAnswers = {at("srednik.csv")};
        v.btnSaveLogClick();
        writeBytes(at("nadmiar.csv"), "1;05-03-2021 14:07:00;Poprawne;X;Y;2;0;7;\r\n");

        t.rig.dialogs.clear();
        t.rig.dialogs.messageAnswers = {platform::mrYes};
        t.rig.dialogs.fileAnswers = {at("nadmiar.csv")};
        v.btnLoadLogClick();
        const QString refusal = QStringLiteral("Nie można wczytać pliku loga zdarzeń!\n„%1”: wiersz 1 ma za "
                                               "dużo pól: 8 zamiast 6.")
                                    .arg(at("nadmiar.csv"));
        EXPECT_EQ(t.rig.dialogs.texts().last(), refusal);
        EXPECT_EQ(t.rig.dialogs.entries().last().kind, platform::MsgKind::Error);
        EXPECT_EQ(v.rows(), shown);
        EXPECT_EQ(dailyLog.lines(QStringLiteral("Log zdarzeń"), refusal), 1)
            << dailyLog.gained().toStdString();

        t.rig.dialogs.clear();
        t.rig.dialogs.messageAnswers = {platform::mrYes};
        t.rig.dialogs.fileAnswers = {at("srednik.csv")};
        v.btnLoadLogClick();
        EXPECT_EQ(t.rig.dialogs.entries().size(), 2);
        EXPECT_EQ(v.rows(), shown);
        QDir(folder).removeRecursively();
    }
}

// "Zapisz do pliku" saves as the configuration save does: what stands at the chosen name is said at
// once and nothing is asked about it; only a regular file is asked about, by the program's own
// question, whose "Nie" is what Return answers.
TEST_F(ViewerFixture, ASaveSaysWhatStandsAtTheNameAndAsksOnlyBeforeReplacingAFile)
{
    platform::DialogRecorder dialogs;
    TfrmLogViewer v(QStringLiteral("Tytuł"));
    v.addEntries({entry(1, 0, 0, "1234"), entry(100, 1, 1)});
    const QByteArray text = eventLogFileText(v.rows());
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("fifo.csv")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("folder.csv")));
    ASSERT_TRUE(QFile::link(at("nigdzie.csv"), at("wiszacy.csv")));
    const QString overwrite = QStringLiteral("Plik „%1” już istnieje. Czy go nadpisać?").arg(at("stary.csv"));
    const auto refused = [this](const char *name, const QString &what) {
        return QStringLiteral("Nie można zapisać pliku loga zdarzeń!\n„%1”: %2; pozostawiono go bez zmian.")
            .arg(at(name), what);
    };
    const auto saved = [this](const char *name) {
        return QStringLiteral("Zapis zakończony poprawnie.\nPlik: „%1”\nFolder: „%2”")
            .arg(QString::fromLatin1(name), folder);
    };
    struct Row
    {
        const char *name;
        std::optional<int> answer; // to the overwrite question; none: Return
        QStringList boxes;         // what the boxes say, the question included
        QByteArray left;           // what the name holds afterwards
    };
    const Row rows[] = {
        {"nowy.csv", {}, {saved("nowy.csv")}, text},
        {"stary.csv", {}, {overwrite}, "stary"},
        {"stary.csv", platform::mrYes, {overwrite, saved("stary.csv")}, text},
        {"fifo.csv", {}, {refused("fifo.csv", QStringLiteral("to jest potok (FIFO), nie zwykły plik"))}, {}},
        {"folder.csv", {}, {refused("folder.csv", QStringLiteral("to jest folder, nie zwykły plik"))}, {}},
        // The name without its suffix: what has the name with it is said, not opened.
        {"folder", {}, {refused("folder.csv", QStringLiteral("to jest folder, nie zwykły plik"))}, {}},
        {"nowy", {}, {saved("nowy.csv")}, {}},
        {"wiszacy.csv",
         {},
         {refused(
             "wiszacy.csv",
             QStringLiteral("to dowiązanie symboliczne do „%1”, który nie istnieje").arg(at("nigdzie.csv")))},
         {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(at("nowy.csv"));
        writeBytes(at("stary.csv"), "stary");
        dialogs.clear();
        dialogs.fileAnswers = {at(row.name)};
        if (row.answer)
            dialogs.messageAnswers = {*row.answer};
        v.btnSaveLogClick();
        ASSERT_FALSE(dialogs.entries().isEmpty());
        const auto &dialog = dialogs.entries().first();
        EXPECT_EQ(dialog.type, platform::DialogRecorder::Type::SaveFile);
        EXPECT_EQ(dialog.caption, QStringLiteral("Zapisz plik loga zdarzeń"));
        EXPECT_EQ(dialog.folder, folder);
        EXPECT_EQ(dialogs.texts(), row.boxes);
        for (const auto &box : dialogs.entries().mid(1)) {
            EXPECT_EQ(box.caption, QStringLiteral("Tytuł"));
            EXPECT_EQ(box.owner, &v);
            if (box.text == overwrite) {
                EXPECT_EQ(box.kind, platform::MsgKind::Warning);
                EXPECT_EQ(box.defaultButton, platform::mbNo);
            }
        }
        if (!row.left.isEmpty()) {
            EXPECT_EQ(fileBytes(at(row.name)), row.left);
        }
    }
    // What stood there is as it was.
    EXPECT_TRUE(QFileInfo(at("fifo.csv")).exists() && !QFileInfo(at("fifo.csv")).isFile());
    EXPECT_TRUE(QDir(at("folder.csv")).isEmpty());
    EXPECT_TRUE(QFileInfo(at("wiszacy.csv")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(at("nigdzie.csv")));
}

// The list is one stop of the keyboard, as a list of rows is: Tab and Shift+Tab go on to the
// buttons and come back, and the arrows go from row to row, each selected whole. So it is in the
// viewer a log read brings up.
TEST_F(ViewerFixture, TabLeavesTheListForTheButtonsAndTheArrowsGoFromRowToRow)
{
    FormOnModule t(Build::XJ, 103);
    TfrmLogViewer &v = t.form.logViewer();
    t.rig.module.setLogEntries(3);
    t.form.btnReadLogClick();
    ASSERT_TRUE(t.finish());
    ASSERT_TRUE(v.isVisible());
    v.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    ASSERT_EQ(QApplication::focusWidget(), v.lvLog);
    const auto press = [](Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key);
        return QApplication::focusWidget();
    };
    const auto selectedRows = [&v]() {
        QList<int> rows;
        for (const QModelIndex &i : v.lvLog->selectionModel()->selectedRows())
            rows << i.row();
        return rows;
    };
    EXPECT_EQ(press(Qt::Key_Down), v.lvLog);
    EXPECT_EQ(press(Qt::Key_Down), v.lvLog);
    EXPECT_EQ(selectedRows(), QList<int>{2});
    EXPECT_EQ(press(Qt::Key_Up), v.lvLog);
    EXPECT_EQ(selectedRows(), QList<int>{1});

    EXPECT_EQ(press(Qt::Key_Tab), v.btnLoadLog);
    EXPECT_EQ(press(Qt::Key_Tab), v.btnSaveLog);
    EXPECT_EQ(press(Qt::Key_Tab), v.lvLog);
    EXPECT_EQ(press(Qt::Key_Backtab), v.btnSaveLog);
    EXPECT_EQ(press(Qt::Key_Backtab), v.btnLoadLog);
    EXPECT_EQ(press(Qt::Key_Backtab), v.lvLog);
    EXPECT_EQ(selectedRows(), QList<int>{1}); // the row stays chosen
}

// Escape closes the viewer, as it closes a dialog, whether the keyboard is on its list or on a button;
// its rows stay, and it comes back with them.
TEST_F(ViewerFixture, EscapeClosesTheViewer)
{
    FormOnModule t(Build::XJ, 103);
    TfrmLogViewer &v = t.form.logViewer();
    t.rig.module.setLogEntries(3);
    t.form.btnReadLogClick();
    ASSERT_TRUE(t.finish());
    for (QWidget *focus : {static_cast<QWidget *>(v.lvLog), static_cast<QWidget *>(v.btnSaveLog)}) {
        t.form.btnLogViewerClick();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_TRUE(v.isHidden()) << focus->objectName().toStdString();
        EXPECT_EQ(v.rows().size(), 3);
    }
}

TEST_F(ViewerFixture, NothingToSaveSavesNothingAndAnEmptyLogStillShowsTheViewer)
{
    FormOnModule t(Build::XJ, 103);
    TfrmLogViewer &v = t.form.logViewer();
    t.rig.dialogs.fileAnswers = {at("pusty.csv")};
    v.btnSaveLogClick();
    EXPECT_TRUE(t.rig.dialogs.entries().isEmpty());
    EXPECT_FALSE(QFile::exists(at("pusty.csv")));
    EXPECT_TRUE(QDir(folder).exists());

    t.rig.module.setLogEntries(0);
    t.form.btnReadLogClick();
    ASSERT_TRUE(t.finish());
    EXPECT_TRUE(v.isVisible());
    EXPECT_EQ(v.windowTitle(), QStringLiteral("XJGSMCFG – Log zdarzeń (0)"));

    v.hide();
    QTest::mouseClick(t.form.findChild<QPushButton *>(QStringLiteral("btnLogViewer")), Qt::LeftButton);
    EXPECT_TRUE(v.isVisible());
}

// The viewer that a read brings up, and its button, put it over the main window and whole on the
// screen, wherever the main window is.
TEST_F(ViewerFixture, TheViewerComesUpOverTheMainWindowWholeOnTheScreen)
{
    FormOnModule t(Build::XJ, 103);
    TfrmLogViewer &v = t.form.logViewer();
    const QRect area = t.form.screen()->availableGeometry();
    t.form.move(area.bottomRight() - QPoint(300, 200));
    t.rig.module.setLogEntries(3);
    t.form.btnReadLogClick();
    ASSERT_TRUE(t.finish());
    ASSERT_TRUE(v.isVisible());
    EXPECT_TRUE(area.contains(v.frameGeometry()));
    EXPECT_TRUE(v.frameGeometry().intersects(t.form.frameGeometry()));

    v.hide();
    t.form.move(area.topLeft() - QPoint(200, 100));
    QTest::mouseClick(t.form.findChild<QPushButton *>(QStringLiteral("btnLogViewer")), Qt::LeftButton);
    ASSERT_TRUE(v.isVisible());
    EXPECT_TRUE(area.contains(v.frameGeometry()));
    EXPECT_TRUE(v.frameGeometry().intersects(t.form.frameGeometry()));
}

TEST_F(ViewerFixture, ColumnsAndColours)
{
    TfrmLogViewer v(QStringLiteral("Tytuł"));
    QTableView *lv = v.lvLog;
    QStringList captions;
    for (int c = 0; c < EventLogRow::ColumnCount; ++c)
        captions << lv->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Id zdarzenia"), QStringLiteral("Data/Czas"),
                                     QStringLiteral("Zdarzenie"), QStringLiteral("Opis"),
                                     QStringLiteral("Type"), QStringLiteral("Code")}));
    EXPECT_EQ(lv->columnWidth(EventLogRow::Id), 100);
    EXPECT_EQ(lv->columnWidth(EventLogRow::Time), 150);
    EXPECT_EQ(lv->columnWidth(EventLogRow::Event), 250);
    EXPECT_TRUE(lv->isColumnHidden(EventLogRow::Type));
    EXPECT_TRUE(lv->isColumnHidden(EventLogRow::Code));
    EXPECT_TRUE(lv->showGrid());
    EXPECT_EQ(lv->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(v.clError, QColor(255, 117, 117));
    EXPECT_EQ(v.clWarning, QColor(255, 255, 164));

    v.show();
    v.addEntries({entry(100, 1, 1), entry(4, 0, 0), entry(1, 0, 0), entry(40, 2, 6)});
    QApplication::processEvents();
    EXPECT_EQ(cellBackground(v, 0), v.clError);
    EXPECT_EQ(cellBackground(v, 1), v.clWarning);
    EXPECT_EQ(cellBackground(v, 2), lv->palette().color(QPalette::Base));
    EXPECT_EQ(cellBackground(v, 3), v.clWarning);
    lv->selectRow(0);
    QApplication::processEvents();
    EXPECT_EQ(cellBackground(v, 0), QColor(192, 192, 192));
    EXPECT_EQ(cellBackground(v, 1), v.clWarning);
}

TEST_F(ViewerFixture, AnswersArrivingCloselyAreShownInBatches)
{
    platform::VirtualTime vt;
    int insertions = 0, scrolls = 0;
    TfrmLogViewer v(QStringLiteral("Tytuł"));
    QObject::connect(v.lvLog->model(), &QAbstractItemModel::rowsInserted, [&]() { ++insertions; });
    QObject::connect(v.lvLog->verticalScrollBar(), &QScrollBar::valueChanged, [&]() { ++scrolls; });
    const QList<TGSMLogEntry> answer(5, entry(20, 0, 3, "10.0.0.1"));

    // One answer every 20 ms for two seconds: a hundred answers, 500 rows.
    for (int i = 0; i < 100; ++i) {
        v.addEntries(answer);
        EXPECT_EQ(v.rows().size(), 5 * (i + 1)); // every row is there at once for whoever asks
        vt.advance(20);
    }
    vt.advance(TfrmLogViewer::refreshMs);
    EXPECT_EQ(v.lvLog->model()->rowCount(), 500);
    EXPECT_EQ(v.windowTitle(), QStringLiteral("XJGSMCFG – Log zdarzeń (500)"));
    EXPECT_TRUE(v.isVisible());
    // The view took them in batches, not once per answer.
    EXPECT_LE(insertions, 2000 / TfrmLogViewer::refreshMs + 2);
    EXPECT_GE(insertions, 2);
    EXPECT_LE(scrolls, 2 * (2000 / TfrmLogViewer::refreshMs + 2)); // not a hundred times
    QApplication::processEvents();
    EXPECT_EQ(v.lvLog->verticalScrollBar()->value(),
              v.lvLog->verticalScrollBar()->maximum()); // the newest rows in view

    // After a pause the next answer shows at once; clearing drops what waits.
    vt.advance(1000);
    v.addEntries(answer);
    EXPECT_EQ(v.lvLog->model()->rowCount(), 505);
    v.addEntries(answer);
    v.clearRows();
    vt.advance(TfrmLogViewer::refreshMs);
    EXPECT_EQ(v.lvLog->model()->rowCount(), 0);
    EXPECT_TRUE(v.rows().isEmpty());
}
