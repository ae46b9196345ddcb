// A write that stops part-way outlives the window: closing asks, the values are kept beside the
// program, and the next read of that module, also after the program has started again, offers
// them. Kept files that are no such thing are refused.
#include "tests/gsmcfg/support/file_bytes.h"
#include "tests/gsmcfg/support/form_rig.h"

#include "gsmcfg/protocol/kept_write.h"
#include "gsmcfg/ui/parameter_pages.h"
#include "gsmcfg/ui/spin_edit.h"
#include "gsmcfg/ui/unfinished_write.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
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
                    .arg(fieldText(module.FGSMVersion.ModuleName), path);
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
         QStringLiteral("to nie jest zwykły plik")},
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
        EXPECT_TRUE(said.startsWith(kNotUsed + u'\n' + path + QStringLiteral(": "))) << said.toStdString();
        EXPECT_TRUE(said.contains(c.why)) << said.toStdString();
        EXPECT_EQ(t.rig.dialogs.entries().last().kind, platform::MsgKind::Warning);
        EXPECT_EQ(t.form.pages().edAPN->text(), QStringLiteral("internet"));
        EXPECT_FALSE(t.form.unfinishedWrite().pending());
        EXPECT_TRUE(QFileInfo(path).exists() || QFileInfo(path).isSymLink()); // left as it was
    }
}
