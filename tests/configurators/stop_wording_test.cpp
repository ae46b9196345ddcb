// What the boxes of a stopped write say of the module, as every configurator says it: a table of the
// three programs. A block the module refused was sent; what an earlier stopped write of the module
// left stays so; the question before a break-off says what the box after it will; advice names the
// steps that work at that moment; a reason is "already said" only when a box has shown it.
#include "program_table.h"

#include "platform/message_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using configurators_test::Program;
using configurators_test::Technician;

const QString A = QStringLiteral("100001");

const QString kUnchanged = QStringLiteral("konfiguracja modułu się nie zmieniła");
const QString kPerhaps = QStringLiteral("moduł mógł przyjąć część nowej konfiguracji");
const QString kPart = QStringLiteral("moduł zawiera część nowej konfiguracji");
const QString kSaidBefore = QStringLiteral("o przyczynie program już informował");

class StopWording : public configurators_test::ProgramTable
{
protected:
    QStringList texts() { return t->dialogs().texts(); }
    static std::string joined(const QStringList &texts)
    {
        return texts.join(QStringLiteral("\n--\n")).toStdString();
    }
};

// The first block or record is sent and refused each time: the stop box says so, never that the
// write stopped before anything was sent, and what that leaves is what the close question says.
TEST_P(StopWording, ARefusedFirstBlockWasSent)
{
    t->read(A);
    t->dialogs().clear();
    t->writeRefused();
    ASSERT_FALSE(texts().isEmpty());
    const QString stop = texts().last();
    EXPECT_TRUE(stop.contains(QStringLiteral("odrzucił")) || stop.contains(QStringLiteral("nie przyjął")))
        << stop.toStdString();
    EXPECT_TRUE(stop.contains(kUnchanged)) << stop.toStdString();
    for (const QString &notSent : {QStringLiteral("przed wysłaniem"), QStringLiteral("nie został wysłany"),
                                   QStringLiteral("nic nie zostało jeszcze")})
        EXPECT_FALSE(stop.contains(notSent, Qt::CaseInsensitive)) << stop.toStdString();

    t->dialogs().clear();
    EXPECT_FALSE(t->close({platform::mrNo}));
    ASSERT_EQ(texts().size(), 1);
    EXPECT_TRUE(texts()[0].contains(QStringLiteral("nie został dokończony: ") + kUnchanged))
        << texts()[0].toStdString();
}

// A write stopped after the module confirmed part of it; its values taken back at the next read and
// written again, the first block refused: the module still holds that part, and the stop box and the
// close question both say so.
TEST_P(StopWording, ARefusedWriteAfterAPartialStopSaysThePartStays)
{
    t->read(A);
    t->writeThatStops(true);
    t->read(A); // offered; Return takes them back
    t->dialogs().clear();
    t->writeRefused();
    ASSERT_FALSE(texts().isEmpty());
    const QString stop = texts().last();
    EXPECT_TRUE(stop.contains(kPart + QStringLiteral(" z przerwanego wcześniej zapisu")))
        << stop.toStdString();
    EXPECT_FALSE(stop.contains(kUnchanged)) << stop.toStdString();

    t->dialogs().clear();
    EXPECT_FALSE(t->close({platform::mrNo}));
    ASSERT_EQ(texts().size(), 1);
    EXPECT_TRUE(texts()[0].contains(QStringLiteral("nie został dokończony: ") + kPart))
        << texts()[0].toStdString();
}

