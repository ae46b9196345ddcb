// A write that stops part-way outlives the window: closing asks, the values are kept beside the
// program, and the next read of that module, also after the program has started again, offers
// them. Kept files that are no such thing are refused.
#include "tests/gsmcfg/support/file_bytes.h"
#include "tests/gsmcfg/support/form_rig.h"

#include "gsmcfg/protocol/config_file.h"
#include "gsmcfg/protocol/gsm_frame.h"
#include "gsmcfg/protocol/kept_write.h"
#include "gsmcfg/ui/edits.h"
#include "gsmcfg/ui/parameter_pages.h"
#include "gsmcfg/ui/spin_edit.h"
#include "gsmcfg/ui/unfinished_write.h"
#include "platform/base_folder.h"
#include "platform/kept_store.h"
#include "platform/message_text.h"
#include "platform/time_source.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QWindow>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace gsm;

namespace {

const QString kReadOk = QStringLiteral("Odczyt konfiguracji z urządzenia zakończony powodzeniem.");
const QString kWriteOk = QStringLiteral("Zapis konfiguracji do urządzenia zakończony powodzeniem.");
const QString kNotUsed =
    QStringLiteral("Nie można użyć wartości przerwanego zapisu konfiguracji zachowanych w pliku ");
const QString kFormShowsModule = QStringLiteral("Formularz pokazuje konfigurację odczytaną z modułu.");

using KeptFixture = OneDeviceFixture;

struct Layout
{
    Build build;
    int fw;
    const char *name;
};
const Layout kLayouts[] = {
    {Build::XJ, 103, "XJGSMCFG 01.03"}, {Build::XJ, 102, "XJGSMCFG 01.02"}, {Build::KX, 1200, "KX1KX3CFG"}};

// The question that offers the kept values at a read of their module.
QString offerOf(const QString &module)
{
    return QStringLiteral(
               "Zapis konfiguracji do modułu %1 nie został dokończony.\nWpisać do formularza "
               "wartości, które miały zostać zapisane, aby dokończyć zapis przyciskiem „Zapis konf. "
               "do urządzenia”?\n„Nie”: formularz pokaże konfigurację odczytaną z modułu, a "
               "zachowane wartości zostaną usunięte.")
        .arg(module);
}

// The permissions of a file or folder; -1 when it is not there.
int modeOf(const QString &path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Reads the module, changes values on two pages and writes; the module goes away once it has
// answered the version, its serial number and records 03 and 04.
void interruptedWrite(FormOnModule &t)
{
    t.form.btnReadDeviceClick();
    ASSERT_TRUE(t.finish());
    t.rig.vt.advance(10); // what follows the read's message
    GsmParameterPages &p = t.form.pages();
    p.edAPN->setText(QStringLiteral("nowy.apn"));
    p.edObjectName->setText(QStringLiteral("Nowa nazwa"));
    p.speNTPPort->setValue(1123);
    t.rig.module.faults.closeAfter = t.rig.module.repliesSent() + 4;
    t.rig.dialogs.clear();
    t.rig.dialogs.messageAnswers = {platform::mrYes};
    t.form.btnWriteDeviceClick();
    ASSERT_TRUE(t.finish());
    t.rig.module.faults = {};
    ASSERT_EQ(t.rig.messages().size(), 2);
    ASSERT_TRUE(t.rig.messages().last().contains(QStringLiteral("Zapisano: rekord 03")));
}

// Reads the module in a window and lets a question that follows the read come.
void readModule(FormOnModule &t)
{
    t.rig.dialogs.clear();
    t.form.btnReadDeviceClick();
    ASSERT_TRUE(t.finish());
    t.rig.vt.advance(10);
}

// A kept file of the module's records with a changed APN, for the module's serial number or another.
QByteArray keptFile(const sim::GsmModuleSim &module, Build build, int fw, const QByteArray &serial = {})
{
    GsmRecords r = recordsOf(module, build, fw);
    setFieldText(r.FGSMAPN.APNName, QStringLiteral("zachowany.apn"));
    if (!serial.isEmpty())
        setFieldBytes(r.FGSMSerial.SerialNo, serial);
    return encodeKeptWrite(KeptWrite{r, fw}, build);
}

} // namespace

// Written part-way, closed anyway, started again: the next read of that module offers what was
// typed, "Tak" puts it back into the form and the usual write completes it and forgets it.
TEST_F(KeptFixture, AStoppedWriteOutlivesTheWindowAndTheNextReadOffersIt)
{
    for (const Layout &l : kLayouts) {
        SCOPED_TRACE(l.name);
        QDir(keptWriteFolder()).removeRecursively();
        QString path;
        {
            FormOnModule t(l.build, l.fw);
            interruptedWrite(t);
            const GsmRecords module = recordsOf(t.rig.module, l.build, l.fw);
            path = keptWritePath(l.build, module.FGSMSerial);
            EXPECT_TRUE(QFile::exists(path)); // at once, whatever ends the program
            // The folder made for the technician alone: the file names tell modules.
            EXPECT_EQ(modeOf(keptWriteFolder()), 0700);
            EXPECT_TRUE(t.form.unfinishedWrite().pending());
            // changed after the stop: kept too
            t.form.pages().edObjectName->setText(QStringLiteral("Po przerwie"));

            // Closing asks; "Nie" keeps the window.
            const QString question =
                QStringLiteral(
                    "Zapis konfiguracji do modułu %1 nie został dokończony: moduł zawiera część "
                    "nowej konfiguracji.\nWartości przerwanego zapisu zostaną zachowane w pliku %2: "
                    "program zaproponuje je przy następnym odczycie konfiguracji z modułu %1.\nCzy "
                    "zamknąć program?")
                    .arg(moduleName(module), platform::quotedPath(path));
            t.rig.dialogs.clear();
            t.rig.dialogs.messageAnswers = {platform::mrNo};
            EXPECT_FALSE(t.form.close());
            EXPECT_TRUE(t.form.isVisible());
            EXPECT_EQ(t.rig.messages(), QStringList{question});
            EXPECT_EQ(t.rig.dialogs.entries().first().kind, platform::MsgKind::Warning);

            // The window system's close (the launcher's) asks the same; "Tak" closes.
            t.rig.dialogs.clear();
            t.rig.dialogs.messageAnswers = {platform::mrYes};
            QCloseEvent close;
            QCoreApplication::sendEvent(t.form.windowHandle(), &close);
            EXPECT_TRUE(close.isAccepted());
            EXPECT_FALSE(t.form.isVisible());
            EXPECT_EQ(t.rig.messages(), QStringList{question});
        }
        // Beside the program, readable by its owner only (it holds the PIN and passwords).
        struct stat st
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600);
        EXPECT_EQ(fileBytes(path).size(), keptWriteFileSize(l.build, l.fw));

        // The program started again: nothing pending until that module is read. Offered; Return,
        // Escape and the box's close answer "Tak", which keeps them: into the form, and the file
        // stays until they are written.
        FormOnModule t(l.build, l.fw);
        EXPECT_FALSE(t.form.unfinishedWrite().pending());
        readModule(t);
        const GsmRecords module = recordsOf(t.rig.module, l.build, l.fw);
        EXPECT_EQ(t.rig.messages(), (QStringList{kReadOk, offerOf(moduleName(module))}));
        EXPECT_EQ(t.rig.dialogs.entries().last().kind, platform::MsgKind::Confirmation);
        EXPECT_EQ(t.rig.dialogs.entries().last().defaultButton, platform::mbYes);
        EXPECT_EQ(fileBytes(path).size(), keptWriteFileSize(l.build, l.fw));
        GsmParameterPages &p = t.form.pages();
        EXPECT_EQ(p.edAPN->text(), QStringLiteral("nowy.apn"));
        EXPECT_EQ(p.edObjectName->text(), QStringLiteral("Po przerwie"));
        EXPECT_EQ(p.speNTPPort->value(), 1123);
        EXPECT_TRUE(t.form.unfinishedWrite().pending());

        // Written as usual: the module holds them and nothing is kept any more.
        t.rig.dialogs.clear();
        t.rig.dialogs.messageAnswers = {platform::mrYes};
        t.form.btnWriteDeviceClick();
        ASSERT_TRUE(t.finish());
        EXPECT_EQ(t.rig.messages().last(), kWriteOk);
        const GsmRecords now = recordsOf(t.rig.module, l.build, l.fw);
        EXPECT_EQ(fieldText(now.FGSMAPN.APNName), QStringLiteral("nowy.apn"));
        EXPECT_EQ(now.FGSMNTP.Port, 1123);
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_FALSE(t.form.unfinishedWrite().pending());
        t.rig.dialogs.clear();
        EXPECT_TRUE(t.form.close());
        EXPECT_TRUE(t.rig.messages().isEmpty());
    }
}

