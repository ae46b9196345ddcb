// A write of the configuration that stops part-way, from the main window against the simulated
// module, in virtual time: the link is lost after block 02 went out, or the technician ends the
// write or closes the window. The window says what the module holds and keeps what the
// technician entered, so that writing again completes the work.
#include "tests/kxcfg/support/module_fixture.h"
#include "tests/kxcfg/support/write_messages.h"
#include "tests/support/cpu_time.h"
#include "tests/support/daily_logs.h"

#include "kxcfg/blocks/unfinished_write_file.h"
#include "kxcfg/link/config_session.h"
#include "kxcfg/widgets/check_list_box.h"
#include "platform/widgets/radio_group.h"

#include "platform/base_folder.h"
#include "platform/port.h"
#include "sim/kx/kx_module_sim.h"
#include "sim/kx/kx_sample_blocks.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <tuple>

#include <sys/stat.h>

using namespace kxcfg;
using namespace kxtest;
using sim::sampleBlock;

namespace {

// The module (10.0.0.1:80 over GPRS) closed the link; the fake port tells no reason.
const QString Lost =
    QStringLiteral("Nastąpiło rozłączenie z modułem.\n10.0.0.1:80: łącze zostało zamknięte.");
const QString Written = QStringLiteral("Programowanie zakończono poprawnie.");
QByteArray patched(QByteArray b, int offset, const QByteArray &bytes)
{
    return b.replace(offset, bytes.size(), bytes);
}

QString offerOf(const QString &module)
{
    return QStringLiteral(
               "Zapis konfiguracji do modułu (%1) nie został dokończony.\nWpisać do formularza "
               "wartości, które miały zostać zapisane, aby dokończyć zapis przyciskiem „Programuj”?\n"
               "„Nie”: formularz pokaże konfigurację odczytaną z modułu, a zachowane wartości zostaną "
               "usunięte.")
        .arg(module);
}

class InterruptedWrite : public ModuleWindowTest
{
protected:
    // The frame of a block's write that is lost with the link instead of reaching the module.
    QByteArray dropWith;
    // What the module's blocks 01..04 hold once the technician's changes are written.
    QByteArray changed1, changed2, changed3, changed4;
    bool csdBefore = false;

    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        module->setFirmware(105, 100000);
        changed1 = patched(sampleBlock(105, 1), 9, QByteArray("nowy.apn\0\0\0\0\0", 13));
        changed2 = patched(sampleBlock(105, 2), 7, QByteArray("\x00\x78", 2));
        changed3 = patched(sampleBlock(105, 3), 7, "\x23");
        changed4 = patched(sampleBlock(105, 4), 4, "\x3F");
        watchPort();
    }
    // The link drops when the frame named by dropWith leaves.
    void watchPort()
    {
        auto deliver = port->onPeerReceive;
        port->onPeerReceive = [this, deliver](const QByteArray &bytes) {
            if (!dropWith.isEmpty() && bytes.startsWith(dropWith)) {
                dropWith.clear();
                port->peerDisconnect();
                return;
            }
            deliver(bytes);
        };
    }

    // "Rozpocznij" over GPRS and the whole read; what the read leads to is handled.
    bool read()
    {
        f->rgInterface->setItemIndex(2);
        f->rgMode->setItemIndex(0);
        click(f->btnStart);
        const bool done = vt.runUntil([&] { return f->session().isIdle() && !f->gbCfg->isHidden(); }, 120000);
        vt.advance(10);
        return done;
    }
    void retype(QLineEdit *e, const QString &text)
    {
        e->setFocus();
        e->selectAll();
        typeText(e, text);
    }
    // The technician's changes, one in each of blocks 01..04.
    void change()
    {
        f->PCTRL->setCurrentWidget(f->pgPPP);
        retype(f->edAPN, QStringLiteral("nowy.apn"));
        f->PCTRL->setCurrentWidget(f->pgTIME);
        retype(f->edPulseLength, QStringLiteral("120"));
        f->PCTRL->setCurrentWidget(f->pgRPORT);
        csdBefore = f->cbRS485CSDActive->isChecked();
        click(f->cbRS485CSDActive);
        f->PCTRL->setCurrentWidget(f->pgScheduler);
        click(f->clbSchedulerWeekDays->box(5));
    }
    // The form shows the changes.
    void expectChanges()
    {
        EXPECT_EQ(f->edAPN->text(), QStringLiteral("nowy.apn"));
        EXPECT_EQ(f->edPulseLength->text(), QStringLiteral("120"));
        EXPECT_EQ(f->cbRS485CSDActive->isChecked(), !csdBefore);
        EXPECT_TRUE(f->clbSchedulerWeekDays->isChecked(5));
    }
    // Read, change and "Programuj"; the module's link drops when block 02 leaves. The packet size
    // typed as well, where asked.
    void writeUntilTheLinkDrops(const QString &packetSize = {})
    {
        ASSERT_TRUE(read());
        change();
        if (!packetSize.isEmpty()) {
            f->PCTRL->setCurrentWidget(f->pgRPORT);
            retype(f->edPacketSizeNr1, packetSize);
        }
        dropWith = QByteArray::fromHex("AA02008102");
        click(f->btnProg);
        ASSERT_TRUE(ended());
        vt.advance(10);
    }
    // The read that follows: the technician is offered the values and takes them back.
    void readAndTakeTheValuesBack()
    {
        dialogs.messageAnswers.push_back(platform::mrYes);
        ASSERT_TRUE(read());
        ASSERT_EQ(dialogs.entries().size(), 1);
        EXPECT_EQ(dialogs.entries()[0].kind, platform::MsgKind::Confirmation);
        EXPECT_EQ(dialogs.entries()[0].text, offerOf(QStringLiteral("ROr-u, firmware 01.05, numer 100000")));
        // Return takes them: nothing is lost.
        EXPECT_EQ(dialogs.entries()[0].defaultButton, platform::mbYes);
        expectChanges();
    }
    // The window closed after the write stopped, the technician agreeing, and the program
    // started again.
    void closeAndRestart()
    {
        dialogs.messageAnswers.push_back(platform::mrYes);
        f->close();
        ASSERT_TRUE(f->isHidden());
        restartProgram();
        watchPort();
        dialogs.clear();
    }
};

// Beside the program: in the folder the tests' main chooses (not known before it runs).
QString kept(quint32 serial = 100000)
{
    return unfinishedWriteFileName(DeviceKind::ROru, serial);
}

// Where the window's end of a stopped write says the values are kept (closing: as the window
// closes), for the module ROr-u, firmware 01.05, of this serial number.
QString keptLine(bool closing = false, quint32 serial = 100000)
{
    return (closing ? QStringLiteral("\nWartości, które miały zostać zapisane, zachowano w pliku „%1”: ")
                    : QStringLiteral("\nZachowano je też w pliku „%1”: "))
               .arg(QDir::toNativeSeparators(kept(serial))) +
           QStringLiteral("program zaproponuje je przy następnym odczycie konfiguracji z modułu (ROr-u, "
                          "firmware 01.05, numer %1).")
               .arg(serial);
}

bool exists(const QString &path)
{
    const QFileInfo i(path);
    return i.exists() || i.isSymLink();
}

} // namespace

