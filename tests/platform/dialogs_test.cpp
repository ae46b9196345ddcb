#include "platform/dialogs.h"
#include "platform/widgets/qt_dialogs.h"
#include "platform/widgets/qt_translations.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace platform;

TEST(Dialogs, RecorderRecordsAndAnswers)
{
    DialogRecorder rec;
    EXPECT_EQ(&dialogs(), &rec);
    rec.messageAnswers = {mrNo};
    EXPECT_EQ(dialogs().message("Czy na pewno?", MsgKind::Confirmation, mbYes | mbNo), mrNo);
    EXPECT_EQ(dialogs().message("Błąd zapisu", MsgKind::Error), mrOk); // default answer
    dialogs().notify("Zapisano", MsgKind::Information, "Konfigurator");

    QString value = "x";
    rec.inputAnswers = {QString("123"), std::nullopt};
    EXPECT_TRUE(dialogs().input("Podaj numer urządzenia:", "Wprowadź numer:", value));
    EXPECT_EQ(value, "123");
    EXPECT_FALSE(dialogs().input("Podaj numer urządzenia:", "Wprowadź numer:", value));
    EXPECT_EQ(value, "123");

    rec.fileAnswers = {"/tmp/a.kxms"};
    EXPECT_EQ(dialogs().openFileName("Otwórz", "/tmp", "*.kxms"), "/tmp/a.kxms");
    EXPECT_EQ(dialogs().saveFileName("Zapisz", "/tmp", "*.kxms"), QString());

    ASSERT_EQ(rec.entries().size(), 7);
    EXPECT_EQ(rec.entries()[0].caption, "Potwierdzenie");
    EXPECT_EQ(rec.entries()[1].kind, MsgKind::Error);
    EXPECT_EQ(rec.entries()[1].caption, "Błąd");
    EXPECT_EQ(rec.entries()[2].type, DialogRecorder::Type::Notify);
    EXPECT_EQ(rec.entries()[2].caption, "Konfigurator");
    EXPECT_EQ(rec.texts(), QStringList({"Czy na pewno?", "Błąd zapisu", "Zapisano"}));
}

TEST(Dialogs, RecorderUninstallsItself)
{
    Dialogs *before = &dialogs();
    {
        DialogRecorder rec;
        EXPECT_NE(&dialogs(), before);
    }
    EXPECT_EQ(&dialogs(), before);
}

TEST(Dialogs, CaptionsOfTheKinds)
{
    EXPECT_EQ(captionOf(MsgKind::Warning), "Ostrzeżenie");
    EXPECT_EQ(captionOf(MsgKind::Error), "Błąd");
    EXPECT_EQ(captionOf(MsgKind::Information), "Informacja");
}

TEST(Dialogs, QtsOwnTextsArePolish)
{
    {
        PolishQtTexts texts;
        ASSERT_TRUE(texts.installed()) << "Qt's Polish catalogues are missing (scripts/setup installs them)";
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Tak"));
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Anuluj"));
        EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
        EXPECT_NE(QCoreApplication::translate("QFileDialog", "File &name:"), QStringLiteral("File &name:"));
        // A message box's standard buttons.
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Tak"));
        EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral("&Nie"));
    }
    // Gone with the object.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Yes"));
}

TEST(Dialogs, ACustomMessageHasTheProgramsTitle)
{
    setProgramTitle(QStringLiteral("ZO Zeduzizododo v. 01.12"));
    EXPECT_EQ(captionOf(MsgKind::Custom), QStringLiteral("ZO Zeduzizododo v. 01.12"));
    setProgramTitle({});
    EXPECT_EQ(captionOf(MsgKind::Custom), QCoreApplication::applicationName());
}