// In the same run too: a read of the module replaces the form, then offers the values typed;
// "Nie" forgets them. Another module is offered nothing.
TEST_F(KeptFixture, DeclinedValuesAreForgottenAndAnotherModuleIsOfferedNothing)
{
    FormOnModule t(Build::KX, 1200);
    interruptedWrite(t);
    const QString path = keptWritePath(Build::KX, recordsOf(t.rig.module, Build::KX, 1200).FGSMSerial);
    t.form.pages().edObjectName->setText(QStringLiteral("Po przerwie"));

    // Another module in its place: no question; what is kept stays, and that is said.
    patchBlock(t.rig.module, blkSerial, 0, textField("26031777", 9));
    readModule(t);
    EXPECT_EQ(
        t.rig.messages(),
        (QStringList{kReadOk,
                     QStringLiteral("Odczytany moduł ZO-3/GSM nr 26031777 nie jest modułem ZO-3/GSM nr "
                                    "26031601, do którego zapis konfiguracji nie został dokończony: "
                                    "formularz pokazuje teraz konfigurację odczytaną z modułu.\nWartości "
                                    "przerwanego zapisu pozostają zachowane w pliku %1: program "
                                    "zaproponuje je przy następnym odczycie konfiguracji z modułu ZO-3/GSM "
                                    "nr 26031601.")
                         .arg(platform::quotedPath(path))}));
    EXPECT_EQ(t.form.pages().speNTPPort->value(), 123); // not written before the stop
    EXPECT_TRUE(QFile::exists(path));

    // The module of the stopped write again: offered, with what was typed after the stop.
    patchBlock(t.rig.module, blkSerial, 0, textField("26031601", 9));
    t.rig.dialogs.clear();
    t.rig.dialogs.messageAnswers = {platform::mrYes};
    readModule(t);
    ASSERT_EQ(t.rig.messages().size(), 2);
    EXPECT_EQ(t.form.pages().speNTPPort->value(), 1123);
    EXPECT_EQ(t.form.pages().edObjectName->text(), QStringLiteral("Po przerwie"));

    // Read again (the form's later changes are taken first), and declined: forgotten.
    t.form.pages().edObjectName->setText(QStringLiteral("Druga zmiana"));
    t.rig.dialogs.messageAnswers = {platform::mrNo};
    readModule(t);
    EXPECT_EQ(t.rig.messages().size(), 2);
    EXPECT_EQ(t.form.pages().speNTPPort->value(), 123);
    EXPECT_EQ(t.form.pages().edObjectName->text(), QStringLiteral("Nowa nazwa")); // what the module holds
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(t.form.unfinishedWrite().pending());
    readModule(t);
    EXPECT_EQ(t.rig.messages(), QStringList{kReadOk});
    t.rig.dialogs.clear();
    EXPECT_TRUE(t.form.close()); // nothing pending: no question
    EXPECT_TRUE(t.rig.messages().isEmpty());
}