TEST_F(InterruptedWrite, TheFormKeepsTheValuesAndWritingAgainCompletesTheWork)
{
    writeUntilTheLinkDrops();
    EXPECT_EQ(dialogs.texts(),
              QStringList{Lost + "\n\n" + PartWritten +
                          "Zapisane: blok 01.\nBez potwierdzenia modułu: blok 02.\nNiezapisane: "
                          "bloki 03–0C, ustawienie daty i czasu, polecenie zapisu i restartu." +
                          ValuesKept + keptLine()});
    EXPECT_EQ(dialogs.entries().last().kind, platform::MsgKind::Error);
    // The module holds the new block 01 and the old rest.
    EXPECT_EQ(module->block(1), changed1);
    EXPECT_EQ(module->block(2), sampleBlock(105, 2));
    EXPECT_EQ(module->block(3), sampleBlock(105, 3));
    // The form stays in sight with what the technician entered; it can be saved, not written.
    EXPECT_FALSE(f->gbCfg->isHidden());
    expectChanges();
    EXPECT_FALSE(f->btnProg->isEnabled());
    EXPECT_TRUE(f->btnSaveCfg->isEnabled());
    EXPECT_FALSE(f->btnStart->isHidden());

    // The next session reads the module and asks before the form gets the values back.
    dialogs.clear();
    ASSERT_NO_FATAL_FAILURE(readAndTakeTheValuesBack());
    click(f->btnProg);
    ASSERT_TRUE(ended());
    EXPECT_EQ(dialogs.texts().last(), Written);
    EXPECT_EQ(module->block(1), changed1);
    EXPECT_EQ(module->block(2), changed2);
    EXPECT_EQ(module->block(3), changed3);
    EXPECT_EQ(module->block(4), changed4);
    // Written: nothing more is kept.
    EXPECT_TRUE(f->gbCfg->isHidden());
}

// "Nie": the form shows what the module holds (its new APN, its old pulse length), and the values
// of the stopped write are let go.
TEST_F(InterruptedWrite, AnsweringNoShowsTheModulesConfiguration)
{
    writeUntilTheLinkDrops();
    const QString pulseRead =
        QString::number(quint8(sampleBlock(105, 2)[7]) * 256 + quint8(sampleBlock(105, 2)[8]));
    dialogs.clear();
    dialogs.messageAnswers.push_back(platform::mrNo);
    ASSERT_TRUE(read());
    EXPECT_EQ(f->edAPN->text(), QStringLiteral("nowy.apn"));
    EXPECT_EQ(f->edPulseLength->text(), pulseRead);
    click(f->btnEnd);
    ASSERT_TRUE(ended());
    EXPECT_TRUE(f->gbCfg->isHidden());
}

// A session that does not reach the read leaves the kept values in the form.
TEST_F(InterruptedWrite, ASessionThatFailsGivesTheValuesBack)
{
    writeUntilTheLinkDrops();
    dialogs.clear();
    port->refuseOpen = true;
    f->rgInterface->setItemIndex(2);
    click(f->btnStart);
    ASSERT_TRUE(
        vt.runUntil([&] { return !dialogs.entries().isEmpty() && !f->session().isRunning(); }, 60000));
    EXPECT_FALSE(f->gbCfg->isHidden());
    expectChanges();
}

// "Zakończ" or closing the window while "Programuj" runs: asked first; Return (the default, "Nie")
// lets the write go on to its end, "Tak" stops it at block 07 and says what the module holds, and,
// when the window closes, where the values are kept for the next read of the module.
TEST_F(InterruptedWrite, EndingOrClosingAsksAndThenSaysWhatTheModuleHolds)
{
    // Ending waits for the answer to block 07 before the end request; closing does not.
    const QString notWritten =
        QStringLiteral("Niezapisane: bloki 08–0C, ustawienie daty i czasu, polecenie zapisu i restartu.");
    const QString afterEnd = PartWritten + "Zapisane: bloki 01–07.\n" + notWritten + ValuesKept + keptLine();
    const QString closed = PartWritten + "Zapisane: bloki 01–06.\nBez potwierdzenia modułu: blok 07.\n" +
                           notWritten + keptLine(true);
    struct Row
    {
        bool closing;
        int answer;
    };
    for (const Row row : {Row{false, platform::mrNone}, Row{false, platform::mrYes},
                          Row{true, platform::mrNone}, Row{true, platform::mrYes}}) {
        SCOPED_TRACE(testing::Message() << (row.closing ? "closing" : "Zakończ") << ' ' << row.answer);
        TearDown();
        SetUp();
        dialogs.clear();
        ASSERT_TRUE(read());
        change();
        const int from = int(module->requests().size());
        click(f->btnProg);
        ASSERT_TRUE(vt.runUntil([&] { return requests(from).contains("02 07"); }, 60000));
        breakOff(row.closing, row.answer);

        const QStringList texts = dialogs.texts();
        ASSERT_EQ(texts.size(), 2);
        EXPECT_EQ(dialogs.entries()[0].kind, platform::MsgKind::Confirmation);
        // Closing says where the values go.
        EXPECT_EQ(texts[0],
                  QStringLiteral("Trwa zapis konfiguracji do modułu. Przerwany teraz zapis nie zostanie "
                                 "dokończony: moduł zawiera część nowej konfiguracji.\n") +
                      (row.closing
                           ? QStringLiteral("Wartości, które miały zostać zapisane, zostaną zachowane w "
                                            "pliku „%1”: program zaproponuje je przy następnym odczycie "
                                            "konfiguracji z modułu (ROr-u, firmware 01.05, numer "
                                            "100000).\nCzy przerwać zapis i zamknąć okno?")
                                 .arg(QDir::toNativeSeparators(kept()))
                           : QStringLiteral("Przerwać zapis?")));
        EXPECT_EQ(dialogs.entries()[0].defaultButton, platform::mbNo);
        if (row.answer != platform::mrYes) {
            EXPECT_EQ(texts[1], Written);
            EXPECT_EQ(module->block(4), changed4);
            EXPECT_FALSE(f->isHidden());
            continue;
        }
        EXPECT_EQ(texts[1], row.closing ? closed : afterEnd);
        EXPECT_EQ(dialogs.entries()[1].kind, platform::MsgKind::Warning);
        EXPECT_EQ(module->block(4), changed4);
        EXPECT_EQ(module->block(8), sampleBlock(105, 8));
        EXPECT_FALSE(requests(from).contains("03 0F"));
        // Ending sends the end request; closing the window sends nothing more.
        EXPECT_EQ(requests(from).last(), row.closing ? "02 07" : "03 0E");
        EXPECT_EQ(f->isHidden(), row.closing);
        // Kept beside the program for the next read of the module, however the write stopped.
        EXPECT_TRUE(QFileInfo(kept()).isFile());
        if (!row.closing) {
            EXPECT_FALSE(f->gbCfg->isHidden());
            expectChanges();
        }
    }
}

