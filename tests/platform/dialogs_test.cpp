#include "platform/dialogs.h"
#include "platform/widgets/file_icons.h"
#include "platform/widgets/qt_dialogs.h"
#include "platform/widgets/qt_translations.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A box about another window's box stands clear of it, so both can be read: below it, else above,
// beside it; wholly on the screen; with room for its own frame.
TEST(Dialogs, ABoxStandsClearOfTheAreaItIsToldToKeepClear)
{
    QWidget main;
    main.setGeometry(0, 0, 400, 300);
    main.show();
    const QRect screen = main.screen()->availableGeometry();
    const int w = screen.width();
    const int h = screen.height();
    struct Case
    {
        const char *name;
        QRect area;
    };
    const Case cases[] = {
        {"in the middle", QRect(w / 2 - 150, h / 2 - 60, 300, 120)},
        {"at the top", QRect(w / 2 - 150, 0, 300, 120)},
        {"at the bottom", QRect(w / 2 - 150, h - 120, 300, 120)},
        {"tall, at the left", QRect(0, 0, w / 3, h)},
        {"tall, at the right", QRect(w - w / 3, 0, w / 3, h)},
    };
    QtDialogs qt;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QRect place;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            place = box->geometry();
            box->done(QMessageBox::Ok);
        });
        const DialogKeepClear clear(c.area.translated(screen.topLeft()));
        qt.message(QStringLiteral("Program „ZO Zeduzizododo” czeka na odpowiedź w swoim okienku „KXCFG – "
                                  "Potwierdzenie”.\nOdpowiedz na nie, a PRVB ponownie poprosi program o "
                                  "zamknięcie."),
                   MsgKind::Information, mbOK, {});
        ASSERT_TRUE(place.isValid());
        // Its title bar above it, a border around it.
        const QRect framed = place.marginsAdded(QMargins(4, 24, 4, 4));
        EXPECT_FALSE(framed.intersects(c.area.translated(screen.topLeft())))
            << place.x() << ',' << place.y() << ' ' << place.width() << 'x' << place.height();
        EXPECT_TRUE(screen.contains(framed)) << place.x() << ',' << place.y();
    }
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

namespace {

// The technician at the keyboard: each box that comes up is looked at (its text, whether it is the
// active window and has the keyboard focus, whether it is the one box shown) and, while answering
// is on, answered with Return where the keyboard sends it.
class Technician : public QObject
{
public:
    struct Seen
    {
        QString text;
        bool active = false;  // the active window
        bool focused = false; // the keyboard's focus in it
        bool alone = false;   // no other box shown
    };

    Technician()
    {
        connect(&m_timer, &QTimer::timeout, this, &Technician::look);
        m_timer.start(10);
    }

    bool answering = true;
    QList<Seen> seen;
    QStringList texts() const
    {
        QStringList out;
        for (const Seen &s : seen)
            out << s.text;
        return out;
    }

private:
    static int shownBoxes()
    {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += w->isVisible() && qobject_cast<QDialog *>(w) ? 1 : 0;
        return n;
    }

    void look()
    {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        QWidget *focus = QApplication::focusWidget();
        if (box != m_seen) {
            m_seen = box;
            const auto *message = qobject_cast<QMessageBox *>(box);
            seen.append({message ? message->text() : box->windowTitle(), false, false, true});
        }
        // What the box comes to as the window system takes it up (its activation comes a moment
        // after it is shown); never another box beside it meanwhile.
        Seen &now = seen.last();
        now.active = now.active || QApplication::activeWindow() == box;
        now.focused = now.focused || (focus && focus->window() == box);
        now.alone = now.alone && shownBoxes() == 1;
        if (answering && box != m_answered && now.active && focus && focus->window() == box) {
            m_answered = box;
            QTest::keyClick(focus, Qt::Key_Return);
        }
    }

    QTimer m_timer;
    QPointer<QWidget> m_seen;
    QPointer<QWidget> m_answered;
};

bool noBoxShown()
{
    return QApplication::activeModalWidget() == nullptr;
}

} // namespace