// What lies where a module's values would be kept and is no such file gets a message that names
// it and why, and is not used; the read shows the module's configuration. A regular file is moved
// aside, so that it is said once; anything else (a link is named with where it leads) is left as it
// is and said once in a run. Read again, nothing more is said.
TEST_F(KeptFixture, KeptFilesThatAreNoSuchFileAreRefused)
{
    sim::GsmModuleSim xj(sim::GsmModuleSim::Family::XJ, 103);
    sim::GsmModuleSim kx(sim::GsmModuleSim::Family::KX, 1200);
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("values.zapis"));
    QByteArray outOfRange = keptFile(xj, Build::XJ, 103);
    outOfRange[outOfRange.size() - 48 - 2] = char(25); // the daily restart at 25:00
    struct Case
    {
        const char *name;
        std::function<void(const QString &)> make;
        QString why;
        bool aside; // a regular file: moved aside
    };
    const Case cases[] = {
        {"a FIFO", [](const QString &p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
         QStringLiteral("to jest potok (FIFO), nie zwykły plik"), false},
        {"a folder", [](const QString &p) { ASSERT_TRUE(QDir().mkpath(p)); },
         QStringLiteral("to jest folder, nie zwykły plik"), false},
        {"a link to /dev/zero",
         [](const QString &p) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), p)); },
         QStringLiteral("to jest dowiązanie symboliczne do „/dev/zero”, nie zwykły plik"), false},
        // the program's own file is never read through a link, wherever it leads
        {"a link to this module's values elsewhere",
         [&](const QString &p) {
             writeBytes(outside, keptFile(xj, Build::XJ, 103));
             ASSERT_TRUE(QFile::link(outside, p));
         },
         QStringLiteral("to jest dowiązanie symboliczne do %1, nie zwykły plik")
             .arg(platform::quotedPath(outside)),
         false},
        {"a link that leads nowhere",
         [](const QString &p) { ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent/kept.zapis"), p)); },
         QStringLiteral("to dowiązanie symboliczne do „/nonexistent/kept.zapis”, który nie istnieje"), false},
        {"huge", [](const QString &p) { writeBytes(p, QByteArray(200000, 'x')); },
         QStringLiteral("plik jest zbyt duży (200000 bajtów, najwyżej 4096)"), true},
        {"empty", [](const QString &p) { writeBytes(p, {}); },
         QStringLiteral("plik ma 0 B, a wartości zapisu zachowane przez ten program zajmują 836 lub 837 B"),
         true},
        {"garbage of the right size", [](const QString &p) { writeBytes(p, QByteArray(837, '\xAB')); },
         QStringLiteral("plik nie zawiera wartości zapisu do modułu obsługiwanego przez ten program"), true},
        {"the other program's", [&](const QString &p) { writeBytes(p, keptFile(kx, Build::KX, 1200)); },
         QStringLiteral("plik ma 842 B, a wartości zapisu zachowane przez ten program zajmują 836 lub 837 B"),
         true},
        {"another module's",
         [&](const QString &p) { writeBytes(p, keptFile(xj, Build::XJ, 103, "11111111")); },
         QStringLiteral("plik zawiera wartości zapisu do innego modułu (JQ-3/GSM nr 11111111)"), true},
        {"values the form cannot show", [&](const QString &p) { writeBytes(p, outOfRange); },
         QStringLiteral("plik zawiera wartości, których nie można pokazać:\n"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(keptWriteFolder()).removeRecursively();
        FormOnModule t(Build::XJ, 103);
        const QString path = keptWritePath(Build::XJ, recordsOf(t.rig.module, Build::XJ, 103).FGSMSerial);
        ASSERT_TRUE(QDir().mkpath(keptWriteFolder()));
        c.make(path);
        const QByteArray before = c.aside ? fileBytes(path) : QByteArray(); // a FIFO is never opened
        readModule(t);
        ASSERT_EQ(t.rig.messages().size(), 2);
        EXPECT_EQ(t.rig.messages().first(), kReadOk);
        const QString said = t.rig.messages().last();
        EXPECT_TRUE(said.startsWith(kNotUsed + platform::quotedPath(path) + QStringLiteral(": ") + c.why))
            << said.toStdString();
        const QString aside = path + QStringLiteral(".uszkodzony");
        EXPECT_TRUE(said.endsWith(
            (c.aside ? QStringLiteral("\nPlik przeniesiono do %1; żadne wartości z niego nie zostaną "
                                      "zaproponowane.")
                           .arg(platform::quotedPath(aside))
                     : QStringLiteral("\nPozostawiono go bez zmian; żadne wartości z niego nie zostaną "
                                      "zaproponowane ani w nim zachowane.")) +
            u'\n' + kFormShowsModule))
            << said.toStdString();
        EXPECT_EQ(t.rig.dialogs.entries().last().kind, platform::MsgKind::Error);
        EXPECT_EQ(t.form.pages().edAPN->text(), QStringLiteral("internet"));
        EXPECT_FALSE(t.form.unfinishedWrite().pending());
        if (c.aside) {
            EXPECT_FALSE(platform::KeptStore::present(path));
            EXPECT_EQ(fileBytes(aside), before);
        } else {
            EXPECT_TRUE(platform::KeptStore::present(path)); // left as it was
            EXPECT_FALSE(platform::KeptStore::present(aside));
        }
        // Read again: said once.
        readModule(t);
        EXPECT_EQ(t.rig.messages(), QStringList{kReadOk});
    }
    EXPECT_EQ(fileBytes(outside), keptFile(xj, Build::XJ, 103));

    // The folder itself a link: nothing in it is read, and it is named with where it leads.
    QDir(keptWriteFolder()).removeRecursively();
    QTemporaryDir other;
    writeBytes(other.filePath(
                   QFileInfo(keptWritePath(Build::XJ, recordsOf(xj, Build::XJ, 103).FGSMSerial)).fileName()),
               keptFile(xj, Build::XJ, 103));
    ASSERT_TRUE(QFile::link(other.path(), keptWriteFolder()));
    FormOnModule t(Build::XJ, 103);
    readModule(t);
    EXPECT_EQ(
        t.rig.messages(),
        (QStringList{kReadOk, QStringLiteral("Wartości przerwanych zapisów konfiguracji nie mogą być "
                                             "odczytane ani zachowane: %1: to jest dowiązanie symboliczne do "
                                             "%2, nie folder; pozostawiono go bez zmian.\n")
                                      .arg(platform::quotedPath(keptWriteFolder()),
                                           platform::quotedPath(other.path())) +
                                  kFormShowsModule}));
    EXPECT_EQ(t.form.pages().edAPN->text(), QStringLiteral("internet"));
    readModule(t);
    EXPECT_EQ(t.rig.messages(), QStringList{kReadOk});
    QFile::remove(keptWriteFolder());
}

namespace {

// Every reply of the module 400 ms late, as gsm-sim --delay all:400.
void slowModule(FormOnModule &t)
{
    t.rig.module.faults.delayReply = sim::TransportFaults::Every;
    t.rig.module.faults.delayMs = 400;
}

// Whether the module was sent any write, save or clearing request.
bool anythingWritten(const sim::GsmModuleSim &module)
{
    return std::any_of(module.requests.begin(), module.requests.end(),
                       [](const QByteArray &r) { return r.startsWith(char(cmdWrite)); });
}

// The module's serial-number field.
void setSerial(sim::GsmModuleSim &module, const QByteArray &field)
{
    patchBlock(module, blkSerial, 0, textField(field, 9));
}

// Today's lines of the configurator's daily log.
QString dailyLog(Build build)
{
    const QDate day = platform::now().date();
    return QString::fromUtf8(
        fileBytes(platform::baseFolder() + QStringLiteral("/LOGS/%1/%2/%3/%4.log.txt")
                                               .arg(day.year())
                                               .arg(day.month())
                                               .arg(day.day())
                                               .arg(programShortNameOf(build).toLower())));
}

const QString kBrokenOff = QStringLiteral("Zapis konfiguracji do urządzenia został przerwany na żądanie.");
// The close question while the write has not yet heard the module's serial number.
const QString kNothingWrittenYet = QStringLiteral(
    "Trwa zapis konfiguracji do urządzenia. Moduł nie podał jeszcze numeru seryjnego, więc nic nie "
    "zostało do niego zapisane: przerwany teraz zapis nie zmieni jego konfiguracji.\n");
const QString kBreakOff = QStringLiteral("\nCzy przerwać zapis i zamknąć program?");

} // namespace

// The window closed while a write runs, "Tak": the values typed are kept as those of a stopped
// write, also when nothing has reached the module yet, and the box says where and when they come
// back. Kept for the module whose configuration the form holds; with none, the box says plainly
// that they are not kept.
TEST_F(KeptFixture, AWriteBrokenOffByTheCloseKeepsTheValuesTyped)
{
    for (const Layout &l : {kLayouts[0], kLayouts[2]}) {
        SCOPED_TRACE(l.name);
        QDir(keptWriteFolder()).removeRecursively();
        QString path;
        {
            FormOnModule t(l.build, l.fw);
            readModule(t);
            t.form.pages().edAPN->setText(QStringLiteral("nowy.apn"));
            slowModule(t);
            t.form.btnWriteDeviceClick();
            // the version asked for, the module not known yet
            t.rig.vt.advance(1200);
            ASSERT_TRUE(t.form.exchange().isWriting());
            ASSERT_FALSE(t.form.exchange().writeModuleKnown());
            const GsmRecords module = recordsOf(t.rig.module, l.build, l.fw);
            path = keptWritePath(l.build, module.FGSMSerial);

            // The question says what is so: nothing has reached the module, and where the values go.
            t.rig.dialogs.clear();
            t.rig.dialogs.messageAnswers = {platform::mrYes};
            EXPECT_TRUE(t.form.close());
            EXPECT_EQ(
                t.rig.messages(),
                (QStringList{kNothingWrittenYet +
                                 QStringLiteral("Wartości, które miały zostać zapisane, zostaną zachowane w "
                                                "pliku %1: program zaproponuje je przy następnym odczycie "
                                                "konfiguracji z modułu %2.")
                                     .arg(platform::quotedPath(path), moduleName(module)) +
                                 kBreakOff,
                             kBrokenOff +
                                 QStringLiteral("\nNic nie zostało zapisane: konfiguracja modułu się nie "
                                                "zmieniła.\nWartości, które miały zostać zapisane, "
                                                "zachowano w pliku %1: program zaproponuje je przy "
                                                "następnym odczycie konfiguracji z modułu %2.")
                                     .arg(platform::quotedPath(path), moduleName(module))}));
            EXPECT_FALSE(anythingWritten(t.rig.module));
        }
        EXPECT_EQ(fileBytes(path).size(), keptWriteFileSize(l.build, l.fw));

        // Started again: the read of that module offers them.
        FormOnModule t(l.build, l.fw);
        t.rig.dialogs.messageAnswers = {platform::mrYes};
        readModule(t);
        ASSERT_EQ(t.rig.messages().size(), 2);
        EXPECT_EQ(t.form.pages().edAPN->text(), QStringLiteral("nowy.apn"));
    }

    // A form that holds no module's configuration (nothing read): said plainly, nothing kept.
    QDir(keptWriteFolder()).removeRecursively();
    FormOnModule t(Build::XJ, 103);
    slowModule(t);
    t.form.pages().edAPN->setText(QStringLiteral("nowy.apn"));
    t.form.btnWriteDeviceClick();
    t.rig.vt.advance(1200);
    t.rig.dialogs.clear();
    t.rig.dialogs.messageAnswers = {platform::mrYes};
    EXPECT_TRUE(t.form.close());
    ASSERT_EQ(t.rig.messages().size(), 2);
    EXPECT_EQ(t.rig.messages().first(),
              kNothingWrittenYet +
                  QStringLiteral(
                      "Wpisane wartości nie zostaną zachowane: moduł nie podał jeszcze numeru seryjnego, "
                      "a formularz nie pokazuje konfiguracji odczytanej z modułu, więc nie wiadomo, do "
                      "którego modułu należą. Zamknięcie programu je utraci. Aby ich nie utracić, "
                      "odpowiedz „Nie”: zapis potrwa do końca; jeśli się nie uda, zapisz je do pliku "
                      "konfiguracji przyciskiem „Zapis konf. do pliku”.") +
                  kBreakOff);
    EXPECT_EQ(t.rig.messages().last(),
              kBrokenOff +
                  QStringLiteral("\nNic nie zostało zapisane: konfiguracja modułu się nie zmieniła.\nWpisane "
                                 "wartości nie zostały zachowane: zapis przerwano, zanim moduł podał swój "
                                 "numer seryjny, a formularz nie pokazuje konfiguracji odczytanej z modułu, "
                                 "więc nie wiadomo, do którego modułu należą."));
    EXPECT_FALSE(QDir(keptWriteFolder()).exists());
}

// A question that would break work off stays what Return, Escape or a second close answers:
// nothing is broken off and the window stays. So too the questions when the values cannot be kept:
// the close question says so, and once told "Tak" the close does not ask the same again; only what
// it could not foresee is asked.
TEST_F(KeptFixture, EveryQuestionThatBreaksWorkOffStaysByDefault)
{
    FormOnModule t(Build::XJ, 103);
    slowModule(t);
    t.rig.dialogs.messageAnswers = {platform::mrYes};
    t.form.btnWriteDeviceClick();
    t.rig.vt.advance(3000);
    ASSERT_TRUE(t.form.exchange().isWriting());
    t.rig.dialogs.clear();
    EXPECT_FALSE(t.form.close());
    EXPECT_FALSE(t.form.close()); // the second close
    ASSERT_EQ(t.rig.dialogs.entries().size(), 2);
    for (const auto &e : t.rig.dialogs.entries()) {
        EXPECT_TRUE(e.text.startsWith(QStringLiteral("Trwa zapis konfiguracji do urządzenia. ")) &&
                    e.text.endsWith(kBreakOff))
            << e.text.toStdString();
        EXPECT_EQ(e.defaultButton, platform::mbNo);
    }
    ASSERT_TRUE(t.finish());
    EXPECT_EQ(t.rig.messages().last(), kWriteOk);
    EXPECT_EQ(t.rig.module.savesDone, 1);

    // Values pending: closing asks, and staying is the default.
    t.rig.module.faults = {};
    interruptedWrite(t);
    const QString path = keptWritePath(Build::XJ, recordsOf(t.rig.module, Build::XJ, 103).FGSMSerial);
    t.rig.dialogs.clear();
    EXPECT_FALSE(t.form.close());
    ASSERT_EQ(t.rig.dialogs.entries().size(), 1);
    EXPECT_TRUE(t.rig.messages().first().contains(QStringLiteral("Czy zamknąć program?")));
    EXPECT_EQ(t.rig.dialogs.entries().first().defaultButton, platform::mbNo);

    // The file taken away while the question is open: the close cannot keep them, and asks again,
    // staying by default.
    t.rig.dialogs.clear();
    t.rig.dialogs.messageAnswers = {platform::mrYes};
    t.rig.dialogs.onEntry = [](const platform::DialogRecorder::Entry &) {
        QDir(keptWriteFolder()).removeRecursively();
        writeBytes(keptWriteFolder(), "x");
    };
    EXPECT_FALSE(t.form.close());
    t.rig.dialogs.onEntry = nullptr;
    ASSERT_EQ(t.rig.dialogs.entries().size(), 2);
    const QString folderIsAFile =
        QStringLiteral("%1: to jest zwykły plik, nie folder; pozostawiono go bez zmian")
            .arg(platform::quotedPath(keptWriteFolder()));
    EXPECT_TRUE(t.rig.messages().last().startsWith(
        QStringLiteral(
            "Nie można zachować wartości przerwanego zapisu do modułu JQ-3/GSM nr 26031601.\n%1.\n")
            .arg(folderIsAFile)))
        << t.rig.messages().last().toStdString();
    EXPECT_EQ(t.rig.dialogs.entries().last().defaultButton, platform::mbNo);
    EXPECT_TRUE(t.form.isVisible());

    // Known before: the close question says they cannot be kept and why, that closing loses them and
    // where they can go first; never that they will be kept. Staying is the default.
    // What stands in the way was said in the box before: said in short.
    const QString cannot = QStringLiteral(
        "Zapis konfiguracji do modułu JQ-3/GSM nr 26031601 nie został dokończony: moduł zawiera część nowej "
        "konfiguracji.\nWartości przerwanego zapisu nie mogą zostać zachowane: o przyczynie program już "
        "informował.\nProgram ma je tylko w pamięci: zamknięcie programu je utraci. Aby ich nie utracić, "
        "odpowiedz „Nie” i zapisz je najpierw do modułu przyciskiem „Zapis konf. do urządzenia” albo do "
        "pliku "
        "konfiguracji przyciskiem „Zapis konf. do pliku”.\nCzy zamknąć program?");
    t.rig.dialogs.clear();
    EXPECT_FALSE(t.form.close());
    EXPECT_EQ(t.rig.messages(), QStringList{cannot});
    EXPECT_EQ(t.rig.dialogs.entries().first().defaultButton, platform::mbNo);
    // "Tak": closed, without a second question.
    t.rig.dialogs.clear();
    t.rig.dialogs.messageAnswers = {platform::mrYes};
    EXPECT_TRUE(t.form.close());
    EXPECT_EQ(t.rig.messages(), QStringList{cannot});
    QFile::remove(keptWriteFolder());
}

// The kept values are never written through a link in their file's place, or into a folder that is
// a link: what is there is named and left as it is, and the values stay in the form.
TEST_F(KeptFixture, KeptValuesAreNeverWrittenThroughALink)
{
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("cudzy.plik"));
    writeBytes(outside, "nie ruszać");
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "the folder a link" : "the file a link");
        QDir(keptWriteFolder()).removeRecursively();
        QFile::remove(keptWriteFolder());
        const QString path = keptWritePath(
            Build::KX,
            recordsOf(sim::GsmModuleSim(sim::GsmModuleSim::Family::KX, 1200), Build::KX, 1200).FGSMSerial);
        QString planted;
        if (folder) {
            ASSERT_TRUE(QFile::link(elsewhere.path(), keptWriteFolder()));
            planted = platform::quotedPath(keptWriteFolder()) +
                      QStringLiteral(": to jest dowiązanie symboliczne do %1, nie folder")
                          .arg(platform::quotedPath(elsewhere.path()));
        } else {
            ASSERT_TRUE(QDir().mkpath(keptWriteFolder()));
            ASSERT_TRUE(QFile::link(outside, path));
            planted = platform::quotedPath(path) +
                      QStringLiteral(": to jest dowiązanie symboliczne do %1, nie zwykły plik")
                          .arg(platform::quotedPath(outside));
        }
        FormOnModule t(Build::KX, 1200);
        // The read that meets it says it, once in the run; the write that stops, in short.
        readModule(t);
        EXPECT_TRUE(t.rig.messages().last().contains(planted)) << t.rig.messages().last().toStdString();
        interruptedWrite(t);
        EXPECT_FALSE(t.rig.messages().join(u'\n').contains(planted));
        EXPECT_TRUE(t.rig.messages().last().endsWith(QStringLiteral(
            "Wartości wpisane w formularzu nie zostały zachowane poza programem: o przyczynie program już "
            "informował.\nFormularz je zawiera: zanim zamkniesz program, zapisz je do modułu przyciskiem "
            "„Zapis "
            "konf. do urządzenia” albo do pliku konfiguracji przyciskiem „Zapis konf. do pliku”.")))
            << t.rig.messages().last().toStdString();
        EXPECT_TRUE(t.form.unfinishedWrite().pending());
        EXPECT_EQ(fileBytes(outside), QByteArray("nie ruszać"));
        EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files), QStringList{QStringLiteral("cudzy.plik")});
        EXPECT_TRUE(QFileInfo(folder ? keptWriteFolder() : path).isSymLink());
    }
    QFile::remove(keptWriteFolder());
}

