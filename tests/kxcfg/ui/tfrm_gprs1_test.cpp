/*
 * Checks the configurator's main window with no module behind it: its first-start values,
 * captions, limits and control names, the state it keeps between runs, the dialogs it raises and
 * how it closes. The tests meet the window through one file, the kxcfg.ini beside the program,
 * which the fixture removes around each of them. A test that needs stored state writes that file
 * first, then lets start() build and show a window; closing or destroying the window writes the
 * state back, and the test reads the file again or starts a second window. Since the path is
 * shared, two of these tests must not run at the same time.
 */
#include "tests/kxcfg/support/window_views.h"

#include "kxcfg/blocks/text_table.h"
#include "kxcfg/ui/tfrm_gprs1.h"
#include "kxcfg/ui/tfrm_templates.h"
#include "kxcfg/widgets/check_list_box.h"
#include "kxcfg/widgets/gradient_bar.h"
#include "kxcfg/widgets/tech_horiz_meter.h"
#include "platform/widgets/radio_group.h"

#include "platform/base_folder.h"
#include "platform/dialogs.h"
#include "platform/file_read.h"
#include "platform/ini_file.h"
#include "platform/port.h"
#include "platform/time_source.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <sys/stat.h>

using namespace kxcfg;

namespace {

// The ini section the window keeps its state in. The files written by hand below spell the same
// name in their text, so the two have to change together.
const QString kSection = QStringLiteral("TfrmGPRS1");

// Keeps the tests apart: googletest builds a new fixture for each one, so the recorder starts
// empty, and the state file is removed on both sides of the test body.
class TfrmGPRS1Test : public ::testing::Test
{
protected:
    // A run that was broken off can leave its file behind, so it is removed here as well as
    // afterwards. A kxcfg.ini already standing beside the test program is lost. Of a link only the
    // link goes, not the file it leads to.
    void SetUp() override { QFile::remove(iniPath()); }
    // Runs after the test body, when the windows local to it are already destroyed, so a file
    // written by a window's destructor is removed too.
    void TearDown() override { QFile::remove(iniPath()); }

    static QString iniPath() { return platform::besideProgram(QStringLiteral("kxcfg.ini")); }