// One box at a time: a warning of a background event and a result, then a question asked while they
// are up, then an input box asked while another warning is up. Each waits until the one before it has
// been answered, then comes up alone, in front, with the keyboard: Return answers each in turn.
TEST(Dialogs, OneBoxAtATimeEachInFrontWithTheKeyboard)
{
    QWidget main;
    main.show();
    main.activateWindow();
    QtDialogs qt;
    Technician technician;
    technician.answering = false;
    qt.notify(QStringLiteral("Nie zapisano logów: „LOGS/2026” to dowiązanie"), MsgKind::Warning, {});
    qt.notify(QStringLiteral("Programowanie zakończono poprawnie."), MsgKind::Information, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !technician.seen.isEmpty(); }));
    technician.answering = true;
    EXPECT_EQ(qt.message(QStringLiteral("Przerwać zapis?"), MsgKind::Confirmation, mbYes | mbNo, {}, mbNo),
              mrNo);

    technician.answering = false;
    qt.notify(QStringLiteral("Nie można zapisać raportu z programowania."), MsgKind::Error, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return technician.seen.size() == 4; }));
    technician.answering = true;
    QString number = QStringLiteral("123");
    EXPECT_TRUE(qt.input(QStringLiteral("Podaj numer urządzenia"), QStringLiteral("Numer:"), number, false));
    EXPECT_EQ(number, QStringLiteral("123"));
    ASSERT_TRUE(QTest::qWaitFor(noBoxShown));

    EXPECT_EQ(
        technician.texts(),
        QStringList({QStringLiteral("Nie zapisano logów: „LOGS/2026” to dowiązanie"),
                     QStringLiteral("Programowanie zakończono poprawnie."), QStringLiteral("Przerwać zapis?"),
                     QStringLiteral("Nie można zapisać raportu z programowania."),
                     dialogWindowTitle(QStringLiteral("Podaj numer urządzenia"))}));
    for (const Technician::Seen &s : std::as_const(technician.seen)) {
        EXPECT_TRUE(s.active) << s.text.toStdString();
        EXPECT_TRUE(s.focused) << s.text.toStdString();
        EXPECT_TRUE(s.alone) << s.text.toStdString();
    }
}

// The operation a question asks about ends while the question is up, a second question and a result
// waiting behind it: the question closes answering none, the second is never shown and answers none,
// the result stays and is shown.
TEST(Dialogs, AQuestionWhoseOperationEndedClosesAndOneWaitingIsDropped)
{
    QtDialogs qt;
    Technician technician;
    technician.answering = false;
    int second = -1;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            // Both wait behind the first question.
            qt.notify(QStringLiteral("Zapis zakończony"), MsgKind::Information, {});
            QTimer::singleShot(100, [&] {
                qt.closeQuestions();
                technician.answering = true;
            });
        });
        second = qt.message(QStringLiteral("Zapisać?"), MsgKind::Confirmation, mbYes | mbNo, {});
    });
    EXPECT_EQ(qt.message(QStringLiteral("Przerwać zapis?"), MsgKind::Confirmation, mbYes | mbNo, {}, mbNo),
              mrNone);
    EXPECT_EQ(second, mrNone);
    ASSERT_TRUE(QTest::qWaitFor([&] { return technician.seen.size() == 2 && noBoxShown(); }));
    EXPECT_EQ(technician.texts(),
              QStringList({QStringLiteral("Przerwać zapis?"), QStringLiteral("Zapis zakończony")}));
}

// A dialog of the program's own does not come up over a box: it waits until the boxes shown and
// waiting have been answered.
TEST(Dialogs, AProgramsOwnDialogWaitsForTheBoxes)
{
    QtDialogs qt;
    Technician technician;
    technician.answering = false;
    qt.notify(QStringLiteral("Nastąpiło rozłączenie z modułem"), MsgKind::Error, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !technician.seen.isEmpty(); }));
    QDialog own;
    own.setWindowTitle(QStringLiteral("Wzorce odczytu"));
    auto *ok = new QPushButton(QStringLiteral("OK"), &own);
    QObject::connect(ok, &QPushButton::clicked, &own, &QDialog::accept);
    QTimer::singleShot(100, [&] { technician.answering = true; });
    EXPECT_EQ(execInTurn(own), int(QDialog::Accepted));
    EXPECT_EQ(technician.texts(), QStringList({QStringLiteral("Nastąpiło rozłączenie z modułem"),
                                               QStringLiteral("Wzorce odczytu")}));
}

namespace {

// A window of the program's own beside the main one (a viewer), with a field that takes the keys;
// it counts how often it has been shown.
class Viewer : public QWidget
{
public:
    explicit Viewer(QWidget *main) : QWidget(main, Qt::Window), field(new QLineEdit(this))
    {
        setWindowTitle(QStringLiteral("Log zdarzeń"));
        field->setFocus();
    }
    QLineEdit *field;
    int shown = 0;

protected:
    void showEvent(QShowEvent *event) override
    {
        ++shown;
        QWidget::showEvent(event);
    }
};

bool inFrontWithTheKeyboard(const QWidget &window)
{
    return window.isVisible() && QApplication::activeWindow() == &window &&
           QApplication::activeModalWidget() == nullptr;
}

} // namespace

