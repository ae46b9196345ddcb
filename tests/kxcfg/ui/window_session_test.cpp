// The main window with its module session against the simulated module, in virtual time: the
// technician presses "Rozpocznij", changes fields on each page, presses "Programuj".
#include "tests/kxcfg/support/module_fixture.h"

#include "kxcfg/blocks/template_catalogue.h"
#include "kxcfg/blocks/text_table.h"
#include "kxcfg/link/config_session.h"
#include "kxcfg/ui/block_codecs.h"
#include "kxcfg/ui/tfrm_templates.h"
#include "kxcfg/widgets/check_list_box.h"
#include "platform/widgets/radio_group.h"

#include "platform/port.h"
#include "platform/time_source.h"
#include "sim/kx/kx_module_sim.h"
#include "sim/kx/kx_sample_blocks.h"

#include "platform/base_folder.h"
#include "platform/file_read.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

using namespace kxcfg;
using namespace kxtest;
using sim::sampleBlock;

namespace {

class WindowSession : public ModuleWindowTest
{
protected:
    // What the progress bar showed when the module got these requests.
    struct Progress
    {
        int value = -1;
        int maximum = -1;
    };
    Progress atKeepAlive, atSave;

    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        QObject::connect(module.get(), &sim::KxModuleSim::requestReceived,
                         [this](quint8 type, const QByteArray &data) {
                             const Progress now{f->Progr->value(), f->Progr->maximum()};
                             if (type == 0xFF && atKeepAlive.value < 0)
                                 atKeepAlive = now;
                             if (type == 0x03 && data.startsWith('\x0F'))
                                 atSave = now;
                         });
    }

    void retype(QLineEdit *e, const QString &text)
    {
        e->setFocus();
        e->selectAll();
        typeText(e, text);
    }
    QWidget *onPage(QWidget *page)
    {
        f->PCTRL->setCurrentWidget(page);
        return page;
    }

    // "Rozpocznij" and the whole read, to the keep-alive.
    bool read(int firmware, quint32 serial = 100000)
    {
        module->setFirmware(firmware, serial);
        atKeepAlive = atSave = {};
        click(f->btnStart);
        return vt.runUntil([&] { return atKeepAlive.value >= 0 && !f->gbCfg->isHidden(); }, 120000);
    }
};

QByteArray patched(QByteArray b, int offset, const QByteArray &bytes)
{
    return b.replace(offset, bytes.size(), bytes);
}