    // A window as the program starts it: made, given its ports, shown.
    static std::unique_ptr<TfrmGPRS1> start(const QStringList &ports = {})
    {
        // The order matters: the port list is filled, then the choice cleared, then the window
        // shown. A test that wants stored state has to write the file before calling this.
        auto f = std::make_unique<TfrmGPRS1>();
        f->cbCOM->addItems(ports);
        // QComboBox makes the first item added to an empty list the current one. Clearing it here
        // means that a port found chosen after start() was chosen by the window from its stored
        // state.
        f->cbCOM->setCurrentIndex(-1);
        // A stored port can only be picked from here on, as the line before has just cleared the
        // choice; the list must therefore be complete by now.
        f->show();
        return f;
    }
    // Replaces the whole file. The assertion returns from this helper only, so after a failed open
    // the test is marked as failed but its body still goes on.
    static void writeIni(const QByteArray &bytes)
    {
        QFile f(iniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Gives an empty array for an empty file and for one that cannot be opened alike. Not to be
    // used on a FIFO, where the open would wait for a writer.
    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Loads the file anew on each call, so the result is what stands on disk at that moment and
    // not what an earlier call saw.
    static platform::IniFile ini()
    {
        platform::IniFile i(iniPath());
        i.load();
        return i;
    }

    // As a member it is built before the windows of the test body and destroyed after them, so
    // dialogs raised during start() or from a window's destructor still fall within its life.
    platform::DialogRecorder dialogs;
};

// No state file exists here, so the values are the window's own. One port is offered and still
// none is chosen, and the last check makes sure that a missing file is not reported as an error.
TEST_F(TfrmGPRS1Test, FirstStartShowsTheDesignDefaults)
{
    auto f = start({QStringLiteral("/dev/ttyS0")});
    EXPECT_EQ(f->rgInterface->itemIndex(), 0);
    EXPECT_EQ(f->rgInterface->items(),
              (QStringList{QStringLiteral("OPTO/USB"), QStringLiteral("Modem"), QStringLiteral("GPRS")}));
    EXPECT_EQ(f->rgMode->itemIndex(), 0);
    EXPECT_EQ(f->rgMode->button(0)->text(), QStringLiteral("Konfiguracja"));
    EXPECT_EQ(f->rgWybieranie->itemIndex(), 0);
    EXPECT_EQ(f->rgWybieranie->button(0)->text(), QStringLiteral("Tonowe"));
    EXPECT_EQ(f->edConfigPort->text(), QStringLiteral("80"));
    EXPECT_EQ(f->edTimeout->text(), QStringLiteral("7000"));
    EXPECT_EQ(f->edPortRemote->text(), QStringLiteral("2223"));
    EXPECT_EQ(f->edReadTimeout->text(), QStringLiteral("7000"));
    EXPECT_EQ(f->cbCOM->currentIndex(), -1);
    EXPECT_EQ(f->cbRemoteProducer->currentIndex(), -1);
    EXPECT_EQ(f->cbRemoteProducer->count(), 3);
    EXPECT_FALSE(f->cbMakeRaport->isChecked());
    EXPECT_TRUE(f->cbSetDT->isChecked());
    EXPECT_TRUE(f->gbCfg->isHidden());
    EXPECT_TRUE(f->gbDiagnostic->isHidden());
    EXPECT_TRUE(f->gbGPRSTestReadout->isHidden());
    EXPECT_TRUE(dialogs.entries().isEmpty());
}

TEST_F(TfrmGPRS1Test, DesignStatesOfTheHiddenAndDisabledControls)
{
    auto f = start();
    // isHidden() tells the control's own state. isVisible() would also be false for a shown
    // control inside a hidden view, and the test would then pass for the wrong reason.
    for (QWidget *w : std::initializer_list<QWidget *>{
             f->btnEnd, f->Memo1, f->Progr, f->lblStatus, f->cbNumber, f->edNumber, f->gbDeviceInfo,
             f->btnEndSignal, f->btnCells, f->lblPolecenie, f->edATCommand, f->btnSendAT, f->Memo2,
             f->pnlDiag, f->btnBreak})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    EXPECT_FALSE(f->cbNumber->isEnabled());
    EXPECT_FALSE(f->cbNumber->isChecked());
    EXPECT_FALSE(f->btnEndSignal->isEnabled());
    EXPECT_FALSE(f->btnStart->isHidden());
    EXPECT_FALSE(f->btnReadRemote->isHidden());
    EXPECT_EQ(f->PB->maximum(), 31);
    EXPECT_EQ(f->lblCSQ->text(), QStringLiteral("__"));
    EXPECT_TRUE(f->memStat->isReadOnly());
    EXPECT_TRUE(f->MemoStat->isReadOnly());
    EXPECT_TRUE(f->memDevInfo->isReadOnly());
    for (const ScheduleEntryControls &e : f->ScheduleEntries)
        EXPECT_TRUE(e.edTemplate->isReadOnly());
    // The access passwords typed for a session are not shown in the clear.
    EXPECT_EQ(f->edConfigPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f->edPassRemote->echoMode(), QLineEdit::Password);
}

TEST_F(TfrmGPRS1Test, TheWindowIsTheFixedSizeMainWindow)
{
    auto f = start();
    EXPECT_EQ(f->objectName(), QStringLiteral("TfrmGPRS1"));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("ZO Zeduzizododo v. 01.12"));
    EXPECT_EQ(f->size(), QSize(790, 582));
    // Equal limits are what fixes the size: they leave nothing to drag the border to.
    EXPECT_EQ(f->minimumSize(), f->maximumSize());
    EXPECT_FALSE(f->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(f->windowFlags() & Qt::WindowMinimizeButtonHint);
    // The three views lie on the same rectangle, so they would cover one another if shown
    // together. It ends at 6 + 778 = 784 and 181 + 395 = 576, which leaves 6 pixels to the right
    // and below in a window of 790 by 582.
    for (QGroupBox *view : {f->gbCfg, f->gbDiagnostic, f->gbGPRSTestReadout})
        EXPECT_EQ(view->geometry(), QRect(6, 181, 778, 395)) << view->objectName().toStdString();
}

// The intervals are compared although nothing runs, because a later start that only enables a
// timer relies on them. The 7000 of TCPTimeout is the same figure edTimeout shows at first start.
TEST_F(TfrmGPRS1Test, TimersAreOffAtStart)
{
    auto f = start();
    const struct
    {
        platform::Timer *timer;
        int interval;
    } timers[] = {{f->CFGTimer, 100},
                  {f->MachineTimer, 100},
                  {f->ModemTimer, 500},
                  {f->TCPTimeout, 7000},
                  {f->PassTimer, 5000}};
    for (const auto &t : timers) {
        EXPECT_FALSE(t.timer->isEnabled()) << t.timer->objectName().toStdString();
        EXPECT_EQ(t.timer->interval(), t.interval) << t.timer->objectName().toStdString();
    }
}

// Where the expected value is itself taken from GetText, the test proves which entry a control
// shows, not its wording, so a reworded text does not break it. The literals pin the wording as
// well.
TEST_F(TfrmGPRS1Test, CaptionsComeFromTheTextTable)
{
    auto f = start();
    EXPECT_EQ(f->gbCfg->title(), GetText(21));
    EXPECT_EQ(f->gbDiagnostic->title(), GetText(7));
    EXPECT_EQ(f->gbGPRSTestReadout->title(), GetText(239));
    EXPECT_EQ(f->rgTryb->items(), (QStringList{GetText(23), GetText(24), GetText(25), GetText(26)}));
    EXPECT_EQ(f->rgTryb->columns(), 4);
    EXPECT_EQ(f->PCTRL->tabText(f->PCTRL->indexOf(f->pgRPORT)), GetText(87));
    EXPECT_EQ(f->PCTRL->tabText(f->PCTRL->indexOf(f->pgScheduler)), QStringLiteral("Harmonogram"));
    EXPECT_EQ(f->btnProg->text(), QStringLiteral("Programuj"));
    EXPECT_EQ(f->btnStart->text(), GetText(18));
    EXPECT_EQ(f->btnReadRemote->text(), GetText(18));
    EXPECT_EQ(f->btnEnd->text(), GetText(17));
    EXPECT_EQ(f->lblTCPPORT->text(), QStringLiteral("Port\nTCP"));
    EXPECT_EQ(f->gbRestart2->title(), QStringLiteral("Restart: 2"));
    EXPECT_EQ(f->lblRemoteProducer->text(), QStringLiteral("Producent licznika:"));
    EXPECT_EQ(f->lblIPRemote->text(), GetText(19) + QLatin1Char(':'));
    EXPECT_EQ(f->cbCLOActive->text(), GetText(84));
    EXPECT_EQ(f->cbRS485Active->text(), GetText(84));
    EXPECT_EQ(f->clbSchedulerWeekDays->items().first(), QStringLiteral("Poniedziałek"));
    EXPECT_EQ(f->clbSchedulerWeekDays->items().last(), QStringLiteral("Niedziela"));
    EXPECT_EQ(f->clbSchedulerMonthDays->count(), 31);
    EXPECT_EQ(f->clbSchedulerMonthDays->columns(), 5);
    for (const ScheduleEntryControls &e : f->ScheduleEntries)
        EXPECT_EQ(e.cbActive->text(), GetText(198));
    EXPECT_EQ(f->pcScheduler->count(), 8);
    // Tabs are counted from 0 but labelled from 1, so the last of the eight is index 7 and reads
    // 8.
    EXPECT_EQ(f->pcScheduler->tabText(7), QStringLiteral("8"));
}

TEST_F(TfrmGPRS1Test, EditLengthsAndLists)
{
    auto f = start();
    const struct
    {
        QLineEdit *edit;
        int length;
    } lengths[] = {{f->edIP, 15},
                   {f->edConfigPort, 5},
                   {f->edConfigPassword, 10},
                   {f->edTimeout, 5},
                   {f->edNumber, 6},
                   {f->edPIN, 8},
                   {f->edAPN, 30},
                   {f->edUser, 20},
                   {f->edPass, 20},
                   {f->edPINGTrials, 2},
                   {f->edPulseLength, 50},
                   {f->edGetTimeInterval13, 4},
                   {f->edRemotePassword, 10},
                   {f->edRestartPhone3, 16},
                   {f->edPrefix, 6},
                   {f->edSchedulerInterval, 4},
                   {f->edMeterNo, 11},
                   {f->edIPRemote, 15},
                   {f->edPassRemote, 10},
                   {f->edRemoteMeterNumber, 11},
                   {f->edReadTimeout, 5}};
    for (const auto &l : lengths)
        EXPECT_EQ(l.edit->maxLength(), l.length) << l.edit->objectName().toStdString();
    // The fifth entry, as a sample; the others are not measured here.
    const ScheduleEntryControls &e = f->ScheduleEntries[4];
    EXPECT_EQ(e.edFTPAddress->maxLength(), 199);
    EXPECT_EQ(e.edFTPDir->maxLength(), 99);
    EXPECT_EQ(e.edFileName->maxLength(), 63);
    EXPECT_EQ(e.edNrLicznika->maxLength(), 11);
    EXPECT_EQ(f->cbDataBitsNr2->count(), 4);
    EXPECT_EQ(f->cbDataBitsNr2->itemText(0), QStringLiteral("7O1"));
    EXPECT_EQ(f->edPulseRepeatInterval->count(), 11);
    EXPECT_EQ(f->edPulseRepeatInterval->itemText(10), QStringLiteral("60"));
}

TEST_F(TfrmGPRS1Test, ControlsAreFoundByTheirNames)
{
    auto f = start();
    EXPECT_EQ(f->control(QStringLiteral("edIP")), f->edIP);
    // The lookup ignores case: the name is typed in small letters and still finds the control.
    // Names number the entries from 1 and the array from 0, so entry 3 is index 2.
    EXPECT_EQ(f->control(QStringLiteral("eds3ftpdir")), f->ScheduleEntries[2].edFTPDir);
    EXPECT_EQ(f->control(QStringLiteral("BTS06")), f->BTS06);
    for (int n = 1; n <= 8; ++n) {
        const ScheduleEntryControls &e = f->ScheduleEntries[n - 1];
        // The entry's number stands in the middle of most of these names but at the end of gbFTPS
        // and tsS, so a renamed control breaks the match for all eight entries at once.
        const QString d = QString::number(n);
        EXPECT_EQ(f->control(QStringLiteral("cbS") + d + QStringLiteral("Active")), e.cbActive);
        EXPECT_EQ(f->control(QStringLiteral("rbS") + d + QStringLiteral("485")), e.rb485);
        EXPECT_EQ(f->control(QStringLiteral("rbS") + d + QStringLiteral("CLO")), e.rbCLO);
        EXPECT_EQ(f->control(QStringLiteral("btnS") + d + QStringLiteral("Template")), e.btnTemplate);
        EXPECT_EQ(f->control(QStringLiteral("gbFTPS") + d), e.gbFTP);
        EXPECT_EQ(f->control(QStringLiteral("edS") + d + QStringLiteral("FTPPass")), e.edFTPPass);
        EXPECT_EQ(f->control(QStringLiteral("tsS") + d), e.tsS);
    }
    // Every name stands for one control only (the tab bars' own buttons aside).
    QSet<QString> names;
    // Names are compared in small letters because control() ignores case: two that differ only in
    // case would be one and the same to it.
    for (const QWidget *w : f->findChildren<QWidget *>()) {
        const QString name = w->objectName().toLower();
        // Unnamed widgets cannot be looked up, and names beginning with qt_ belong to the inner
        // parts of Qt's own widgets, which recur in each widget of a kind.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) ||
            qobject_cast<const QTabBar *>(w->parentWidget()))
            continue;
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        names.insert(name);
    }
}

TEST_F(TfrmGPRS1Test, NoInterfaceStoredEndsWithTheFirstItems)
{
    // An index of -1 means that no button is chosen. The window must not come up like that, so
    // each of the three groups has to fall back to its first item.
    writeIni("[TfrmGPRS1]\r\nrgInterface_ItemIndex=-1\r\nrgMode_ItemIndex=-1\r\n"
             "rgWybieranie_ItemIndex=-1\r\n");
    auto f = start();
    EXPECT_EQ(f->rgInterface->itemIndex(), 0);
    EXPECT_EQ(f->rgMode->itemIndex(), 0);
    EXPECT_EQ(f->rgWybieranie->itemIndex(), 0);
}

TEST_F(TfrmGPRS1Test, CloseAndStartRestoresTheKeptPropertiesButNotThePasswords)
{
    const QStringList ports = {QStringLiteral("/dev/ttyS0"),
                               QStringLiteral("/dev/ttyUSB0 - FT232R USB UART")};
    {
        // The inner block destroys the first window before the second is started, so all that
        // reaches the second one has gone through the file.
        auto f = start(ports);
        f->rgInterface->setItemIndex(2);
        f->edInitString->setText(QStringLiteral("AT&F"));
        f->edPhoneNumber->setText(QStringLiteral("+48601000000"));
        f->rgWybieranie->setItemIndex(1);
        // The second port of two, so that its stored index no longer fits the shorter list of the
        // next start.
        f->cbCOM->setCurrentIndex(1);
        f->rgMode->setItemIndex(3);
        f->edIP->setText(QStringLiteral("10.0.0.1"));
        f->edConfigPort->setText(QStringLiteral("8080"));
        f->cbMakeRaport->setChecked(true);
        f->edIPRemote->setText(QStringLiteral("10.0.0.2"));
        f->edPortRemote->setText(QStringLiteral("2224"));
        f->edRemoteMeterNumber->setText(QStringLiteral("12345678"));
        f->cbRemoteProducer->setCurrentIndex(2);
        f->edReadTimeout->setText(QStringLiteral("9000"));
        f->edConfigPassword->setText(QStringLiteral("secret1"));
        f->edRemotePassword->setText(QStringLiteral("secret2"));
        // The minimized state is one of the things kept; the last check of the test looks for it
        // in the new window.
        f->showMinimized();
        EXPECT_TRUE(f->close());
    }
    const QByteArray bytes = ini().toBytes();
    EXPECT_FALSE(bytes.contains("secret1"));
    EXPECT_FALSE(bytes.contains("secret2"));
    // Searching the bytes for the password is not enough, as a key with an empty or altered value
    // would pass. The key itself must be absent.
    EXPECT_FALSE(ini().valueExists(kSection, QStringLiteral("edConfigPassword_Text")));
    EXPECT_FALSE(ini().valueExists(kSection, QStringLiteral("edRemotePassword_Text")));

    // Only one port is left, so the stored index 1 points past the end of the list. The port can
    // be found again only by its text.
    auto f = start({QStringLiteral("/dev/ttyUSB0 - FT232R USB UART")});
    EXPECT_EQ(f->rgInterface->itemIndex(), 2);
    EXPECT_EQ(f->edInitString->text(), QStringLiteral("AT&F"));
    EXPECT_EQ(f->edPhoneNumber->text(), QStringLiteral("+48601000000"));
    EXPECT_EQ(f->rgWybieranie->itemIndex(), 1);
    EXPECT_EQ(f->cbCOM->currentIndex(), 0); // the same port, now first in the list
    EXPECT_EQ(f->rgMode->itemIndex(), 3);
    EXPECT_EQ(f->edIP->text(), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(f->edConfigPort->text(), QStringLiteral("8080"));
    EXPECT_TRUE(f->cbMakeRaport->isChecked());
    EXPECT_EQ(f->edIPRemote->text(), QStringLiteral("10.0.0.2"));
    EXPECT_EQ(f->edPortRemote->text(), QStringLiteral("2224"));
    EXPECT_EQ(f->edRemoteMeterNumber->text(), QStringLiteral("12345678"));
    EXPECT_EQ(f->cbRemoteProducer->currentIndex(), 2);
    EXPECT_EQ(f->edReadTimeout->text(), QStringLiteral("9000"));
    EXPECT_TRUE(f->edConfigPassword->text().isEmpty());
    EXPECT_TRUE(f->edRemotePassword->text().isEmpty());
    EXPECT_TRUE(f->windowState() & Qt::WindowMinimized);
}

TEST_F(TfrmGPRS1Test, PasswordsInAnOlderFileAreNeitherShownNorKept)
{
    // The password keys stand in the file beside an ordinary one. The address must still be taken
    // over, which shows that the file was read and the passwords were passed over on purpose.
    writeIni("[TfrmGPRS1]\r\nedConfigPassword_Text=old1\r\nedRemotePassword_Text=old2\r\n"
             "edIP_Text=1.2.3.4\r\n");
    {
        auto f = start();
        EXPECT_TRUE(f->edConfigPassword->text().isEmpty());
        EXPECT_TRUE(f->edRemotePassword->text().isEmpty());
        EXPECT_EQ(f->edIP->text(), QStringLiteral("1.2.3.4"));
        // Closing has to drop the two old keys. It is not enough to leave them untouched, for what
        // the window does not know in the file is otherwise kept, as the test with the link shows.
        f->close();
    }
    EXPECT_FALSE(ini().toBytes().contains("old1"));
    EXPECT_FALSE(ini().toBytes().contains("old2"));
}

TEST_F(TfrmGPRS1Test, APortThatIsGoneIsNotReplacedByAnother)
{
    // The stored index 1 is valid in the new list but leads to /dev/ttyS1, another device. The
    // text decides, and as it matches nothing, no port may be chosen.
    writeIni("[TfrmGPRS1]\r\ncbCOM_ItemIndex=1\r\ncbCOM_Text=/dev/ttyUSB0 - FT232R\r\n");
    auto f = start({QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS1")});
    EXPECT_EQ(f->cbCOM->currentIndex(), -1);
    EXPECT_TRUE(f->cbCOM->currentText().isEmpty());
}

// The counterpart of the test above: a device the user typed comes back although no list contains
// it, while a listed port that has gone does not.
TEST_F(TfrmGPRS1Test, ATypedDeviceOutlivesTwoRestarts)
{
    const QStringList ports = {QStringLiteral("/dev/ttyS0"),
                               QStringLiteral("/dev/ttyUSB0 - FT232R USB UART")};
    // The second name shares its beginning with a listed port, so a completion or a match by the
    // first letters would turn it into the wrong device.
    for (const QString &typed : {QStringLiteral("/dev/pts/0"), QStringLiteral("/dev/ttyUSB3")}) {
        {
            // The list's first port chosen (as "Odśwież" does), then a device typed over it.
            auto f = start(ports);
            f->cbCOM->setCurrentIndex(0);
            f->cbCOM->lineEdit()->selectAll();
            // Sent as key strokes, as a user types. Editing the text leaves the combo box's
            // current index at 0, so a window that stored or read the port by index would come
            // back with /dev/ttyS0.
            QTest::keyClicks(f->cbCOM->lineEdit(), typed);
            ASSERT_EQ(f->cbCOM->currentText(), typed);
            EXPECT_TRUE(f->close());
        }
        // The second restart reads what the first one wrote at its close, so a device that is
        // restored but not saved again is caught too.
        for (int restart = 0; restart < 2; ++restart) {
            auto f = start(ports);
            EXPECT_EQ(f->cbCOM->currentText(), typed) << restart;
            EXPECT_EQ(f->serialDevice(), typed);
            EXPECT_TRUE(f->close());
        }
    }
}

TEST_F(TfrmGPRS1Test, ACustomMessageIsCaptionedWithTheProgramsTitle)
{
    auto f = start();
    // The caption is asked for while the window exists, since it is the window's title that is
    // expected, not the object name the next line rules out.
    EXPECT_EQ(platform::captionOf(platform::MsgKind::Custom), f->windowTitle());
    EXPECT_NE(platform::captionOf(platform::MsgKind::Custom), QStringLiteral("TfrmGPRS1"));
}

// Every box and secondary window says whose it is and what it is for, briefly enough for a window
// manager to show it whole: the program's short name, then the dialog's purpose.
TEST_F(TfrmGPRS1Test, TheDialogsSayWhoseTheyAreAndWhatFor)
{
    auto f = start();
    f->btnSaveCfg->click();
    f->btnLoadCfg->click();
    // The firmware update asks for its image first (cancelled here: nothing more happens).
    f->rgMode->setItemIndex(3);
    // Called directly, not through a click on the button. With mode 3 chosen the first thing it
    // does is ask for the image, which makes the third dialog.
    f->btnStartClick();
    ASSERT_EQ(dialogs.entries().size(), 3);
    const struct
    {
        platform::DialogRecorder::Type type;
        const char *title;
        const char *filter;
    } rows[] = {
        {platform::DialogRecorder::Type::SaveFile, "KXCFG – Zapisz konfigurację", "GPRS-CFG (*.gprscfg)"},
        {platform::DialogRecorder::Type::OpenFile, "KXCFG – Wczytaj konfigurację", "GPRS-CFG (*.gprscfg)"},
        {platform::DialogRecorder::Type::OpenFile, "KXCFG – Wybierz obraz firmware",
         "Obrazy firmware (*.img)"},
    };
    // Entries and rows are paired by position, so the rows must stay in the order of the three
    // calls above. The assertion on the count keeps the index inside the table.
    for (qsizetype i = 0; i < dialogs.entries().size(); ++i) {
        const platform::DialogRecorder::Entry &e = dialogs.entries()[i];
        EXPECT_EQ(e.type, rows[i].type) << i;
        EXPECT_EQ(platform::dialogWindowTitle(e.caption), QString::fromUtf8(rows[i].title));
        // Only the beginning is compared, so further file kinds may follow the first one in the
        // filter.
        EXPECT_TRUE(e.filter.startsWith(QString::fromUtf8(rows[i].filter))) << e.filter.toStdString();
    }
    // The template picker, and the message boxes by their kind.
    EXPECT_EQ(f->frmTemplates->windowTitle(), QStringLiteral("KXCFG – Wzorce odczytów"));
    EXPECT_EQ(platform::messageWindowTitle(platform::MsgKind::Error, {}), QStringLiteral("KXCFG – Błąd"));
    EXPECT_EQ(platform::messageWindowTitle(platform::MsgKind::Information, {}),
              QStringLiteral("KXCFG – Informacja"));
}

TEST_F(TfrmGPRS1Test, AStateFileTooLargeIsReportedWithItsSize)
{
    {
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Sets the length without writing any data. 100 * 1024 * 1024 is the 104857600 of the
        // message, and the limit it names, 1048576, is 1024 * 1024.
        ASSERT_TRUE(file.resize(100 * 1024 * 1024));
    }
    auto f = start();
    ASSERT_FALSE(dialogs.entries().isEmpty());
    EXPECT_EQ(dialogs.entries().first().text,
              QStringLiteral(
                  "Nie można odczytać pliku %1: plik jest zbyt duży (104857600 bajtów, najwyżej 1048576).\n"
                  "Ustawienia nie zostaną zapisane.")
                  .arg(platform::quotedPath(iniPath())));
    EXPECT_EQ(f->rgInterface->itemIndex(), 0);
    // Nor replaced at close: told once, at the start.
    f->close();
    // State can be written at close and at destruction. Both have to be over before the dialogs
    // are counted and the size is compared.
    f.reset();
    EXPECT_EQ(dialogs.entries().size(), 1);
    EXPECT_EQ(QFileInfo(iniPath()).size(), 100 * 1024 * 1024);
}

// What stands in the state file's place and cannot be read is left exactly as it is.
TEST_F(TfrmGPRS1Test, AStateFileThatCannotBeReadIsNotReplacedAtClose)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe");
    // Opening a FIFO for reading waits until someone writes to it, and nobody does here: a window
    // that simply opened the file would hang at its start.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The length is given because the text contains zero bytes; without it QByteArray would stop
    // at the first one.
    const QByteArray utf16("\xFF\xFE[\0T\0]\0\r\0\n\0", 12);
    const struct
    {
        const char *name;
        std::function<void()> make;
        const char *reason;
    } rows[] = {
        {"a link to a FIFO", [&] { ASSERT_TRUE(QFile::link(fifo, iniPath())); },
         "to jest potok (FIFO), nie zwykły plik"},
        {"UTF-16", [&] { writeIni(utf16); }, "plik jest zapisany w UTF-16, a nie w Windows-1250"},
        {"binary",
         [&] {
             // The literal is split because E is a hexadecimal digit and would otherwise be read
             // as part of the escape before it. The length covers the zero bytes at the end.
             writeIni(QByteArray("\x7F"
                                 "ELF\x02\x01\0\0",
                                 8));
         },
         "to nie jest plik tekstowy"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Clears what the row before left. For the first row that was a link, this takes the link
        // away and leaves the FIFO, which is still compared with nothing but its own kind.
        QFile::remove(iniPath());
        dialogs.clear();
        row.make();
        // The link is not read, as that would block on the FIFO. Its empty result also serves as
        // the mark below for which of the two checks applies.
        const QByteArray before =
            QFileInfo(iniPath()).isSymLink() ? QByteArray() : QByteArray(readAll(iniPath()));
        auto f = start();
        // A changed field gives the close something it would normally write.
        f->edIP->setText(QStringLiteral("10.1.1.1"));
        f->close();
        f.reset();
        ASSERT_EQ(dialogs.entries().size(), 1);
        EXPECT_EQ(dialogs.entries().first().text,
                  QStringLiteral("Nie można odczytać pliku %1: %2.\nUstawienia nie zostaną zapisane.")
                      .arg(platform::quotedPath(iniPath()), QString::fromUtf8(row.reason)));
        if (before.isEmpty()) {
            EXPECT_TRUE(QFileInfo(iniPath()).isSymLink());
            struct stat st
            {
            };
            // Asks about the FIFO itself, not the link: a save that followed the link could have
            // put a regular file in its place.
            ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        } else {
            EXPECT_EQ(readAll(iniPath()), before);
        }
    }
}

// A link to a regular file is followed: the file it leads to is rewritten and the link stays.
TEST_F(TfrmGPRS1Test, AStateFileBehindALinkIsWrittenWhereTheLinkLeads)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("kxcfg-real.ini");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A section the window knows nothing of. It must still be at the head of the file after
        // the save, ahead of the window's own.
        f.write("[Inne]\r\nx=1\r\n");
    }
    ASSERT_TRUE(QFile::link(target, iniPath()));
    auto f = start();
    f->edIP->setText(QStringLiteral("10.2.2.2"));
    f->close();
    EXPECT_TRUE(dialogs.entries().isEmpty()) << dialogs.texts().join(u'|').toStdString();
    // A save that renamed a finished file over the path would replace the link and leave the
    // target as it was.
    EXPECT_TRUE(QFileInfo(iniPath()).isSymLink());
    EXPECT_TRUE(readAll(target).startsWith("[Inne]\r\nx=1\r\n"));
    EXPECT_TRUE(readAll(target).contains("edIP_Text=10.2.2.2"));
}

TEST_F(TfrmGPRS1Test, TheStateIsWrittenOnceAtDestructionWhenTheWindowWasNotClosed)
{
    {
        // No close() here: the window goes out of scope, and its destructor has to write the state
        // before the file is read below.
        auto f = start();
        f->edIP->setText(QStringLiteral("192.168.1.20"));
    }
    EXPECT_EQ(ini().readString(kSection, QStringLiteral("edIP_Text")), QStringLiteral("192.168.1.20"));
}

TEST_F(TfrmGPRS1Test, AnUnreadableStateFileIsReportedAndTheWindowGoesOn)
{
    // A folder of that name can be neither read nor written as a file, whatever the rights of the
    // user running the test.
    ASSERT_TRUE(QDir().mkpath(iniPath()));
    auto f = start();
    EXPECT_EQ(f->rgInterface->itemIndex(), 0);
    ASSERT_FALSE(dialogs.entries().isEmpty());
    EXPECT_EQ(dialogs.entries().first().kind, platform::MsgKind::Error);
    EXPECT_TRUE(dialogs.entries().first().text.contains(QStringLiteral("kxcfg.ini")));
    EXPECT_TRUE(
        dialogs.entries().first().text.endsWith(QStringLiteral("\nUstawienia nie zostaną zapisane.")));
    f->close();
    EXPECT_EQ(dialogs.entries().size(), 1); // the folder is left as it is, without a second word
    EXPECT_TRUE(QFileInfo(iniPath()).isDir());
    // The fixture's QFile::remove does not take a folder away, so without this line the following
    // tests would find it in the state file's place.
    QDir().rmdir(iniPath());
}

TEST_F(TfrmGPRS1Test, DoubleClickOnTheBackgroundShowsTheConfiguration)
{
    auto f = start();
    // On a control: nothing.
    QTest::mouseDClick(f->btnStart, Qt::LeftButton);
    // A mouse event that a child ignores is passed on to its parent, so a double click on a
    // control could reach the window as well.
    QTest::mouseDClick(f->cbCOM, Qt::LeftButton);
    EXPECT_TRUE(f->gbCfg->isHidden());
    // On the empty place of the views, and on the empty part of the strip.
    QTest::mouseDClick(f.get(), Qt::LeftButton, {}, QPoint(400, 400));
    EXPECT_FALSE(f->gbCfg->isHidden());
    f->gbCfg->hide();
    f->rgMode->setItemIndex(1);
    // The views begin at y = 181, so 170 lies in the strip above them, while the 400 used before
    // lies where the views would be. Another mode is chosen first, and the configuration must
    // still come up.
    QTest::mouseDClick(f.get(), Qt::LeftButton, {}, QPoint(400, 170));
    EXPECT_FALSE(f->gbCfg->isHidden());
}

TEST_F(TfrmGPRS1Test, ClosingClosesThePort)
{
    auto f = start();
    // QPointer turns null when its object is deleted, which lets the test tell a port that is
    // closed but alive from one that is gone.
    QPointer<platform::FakePort> port = new platform::FakePort;
    f->setPort(port);
    ASSERT_TRUE(port->open());
    EXPECT_TRUE(f->close());
    ASSERT_TRUE(port);
    EXPECT_FALSE(port->isOpen());
    f.reset();
    EXPECT_FALSE(port); // the window owned it
}

TEST_F(TfrmGPRS1Test, EveryViewIsReadable)
{
    auto f = start();
    // Goes through the views one by one, bringing each to the front before it is measured. The
    // checks do not stop at a failure, so one run lists the problems of all views.
    const auto check = [&f](const char *state) {
        for (const kxtest::WindowView &view : kxtest::windowViews(*f)) {
            view.select(*f);
            const QStringList problems = kxtest::layoutProblems(*f);
            EXPECT_TRUE(problems.isEmpty()) << state << " " << view.name.toStdString() << ":\n"
                                            << problems.join(QLatin1Char('\n')).toStdString();
        }
    };
    // Has to come first, since nothing here hides the controls again once showEveryControl has
    // shown them. The two later rounds differ in the family of time controls.
    check("at start");
    kxtest::showEveryControl(*f, kxtest::TimeFamily::ROru);
    check("all shown, ROr-u");
    kxtest::showEveryControl(*f, kxtest::TimeFamily::KX13);
    check("all shown, VA-1/ZO-3 and KXqm");
}

} // namespace