// Closed while the first block or record waits for the module's answer: the question says the module
// may have taken part of it, and the box after "Tak" says the same.
TEST_P(StopWording, TheCloseQuestionDuringAWriteSaysWhatTheStopWill)
{
    t->read(A);
    t->dialogs().clear();
    EXPECT_TRUE(t->closeWhileWriting({platform::mrYes}));
    // What the write asked before it began (a GSM program's "Czy na pewno…?") is not about the stop.
    QStringList said = texts();
    said.removeIf([](const QString &x) { return x.startsWith(QStringLiteral("Czy na pewno")); });
    ASSERT_EQ(said.size(), 2) << joined(said);
    EXPECT_TRUE(
        said[0].contains(QStringLiteral("Przerwany teraz zapis nie zostanie dokończony: ") + kPerhaps))
        << said[0].toStdString();
    EXPECT_TRUE(said[1].contains(QStringLiteral("Zapis nie został dokończony: ") + kPerhaps) ||
                said[1].contains(QStringLiteral("Zapis konfiguracji nie został dokończony: ") + kPerhaps))
        << said[1].toStdString();
    for (const QString &text : said) {
        EXPECT_FALSE(text.contains(kPart)) << text.toStdString();
        EXPECT_FALSE(text.contains(kUnchanged)) << text.toStdString();
    }
}

// The close question after a stop says what the module holds in the stop box's own words (an earlier
// stop of the module's write considered): after the offer was taken and the next write stopped too,
// and after values offered from their file (what an earlier write left unknown) whose write the
// module refused.
TEST_P(StopWording, TheCloseQuestionSaysWhatTheStopBoxSaid)
{
    const QString B = QStringLiteral("100002");
    const QString kEarlierUnknown =
        QStringLiteral("moduł może zawierać część nowej konfiguracji z przerwanego wcześniej zapisu");
    struct Row
    {
        const char *name;
        std::function<void(Technician &)> stop;
        QString says;
    };
    const Row rows[] = {
        {"taken back, stopped again",
         [](Technician &t) {
             t.read(A);
             t.writeThatStops(false);
             t.read(A); // offered; Return takes them back
             t.dialogs().clear();
             t.writeThatStops(false);
         },
         kPerhaps},
        {"offered from their file, refused",
         [&](Technician &t) {
             t.read(A);
             t.writeThatStops(false);
             t.read(B); // another module: A's values stay in their file only
             t.read(A); // offered from the file; Return takes them back
             t.dialogs().clear();
             t.writeRefused();
         },
         kEarlierUnknown},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        row.stop(*t);
        ASSERT_FALSE(texts().isEmpty());
        const QString stop = texts().last();
        EXPECT_TRUE(stop.contains(row.says)) << stop.toStdString();
        t->dialogs().clear();
        EXPECT_FALSE(t->close({platform::mrNo}));
        ASSERT_EQ(texts().size(), 1);
        EXPECT_TRUE(texts()[0].contains(QStringLiteral("nie został dokończony: ") + row.says))
            << texts()[0].toStdString();
    }
}

// Values held in memory only (a link in the kept folder's place): the advice of the stop box and of
// the close question names the button that writes them now, or the read that has to come first.
TEST_P(StopWording, AdviceNamesTheStepsThatWorkNow)
{
    QTemporaryDir elsewhere;
    const auto adviceNow = [&] {
        return t->canPressWrite()
                   ? QStringLiteral("zapisz je najpierw do modułu przyciskiem %1 ").arg(t->writeButton())
                   : QStringLiteral(
                         "zapisz je najpierw do modułu (naciśnij %1, a po odczycie konfiguracji %2) ")
                         .arg(t->readButton(), t->writeButton());
    };
    t->read(A);
    QDir(t->keptFolder()).removeRecursively();
    ASSERT_TRUE(QFile::link(elsewhere.path(), t->keptFolder()));
    t->writeThatStops();
    ASSERT_FALSE(texts().isEmpty());
    // After the stop: the write button as it is once the stop box has been answered.
    const QString stop = texts().last();
    const QString afterStop = adviceNow();
    EXPECT_TRUE(stop.contains(QString(afterStop).remove(QStringLiteral("najpierw ")).trimmed()))
        << stop.toStdString() << "\nexpected: " << afterStop.toStdString();

    t->dialogs().clear();
    EXPECT_FALSE(t->close({platform::mrNo}));
    ASSERT_EQ(texts().size(), 1);
    EXPECT_TRUE(texts()[0].contains(adviceNow())) << texts()[0].toStdString();

    // Read again and taken back: the write button works now.
    t->read(A);
    ASSERT_TRUE(t->canPressWrite());
    t->dialogs().clear();
    EXPECT_FALSE(t->close({platform::mrNo}));
    ASSERT_EQ(texts().size(), 1);
    EXPECT_TRUE(texts()[0].contains(adviceNow())) << texts()[0].toStdString();
}