// The window closed after a write stopped asks first; the values are kept beside the program,
// readable by the technician alone (they hold the passwords), with the window's state. The
// program started again offers them at the read of that module: the packet size typed (128)
// instead of the one the module holds, and writing completes the work.
TEST_F(InterruptedWrite, ClosedAfterTheWriteStoppedTheNextRunOffersTheValues)
{
    writeUntilTheLinkDrops(QStringLiteral("128"));
    ASSERT_TRUE(exists(kept()));
    dialogs.clear();
    dialogs.messageAnswers.push_back(platform::mrYes);
    f->close();
    ASSERT_EQ(dialogs.entries().size(), 1);
    EXPECT_EQ(dialogs.entries()[0].kind, platform::MsgKind::Confirmation);
    EXPECT_EQ(
        dialogs.entries()[0].text,
        QStringLiteral("Zapis konfiguracji do modułu (ROr-u, firmware 01.05, numer 100000) nie został "
                       "dokończony: moduł zawiera część nowej konfiguracji.\nWartości przerwanego zapisu "
                       "zostaną zachowane w pliku „%1”: program zaproponuje je przy następnym odczycie "
                       "konfiguracji z modułu (ROr-u, firmware 01.05, numer 100000).\nCzy zamknąć okno?")
            .arg(QDir::toNativeSeparators(kept())));
    EXPECT_TRUE(f->isHidden());
    EXPECT_TRUE(QFileInfo::exists(platform::besideProgram(QStringLiteral("kxcfg.ini"))));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(kept()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    restartProgram();
    watchPort();
    dialogs.clear();
    vt.advance(10);
    // Nothing is said before the module is read.
    EXPECT_TRUE(dialogs.entries().isEmpty());
    EXPECT_TRUE(f->gbCfg->isHidden());
    ASSERT_NO_FATAL_FAILURE(readAndTakeTheValuesBack());
    EXPECT_EQ(f->edPacketSizeNr1->text(), QStringLiteral("128"));
    EXPECT_TRUE(exists(kept())); // until written
    click(f->btnProg);
    ASSERT_TRUE(ended());
    EXPECT_EQ(dialogs.texts().last(), Written);
    EXPECT_EQ(module->block(1), changed1);
    EXPECT_EQ(module->block(2), changed2);
    EXPECT_EQ(module->block(4), changed4);
    EXPECT_FALSE(exists(kept()));

    // Written: the next run offers nothing.
    restartProgram();
    dialogs.clear();
    ASSERT_TRUE(read());
    EXPECT_TRUE(dialogs.entries().isEmpty());
}

// "Nie" at the offer lets the kept values go: the form shows what the module holds (its new APN,
// its old pulse length), the file goes, and the next run offers nothing.
TEST_F(InterruptedWrite, DecliningTheKeptValuesLetsThemGo)
{
    writeUntilTheLinkDrops();
    closeAndRestart();
    dialogs.messageAnswers.push_back(platform::mrNo);
    ASSERT_TRUE(read());
    ASSERT_EQ(dialogs.entries().size(), 1);
    EXPECT_EQ(f->edAPN->text(), QStringLiteral("nowy.apn"));
    EXPECT_NE(f->edPulseLength->text(), QStringLiteral("120"));
    EXPECT_FALSE(exists(kept()));
    click(f->btnEnd);
    ASSERT_TRUE(ended());
    EXPECT_TRUE(f->gbCfg->isHidden());

    restartProgram();
    dialogs.clear();
    ASSERT_TRUE(read());
    EXPECT_TRUE(dialogs.entries().isEmpty());
}

// Each module keeps its own values: a write to 100000 stopped (packet size 128), the window closed
// and the program started again; the read of 100001 is offered nothing, and its own stopped write
// (packet size 222) keeps its values beside the first module's. Each module's read then offers
// its own values, named.
TEST_F(InterruptedWrite, EachModuleKeepsItsOwnValues)
{
    writeUntilTheLinkDrops(QStringLiteral("128"));
    closeAndRestart();
    const QByteArray first = module->block(0);
    module->setBlock(0, sim::KxModuleSim::defaultBlock00(105, 100001));
    writeUntilTheLinkDrops(QStringLiteral("222"));
    EXPECT_EQ(dialogs.entries().size(), 1) << dialogs.texts().join('\n').toStdString(); // the write's end
    EXPECT_TRUE(exists(kept(100000)));
    EXPECT_TRUE(exists(kept(100001)));
    closeAndRestart();

    for (const auto &[serial, block00, size] :
         {std::tuple{100001, module->block(0), "222"}, std::tuple{100000, first, "128"}}) {
        SCOPED_TRACE(serial);
        module->setBlock(0, block00);
        dialogs.clear();
        dialogs.messageAnswers.push_back(platform::mrYes);
        ASSERT_TRUE(read());
        ASSERT_EQ(dialogs.entries().size(), 1);
        EXPECT_EQ(dialogs.entries()[0].text,
                  offerOf(QStringLiteral("ROr-u, firmware 01.05, numer %1").arg(serial)));
        EXPECT_EQ(f->edPacketSizeNr1->text(), QLatin1String(size));
        click(f->btnEnd);
        ASSERT_TRUE(ended());
    }
    // Still kept, until written.
    EXPECT_TRUE(exists(kept(100000)));
    EXPECT_TRUE(exists(kept(100001)));
}

// After a write stopped, a close from the window manager (the launcher's close goes this way)
// asks as the window's own does: "Nie" keeps the window with the values; "Tak" closes it.
TEST_F(InterruptedWrite, ClosingAfterTheWriteStoppedAsksFirst)
{
    writeUntilTheLinkDrops();
    dialogs.clear();
    dialogs.messageAnswers.push_back(platform::mrNo);
    ASSERT_TRUE(f->windowHandle());
    f->windowHandle()->close();
    ASSERT_EQ(dialogs.entries().size(), 1);
    EXPECT_TRUE(dialogs.entries()[0].text.endsWith(QStringLiteral("Czy zamknąć okno?")));
    EXPECT_FALSE(f->isHidden());
    EXPECT_FALSE(f->gbCfg->isHidden());
    expectChanges();

    // A change made after the write stopped is kept too.
    retype(f->edAPN, QStringLiteral("inny.apn"));
    dialogs.messageAnswers.push_back(platform::mrYes);
    f->windowHandle()->close();
    EXPECT_EQ(dialogs.entries().size(), 2);
    EXPECT_TRUE(f->isHidden());
    restartProgram();
    dialogs.clear();
    dialogs.messageAnswers.push_back(platform::mrYes);
    ASSERT_TRUE(read());
    EXPECT_EQ(f->edAPN->text(), QStringLiteral("inny.apn"));
    EXPECT_EQ(f->edPulseLength->text(), QStringLiteral("120"));
}

// A kept file that cannot be used never stops the program: it is said at start. One that is not
// whole (too large, not text, not such a file, for no module the program knows, a damaged script,
// another module's values under this module's name) is set aside rather than deleted; anything
// but a regular file in its place (a pipe, a link wherever it leads, one that leads nowhere) is
// left as it is. Nothing is offered at the read of the module.
TEST_F(InterruptedWrite, AKeptFileThatCannotBeUsedIsSaid)
{
    const auto text = [](const QByteArray &bytes) {
        return [bytes] {
            QFile file(kept());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
    };
    const QString elsewhere = platform::besideProgram(QStringLiteral("elsewhere.ini"));
    struct Row
    {
        const char *name;
        std::function<void()> make;
        QString why;
        bool leftAsItIs = false;
    };
    const QList<Row> rows = {
        {"pipe", [] { ASSERT_EQ(::mkfifo(QFile::encodeName(kept()).constData(), 0600), 0); },
         QStringLiteral("to jest potok (FIFO), nie zwykły plik"), true},
        {"link to a device", [] { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), kept())); },
         QStringLiteral("to jest dowiązanie symboliczne do „/dev/zero”, nie zwykły plik"), true},
        {"link to a file",
         [&] {
             QFile file(elsewhere);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("[CFG]\r\n[MODULE]\r\nFIRMWARE=105\r\nSERIAL=100000\r\n");
             file.close();
             ASSERT_TRUE(QFile::link(elsewhere, kept()));
         },
         QStringLiteral("to jest dowiązanie symboliczne do %1, nie zwykły plik")
             .arg(platform::quotedPath(elsewhere)),
         true},
        {"dangling link", [&] { ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral(".none"), kept())); },
         QStringLiteral("to dowiązanie symboliczne do %1, który nie istnieje")
             .arg(platform::quotedPath(elsewhere + QStringLiteral(".none"))),
         true},
        {"too large",
         [] {
             QFile file(kept());
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             ASSERT_TRUE(file.resize(MaxUnfinishedWriteFileSize + 1));
         },
         QStringLiteral("plik jest zbyt duży (1048577 bajtów, najwyżej 1048576)")},
        {"binary",
         text(QByteArray("\x7F"
                         "ELF\x02\x01\x01\x00\x00",
                         9)),
         QStringLiteral("to nie jest plik tekstowy")},
        {"no section", text("ala ma kota\r\n"),
         QStringLiteral("plik nie zawiera sekcji [CFG]: nie jest plikiem konfiguracji")},
        {"no module", text("[CFG]\r\nRGTRYB=0\r\n"),
         QStringLiteral("brak sekcji [MODULE]: nie wiadomo, do którego modułu był zapis")},
        {"no value", text("[CFG]\r\n[MODULE]\r\nFIRMWARE=105\r\nSERIAL=100000\r\n"),
         QStringLiteral(
             "sekcja [CFG] nie zawiera żadnej wartości konfiguracji: nie jest to plik konfiguracji")},
        {"not a KX module", text("[CFG]\r\nRGTRYB=0\r\n[MODULE]\r\nFIRMWARE=3000\r\n"),
         QStringLiteral("firmware modułu „3000” nie jest firmware modułu KX")},
        {"damaged script",
         text("[CFG]\r\nRGTRYB=0\r\n[MODULE]\r\nFIRMWARE=105\r\n[SCRIPTS]\r\nS1FROMMODULE=0G\r\n"),
         QStringLiteral("skrypt odczytu wpisu 1 jest uszkodzony")},
        {"another module's", text("[CFG]\r\nRGTRYB=0\r\n[MODULE]\r\nFIRMWARE=105\r\nSERIAL=100001\r\n"),
         QStringLiteral("plik zawiera wartości zapisu do modułu (ROr-u, firmware 01.05, numer 100001), a "
                        "nazwa pliku wskazuje inny moduł")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        closeWindow();
        removeKeptWrite();
        QFile::remove(elsewhere);
        ASSERT_TRUE(QDir().mkpath(unfinishedWriteFolder()));
        row.make();
        dialogs.clear();
        openWindow();
        vt.advance(10);
        const QString aside = kept() + QStringLiteral(".uszkodzony");
        const QString head =
            QStringLiteral("Nie można użyć wartości przerwanego zapisu konfiguracji zachowanych "
                           "w pliku „%1”: %2.\n")
                .arg(QDir::toNativeSeparators(kept()), row.why);
        EXPECT_EQ(
            dialogs.texts(),
            QStringList{head + (row.leftAsItIs ? QStringLiteral("Pozostawiono go bez zmian; żadne wartości z "
                                                                "niego nie zostaną zaproponowane ani w nim "
                                                                "zachowane.")
                                               : QStringLiteral("Plik przeniesiono do „%1”; żadne wartości z "
                                                                "niego nie zostaną zaproponowane.")
                                                     .arg(QDir::toNativeSeparators(aside)))});
        EXPECT_EQ(dialogs.entries().value(0).kind, platform::MsgKind::Error);
        EXPECT_EQ(exists(kept()), row.leftAsItIs);
        EXPECT_EQ(exists(aside), !row.leftAsItIs);
        // Nothing is offered at the read of the module, and nothing said again: a file was moved
        // aside, and a node left as it is was said at start.
        module->setFirmware(105, 100000);
        dialogs.clear();
        ASSERT_TRUE(read());
        vt.advance(10);
        EXPECT_TRUE(dialogs.entries().isEmpty()) << dialogs.texts().join('\n').toStdString();
        EXPECT_TRUE(std::none_of(dialogs.entries().cbegin(), dialogs.entries().cend(),
                                 [](const auto &e) { return e.kind == platform::MsgKind::Confirmation; }));
    }
    QFile::remove(elsewhere);
}

