// A write that stops part-way outlives the window: closing asks, the values are kept beside the
// program, and the next read of that module, also after the program has started again, offers
// them. Kept files that are no such thing are refused.
#include "tests/gsmcfg/support/file_bytes.h"
#include "tests/gsmcfg/support/form_rig.h"

#include "gsmcfg/protocol/gsm_frame.h"
#include "gsmcfg/protocol/kept_write.h"
#include "gsmcfg/ui/edits.h"
#include "gsmcfg/ui/parameter_pages.h"
#include "gsmcfg/ui/spin_edit.h"
#include "gsmcfg/ui/unfinished_write.h"
#include "platform/base_folder.h"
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
    QStringLiteral("Zachowanych wartości przerwanego zapisu do tego modułu nie można użyć.");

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
            EXPECT_TRUE(t.form.unfinishedWrite().pending());
            // changed after the stop: kept too
            t.form.pages().edObjectName->setText(QStringLiteral("Po przerwie"));

            // Closing asks; "Nie" keeps the window.
            const QString question =
                QStringLiteral("Zapis konfiguracji do modułu %1 nr 26031601 nie został dokończony: moduł ma "
                               "teraz część nowej konfiguracji.\nCzy zamknąć program?\nWartości, które miały "
                               "zostać zapisane, zostaną zachowane w pliku %2; program zaproponuje je przy "
                               "następnym odczycie konfiguracji z tego modułu.")
                    .arg(fieldText(module.FGSMVersion.ModuleName), platform::quotedPath(path));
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

        // The program started again: nothing pending until that module is read.
        FormOnModule t(l.build, l.fw);
        EXPECT_FALSE(t.form.unfinishedWrite().pending());
        t.rig.dialogs.messageAnswers = {platform::mrYes};
        readModule(t);
        const GsmRecords module = recordsOf(t.rig.module, l.build, l.fw);
        EXPECT_EQ(t.rig.messages(), (QStringList{kReadOk, offerOf(moduleName(module))}));
        EXPECT_EQ(t.rig.dialogs.entries().last().kind, platform::MsgKind::Confirmation);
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

    // Another module in its place: no question, and what is kept stays.
    patchBlock(t.rig.module, blkSerial, 0, textField("26031777", 9));
    readModule(t);
    EXPECT_EQ(t.rig.messages(), QStringList{kReadOk});
    EXPECT_EQ(t.form.pages().speNTPPort->value(), 123); // not written before the stop
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(t.form.unfinishedWrite().pending());

    // The module of the stopped write again: offered, with what was typed after the stop.
    patchBlock(t.rig.module, blkSerial, 0, textField("26031601", 9));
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
// it and why, is not used and is left as it is; the read shows the module's configuration.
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
    };
    const Case cases[] = {
        {"a FIFO", [](const QString &p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
         QStringLiteral("to nie jest zwykły plik")},
        {"a folder", [](const QString &p) { ASSERT_TRUE(QDir().mkpath(p)); },
         QStringLiteral("to nie jest zwykły plik")},
        {"a link to /dev/zero",
         [](const QString &p) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), p)); },
         QStringLiteral("to jest dowiązanie symboliczne, nie zwykły plik")},
        // the program's own file is never read through a link, wherever it leads
        {"a link to this module's values elsewhere",
         [&](const QString &p) {
             writeBytes(outside, keptFile(xj, Build::XJ, 103));
             ASSERT_TRUE(QFile::link(outside, p));
         },
         QStringLiteral("to jest dowiązanie symboliczne, nie zwykły plik")},
        {"a link that leads nowhere",
         [](const QString &p) { ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent/kept.zapis"), p)); },
         QStringLiteral("to jest dowiązanie symboliczne, nie zwykły plik")},
        {"huge", [](const QString &p) { writeBytes(p, QByteArray(200000, 'x')); },
         QStringLiteral("plik ma 200000 B, a wartości zapisu zajmują najwyżej 837 B")},
        {"empty", [](const QString &p) { writeBytes(p, {}); },
         QStringLiteral("plik ma 0 B, a wartości zapisu zachowane przez ten program zajmują 836 lub 837 B")},
        {"garbage of the right size", [](const QString &p) { writeBytes(p, QByteArray(837, '\xAB')); },
         QStringLiteral("plik nie zawiera wartości zapisu do modułu obsługiwanego przez ten program")},
        {"the other program's", [&](const QString &p) { writeBytes(p, keptFile(kx, Build::KX, 1200)); },
         QStringLiteral("plik ma 842 B")},
        {"another module's",
         [&](const QString &p) { writeBytes(p, keptFile(xj, Build::XJ, 103, "11111111")); },
         QStringLiteral("plik zawiera wartości zapisu do innego modułu (JQ-3/GSM nr 11111111)")},
        {"values the form cannot show", [&](const QString &p) { writeBytes(p, outOfRange); },
         QStringLiteral("plik zawiera wartości, których nie można pokazać")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(keptWriteFolder()).removeRecursively();
        FormOnModule t(Build::XJ, 103);
        const QString path = keptWritePath(Build::XJ, recordsOf(t.rig.module, Build::XJ, 103).FGSMSerial);
        ASSERT_TRUE(QDir().mkpath(keptWriteFolder()));
        c.make(path);
        readModule(t);
        ASSERT_EQ(t.rig.messages().size(), 2);
        EXPECT_EQ(t.rig.messages().first(), kReadOk);
        const QString said = t.rig.messages().last();
        EXPECT_TRUE(said.startsWith(kNotUsed + u'\n' + platform::quotedPath(path) + QStringLiteral(": ")))
            << said.toStdString();
        EXPECT_TRUE(said.contains(c.why)) << said.toStdString();
        EXPECT_EQ(t.rig.dialogs.entries().last().kind, platform::MsgKind::Warning);
        EXPECT_EQ(t.form.pages().edAPN->text(), QStringLiteral("internet"));
        EXPECT_FALSE(t.form.unfinishedWrite().pending());
        EXPECT_TRUE(QFileInfo(path).exists() || QFileInfo(path).isSymLink()); // left as it was
    }
    EXPECT_EQ(fileBytes(outside), keptFile(xj, Build::XJ, 103));

    // The folder itself a link: nothing in it is read, and it is named.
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
        (QStringList{kReadOk, kNotUsed + u'\n' + platform::quotedPath(keptWriteFolder()) +
                                  QStringLiteral(": to jest dowiązanie symboliczne, nie folder; pozostawiono "
                                                 "go bez zmian.\nFormularz pokazuje konfigurację odczytaną z "
                                                 "modułu.")}));
    EXPECT_EQ(t.form.pages().edAPN->text(), QStringLiteral("internet"));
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
const QString kWriting =
    QStringLiteral("Trwa zapis konfiguracji do urządzenia. Jego przerwanie zostawi w module "
                   "część nowej konfiguracji.\nCzy przerwać zapis i zamknąć program?");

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

            t.rig.dialogs.clear();
            t.rig.dialogs.messageAnswers = {platform::mrYes};
            EXPECT_TRUE(t.form.close());
            EXPECT_EQ(t.rig.messages(),
                      (QStringList{kWriting,
                                   kBrokenOff +
                                       QStringLiteral("\nNic nie zostało zapisane: moduł ma dotychczasową "
                                                      "konfigurację.\nWartości, które miały zostać zapisane, "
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
    EXPECT_EQ(t.rig.messages().last(),
              kBrokenOff +
                  QStringLiteral("\nNic nie zostało zapisane: moduł ma dotychczasową konfigurację.\nWpisane "
                                 "wartości nie zostały zachowane: zapis przerwano, zanim moduł podał swój "
                                 "numer seryjny, a formularz nie pokazuje konfiguracji odczytanej z modułu, "
                                 "więc nie wiadomo, do którego modułu należą."));
    EXPECT_FALSE(QDir(keptWriteFolder()).exists());
}

// A question that would break work off stays what Return, Escape or a second close answers:
// nothing is broken off and the window stays. So too the questions when the values cannot be kept.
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
        EXPECT_EQ(e.text, kWriting);
        EXPECT_EQ(e.defaultButton, platform::mbNo);
    }
    ASSERT_TRUE(t.finish());
    EXPECT_EQ(t.rig.messages().last(), kWriteOk);
    EXPECT_EQ(t.rig.module.savesDone, 1);

    // Values pending: closing asks, and staying is the default.
    t.rig.module.faults = {};
    interruptedWrite(t);
    t.rig.dialogs.clear();
    EXPECT_FALSE(t.form.close());
    ASSERT_EQ(t.rig.dialogs.entries().size(), 1);
    EXPECT_TRUE(t.rig.messages().first().contains(QStringLiteral("Czy zamknąć program?")));
    EXPECT_EQ(t.rig.dialogs.entries().first().defaultButton, platform::mbNo);

    // They cannot be kept (a file in the folder's place): asked again, staying by default.
    QDir(keptWriteFolder()).removeRecursively();
    writeBytes(keptWriteFolder(), "x");
    t.rig.dialogs.clear();
    t.rig.dialogs.messageAnswers = {platform::mrYes};
    EXPECT_FALSE(t.form.close());
    ASSERT_EQ(t.rig.dialogs.entries().size(), 2);
    EXPECT_TRUE(t.rig.messages().last().startsWith(
        QStringLiteral(
            "Nie można zachować wartości przerwanego zapisu do modułu JQ-3/GSM nr 26031601.\n%1: to jest "
            "zwykły plik, nie folder; pozostawiono go bez zmian.\n")
            .arg(platform::quotedPath(keptWriteFolder()))))
        << t.rig.messages().last().toStdString();
    EXPECT_EQ(t.rig.dialogs.entries().last().defaultButton, platform::mbNo);
    EXPECT_TRUE(t.form.isVisible());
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
                      QStringLiteral(": to jest dowiązanie symboliczne, nie folder");
        } else {
            ASSERT_TRUE(QDir().mkpath(keptWriteFolder()));
            ASSERT_TRUE(QFile::link(outside, path));
            planted = platform::quotedPath(path) +
                      QStringLiteral(": to jest dowiązanie symboliczne do %1, nie zwykły plik")
                          .arg(platform::quotedPath(outside));
        }
        FormOnModule t(Build::KX, 1200);
        interruptedWrite(t);
        EXPECT_TRUE(t.rig.messages().last().endsWith(
            QStringLiteral(
                "Nie można zachować tych wartości poza programem: %1; pozostawiono go bez zmian.\nPrzed "
                "zamknięciem programu zapisz je do modułu albo do pliku konfiguracji.")
                .arg(planted)))
            << t.rig.messages().last().toStdString();
        EXPECT_TRUE(t.form.unfinishedWrite().pending());
        EXPECT_EQ(fileBytes(outside), QByteArray("nie ruszać"));
        EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files), QStringList{QStringLiteral("cudzy.plik")});
        EXPECT_TRUE(QFileInfo(folder ? keptWriteFolder() : path).isSymLink());
    }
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
    t.rig.vt.advance(UnfinishedWrite::BoxLookMs + 10);
    ASSERT_EQ(t.rig.messages().size(), 2);
    EXPECT_TRUE(t.rig.messages().last().startsWith(kNotUsed));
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
    for (const QString &line :
         {QStringLiteral(
              "Niedokończony zapis - Zachowano wartości przerwanego zapisu do modułu %1 w pliku %2")
              .arg(module, platform::quotedPath(path)),
          QStringLiteral(
              "Niedokończony zapis - Zaproponowano wartości przerwanego zapisu do modułu %1 (plik %2)")
              .arg(module, platform::quotedPath(path)),
          QStringLiteral(
              "Niedokończony zapis - Wpisano do formularza wartości przerwanego zapisu do modułu %1")
              .arg(module),
          QStringLiteral(
              "Niedokończony zapis - Odrzucono wartości przerwanego zapisu do modułu %1; usunięto plik %2")
              .arg(module, platform::quotedPath(path)),
          QStringLiteral(
              "Niedokończony zapis - Nie użyto zachowanych wartości przerwanego zapisu: %1: plik ma 10 B")
              .arg(platform::quotedPath(path)),
          QStringLiteral(
              "Niedokończony zapis - Nie zachowano wartości przerwanego zapisu do modułu %1: %2: to jest "
              "dowiązanie symboliczne do „/etc/hostname”, nie zwykły plik; pozostawiono go bez zmian.")
              .arg(module, platform::quotedPath(path))})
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
        EXPECT_TRUE(t.rig.messages().last().endsWith(QStringLiteral(
            "Moduł nie podaje numeru seryjnego, więc program nie odróżni go od innych modułów bez "
            "numeru: przy odczycie takiego modułu zapyta, czy to ten sam moduł.")));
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
            QStringLiteral(
                "Nie można zachować tych wartości poza programem: %1: ten plik zawiera już wartości "
                "przerwanego zapisu do modułu bez numeru seryjnego, być może innego; pozostawiono go bez "
                "zmian")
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
    // Under the name an earlier version gave it ("12"): taken for "12\0ab", another module's for "12".
    const QString earlier = QFileInfo(nulFile).path() + QStringLiteral("/XJGSMCFG-12.zapis");
    ASSERT_TRUE(QFile::rename(nulFile, earlier));
    for (const bool nul : {true, false}) {
        FormOnModule t(Build::XJ, 103);
        setSerial(t.rig.module, nul ? withNul : QByteArray("12"));
        t.rig.dialogs.messageAnswers = {platform::mrYes};
        readModule(t);
        ASSERT_EQ(t.rig.messages().size(), 2);
        if (nul) {
            EXPECT_EQ(t.rig.messages().last(),
                      offerOf(QStringLiteral("JQ-3/GSM nr „12” (bajty pola: 31 32 00 61 62 00 00 00 00)")));
            EXPECT_EQ(t.form.pages().edAPN->text(), QStringLiteral("nowy.apn"));
        } else {
            EXPECT_TRUE(t.rig.messages().last().contains(
                QStringLiteral("plik zawiera wartości zapisu do innego modułu (JQ-3/GSM nr „12” (bajty pola: "
                               "31 32 00 61 62")))
                << t.rig.messages().last().toStdString();
        }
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