// As the program starts, what among its kept files cannot be used is said in one box once the start
// is over: a link (named with where it leads) and a FIFO are left as they are, a file of a wrong size
// and one whose name is not its module's are moved aside. Files that can be used, the other
// program's and any other file are left alone, and a read does not say again what the box said.
TEST_F(KeptFixture, WhatCannotBeUsedIsSaidOnceAtTheStart)
{
    sim::GsmModuleSim xj(sim::GsmModuleSim::Family::XJ, 103);
    ASSERT_TRUE(QDir().mkpath(keptWriteFolder()));
    const auto at = [](const char *name) { return keptWriteFolder() + u'/' + QLatin1String(name); };
    // this module's name: a link that leads nowhere
    const QString dangling = keptWritePath(Build::XJ, recordsOf(xj, Build::XJ, 103).FGSMSerial);
    ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent/kept.zapis"), dangling));
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("XJGSMCFG-22222222.zapis")).constData(), 0600), 0);
    writeBytes(at("XJGSMCFG-33333333.zapis"), "krotki");
    writeBytes(at("XJGSMCFG-44444444.zapis"), keptFile(xj, Build::XJ, 103)); // module 26031601's values
    const QByteArray good = keptFile(xj, Build::XJ, 103, "55555555");
    writeBytes(at("XJGSMCFG-55555555.zapis"), good);
    writeBytes(at("KX1KX3CFG-66666666.zapis"), "nie ten program");
    writeBytes(at("notatka.txt"), "x");

    FormOnModule t(Build::XJ, 103);
    bool started = false;
    t.form.unfinishedWrite().review([&] { return started; });
    t.rig.vt.advance(2000);
    EXPECT_TRUE(t.rig.messages().isEmpty()); // the splash screen still up
    started = true;
    t.rig.vt.advance(platform::KeptValuesPolicy::BoxLookMs + 10);
    const auto refused = [](const QString &path, const QString &why) {
        return kNotUsed + platform::quotedPath(path) + QStringLiteral(": ") + why;
    };
    const QString leftAsItIs = QStringLiteral(
        "\nPozostawiono go bez zmian; żadne wartości z niego nie zostaną zaproponowane ani w nim zachowane.");
    const auto movedAside = [](const QString &path) {
        return QStringLiteral("\nPlik przeniesiono do %1; żadne wartości z niego nie zostaną zaproponowane.")
            .arg(platform::quotedPath(path + QStringLiteral(".uszkodzony")));
    };
    const QStringList said{
        refused(at("XJGSMCFG-22222222.zapis"), QStringLiteral("to jest potok (FIFO), nie zwykły plik.")) +
            leftAsItIs,
        refused(dangling, QStringLiteral("to dowiązanie symboliczne do „/nonexistent/kept.zapis”, który nie "
                                         "istnieje.")) +
            leftAsItIs,
        refused(at("XJGSMCFG-33333333.zapis"),
                QStringLiteral("plik ma 6 B, a wartości zapisu zachowane przez ten program zajmują 836 lub "
                               "837 B.")) +
            movedAside(at("XJGSMCFG-33333333.zapis")),
        refused(at("XJGSMCFG-44444444.zapis"),
                QStringLiteral("plik zawiera wartości zapisu do modułu JQ-3/GSM nr 26031601, a nazwa pliku "
                               "wskazuje inny moduł.")) +
            movedAside(at("XJGSMCFG-44444444.zapis"))};
    EXPECT_EQ(t.rig.messages(), QStringList{said.join(QStringLiteral("\n\n"))});
    EXPECT_EQ(t.rig.dialogs.entries().constLast().kind, platform::MsgKind::Error);
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_TRUE(platform::KeptStore::present(at("XJGSMCFG-22222222.zapis")));
    EXPECT_FALSE(platform::KeptStore::present(at("XJGSMCFG-33333333.zapis")));
    EXPECT_EQ(fileBytes(at("XJGSMCFG-33333333.zapis.uszkodzony")), QByteArray("krotki"));
    EXPECT_FALSE(platform::KeptStore::present(at("XJGSMCFG-44444444.zapis")));
    EXPECT_EQ(fileBytes(at("XJGSMCFG-55555555.zapis")), good);
    EXPECT_EQ(fileBytes(at("KX1KX3CFG-66666666.zapis")), QByteArray("nie ten program"));
    EXPECT_EQ(fileBytes(at("notatka.txt")), QByteArray("x"));

    // The module whose name the link has: said already.
    readModule(t);
    EXPECT_EQ(t.rig.messages(), QStringList{kReadOk});
}