TEST_F(WindowSession, ARorUIsReadChangedOnEveryPageAndWritten)
{
    ASSERT_TRUE(read(105));
    EXPECT_TRUE(f->memDevInfo->toPlainText().startsWith(QStringLiteral("Wersja firmware: 01.05")));
    EXPECT_EQ(atKeepAlive.value, 14);
    EXPECT_EQ(atKeepAlive.maximum, 14);
    // The read is complete: the configuration is shown, the progress bar is not.
    EXPECT_FALSE(f->gbCfg->isHidden());
    EXPECT_TRUE(f->Progr->isHidden());
    EXPECT_EQ(f->edAPN->text(), QStringLiteral("internet.test"));

    onPage(f->pgPPP);
    retype(f->edAPN, QStringLiteral("nowy.apn"));
    onPage(f->pgTIME);
    retype(f->edPulseLength, QStringLiteral("120"));
    onPage(f->pgRPORT);
    click(f->cbRS485CSDActive);
    onPage(f->pgUser);
    retype(f->edRestartMinute, QStringLiteral("20"));
    onPage(f->pgScheduler);
    click(f->clbSchedulerWeekDays->box(5));

    const int from = int(module->requests().size());
    click(f->btnProg);
    EXPECT_FALSE(f->btnProg->isEnabled());
    ASSERT_TRUE(ended());
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Programowanie zakończono poprawnie.")});
    EXPECT_EQ(requests(from), (QStringList{"02 01", "02 02", "02 03", "02 04", "02 05", "02 06", "02 07",
                                           "02 08", "02 09", "02 0A", "02 0B", "02 0C", "03 0B", "03 0F"}));
    // Thirteen steps before the save and restart: nine blocks of a ROr-u 1.05, three more, the clock.
    EXPECT_EQ(atSave.value, 13);
    EXPECT_EQ(atSave.maximum, 13);

    EXPECT_EQ(module->block(1), patched(sampleBlock(105, 1), 9, QByteArray("nowy.apn\0\0\0\0\0", 13)));
    EXPECT_EQ(module->block(2),
              patched(patched(sampleBlock(105, 2), 7, QByteArray("\x00\x78", 2)), 20, "\x14"));
    EXPECT_EQ(module->block(3), patched(sampleBlock(105, 3), 7, "\x23"));
    EXPECT_EQ(module->block(4), patched(sampleBlock(105, 4), 4, "\x3F"));
    for (int b = 5; b <= 12; ++b)
        EXPECT_EQ(module->block(b), sampleBlock(105, b));
    EXPECT_EQ(module->clock().date(), QDate(2030, 1, 2));
    EXPECT_EQ(f->Params()[318], QStringLiteral("100000"));
    EXPECT_EQ(f->Params()[306], QStringLiteral("nowy.apn"));
    // The session has ended: the start button is back.
    EXPECT_FALSE(f->btnStart->isHidden());

    // Block 01 read and written stands in the memo without the SIM PIN, the APN password and the
    // remote configuration password (and without the CRC, which would tell about them).
    const QStringList block01 =
        f->Memo1->toPlainText().split(u'\n').filter(QRegularExpression(QStringLiteral("^[<>]AA0[24]008101")));
    ASSERT_FALSE(block01.isEmpty()) << f->Memo1->toPlainText().toStdString();
    for (const QString &line : block01) {
        EXPECT_FALSE(line.contains(QLatin1String("31323334"))) << line.toStdString();   // "1234"
        EXPECT_FALSE(line.contains(QLatin1String("6861736C6F"))) << line.toStdString(); // "haslo"
        EXPECT_TRUE(line.contains(QLatin1String("6E6F77792E61706E")) || line.startsWith(u'<'))
            << line.toStdString(); // "nowy.apn"
        EXPECT_TRUE(line.endsWith(QLatin1String("****AA"))) << line.toStdString();
    }
}

TEST_F(WindowSession, AVa1Zo3IsReadChangedAndWrittenWithoutItsClock)
{
    ASSERT_TRUE(read(1101));
    EXPECT_EQ(atKeepAlive.value, 5);
    EXPECT_EQ(atKeepAlive.maximum, 5);
    EXPECT_FALSE(f->cbSetDT->isChecked());

    onPage(f->pgPPP);
    retype(f->edPINGTrials, QStringLiteral("5"));
    onPage(f->pgTIME);
    click(f->rgTimeGet->button(2));
    onPage(f->pgRPORT);
    f->cbSpeedNr2->setCurrentIndex(f->cbSpeedNr2->findText(QStringLiteral("19200")));
    onPage(f->pgUser);
    click(f->cbRemoteConfig);

    const int from = int(module->requests().size());
    click(f->btnProg);
    ASSERT_TRUE(ended());
    EXPECT_EQ(requests(from), (QStringList{"02 01", "02 02", "02 03", "03 0F"}));
    EXPECT_EQ(atSave.value, 3);
    EXPECT_EQ(atSave.maximum, 3);
    EXPECT_EQ(module->block(1), patched(patched(sampleBlock(1101, 1), 89, "\x05"), 92, QByteArray(1, '\0')));
    EXPECT_EQ(module->block(2), patched(patched(sampleBlock(1101, 2), 7, "\x01"), 21, QByteArray(1, '\0')));
    EXPECT_EQ(module->block(3), patched(sampleBlock(1101, 3), 7, "\x33"));
    EXPECT_EQ(f->Params()[319], QStringLiteral("licznik"));
}

// The keyboard is where the work goes on. After the read: on the first field of the configuration
// (the item of "Tryb pracy" selected), and Tab into "Pobieranie czasu z:" lands on the source
// chosen. After the write and its box, and after "Zakończ": on "Rozpocznij" for the next module,
// not on whatever the focus fell to as the session's controls went.
TEST_F(WindowSession, TheFocusGoesWhereTheWorkGoesOn)
{
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    ASSERT_TRUE(read(1101));
    ASSERT_GE(f->rgTryb->itemIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), f->rgTryb->button(f->rgTryb->itemIndex()));

    // From the page's tab on.
    onPage(f->pgTIME);
    f->rgTimeGet->setItemIndex(2); // "licznika"
    f->PCTRL->findChild<QTabBar *>()->setFocus();
    QWidget *focused = QApplication::focusWidget();
    for (int tab = 0; tab < 50 && focused && !f->rgTimeGet->isAncestorOf(focused); ++tab) {
        QTest::keyClick(focused, Qt::Key_Tab);
        focused = QApplication::focusWidget();
    }
    EXPECT_EQ(focused, f->rgTimeGet->button(2));

    click(f->btnProg);
    ASSERT_TRUE(ended());
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Programowanie zakończono poprawnie.")});
    EXPECT_EQ(QApplication::focusWidget(), f->btnStart);

    ASSERT_TRUE(read(1101));
    click(f->btnEnd);
    ASSERT_TRUE(ended());
    EXPECT_EQ(QApplication::focusWidget(), f->btnStart);
}