// A kept file whose values do not fit the form (a work mode the module does not have) is refused
// when the technician takes it: said, set aside, and the form shows the module's configuration.
TEST_F(InterruptedWrite, KeptValuesThatDoNotFitAreRefusedWhenTaken)
{
    writeUntilTheLinkDrops();
    closeAndRestart();
    QFile file(kept());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    const qsizetype at = bytes.indexOf("RGTRYB=");
    ASSERT_GE(at, 0);
    bytes.replace(at, 8, "RGTRYB=7");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    restartProgram();
    watchPort();
    dialogs.clear();
    dialogs.messageAnswers.push_back(platform::mrYes);
    ASSERT_TRUE(read());
    vt.advance(10);
    ASSERT_EQ(dialogs.texts().size(), 2);
    EXPECT_TRUE(dialogs.texts()[1].startsWith(QStringLiteral("Nie można użyć wartości przerwanego zapisu")))
        << dialogs.texts()[1].toStdString();
    EXPECT_TRUE(dialogs.texts()[1].contains(QStringLiteral("RGTRYB"))) << dialogs.texts()[1].toStdString();
    EXPECT_FALSE(exists(kept()));
    EXPECT_TRUE(exists(kept() + QStringLiteral(".uszkodzony")));
    EXPECT_NE(f->edPulseLength->text(), QStringLiteral("120"));
}

// "Zakończ" while "Programuj" writes over GPRS with every reply late (1.5 s), the question left
// open: the write goes on meanwhile; when it completes, the question closes and only the result
// is shown.
TEST_F(InterruptedWrite, AQuestionLeftOpenClosesWhenTheWriteCompletes)
{
    ASSERT_TRUE(read());
    change();
    module->faults.delayReply = sim::TransportFaults::Every;
    module->faults.delayMs = 1500;
    const int from = int(module->requests().size());
    bool endedWhileAsking = false;
    dialogs.clear();
    dialogs.onEntry = [&](const platform::DialogRecorder::Entry &e) {
        if (e.kind == platform::MsgKind::Confirmation)
            endedWhileAsking = vt.runUntil([&] { return !f->session().isRunning(); }, 120000);
    };
    click(f->btnProg);
    ASSERT_TRUE(vt.runUntil([&] { return requests(from).contains("02 03"); }, 60000));
    click(f->btnEnd);
    vt.advance(10);
    EXPECT_TRUE(endedWhileAsking);
    ASSERT_EQ(dialogs.entries().size(), 2);
    EXPECT_TRUE(dialogs.entries()[0].closed);
    EXPECT_EQ(dialogs.entries()[1].text, Written);
    EXPECT_EQ(module->block(4), changed4);
    EXPECT_TRUE(requests(from).contains("03 0F"));
    EXPECT_FALSE(f->session().isRunning());
    EXPECT_FALSE(exists(kept()));
}

namespace {

// The program's daily logs, by their sizes (the tests before ran in real time or virtual); what
// they gained since.
QHash<QString, qsizetype> dailyLogSizes()
{
    return test_support::dailyLogSizes(platform::besideProgram(QStringLiteral("LOGS")),
                                       QStringLiteral("kx.log.txt"));
}

QString dailyLogSince(const QHash<QString, qsizetype> &before = {})
{
    return test_support::dailyLogSince(platform::besideProgram(QStringLiteral("LOGS")),
                                       QStringLiteral("kx.log.txt"), before);
}

} // namespace

// What became of kept values is in the daily log: kept, offered, taken, let go, written.
TEST_F(InterruptedWrite, TheDailyLogTellsWhatBecameOfTheValues)
{
    const QString module = QStringLiteral("(ROr-u, firmware 01.05, numer 100000)");
    const QHash<QString, qsizetype> earlier = dailyLogSizes(); // the lines of the tests before
    writeUntilTheLinkDrops();
    closeAndRestart();
    readAndTakeTheValuesBack();
    click(f->btnProg);
    ASSERT_TRUE(ended());
    const QString log = dailyLogSince(earlier);
    for (const QString &line :
         {QStringLiteral("UnfinishedWrite - zachowano wartości przerwanego zapisu do modułu %1 w pliku „%2”")
              .arg(module, QDir::toNativeSeparators(kept())),
          QStringLiteral(
              "UnfinishedWrite - zaproponowano wartości przerwanego zapisu do modułu %1 z pliku „%2”")
              .arg(module, QDir::toNativeSeparators(kept())),
          QStringLiteral("UnfinishedWrite - wartości przerwanego zapisu do modułu %1 wpisano do formularza")
              .arg(module),
          QStringLiteral("UnfinishedWrite - zapis do modułu %1 dokończono").arg(module),
          QStringLiteral("UnfinishedWrite - usunięto plik „%1”").arg(QDir::toNativeSeparators(kept()))})
        EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << log.toStdString();
    // No value entered is in the log (the file keeps the passwords).
    EXPECT_FALSE(log.contains(QStringLiteral("nowy.apn")));
    // One line for each event: kept once, though the window closed and a session started since.
    EXPECT_EQ(log.count(QStringLiteral("zachowano wartości przerwanego zapisu")), 1) << log.toStdString();

    writeUntilTheLinkDrops();
    closeAndRestart();
    dialogs.messageAnswers.push_back(platform::mrNo);
    ASSERT_TRUE(read());
    EXPECT_TRUE(dailyLogSince().contains(
        QStringLiteral("UnfinishedWrite - wartości przerwanego zapisu do modułu %1 porzucono").arg(module)));
}