// Values that cannot be kept in their file are held in memory only and never called kept. The
// folder turned into a link after the stop: the close question says closing loses them; a read of
// another module asks first what is to become of them: "Tak" (Return, Escape, the close) saves them
// to a configuration file of the technician's choice, a choice given up is said and asked again;
// "Nie" lets them go; each leaves its line in the log. Then the read goes on as usual.
TEST_F(KeptFixture, ValuesHeldInMemoryOnlyAreAskedAboutBeforeTheFormShowsAnotherModule)
{
    QTemporaryDir elsewhere;
    QTemporaryDir files;
    const QString module = QStringLiteral("JQ-3/GSM nr 26031601");
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "saved to a file" : "let go");
        QFile::remove(keptWriteFolder());
        QDir(keptWriteFolder()).removeRecursively();
        FormOnModule t(Build::XJ, 103);
        interruptedWrite(t);
        const QString path = keptWritePath(Build::XJ, recordsOf(t.rig.module, Build::XJ, 103).FGSMSerial);
        ASSERT_TRUE(QFile::exists(path));
        QDir(keptWriteFolder()).removeRecursively();
        ASSERT_TRUE(QFile::link(elsewhere.path(), keptWriteFolder()));
        const QString why =
            QStringLiteral("%1: to jest dowiązanie symboliczne do %2, nie folder; pozostawiono go "
                           "bez zmian")
                .arg(platform::quotedPath(keptWriteFolder()), platform::quotedPath(elsewhere.path()));

        // Closing says what is so.
        t.rig.dialogs.clear();
        EXPECT_FALSE(t.form.close());
        ASSERT_EQ(t.rig.messages().size(), 1);
        EXPECT_TRUE(t.rig.messages().first().contains(
            QStringLiteral(
                "Wartości przerwanego zapisu nie mogą zostać zachowane: %1.\nProgram ma je tylko w "
                "pamięci: zamknięcie programu je utraci.")
                .arg(why)))
            << t.rig.messages().first().toStdString();
        EXPECT_FALSE(t.rig.messages().first().contains(QStringLiteral("zostaną zachowane")));
        EXPECT_FALSE(t.form.unfinishedWrite().policy().kept());

        // Another module read.
        setSerial(t.rig.module, "26031777");
        // What stands in the way was said by the close question: in short now, and not again at the read.
        const QString question =
            QStringLiteral(
                "Odczytany moduł JQ-3/GSM nr 26031777 nie jest modułem %1, do którego zapis konfiguracji nie "
                "został dokończony: formularz pokazuje teraz konfigurację odczytaną z modułu.\nWartości "
                "przerwanego zapisu do modułu %1 nie są zachowane w pliku (o przyczynie program już "
                "informował): program ma je tylko w pamięci.\nZapisać je do pliku konfiguracji? Aby potem "
                "dokończyć zapis, odczytaj konfigurację z modułu %1, wczytaj ten plik przyciskiem „Odczyt "
                "konf. z pliku” i naciśnij „Zapis konf. do urządzenia”.\n„Nie”: wartości przerwanego zapisu "
                "zostaną porzucone.")
                .arg(module);
        const QString chosen = files.filePath(QStringLiteral("przerwany"));
        t.rig.dialogs.clear();
        if (save)
            t.rig.dialogs.fileAnswers = {QString(), chosen}; // given up once, then chosen
        else
            t.rig.dialogs.messageAnswers = {platform::mrNo};
        t.form.btnReadDeviceClick();
        ASSERT_TRUE(t.finish());
        t.rig.vt.advance(2000);
        EXPECT_EQ(t.rig.dialogs.entries().value(1).defaultButton, platform::mbYes);
        EXPECT_FALSE(t.form.unfinishedWrite().pending());
        const QString log = dailyLog(Build::XJ);
        if (!save) {
            EXPECT_EQ(t.rig.dialogs.texts(), (QStringList{kReadOk, question}));
            EXPECT_TRUE(log.contains(
                QStringLiteral("Niedokończony zapis - wartości przerwanego zapisu do modułu %1 porzucono")
                    .arg(module)));
            continue;
        }
        const QString written = chosen + QStringLiteral(".xjgsm103");
        EXPECT_EQ(
            t.rig.dialogs.texts(),
            (QStringList{
                kReadOk, question,
                QStringLiteral(
                    "Wartości przerwanego zapisu do modułu %1 nie zostały zapisane do pliku konfiguracji: "
                    "nie wybrano pliku.")
                        .arg(module) +
                    question.mid(question.indexOf(u'\n')),
                QStringLiteral(
                    "Wartości przerwanego zapisu do modułu %1 zapisano w pliku konfiguracji %2.\nAby "
                    "dokończyć zapis, odczytaj konfigurację z modułu %1, wczytaj ten plik przyciskiem "
                    "„Odczyt konf. z pliku” i naciśnij „Zapis konf. do urządzenia”.")
                    .arg(module, platform::quotedPath(written))}));
        // The configuration file of the stopped write, in its module's layout.
        const QByteArray bytes = fileBytes(written);
        EXPECT_EQ(bytes.size(), configFileSize(Build::XJ, 103));
        EXPECT_TRUE(bytes.contains("nowy.apn"));
        EXPECT_TRUE(bytes.contains("Nowa nazwa"));
        EXPECT_TRUE(log.contains(
            QStringLiteral(
                "Niedokończony zapis - wartości przerwanego zapisu do modułu %1 zapisano w wybranym pliku %2")
                .arg(module, platform::quotedPath(written))));
    }

    // A stopped write of another module (the form loaded from a file meanwhile) does not replace them
    // in silence: its report says so, and they are asked about.
    QFile::remove(keptWriteFolder());
    QDir(keptWriteFolder()).removeRecursively();
    FormOnModule t(Build::KX, 1200);
    readModule(t);
    const QString configuration = files.filePath(QStringLiteral("formularz.kx1kx3"));
    t.rig.dialogs.fileAnswers = {configuration};
    t.form.btnSaveFileClick();
    interruptedWrite(t);
    QDir(keptWriteFolder()).removeRecursively();
    ASSERT_TRUE(QFile::link(elsewhere.path(), keptWriteFolder()));
    t.rig.dialogs.fileAnswers = {configuration};
    t.form.btnLoadFileClick();
    setSerial(t.rig.module, "26031777");
    t.rig.module.faults.closeAfter = t.rig.module.repliesSent() + 4;
    t.rig.dialogs.clear();
    t.rig.dialogs.messageAnswers = {platform::mrYes, platform::mrNo};
    t.form.btnWriteDeviceClick();
    ASSERT_TRUE(t.finish());
    t.rig.vt.advance(2000);
    ASSERT_EQ(t.rig.messages().size(), 3);
    EXPECT_TRUE(t.rig.messages().at(1).endsWith(QStringLiteral(
        "\nProgram ma też tylko w pamięci wartości przerwanego wcześniej zapisu do modułu ZO-3/GSM nr "
        "26031601 (nie można ich zachować w pliku: o przyczynie program już informował): program zapyta, co "
        "z nimi zrobić.")))
        << t.rig.messages().at(1).toStdString();
    EXPECT_TRUE(t.rig.messages().at(2).startsWith(QStringLiteral(
        "Zapis konfiguracji do modułu ZO-3/GSM nr 26031777 nie został dokończony, a program ma w "
        "pamięci także wartości przerwanego wcześniej zapisu do modułu ZO-3/GSM nr 26031601.\n"
        "Wartości przerwanego zapisu do modułu ZO-3/GSM nr 26031601 nie są zachowane w pliku")))
        << t.rig.messages().at(2).toStdString();
    EXPECT_TRUE(dailyLog(Build::KX).contains(QStringLiteral(
        "Niedokończony zapis - wartości przerwanego zapisu do modułu ZO-3/GSM nr 26031601 porzucono")));
    t.rig.module.faults = {};
    QFile::remove(keptWriteFolder());
}