// A window manager cuts a long title in the middle: a box's title is short, the program's short
// name and what the box is; the program's title and version belong to its main window.
TEST(Dialogs, AWindowTitleIsTheProgramsShortNameAndTheBoxsKind)
{
    const struct
    {
        const char *shortName, *title;
        MsgKind kind;
        QString caption;
        QString windowTitle;
    } cases[] = {
        {"KXCFG", "ZO Zeduzizododo v. 01.12", MsgKind::Error, {}, "KXCFG – Błąd"},
        {"KXCFG", "ZO Zeduzizododo v. 01.12", MsgKind::Information, {}, "KXCFG – Informacja"},
        {"KXCFG", "ZO Zeduzizododo v. 01.12", MsgKind::Custom, {}, "KXCFG"},
        {"KXCFG", "ZO Zeduzizododo v. 01.12", MsgKind::Information, "Zapis konfiguracji",
         "KXCFG – Zapis konfiguracji"},
        // The GSM programs give their title as the caption: the kind's caption stands instead.
        {"XJGSMCFG", "Konfigurator modułów QV-1/JQ-3/GSM", MsgKind::Warning,
         "Konfigurator modułów QV-1/JQ-3/GSM", "XJGSMCFG – Ostrzeżenie"},
        {"XJGSMCFG", "Konfigurator modułów QV-1/JQ-3/GSM", MsgKind::Custom,
         "Konfigurator modułów QV-1/JQ-3/GSM", "XJGSMCFG"},
        {"PRVB", "PRVB v. 01.00", MsgKind::Error, {}, "PRVB – Błąd"},
        {"PRVB", "PRVB v. 01.00", MsgKind::Custom, {}, "PRVB"},
    };
    for (const auto &c : cases) {
        setProgramShortName(QString::fromUtf8(c.shortName));
        setProgramTitle(QString::fromUtf8(c.title));
        EXPECT_EQ(messageWindowTitle(c.kind, c.caption), c.windowTitle) << c.caption.toStdString();
    }
    setProgramShortName(QStringLiteral("KXCFG"));
    setProgramTitle(QStringLiteral("ZO Zeduzizododo v. 01.12"));
    EXPECT_EQ(dialogWindowTitle(QStringLiteral("Wybierz obraz firmware")),
              QStringLiteral("KXCFG – Wybierz obraz firmware"));
    EXPECT_EQ(dialogWindowTitle({}), QStringLiteral("KXCFG"));
    setProgramShortName({});
    setProgramTitle({});
    // Until it is set, the short name is the program's file name.
    EXPECT_EQ(programShortName(), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

// A question about an operation closes when the operation ends: its answer is "none", and a box
// with OK alone (a result) stays.
TEST(Dialogs, RecorderClosesTheQuestionsOpenNow)
{
    DialogRecorder rec;
    rec.messageAnswers = {mrYes, mrYes};
    rec.onEntry = [](const DialogRecorder::Entry &e) {
        if (e.text == QStringLiteral("Przerwać zapis?")) {
            // The write ends while the question is open: its result is shown.
            dialogs().message(QStringLiteral("Wynik"), MsgKind::Information);
            dialogs().closeQuestions();
        }
    };
    EXPECT_EQ(dialogs().message(QStringLiteral("Przerwać zapis?"), MsgKind::Confirmation, mbYes | mbNo),
              mrNone);
    // Not open any more: a later question is answered as usual.
    dialogs().closeQuestions();
    EXPECT_EQ(dialogs().message(QStringLiteral("Zapisać?"), MsgKind::Confirmation, mbYes | mbNo), mrYes);
    ASSERT_EQ(rec.entries().size(), 3);
    EXPECT_TRUE(rec.entries()[0].closed);
    EXPECT_FALSE(rec.entries()[1].closed);
    EXPECT_FALSE(rec.entries()[2].closed);
}

TEST(Dialogs, QtQuestionClosesWhenItsOperationEnds)
{
    QtDialogs qt;
    QMessageBox *question = nullptr;
    QTimer::singleShot(0, [&] {
        question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(question, nullptr);
        // The operation ends while its question is open.
        qt.closeQuestions();
    });
    EXPECT_EQ(qt.message(QStringLiteral("Przerwać zapis?"), MsgKind::Confirmation, mbYes | mbNo, {}), mrNone);
    EXPECT_NE(question, nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // A box with OK alone is a result, not a question: it stays until answered.
    bool stayed = false;
    QTimer::singleShot(0, [&] {
        qt.closeQuestions();
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            stayed = box != nullptr;
            if (box)
                box->done(QMessageBox::Ok);
        });
    });
    EXPECT_EQ(qt.message(QStringLiteral("Zapis zakończony"), MsgKind::Information, mbOK, {}), mrOk);
    EXPECT_TRUE(stayed);
}

// A question that would break work off names the answer that lets the work go on: Return, Escape
// and the box's own close give it, and so does the recorder when no answer is queued.
TEST(Dialogs, TheDefaultButtonAnswersReturnEscapeAndClose)
{
    QtDialogs qt;
    const auto pressOnTheBox = [](int key) {
        QTimer::singleShot(0, [key] {
            QWidget *box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            if (key == 0) {
                box->close();
                return;
            }
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
            QApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &release);
        });
    };
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Escape), 0}) {
        pressOnTheBox(key);
        EXPECT_EQ(
            qt.message(QStringLiteral("Przerwać zapis?"), MsgKind::Confirmation, mbYes | mbNo, {}, mbNo),
            mrNo)
            << "key " << key;
    }
    // A default that is not one of the box's buttons is none.
    pressOnTheBox(Qt::Key_Escape);
    EXPECT_EQ(qt.message(QStringLiteral("Zapisano"), MsgKind::Information, mbOK, {}, mbNo), mrOk);

    DialogRecorder rec;
    EXPECT_EQ(
        dialogs().message(QStringLiteral("Przerwać zapis?"), MsgKind::Confirmation, mbYes | mbNo, {}, mbNo),
        mrNo);
    EXPECT_EQ(rec.entries().constLast().defaultButton, MsgButtons(mbNo));
    EXPECT_EQ(dialogs().message(QStringLiteral("Zapisać?"), MsgKind::Confirmation, mbYes | mbNo), mrYes);
    EXPECT_EQ(rec.entries().constLast().defaultButton, MsgButtons(0));
    rec.messageAnswers = {mrYes};
    EXPECT_EQ(
        dialogs().message(QStringLiteral("Przerwać zapis?"), MsgKind::Confirmation, mbYes | mbNo, {}, mbNo),
        mrYes);
}

