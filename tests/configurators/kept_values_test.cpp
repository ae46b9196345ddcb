// What becomes of the values of a write that stopped, as every configurator does it: a table of the
// three programs. Values held in memory only and saved with the window's own button are said to be
// there; one stopped write leaves one line of what could not be kept; a reason is said in full once
// in a run; the close question says what is so for a module that gives no serial number and for a
// write the module may have taken part of; a file the save cannot make is said, and asked again.
#include "program_table.h"

#include "platform/message_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

namespace {

using configurators_test::Program;
using configurators_test::Technician;

const QString A = QStringLiteral("100001");
const QString B = QStringLiteral("100002");

class KeptValues : public configurators_test::ProgramTable
{
protected:
    // The kept folder turned into a link to a folder elsewhere while the program runs.
    void folderBecomesALink()
    {
        const QString folder = t->keptFolder();
        if (QFileInfo(folder).isDir())
            QDir(folder).removeRecursively();
        ASSERT_TRUE(QFile::link(elsewhere.path(), folder));
    }
    QString linkNamed() const
    {
        return QStringLiteral("to jest dowiązanie symboliczne do %1")
            .arg(platform::quotedPath(elsewhere.path()));
    }
    QString file(const QString &name) const { return files.filePath(name + u'.' + t->configExtension()); }
    QStringList texts() { return t->dialogs().texts(); }
    static qsizetype countOf(const QString &text, const QString &part) { return text.count(part); }

    QTemporaryDir elsewhere;
    QTemporaryDir files;
};

// Held in memory only (their folder a link) and saved with the window's own button: logged as a save
// elsewhere is; the close question says where they are, and loses nothing; a change made after the
// save is what closing would lose, and says so. Saved again, the read of another module says where
// they are instead of asking about them, and the close asks nothing.
TEST_P(KeptValues, ValuesSavedWithTheWindowsOwnButtonAreSaidWhereTheyAre)
{
    t->read(A);
    ASSERT_NO_FATAL_FAILURE(folderBecomesALink());
    t->writeThatStops();
    ASSERT_TRUE(texts().last().contains(QStringLiteral("nie zostały zachowane poza programem")))
        << texts().last().toStdString();

    const QString saved = file(QStringLiteral("zapis"));
    t->saveWithButton(saved);
    ASSERT_TRUE(QFileInfo(saved).isFile());
    const QString savedLine =
        QStringLiteral("wartości przerwanego zapisu do modułu %1 zapisano w wybranym pliku %2")
            .arg(t->moduleName(A), platform::quotedPath(saved));
    EXPECT_EQ(countOf(t->log(), savedLine), 1) << t->log().toStdString();

    t->dialogs().clear();
    EXPECT_FALSE(t->close({platform::mrNo}));
    ASSERT_EQ(texts().size(), 1);
    EXPECT_TRUE(
        texts()[0].contains(QStringLiteral("Zapisano je w pliku %1.").arg(platform::quotedPath(saved))))
        << texts()[0].toStdString();
    EXPECT_FALSE(texts()[0].contains(QStringLiteral("utraci"))) << texts()[0].toStdString();
    EXPECT_EQ(t->dialogs().entries()[0].defaultButton, platform::mbNo);

    // Changed after the save: what closing would lose.
    t->type(QStringLiteral("inny.apn"));
    t->dialogs().clear();
    EXPECT_FALSE(t->close({platform::mrNo}));
    ASSERT_EQ(texts().size(), 1);
    EXPECT_TRUE(texts()[0].contains(
        QStringLiteral("zmiany wprowadzone w formularzu po tym zapisie zamknięcie %1 utraci")
            .arg(t->window() == QStringLiteral("okno") ? QStringLiteral("okna")
                                                       : QStringLiteral("programu"))))
        << texts()[0].toStdString();

    const QString again = file(QStringLiteral("zapis2"));
    t->saveWithButton(again);
    t->dialogs().clear();
    t->read(B);
    const QStringList read = texts();
    for (const QString &text : read)
        EXPECT_FALSE(text.contains(QStringLiteral("Zapisać je do pliku konfiguracji?")))
            << text.toStdString();
    EXPECT_EQ(std::count_if(read.cbegin(), read.cend(),
                            [&](const QString &x) {
                                return x.contains(
                                    QStringLiteral("Wartości przerwanego zapisu zapisano w pliku %1.")
                                        .arg(platform::quotedPath(again)));
                            }),
              1)
        << read.join(u'\n').toStdString();

    t->dialogs().clear();
    EXPECT_TRUE(t->close());
    EXPECT_TRUE(texts().isEmpty()) << texts().join(u'\n').toStdString();
    EXPECT_EQ(countOf(t->log(), QStringLiteral("zapisano w wybranym pliku")), 2);
    EXPECT_EQ(countOf(t->log(), QStringLiteral("utracono")), 0);
}

// A FIFO in the place of the module's kept file: one stopped write is one line of what could not be
// kept, however often it is tried again (two reads of the module, the close question, the close), and
// the close that loses the values is one line too. The close question names the file once.
TEST_P(KeptValues, OneStoppedWriteIsOneLineOfTheLog)
{
    ASSERT_TRUE(QDir().mkpath(t->keptFolder()));
    const QString kept = t->keptFile(A);
    ASSERT_EQ(::mkfifo(QFile::encodeName(kept).constData(), 0600), 0);
    t->read(A);
    t->writeThatStops();
    t->read(A); // offered from memory; Return takes them back
    t->read(A);
    t->dialogs().clear();
    EXPECT_TRUE(t->close({platform::mrYes}));
    ASSERT_FALSE(texts().isEmpty());
    EXPECT_LE(countOf(texts()[0], platform::quotedPath(kept)), 1) << texts()[0].toStdString();
    EXPECT_TRUE(texts()[0].contains(QStringLiteral("je utraci"))) << texts()[0].toStdString();

    const QString log = t->log();
    EXPECT_EQ(countOf(log, QStringLiteral("nie zachowano wartości przerwanego zapisu do modułu %1")
                               .arg(t->moduleName(A))),
              1)
        << log.toStdString();
    EXPECT_EQ(countOf(log, QStringLiteral("%1 zamknięto; wartości przerwanego zapisu do modułu %2 utracono")
                               .arg(t->window(), t->moduleName(A))),
              1)
        << log.toStdString();
    struct stat st
    {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(kept).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)); // left as it is
}

