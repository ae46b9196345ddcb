// The file dialogs of the service (Qt's own, offscreen) as the technician meets them: what is typed
// in an open dialog comes back to the program, whatever it names, with no box of the dialog's own;
// the columns speak Polish; no file is deleted from a dialog; a box the toolkit shows by itself
// names the program and shows its whole title.
#include "platform/dialogs.h"
#include "platform/widgets/file_columns.h"
#include "platform/widgets/file_icons.h"
#include "platform/widgets/qt_dialogs.h"
#include "platform/widgets/widget_lists.h"
#include "tests/support/wait.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

#include <sys/stat.h>

using namespace platform;

namespace {

// Every box the toolkit shows meanwhile is noted (its title and text) and answered.
struct ToolkitBoxesSeen
{
    QStringList seen;
    // Called before something that might bring a box up: once the box is up (or at once, when none
    // came), it is noted and answered.
    void answerNext()
    {
        QTimer::singleShot(0, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                seen << box->windowTitle() + QStringLiteral(": ") + box->text();
                box->done(QMessageBox::No);
            }
        });
    }
};

// The file dialog shown now.
QFileDialog *shownFileDialog()
{
    return qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
}

class FileDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        setProgramShortName(QStringLiteral("XJGSMCFG"));
    }
    void TearDown() override { setProgramShortName({}); }

    QString path(const QString &name) const { return dir.filePath(name); }
    void put(const QString &name, const QByteArray &bytes)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir dir;
    QtDialogs qt;
};

} // namespace

// What the technician types in an open dialog and confirms with Return comes back to the program
// whole, whatever it names: the program's own reader says what is wrong with it, naming the file
// with its folder. The dialog shows no box of its own ("Brak pliku." under a bare name, for a
// missing file, a link to itself, a file of the system alike).
TEST_F(FileDialogs, AnOpenDialogTakesAnyNameTypedForTheProgramToJudge)
{
    put(QStringLiteral("plik.xjgsm103"), "x");
    ASSERT_TRUE(
        QFile::link(path(QStringLiteral("siebie.xjgsm103")), path(QStringLiteral("siebie.xjgsm103"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("potok"))).constData(), 0600), 0);
    const struct
    {
        QString typed;
        QString chosen;
    } rows[] = {
        {QStringLiteral("/sys/nope.xjgsm103"), QStringLiteral("/sys/nope.xjgsm103")},
        {QStringLiteral("/proc/kmsg"), QStringLiteral("/proc/kmsg")},
        {QStringLiteral("siebie.xjgsm103"), path(QStringLiteral("siebie.xjgsm103"))},
        {path(QStringLiteral("potok")), path(QStringLiteral("potok"))},
        {QStringLiteral("brak.xjgsm103"), path(QStringLiteral("brak.xjgsm103"))},
        {path(QStringLiteral("brak/nic.xjgsm103")), path(QStringLiteral("brak/nic.xjgsm103"))},
        {QStringLiteral("plik.xjgsm103"), path(QStringLiteral("plik.xjgsm103"))},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed.toStdString());
        ToolkitBoxesSeen boxes;
        bool typed = false;
        QTimer::singleShot(0, [&] {
            QFileDialog *dialog = shownFileDialog();
            ASSERT_NE(dialog, nullptr);
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(row.typed);
            boxes.answerNext();
            QTest::keyClick(name, Qt::Key_Return);
            typed = true;
            // Still open (a box of its own was answered): closed, nothing chosen.
            if (dialog->isVisible())
                dialog->reject();
        });
        const QString chosen = qt.openFileName(QStringLiteral("Wczytaj konfigurację z pliku"), dir.path(),
                                               QStringLiteral("Pliki konfiguracji (*.xjgsm103)"));
        EXPECT_TRUE(typed);
        EXPECT_EQ(chosen, row.chosen);
        EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.join(u'\n').toStdString();
    }
}