// Kept values whose configuration holds only a few keys (the file cut short, or kept by a version
// that did not keep every field) are said as a configuration file that lacks them is: "Tak" puts them
// into the form, and a warning names the fields that kept the module's values by their places, with its
// line in the daily log after the one of the values taken. The kept file is not written over with those
// values meanwhile; it keeps what the form holds once the technician, told, closes the window.
TEST_F(InterruptedWrite, KeptValuesThatLackFieldsAreSaidAsAFileThatLacksThem)
{
    writeUntilTheLinkDrops();
    closeAndRestart();
    QFile file(kept());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    // Only the work mode and the PIN of the configuration's section.
    const qsizetype section = whole.indexOf("[CFG]\r\n");
    const qsizetype next = whole.indexOf("\r\n[", section) + 2;
    ASSERT_TRUE(section >= 0 && next > section);
    const QByteArray cut = whole.left(section) + "[CFG]\r\nRGTRYB=2\r\nEDPIN=4321\r\n" + whole.mid(next);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(cut);
    file.close();
    restartProgram();
    watchPort();
    dialogs.clear();
    const QHash<QString, qsizetype> earlier = dailyLogSizes();
    dialogs.messageAnswers.push_back(platform::mrYes);
    ASSERT_TRUE(read());
    vt.advance(10);
    ASSERT_EQ(dialogs.entries().size(), 2) << dialogs.texts().join(u'\n').toStdString();
    EXPECT_EQ(dialogs.entries()[0].text, offerOf(QStringLiteral("ROr-u, firmware 01.05, numer 100000")));
    const QString head = QStringLiteral(
        "Wartości przerwanego zapisu do modułu (ROr-u, firmware 01.05, numer 100000) wpisano do formularza, "
        "ale nie obejmują one wszystkich pól. Pola, których wartości nie zachowano, mają wartości modułu "
        "(ROr-u, firmware 01.05):");
    const QString said = dialogs.entries()[1].text;
    EXPECT_EQ(dialogs.entries()[1].kind, platform::MsgKind::Warning);
    EXPECT_TRUE(said.startsWith(head + u'\n')) << said.toStdString();
    EXPECT_TRUE(said.endsWith(QStringLiteral("\nSprawdź je przed zapisem konfiguracji do modułu.")))
        << said.toStdString();
    const QStringList lines = said.split(u'\n');
    for (const QString &line : {QStringLiteral("„Parametry APN”: wszystkie pola"),
                                QStringLiteral("„Okno czasowe CSD”: wszystkie pola"),
                                QStringLiteral("„Kontrola sieci”: wszystkie pola")})
        EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << said.toStdString();
    // The work mode and the PIN came from the file; what it lacks is the module's: the APN of block 01,
    // written before the link dropped, the pulse length of block 02 as the module was read.
    EXPECT_EQ(f->edPIN->text(), QStringLiteral("4321"));
    EXPECT_EQ(f->rgTryb->itemIndex(), 2);
    EXPECT_EQ(f->edAPN->text(), QStringLiteral("nowy.apn"));
    EXPECT_EQ(f->edPulseLength->text(), QStringLiteral("50"));
    const QString log = dailyLogSince(earlier);
    const qsizetype taken = log.indexOf(QStringLiteral(
        "UnfinishedWrite - wartości przerwanego zapisu do modułu (ROr-u, firmware 01.05, numer "
        "100000) wpisano do formularza"));
    const qsizetype note = log.indexOf(QStringLiteral("UnfinishedWrite - ") + head + u' ');
    EXPECT_GE(taken, 0) << log.toStdString();
    EXPECT_GT(note, taken) << log.toStdString();
    EXPECT_EQ(log.count(head), 1) << log.toStdString();
    // The file is as it was until the window closes.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), cut);
    file.close();
    click(f->btnEnd);
    ASSERT_TRUE(ended());
    dialogs.messageAnswers.push_back(platform::mrYes);
    f->close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray closed = file.readAll();
    EXPECT_TRUE(closed.contains("\r\nEDPIN=4321\r\n"));
    EXPECT_TRUE(closed.contains("\r\nEDAPN=nowy.apn\r\n"));
}

// Values are said kept when a write stops and they are kept, once for each stop, never while a write
// runs: the values taken back from their file and changed again, written with every reply late and
// the window's close asked meanwhile, left open; the module refuses block 01 each time.
TEST_F(InterruptedWrite, ValuesAreSaidKeptOnceForEachStopAndNeverWhileAWriteRuns)
{
    const QString keptSaid = QStringLiteral("zachowano wartości przerwanego zapisu");
    const QHash<QString, qsizetype> earlier = dailyLogSizes();
    writeUntilTheLinkDrops();
    closeAndRestart();
    readAndTakeTheValuesBack();
    ASSERT_EQ(dailyLogSince(earlier).count(keptSaid), 1) << dailyLogSince(earlier).toStdString();

    f->PCTRL->setCurrentWidget(f->pgPPP);
    retype(f->edAPN, QStringLiteral("inny.apn"));
    module->faults.delayReply = sim::TransportFaults::Every;
    module->faults.delayMs = 300;
    module->faults.refuseCount = ConfigSession::MaxSends;
    module->faults.refuseCode = 0x01;
    const int from = int(module->requests().size());
    qsizetype whileWriting = -1;
    dialogs.clear();
    dialogs.onEntry = [&](const platform::DialogRecorder::Entry &e) {
        if (!e.text.contains(QStringLiteral("Czy przerwać zapis i zamknąć")))
            return;
        whileWriting = dailyLogSince(earlier).count(keptSaid);
        vt.runUntil([&] { return f->session().operation() == OperationRecord::Kind::None; }, 120000);
    };
    click(f->btnProg);
    ASSERT_TRUE(vt.runUntil([&] { return requests(from).contains("02 01"); }, 60000));
    f->close();
    dialogs.onEntry = nullptr;
    vt.advance(1000);
    EXPECT_EQ(whileWriting, 1);
    const QString log = dailyLogSince(earlier);
    EXPECT_EQ(log.count(keptSaid), 2) << log.toStdString();
    EXPECT_TRUE(f->isHidden());
}

