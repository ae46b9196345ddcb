/*
 * Checks the configurator's shell from outside: its settings file, its port list, both main
 * windows, the spin edit and the splash screen. Settings and ports are tested first as plain
 * values, then through whole windows, which take their state from the settings file when opened
 * and save it when closed. The window tests find controls by object name and share two things that
 * outlive a window, the settings file on disk and the installed port detector, so the fixture
 * resets both. Tests that talk to a module use a form joined to a simulated one and must let the
 * exchange finish before they look at its messages.
 */
#include "tests/gsmcfg/support/form_rig.h"

#include "gsmcfg/ui/main_form.h"
#include "gsmcfg/ui/port_list.h"
#include "gsmcfg/ui/shell_settings.h"
#include "gsmcfg/ui/spin_edit.h"
#include "gsmcfg/ui/splash_form.h"
#include "platform/file_read.h"
#include "platform/ini_file.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace gsm;

namespace {

// The order matters to the tests: ttyUSB0 comes first and is the port a window selects with no
// saved settings, while ttyACM0 at index 1 is the choice that differs from that default. The
// second entry has no description.
QList<platform::SerialPortItem> twoDevices()
{
    return {{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("ttyUSB0"), QStringLiteral("FT232R USB UART")},
            {QStringLiteral("/dev/ttyACM0"), QStringLiteral("ttyACM0"), {}}};
}

// A fresh settings file and a fixed list of detected devices for each window.
struct ShellFixture : ::testing::Test
{
    // Runs before the test body builds a window, so the window can't pick up settings saved by an
    // earlier test. Removing a file that isn't there merely returns false.
    ShellFixture()
    {
        QFile::remove(ShellSettings::iniPath());
        setSerialPortDetector(twoDevices);
    }
    // The detector is set for the whole process, so it is taken out again before a test outside
    // this fixture runs.
    ~ShellFixture() override { setSerialPortDetector(nullptr); }

