#include "platform/dialogs.h"
#include "platform/widgets/qt_translations.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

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