// A module that gives no serial number (0) cannot be told from another of its kind: its values
// are offered as perhaps its own, Return ("Anuluj") leaves them kept, and "Tak" takes them. They are never
// offered to a module with a serial number, nor the values of a module with one to a module
// without.
TEST_F(InterruptedWrite, ModulesWithoutASerialNumberAreNotTakenForTheSame)
{
    module->setBlock(0, sim::KxModuleSim::defaultBlock00(105, 0));
    writeUntilTheLinkDrops(QStringLiteral("128"));
    ASSERT_TRUE(exists(kept(0)));
    EXPECT_EQ(QFileInfo(kept(0)).fileName(), QStringLiteral("ROr-u-bez-numeru.ini"));
    closeAndRestart();

    ASSERT_TRUE(read()); // Return
    ASSERT_EQ(dialogs.entries().size(), 1);
    EXPECT_EQ(
        dialogs.entries()[0].text,
        QStringLiteral(
            "Zachowano wartości przerwanego zapisu do modułu (ROr-u, firmware 01.05, bez numeru "
            "seryjnego). Odczytany moduł też nie podaje numeru seryjnego, więc nie wiadomo, czy to ten "
            "sam moduł: sprawdź to, zanim odpowiesz.\nWpisać te wartości do formularza, aby dokończyć "
            "zapis przyciskiem „Programuj”?\n„Nie”: formularz pokaże konfigurację odczytaną z modułu, a "
            "zachowane wartości zostaną usunięte.\n„Anuluj”: formularz pokaże konfigurację odczytaną z "
            "modułu, a zachowane wartości pozostaną w pliku „%1”.")
            .arg(QDir::toNativeSeparators(kept(0))));
    EXPECT_EQ(dialogs.entries()[0].defaultButton, platform::mbCancel);
    EXPECT_NE(f->edPacketSizeNr1->text(), QStringLiteral("128"));
    EXPECT_TRUE(exists(kept(0)));
    click(f->btnEnd);
    ASSERT_TRUE(ended());
    dialogs.clear();
    dialogs.messageAnswers.push_back(platform::mrYes);
    ASSERT_TRUE(read());
    EXPECT_EQ(f->edPacketSizeNr1->text(), QStringLiteral("128"));
    click(f->btnEnd);
    ASSERT_TRUE(ended());

    // A module with a serial number is offered nothing of it.
    module->setBlock(0, sim::KxModuleSim::defaultBlock00(105, 654321));
    closeAndRestart();
    ASSERT_TRUE(read());
    EXPECT_TRUE(dialogs.entries().isEmpty()) << dialogs.texts().join('\n').toStdString();
    click(f->btnEnd);
    ASSERT_TRUE(ended());

    // Nor is a module without one offered the values of 123456.
    QFile file(kept(0));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    ASSERT_TRUE(bytes.contains("SERIAL=0\r\n"));
    bytes.replace("SERIAL=0\r\n", "SERIAL=123456\r\n");
    ASSERT_TRUE(file.remove());
    QFile other(kept(123456));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(bytes);
    other.close();
    module->setBlock(0, sim::KxModuleSim::defaultBlock00(105, 0));
    closeAndRestart();
    ASSERT_TRUE(read());
    EXPECT_TRUE(dialogs.entries().isEmpty()) << dialogs.texts().join('\n').toStdString();
}

// The values of a ROr-u put aside while a KXqm is read never fill the KXqm's form: when that
// session ends they stay in their file (the form is not left in the KXqm's layout with them),
// and the ROr-u's next read offers them.
TEST_F(InterruptedWrite, ValuesOfAnotherKindNeverFillTheForm)
{
    writeUntilTheLinkDrops(QStringLiteral("128"));
    const QByteArray own = module->block(0);
    module->setBlock(0, sim::KxModuleSim::defaultBlock00(2001, 200000));
    dialogs.clear();
    ASSERT_TRUE(read());
    ASSERT_EQ(dialogs.entries().size(), 1);
    EXPECT_EQ(
        dialogs.texts()[0],
        QStringLiteral("Odczytany moduł (KXqm, firmware 20.01, numer 200000) nie jest modułem (ROr-u, "
                       "firmware 01.05, numer 100000), do którego zapis konfiguracji nie został "
                       "dokończony: formularz pokazuje teraz konfigurację odczytaną z modułu.\nWartości "
                       "przerwanego zapisu pozostają zachowane w pliku „%1”: program zaproponuje je przy "
                       "następnym odczycie konfiguracji z modułu (ROr-u, firmware 01.05, numer 100000).")
            .arg(QDir::toNativeSeparators(kept())));
    const QString kxqmApn = f->edAPN->text();
    click(f->btnEnd);
    ASSERT_TRUE(ended());
    EXPECT_TRUE(f->gbCfg->isHidden());
    EXPECT_EQ(f->edAPN->text(), kxqmApn);
    EXPECT_TRUE(exists(kept()));

    module->setBlock(0, own);
    dialogs.clear();
    dialogs.messageAnswers.push_back(platform::mrYes);
    ASSERT_TRUE(read());
    EXPECT_EQ(dialogs.texts().value(0), offerOf(QStringLiteral("ROr-u, firmware 01.05, numer 100000")));
    EXPECT_EQ(f->edPacketSizeNr1->text(), QStringLiteral("128"));
    expectChanges();
}

// A firmware update after a write stopped: the configuration view is out of sight while the
// update runs (a double click does not bring it), so nothing of it is offered beside the update's
// result; afterwards the stopped write's values are in sight again, to be saved, not written.
TEST_F(InterruptedWrite, AnUpdateOffersNothingOfTheConfiguration)
{
    writeUntilTheLinkDrops();
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("fw.img"));
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2038, '\x5A'));
    file.close();
    dialogs.clear();
    dialogs.fileAnswers.push_back(image);
    startSession(2, 3);
    ASSERT_TRUE(
        vt.runUntil([&] { return f->session().operation() == OperationRecord::Kind::Update; }, 60000));
    EXPECT_TRUE(f->gbCfg->isHidden());
    f->FormDblClick();
    EXPECT_TRUE(f->gbCfg->isHidden());
    ASSERT_TRUE(ended());
    vt.advance(10);
    const QStringList texts = dialogs.texts();
    ASSERT_EQ(texts.size(), 1) << texts.join('\n').toStdString();
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Aktualizacja firmware zakończona poprawnie")));
    EXPECT_FALSE(f->gbCfg->isHidden());
    expectChanges();
    EXPECT_FALSE(f->btnProg->isEnabled());
}

// A close (the window manager's, as the launcher sends it) whose question is left unanswered while
// the write ends: the question closes, the result is shown, and then the window closes, the
// technician having asked to close and never chosen to stay. A write that stopped says where its
// values are kept for the module's next read, and they are there.
TEST_F(InterruptedWrite, ACloseLeftUnansweredGoesOnOnceTheWriteHasEnded)
{
    for (const bool completes : {true, false}) {
        SCOPED_TRACE(completes ? "completed" : "stopped");
        TearDown();
        SetUp();
        ASSERT_TRUE(read());
        change();
        module->faults.delayReply = sim::TransportFaults::Every;
        module->faults.delayMs = 1500;
        if (!completes)
            dropWith = QByteArray::fromHex("AA02008102");
        const int from = int(module->requests().size());
        dialogs.clear();
        dialogs.onEntry = [&](const platform::DialogRecorder::Entry &e) {
            if (e.kind == platform::MsgKind::Confirmation)
                vt.runUntil([&] { return !f->session().isRunning(); }, 120000);
        };
        click(f->btnProg);
        ASSERT_TRUE(vt.runUntil([&] { return requests(from).contains("02 01"); }, 60000));
        ASSERT_TRUE(f->windowHandle());
        f->windowHandle()->close();
        dialogs.onEntry = nullptr;
        vt.advance(1000);
        ASSERT_GE(dialogs.entries().size(), 2);
        EXPECT_TRUE(dialogs.entries()[0].closed);
        const QString result = dialogs.entries()[1].text;
        if (completes) {
            EXPECT_EQ(result, Written);
            EXPECT_FALSE(exists(kept()));
        } else {
            EXPECT_TRUE(result.endsWith(keptLine(true))) << result.toStdString();
            EXPECT_TRUE(QFileInfo(kept()).isFile());
        }
        // Nothing more is asked: the window closes.
        EXPECT_EQ(dialogs.entries().size(), 2) << dialogs.texts().join('\n').toStdString();
        EXPECT_TRUE(f->isHidden());
    }
}