// The warning about a kept file that cannot be used waits until the read's own box has been
// answered: one box at a time.
TEST_F(KeptFixture, AKeptFileThatCannotBeUsedIsToldAfterTheReadsOwnBox)
{
    FormOnModule t(Build::XJ, 103);
    ASSERT_TRUE(QDir().mkpath(keptWriteFolder()));
    writeBytes(keptWritePath(Build::XJ, recordsOf(t.rig.module, Build::XJ, 103).FGSMSerial), "uszkodzony");
    // The read's box, still open.
    QDialog box(&t.form);
    box.setModal(true);
    t.form.btnReadDeviceClick();
    ASSERT_TRUE(t.rig.vt.runUntil([&]() { return !t.rig.messages().isEmpty(); }, 60000));
    box.show();
    ASSERT_TRUE(t.finish());
    t.rig.vt.advance(2000);
    EXPECT_EQ(t.rig.messages(), QStringList{kReadOk});
    box.accept();
    t.rig.vt.advance(platform::KeptValuesPolicy::BoxLookMs + 10);
    ASSERT_EQ(t.rig.messages().size(), 2);
    EXPECT_TRUE(t.rig.messages().last().startsWith(kNotUsed)) << t.rig.messages().last().toStdString();
}

// Keeping the values, offering them, their acceptance or refusal, a file that cannot be used or
// written: each leaves a line in the daily log, without the secret values.
TEST_F(KeptFixture, WhatHappensToKeptValuesIsLogged)
{
    FormOnModule t(Build::XJ, 103);
    t.form.btnReadDeviceClick();
    ASSERT_TRUE(t.finish());
    t.form.pages().edSMSPIN->setText(QStringLiteral("4321"));
    t.form.pages().edAPNPassword->setText(QStringLiteral("tajneHaslo"));
    interruptedWrite(t);
    const QString path = keptWritePath(Build::XJ, recordsOf(t.rig.module, Build::XJ, 103).FGSMSerial);
    t.rig.dialogs.messageAnswers = {platform::mrYes};
    readModule(t);
    t.rig.dialogs.messageAnswers = {platform::mrNo};
    readModule(t);
    writeBytes(path, "uszkodzony");
    readModule(t);
    QFile::remove(path);
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/hostname"), path));
    interruptedWrite(t);
    QFile::remove(path);

    const QString log = dailyLog(Build::XJ);
    const QString module = QStringLiteral("JQ-3/GSM nr 26031601");
    const QString file = platform::quotedPath(path);
    for (const QString &line :
         {QStringLiteral(
              "Niedokończony zapis - zachowano wartości przerwanego zapisu do modułu %1 w pliku %2")
              .arg(module, file),
          QStringLiteral(
              "Niedokończony zapis - zaproponowano wartości przerwanego zapisu do modułu %1 z pliku %2")
              .arg(module, file),
          QStringLiteral(
              "Niedokończony zapis - wartości przerwanego zapisu do modułu %1 wpisano do formularza")
              .arg(module),
          QStringLiteral("Niedokończony zapis - wartości przerwanego zapisu do modułu %1 porzucono")
              .arg(module),
          QStringLiteral("Niedokończony zapis - usunięto plik %1").arg(file),
          QStringLiteral(
              "Niedokończony zapis - plik %1 odrzucono (plik ma 10 B, a wartości zapisu zachowane przez "
              "ten program zajmują 836 lub 837 B); przeniesiono go do %2")
              .arg(file, platform::quotedPath(path + QStringLiteral(".uszkodzony"))),
          QStringLiteral(
              "Niedokończony zapis - nie zachowano wartości przerwanego zapisu do modułu %1: %2: to jest "
              "dowiązanie symboliczne do „/etc/hostname”, nie zwykły plik; pozostawiono go bez zmian")
              .arg(module, file)})
        EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("4321")));
    EXPECT_FALSE(log.contains(QStringLiteral("tajneHaslo")));
}

