// The main window during an operation with the module: one at a time, a write that stops part-way,
// closing during a write, and the module address.
#include "tests/gsmcfg/support/form_rig.h"

#include "gsmcfg/protocol/gsm_log.h"
#include "gsmcfg/ui/edits.h"
#include "gsmcfg/ui/log_viewer.h"
#include "gsmcfg/ui/parameter_pages.h"
#include "gsmcfg/ui/port_list.h"
#include "gsmcfg/ui/shell_settings.h"
#include "gsmcfg/ui/spin_edit.h"
#include "gsmcfg/ui/unfinished_write.h"
#include "platform/base_folder.h"
#include "platform/message_text.h"

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace gsm;
using platform::MsgKind;

namespace {

const QString kReadOk = QStringLiteral("Odczyt konfiguracji z urządzenia zakończony powodzeniem.");
const QString kWriteOk = QStringLiteral("Zapis konfiguracji do urządzenia zakończony powodzeniem.");
const QString kLogOk = QStringLiteral("Odczyt loga zdarzeń z urządzenia zakończony powodzeniem.");
const QString kLinkLost = QStringLiteral("Połączenie z urządzeniem zostało przerwane!");
const QString kDefaultsOk = QStringLiteral(
    "Przywracanie ustawień domyślnych urządzenia zakończone powodzeniem.\nFormularz pokazuje nadal "
    "wartości sprzed przywrócenia ustawień domyślnych: zapis konfiguracji do urządzenia zapisałby "
    "je w module w miejsce ustawień domyślnych.\nAby zobaczyć ustawienia domyślne modułu, "
    "odczytaj jego konfigurację przyciskiem „Odczyt konf. z urządzenia”.");
const QString kWriteQuestion = QStringLiteral("Czy na pewno zapisać konfigurację do urządzenia?");
const QString kBusy =
    QStringLiteral("Trwa inna operacja z modułem. Nowe polecenie można wydać dopiero po jej zakończeniu.");

using OperationFixture = OneDeviceFixture;

template <class T> T *child(QWidget &w, const char *name)
{
    T *c = w.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// The buttons that would start another operation, or change the records one uses.
const char *const kCommandButtons[] = {"btnReadDevice", "btnWriteDevice", "btnFactorySettings",
                                       "btnReadLog",    "btnLoadFile",    "btnSaveFile"};

void expectCommandsEnabled(GsmMainForm &form, bool enabled, const char *when)
{
    for (const char *name : kCommandButtons)
        EXPECT_EQ(child<QPushButton>(form, name)->isEnabled(), enabled) << name << " " << when;
    EXPECT_EQ(form.logViewer().btnLoadLog->isEnabled(), enabled) << when;
    EXPECT_TRUE(child<QPushButton>(form, "btnLogViewer")->isEnabled()) << when;
}

// Every reply of the module 400 ms late, as gsm-sim --delay all:400.
void slowModule(FormOnModule &t)
{
    t.rig.module.faults.delayReply = sim::TransportFaults::Every;
    t.rig.module.faults.delayMs = 400;
}

void useGprs(FormOnModule &t, const QString &address = QStringLiteral("10.20.30.40"))
{
    child<QRadioButton>(t.form, "rbGPRS")->setChecked(true);
    child<QLineEdit>(t.form, "edModuleIP")->setText(address);
}

} // namespace

// Read, change values on two pages, write, and the module goes away once record 04 is written:
// the message says that the module holds part of the new configuration and names what was written
// and what was not, the form keeps what the technician typed, and writing again completes the work.
TEST_F(OperationFixture, AnInterruptedWriteKeepsTheFormAndWritingAgainCompletesIt)
{
    for (const auto &[build, fw] : {std::pair{Build::XJ, 103}, std::pair{Build::KX, 1200}}) {
        SCOPED_TRACE(build == Build::XJ ? "XJGSMCFG" : "KX1KX3CFG");
        FormOnModule t(build, fw);
        GsmParameterPages &p = t.form.pages();
        useGprs(t);
        t.form.btnReadDeviceClick();
        ASSERT_TRUE(t.finish());
        ASSERT_EQ(t.rig.messages(), QStringList{kReadOk});
        const quint16 ntpBefore = recordsOf(t.rig.module, build, fw).FGSMNTP.Port;

        p.edAPN->setText(QStringLiteral("nowy.apn"));
        p.edObjectName->setText(QStringLiteral("Nowa nazwa"));
        p.speNTPPort->setValue(1123);
        slowModule(t);
        // the log-in, the version, the serial number, records 03 and 04, then the module is gone
        t.rig.module.faults.closeAfter = t.rig.module.repliesSent() + 5;
        t.rig.dialogs.clear();
        t.rig.dialogs.messageAnswers = {platform::mrYes};
        QTest::mouseClick(child<QPushButton>(t.form, "btnWriteDevice"), Qt::LeftButton);
        ASSERT_TRUE(t.finish());

        ASSERT_EQ(t.rig.messages().size(), 2);
        EXPECT_EQ(t.rig.messages().first(), kWriteQuestion);
        const QString said = t.rig.messages().last();
        const QStringList lines = said.split(u'\n');
        EXPECT_EQ(lines.first(), kLinkLost);
        EXPECT_TRUE(lines.contains(
            QStringLiteral("Zapis nie został dokończony: moduł zawiera część nowej konfiguracji.")))
            << said.toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral(
            "Zapisano: rekord 03 (tryb pracy, nazwa obiektu, PIN i centrum SMS); rekord 04 (APN).")))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("rekord 0C (serwer NTP)"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("Nie zapisano: ")));
        EXPECT_TRUE(said.contains(QStringLiteral("zapamiętanie konfiguracji (polecenie 10).")));
        EXPECT_TRUE(lines.contains(QStringLiteral("Formularz zachował wszystkie wpisane wartości: ponowny "
                                                  "zapis przyciskiem „Zapis konf. do urządzenia” dokończy "
                                                  "konfigurację.")));
        // and they are kept beside the program for that module, whatever happens to the window
        const QString kept = keptWritePath(build, recordsOf(t.rig.module, build, fw).FGSMSerial);
        EXPECT_EQ(lines.last(),
                  QStringLiteral("Zachowano je też w pliku %1: program zaproponuje je przy następnym "
                                 "odczycie konfiguracji z modułu %2.")
                      .arg(platform::quotedPath(kept), moduleName(recordsOf(t.rig.module, build, fw))));
        EXPECT_TRUE(QFile::exists(kept));
        EXPECT_EQ(t.rig.dialogs.entries().last().kind, MsgKind::Error);

        // The module holds the first records only; the form holds everything typed.
        const GsmRecords held = recordsOf(t.rig.module, build, fw);
        EXPECT_EQ(fieldText(held.FGSMAPN.APNName), QStringLiteral("nowy.apn"));
        EXPECT_EQ(held.FGSMNTP.Port, ntpBefore);
        EXPECT_EQ(t.rig.module.savesDone, 0);
        EXPECT_EQ(p.edAPN->text(), QStringLiteral("nowy.apn"));
        EXPECT_EQ(p.edObjectName->text(), QStringLiteral("Nowa nazwa"));
        EXPECT_EQ(p.speNTPPort->value(), 1123);
        EXPECT_EQ(child<QProgressBar>(t.form, "PB")->value(), 0);
        expectCommandsEnabled(t.form, true, "after the interruption");

        // Writing again completes the work.
        t.rig.module.faults = {};
        t.rig.dialogs.clear();
        t.rig.dialogs.messageAnswers = {platform::mrYes};
        QTest::mouseClick(child<QPushButton>(t.form, "btnWriteDevice"), Qt::LeftButton);
        ASSERT_TRUE(t.finish());
        EXPECT_EQ(t.rig.messages(), (QStringList{kWriteQuestion, kWriteOk}));
        const GsmRecords now = recordsOf(t.rig.module, build, fw);
        EXPECT_EQ(fieldText(now.FGSMAPN.APNName), QStringLiteral("nowy.apn"));
        EXPECT_EQ(now.FGSMNTP.Port, 1123);
        EXPECT_EQ(t.rig.module.savesDone, 1);
        // the write is complete: nothing is kept any more
        EXPECT_FALSE(QFile::exists(kept));
        EXPECT_FALSE(t.form.unfinishedWrite().pending());
    }
}