// A link put in the place of the module's kept file (or of their folder) while the window runs is
// never written through: it is named once, at the read that meets it; the write that stops says
// its values are not kept, and closing then asks, "Nie" the default, saying that closing loses
// them; the link and what it leads to are left as they are.
TEST_F(InterruptedWrite, ALinkInTheKeptFilesPlaceIsNeverWrittenThrough)
{
    QTemporaryDir dir;
    const QString outside = dir.filePath(QStringLiteral("outside.ini"));
    struct Row
    {
        const char *name;
        QString link;
        QString target;
        QString why;
    };
    const QList<Row> rows = {
        {"file", kept(), outside,
         QStringLiteral(
             "%1: to jest dowiązanie symboliczne do %2, nie zwykły plik; pozostawiono go bez zmian")
             .arg(platform::quotedPath(kept()), platform::quotedPath(outside))},
        {"folder", unfinishedWriteFolder(), dir.path(),
         QStringLiteral("%1: to jest dowiązanie symboliczne do %2, nie folder; pozostawiono go bez zmian")
             .arg(platform::quotedPath(unfinishedWriteFolder()), platform::quotedPath(dir.path()))},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        QFile::remove(outside);
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("nie ruszać\r\n");
        file.close();
        ASSERT_TRUE(QFile::setPermissions(outside, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ReadGroup | QFileDevice::ReadOther));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(row.link).absolutePath()));
        ASSERT_TRUE(QFile::link(row.target, row.link));

        dialogs.clear();
        writeUntilTheLinkDrops();
        const QStringList said = dialogs.texts();
        const QString link =
            QStringLiteral("to jest dowiązanie symboliczne do %1").arg(platform::quotedPath(row.target));
        EXPECT_EQ(
            std::count_if(said.cbegin(), said.cend(), [&](const QString &t) { return t.contains(link); }), 1)
            << said.join('\n').toStdString();
        EXPECT_TRUE(said.last().endsWith(QStringLiteral(
            "Wartości wpisane w formularzu nie zostały zachowane poza programem: o przyczynie program już "
            "informował.\nFormularz je zawiera: zanim zamkniesz okno, zapisz je do modułu (naciśnij "
            "„Rozpocznij”, a po odczycie konfiguracji „Programuj”) albo do pliku konfiguracji przyciskiem "
            "„Zapisz konfigurację”.")))
            << said.last().toStdString();
        expectChanges();

        // The question says, before anything is tried, that closing loses them; Return stays.
        dialogs.clear();
        f->close();
        ASSERT_EQ(dialogs.entries().size(), 1);
        EXPECT_TRUE(dialogs.texts()[0].contains(QStringLiteral(
            "nie mogą zostać zachowane: o przyczynie program już informował.\nProgram ma je tylko w "
            "pamięci: zamknięcie okna je utraci.")))
            << dialogs.texts()[0].toStdString();
        EXPECT_FALSE(dialogs.texts()[0].contains(QStringLiteral("zostaną zachowane")));
        EXPECT_EQ(dialogs.entries()[0].defaultButton, platform::mbNo);
        EXPECT_FALSE(f->isHidden());
        EXPECT_TRUE(QFileInfo(row.link).isSymLink());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("nie ruszać\r\n"));
        file.close();
        EXPECT_EQ(QFileInfo(outside).permissions() & QFileDevice::ReadOther, QFileDevice::ReadOther);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("outside.ini")});
        QFile::remove(row.link);
    }
}

// Values that cannot be kept in their file (their folder became a link while the window ran) are
// in the program's memory only, and never said to be kept: before another module's configuration
// takes their place, the technician saves them to a file of their choice (a dialog cancelled asks
// again) or lets them go. A stopped write to that other module then names that module alone.
TEST_F(InterruptedWrite, ValuesInMemoryOnlyAreSavedOrLetGoBeforeAnotherModuleTakesTheirPlace)
{
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("moduł 100000.kxms"));
    struct Row
    {
        const char *name;
        std::deque<int> answers;
        std::deque<QString> files;
        const char *logged;
    };
    const Row rows[] = {
        {"saved, the first dialog cancelled",
         {platform::mrYes, platform::mrYes},
         {QString(), chosen},
         "zapisano w wybranym pliku"},
        {"let go", {platform::mrNo}, {}, "porzucono"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        QFile::remove(chosen);
        QDir().rmdir(unfinishedWriteFolder());
        ASSERT_TRUE(QFile::link(dir.path(), unfinishedWriteFolder()));
        writeUntilTheLinkDrops();
        ASSERT_TRUE(dialogs.texts().last().contains(QStringLiteral("nie zostały zachowane poza programem")));

        module->setBlock(0, sim::KxModuleSim::defaultBlock00(105, 100001));
        const QHash<QString, qsizetype> earlier = dailyLogSizes();
        dialogs.clear();
        dialogs.messageAnswers = row.answers;
        dialogs.fileAnswers = row.files;
        ASSERT_TRUE(read());
        vt.advance(1000); // asked again a moment after a cancelled dialog

        const QString question = QStringLiteral(
            "Odczytany moduł (ROr-u, firmware 01.05, numer 100001) nie jest modułem (ROr-u, firmware 01.05, "
            "numer 100000), do którego zapis konfiguracji nie został dokończony: formularz pokazuje teraz "
            "konfigurację odczytaną z modułu.\nWartości przerwanego zapisu do modułu (ROr-u, firmware 01.05, "
            "numer 100000) nie są zachowane w pliku (");
        const auto &entries = dialogs.entries();
        ASSERT_FALSE(entries.isEmpty());
        EXPECT_TRUE(entries[0].text.startsWith(question)) << entries[0].text.toStdString();
        EXPECT_TRUE(entries[0].text.contains(QStringLiteral("program ma je tylko w pamięci")));
        EXPECT_EQ(entries[0].defaultButton, platform::mbYes); // Return and Escape keep them
        for (const QString &text : dialogs.texts()) {
            EXPECT_FALSE(text.contains(QStringLiteral("pozostają zachowane"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("zapisz je przyciskiem „Zapisz konfigurację”")));
        }
        EXPECT_NE(f->edPulseLength->text(), QStringLiteral("120")); // the module's own
        if (!row.files.empty()) {
            // Asked, the dialog cancelled, asked again, saved, and told where.
            ASSERT_EQ(entries.size(), 5) << dialogs.texts().join('\n').toStdString();
            EXPECT_EQ(entries[1].type, platform::DialogRecorder::Type::SaveFile);
            EXPECT_TRUE(entries[2].text.startsWith(QStringLiteral(
                "Wartości przerwanego zapisu do modułu (ROr-u, firmware 01.05, numer 100000) nie "
                "zostały zapisane do pliku konfiguracji: nie wybrano pliku.\n")))
                << entries[2].text.toStdString();
            EXPECT_TRUE(entries[4].text.startsWith(
                QStringLiteral("Wartości przerwanego zapisu do modułu (ROr-u, firmware 01.05, numer 100000) "
                               "zapisano w pliku konfiguracji %1.")
                    .arg(platform::quotedPath(chosen))));
            QFile file(chosen);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray saved = file.readAll();
            EXPECT_TRUE(saved.contains("nowy.apn"));
            EXPECT_TRUE(saved.contains("DEVICEKIND=kxms"));
        } else {
            EXPECT_EQ(entries.size(), 1);
        }
        EXPECT_EQ(
            dailyLogSince(earlier).count(
                QStringLiteral("(ROr-u, firmware 01.05, numer 100000) %1").arg(QLatin1String(row.logged))),
            1);

        // Their end is said once: the session's end leaves the form with the module read, and a
        // write to it that stops names it alone.
        click(f->btnEnd);
        ASSERT_TRUE(ended());
        EXPECT_TRUE(f->gbCfg->isHidden());
        dialogs.clear();
        writeUntilTheLinkDrops();
        EXPECT_FALSE(dialogs.texts().join('\n').contains(QStringLiteral("100000")))
            << dialogs.texts().join('\n').toStdString();
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral(".ini")).isEmpty());
        QFile::remove(unfinishedWriteFolder());
    }
}

// The question that breaks a write off says what is so: before anything has been sent to the
// module the write changes nothing.
TEST_F(InterruptedWrite, ABreakOffBeforeTheFirstBlockSaysNothingChanges)
{
    ASSERT_TRUE(read());
    change();
    dialogs.clear();
    click(f->btnProg);
    click(f->btnEnd);
    ASSERT_FALSE(dialogs.entries().isEmpty());
    EXPECT_EQ(
        dialogs.texts()[0],
        QStringLiteral("Trwa zapis konfiguracji do modułu; nic nie zostało jeszcze do niego wysłane, więc "
                       "przerwany teraz zapis nie zmieni jego konfiguracji.\nPrzerwać zapis?"));
    EXPECT_EQ(dialogs.entries()[0].defaultButton, platform::mbNo);
    ASSERT_TRUE(ended());
}