// Qt's dialogs: the window of every box, whatever its kind, names the program that raised it
// (the launcher shows the boxes of several programs over one another).
TEST(Dialogs, QtBoxesNameTheProgramInTheirTitle)
{
    setProgramTitle(QStringLiteral("Konfigurator modułów VA-1/ZO-3/GSM"));
    setProgramShortName(QStringLiteral("KX1KX3CFG"));
    QtDialogs qt;
    QList<QMessageBox::Icon> icons;
    QStringList titles;
    const auto closeTheBox = [&titles, &icons] {
        QTimer::singleShot(0, [&titles, &icons] {
            QWidget *box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            titles.append(box->windowTitle());
            if (auto *m = qobject_cast<QMessageBox *>(box)) {
                icons.append(m->icon());
                m->done(QMessageBox::Ok);
            } else if (auto *d = qobject_cast<QDialog *>(box))
                d->reject();
        });
    };
    closeTheBox();
    EXPECT_EQ(qt.message(QStringLiteral("Brak odpowiedzi z modułu"), MsgKind::Error, mbOK, {}), mrOk);
    closeTheBox();
    qt.message(QStringLiteral("Zapisano"), MsgKind::Information, mbOK, {});
    closeTheBox();
    qt.message(QStringLiteral("Zapisać?"), MsgKind::Confirmation, mbYes | mbNo,
               QStringLiteral("Konfigurator modułów VA-1/ZO-3/GSM"));
    QString value;
    closeTheBox();
    EXPECT_FALSE(qt.input(QStringLiteral("Hasło"), QStringLiteral("Podaj hasło:"), value, true));
    EXPECT_EQ(
        titles,
        QStringList({QStringLiteral("KX1KX3CFG – Błąd"), QStringLiteral("KX1KX3CFG – Informacja"),
                     QStringLiteral("KX1KX3CFG – Potwierdzenie"), QStringLiteral("KX1KX3CFG – Hasło")}));
    // Each box shows its kind's icon.
    EXPECT_EQ(icons, QList<QMessageBox::Icon>(
                         {QMessageBox::Critical, QMessageBox::Information, QMessageBox::Question}));
    setProgramTitle({});
    setProgramShortName({});
}

// A program docked in the launcher never becomes the active window: its boxes still belong to
// its main window, and come up over it.
TEST(Dialogs, ABoxBelongsToTheMainWindowWhenNoWindowIsActive)
{
    QWidget main;
    main.setAttribute(Qt::WA_ShowWithoutActivating);
    main.setGeometry(50, 40, 500, 400);
    main.show();
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    QtDialogs qt;
    QWidget *owner = nullptr;
    QPoint centre;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        owner = box->parentWidget();
        centre = box->geometry().center();
        box->done(QMessageBox::Ok);
    });
    qt.message(QStringLiteral("Nie można otworzyć portu /dev/ttyUSB9"), MsgKind::Error, mbOK, {});
    EXPECT_EQ(owner, &main);
    EXPECT_TRUE(main.geometry().contains(centre));
}

// A box asked from a secondary window that names itself the owner belongs to it, whichever window
// is active, so that the secondary window stays in front of the main one; the file dialogs too.
TEST(Dialogs, ABoxBelongsToTheWindowThatNamesItselfItsOwner)
{
    QWidget main;
    main.setGeometry(50, 40, 500, 400);
    main.show();
    auto *viewer = new QWidget(&main, Qt::Window);
    viewer->setGeometry(300, 300, 400, 200);
    viewer->show();
    main.activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &main);
    QtDialogs qt;
    DialogRecorder rec;
    QList<QWidget *> owners;
    const auto closeTheBox = [&owners] {
        QTimer::singleShot(0, [&owners] {
            QWidget *box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            owners.append(box->parentWidget());
            if (auto *m = qobject_cast<QMessageBox *>(box))
                m->done(QMessageBox::Ok);
            else if (auto *d = qobject_cast<QDialog *>(box))
                d->reject();
        });
    };
    {
        const DialogOwner owner(viewer);
        EXPECT_EQ(DialogOwner::current(), viewer);
        closeTheBox();
        qt.message(QStringLiteral("Zapisano plik /tmp/log.csv"), MsgKind::Information, mbOK, {});
        closeTheBox();
        EXPECT_TRUE(
            qt.saveFileName(QStringLiteral("Zapisz"), QStringLiteral("/tmp"), {}, {}, true).isEmpty());
        // The recorder tells the owner too.
        dialogs().message(QStringLiteral("Zapisano"), MsgKind::Information, mbOK, {});
    }
    EXPECT_EQ(DialogOwner::current(), nullptr);
    closeTheBox();
    qt.message(QStringLiteral("Błąd"), MsgKind::Error, mbOK, {});
    EXPECT_EQ(owners, (QList<QWidget *>{viewer, viewer, &main}));
    ASSERT_EQ(rec.entries().size(), 1);
    EXPECT_EQ(rec.entries().first().owner, viewer);
}