// A link put in the kept folder's place while the program runs is named in one box: the stop's. The
// close question, the question about the values held in memory only and what follows their save say
// in short that the reason was told.
TEST_P(KeptValues, ALinkInTheFoldersPlaceIsNamedOnceInARun)
{
    t->read(A);
    ASSERT_NO_FATAL_FAILURE(folderBecomesALink());
    t->writeThatStops();
    EXPECT_FALSE(t->close({platform::mrNo}));
    const QString saved = file(QStringLiteral("w-pamieci"));
    t->dialogs().fileAnswers = {saved};
    t->read(B); // Return: saved to a file of the technician's choice
    EXPECT_TRUE(QFileInfo(saved).isFile());
    const QStringList said = texts();
    EXPECT_EQ(
        std::count_if(said.cbegin(), said.cend(), [&](const QString &x) { return x.contains(linkNamed()); }),
        1)
        << said.join(QStringLiteral("\n--\n")).toStdString();
    EXPECT_TRUE(std::any_of(said.cbegin(), said.cend(), [](const QString &x) {
        return x.contains(QStringLiteral("Zapisać je do pliku konfiguracji?")) &&
               x.contains(QStringLiteral("o przyczynie program już informował"));
    })) << said.join(QStringLiteral("\n--\n")).toStdString();
    t->dialogs().clear();
    EXPECT_TRUE(t->close());
    EXPECT_TRUE(texts().isEmpty()) << texts().join(u'\n').toStdString();
}