// A kept file of 40,000 controls (well under the size cap) is read at start, offered and taken at
// once: the cost follows the file's size.
TEST_F(InterruptedWrite, ALargeKeptFileIsReadAtOnce)
{
    writeUntilTheLinkDrops(QStringLiteral("128"));
    closeAndRestart();
    QFile file(kept());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    QByteArray extra = "[CONTROLS]\r\n";
    for (int n = 0; n < 40000; ++n)
        extra += "x" + QByteArray::number(n) + "=\"1\"\r\n";
    ASSERT_TRUE(bytes.contains("[CONTROLS]\r\n"));
    bytes.replace("[CONTROLS]\r\n", extra);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    ASSERT_LT(QFileInfo(kept()).size(), MaxUnfinishedWriteFileSize);

    const long long start = threadCpuMs();
    restartProgram();
    watchPort();
    dialogs.clear();
    vt.advance(10);
    EXPECT_TRUE(dialogs.entries().isEmpty()) << dialogs.texts().join('\n').toStdString();
    dialogs.messageAnswers.push_back(platform::mrYes);
    ASSERT_TRUE(read());
    EXPECT_LT(threadCpuMs() - start, 10000);
    EXPECT_EQ(f->edPacketSizeNr1->text(), QStringLiteral("128"));
}

// The one file in which earlier versions kept the values of every module is still read: its values
// are offered at the read of their module alone, and go once written.
TEST_F(InterruptedWrite, TheFileOfEarlierVersionsIsOfferedToItsModule)
{
    writeUntilTheLinkDrops(QStringLiteral("128"));
    closeAndRestart();
    closeWindow();
    ASSERT_TRUE(QFile::rename(kept(), legacyUnfinishedWriteFileName()));
    openWindow();
    // A ROr-u 1.05 as such modules are: its block 00 and its configuration.
    module->setFirmware(105, 100001);
    watchPort();
    vt.advance(10);
    EXPECT_TRUE(dialogs.entries().isEmpty()) << dialogs.texts().join('\n').toStdString();
    ASSERT_TRUE(read());
    EXPECT_TRUE(dialogs.entries().isEmpty()) << dialogs.texts().join('\n').toStdString();
    click(f->btnEnd);
    ASSERT_TRUE(ended());

    module->setBlock(0, sim::KxModuleSim::defaultBlock00(105, 100000));
    dialogs.messageAnswers.push_back(platform::mrYes);
    ASSERT_TRUE(read());
    ASSERT_EQ(dialogs.entries().size(), 1);
    EXPECT_EQ(dialogs.entries()[0].text, offerOf(QStringLiteral("ROr-u, firmware 01.05, numer 100000")));
    EXPECT_EQ(f->edPacketSizeNr1->text(), QStringLiteral("128"));
    click(f->btnProg);
    ASSERT_TRUE(ended());
    EXPECT_EQ(dialogs.texts().last(), Written);
    EXPECT_FALSE(exists(legacyUnfinishedWriteFileName()));
    EXPECT_FALSE(exists(kept()));
}

// The kept files' folder replaced by a link to a folder that holds this module's file: said at
// start, nothing in it offered, read, renamed or removed.
TEST_F(InterruptedWrite, AFolderLinkedElsewhereIsNeitherReadNorChanged)
{
    writeUntilTheLinkDrops();
    closeAndRestart();
    QTemporaryDir dir;
    const QString moved = dir.filePath(QStringLiteral("moved"));
    closeWindow();
    ASSERT_TRUE(QDir().rename(unfinishedWriteFolder(), moved));
    ASSERT_TRUE(QFile::link(moved, unfinishedWriteFolder()));
    openWindow();
    module->setFirmware(105, 100000);
    vt.advance(10);
    const QString why =
        QStringLiteral("%1: to jest dowiązanie symboliczne do %2, nie folder; pozostawiono go bez zmian")
            .arg(platform::quotedPath(unfinishedWriteFolder()), platform::quotedPath(moved));
    EXPECT_EQ(
        dialogs.texts(),
        QStringList{QStringLiteral(
                        "Wartości przerwanych zapisów konfiguracji nie mogą być odczytane ani zachowane: %1.")
                        .arg(why)});
    dialogs.clear();
    ASSERT_TRUE(read());
    vt.advance(10);
    EXPECT_TRUE(std::none_of(dialogs.entries().cbegin(), dialogs.entries().cend(),
                             [](const auto &e) { return e.kind == platform::MsgKind::Confirmation; }));
    EXPECT_EQ(QDir(moved).entryList(QDir::Files), QStringList{QFileInfo(kept()).fileName()});
    EXPECT_TRUE(QFileInfo(unfinishedWriteFolder()).isSymLink());
    QFile::remove(unfinishedWriteFolder());
}

// An answer to the offer that still comes once the link has gone (a box the toolkit could not close
// in time): nothing changes (the values stay kept and are not put into the form, "Nie" lets nothing
// go), the box of the link's end says where they stay, the program says the answer came too late,
// and the log tells what was answered. The next read offers the values again.
TEST_F(InterruptedWrite, AnAnswerToTheOfferAfterTheLinkWentChangesNothingAndIsSaid)
{
    // A service whose boxes stay open until answered.
    struct Unclosable : platform::DialogRecorder
    {
        void closeQuestions() override {}
    };
    writeUntilTheLinkDrops();
    ASSERT_TRUE(exists(kept()));
    const QString module = QStringLiteral("(ROr-u, firmware 01.05, numer 100000)");
    const struct
    {
        int answer;
        const char *given;
    } rows[] = {{platform::mrYes, "„Tak”"}, {platform::mrNo, "„Nie”"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.given);
        const QHash<QString, qsizetype> logBefore = dailyLogSizes();
        Unclosable boxes;
        boxes.messageAnswers = {row.answer};
        boxes.onEntry = [&, lost = false](const platform::DialogRecorder::Entry &e) mutable {
            if (lost || e.text != offerOf(QStringLiteral("ROr-u, firmware 01.05, numer 100000")))
                return;
            lost = true;
            port->peerDisconnect();
            vt.advance(10);
        };
        read(); // ends with the link
        vt.advance(1000);
        ASSERT_FALSE(boxes.entries().isEmpty());
        EXPECT_FALSE(boxes.entries()[0].closed);
        EXPECT_EQ(boxes.texts().mid(1),
                  (QStringList{
                      Lost + QStringLiteral("\n\nNa propozycję wartości przerwanego zapisu do modułu %1 nie "
                                            "odpowiedziano przed zakończeniem połączenia z modułem: niczego "
                                            "nie zmieniono.\nWartości przerwanego zapisu pozostają "
                                            "zachowane w pliku %2: program zaproponuje je przy następnym "
                                            "odczycie konfiguracji z modułu %1.")
                                 .arg(module, platform::quotedPath(kept())),
                      QStringLiteral("Odpowiedź %1 na propozycję wartości przerwanego zapisu do modułu %2 "
                                     "przyszła po zakończeniu połączenia z modułem: niczego nie zmieniono.")
                          .arg(QString::fromUtf8(row.given), module)}));
        EXPECT_NE(f->edPulseLength->text(), QStringLiteral("120"));
        EXPECT_TRUE(exists(kept()));
        const QString log = dailyLogSince(logBefore);
        EXPECT_EQ(
            log.count(QStringLiteral("na propozycję wartości przerwanego zapisu do modułu %1 odpowiedziano "
                                     "%2 po zakończeniu połączenia z modułem; niczego nie zmieniono")
                          .arg(module, QString::fromUtf8(row.given))),
            1)
            << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("zamknięto bez odpowiedzi"))) << log.toStdString();
    }
    dialogs.clear();
    readAndTakeTheValuesBack();
}