// "Programuj" pressed with the keyboard: while the write runs the keyboard is on "Zakończ", which asks
// before it stops anything, and "Twórz raport z programowania" keeps the choice made at the start
// (neither Space nor a click reaches it), so no report comes of a write that was started without one.
// Once the write is over the keyboard is on "Rozpocznij" and the check box takes the next choice.
TEST_F(WindowSession, DuringAWriteNoKeyChangesTheReportsChoice)
{
    const QString folder = platform::besideProgram(QStringLiteral("KXms"));
    QDir(folder).removeRecursively();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    ASSERT_TRUE(read(105));
    ASSERT_FALSE(f->cbMakeRaport->isChecked());
    f->btnProg->setFocus();
    QTest::keyClick(f->btnProg, Qt::Key_Space);
    ASSERT_EQ(f->session().operation(), OperationRecord::Kind::Write);
    EXPECT_EQ(QApplication::focusWidget(), f->btnEnd);
    EXPECT_FALSE(f->cbMakeRaport->isEnabled());
    QTest::keyClick(f->cbMakeRaport, Qt::Key_Space);
    EXPECT_FALSE(f->cbMakeRaport->isChecked());
    click(f->cbMakeRaport);
    EXPECT_FALSE(f->cbMakeRaport->isChecked());

    ASSERT_TRUE(ended());
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Programowanie zakończono poprawnie.")});
    EXPECT_FALSE(QDir(folder).exists() && !QDir(folder).isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), f->btnStart);
    EXPECT_TRUE(f->cbMakeRaport->isEnabled());
}

TEST_F(WindowSession, ARefusedWriteIsSentAgainAtOnce)
{
    ASSERT_TRUE(read(2100));
    module->faults.refuseCount = 1;
    module->faults.refuseCode = 2;
    const int from = int(module->requests().size());
    click(f->btnProg);
    ASSERT_TRUE(ended());
    EXPECT_EQ(requests(from), (QStringList{"02 01", "02 02", "02 02", "02 03", "03 0F"}));
    const auto &r = module->requests();
    // The same block again, straight after the refusal.
    EXPECT_EQ(r[from + 2].data, r[from + 1].data);
    EXPECT_LT(r[from + 2].tick - r[from + 1].tick, 1000);
    EXPECT_EQ(module->block(2), sampleBlock(2100, 2));
    EXPECT_EQ(atSave.value, 3);
}

// A repeated request to set the clock carries the time of its own send.
TEST_F(WindowSession, TheClockIsSetToTheTimeOfEachSend)
{
    // A ROr-u 1.03 writes no block numbered 0B: the refusal is the clock's.
    ASSERT_TRUE(read(103));
    module->faults.refuseCount = 1;
    module->faults.refuseCode = 0x0B;
    click(f->btnProg);
    ASSERT_TRUE(ended());
    QList<QDateTime> sent;
    for (const auto &r : module->requests()) {
        if (r.type == 0x03 && r.data.size() == 7 && r.data[0] == 0x0B) {
            const auto b = [&r](int i) { return int(quint8(r.data[i])); };
            sent << QDateTime(QDate(2000 + b(3), b(2), b(1)), QTime(b(4), b(5), b(6)));
        }
    }
    ASSERT_EQ(sent.size(), 2) << requests().join(QLatin1Char(' ')).toStdString();
    EXPECT_GE(sent[0].secsTo(sent[1]), 10);
    EXPECT_LE(qAbs(module->clock().secsTo(sent[1])), 1);
    EXPECT_EQ(f->Params()[323], sent[1].toString(QStringLiteral("dd-MM-yyyy hh:mm:ss")));
}