// The close question says what is so of the module: that the values go to any module without a
// serial number, asked whether it is the same one; and how much of the write the module may hold.
TEST_P(KeptValues, TheCloseQuestionSaysWhatIsSo)
{
    struct Row
    {
        const char *name;
        QString serial;
        bool confirmed;
        QString says;
    };
    const Row rows[] = {
        {"no serial number", QString(), true,
         QStringLiteral(
             "program zaproponuje je przy odczycie konfiguracji z każdego modułu %1 i zapyta, czy to ten "
             "sam moduł")},
        {"nothing confirmed", A, false,
         QStringLiteral("nie został dokończony: moduł mógł przyjąć część nowej konfiguracji.")},
        {"a part confirmed", A, true,
         QStringLiteral("nie został dokończony: moduł zawiera część nowej konfiguracji.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        t->read(row.serial);
        t->writeThatStops(row.confirmed);
        t->dialogs().clear();
        EXPECT_FALSE(t->close({platform::mrNo}));
        ASSERT_EQ(texts().size(), 1);
        const QString says =
            row.says.contains(QStringLiteral("%1")) ? row.says.arg(t->moduleName(row.serial)) : row.says;
        EXPECT_TRUE(texts()[0].contains(says)) << texts()[0].toStdString();
        EXPECT_FALSE(texts()[0].contains(QStringLiteral("z tego modułu"))) << texts()[0].toStdString();
    }
}

// Values held in memory only, and the file chosen for them cannot be made (a FIFO at its name): said
// at once, by the file and what stands there, and the question comes back saying why nothing was
// saved; the next file chosen takes them.
TEST_P(KeptValues, AFileTheSaveCannotMakeIsSaidAndAskedAgain)
{
    t->read(A);
    ASSERT_NO_FATAL_FAILURE(folderBecomesALink());
    t->writeThatStops();
    const QString fifo = file(QStringLiteral("potok"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString saved = file(QStringLiteral("zapis"));
    t->dialogs().clear();
    t->dialogs().fileAnswers = {fifo, saved};
    t->read(B);
    t->wait(2000);
    const QString fifoSaid =
        QStringLiteral("%1: to jest potok (FIFO), nie zwykły plik; pozostawiono go bez zmian")
            .arg(platform::quotedPath(fifo));
    const QStringList said = texts();
    EXPECT_TRUE(std::any_of(said.cbegin(), said.cend(), [&](const QString &x) {
        return x.startsWith(
            QStringLiteral("Wartości przerwanego zapisu do modułu %1 nie zostały zapisane do pliku "
                           "konfiguracji: %2.\n")
                .arg(t->moduleName(A), fifoSaid));
    })) << said.join(QStringLiteral("\n--\n")).toStdString();
    EXPECT_TRUE(QFileInfo(saved).isFile());
    struct stat st
    {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Every stop of a write whose values are kept logs that they are kept, also when their file held them
// already (the offer taken and written again, unchanged); values that could not be kept (their folder
// a link for a while) and are kept once it is a folder again are logged as kept before the offer that
// comes from their file.
TEST_P(KeptValues, EachTimeValuesAreKeptIsALineOfTheLog)
{
    const QString keptLine =
        QStringLiteral(" - zachowano wartości przerwanego zapisu do modułu %1 w pliku %2")
            .arg(t->moduleName(A), platform::quotedPath(t->keptFile(A)));
    t->read(A);
    t->writeThatStops(false);
    EXPECT_EQ(countOf(t->log(), keptLine), 1) << t->log().toStdString();
    t->read(A); // offered; Return takes them back
    t->dialogs().clear();
    t->writeThatStops(false);
    ASSERT_FALSE(texts().isEmpty());
    EXPECT_TRUE(texts().last().contains(
        QStringLiteral("Zachowano je też w pliku %1").arg(platform::quotedPath(t->keptFile(A)))))
        << texts().last().toStdString();
    EXPECT_EQ(countOf(t->log(), keptLine), 2) << t->log().toStdString();

    // Their folder a link while the module is read again: in memory only, and taken back.
    const QString folder = t->keptFolder();
    const QString moved = folder + QStringLiteral(".przeniesiony");
    QDir(moved).removeRecursively();
    ASSERT_TRUE(QDir().rename(folder, moved));
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder));
    t->read(A);
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(moved, folder));
    const qsizetype notKept =
        t->log().lastIndexOf(QStringLiteral(" - nie zachowano wartości przerwanego zapisu"));
    ASSERT_GE(notKept, 0) << t->log().toStdString();

    // A folder again: the next read keeps them (their file holds them already), then offers them.
    t->read(A);
    const QString log = t->log();
    const qsizetype keptAgain = log.indexOf(keptLine, notKept);
    const qsizetype offered =
        log.indexOf(QStringLiteral("zaproponowano wartości przerwanego zapisu do modułu %1 z pliku %2")
                        .arg(t->moduleName(A), platform::quotedPath(t->keptFile(A))),
                    notKept);
    ASSERT_GE(offered, 0) << log.toStdString();
    EXPECT_GE(keptAgain, 0) << log.toStdString();
    EXPECT_LT(keptAgain, offered) << log.toStdString();
    EXPECT_EQ(countOf(log, keptLine), 3) << log.toStdString();
}

// The window's close asked while a write waits for the module, and its question left unanswered
// while the write ends (its tries run out, or the link drops): the question closes by itself and the
// stop's box comes. Once it is acknowledged the close goes on by itself only where it loses nothing
// (the values kept in their file); values held in memory only (a FIFO in their file's place) are
// asked about again, with the close question for a stopped write, "Nie" the default, as an ordinary
// close in that state asks: "Nie" keeps the window, "Tak" closes it at their loss, logged once.
TEST_P(KeptValues, ACloseLeftUnansweredWhileTheWriteStopsLosesNothingUnasked)
{
    using WriteEnd = Technician::WriteEnd;
    struct Row
    {
        const char *name;
        WriteEnd end;
        bool fifo;
    };
    const Row rows[] = {
        {"kept, tries run out", WriteEnd::TriesRunOut, false},
        {"kept, the link drops", WriteEnd::LinkDrops, false},
        {"in memory only, tries run out", WriteEnd::TriesRunOut, true},
        {"in memory only, the link drops", WriteEnd::LinkDrops, true},
    };
    const QString lostLine = [&] {
        return QStringLiteral("%1 zamknięto; wartości przerwanego zapisu do modułu %2 utracono")
            .arg(t->window(), t->moduleName(A));
    }();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        QDir(t->keptFolder()).removeRecursively();
        if (row.fifo) {
            ASSERT_TRUE(QDir().mkpath(t->keptFolder()));
            ASSERT_EQ(::mkfifo(QFile::encodeName(t->keptFile(A)).constData(), 0600), 0);
        }
        t->read(A);
        t->dialogs().clear();
        const bool closed = t->closeLeftUnansweredWhileAWriteStops(row.end, {platform::mrNo});
        const QList<platform::DialogRecorder::Entry> entries = t->dialogs().entries();
        QStringList said = texts();
        // What the write asked before it began (a GSM program's "Czy na pewno…?") is not about the close.
        qsizetype first = 0;
        while (first < said.size() && said[first].startsWith(QStringLiteral("Czy na pewno")))
            ++first;
        said = said.mid(first);
        ASSERT_GE(said.size(), 2) << said.join(QStringLiteral("\n--\n")).toStdString();
        EXPECT_TRUE(said[0].contains(QStringLiteral("Czy przerwać zapis i zamknąć")))
            << said[0].toStdString();
        EXPECT_TRUE(entries[first].closed);
        EXPECT_TRUE(said[1].contains(QStringLiteral("nie został dokończony"))) << said[1].toStdString();
        if (!row.fifo) {
            EXPECT_TRUE(closed);
            EXPECT_EQ(said.size(), 2) << said.join(QStringLiteral("\n--\n")).toStdString();
            EXPECT_TRUE(QFileInfo(t->keptFile(A)).isFile());
            EXPECT_EQ(countOf(t->log(), QStringLiteral("utracono")), 0) << t->log().toStdString();
            continue;
        }
        // Asked again, as an ordinary close after the stop asks: "Nie" keeps the window.
        EXPECT_FALSE(closed);
        ASSERT_EQ(said.size(), 3) << said.join(QStringLiteral("\n--\n")).toStdString();
        EXPECT_TRUE(said[2].contains(QStringLiteral("nie został dokończony"))) << said[2].toStdString();
        EXPECT_TRUE(said[2].contains(QStringLiteral("je utraci"))) << said[2].toStdString();
        EXPECT_TRUE(said[2].endsWith(QStringLiteral("Czy zamknąć %1?").arg(t->window())))
            << said[2].toStdString();
        EXPECT_EQ(entries.last().defaultButton, platform::mbNo);
        EXPECT_FALSE(entries.last().closed);
        EXPECT_EQ(countOf(t->log(), QStringLiteral("utracono")), 0) << t->log().toStdString();
        EXPECT_EQ(t->typed(), QStringLiteral("nowy.apn"));

        // "Tak": closed at their loss, which the log says once; nothing more is asked.
        t->dialogs().clear();
        EXPECT_TRUE(t->close({platform::mrYes}));
        EXPECT_EQ(texts().size(), 1) << texts().join(QStringLiteral("\n--\n")).toStdString();
        EXPECT_EQ(countOf(t->log(), lostLine), 1) << t->log().toStdString();
    }
}

// Every box that tells of something done or refused has its line in the program's daily log, once:
// a configuration file the window's own button cannot load or save (a FIFO at its name) and a write
// the module stops part-way (the line says what the module holds, as the box does).
TEST_P(KeptValues, EveryBoxOfSomethingDoneOrRefusedIsALineOfTheLog)
{
    t->read(A);
    const QString fifo = file(QStringLiteral("potok"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString named = platform::quotedPath(fifo);
    t->dialogs().clear();
    t->loadWithButton(fifo);
    ASSERT_EQ(texts().size(), 1);
    EXPECT_TRUE(texts()[0].contains(named)) << texts()[0].toStdString();
    EXPECT_EQ(countOf(t->log(), named), 1) << t->log().toStdString();

    t->dialogs().clear();
    t->saveWithButton(fifo);
    ASSERT_EQ(texts().size(), 1);
    EXPECT_TRUE(texts()[0].contains(named)) << texts()[0].toStdString();
    EXPECT_EQ(countOf(t->log(), named), 2) << t->log().toStdString();

    const QString part = QStringLiteral("moduł zawiera część nowej konfiguracji");
    t->dialogs().clear();
    t->writeThatStops();
    ASSERT_FALSE(texts().isEmpty());
    EXPECT_TRUE(texts().last().contains(part)) << texts().last().toStdString();
    EXPECT_EQ(countOf(t->log(), part), 1) << t->log().toStdString();
}

// Values of a stopped write pending when another module is read: the box that says the form shows
// that module now, and where the values stay (kept in their file, or in the file the technician saved
// them to while their folder was a link), is one line of the daily log with its words.
TEST_P(KeptValues, TheReadOfAnotherModuleSaysWhereTheValuesStayInOneLine)
{
    for (const bool keptInTheirFile : {true, false}) {
        SCOPED_TRACE(keptInTheirFile ? "kept in their file" : "saved by the technician");
        if (!t)
            t = configurators_test::technicianAt(GetParam());
        t->read(A);
        QString stay = QStringLiteral("Wartości przerwanego zapisu pozostają zachowane w pliku %1")
                           .arg(platform::quotedPath(t->keptFile(A)));
        if (!keptInTheirFile) {
            ASSERT_NO_FATAL_FAILURE(folderBecomesALink());
            t->writeThatStops();
            const QString saved = file(QStringLiteral("inny-modul"));
            t->saveWithButton(saved);
            stay = QStringLiteral("Wartości przerwanego zapisu zapisano w pliku %1.")
                       .arg(platform::quotedPath(saved));
        } else {
            t->writeThatStops();
        }
        t->dialogs().clear();
        t->read(B);
        const QString headline =
            QStringLiteral("Odczytany moduł %1 nie jest modułem %2").arg(t->moduleName(B), t->moduleName(A));
        const QStringList said = texts().filter(headline);
        ASSERT_EQ(said.size(), 1) << texts().join(QStringLiteral("\n--\n")).toStdString();
        EXPECT_TRUE(said[0].contains(stay)) << said[0].toStdString();
        const QStringList lines = t->log().split(QStringLiteral("\r\n"));
        EXPECT_EQ(lines.filter(platform::logLine(said[0])).size(), 1) << t->log().toStdString();
        EXPECT_EQ(lines.filter(headline).size(), 1) << t->log().toStdString();
        if (QFileInfo(t->keptFolder()).isSymLink())
            QFile::remove(t->keptFolder());
        t.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, KeptValues, configurators_test::everyProgram(),
                         configurators_test::programName);

} // namespace
