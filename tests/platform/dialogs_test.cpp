#include "platform/dialogs.h"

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
