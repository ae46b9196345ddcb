// Answers to a box that come after the operation the box was about has ended, as every configurator
// takes them: a table of the three programs. The link with the module goes while the box waits; what
// is answered then starts nothing on the link that is gone, is acted on or said to be too late, and
// the daily log tells what was answered.
//
// The cases below are KXCFG's only: its session holds the link while the technician is asked (the
// device number for the report, the load dialog, the offer of kept values). The GSM programs open
// their link for one operation once its questions have been answered, and their load and the offer
// wait for no operation: their rows say so and are skipped.
#include "program_table.h"

#include "platform/message_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <sys/stat.h>

namespace {

using configurators_test::Program;
using configurators_test::Technician;
using platform::DialogRecorder;

const QString A = QStringLiteral("100001");

class StaleAnswers : public configurators_test::ProgramTable
{
protected:
    void SetUp() override
    {
        ProgramTable::SetUp();
        if (!t->holdsTheLinkBetweenOperations())
            GTEST_SKIP() << "KXCFG only: the GSM programs hold no link while their boxes wait";
    }

    // The link goes while the first box of this type (and text) is open.
    void loseLinkAt(DialogRecorder::Type type, const QString &text = {})
    {
        t->dialogs().onEntry = [this, type, text, lost = false](const DialogRecorder::Entry &e) mutable {
            if (lost || e.type != type || (!text.isEmpty() && !e.text.contains(text)))
                return;
            lost = true;
            t->loseLink();
        };
    }
    QStringList texts() { return t->dialogs().texts(); }
    bool said(const QString &part)
    {
        const QStringList all = texts();
        return std::any_of(all.cbegin(), all.cend(), [&](const QString &x) { return x.contains(part); });
    }
    static qsizetype countOf(const QString &text, const QString &part) { return text.count(part); }
};

// The device number for the report is given (or the box cancelled) after the link went: the write
// does not start, the program says why, and nothing of a write follows (no write to break off on
// closing, no values kept for a write that never began). The log tells what was answered.
TEST_P(StaleAnswers, ADeviceNumberGivenAfterTheLinkWentStartsNoWrite)
{
    const struct
    {
        const char *name;
        std::optional<QString> answer;
        QString logged;
    } rows[] = {
        {"a number", QStringLiteral("123"), QStringLiteral("(podano numer urządzenia „123”)")},
        {"cancelled", std::nullopt, QStringLiteral("(pytanie o numer urządzenia anulowano)")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        t.reset();
        SetUp();
        t->read(QString()); // a module without a serial number
        t->type(QStringLiteral("nowy.apn"));
        t->dialogs().clear();
        t->dialogs().inputAnswers = {row.answer};
        loseLinkAt(DialogRecorder::Type::Input);
        t->writeWithReport();
        ASSERT_FALSE(t->dialogs().entries().isEmpty());
        EXPECT_EQ(t->dialogs().entries()[0].type, DialogRecorder::Type::Input);
        EXPECT_TRUE(
            said(QStringLiteral("Zapis konfiguracji nie został rozpoczęty: połączenie z modułem zostało "
                                "przerwane, gdy program czekał na numer urządzenia do raportu. Do "
                                "modułu nic nie wysłano.")))
            << texts().join(u'\n').toStdString();
        EXPECT_FALSE(said(QStringLiteral("przerwano"))) << texts().join(u'\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(t->keptFile(QString())));
        EXPECT_EQ(countOf(t->log(), row.logged), 1) << t->log().toStdString();

        // Nothing of a write is left to break off or to keep.
        t->dialogs().clear();
        EXPECT_TRUE(t->close({platform::mrNo}));
        EXPECT_TRUE(texts().isEmpty()) << texts().join(u'\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(t->keptFile(QString())));
    }
}

// A file chosen in the load dialog after the link went is loaded into the form, which is said (and
// what writing it takes now), and logged.
TEST_P(StaleAnswers, AFileChosenAfterTheLinkWentIsLoadedAndSaid)
{
    QTemporaryDir files;
    const QString file = files.filePath(QStringLiteral("plik.") + t->configExtension());
    t->read(A);
    t->type(QStringLiteral("plik.apn"));
    t->saveWithButton(file);
    ASSERT_TRUE(QFileInfo(file).isFile());
    t->type(QStringLiteral("inny.apn"));
    t->dialogs().clear();
    loseLinkAt(DialogRecorder::Type::OpenFile);
    t->loadWithButton(file);
    EXPECT_EQ(t->typed(), QStringLiteral("plik.apn"));
    EXPECT_TRUE(said(QStringLiteral("Konfigurację z pliku %1 wczytano do formularza, ale bez połączenia nie "
                                    "można jej zapisać do modułu.")
                         .arg(platform::quotedPath(file))))
        << texts().join(u'\n').toStdString();
    EXPECT_TRUE(said(QStringLiteral("naciśnij „Rozpocznij”"))) << texts().join(u'\n').toStdString();
    EXPECT_EQ(countOf(t->log(), QStringLiteral("plik %1 wybrano po rozłączeniu z modułem; wczytano go do "
                                               "formularza")
                                    .arg(platform::quotedPath(file))),
              1)
        << t->log().toStdString();
}

// The offer of the values kept for the module read closes by itself when the link goes, and is
// logged as closed unanswered: nothing goes into the form, the values stay as they were, and the next
// read of the module offers them again. The box that tells of the end says so: kept in their file,
// or (a FIFO in its place) held in memory only, never called kept.
TEST_P(StaleAnswers, AnOfferOpenWhenTheLinkGoesClosesItself)
{
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "in memory only" : "kept");
        t.reset();
        SetUp();
        QDir(t->keptFolder()).removeRecursively();
        if (fifo) {
            ASSERT_TRUE(QDir().mkpath(t->keptFolder()));
            ASSERT_EQ(::mkfifo(QFile::encodeName(t->keptFile(A)).constData(), 0600), 0);
        }
        t->read(A);
        t->writeThatStops(false); // the module holds none of "nowy.apn"
        ASSERT_EQ(QFileInfo(t->keptFile(A)).isFile(), !fifo);
        t->dialogs().clear();
        const QString offer =
            QStringLiteral("Zapis konfiguracji do modułu %1 nie został dokończony.").arg(t->moduleName(A));
        loseLinkAt(DialogRecorder::Type::Message, offer);
        t->read(A);
        const auto offered =
            std::find_if(t->dialogs().entries().cbegin(), t->dialogs().entries().cend(),
                         [&](const DialogRecorder::Entry &e) { return e.text.startsWith(offer); });
        ASSERT_NE(offered, t->dialogs().entries().cend()) << texts().join(u'\n').toStdString();
        EXPECT_TRUE(offered->closed);
        const QString where =
            fifo ? QStringLiteral("Program ma je nadal tylko w pamięci: zaproponuje je przy następnym "
                                  "odczycie konfiguracji z modułu %1.")
                       .arg(t->moduleName(A))
                 : QStringLiteral("Wartości przerwanego zapisu pozostają zachowane w pliku %1: program "
                                  "zaproponuje je przy następnym odczycie konfiguracji z modułu %2.")
                       .arg(platform::quotedPath(t->keptFile(A)), t->moduleName(A));
        // KXCFG's session over GPRS to the module at 10.0.0.1:80 (the link of the test tells no reason).
        const QString lost =
            QStringLiteral("Nastąpiło rozłączenie z modułem.\n10.0.0.1:80: łącze zostało zamknięte.");
        const QString end =
            QStringLiteral("%3\n\nNa propozycję wartości przerwanego zapisu do "
                           "modułu %1 nie odpowiedziano przed zakończeniem połączenia z modułem: niczego nie "
                           "zmieniono.\n%2")
                .arg(t->moduleName(A), where, lost);
        EXPECT_EQ(texts().count(end), 1) << texts().join(QStringLiteral("\n--\n")).toStdString();
        if (fifo) {
            EXPECT_FALSE(said(QStringLiteral("zachowane"))) << texts().join(u'\n').toStdString();
        }
        const QString closed =
            QStringLiteral("propozycję wartości przerwanego zapisu do modułu %1 zamknięto bez odpowiedzi")
                .arg(t->moduleName(A));
        EXPECT_EQ(countOf(t->log(), closed), 1) << t->log().toStdString();
        EXPECT_EQ(countOf(t->log(), QStringLiteral("wpisano do formularza")), 0) << t->log().toStdString();
        EXPECT_NE(t->typed(), QStringLiteral("nowy.apn"));
        EXPECT_EQ(QFileInfo(t->keptFile(A)).isFile(), !fifo);

        // Offered again, and taken with Return; nothing is said of an offer at the next end.
        t->read(A);
        EXPECT_EQ(t->typed(), QStringLiteral("nowy.apn"));
        EXPECT_EQ(
            countOf(t->log(), QStringLiteral("wartości przerwanego zapisu do modułu %1 wpisano do formularza")
                                  .arg(t->moduleName(A))),
            1)
            << t->log().toStdString();
        t->dialogs().clear();
        t->loseLink();
        t->wait(1000);
        EXPECT_EQ(texts(), QStringList{lost});
        t->close({platform::mrYes});
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, StaleAnswers, configurators_test::everyProgram(),
                         configurators_test::programName);

} // namespace