// A window an operation brings up while a box is shown, another asked for (still on its way) and a
// third asked for while the first is up: it comes up only once all three have been answered (asked
// for twice, once), in front with the keyboard in its field. With no box it comes up at once.
TEST(Dialogs, AWindowAnOperationBringsUpComesInFrontOnceTheBoxesAreAnswered)
{
    QWidget main;
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    Viewer viewer(&main);
    QtDialogs qt;
    Technician technician;
    technician.answering = false;
    qt.notify(QStringLiteral("Nie zapisano loga „gsm.log”: to jest potok (FIFO)"), MsgKind::Warning, {});
    showInTurn(&viewer);
    EXPECT_TRUE(viewer.isHidden());
    ASSERT_TRUE(QTest::qWaitFor([&] { return technician.seen.size() == 1; }));
    qt.notify(QStringLiteral("Odczyt loga zdarzeń z urządzenia zakończony powodzeniem."),
              MsgKind::Information, {});
    showInTurn(&viewer);
    QTest::qWait(50);
    EXPECT_TRUE(viewer.isHidden());
    technician.answering = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return inFrontWithTheKeyboard(viewer); }));
    EXPECT_EQ(technician.texts(),
              QStringList({QStringLiteral("Nie zapisano loga „gsm.log”: to jest potok (FIFO)"),
                           QStringLiteral("Odczyt loga zdarzeń z urządzenia zakończony powodzeniem.")}));
    EXPECT_EQ(QApplication::focusWidget(), viewer.field);
    EXPECT_EQ(viewer.shown, 1);

    // Hidden, and brought up again with no box: at once.
    viewer.hide();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    showInTurn(&viewer);
    EXPECT_TRUE(viewer.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return inFrontWithTheKeyboard(viewer); }));

    // One gone while it waits is left alone.
    viewer.hide();
    technician.answering = false;
    qt.notify(QStringLiteral("Nastąpiło rozłączenie z modułem"), MsgKind::Error, {});
    auto *gone = new Viewer(&main);
    showInTurn(gone);
    delete gone;
    technician.answering = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return technician.seen.size() == 3 && noBoxShown(); }));
    QTest::qWait(50);
    EXPECT_TRUE(viewer.isHidden());
}

// A box asked for the moment a window has been brought up, before the window system has activated
// it: the box belongs to that window (it comes up over it, not over the main window), so that once
// it is answered a window manager gives the keyboard back to that window.
TEST(Dialogs, ABoxAskedAsAWindowComesUpBelongsToIt)
{
    QWidget main;
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    Viewer viewer(&main);
    QtDialogs qt;
    QWidget *owner = nullptr;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        owner = box->parentWidget();
        box->done(QMessageBox::Ok);
    });
    showInTurn(&viewer);
    ASSERT_NE(QApplication::activeWindow(), &viewer) << "activated before the box is asked for";
    qt.message(QStringLiteral("Odczyt loga zdarzeń z urządzenia zakończony powodzeniem."),
               MsgKind::Information, mbOK, {});
    EXPECT_EQ(owner, &viewer);

    // Once it has been activated (as a window manager does when the box goes), boxes belong to the
    // active window again.
    viewer.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &viewer; }));
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }));
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        owner = box->parentWidget();
        box->done(QMessageBox::Ok);
    });
    qt.message(QStringLiteral("Nastąpiło rozłączenie z modułem"), MsgKind::Error, mbOK, {});
    EXPECT_EQ(owner, &main);
}

// Every box and input box is wide enough for its whole title in a title bar's bold face, with room
// for the bar's icon and buttons, and no wider than its screen.
TEST(Dialogs, EveryBoxShowsItsWholeTitle)
{
    setProgramShortName(QStringLiteral("KXCFG"));
    QtDialogs qt;
    QStringList titles;
    QList<int> widths;
    const auto measure = [&] {
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            titles << box->windowTitle();
            widths << box->frameGeometry().width();
            box->reject();
        });
    };
    QString number;
    measure();
    qt.input(QStringLiteral("Podaj numer urządzenia"), QStringLiteral("Numer:"), number, false);
    measure();
    qt.message(QStringLiteral("Tak?"), MsgKind::Confirmation, mbYes | mbNo,
               QStringLiteral("Podaj numer urządzenia"));
    measure();
    qt.message(QStringLiteral("Zapisano."), MsgKind::Information, mbOK, {});
    setProgramShortName({});
    ASSERT_EQ(titles.size(), 3);
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int screen = QApplication::primaryScreen()->availableGeometry().width();
    for (int i = 0; i < titles.size(); ++i) {
        SCOPED_TRACE(titles[i].toStdString());
        EXPECT_GE(widths[i], metrics.horizontalAdvance(titles[i]) + 4 * metrics.height());
        EXPECT_LE(widths[i], screen);
    }
}

