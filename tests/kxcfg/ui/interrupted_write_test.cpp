// A write of the configuration that stops part-way, from the main window against the simulated
// module, in virtual time: the link is lost after block 02 went out, or the technician ends the
// write or closes the window. The window says what the module holds and keeps what the
// technician entered, so that writing again completes the work.
#include "tests/kxcfg/support/module_fixture.h"
#include "tests/kxcfg/support/write_messages.h"

#include "kxcfg/link/config_session.h"
#include "kxcfg/widgets/check_list_box.h"
#include "platform/widgets/radio_group.h"

#include "platform/port.h"
#include "sim/kx/kx_module_sim.h"
#include "sim/kx/kx_sample_blocks.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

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
    // Read, change and "Programuj"; the module's link drops when block 02 leaves.
    void writeUntilTheLinkDrops()
    {
        ASSERT_TRUE(read());
        change();
        dropWith = QByteArray::fromHex("AA02008102");
        click(f->btnProg);
        ASSERT_TRUE(ended());
        vt.advance(10);
    }
};

} // namespace

TEST_F(InterruptedWrite, TheFormKeepsTheValuesAndWritingAgainCompletesTheWork)
{
    writeUntilTheLinkDrops();
    EXPECT_EQ(dialogs.texts(),
              QStringList{Lost + "\n\n" + PartWritten +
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
    dialogs.messageAnswers.push_back(platform::mrYes);
    ASSERT_TRUE(read());
    ASSERT_EQ(dialogs.entries().size(), 1);
    EXPECT_EQ(dialogs.entries()[0].kind, platform::MsgKind::Confirmation);
    EXPECT_TRUE(dialogs.entries()[0].text.startsWith(
        QStringLiteral("Zapis konfiguracji do tego modułu nie został dokończony.")));
    expectChanges();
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
        if (!row.closing) {
            EXPECT_FALSE(f->gbCfg->isHidden());
            expectChanges();
        }
    }
}
