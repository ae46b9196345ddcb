#include "platform/dialogs.h"
#include "platform/widgets/qt_dialogs.h"
#include "platform/widgets/qt_translations.h"

#include <QApplication>
#include <QCoreApplication>
#include <QInputDialog>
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

TEST(Dialogs, AWindowTitleNamesTheProgram)
{
    setProgramTitle(QStringLiteral("PRVB v. 01.00"));
    const struct
    {
        QString caption;
        QString title;
    } cases[] = {
        {QStringLiteral("Błąd"), QStringLiteral("Błąd – PRVB v. 01.00")},
        {QStringLiteral("Zapisz konfigurację"), QStringLiteral("Zapisz konfigurację – PRVB v. 01.00")},
        // Already named, or no caption at all: the program's title alone.
        {QStringLiteral("PRVB v. 01.00"), QStringLiteral("PRVB v. 01.00")},
        {QString(), QStringLiteral("PRVB v. 01.00")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dialogWindowTitle(c.caption), c.title) << c.caption.toStdString();
    setProgramTitle({});
}

// Qt's dialogs: the window of every box, whatever its kind, names the program that raised it
// (the launcher shows the boxes of several programs over one another).
TEST(Dialogs, QtBoxesNameTheProgramInTheirTitle)
{
    setProgramTitle(QStringLiteral("Konfigurator modułów VA-1/ZO-3/GSM"));
    QtDialogs qt;
    QStringList titles;
    const auto closeTheBox = [&titles] {
        QTimer::singleShot(0, [&titles] {
            QWidget *box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            titles.append(box->windowTitle());
            if (auto *m = qobject_cast<QMessageBox *>(box))
                m->done(QMessageBox::Ok);
            else if (auto *d = qobject_cast<QDialog *>(box))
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
    EXPECT_EQ(titles, QStringList({QStringLiteral("Błąd – Konfigurator modułów VA-1/ZO-3/GSM"),
                                   QStringLiteral("Informacja – Konfigurator modułów VA-1/ZO-3/GSM"),
                                   QStringLiteral("Konfigurator modułów VA-1/ZO-3/GSM"),
                                   QStringLiteral("Hasło – Konfigurator modułów VA-1/ZO-3/GSM")}));
    setProgramTitle({});
}