namespace {

// The names of the files of a folder that were opened since the watch began (inotify): a read of
// a file's contents opens it first.
class OpenedFiles
{
public:
    explicit OpenedFiles(const QString &folder)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          m_watch(::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS))
    {
    }
    ~OpenedFiles() { ::close(m_fd); }
    OpenedFiles(const OpenedFiles &) = delete;
    OpenedFiles &operator=(const OpenedFiles &) = delete;

    bool watching() const { return m_fd >= 0 && m_watch >= 0; }
    // The files opened since the last call (the folder itself, listed, is none of them).
    QStringList take()
    {
        QStringList names;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char *at = buffer; at < buffer + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                if (event->len > 0 && !(event->mask & IN_ISDIR))
                    names << QString::fromUtf8(event->name);
                at += sizeof(inotify_event) + event->len;
            }
        }
        names.removeDuplicates();
        return names;
    }

private:
    int m_fd;
    int m_watch;
};

} // namespace

// The file dialogs list a folder without reading a file: a file whose type its name does not tell,
// a FIFO (whose open would wait for a writer for ever) and a file of the programs' own are each drawn
// with an icon and a type from their names, and none of them is opened. Qt's own provider reads the
// first of them.
TEST(Dialogs, FileDialogsNeverReadAFileToDrawIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data = dir.filePath(QStringLiteral("kmsg"));
    {
        QFile file(data);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<6>Linux version\n");
    }
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("potok"))).constData(), 0600), 0);
    {
        QFile file(dir.filePath(QStringLiteral("konfiguracja.kxqm")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[GPRS]\r\n");
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    OpenedFiles opened(dir.path());
    ASSERT_TRUE(opened.watching());

    QtDialogs qt;
    QStringList listed;
    const auto lookAtTheList = [&] {
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // Listed, and what the dialog draws of each file (its icon and type) taken. (A FIFO is
            // listed by a dialog that shows the system's files too; the dialog looks at it anyway.)
            auto *model = dialog->findChild<QFileSystemModel *>();
            const QModelIndex folder = model ? model->index(dir.path()) : QModelIndex();
            EXPECT_TRUE(model && QTest::qWaitFor([&] { return model->rowCount(folder) >= 3; }));
            for (int row = 0; model && row < model->rowCount(folder); ++row) {
                const QModelIndex file = model->index(row, 0, folder);
                EXPECT_FALSE(model->data(file, Qt::DecorationRole).value<QIcon>().isNull());
                listed << model->fileName(file) + QStringLiteral(": ") + model->type(file);
            }
            QTest::qWait(100);
            dialog->reject();
        });
    };
    lookAtTheList();
    EXPECT_EQ(qt.openFileName(QStringLiteral("Wczytaj konfigurację"), dir.path(), {}), QString());
    lookAtTheList();
    EXPECT_EQ(qt.saveFileName(QStringLiteral("Zapisz konfigurację"), dir.path(), {}, {}, false), QString());
    EXPECT_EQ(listed.size(), 6) << listed.join(u',').toStdString();
    EXPECT_EQ(opened.take().join(u','), QString());

    // The provider alone: each kind of node, the root too.
    const NameOnlyIconProvider icons;
    for (const QString &name : {QStringLiteral("kmsg"), QStringLiteral("potok"), QStringLiteral("folder"),
                                QStringLiteral("konfiguracja.kxqm"), QStringLiteral("brak")}) {
        const QFileInfo info(dir.filePath(name));
        EXPECT_FALSE(icons.icon(info).isNull()) << name.toStdString();
        EXPECT_FALSE(icons.type(info).isEmpty()) << name.toStdString();
    }
    EXPECT_FALSE(icons.icon(QFileInfo(QStringLiteral("/"))).isNull());
    EXPECT_EQ(icons.type(QFileInfo(dir.filePath(QStringLiteral("folder")))),
              QFileIconProvider().type(QFileInfo(dir.filePath(QStringLiteral("folder")))));
    EXPECT_EQ(opened.take().join(u','), QString());

    // The watch sees a read: Qt's own provider reads a file whose name does not tell its type.
    static_cast<void>(QFileIconProvider().type(QFileInfo(data)));
    EXPECT_EQ(opened.take().join(u','), QStringLiteral("kmsg"));
}