// A module without a serial number cannot be told apart from another without one: its values are
// offered to such a module saying so, "Anuluj" (the default) leaves them as they are, and another
// such module's stopped write does not replace them. Serial numbers are compared whole: a number
// with more bytes after a zero byte is another module's, kept in a file of its own; a file an
// earlier version named is taken when it is that module's.
TEST_F(KeptFixture, AModuleThatCannotBeToldApartIsNotTakenForAnother)
{
    QString first;
    {
        FormOnModule t(Build::XJ, 103);
        setSerial(t.rig.module, "");
        interruptedWrite(t);
        first = keptWritePath(Build::XJ, recordsOf(t.rig.module, Build::XJ, 103).FGSMSerial);
        EXPECT_TRUE(first.endsWith(QStringLiteral("/XJGSMCFG-bez-numeru.zapis")));
        EXPECT_TRUE(t.rig.messages().last().endsWith(
            QStringLiteral(
                "Zachowano je też w pliku %1: program zaproponuje je przy odczycie konfiguracji z każdego "
                "modułu JQ-3/GSM bez numeru seryjnego i zapyta, czy to ten sam moduł (modułów bez "
                "numeru seryjnego nie odróżni od siebie).")
                .arg(platform::quotedPath(first))))
            << t.rig.messages().last().toStdString();
    }
    const QByteArray kept = fileBytes(first);
    const QString offer =
        QStringLiteral("Zachowano wartości przerwanego zapisu do modułu JQ-3/GSM bez numeru seryjnego. "
                       "Odczytany moduł też nie podaje numeru seryjnego, więc nie wiadomo, czy to ten sam "
                       "moduł: sprawdź to, zanim odpowiesz.\nWpisać te wartości do formularza, aby dokończyć "
                       "zapis przyciskiem „Zapis konf. do urządzenia”?\n„Nie”: formularz pokaże konfigurację "
                       "odczytaną z modułu, a zachowane wartości zostaną usunięte.\n„Anuluj”: formularz "
                       "pokaże konfigurację odczytaną z modułu, a zachowane wartości pozostaną w pliku %1.")
            .arg(platform::quotedPath(first));
    {
        // Another module without a number: asked, and left as it is by default.
        FormOnModule t(Build::XJ, 103);
        setSerial(t.rig.module, "");
        readModule(t);
        EXPECT_EQ(t.rig.messages(), (QStringList{kReadOk, offer}));
        EXPECT_EQ(t.rig.dialogs.entries().last().buttons,
                  platform::mbYes | platform::mbNo | platform::mbCancel);
        EXPECT_EQ(t.rig.dialogs.entries().last().defaultButton, platform::mbCancel);
        EXPECT_EQ(t.form.pages().edAPN->text(), QStringLiteral("internet"));
        // Its own write stops: the first module's values stay as they are.
        t.rig.module.faults.closeAfter = t.rig.module.repliesSent() + 4;
        t.rig.dialogs.clear();
        t.form.btnWriteDeviceClick();
        ASSERT_TRUE(t.finish());
        EXPECT_TRUE(t.rig.messages().last().contains(
            QStringLiteral("Wartości wpisane w formularzu nie zostały zachowane poza programem: %1: ten plik "
                           "zawiera już "
                           "wartości przerwanego zapisu do modułu bez numeru seryjnego, być może innego; "
                           "pozostawiono go "
                           "bez zmian.")
                .arg(platform::quotedPath(first))))
            << t.rig.messages().last().toStdString();
        EXPECT_EQ(fileBytes(first), kept);
        t.rig.dialogs.messageAnswers = {platform::mrYes, platform::mrYes}; // close; and close all the same
        t.form.close();
    }
    {
        // "Tak": the technician takes them.
        FormOnModule t(Build::XJ, 103);
        setSerial(t.rig.module, "");
        t.rig.dialogs.messageAnswers = {platform::mrYes};
        readModule(t);
        EXPECT_EQ(t.form.pages().edAPN->text(), QStringLiteral("nowy.apn"));
    }

    // "12" and "12\0ab" are two modules, each with a file of its own.
    QDir(keptWriteFolder()).removeRecursively();
    const QByteArray withNul("12\0ab", 5);
    QString nulFile;
    {
        FormOnModule t(Build::XJ, 103);
        setSerial(t.rig.module, withNul);
        interruptedWrite(t);
        nulFile = keptWritePath(Build::XJ, recordsOf(t.rig.module, Build::XJ, 103).FGSMSerial);
        EXPECT_TRUE(nulFile.endsWith(QStringLiteral("/XJGSMCFG-12%00ab.zapis")));
        EXPECT_TRUE(QFile::exists(nulFile));
    }
    {
        FormOnModule t(Build::XJ, 103);
        setSerial(t.rig.module, "12");
        readModule(t);
        EXPECT_EQ(t.rig.messages(), QStringList{kReadOk});
    }
    // Under the name an earlier version gave it ("12"): for "12" it may be the other module's, so it
    // is left as it is (and that said) and not replaced by "12"'s own values; for "12\0ab" it is taken.
    const QString earlier = QFileInfo(nulFile).path() + QStringLiteral("/XJGSMCFG-12.zapis");
    ASSERT_TRUE(QFile::rename(nulFile, earlier));
    const QByteArray earlierBytes = fileBytes(earlier);
    {
        FormOnModule t(Build::XJ, 103);
        setSerial(t.rig.module, "12");
        readModule(t);
        const QString other = QStringLiteral("JQ-3/GSM nr „12” (bajty pola: 31 32 00 61 62 00 00 00 00)");
        EXPECT_EQ(t.rig.messages(),
                  (QStringList{kReadOk,
                               QStringLiteral("Wartości przerwanego zapisu konfiguracji zachowane w pliku %1 "
                                              "są wartościami modułu %2, a nie odczytanego modułu "
                                              "JQ-3/GSM nr 12: nie pasują do formularza, który pokazuje "
                                              "konfigurację odczytaną z modułu.\nPlik pozostawiono bez "
                                              "zmian.")
                                   .arg(platform::quotedPath(earlier), other)}));
        interruptedWrite(t);
        EXPECT_TRUE(t.rig.messages().last().contains(
            QStringLiteral(
                "Wartości wpisane w formularzu nie zostały zachowane poza programem: %1: ten plik zawiera "
                "wartości przerwanego zapisu do modułu %2; pozostawiono go bez zmian.")
                .arg(platform::quotedPath(earlier), other)))
            << t.rig.messages().last().toStdString();
        EXPECT_EQ(fileBytes(earlier), earlierBytes);
        t.rig.dialogs.messageAnswers = {platform::mrYes}; // close, losing them as the question says
        t.form.close();
    }
    {
        FormOnModule t(Build::XJ, 103);
        setSerial(t.rig.module, withNul);
        readModule(t);
        EXPECT_EQ(t.rig.messages(),
                  (QStringList{kReadOk, offerOf(QStringLiteral(
                                            "JQ-3/GSM nr „12” (bajty pola: 31 32 00 61 62 00 00 00 00)"))}));
        EXPECT_EQ(t.form.pages().edAPN->text(), QStringLiteral("nowy.apn"));
    }
}

