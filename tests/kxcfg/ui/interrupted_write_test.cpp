// A write of the configuration that stops part-way, from the main window against the simulated
// module, in virtual time: the link is lost after block 02 went out, or the technician ends the
// write or closes the window. The window says what the module holds and keeps what the
// technician entered, so that writing again completes the work.
#include "tests/kxcfg/support/module_fixture.h"
#include "tests/kxcfg/support/write_messages.h"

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
#include <QWindow>

#include <sys/stat.h>

using namespace kxcfg;
using namespace kxtest;
using sim::sampleBlock;

namespace {

const QString Lost = QStringLiteral("Nastąpiło rozłączenie z modułem");
const QString Written = QStringLiteral("Programowanie zakończono poprawnie.");
QByteArray patched(QByteArray b, int offset, const QByteArray &bytes)
{
    return b.replace(offset, bytes.size(), bytes);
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
        EXPECT_TRUE(dialogs.entries()[0].text.startsWith(
            QStringLiteral("Zapis konfiguracji do tego modułu nie został dokończony.")));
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
QString kept()
{
    return unfinishedWriteFileName();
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
              QStringList{Lost + ".\n\n" + PartWritten +
                          "Zapisane: blok 01.\nBez potwierdzenia modułu: blok 02.\nNiezapisane: "
                          "bloki 03–0C, ustawienie daty i czasu, polecenie zapisu i restartu." +
                          ValuesKept});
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

// "Zakończ" or closing the window while "Programuj" runs: asked first; "Nie" lets the write go
// on to its end, "Tak" stops it at block 07 and says what the module holds.
TEST_F(InterruptedWrite, EndingOrClosingAsksAndThenSaysWhatTheModuleHolds)
{
    // Ending waits for the answer to block 07 before the end request; closing does not.
    const QString notWritten =
        QStringLiteral("Niezapisane: bloki 08–0C, ustawienie daty i czasu, polecenie zapisu i restartu.");
    const QString afterEnd = PartWritten + "Zapisane: bloki 01–07.\n" + notWritten + ValuesKept;
    const QString closed = PartWritten + "Zapisane: bloki 01–06.\nBez potwierdzenia modułu: blok 07.\n" +
                           notWritten + ValuesKept;
    struct Row
    {
        bool closing;
        int answer;
    };
    for (const Row row : {Row{false, platform::mrNo}, Row{false, platform::mrYes}, Row{true, platform::mrNo},
                          Row{true, platform::mrYes}}) {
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
        EXPECT_EQ(texts[0],
                  QStringLiteral("Trwa zapis konfiguracji do modułu. Przerwany zapis zostawi w module "
                                 "tylko część nowej konfiguracji.\n") +
                      (row.closing ? "Zamknąć okno i przerwać zapis?" : "Przerwać zapis?"));
        if (row.answer == platform::mrNo) {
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
                       "zostaną zachowane i zaproponowane przy następnym odczycie tego modułu.\nZamknąć "
                       "okno?"));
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

// Another module read after the restart (the same kind, another serial number) is not offered the
// values: the form shows its configuration, and the values stay kept until their module is read.
TEST_F(InterruptedWrite, AnotherModuleIsNotOfferedTheKeptValues)
{
    writeUntilTheLinkDrops();
    closeAndRestart();
    const QByteArray own = module->block(0);
    module->setBlock(0, sim::KxModuleSim::defaultBlock00(105, 100001));
    ASSERT_TRUE(read());
    EXPECT_EQ(dialogs.texts(),
              QStringList{QStringLiteral(
                  "Odczytany moduł (ROr-u, firmware 01.05, numer 100001) nie jest modułem, do którego zapis "
                  "konfiguracji nie został dokończony (ROr-u, firmware 01.05, numer 100000): formularz "
                  "pokazuje konfigurację odczytaną z modułu.\nWartości przerwanego zapisu pozostają "
                  "zachowane i zostaną zaproponowane przy odczycie tamtego modułu.")});
    EXPECT_EQ(dialogs.entries()[0].type, platform::DialogRecorder::Type::Notify);
    EXPECT_NE(f->edPulseLength->text(), QStringLiteral("120"));
    click(f->btnEnd);
    ASSERT_TRUE(ended());
    EXPECT_TRUE(f->gbCfg->isHidden());
    EXPECT_TRUE(exists(kept()));

    module->setBlock(0, own);
    dialogs.clear();
    readAndTakeTheValuesBack();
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
    EXPECT_TRUE(dialogs.entries()[0].text.endsWith(QStringLiteral("Zamknąć okno?")));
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

// A kept file that cannot be used (a pipe, a link to a device, one too large, one that is not such
// a file, one for no module the program knows, one with a damaged script) never stops the
// program: it is said, set aside rather than deleted, and nothing is offered.
TEST_F(InterruptedWrite, AKeptFileThatCannotBeUsedIsSaidAndSetAside)
{
    const auto text = [](const QByteArray &bytes) {
        return [bytes] {
            QFile file(kept());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
    };
    struct Row
    {
        const char *name;
        std::function<void()> make;
        QString why;
    };
    const QList<Row> rows = {
        {"pipe", [] { ASSERT_EQ(::mkfifo(QFile::encodeName(kept()).constData(), 0600), 0); },
         QStringLiteral("to nie jest zwykły plik")},
        {"link to a device", [] { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), kept())); },
         QStringLiteral("to nie jest zwykły plik")},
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
        {"not a KX module", text("[CFG]\r\n[MODULE]\r\nFIRMWARE=3000\r\n"),
         QStringLiteral("firmware modułu „3000” nie jest firmware modułu KX")},
        {"damaged script", text("[CFG]\r\n[MODULE]\r\nFIRMWARE=105\r\n[SCRIPTS]\r\nS1FROMMODULE=0G\r\n"),
         QStringLiteral("skrypt odczytu wpisu 1 jest uszkodzony")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        closeWindow();
        removeKeptWrite();
        row.make();
        dialogs.clear();
        openWindow();
        vt.advance(10);
        const QString aside = kept() + QStringLiteral(".uszkodzony");
        EXPECT_EQ(dialogs.texts(),
                  QStringList{
                      QStringLiteral("Nie można użyć wartości przerwanego zapisu konfiguracji "
                                     "zachowanych w pliku „%1”: %2.\nPlik przeniesiono do „%3”; "
                                     "żadne wartości z niego nie zostaną zaproponowane.")
                          .arg(QDir::toNativeSeparators(kept()), row.why, QDir::toNativeSeparators(aside))});
        EXPECT_EQ(dialogs.entries().value(0).kind, platform::MsgKind::Error);
        EXPECT_FALSE(exists(kept()));
        EXPECT_TRUE(exists(aside));
        // Nothing is offered at the read of a module.
        module->setFirmware(105, 100000);
        dialogs.clear();
        ASSERT_TRUE(read());
        EXPECT_TRUE(dialogs.entries().isEmpty()) << dialogs.texts().join('\n').toStdString();
    }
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