// The size, type and time of each file in Polish, like the rest of the dialog, whatever the
// system's language and the user's locale (the tests run in the C locale; KXCFG takes the user's).
TEST_F(FileDialogs, TheColumnsArePolish)
{
    put(QStringLiteral("dwa.xjgsm103"), "ab");
    put(QStringLiteral("tekst.txt"), "dwanaście b.");
    put(QStringLiteral("duzy.img"), QByteArray(1500, 'x'));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    QHash<QString, QStringList> shown;
    QTimer::singleShot(0, [&] {
        QFileDialog *dialog = shownFileDialog();
        ASSERT_NE(dialog, nullptr);
        QAbstractProxyModel *columns = dialog->proxyModel();
        ASSERT_NE(columns, nullptr);
        auto *files = qobject_cast<QFileSystemModel *>(columns->sourceModel());
        ASSERT_NE(files, nullptr);
        const QModelIndex folder = columns->mapFromSource(files->index(dir.path()));
        // Listed, with what the system says of each (a type is known once it has been looked at).
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                if (columns->rowCount(folder) < 4)
                    return false;
                for (int row = 0; row < columns->rowCount(folder); ++row) {
                    if (columns->index(row, 2, folder).data().toString().isEmpty())
                        return false;
                }
                return true;
            },
            kEventLimitMs));
        for (int row = 0; row < columns->rowCount(folder); ++row) {
            QStringList cells;
            for (int column = 1; column < 4; ++column)
                cells << columns->index(row, column, folder).data().toString();
            shown.insert(columns->index(row, 0, folder).data().toString(), cells);
        }
        dialog->reject();
    });
    EXPECT_EQ(qt.openFileName(QStringLiteral("Wczytaj konfigurację z pliku"), dir.path(), {}), QString());
    QLocale::setDefault(before);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("potok"))).constData(), 0600), 0);

    const QLocale polish(QLocale::Polish, QLocale::Poland);
    const auto changed = [&](const QString &name) {
        return polish.toString(QFileInfo(path(name)).lastModified(), QLocale::ShortFormat);
    };
    EXPECT_EQ(shown.value(QStringLiteral("dwa.xjgsm103")).value(0), QStringLiteral("2 bajty"));
    EXPECT_EQ(shown.value(QStringLiteral("tekst.txt")).value(0), QStringLiteral("13 bajtów"));
    EXPECT_EQ(shown.value(QStringLiteral("duzy.img")).value(0), QStringLiteral("1,46 KiB"));
    EXPECT_EQ(shown.value(QStringLiteral("folder")).value(1), QStringLiteral("Folder"));
    // What a dialog lists only when it shows the system's files too.
    const NameOnlyIconProvider types;
    EXPECT_EQ(types.type(QFileInfo(path(QStringLiteral("potok")))), QStringLiteral("Potok (FIFO)"));
    EXPECT_EQ(types.type(QFileInfo(QStringLiteral("/"))), QStringLiteral("Dysk"));
    EXPECT_EQ(types.type(QFileInfo(QStringLiteral("/dev/null"))), QStringLiteral("Urządzenie"));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("nigdzie")), path(QStringLiteral("link"))));
    EXPECT_EQ(types.type(QFileInfo(path(QStringLiteral("link")))), QStringLiteral("Dowiązanie symboliczne"));
    for (const QString &name : {QStringLiteral("dwa.xjgsm103"), QStringLiteral("folder")}) {
        EXPECT_EQ(shown.value(name).value(2), changed(name)) << name.toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$"))
                        .match(shown.value(name).value(2))
                        .hasMatch())
            << shown.value(name).value(2).toStdString();
    }
    // The types the system's database of types describes, in its Polish words.
    if (QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("mime/text/plain.xml"))
            .isEmpty())
        GTEST_SKIP() << "the system has no database of types (shared-mime-info)";
    EXPECT_EQ(shown.value(QStringLiteral("dwa.xjgsm103")).value(1), QStringLiteral("Nieznany typ"));
    EXPECT_EQ(shown.value(QStringLiteral("tekst.txt")).value(1), QStringLiteral("Zwykły dokument tekstowy"));
}