// Another module answers the write than the one whose configuration the form shows: refused before
// anything is written, naming both; the form keeps what was typed. A configuration loaded from a
// file is written to whichever module answers.
TEST_F(KeptFixture, AWriteToAnotherModuleThanTheOneReadIsRefused)
{
    FormOnModule t(Build::KX, 1200);
    readModule(t);
    t.form.pages().edAPN->setText(QStringLiteral("nowy.apn"));
    setSerial(t.rig.module, "26031777");
    t.rig.module.requests.clear();
    t.rig.dialogs.clear();
    t.form.btnWriteDeviceClick();
    ASSERT_TRUE(t.finish());
    EXPECT_EQ(t.rig.messages(),
              (QStringList{
                  QStringLiteral("Czy na pewno zapisać konfigurację do urządzenia?"),
                  QStringLiteral(
                      "Nie zapisano konfiguracji: zgłosił się inny moduł niż ten, którego konfigurację "
                      "pokazuje formularz.\nFormularz pokazuje konfigurację odczytaną z modułu ZO-3/GSM nr "
                      "26031601, a zgłosił się moduł ZO-3/GSM nr 26031777.\nNic nie zostało zapisane; "
                      "formularz zachował wpisane wartości.\nAby zapisać je do modułu ZO-3/GSM nr 26031601, "
                      "podłącz go i zapisz ponownie. Aby zapisać je do modułu ZO-3/GSM nr 26031777, zapisz "
                      "je do pliku konfiguracji, odczytaj konfigurację z modułu ZO-3/GSM nr 26031777 i "
                      "wczytaj ten plik.")}));
    EXPECT_EQ(t.rig.dialogs.entries().last().kind, platform::MsgKind::Error);
    EXPECT_FALSE(anythingWritten(t.rig.module));
    EXPECT_EQ(t.form.pages().edAPN->text(), QStringLiteral("nowy.apn"));
    EXPECT_FALSE(t.form.unfinishedWrite().pending());
    EXPECT_FALSE(QDir(keptWriteFolder()).exists());

    // Saved to a file and loaded again: written to the module that answers.
    QTemporaryDir files;
    const QString file = files.filePath(QStringLiteral("konfiguracja.kx1kx3"));
    t.rig.dialogs.fileAnswers = {file};
    t.form.btnSaveFileClick();
    t.rig.dialogs.fileAnswers = {file};
    t.form.btnLoadFileClick();
    t.rig.dialogs.clear();
    t.form.btnWriteDeviceClick();
    ASSERT_TRUE(t.finish());
    EXPECT_EQ(t.rig.messages().last(), kWriteOk);
    EXPECT_EQ(fieldText(recordsOf(t.rig.module, Build::KX, 1200).FGSMAPN.APNName),
              QStringLiteral("nowy.apn"));
}