// The kept folder swapped for a link right after the look at start, which said nothing: the reason is
// not "already said" until a box has shown it; once one has, later boxes say it in short.
TEST_P(StopWording, AReasonCountsAsSaidOnlyOnceABoxShowedIt)
{
    QTemporaryDir elsewhere;
    const QString folder = t->keptFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString moved = folder + QStringLiteral(".przeniesiony");
    QDir(moved).removeRecursively();
    int swaps = 0;
    platform::KeptStore &store = t->keptValues().store();
    store.setStepCall([&](platform::KeptStore::Step step) {
        if (step != platform::KeptStore::Step::FolderOpened || swaps++ != 0)
            return;
        ASSERT_EQ(std::rename(QFile::encodeName(folder).constData(), QFile::encodeName(moved).constData()),
                  0);
        ASSERT_TRUE(QFile::link(elsewhere.path(), folder));
    });
    t->dialogs().clear();
    t->keptValues().review();
    t->wait(1000);
    store.setStepCall({});
    EXPECT_EQ(swaps, 1);
    EXPECT_TRUE(texts().isEmpty()) << joined(texts());

    t->read(A);
    t->writeThatStops();
    EXPECT_FALSE(t->close({platform::mrNo}));
    const QStringList said = texts();
    const QString link =
        QStringLiteral("to jest dowiązanie symboliczne do %1").arg(platform::quotedPath(elsewhere.path()));
    const auto named =
        std::find_if(said.cbegin(), said.cend(), [&](const QString &x) { return x.contains(link); });
    const auto inShort =
        std::find_if(said.cbegin(), said.cend(), [&](const QString &x) { return x.contains(kSaidBefore); });
    ASSERT_NE(named, said.cend()) << joined(said);
    EXPECT_LT(named, inShort) << joined(said);
    EXPECT_EQ(std::count_if(said.cbegin(), said.cend(), [&](const QString &x) { return x.contains(link); }),
              1)
        << joined(said);
    QDir(moved).removeRecursively();
}

// The base folder under /proc, where no folder can be made (for every user alike): the stop box names
// the folder that refuses the kept values' own, in every program alike, as the writers of files name
// a folder that takes no new file.
TEST_P(StopWording, AKeptFolderThatCannotBeMadeNamesTheFolderThatRefusesIt)
{
    struct Home
    {
        QByteArray before = qgetenv("KXSUITE_HOME");
        Home() { qputenv("KXSUITE_HOME", "/proc"); }
        ~Home() { qputenv("KXSUITE_HOME", before); }
        Home(const Home &) = delete;
        Home &operator=(const Home &) = delete;
    };
    t.reset();
    const Home home;
    t = configurators_test::technicianAt(GetParam());
    ASSERT_TRUE(t->keptFolder().startsWith(QStringLiteral("/proc/"))) << t->keptFolder().toStdString();
    t->read(A);
    t->dialogs().clear();
    t->writeThatStops();
    const QString refused = QStringLiteral("%1: w folderze „/proc” nie można utworzyć folderu")
                                .arg(platform::quotedPath(t->keptFolder()));
    const QStringList said = texts();
    EXPECT_TRUE(std::any_of(said.cbegin(), said.cend(), [&](const QString &x) {
        return x.contains(refused);
    })) << joined(said);
    for (const QString &x : said)
        EXPECT_FALSE(x.contains(QStringLiteral("plik nie istnieje"))) << x.toStdString();
    t.reset();
}

INSTANTIATE_TEST_SUITE_P(Programs, StopWording, configurators_test::everyProgram(),
                         configurators_test::programName);

} // namespace