// A file's size, type and time of change are read whole at the size the dialog opens with: each
// column is as wide as its heading and what it shows, and all of them lie inside the list, a scroll
// bar of a long list included, where Qt's widths, made for English texts, cut them ("14 …tów",
// "Nie…typ"). The dialog stays whole on its screen.
TEST_F(FileDialogs, ASizeTypeAndTimeAreReadWhole)
{
    put(QStringLiteral("czternascie.xjgsm103"), QByteArray(14, 'x'));
    put(QStringLiteral("tekst.txt"), "dwanaście b.");
    put(QStringLiteral("duzy.img"), QByteArray(1500, 'x'));
    for (int i = 0; i < 40; ++i)
        put(QStringLiteral("log%1.csv").arg(i), "1;a;b;c;2;3;\r\n");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QStringList cut;
    bool looked = false;
    QTimer::singleShot(0, [&] {
        QFileDialog *dialog = shownFileDialog();
        ASSERT_NE(dialog, nullptr);
        auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->isVisible()) << "the detailed list";
        const QAbstractItemView &items = *view;
        QHeaderView *header = view->header();
        // What is cut now, as the technician sees it.
        const auto cutNow = [&] {
            QStringList now;
            const QModelIndex folder = view->rootIndex();
            const int room = view->viewport()->width();
            for (int column = 1; column < 4; ++column) {
                const int width = header->sectionSize(column);
                const QString heading = view->model()->headerData(column, Qt::Horizontal).toString();
                if (header->sectionViewportPosition(column) + width > room)
                    now << heading + QStringLiteral(": poza listą");
                if (header->sectionSizeHint(column) > width)
                    now << heading + QStringLiteral(": nagłówek");
                for (int row = 0; row < view->model()->rowCount(folder); ++row) {
                    const QModelIndex cell = view->model()->index(row, column, folder);
                    if (items.sizeHintForIndex(cell).width() > width)
                        now << heading + QStringLiteral(": ") + cell.data().toString();
                }
            }
            now.removeDuplicates();
            return now;
        };
        // Once every file is listed with its type; the dialog is not resized by hand.
        const bool listed = QTest::qWaitFor(
            [&] {
                const QModelIndex folder = view->rootIndex();
                if (view->model()->rowCount(folder) < 44)
                    return false;
                for (int row = 0; row < view->model()->rowCount(folder); ++row) {
                    if (view->model()->index(row, 2, folder).data().toString().isEmpty())
                        return false;
                }
                return cutNow().isEmpty();
            },
            kEventLimitMs);
        cut = cutNow();
        EXPECT_TRUE(listed) << cut.join(u'\n').toStdString();
        EXPECT_TRUE(view->verticalScrollBar()->isVisible());
        EXPECT_GT(header->sectionSize(0), 0);
        if (const QScreen *screen = dialog->screen()) {
            EXPECT_TRUE(screen->availableGeometry().contains(dialog->frameGeometry()))
                << dialog->frameGeometry().width() << " of " << screen->availableGeometry().width();
        }
        looked = true;
        dialog->reject();
    });
    EXPECT_EQ(qt.openFileName(QStringLiteral("Wczytaj plik loga zdarzeń"), dir.path(), {}), QString());
    EXPECT_TRUE(looked);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
}

TEST(FileColumns, ASizeInPolish)
{
    const struct
    {
        qint64 bytes;
        const char *said;
    } rows[] = {
        {0, "0 bajtów"},     {1, "1 bajt"},         {2, "2 bajty"},       {4, "4 bajty"},
        {5, "5 bajtów"},     {12, "12 bajtów"},     {14, "14 bajtów"},    {22, "22 bajty"},
        {101, "101 bajtów"}, {112, "112 bajtów"},   {1023, "1023 bajty"}, {1024, "1,00 KiB"},
        {1500, "1,46 KiB"},  {2000000, "1,91 MiB"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(polishFileSize(row.bytes), QString::fromUtf8(row.said)) << row.bytes;
}

// A file dialog deletes no file: its toolkit's question names a file bare, under a title that names
// no program. Neither the context menu nor the Delete key of its views offers it.
TEST_F(FileDialogs, NoFileIsDeletedFromADialog)
{
    put(QStringLiteral("konfiguracja.xjgsm103"), "x");
    ToolkitBoxesSeen boxes;
    bool pressed = false;
    QTimer::singleShot(0, [&] {
        QFileDialog *dialog = shownFileDialog();
        ASSERT_NE(dialog, nullptr);
        auto *remove = dialog->findChild<QAction *>(QStringLiteral("qt_delete_action"));
        ASSERT_NE(remove, nullptr);
        EXPECT_FALSE(remove->isVisible());
        auto *files = dialog->findChild<QFileSystemModel *>();
        ASSERT_NE(files, nullptr);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return files->rowCount(files->index(dir.path())) >= 1; }, kEventLimitMs));
        dialog->selectFile(path(QStringLiteral("konfiguracja.xjgsm103")));
        for (const char *name : {"listView", "treeView"}) {
            auto *view = dialog->findChild<QAbstractItemView *>(QString::fromLatin1(name));
            ASSERT_NE(view, nullptr) << name;
            view->setFocus();
            boxes.answerNext();
            QTest::keyClick(view, Qt::Key_Delete);
        }
        remove->trigger();
        pressed = true;
        dialog->reject();
    });
    boxes.answerNext();
    EXPECT_EQ(qt.saveFileName(QStringLiteral("Zapisz konfigurację do pliku"), dir.path(), {}, {}, false),
              QString());
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.join(u'\n').toStdString();
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("konfiguracja.xjgsm103"))));
}