// While one operation runs, the buttons that would start another are disabled, and a command
// that still arrives is refused with a message; the running operation ends as it would have.
TEST_F(OperationFixture, OneOperationAtATime)
{
    struct Case
    {
        const char *name;
        std::function<void(GsmMainForm &)> start;
        std::function<void(GsmMainForm &)> second;
        QString outcome;
        int requests; // of the first operation alone
    };
    const Case cases[] = {
        {"the log during a read", [](GsmMainForm &f) { f.btnReadDeviceClick(); },
         [](GsmMainForm &f) { f.btnReadLogClick(); }, kReadOk, 16},
        {"a write during the log", [](GsmMainForm &f) { f.btnReadLogClick(); },
         [](GsmMainForm &f) { f.btnWriteDeviceClick(); }, kLogOk, 3},
        {"factory settings during a write", [](GsmMainForm &f) { f.btnWriteDeviceClick(); },
         [](GsmMainForm &f) { f.btnFactorySettingsClick(); }, kWriteOk, 15},
        {"a read during factory settings", [](GsmMainForm &f) { f.btnFactorySettingsClick(); },
         [](GsmMainForm &f) { f.btnReadDeviceClick(); }, kDefaultsOk, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FormOnModule t(Build::KX, 1200);
        t.rig.module.setLogEntries(12);
        slowModule(t);
        expectCommandsEnabled(t.form, true, "before");
        t.rig.dialogs.messageAnswers = {platform::mrYes};
        c.start(t.form);
        t.rig.vt.advance(1500);
        ASSERT_FALSE(t.form.exchange().isIdle());
        expectCommandsEnabled(t.form, false, "during");
        // switching the link does not give them back
        child<QRadioButton>(t.form, "rbGPRS")->setChecked(true);
        child<QRadioButton>(t.form, "rbUSB")->setChecked(true);
        expectCommandsEnabled(t.form, false, "after switching the link");

        t.rig.dialogs.clear();
        c.second(t.form);
        ASSERT_EQ(t.rig.messages(), QStringList{kBusy});
        EXPECT_EQ(t.rig.dialogs.entries().first().kind, MsgKind::Warning);
        EXPECT_EQ(t.asked, 1);
        ASSERT_TRUE(t.finish());
        EXPECT_EQ(t.rig.messages(), (QStringList{kBusy, c.outcome}));
        // the second command sent nothing
        EXPECT_EQ(t.rig.module.requests.size(), c.requests);
        expectCommandsEnabled(t.form, true, "after");
    }
}

// "Ustawienia domyślne" after a read and a write (both builds): the module takes its defaults, the form
// still shows the values written before, and the box says so and that a read shows the defaults; a
// read then does. Each box of an operation is a line of the program's daily log, once.
TEST_F(OperationFixture, TheDefaultsBoxSaysTheFormHoldsTheValuesFromBefore)
{
    for (const auto &[build, fw] : {std::pair{Build::XJ, 103}, std::pair{Build::KX, 1200}}) {
        SCOPED_TRACE(int(build));
        const DailyLogOf dailyLog(build);
        FormOnModule t(build, fw);
        t.form.btnReadDeviceClick();
        ASSERT_TRUE(t.finish());
        const QString factory = t.form.pages().edAPN->text();
        t.form.pages().edAPN->setText(QStringLiteral("nowy.apn"));
        t.rig.dialogs.messageAnswers = {platform::mrYes};
        t.form.btnWriteDeviceClick();
        ASSERT_TRUE(t.finish());
        ASSERT_EQ(t.rig.messages().last(), kWriteOk);

        t.rig.dialogs.clear();
        t.rig.dialogs.messageAnswers = {platform::mrYes};
        t.form.btnFactorySettingsClick();
        ASSERT_TRUE(t.finish());
        t.rig.vt.advance(1000);
        EXPECT_EQ(t.rig.module.factoryResets, 1);
        EXPECT_EQ(t.rig.messages().last(), kDefaultsOk);
        EXPECT_EQ(t.form.pages().edAPN->text(), QStringLiteral("nowy.apn"));

        t.form.btnReadDeviceClick();
        ASSERT_TRUE(t.finish());
        EXPECT_EQ(t.form.pages().edAPN->text(), factory);

        const std::string log = dailyLog.gained().toStdString();
        EXPECT_EQ(dailyLog.lines(QStringLiteral("Odczyt konfiguracji"), kReadOk), 2) << log;
        EXPECT_EQ(dailyLog.lines(QStringLiteral("Zapis konfiguracji"), kWriteOk), 1) << log;
        EXPECT_EQ(dailyLog.lines(QStringLiteral("Ustawienia domyślne"), kDefaultsOk), 1) << log;
    }
}

// The button that starts an operation is disabled while it runs, and the focus moves on from it to
// the first button left enabled ("Przegląd loga zdarzeń", where a Space would open the viewer).
// Once the operation and its box are over, the focus is back on the button that started it; one
// the technician put elsewhere meanwhile stays there.
TEST_F(OperationFixture, TheFocusGoesBackToTheButtonThatStartedTheOperation)
{
    FormOnModule t(Build::KX, 1200);
    t.rig.module.setLogEntries(12);
    t.form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&t.form));
    auto *viewerButton = child<QPushButton>(t.form, "btnLogViewer");
    const std::pair<const char *, QString> cases[] = {
        {"btnReadDevice", kReadOk},
        {"btnWriteDevice", kWriteOk},
        {"btnReadLog", kLogOk},
        {"btnFactorySettings", kDefaultsOk},
    };
    for (const auto &[name, outcome] : cases) {
        SCOPED_TRACE(name);
        auto *button = child<QPushButton>(t.form, name);
        t.rig.dialogs.clear();
        t.rig.dialogs.messageAnswers = {platform::mrYes};
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_FALSE(t.form.exchange().isIdle());
        EXPECT_EQ(t.form.focusWidget(), viewerButton);
        ASSERT_TRUE(t.finish());
        EXPECT_EQ(t.rig.messages().last(), outcome);
        EXPECT_EQ(t.form.focusWidget(), button);
    }

    auto *ports = child<QWidget>(t.form, "cbCOMPort");
    QTest::mouseClick(child<QPushButton>(t.form, "btnReadDevice"), Qt::LeftButton);
    ports->setFocus();
    ASSERT_TRUE(t.finish());
    EXPECT_EQ(t.form.focusWidget(), ports);
}