// Nothing of a module reaches the next one: a ROr-u 1.03 after a ROr-u 1.05 gets the window's
// first values where it does not read its block.
TEST_F(WindowSession, TheNextModuleStartsFromAClearWindow)
{
    ASSERT_TRUE(read(105));
    ASSERT_EQ(f->edRestartPhone1->text(), QStringLiteral("+48601234567"));
    click(f->btnEnd);
    ASSERT_TRUE(ended());

    ASSERT_TRUE(read(103));
    EXPECT_TRUE(f->edRestartPhone1->text().isEmpty());
    click(f->btnProg);
    ASSERT_TRUE(ended());
    EXPECT_EQ(module->block(2), sampleBlock(103, 2));
    EXPECT_EQ(f->Params()[441], QStringLiteral("nieaktywne"));
}

// What the first block of a module says holds for that module only.
TEST_F(WindowSession, EachModuleDecidesItsWorkModesAndInterfaceLabel)
{
    ASSERT_TRUE(read(2100));
    EXPECT_EQ(GetText(180), QStringLiteral("Interfejs do YUT:"));
    click(f->btnEnd);
    ASSERT_TRUE(ended());

    ASSERT_TRUE(read(305, 100000));
    EXPECT_EQ(GetText(180), QStringLiteral("Interfejs:"));
    EXPECT_FALSE(f->rgTryb->isItemEnabled(1));
    EXPECT_FALSE(f->rgTryb->isItemEnabled(3));
    click(f->btnEnd);
    ASSERT_TRUE(ended());

    ASSERT_TRUE(read(105));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(f->rgTryb->isItemEnabled(i)) << i;
}

TEST_F(WindowSession, ProgramujWritesOnlyAConfigurationReadInThisSession)
{
    // Shown by a double click, without a module.
    f->FormDblClick();
    click(f->btnProg);
    EXPECT_EQ(dialogs.entries().size(), 1);
    EXPECT_TRUE(module->requests().isEmpty());
    EXPECT_TRUE(f->btnProg->isEnabled());

    // A value that cannot be written: named, and nothing goes to the module.
    dialogs.clear();
    ASSERT_TRUE(read(1101));
    const int from = int(module->requests().size());
    f->edGetTimePort13->setText(QStringLiteral("70000"));
    click(f->btnProg);
    vt.advance(30000);
    EXPECT_EQ(dialogs.texts(),
              QStringList{
                  QStringLiteral("Niepoprawna wartość w polu „Port TCP serwera” („70000”). Konfiguracja nie "
                                 "została zapisana.")});
    EXPECT_TRUE(requests(from).filter(QStringLiteral("02 ")).isEmpty());
    EXPECT_TRUE(f->btnProg->isEnabled());
    EXPECT_TRUE(f->session().isIdle());
}

// The report of a write, named after the moment it is made and the module's serial number.
TEST_F(WindowSession, AWriteLeavesItsReportWhenAsked)
{
    const QString folder = platform::besideProgram(QStringLiteral("KXms"));
    QDir(folder).removeRecursively();
    f->cbMakeRaport->setChecked(true);
    ASSERT_TRUE(read(104, 1234));
    click(f->btnProg);
    ASSERT_TRUE(ended());
    const QStringList files = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^2030010203\\d{4}_001234\\.pdf$")).match(files[0]).hasMatch())
        << files[0].toStdString();
    // The message that programming is complete names the report's file.
    ASSERT_EQ(dialogs.entries().size(), 1);
    EXPECT_EQ(dialogs.entries()[0].kind, platform::MsgKind::Information);
    EXPECT_EQ(
        dialogs.entries()[0].text,
        QStringLiteral("Programowanie zakończono poprawnie.\nRaport z programowania zapisano w pliku:\n") +
            platform::quotedPath(QDir(folder).filePath(files[0])));
    // So does the daily log.
    EXPECT_EQ(kxLogLines(QStringLiteral("Report - Programowanie zakończono poprawnie. Raport z programowania "
                                        "zapisano w pliku: %1\r\n")
                             .arg(platform::quotedPath(QDir(folder).filePath(files[0])))),
              1);
    QDir(folder).removeRecursively();
}