    // Searches the whole tree below the widget by object name and type. A missing control is a
    // non-fatal failure that prints the name, and the null pointer still goes back to the caller.
    template <class T> static T *child(QWidget &w, const char *name)
    {
        T *c = w.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Reads without text translation, so the tests can check the \r\n line ends. A file that can't
    // be opened gives an empty array; a check that some text is absent therefore means something
    // only beside one that finds expected text.
    static QByteArray iniBytes()
    {
        QFile f(ShellSettings::iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

// A program extension is replaced whatever its case: "KX1KX3Cfg.EXE" gives "KX1KX3Cfg.ini", and a
// name without one just gains ".ini".
TEST(GsmShellSettings, FileNameFollowsTheProgram)
{
    EXPECT_EQ(ShellSettings::iniFileName(QStringLiteral("XJGSMCFG")), QStringLiteral("XJGSMCFG.ini"));
    EXPECT_EQ(ShellSettings::iniFileName(QStringLiteral("KX1KX3Cfg.EXE")), QStringLiteral("KX1KX3Cfg.ini"));
}

TEST(GsmShellSettings, ReadsWhatItMayAndIgnoresTheRest)
{
    struct Case
    {
        const char *text;
        bool present, detect, withDebug;
        const char *port;
    };
    // Row by row: valid values are taken and the quotes dropped; a port with a space, "abc" and
    // "yes" are ignored one by one, though the section still counts as present; the word False
    // turns detection off as 0 does; without [Main], read() returns false and the defaults stay.
    const Case cases[] = {
        {"[Main]\r\nComPort='/dev/ttyUSB1'\r\nDetectCOM=0\r\nWithDebug=1\r\n", true, false, true,
         "/dev/ttyUSB1"},
        {"[Main]\r\nComPort='COM 3'\r\nDetectCOM=abc\r\nWithDebug=yes\r\n", true, true, false, ""},
        {"[Main]\r\nDetectCOM=False\r\n", true, false, false, ""},
        {"[Other]\r\nDetectCOM=0\r\n", false, true, false, ""},
    };
    for (const Case &c : cases) {
        platform::IniFile ini;
        ini.setBytes(c.text);
        // A new object for each row, so an ignored key shows the default and not the value of the
        // row before.
        ShellSettings s;
        EXPECT_EQ(s.read(ini), c.present) << c.text;
        EXPECT_EQ(s.detectCOM, c.detect) << c.text;
        EXPECT_EQ(s.withDebug, c.withDebug) << c.text;
        EXPECT_EQ(s.comPort, QString::fromLatin1(c.port)) << c.text;
    }
}

TEST(GsmShellSettings, WritesThePortBetweenQuotesAndDropsDetectComWhenOn)
{
    platform::IniFile ini;
    // These settings are never read into s, which shows what write() does to existing keys:
    // WithDebug=1 stays although s.withDebug is false by default, and DetectCOM=0 disappears
    // because s.detectCOM is true by default.
    ini.setBytes("[Main]\r\nDetectCOM=0\r\nWithDebug=1\r\n");
    ShellSettings s;
    s.comPort = QStringLiteral("/dev/ttyUSB5");
    s.write(ini);
    const QByteArray text = ini.toBytes();
    EXPECT_TRUE(text.contains("ComPort='/dev/ttyUSB5'\r\n"));
    EXPECT_TRUE(text.contains("USB=1\r\n"));
    EXPECT_TRUE(text.contains("GPRS=0\r\n"));
    EXPECT_TRUE(text.contains("TCPPort=10080\r\n"));
    EXPECT_TRUE(text.contains("WithDebug=1\r\n"));
    EXPECT_FALSE(text.contains("DetectCOM"));
    // The opposite case on the same file: detection turned off is written as 0, and an empty port
    // is written as an empty pair of quotes instead of being left out.
    s.detectCOM = false;
    s.comPort.clear();
    s.write(ini);
    EXPECT_TRUE(ini.toBytes().contains("DetectCOM=0\r\n"));
    EXPECT_TRUE(ini.toBytes().contains("ComPort=''\r\n"));
}

// With detection on, the detector's list is used, descriptions included. With detection off, or
// when the detector finds nothing, the list is as long as that of the usual devices, so the user
// still has something to choose from.
TEST(GsmPortList, DetectedOrUsualDevices)
{
    setSerialPortDetector(twoDevices);
    EXPECT_EQ(portItems(true).size(), 2);
    EXPECT_EQ(portItems(true).first().description, QStringLiteral("FT232R USB UART"));
    EXPECT_EQ(portItems(false).size(), platform::usualSerialDevices().size());
    setSerialPortDetector([]() { return QList<platform::SerialPortItem>{}; });
    EXPECT_EQ(portItems(true).size(), platform::usualSerialDevices().size());
    // This test has no fixture to restore the detector for it.
    setSerialPortDetector(nullptr);
}

TEST_F(ShellFixture, CaptionsClassesAndStartState)
{
    for (const Build b : {Build::XJ, Build::KX}) {
        // The two branches have different pointer types, so one is cast to the shared base to give
        // the conditional expression a single type.
        std::unique_ptr<GsmMainForm> form(b == Build::XJ ? static_cast<GsmMainForm *>(new TfrmQV1JQ3GSM)
                                                         : new TfrmKX1KX3);
        EXPECT_EQ(form->objectName(),
                  b == Build::XJ ? QStringLiteral("TfrmQV1JQ3GSM") : QStringLiteral("TfrmKX1KX3"));
        EXPECT_EQ(form->windowTitle(), b == Build::XJ ? QStringLiteral("Konfigurator modułów QV-1/JQ-3/GSM")
                                                      : QStringLiteral("Konfigurator modułów VA-1/ZO-3/GSM"));
        EXPECT_EQ(child<QLabel>(*form, "stbStatusText")->text(), QStringLiteral("Port zamknięty."));
        EXPECT_TRUE(child<QPushButton>(*form, "btnSaveFile")->isEnabled());
        form->show();
        // The first key typed goes into the first field that takes it, not into the serial number,
        // which is only shown.
        QLineEdit *serial = child<QLineEdit>(*form, "edSerialNumber");
        ASSERT_TRUE(serial->isReadOnly());
        EXPECT_EQ(form->focusWidget(), child<QLineEdit>(*form, "edObjectName"));
        // The keys go to whichever widget has the focus, so the text arriving in edObjectName
        // confirms that the focus is really there.
        QTest::keyClicks(form->focusWidget(), QStringLiteral("Stacja"));
        EXPECT_EQ(child<QLineEdit>(*form, "edObjectName")->text(), QStringLiteral("Stacja"));
        EXPECT_TRUE(child<QPushButton>(*form, "btnReadDevice")->isEnabled());
        // Nothing was saved for the first window, so this is the first detected device.
        EXPECT_EQ(form->GetSelectedCOM(), QStringLiteral("/dev/ttyUSB0"));
        EXPECT_FALSE(child<QLineEdit>(*form, "edModuleIP")->isEnabled());
        EXPECT_EQ(child<QLineEdit>(*form, "edModuleIP")->text(), QStringLiteral("0.0.0.0"));
        EXPECT_EQ(child<QSpinBox>(*form, "seModuleTCPPort")->value(), 10080);
        EXPECT_EQ(child<QLineEdit>(*form, "edLoginPassword")->echoMode(), QLineEdit::Password);
        EXPECT_EQ(child<QLineEdit>(*form, "edLoginPassword")->maxLength(), 20);
        // Closing saves the settings, so the second build may start from those of the first; they
        // hold the same port and connection, and the expected values fit both passes.
        form->close();
    }
}

TEST_F(ShellFixture, SettingsSurviveARestart)
{
    {
        TfrmKX1KX3 form;
        form.show();
        // Index 1 is /dev/ttyACM0. A new window would choose ttyUSB0 by itself, so finding ttyACM0
        // after the restart shows that it came from the file.
        child<QComboBox>(form, "cbCOMPort")->setCurrentIndex(1);
        child<QLineEdit>(form, "edModuleIP")->setText(QStringLiteral("10.1.2.3"));
        child<QLineEdit>(form, "edLoginPassword")->setText(QStringLiteral("sekret"));
        form.close();
    }
    // Read after the first window is destroyed and before the second exists, so these are the
    // bytes left by the first close. The login password must not be among them.
    const QByteArray text = iniBytes();
    EXPECT_TRUE(text.startsWith("[Main]\r\n"));
    EXPECT_TRUE(text.contains("ComPort='/dev/ttyACM0'\r\n"));
    EXPECT_TRUE(text.contains("USB=1\r\nGPRS=0\r\nIP=10.1.2.3\r\n"));
    EXPECT_FALSE(text.contains("sekret"));
    EXPECT_FALSE(text.contains("DetectCOM"));

    TfrmKX1KX3 again;
    again.show();
    EXPECT_EQ(again.GetSelectedCOM(), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(child<QLineEdit>(again, "edModuleIP")->text(), QStringLiteral("10.1.2.3"));
}

TEST_F(ShellFixture, DetectionOffKeepsTheChosenDevice)
{
    TfrmQV1JQ3GSM form;
    form.show();
    auto *detect = child<QCheckBox>(form, "chbDetectCOMs");
    auto *ports = child<QComboBox>(form, "cbCOMPort");
    EXPECT_EQ(ports->count(), 2);
    // Unticking the box refills the list with the usual devices. The selection has to follow the
    // device path and not the index, since the list under it changes.
    QTest::mouseClick(detect, Qt::LeftButton);
    EXPECT_FALSE(detect->isChecked());
    EXPECT_EQ(ports->count(), platform::usualSerialDevices().size());
    EXPECT_EQ(form.GetSelectedCOM(), QStringLiteral("/dev/ttyUSB0"));
    form.close();
    EXPECT_TRUE(iniBytes().contains("DetectCOM=0\r\n"));
}

TEST_F(ShellFixture, OverGprsNoSerialPortIsNeeded)
{
    FormOnModule t;
    auto *ports = child<QComboBox>(t.form, "cbCOMPort");
    // The port can come from the list or from typed text, so both are emptied. Over USB this
    // disables reading; switching to GPRS alone must enable it again.
    ports->setCurrentIndex(-1);
    ports->setEditText(QString());
    EXPECT_FALSE(child<QPushButton>(t.form, "btnReadDevice")->isEnabled());
    child<QRadioButton>(t.form, "rbGPRS")->setChecked(true);
    EXPECT_TRUE(child<QPushButton>(t.form, "btnReadDevice")->isEnabled());
    EXPECT_FALSE(ports->isEnabled());
    child<QLineEdit>(t.form, "edModuleIP")->setText(QStringLiteral("10.20.30.40"));
    QTest::mouseClick(child<QPushButton>(t.form, "btnReadDevice"), Qt::LeftButton);
    ASSERT_TRUE(t.finish());
    // asked stays 0 when a command is held back, as the tests below show, so 1 means that the
    // click led to exactly one request.
    EXPECT_EQ(t.asked, 1);
    EXPECT_EQ(t.rig.messages(),
              QStringList{QStringLiteral("Odczyt konfiguracji z urządzenia zakończony powodzeniem.")});
    EXPECT_EQ(t.rig.dialogs.entries().first().caption, QStringLiteral("Konfigurator modułów QV-1/JQ-3/GSM"));
}

// A settings file that cannot be written is told at close, naming it; one that could not be read
// was told at the start and is left as it is without a second word.
TEST_F(ShellFixture, ASettingsFileThatCannotBeSavedIsToldOnce)
{
    const QString ini = ShellSettings::iniPath();
    // The link's target is never created here. If it exists after the close, the settings were
    // written through the link.
    const QString target = ini + QStringLiteral(".cel");
    struct Case
    {
        const char *name;
        // Puts the obstacle in the place of the settings file and returns whether that worked. The
        // lambdas hold ini and target by reference, which is fine as both outlive the table.
        std::function<bool()> make;
        bool toldAtStart;
        QString says; // the end of the one message
    };
    const Case cases[] = {
        {"dangling link", [&]() { return QFile::link(target, ini); }, false,
         QStringLiteral("%1: to dowiązanie symboliczne do %2, który nie istnieje; pozostawiono go bez zmian.")
             .arg(platform::quotedPath(ini), platform::quotedPath(target))},
        {"fifo", [&]() { return ::mkfifo(QFile::encodeName(ini).constData(), 0600) == 0; }, true,
         QStringLiteral("%1: to jest potok (FIFO), nie zwykły plik.\nUstawienia nie zostaną zapisane.")
             .arg(platform::quotedPath(ini))},
        {"folder", [&]() { return QDir().mkdir(ini); }, true,
         QStringLiteral("%1: to jest folder, nie zwykły plik.\nUstawienia nie zostaną zapisane.")
             .arg(platform::quotedPath(ini))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Two calls because the obstacles differ in kind: remove() takes away a link or a FIFO,
        // rmdir() an empty folder. The call that doesn't fit fails without effect.
        QFile::remove(ini);
        QDir().rmdir(ini);
        ASSERT_TRUE(c.make());
        // Created before the window so that it catches a message shown at the start, and anew for
        // each case so that the counts begin at zero.
        platform::DialogRecorder dialogs;
        {
            TfrmQV1JQ3GSM form;
            form.show();
            EXPECT_EQ(dialogs.texts().size(), c.toldAtStart ? 1 : 0);
            form.close();
        }
        // Counted once the window is gone, so a second message at the close or during destruction
        // would show up. It is an ASSERT because first() below needs an entry.
        ASSERT_EQ(dialogs.texts().size(), 1);
        EXPECT_TRUE(dialogs.texts().first().endsWith(c.says)) << dialogs.texts().first().toStdString();
        EXPECT_EQ(dialogs.entries().first().kind,
                  c.toldAtStart ? platform::MsgKind::Warning : platform::MsgKind::Error);
        EXPECT_EQ(dialogs.entries().first().caption, QStringLiteral("Konfigurator modułów QV-1/JQ-3/GSM"));
        // whatever was there is still there
        EXPECT_FALSE(QFileInfo(ini).isFile() && !QFileInfo(ini).isSymLink());
        EXPECT_FALSE(QFile::exists(target));
    }
    // The last case leaves a folder, which the fixture's QFile::remove() could not clear for the
    // next test.
    QFile::remove(ini);
    QDir().rmdir(ini);
}

TEST_F(ShellFixture, WithoutAPortOverUsbTheCommandsDoNothing)
{
    FormOnModule t;
    auto *ports = child<QComboBox>(t.form, "cbCOMPort");
    ports->setCurrentIndex(-1);
    ports->setEditText(QString());
    // The handlers are called directly because a disabled button would swallow a click; each has
    // to check for a port itself.
    t.form.btnReadDeviceClick();
    t.form.btnReadLogClick();
    t.form.btnWriteDeviceClick();
    t.form.btnFactorySettingsClick();
    EXPECT_EQ(t.asked, 0);
    EXPECT_TRUE(t.form.exchange().isIdle());
}

TEST_F(ShellFixture, ConfirmationsGuardWritesAndFactorySettings)
{
    FormOnModule t;
    // The answers are used in order, the first for the write and the second for the factory
    // settings.
    t.rig.dialogs.messageAnswers = {platform::mrNo, platform::mrNo};
    t.form.btnWriteDeviceClick();
    t.form.btnFactorySettingsClick();
    EXPECT_EQ(t.asked, 0);
    // The extra parentheses keep the macro from splitting the list at its comma.
    EXPECT_EQ(t.rig.messages(),
              (QStringList{QStringLiteral("Czy na pewno zapisać konfigurację do urządzenia?"),
                           QStringLiteral("Czy na pewno przywrócić ustawienia domyślne?")}));
    EXPECT_EQ(t.rig.dialogs.entries().first().kind, platform::MsgKind::Confirmation);
    // The factory settings replace the module's configuration: Return, Escape and the close leave
    // it as it is.
    EXPECT_EQ(t.rig.dialogs.entries().last().defaultButton, platform::mbNo);
    // No answer is queued for the next question, so the recorder falls back on the default button,
    // which is No, and nothing is sent. Only the explicit Yes further down lets the reset reach
    // the module.
    t.rig.dialogs.clear();
    t.form.btnFactorySettingsClick();
    EXPECT_EQ(t.asked, 0);
    t.rig.dialogs.messageAnswers = {platform::mrYes};
    t.form.btnFactorySettingsClick();
    EXPECT_EQ(t.asked, 1);
    ASSERT_TRUE(t.finish());
    EXPECT_EQ(t.rig.module.factoryResets, 1);
}

TEST(GsmSpinEdit, RefusesContextMenusAndPasting)
{
    TSpinEdit spin(1, 3000, 5);
    spin.show();
    // The clipboard holds digits, so a paste that got through would show as a changed value. The
    // Up key afterwards proves that key events do reach the field: 5 becomes 6.
    QApplication::clipboard()->setText(QStringLiteral("123"));
    QTest::keyClick(&spin, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&spin, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(spin.value(), 5);
    QTest::keyClick(&spin, Qt::Key_Up);
    EXPECT_EQ(spin.value(), 6);

    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2), spin.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&spin, &menu);
    // A context menu that had opened would be a visible top-level QMenu.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMenu *>(w) && w->isVisible());

    // The events from here on are not sent, only handed to refuses(). The left button and a plain
    // digit are there to show that it doesn't turn away ordinary input.
    QMouseEvent middle(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::MiddleButton,
                       Qt::MiddleButton, Qt::NoModifier);
    QMouseEvent left(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QKeyEvent digit(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
    EXPECT_TRUE(TSpinEdit::refuses(&middle));
    EXPECT_TRUE(TSpinEdit::refuses(&paste));
    EXPECT_TRUE(TSpinEdit::refuses(&menu));
    EXPECT_FALSE(TSpinEdit::refuses(&left));
    EXPECT_FALSE(TSpinEdit::refuses(&digit));
}

TEST(GsmSplash, ClosesAfterThreeSecondsOrAtAClick)
{
    // Has to exist before the splash screens, whose closing it drives without real waiting.
    platform::VirtualTime vt;
    for (const Build b : {Build::XJ, Build::KX}) {
        TfrmSplash splash(b);
        EXPECT_EQ(splash.size(), QSize(425, 138));
        // Named as the program is, not by the window class.
        EXPECT_EQ(splash.windowTitle(), b == Build::XJ
                                            ? QStringLiteral("Konfigurator modułów QV-1/JQ-3/GSM")
                                            : QStringLiteral("Konfigurator modułów VA-1/ZO-3/GSM"));
        const QString title = splash.findChild<QLabel *>(QStringLiteral("Label1"))->text();
        EXPECT_EQ(title, b == Build::XJ ? QStringLiteral("KONFIGURATOR \r\nMODUŁÓW QV-1/JQ-3/GSM")
                                        : QStringLiteral("KONFIGURATOR \r\nMODUŁÓW VA-1/ZO-3/GSM"));
        EXPECT_EQ(splash.findChild<QLabel *>(QStringLiteral("Label2"))->text(),
                  b == Build::XJ ? QStringLiteral("v. 01.01") : QStringLiteral("v. 01.00"));
        splash.show();
        // 2900 ms is just short of the three seconds and 2900 + 200 = 3100 ms just past them, so
        // the closing time is pinned down without depending on the exact millisecond.
        vt.advance(2900);
        EXPECT_TRUE(splash.isVisible());
        vt.advance(200);
        EXPECT_FALSE(splash.isVisible());
    }
    // No time is advanced for this one, so only the click can close it. The click goes to a label,
    // which shows that it also works on the splash screen's child widgets.
    TfrmSplash splash(Build::XJ);
    splash.show();
    QTest::mouseClick(splash.findChild<QLabel *>(QStringLiteral("Label2")), Qt::LeftButton);
    EXPECT_FALSE(splash.isVisible());
}