// Closing the window during a write asks first; broken off, the write says what the module holds.
TEST_F(OperationFixture, ClosingDuringAWriteAsksFirstAndSaysWhatTheModuleHolds)
{
    FormOnModule t(Build::XJ, 103);
    slowModule(t);
    t.rig.dialogs.messageAnswers = {platform::mrYes};
    t.form.btnWriteDeviceClick();
    // the version and serial-number reads and records 03 and 04 answered, 04's answer still on its way
    ASSERT_TRUE(t.rig.vt.runUntil([&]() { return t.rig.module.repliesSent() >= 4; }, 10000));
    t.rig.vt.advance(10);
    // The question says which part the module holds, and where the values will be kept.
    const QString question =
        QStringLiteral(
            "Trwa zapis konfiguracji do urządzenia. Przerwany teraz zapis nie zostanie dokończony: moduł "
            "zawiera część nowej konfiguracji.\nZapisano: rekord 03 (tryb pracy, nazwa obiektu, PIN i "
            "centrum SMS).\n"
            "Wysłano bez potwierdzenia (moduł mógł to przyjąć): rekord 04 (APN).\nWartości, które "
            "miały zostać zapisane, zostaną zachowane w pliku %1: program zaproponuje je przy "
            "następnym odczycie konfiguracji z modułu JQ-3/GSM nr 26031601.\nCzy przerwać zapis i "
            "zamknąć program?")
            .arg(platform::quotedPath(
                keptWritePath(Build::XJ, recordsOf(t.rig.module, Build::XJ, 103).FGSMSerial)));

    t.rig.dialogs.clear();
    t.rig.dialogs.messageAnswers = {platform::mrNo};
    EXPECT_FALSE(t.form.close());
    EXPECT_TRUE(t.form.isVisible());
    EXPECT_EQ(t.rig.messages(), QStringList{question});
    EXPECT_EQ(t.rig.dialogs.entries().first().kind, MsgKind::Warning);
    EXPECT_TRUE(t.form.exchange().isWriting());

    t.rig.dialogs.clear();
    t.rig.dialogs.messageAnswers = {platform::mrYes};
    EXPECT_TRUE(t.form.close());
    ASSERT_EQ(t.rig.messages().size(), 2);
    const QString said = t.rig.messages().last();
    EXPECT_TRUE(said.startsWith(
        QStringLiteral("Zapis konfiguracji do urządzenia został przerwany na żądanie.\nZapis nie został "
                       "dokończony: moduł zawiera część nowej konfiguracji.\nZapisano: rekord 03")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Nie zapisano: "))) << said.toStdString();
    // The form goes with the window: the box says where the values are kept instead.
    EXPECT_FALSE(said.contains(QStringLiteral("Formularz zachował"))) << said.toStdString();
    EXPECT_TRUE(said.endsWith(
        QStringLiteral(
            "\nWartości, które miały zostać zapisane, zachowano w pliku %1: program zaproponuje je przy "
            "następnym odczycie konfiguracji z modułu JQ-3/GSM nr 26031601.")
            .arg(platform::quotedPath(
                keptWritePath(Build::XJ, recordsOf(t.rig.module, Build::XJ, 103).FGSMSerial)))))
        << said.toStdString();
    EXPECT_FALSE(t.form.exchange().isBusy());
    EXPECT_FALSE(t.rig.port.isOpen());
    t.rig.vt.advance(5000);
    EXPECT_EQ(t.rig.module.savesDone, 0);
    EXPECT_EQ(t.rig.messages().size(), 2); // nothing more once the window is closed

    // Closed in the second between the end of a write and its message: no question, and the
    // message is told before the window goes.
    FormOnModule w(Build::KX, 1200);
    w.rig.dialogs.messageAnswers = {platform::mrYes};
    w.form.btnWriteDeviceClick();
    ASSERT_TRUE(w.rig.vt.runUntil([&]() { return w.rig.module.savesDone == 1; }, 60000));
    w.rig.vt.advance(100);
    w.rig.dialogs.clear();
    EXPECT_TRUE(w.form.close());
    EXPECT_EQ(w.rig.messages(), QStringList{kWriteOk});

    // A read is broken off without a question: it leaves the module as it was.
    FormOnModule r(Build::XJ, 103);
    slowModule(r);
    r.form.btnReadDeviceClick();
    r.rig.vt.advance(2000);
    r.rig.dialogs.clear();
    EXPECT_TRUE(r.form.close());
    EXPECT_TRUE(r.rig.messages().isEmpty());
}

// An operation the window's close ends without a word on the screen (no write) has its line in the
// daily log: what it was doing, where, and what the module may hold now.
TEST_F(OperationFixture, AnOperationTheCloseEndsHasItsLine)
{
    struct Row
    {
        const char *name;
        Build build;
        std::function<void(FormOnModule &)> start;
        QString line;
    };
    const Row rows[] = {
        {"read", Build::XJ, [](FormOnModule &t) { t.form.btnReadDeviceClick(); },
         QStringLiteral("Odczyt konfiguracji - przerwano zamknięciem programu (/dev/ttyUSB0: moduł nie "
                        "odpowiedział jeszcze na żądanie „Odczyt rekordu 00 (wersja)”). W module nic się "
                        "nie zmieniło.")},
        {"event log", Build::KX, [](FormOnModule &t) { t.form.btnReadLogClick(); },
         QStringLiteral(
             "Odczyt loga zdarzeń - przerwano zamknięciem programu (/dev/ttyUSB0: moduł nie "
             "odpowiedział jeszcze na żądanie „Odczyt loga zdarzeń (pierwsze wpisy)”). W module nic "
             "się nie zmieniło.")},
        {"factory settings", Build::XJ,
         [](FormOnModule &t) {
             t.rig.dialogs.messageAnswers = {platform::mrYes};
             t.form.btnFactorySettingsClick();
         },
         QStringLiteral("Ustawienia domyślne - przerwano zamknięciem programu (/dev/ttyUSB0: moduł nie "
                        "odpowiedział jeszcze na żądanie „Przywracanie ustawień domyślnych (polecenie 11)”). "
                        "Moduł mógł przyjąć polecenie i przywrócić ustawienia domyślne.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FormOnModule t(row.build, row.build == Build::XJ ? 103 : 1200);
        slowModule(t);
        const DailyLogOf log(row.build);
        row.start(t);
        // The link up (a second's pause after it) and the first request sent.
        t.rig.vt.advance(1200);
        ASSERT_TRUE(t.form.exchange().isBusy());
        t.rig.dialogs.clear();
        EXPECT_TRUE(t.form.close());
        EXPECT_TRUE(t.rig.messages().isEmpty());
        EXPECT_EQ(log.gained().count(u' ' + row.line + QStringLiteral("\r\n")), 1)
            << log.gained().toStdString();
        EXPECT_EQ(log.gained().count(QStringLiteral("zamknięciem programu")), 1);
    }
}

// A question about a write that ends while it is open closes: only the outcome shows, and the write
// was not broken off. Once the outcome has been acknowledged the close the technician asked for goes
// on; when the write stopped part-way its values are kept, as the outcome says, without a second
// question.
TEST_F(OperationFixture, AQuestionWhoseWriteEndsClosesAndTheCloseGoesOnAfterTheOutcome)
{
    // The question before a write is broken off, whatever the write has reached.
    const auto isQuestion = [](const QString &text) {
        return text.startsWith(QStringLiteral("Trwa zapis konfiguracji do urządzenia. ")) &&
               text.endsWith(QStringLiteral("\nCzy przerwać zapis i zamknąć program?"));
    };
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused part-way" : "completed");
        FormOnModule t(Build::XJ, 103);
        // every reply 1.5 s late, as gsm-sim --delay all:1500
        t.rig.module.faults.delayReply = sim::TransportFaults::Every;
        t.rig.module.faults.delayMs = 1500;
        if (refused)
            t.rig.module.faults.refuseWriteBlock = blkPING;
        t.rig.dialogs.messageAnswers = {platform::mrYes};
        t.form.btnWriteDeviceClick();
        t.rig.vt.advance(4000);
        ASSERT_TRUE(t.form.exchange().isWriting());

        // The technician leaves the question open while the write goes on to its end.
        t.rig.dialogs.clear();
        t.rig.dialogs.onEntry = [&](const platform::DialogRecorder::Entry &e) {
            if (isQuestion(e.text))
                t.rig.vt.runUntil([&]() { return t.form.exchange().isIdle(); }, 120000);
        };
        EXPECT_FALSE(t.form.close());
        t.rig.dialogs.onEntry = nullptr;
        ASSERT_EQ(t.rig.dialogs.entries().size(), 2);
        EXPECT_TRUE(isQuestion(t.rig.dialogs.entries().first().text))
            << t.rig.dialogs.entries().first().text.toStdString();
        EXPECT_TRUE(t.rig.dialogs.entries().first().closed);
        const QString outcome = t.rig.dialogs.entries().last().text;
        EXPECT_FALSE(t.rig.dialogs.entries().last().closed);

        // The outcome's box open: the window waits for it.
        QDialog box(&t.form);
        box.setModal(true);
        box.show();
        t.rig.vt.advance(2000);
        EXPECT_TRUE(t.form.isVisible());
        box.accept();
        t.rig.vt.advance(500);
        EXPECT_FALSE(t.form.isVisible());
        EXPECT_EQ(t.rig.dialogs.entries().size(), 2); // nothing more asked or told
        if (!refused) {
            EXPECT_EQ(outcome, kWriteOk);
            EXPECT_EQ(t.rig.module.savesDone, 1);
            EXPECT_FALSE(t.form.unfinishedWrite().pending());
            continue;
        }
        EXPECT_TRUE(outcome.startsWith(QStringLiteral("Błąd zapisu konfiguracji do urządzenia!\nModuł nie "
                                                      "przyjął: rekord 08")))
            << outcome.toStdString();
        const QString kept = keptWritePath(Build::XJ, recordsOf(t.rig.module, Build::XJ, 103).FGSMSerial);
        EXPECT_TRUE(outcome.contains(kept));
        EXPECT_TRUE(QFile::exists(kept));
    }
}

// The module address is refused, naming the field, when it is no address or 0.0.0.0: nothing is
// connected to. What is typed stays in the field as typed.
TEST_F(OperationFixture, AModuleAddressThatIsNoAddressIsRefused)
{
    const QString field = QStringLiteral("Pole \u201eAdres IP:\u201d w grupie \u201ePołączenie:\u201d");
    const QString notAnAddress = QStringLiteral("%1 zawiera \u201e%2\u201d, a to nie jest adres IP.\nAdres "
                                                "IP to cztery liczby od 0 do 255 oddzielone "
                                                "kropkami, np. 10.20.30.40.");
    struct Case
    {
        const char *typed;
        QString says;
    };
    const Case cases[] = {
        {"abc", notAnAddress.arg(field, QStringLiteral("abc"))},
        {"10.0.0", notAnAddress.arg(field, QStringLiteral("10.0.0"))},
        {"10.0.0.256", notAnAddress.arg(field, QStringLiteral("10.0.0.256"))},
        {"10.0.0.1a", notAnAddress.arg(field, QStringLiteral("10.0.0.1a"))},
        {"", notAnAddress.arg(field, QString())},
        {"0.0.0.0",
         field + QStringLiteral(" zawiera 0.0.0.0, a to nie jest adres modułu.\nWpisz adres IP modułu.")},
    };
    FormOnModule t(Build::XJ, 103);
    QString host;
    t.form.exchange().setPortFactory([&](const GsmConnection &c) -> platform::Port * {
        ++t.asked;
        host = c.host;
        t.rig.port.setBehaveAs(platform::Port::Kind::Tcp);
        t.rig.module.setRequireLogin(true);
        return &t.rig.port;
    });
    useGprs(t);
    auto *edit = child<QLineEdit>(t.form, "edModuleIP");
    for (const Case &c : cases) {
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.typed)); // kept as typed, not dropped
        for (const auto &command : {&GsmMainForm::btnReadDeviceClick, &GsmMainForm::btnWriteDeviceClick,
                                    &GsmMainForm::btnReadLogClick}) {
            t.rig.dialogs.clear();
            t.rig.dialogs.messageAnswers = {platform::mrYes};
            (t.form.*command)();
            ASSERT_EQ(t.rig.messages(), QStringList{c.says}) << c.typed; // and no question before it
            EXPECT_EQ(t.rig.dialogs.entries().first().kind, MsgKind::Error);
        }
        EXPECT_EQ(t.asked, 0) << c.typed;
    }

    // An address with blanks around it is the address.
    edit->setText(QStringLiteral(" 10.20.30.40 "));
    t.rig.dialogs.clear();
    t.form.btnReadDeviceClick();
    ASSERT_TRUE(t.finish());
    EXPECT_EQ(host, QStringLiteral("10.20.30.40"));
    EXPECT_EQ(t.rig.messages(), QStringList{kReadOk});

    // An address-book row with a text that is no address stops the collection, naming the row.
    GsmParameterPages &p = t.form.pages();
    p.cbEnableFirewall->setChecked(true);
    p.cbIPActive[1]->setChecked(true);
    p.edActiveIP[1]->clear();
    QTest::keyClicks(p.edActiveIP[1], QStringLiteral("10.0.0.x"));
    t.rig.dialogs.clear();
    EXPECT_FALSE(t.form.FormToConfig());
    EXPECT_EQ(t.rig.messages(),
              QStringList{QStringLiteral(
                  "W książce adresowej w pozycji 2 wpisano \u201e10.0.0.x\u201d, a to nie jest "
                  "adres IP (cztery liczby od 0 do 255 oddzielone kropkami).\r\nOperacja "
                  "zostaje przerwana. Proszę przekonfigurować książkę adresową.")});
}