// A box the toolkit shows by itself (here Qt's own "file not found" of a dialog that asks for an
// existing file, and a box titled by the toolkit alone) names the program in its title and is wide
// enough for the whole of it, as the service's boxes are.
TEST_F(FileDialogs, AToolkitsOwnBoxNamesTheProgramAndShowsItsWholeTitle)
{
    QStringList titles;
    QList<int> widths;
    const auto measure = [&] {
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            titles << box->windowTitle();
            widths << box->frameGeometry().width();
            box->done(QMessageBox::Ok);
        });
    };
    QTimer::singleShot(0, [&] {
        QFileDialog *dialog = shownFileDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
            ->setText(QStringLiteral("nope.xjgsm103"));
        measure();
        static_cast<QDialog *>(dialog)->accept(); // as Return in its field does
        measure();
        QMessageBox::warning(dialog, QStringLiteral("Usuń plik z folderu konfiguracji"),
                             QStringLiteral("Usunąć?"));
        dialog->reject();
    });
    EXPECT_EQ(qt.openFileName(QStringLiteral("Wczytaj konfigurację z pliku"), dir.path(), {}), QString());
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(titles, QStringList({QStringLiteral("XJGSMCFG – Wczytaj konfigurację z pliku"),
                                   QStringLiteral("XJGSMCFG – Usuń plik z folderu konfiguracji")}));
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    for (int i = 0; i < titles.size(); ++i)
        EXPECT_GE(widths[i], metrics.horizontalAdvance(titles[i]) + 4 * metrics.height()) << i;
}

// Every dialog of the service comes up over the window of the program it belongs to, as a box does:
// the file dialogs (opening and saving) too, which opened in the screen's corner, wherever the
// program's window was.
TEST_F(FileDialogs, EachDialogComesUpOverTheProgramsWindow)
{
    QWidget program;
    program.setWindowTitle(QStringLiteral("XJGSMCFG"));
    program.resize(240, 160);
    const QRect area = program.screen()->availableGeometry();
    // Right of the middle of the screen and below it, where each dialog comes up whole over it.
    program.move(area.center() + QPoint(40, 80) - program.rect().center());
    program.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program, kEventLimitMs));
    program.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&program, kEventLimitMs));

    const std::pair<const char *, std::function<void()>> dialogs[] = {
        {"open", [&] { qt.openFileName(QStringLiteral("Wczytaj konfigurację z pliku"), dir.path(), {}); }},
        {"save", [&] { qt.saveFileName(QStringLiteral("Zapisz konfigurację"), dir.path(), {}, {}, true); }},
        {"input",
         [&] {
             QString value;
             qt.input(QStringLiteral("Podaj numer urządzenia"), QStringLiteral("Numer:"), value, false);
         }},
        {"box", [&] { qt.message(QStringLiteral("Nie można otworzyć portu."), MsgKind::Error, mbOK, {}); }},
    };
    for (const auto &[name, ask] : dialogs) {
        SCOPED_TRACE(name);
        std::optional<QRect> place;
        QTimer::singleShot(0, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
            place = dialog->frameGeometry();
            qobject_cast<QDialog *>(dialog)->reject();
        });
        ask();
        ASSERT_TRUE(place.has_value());
        const QRect over = placeWhole(place->size(), program.frameGeometry().center(), area);
        EXPECT_LE((place->topLeft() - over.topLeft()).manhattanLength(), 2)
            << place->x() << ',' << place->y() << ' ' << place->width() << 'x' << place->height()
            << " instead of " << over.x() << ',' << over.y() << " over the program at " << program.x() << ','
            << program.y();
    }
}