// A file or a FIFO where the folder of the reports should be: named with what it is, in the box and
// in the daily log.
TEST_F(WindowSession, AReportThatCannotBeWrittenIsSaid)
{
    const QString folder = platform::besideProgram(QStringLiteral("KX1KX3"));
    const struct
    {
        const char *kind;
        const char *what;
    } rows[] = {{"file", "zwykły plik"}, {"fifo", "potok (FIFO)"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.kind);
        dialogs.clear();
        QDir(folder).removeRecursively();
        QFile::remove(folder);
        if (QByteArray(row.kind) == "fifo") {
            ASSERT_EQ(::mkfifo(QFile::encodeName(folder).constData(), 0600), 0);
        } else {
            QFile blocker(folder);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        f->cbMakeRaport->setChecked(true);
        ASSERT_TRUE(read(1101));
        const int written = kxLogLines(QStringLiteral("Write - zakończony poprawnie"));
        const QString doneLine = QStringLiteral("Report - Programowanie zakończono poprawnie.\r\n");
        const int done = kxLogLines(doneLine);
        dialogs.inputAnswers.push_back(QStringLiteral("77"));
        click(f->btnProg);
        ASSERT_TRUE(ended());
        ASSERT_EQ(dialogs.texts().size(), 2);
        EXPECT_EQ(dialogs.texts()[0], QStringLiteral("Programowanie zakończono poprawnie."));
        const QString error = dialogs.texts()[1];
        EXPECT_TRUE(error.startsWith(QStringLiteral("Nie można zapisać raportu z programowania.")));
        EXPECT_TRUE(error.contains(QStringLiteral("_77.pdf”: ")));
        EXPECT_TRUE(error.endsWith(QStringLiteral("%1 nie jest folderem, to jest %2.")
                                       .arg(platform::quotedPath(folder), QString::fromUtf8(row.what))))
            << error.toStdString();
        // Both are lines of the daily log, once each.
        EXPECT_EQ(kxLogLines(QStringLiteral("Write - zakończony poprawnie")), written + 1);
        EXPECT_EQ(kxLogLines(doneLine), done + 1);
        EXPECT_EQ(kxLogLines(QStringLiteral("Report - ") + QString(error).replace(u'\n', u' ')), 1);
        QFile::remove(folder);
    }
}

} // namespace

// A template chosen in the picker after the link went: the configuration it was chosen for has gone
// with the session (and no file carries a template to the next read), so it is not put in; that is
// said, and logged.
TEST_F(WindowSession, ATemplateChosenAfterTheLinkWentIsNotPutInAndSaid)
{
    const QDir folder(templateFolder());
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    for (const auto &[name, text] :
         {std::pair{"scp.cfg", QByteArray("[EMH]\r\n00=EMH LZQJ\r\n10=Odczyt\r\n11=emh_biez.scp\r\n")},
          std::pair{"emh_biez.scp", QByteArray("/?#METER_NUMBER!#0D#0A\r\n")}}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    ASSERT_TRUE(read(105));
    QLineEdit *name = f->ScheduleEntries[3].edTemplate;
    const QString before = name->text();
    TfrmTemplates *picker = f->frmTemplates;
    QTimer::singleShot(0, picker, [&] {
        port->peerDisconnect();
        vt.advance(10);
        picker->cbMeters->setCurrentIndex(0);
        picker->cbReadouts->setCurrentIndex(0);
        picker->btnClose->click();
    });
    dialogs.clear();
    f->ScheduleEntries[3].btnTemplate->click();
    vt.advance(10);
    EXPECT_FALSE(f->session().isRunning());
    EXPECT_EQ(name->text(), before);
    EXPECT_EQ(dialogs.texts(),
              (QStringList{
                  QStringLiteral("Nastąpiło rozłączenie z modułem.\n/dev/ttyUSB0: łącze zostało zamknięte."),
                  QStringLiteral("Wyboru wzorca odczytu nie wpisano do formularza: połączenie z modułem "
                                 "zostało przerwane, gdy go wybierano, i formularz nie pokazuje już "
                                 "konfiguracji odczytanej z modułu.\nAby wybrać wzorzec, naciśnij "
                                 "„Rozpocznij”, a po odczycie konfiguracji wybierz go ponownie.")}));
    EXPECT_EQ(
        kxLogLines(QStringLiteral("wzorzec „emh_biez.scp” dla wpisu 4 wybrano po rozłączeniu z modułem; "
                                  "nie wpisano go do formularza")),
        1);
    QDir(folder).removeRecursively();
}
