// The launcher with the real KXCFG docked in it, the module played by kx-sim: the technician
// reads the module, changes values, starts "Programuj" and closes the launcher in the middle of
// the write. The test clicks and types through the X server as the technician does; a probe
// loaded into KXCFG (widget_probe.cpp) tells it where the controls are.
#include "tests/launcher/launcher_fixture.h"
#include "tests/launcher/real_program.h"

#include "platform/dialogs.h"
#include "platform/time_source.h"
#include "platform/widgets/return_key.h"

#include <QDate>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTime>
#include <QToolButton>

#include <utility>

#include <signal.h>

#include <X11/keysym.h>

namespace {

using namespace launcher_test;
using desktop_test::EnvironmentScope;
using desktop_test::ProbeView;

class RealConfiguratorTest : public LauncherTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LauncherTest::SetUp());
        ASSERT_TRUE(work.isValid());
        QDir(work.path()).mkpath(QStringLiteral("home"));
        env.set("KXSUITE_HOME", QFile::encodeName(work.filePath(QStringLiteral("home"))));
        desktop_test::loadProbe(
            env, work.filePath(QStringLiteral("probe")),
            {QStringLiteral("btnStart"), QStringLiteral("btnProg"), QStringLiteral("gbCfg"),
             QStringLiteral("PCTRL"), QStringLiteral("edAPN"), QStringLiteral("edPacketSizeNr1"),
             QStringLiteral("btnReadDevice"), QStringLiteral("btnWriteDevice"), QStringLiteral("edIP"),
             QStringLiteral("btnReadLog"), QStringLiteral("rbGPRS"), QStringLiteral("edModuleIP"),
             QStringLiteral("seModuleTCPPort"), QStringLiteral("lvLog"), QStringLiteral("edObjectName"),
             QStringLiteral("btnLoadFile")});
    }
    void TearDown() override
    {
        sim.kill();
        sim.waitForFinished(kEventLimitMs);
    }

    // kx-sim on a loopback port, each reply delayed by delayMs; KXCFG set to reach it over
    // GPRS, as the technician left it.
    void startModule(int delayMs)
    {
        const quint16 port = desktop_test::startSimulator(
            sim, QStringLiteral(KX_SIM_PATH),
            {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--firmware"),
             QStringLiteral("105"), QStringLiteral("--delay"), QStringLiteral("all:%1").arg(delayMs),
             QStringLiteral("--state"), stateFile()});
        ASSERT_NE(port, 0);
        QFile ini(work.filePath(QStringLiteral("home/kxcfg.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[TfrmGPRS1]\r\nrgInterface_ItemIndex=2\r\nedIP_Text=127.0.0.1\r\nedConfigPort_Text=" +
                  QByteArray::number(port) + "\r\ncbMakeRaport_Checked=0\r\n");
    }
    QString stateFile() const { return work.filePath(QStringLiteral("module-state")); }
    // The module's block as its state file holds it (hexadecimal); empty before the first write.
    QByteArray storedBlock(const char *number) const
    {
        return desktop_test::storedBlock(stateFile(), number);
    }

    // KXCFG's window, as the probe shows it.
    ProbeView probe() const { return window.probe(); }
    bool waitProbe(const std::function<bool(const ProbeView &)> &done, int ms = kEventLimitMs) const
    {
        return window.waitProbe(done, ms);
    }

    // "Uruchom" pressed: the configurator docked, its entry's index in *index.
    void startDocked(QPushButton *button, std::size_t *index)
    {
        *index = host().ProgHandle().size();
        button->click();
        ASSERT_TRUE(waitSettled(*index));
        ASSERT_NO_FATAL_FAILURE(expectDockedInPnlBack(entry(*index)));
    }
    void startKxcfg()
    {
        ASSERT_NO_FATAL_FAILURE(startDocked(form->Button1, &m_kxcfg));
        window.attach(x11(), kxcfg().pid, kxcfg().window);
    }
    const ToolHost::Entry &kxcfg() { return entry(m_kxcfg); }
    // KXCFG reads the module ("Rozpocznij"): its configuration is shown, "Programuj" can be pressed.
    void readModule()
    {
        ASSERT_TRUE(waitProbe([](const ProbeView &v) { return v.shown(QStringLiteral("btnStart")); }));
        ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnStart")));
        ASSERT_TRUE(waitProbe(
            [](const ProbeView &v) {
                return v.shown(QStringLiteral("edAPN")) && v.enabled(QStringLiteral("btnProg")) &&
                       v.modal.isEmpty();
            },
            kSessionLimitMs))
            << probe().modal.toStdString();
    }
    // The built program at a configurator's place.
    void link(int tool, const char *program)
    {
        QDir().mkpath(QFileInfo(form->toolPath(tool)).path());
        ASSERT_TRUE(QFile::link(QString::fromUtf8(program), form->toolPath(tool)));
    }
    // A GSM configurator docked, its frame at this place, once its splash window has gone (it would
    // take the clicks meant for the docked window).
    void startGsmDocked(QPushButton *button, QPoint at, std::size_t *index,
                        desktop_test::ProgramWindow *program)
    {
        ASSERT_NO_FATAL_FAILURE(startDocked(button, index));
        entry(*index).frame->move(at);
        entry(*index).frame->raise();
        host().announcePositions();
        program->attach(x11(), entry(*index).pid, entry(*index).window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return x11().shownWindowsOf(entry(*index).pid).isEmpty(); },
                                    kEventLimitMs));
        ASSERT_TRUE(
            program->waitProbe([](const ProbeView &v) { return v.shown(QStringLiteral("btnLoadFile")); }));
    }

    // KXCFG docked, writing to the module: the configuration read ("Rozpocznij"), the APN (block
    // 01) and the packet size (block 03) changed, then "Programuj".
    void startWrite()
    {
        QDir().mkpath(QFileInfo(form->toolPath(1)).path());
        ASSERT_TRUE(QFile::link(QStringLiteral(KXCFG_PROGRAM), form->toolPath(1)));
        ASSERT_NO_FATAL_FAILURE(startKxcfg());
        // The whole window inside the launcher.
        kxcfg().frame->move(0, 0);
        host().announcePositions();

        ASSERT_NO_FATAL_FAILURE(readModule());
        ASSERT_NO_FATAL_FAILURE(window.retype(QStringLiteral("edAPN"), QStringLiteral("nowy.apn")));
        ASSERT_NO_FATAL_FAILURE(window.clickTab(QStringLiteral("pgRPORT")));
        ASSERT_TRUE(waitProbe([](const ProbeView &v) { return v.shown(QStringLiteral("edPacketSizeNr1")); }));
        ASSERT_NO_FATAL_FAILURE(window.retype(QStringLiteral("edPacketSizeNr1"), QStringLiteral("1000")));
        ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnProg")));
        ASSERT_TRUE(waitProbe(
            [](const ProbeView &v) { return !v.controls.value(QStringLiteral("btnProg")).enabled; }));
    }
    // Whether the module holds both new values.
    bool moduleHoldsTheWrite() const
    {
        return storedBlock("01").contains(QByteArray("nowy.apn").toHex().toUpper()) &&
               storedBlock("03").contains("03E80064"); // 1000, then 100
    }

    std::size_t m_kxcfg = 0;
    QTemporaryDir work;
    EnvironmentScope env;
    desktop_test::ProgramWindow window{work.filePath(QStringLiteral("probe"))};
    QProcess sim;
};

// KXCFG writing, docked, and the launcher closed: KXCFG asks about its write and is told to stay ("Nie").
// The launcher says at once that KXCFG stays and gives its side bar back, while the write waits on the
// module; KXCFG is not ended, and the write goes on to its end. Closed again with the write done, the
// launcher closes KXCFG and ends.
TEST_F(RealConfiguratorTest, KxcfgToldToStayInTheMiddleOfAWriteIsNotEndedAndFinishesTheWrite)
{
    platform::DialogRecorder dialogs;
    // About 20 replies of the write, each 500 ms late.
    ASSERT_NO_FATAL_FAILURE(startModule(500));
    ASSERT_NO_FATAL_FAILURE(startWrite());

    form->close();
    ASSERT_TRUE(waitProbe([](const ProbeView &v) { return !v.modal.isEmpty(); }));
    EXPECT_TRUE(probe().modal.contains(QStringLiteral("zapis"))) << probe().modal.toStdString();
    // The module keeps its next answer until the launcher has said what it does: the write cannot end
    // meanwhile (KXCFG waits far longer for an answer).
    const auto module = pid_t(sim.processId());
    ASSERT_EQ(::kill(module, SIGSTOP), 0);
    struct GoesOn
    {
        pid_t pid;
        ~GoesOn() { ::kill(pid, SIGCONT); }
    } goesOn{module};
    ASSERT_NO_FATAL_FAILURE(window.clickBoxButton(QStringLiteral("Nie")));
    ASSERT_NO_FATAL_FAILURE(expectSaidToStayAtOnce(dialogs, platform::tickCount()));
    ASSERT_EQ(kxcfg().process->state(), QProcess::Running);
    EXPECT_FALSE(probe().controls.value(QStringLiteral("btnProg")).enabled);
    EXPECT_FALSE(probe().modal.contains(QStringLiteral("zakończono"))) << probe().modal.toStdString();

    // The write goes on to its end, which KXCFG tells its user: the module holds both new values.
    ::kill(module, SIGCONT);
    ASSERT_TRUE(
        waitProbe([](const ProbeView &v) { return v.modal.contains(QStringLiteral("zakończono poprawnie")); },
                  kSessionLimitMs))
        << probe().modal.toStdString();
    EXPECT_TRUE(moduleHoldsTheWrite())
        << storedBlock("01").constData() << ' ' << storedBlock("03").constData();
    ASSERT_NO_FATAL_FAILURE(window.clickBoxButton(QStringLiteral("OK")));
    EXPECT_EQ(kxcfg().process->state(), QProcess::Running);
    EXPECT_EQ(dialogs.entries().size(), 1);

    // Closed again with the write done, the launcher closes KXCFG, which keeps what it keeps on
    // closing, and ends.
    ASSERT_TRUE(closeLauncher()) << dialogs.texts().join(QLatin1Char('\n')).toStdString() << "\n"
                                 << probe().modal.toStdString();
    ASSERT_TRUE(ended(kxcfg()));
    EXPECT_EQ(kxcfg().process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(dialogs.entries().size(), 1);
    QFile ini(work.filePath(QStringLiteral("home/kxcfg.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("WindowState="));
}

// KXCFG writing, docked, the launcher made active through the window manager (as a click on its
// title bar does): the keys go back to KXCFG, and Alt+F4 is KXCFG's close, which asks about its
// write; Return keeps the window, the write goes on to its end, and the launcher stays as it was.
TEST_F(RealConfiguratorTest, AltF4DuringAWriteInDockedKxcfgAsksKxcfgAboutItsWrite)
{
    if (!windowManagerRunning())
        GTEST_SKIP() << "Alt+F4 is the window manager's";
    platform::DialogRecorder dialogs;
    ASSERT_NO_FATAL_FAILURE(startModule(300));
    ASSERT_NO_FATAL_FAILURE(startWrite());
    x11().activate(static_cast<WindowId>(form->winId()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return x11().keyboardWindow() == kxcfg().window; }, kEventLimitMs))
        << "keyboard " << x11().keyboardWindow() << ", KXCFG " << kxcfg().window;
    ASSERT_TRUE(waitProbe([](const ProbeView &v) { return !v.active.isEmpty(); }));
    pressAltF4();
    ASSERT_TRUE(waitProbe([](const ProbeView &v) { return v.modal.contains(QStringLiteral("zapis")); }))
        << probe().modal.toStdString();
    ASSERT_TRUE(waitProbe([](const ProbeView &v) { return !v.active.isEmpty() && !v.modal.isEmpty(); }));
    pressReturn();
    ASSERT_TRUE(
        waitProbe([](const ProbeView &v) { return v.modal.contains(QStringLiteral("zakończono poprawnie")); },
                  kSessionLimitMs))
        << probe().modal.toStdString();
    EXPECT_TRUE(moduleHoldsTheWrite());
    EXPECT_EQ(kxcfg().process->state(), QProcess::Running);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(host().isClosing());
    EXPECT_TRUE(dialogs.entries().isEmpty()) << dialogs.texts().join(QLatin1Char('\n')).toStdString();
}

// XJGSMCFG docked reads the module's event log, with a window manager and without one: once the
// result has been answered by Return, its viewer is in front of the launcher with the keyboard on its
// list, and Escape closes it, the keys back in XJGSMCFG.
TEST_F(RealConfiguratorTest, TheViewerADockedReadBringsUpHasTheKeyboard)
{
    const quint16 port = desktop_test::startSimulator(
        sim, QStringLiteral(GSM_SIM_PATH),
        {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--state"), stateFile()});
    ASSERT_NE(port, 0);
    QDir().mkpath(QFileInfo(form->toolPath(3)).path());
    ASSERT_TRUE(QFile::link(QStringLiteral(XJGSMCFG_PROGRAM), form->toolPath(3)));
    std::size_t index = 0;
    ASSERT_NO_FATAL_FAILURE(startDocked(form->Button2, &index));
    const ToolHost::Entry &xj = entry(index);
    xj.frame->move(0, 0);
    host().announcePositions();
    window.attach(x11(), xj.pid, xj.window);
    ASSERT_TRUE(waitProbe([](const ProbeView &v) { return v.shown(QStringLiteral("btnReadLog")); }));
    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("rbGPRS")));
    ASSERT_TRUE(waitProbe([](const ProbeView &v) { return v.enabled(QStringLiteral("edModuleIP")); }));
    ASSERT_NO_FATAL_FAILURE(window.retype(QStringLiteral("edModuleIP"), QStringLiteral("127.0.0.1")));
    ASSERT_NO_FATAL_FAILURE(window.retype(QStringLiteral("seModuleTCPPort"), QString::number(port)));
    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnReadLog")));
    const QString read = QStringLiteral("Odczyt loga zdarzeń z urządzenia zakończony powodzeniem.");
    ASSERT_TRUE(window.waitBox(read, kSessionLimitMs)) << probe().modal.toStdString();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return x11().keyboardWindow() == probe().modalWindow; }, kEventLimitMs));
    pressReturn();

    WindowId viewer = 0;
    const auto launcher = static_cast<WindowId>(form->winId());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            viewer = ownWindowOf(xj);
            return viewer != 0 && x11().keyboardWindow() == viewer && stackedAbove(viewer, launcher);
        },
        kEventLimitMs))
        << "keyboard " << x11().keyboardWindow() << ", viewer " << viewer;
    ASSERT_TRUE(waitProbe([](const ProbeView &v) {
        return v.focus == QStringLiteral("lvLog") && v.modal.isEmpty();
    })) << probe().focus.toStdString();
    pressKey(XK_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ownWindowOf(xj) == 0 && x11().keyboardWindow() == xj.window; },
                                kEventLimitMs))
        << "keyboard " << x11().keyboardWindow() << ", XJGSMCFG " << xj.window;
}

// KXCFG stops answering in the middle of a write (SIGSTOP) and the launcher is closed: the launcher
// asks whether to wait or to end it, and Return waits. Let go on (SIGCONT), KXCFG takes the close
// request it got meanwhile and asks about its write; told to stay, it finishes the write. Its
// result box, shown before the launcher is closed again, holds that close: the launcher says so
// and brings the box to the front; once it has been answered, KXCFG is asked again and closes.
TEST_F(RealConfiguratorTest, KxcfgThatStopsAnsweringDuringAWriteIsWaitedForAndItsResultBoxHoldsTheClose)
{
    platform::DialogRecorder dialogs;
    ASSERT_NO_FATAL_FAILURE(startModule(300));
    ASSERT_NO_FATAL_FAILURE(startWrite());
    const auto pid = pid_t(kxcfg().pid);
    ::kill(pid, SIGSTOP);
    const qint64 closed = platform::tickCount();
    form->close();

    // The question comes once KXCFG has not answered for a while; a reflex Return waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.entries().isEmpty(); }, kEventLimitMs));
    EXPECT_GE(platform::tickCount() - closed, launcher::ToolCloser::PingWaitMs);
    EXPECT_EQ(dialogs.texts(), QStringList{notAnsweringText(kKxName)});
    EXPECT_EQ(dialogs.entries().constFirst().defaultButton, platform::mbNo);
    QTest::qWait(500);
    ASSERT_EQ(kxcfg().process->state(), QProcess::Running);
    EXPECT_TRUE(form->isVisible());

    // Let go on, it asks about the write, and its user stays: the write goes on to its end.
    ::kill(pid, SIGCONT);
    ASSERT_NO_FATAL_FAILURE(window.answer(QStringLiteral("zapis"), QStringLiteral("Nie"), kEventLimitMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dialogs.entries().size() == 2 && form->CategoryPanelGroup1->isEnabled(); },
        kEventLimitMs));
    EXPECT_EQ(dialogs.texts().constLast(), stayedText(kKxName));
    ASSERT_TRUE(window.waitBox(QStringLiteral("zakończono poprawnie"), kSessionLimitMs))
        << probe().modal.toStdString();
    EXPECT_TRUE(moduleHoldsTheWrite())
        << storedBlock("01").constData() << ' ' << storedBlock("03").constData();
    const WindowId result = probe().modalWindow;
    ASSERT_TRUE(QTest::qWaitFor([&] { return x11().shownWindowsOf(pid).contains(result); }, kEventLimitMs));

    // The launcher closed with the result box open: it says so and shows that box.
    dialogs.clear();
    form->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.entries().isEmpty(); }, kEventLimitMs));
    EXPECT_EQ(dialogs.texts(),
              QStringList{QStringLiteral("Program „%1” czeka na odpowiedź w swoim okienku „%2”.\n"
                                         "Odpowiedz na nie, a PRVB ponownie poprosi program o zamknięcie.")
                              .arg(kKxName, x11().titleOf(result))});
    if (windowManagerRunning()) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return activeWindow() == result; }, kEventLimitMs));
    }
    EXPECT_EQ(kxcfg().process->state(), QProcess::Running);
    ASSERT_NO_FATAL_FAILURE(window.clickBoxButton(QStringLiteral("OK")));
    ASSERT_TRUE(closeLauncher()) << dialogs.texts().join(QLatin1Char('\n')).toStdString() << "\n"
                                 << probe().modal.toStdString();
    ASSERT_TRUE(ended(kxcfg()));
    EXPECT_EQ(kxcfg().process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(dialogs.entries().size(), 1);
}

// KXCFG stops answering in the middle of a write and the launcher is closed: told to end it, the
// launcher ends it and notes when in its log; the write stopped part-way.
TEST_F(RealConfiguratorTest, KxcfgThatStopsAnsweringDuringAWriteIsEndedOnlyWhenItsUserSaysSo)
{
    platform::DialogRecorder dialogs;
    dialogs.messageAnswers.push_back(platform::mrYes);
    ASSERT_NO_FATAL_FAILURE(startModule(500));
    ASSERT_NO_FATAL_FAILURE(startWrite());
    const auto pid = pid_t(kxcfg().pid);
    ::kill(pid, SIGSTOP);
    const QTime before = QTime::currentTime();
    ASSERT_TRUE(closeLauncher());
    ASSERT_TRUE(ended(kxcfg()));
    EXPECT_EQ(kxcfg().process->exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(dialogs.texts(), QStringList{notAnsweringText(kKxName)});
    EXPECT_FALSE(moduleHoldsTheWrite());

    const QRegularExpressionMatch line =
        QRegularExpression(
            QStringLiteral("^(\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d) : PRVB - Zamykanie PRVB: zakończono "
                           "program „%1” \\(proces %2\\), który nie odpowiadał, a użytkownik "
                           "wybrał jego zakończenie\\.\r$")
                .arg(kKxName)
                .arg(pid),
            QRegularExpression::MultilineOption)
            .match(launcherLog());
    ASSERT_TRUE(line.hasMatch()) << launcherLog().toStdString();
    const QTime at = QTime::fromString(line.captured(1), QStringLiteral("hh:mm:ss:zzz"));
    EXPECT_GE(before.msecsTo(at), launcher::ToolCloser::PingWaitMs - 1000);
    EXPECT_LE(at.msecsTo(QTime::currentTime()), kEventLimitMs);
}

// The GSM configurators' windows docked in a launcher on a laptop's screen: every part of them,
// the buttons of their right column among them, can be brought into view, at their own size.
TEST_F(RealConfiguratorTest, DockedGsmConfiguratorsCanBeBroughtIntoViewWhole)
{
    ASSERT_NO_FATAL_FAILURE(maximize());
    for (const auto &[tool, program] : {std::pair{2, KX1KX3CFG_PROGRAM}, std::pair{3, XJGSMCFG_PROGRAM}}) {
        QDir().mkpath(QFileInfo(form->toolPath(tool)).path());
        ASSERT_TRUE(QFile::link(QString::fromUtf8(program), form->toolPath(tool)));
    }
    std::size_t docked[2] = {};
    ASSERT_NO_FATAL_FAILURE(startDocked(form->Button3, &docked[0]));
    ASSERT_NO_FATAL_FAILURE(startDocked(form->Button2, &docked[1]));
    for (const std::size_t index : docked) {
        const ToolHost::Entry &gsm = entry(index);
        desktop_test::ProgramWindow program{work.filePath(QStringLiteral("probe"))};
        program.attach(x11(), gsm.pid, gsm.window);
        ASSERT_TRUE(
            program.waitProbe([](const ProbeView &v) { return v.shown(QStringLiteral("btnReadDevice")); }));
        const QSize size = x11().sizeOf(gsm.window);
        const QRect whole(QPoint(0, 0), size);
        for (const QString &button : {QStringLiteral("btnReadDevice"), QStringLiteral("btnWriteDevice")}) {
            const QRect place = program.place(button);
            ASSERT_TRUE(whole.contains(place)) << button.toStdString();
            bringIntoView(gsm, place);
        }
        for (const QPoint corner : {QPoint(size.width() - 20, size.height() - 20), QPoint(0, 0),
                                    QPoint(0, size.height() - 20), QPoint(size.width() - 20, 0)})
            bringIntoView(gsm, QRect(corner, QSize(20, 20)));
        EXPECT_EQ(x11().sizeOf(gsm.window), size);
        EXPECT_EQ(gsm.frame->clientSize(), size);
    }
}

// The technician starts KXCFG from the launcher with the keyboard alone and works it docked as one
// standing alone: "Uruchom" reached by Tab and pressed by Return; KXCFG takes the keys, its focus
// drawn, the launcher no longer active. Clicked into, a read, "Programuj" and its box answered by
// Return: the keys are back in KXCFG, where its focus is drawn, and a field reached by Tab takes
// what is typed. Once the launcher's side bar is clicked, keys typed with the pointer over KXCFG go
// to the launcher and change nothing in KXCFG.
TEST_F(RealConfiguratorTest, DockedKxcfgIsWorkedByTheKeyboardAsOneStandingAlone)
{
    ASSERT_NO_FATAL_FAILURE(startModule(0));
    QDir().mkpath(QFileInfo(form->toolPath(1)).path());
    ASSERT_TRUE(QFile::link(QStringLiteral(KXCFG_PROGRAM), form->toolPath(1)));
    const platform::ReturnPressesFocusedButton returnKey;
    LauncherKeys launcherKeys(form.get());
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kEventLimitMs));
    const auto launcherActive = [&] { return QApplication::activeWindow() == form.get(); };
    for (int i = 0; i < 20 && !form->Button1->hasFocus(); ++i) {
        const QWidget *before = QApplication::focusWidget();
        pressKey(XK_Tab);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != before; }, kEventLimitMs));
    }
    ASSERT_TRUE(form->Button1->hasFocus());
    pressKey(XK_Return);
    ASSERT_TRUE(waitSettled(0));
    ASSERT_NO_FATAL_FAILURE(expectDockedInPnlBack(entry(0)));
    m_kxcfg = 0;
    window.attach(x11(), kxcfg().pid, kxcfg().window);
    kxcfg().frame->move(0, 0);
    host().announcePositions();

    const auto hasKeys = [](const ProbeView &v) { return !v.active.isEmpty() && !v.focus.isEmpty(); };
    ASSERT_TRUE(waitProbe(hasKeys)) << probe().active.toStdString() << " / " << probe().focus.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !launcherActive(); }, kEventLimitMs));
    int moves = probe().focusMoves;
    pressKey(XK_Tab);
    ASSERT_TRUE(waitProbe([&](const ProbeView &v) { return hasKeys(v) && v.focusMoves > moves; }));

    ASSERT_NO_FATAL_FAILURE(readModule());
    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnProg")));
    const QString written = QStringLiteral("Programowanie zakończono poprawnie.");
    ASSERT_TRUE(window.waitBox(written, kSessionLimitMs)) << probe().modal.toStdString();
    ASSERT_TRUE(waitProbe([](const ProbeView &v) { return !v.active.isEmpty(); }));
    pressReturn();
    ASSERT_TRUE(waitProbe([&](const ProbeView &v) { return v.modal.isEmpty() && hasKeys(v); }))
        << probe().modal.toStdString();
    EXPECT_FALSE(launcherActive());

    // Tab to the module's address, each step drawn in KXCFG, and a digit typed there.
    for (int i = 0; i < 40 && probe().focus != QStringLiteral("edIP"); ++i) {
        moves = probe().focusMoves;
        pressKey(XK_Tab);
        ASSERT_TRUE(waitProbe([&](const ProbeView &v) { return hasKeys(v) && v.focusMoves > moves; }));
    }
    ASSERT_EQ(probe().focus, QStringLiteral("edIP"));
    const QString address = probe().text(QStringLiteral("edIP"));
    typeText(QStringLiteral("9"));
    ASSERT_TRUE(waitProbe([&](const ProbeView &v) { return v.text(QStringLiteral("edIP")) != address; }));
    const QString typed = probe().text(QStringLiteral("edIP"));
    EXPECT_TRUE(typed.contains(QLatin1Char('9'))) << typed.toStdString();

    // The launcher's own widgets: they take the keys, KXCFG no longer shows it has them.
    clickAt(sideBarPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return launcherActive(); }, kEventLimitMs));
    ASSERT_TRUE(waitProbe([](const ProbeView &v) { return v.active.isEmpty(); }));
    const QRect field = probe().controls.value(QStringLiteral("edIP")).rect;
    movePointerTo(x11().screenPosition(kxcfg().window) + field.center());
    typeText(QStringLiteral("7"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return launcherKeys.typed.contains(QLatin1Char('7')); }, kEventLimitMs));
    EXPECT_EQ(probe().text(QStringLiteral("edIP")), typed);
}

// KXCFG docked and idle after a read, XJGSMCFG docked over it and typed into: KXCFG's module goes and
// its box comes in front, but the keys stay in XJGSMCFG's field, Space too; the box waits unanswered.
// The box clicked and answered by Return: the box goes, KXCFG comes in front of XJGSMCFG with the keys,
// and the next key acts there, in sight. With a window manager and without one.
TEST_F(RealConfiguratorTest, KxcfgsBoxWhileXjgsmcfgIsTypedInWaitsAndTheTypingGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(startModule(0));
    ASSERT_NO_FATAL_FAILURE(link(1, KXCFG_PROGRAM));
    ASSERT_NO_FATAL_FAILURE(link(3, XJGSMCFG_PROGRAM));
    ASSERT_NO_FATAL_FAILURE(startKxcfg());
    kxcfg().frame->move(0, 0);
    host().announcePositions();
    ASSERT_NO_FATAL_FAILURE(readModule());

    std::size_t index = 0;
    desktop_test::ProgramWindow xj{work.filePath(QStringLiteral("probe"))};
    ASSERT_NO_FATAL_FAILURE(startGsmDocked(form->Button2, QPoint(0, 0), &index, &xj));
    ASSERT_NO_FATAL_FAILURE(xj.retype(QStringLiteral("edObjectName"), QStringLiteral("x")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dockedHasKeys(index); }, kEventLimitMs));

    // The module goes: KXCFG's box comes, and KXCFG has taken its showing in.
    sim.kill();
    sim.waitForFinished(kEventLimitMs);
    const QString lost = QStringLiteral("Nastąpiło rozłączenie z modułem.");
    ASSERT_TRUE(window.waitBox(lost, kEventLimitMs)) << probe().modal.toStdString();
    const WindowId box = probe().modalWindow;
    ASSERT_TRUE(QTest::qWaitFor([&] { return x11().isViewable(box); }, kEventLimitMs));
    ASSERT_TRUE(window.waitProgramTime(300));
    EXPECT_TRUE(dockedHasKeys(index)) << "keyboard " << x11().keyboardWindow() << ", box " << box;
    typeText(QStringLiteral("abc"));
    pressKey(XK_space);
    EXPECT_TRUE(xj.waitText(QStringLiteral("edObjectName"), QStringLiteral("xabc ")));
    EXPECT_TRUE(probe().modal.contains(lost)) << probe().modal.toStdString();
    if (windowManagerRunning()) {
        EXPECT_TRUE(stackedAbove(box, static_cast<WindowId>(form->winId())));
    }

    // The box clicked, then Return: the box goes, and KXCFG is in front with the keys.
    ASSERT_NO_FATAL_FAILURE(clickIntoBox(box, m_kxcfg));
    ASSERT_TRUE(waitProbe([](const ProbeView &v) { return !v.active.isEmpty() && !v.modal.isEmpty(); }));
    pressReturn();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return dockedHasKeys(m_kxcfg) && topFrame() == int(m_kxcfg); }, kEventLimitMs))
        << "keyboard " << x11().keyboardWindow() << ", KXCFG " << kxcfg().window << ", in front "
        << topFrame();
    ASSERT_TRUE(waitProbe([](const ProbeView &v) { return !v.active.isEmpty() && v.modal.isEmpty(); }));
    ASSERT_TRUE(xj.waitProbe([](const ProbeView &v) { return v.active.isEmpty(); }));
    // The control the focus came back to from the box ("Rozpocznij", where KXCFG put it as its session
    // ended) is the one KXCFG names, which the dock follows.
    ProbeView back;
    EXPECT_TRUE(waitProbe([&](const ProbeView &v) {
        back = v;
        return !v.focusRect.isEmpty() && x11().focusedControl(kxcfg().window) == v.focusRect;
    })) << back.focus.toStdString()
        << " at " << back.focusRect.x() << ',' << back.focusRect.y() << ", named "
        << x11().focusedControl(kxcfg().window).x() << ',' << x11().focusedControl(kxcfg().window).y();
    // Tab moves KXCFG's focus, not XJGSMCFG's.
    const int moves = probe().focusMoves;
    const int xjMoves = xj.probe().focusMoves;
    pressKey(XK_Tab);
    ASSERT_TRUE(waitProbe([&](const ProbeView &v) { return v.focusMoves > moves; }));
    EXPECT_TRUE(xj.waitProgramTime(300));
    EXPECT_EQ(xj.probe().focusMoves, xjMoves);
    EXPECT_EQ(topFrame(), int(m_kxcfg));
}

// XJGSMCFG's file dialog open, over XJGSMCFG; KX1KX3CFG clicked into, then the dialog: Escape closes it
// and the keys are back in XJGSMCFG, not in KX1KX3CFG; with a window manager, Alt+F4 then closes
// XJGSMCFG.
TEST_F(RealConfiguratorTest, WhenADockedProgramsFileDialogClosesTheKeysGoBackToThatProgram)
{
    ASSERT_NO_FATAL_FAILURE(maximize());
    ASSERT_NO_FATAL_FAILURE(link(2, KX1KX3CFG_PROGRAM));
    ASSERT_NO_FATAL_FAILURE(link(3, XJGSMCFG_PROGRAM));
    std::size_t kx = 0;
    std::size_t xj = 0;
    desktop_test::ProgramWindow kxWindow{work.filePath(QStringLiteral("probe"))};
    desktop_test::ProgramWindow xjWindow{work.filePath(QStringLiteral("probe"))};
    ASSERT_NO_FATAL_FAILURE(startGsmDocked(form->Button3, QPoint(0, 0), &kx, &kxWindow));
    ASSERT_NO_FATAL_FAILURE(startGsmDocked(form->Button2, QPoint(150, 220), &xj, &xjWindow));
    const auto where = [&] {
        return "keyboard " + std::to_string(x11().keyboardWindow()) + ", holder " +
               std::to_string(host().keyboard()->holder()) + ", KX1KX3CFG " +
               std::to_string(entry(kx).window) + ", XJGSMCFG " + std::to_string(entry(xj).window) +
               " shows" + [&] {
                   std::string shows;
                   for (WindowId w : x11().shownWindowsOf(entry(xj).pid))
                       shows += ' ' + std::to_string(w) + (x11().isDialog(w) ? " box " : " ") +
                                x11().titleOf(w).toStdString() +
                                (x11().isViewable(w) ? "" : " (unviewable)") + " at " +
                                std::to_string(x11().screenPosition(w).x()) + ',' +
                                std::to_string(x11().screenPosition(w).y()) + ' ' +
                                std::to_string(x11().sizeOf(w).width()) + 'x' +
                                std::to_string(x11().sizeOf(w).height());
                   shows += ", KX1KX3CFG at " + std::to_string(x11().screenPosition(entry(kx).window).x()) +
                            ',' + std::to_string(x11().screenPosition(entry(kx).window).y());
                   return shows;
               }();
    };

    ASSERT_NO_FATAL_FAILURE(xjWindow.click(QStringLiteral("btnLoadFile")));
    ASSERT_TRUE(xjWindow.waitBox(QStringLiteral("Wczytaj konfigurację z pliku"), kEventLimitMs))
        << xjWindow.probe().modal.toStdString();
    const WindowId dialog = xjWindow.probe().modalWindow;
    ASSERT_TRUE(QTest::qWaitFor([&] { return x11().keyboardWindow() == dialog && boxTakenIn(dialog); },
                                kEventLimitMs))
        << where();
    // Over its program, as its boxes are, clear of the launcher's side bar.
    const QRect program(x11().screenPosition(entry(xj).window), x11().sizeOf(entry(xj).window));
    const QRect sideBar(form->CategoryPanelGroup1->mapToGlobal(QPoint(0, 0)),
                        form->CategoryPanelGroup1->size());
    const QRect shown(x11().screenPosition(dialog), x11().sizeOf(dialog));
    EXPECT_TRUE(program.contains(shown.center()) && !shown.intersects(sideBar))
        << "the dialog at " << shown.x() << ',' << shown.y() << ' ' << shown.width() << 'x' << shown.height()
        << ", XJGSMCFG at " << program.x() << ',' << program.y() << ' ' << program.width() << 'x'
        << program.height() << ", the side bar " << sideBar.width() << " wide";
    // KX1KX3CFG clicked into, above XJGSMCFG's frame.
    clickAt(x11().screenPosition(entry(kx).window) + QPoint(entry(kx).frame->width() / 2, 120));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dockedHasKeys(kx); }, kEventLimitMs)) << where();
    ASSERT_TRUE(kxWindow.waitProbe([](const ProbeView &v) { return !v.active.isEmpty(); }));
    // XJGSMCFG's dialog clicked into (its middle, the list of files), then Escape.
    const QRect place(x11().screenPosition(dialog), x11().sizeOf(dialog));
    clickAt(place.center());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return x11().keyboardWindow() == dialog && host().keyboard()->holder() == entry(xj).window; },
        kEventLimitMs))
        << where();
    ASSERT_TRUE(xjWindow.waitProbe([](const ProbeView &v) { return !v.active.isEmpty(); }));
    pressKey(XK_Escape);
    ASSERT_TRUE(xjWindow.waitProbe([](const ProbeView &v) { return v.modal.isEmpty(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dockedHasKeys(xj); }, kEventLimitMs)) << where();
    ASSERT_TRUE(xjWindow.waitProbe([](const ProbeView &v) { return !v.active.isEmpty(); }));
    ASSERT_TRUE(kxWindow.waitProbe([](const ProbeView &v) { return v.active.isEmpty(); }));
    if (windowManagerRunning()) {
        pressAltF4();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended(entry(xj)); }, kEventLimitMs)) << where();
        EXPECT_FALSE(ended(entry(kx)));
        EXPECT_TRUE(form->isVisible());
    }
}

// XJGSMCFG docked in the launcher, its write to the module stopped part-way (the module refuses a record):
// it holds the values kept. A second XJGSMCFG started on its own beside it (not by the launcher), over
// the launcher's window, the log folder taking no file: in it a read of the same module, and each of its
// boxes in turn (the log not written, the read's result, the offer of the kept values) has the keys and
// is answered; the keys are then back in its window. The docked one takes none of them, and the launcher
// takes none of its boxes in. With a window manager and without one.
TEST_F(RealConfiguratorTest, AGsmProgramStandingAloneBesideADockedOneKeepsItsKeys)
{
    const QString elsewhere = work.filePath(QStringLiteral("logi"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString logs = work.filePath(QStringLiteral("home/LOGS"));
    ASSERT_TRUE(QDir().mkpath(logs));
    ASSERT_TRUE(QFile::link(elsewhere, QDir(logs).filePath(QString::number(QDate::currentDate().year()))));
    // The module: refusing record 04 at first, then slow to answer, so that the read goes on while its
    // first box is answered.
    const auto startModule = [&](const QStringList &manners) {
        return desktop_test::startSimulator(sim, QStringLiteral(GSM_SIM_PATH),
                                            QStringList{QStringLiteral("--listen"),
                                                        QStringLiteral("127.0.0.1:0"),
                                                        QStringLiteral("--state"), stateFile()} +
                                                manners);
    };
    quint16 port = startModule({QStringLiteral("--refuse-write"), QStringLiteral("04")});
    ASSERT_NE(port, 0);
    const auto chooseModule = [&](const desktop_test::ProgramWindow &program) {
        ASSERT_NO_FATAL_FAILURE(program.click(QStringLiteral("rbGPRS")));
        ASSERT_TRUE(
            program.waitProbe([](const ProbeView &v) { return v.enabled(QStringLiteral("edModuleIP")); }));
        ASSERT_NO_FATAL_FAILURE(program.retype(QStringLiteral("edModuleIP"), QStringLiteral("127.0.0.1")));
        ASSERT_NO_FATAL_FAILURE(program.retype(QStringLiteral("seModuleTCPPort"), QString::number(port)));
    };
    const QString notLogged = QStringLiteral("Nie zapisano logów: ");
    const QString read = QStringLiteral("Odczyt konfiguracji z urządzenia zakończony powodzeniem.");

    // Docked, worked: a read, then a write the module stops part-way.
    ASSERT_NO_FATAL_FAILURE(maximize());
    ASSERT_NO_FATAL_FAILURE(link(3, XJGSMCFG_PROGRAM));
    std::size_t index = 0;
    desktop_test::ProgramWindow docked{work.filePath(QStringLiteral("probe"))};
    ASSERT_NO_FATAL_FAILURE(startGsmDocked(form->Button2, QPoint(0, 0), &index, &docked));
    ASSERT_NO_FATAL_FAILURE(chooseModule(docked));
    ASSERT_NO_FATAL_FAILURE(docked.click(QStringLiteral("btnReadDevice")));
    ASSERT_NO_FATAL_FAILURE(docked.answer(notLogged, QStringLiteral("OK"), kSessionLimitMs));
    ASSERT_NO_FATAL_FAILURE(docked.answer(read, QStringLiteral("OK"), kSessionLimitMs));
    ASSERT_NO_FATAL_FAILURE(docked.retype(QStringLiteral("edAPN"), QStringLiteral("nowy.apn")));
    ASSERT_NO_FATAL_FAILURE(docked.click(QStringLiteral("btnWriteDevice")));
    ASSERT_NO_FATAL_FAILURE(docked.answer(QStringLiteral("Czy na pewno zapisać konfigurację do urządzenia?"),
                                          QStringLiteral("Tak"), kEventLimitMs));
    ASSERT_NO_FATAL_FAILURE(docked.answer(QStringLiteral("Błąd zapisu konfiguracji do urządzenia!"),
                                          QStringLiteral("OK"), kSessionLimitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dockedHasKeys(index); }, kEventLimitMs));
    sim.kill();
    ASSERT_TRUE(sim.waitForFinished(kEventLimitMs));
    port = startModule({QStringLiteral("--delay"), QStringLiteral("all:300")});
    ASSERT_NE(port, 0);

    // The same program started on its own, turned to as a desktop gives a window the keys.
    QProcess aloneProcess;
    aloneProcess.setProcessChannelMode(QProcess::ForwardedChannels);
    aloneProcess.start(QStringLiteral(XJGSMCFG_PROGRAM), QStringList());
    ASSERT_TRUE(aloneProcess.waitForStarted(kEventLimitMs));
    struct Ends
    {
        QProcess &process;
        ~Ends()
        {
            process.kill();
            process.waitForFinished(kEventLimitMs);
        }
    } ends{aloneProcess};
    const qint64 pid = aloneProcess.processId();
    WindowId main = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            main = x11().findMainWindow("TfrmQV1JQ3GSM", pid, true);
            return main != 0 && x11().shownWindowsOf(pid) == QList<WindowId>{main};
        },
        kEventLimitMs));
    desktop_test::ProgramWindow alone{work.filePath(QStringLiteral("probe"))};
    alone.attach(x11(), pid, main);
    ASSERT_TRUE(alone.waitProbe([](const ProbeView &v) { return v.shown(QStringLiteral("btnReadDevice")); }));
    const auto launcher = static_cast<WindowId>(form->winId());
    const auto where = [&] {
        return "keyboard " + std::to_string(x11().keyboardWindow()) + ", standing alone " +
               std::to_string(main) + ", docked " + std::to_string(entry(index).window) +
               ", its box: " + alone.probe().modal.toStdString();
    };
    x11().activate(main);
    ASSERT_TRUE(QTest::qWaitFor([&] { return x11().keyboardWindow() == main; }, kEventLimitMs)) << where();
    ASSERT_NO_FATAL_FAILURE(chooseModule(alone));
    ASSERT_NO_FATAL_FAILURE(alone.click(QStringLiteral("btnReadDevice")));

    // Each of its boxes has the keys in its turn: the log not written and the read's result answered by
    // Return, the offer of the kept values by "Tak".
    const QString offer = QStringLiteral("Wpisać do formularza");
    for (const QString &text : {notLogged, read, offer}) {
        // (It waits for its answer: the next look at the probe shows it still.)
        ASSERT_TRUE(alone.waitBox(text, kSessionLimitMs)) << text.toStdString() << ": " << where();
        const WindowId box = alone.probe().modalWindow;
        ASSERT_TRUE(QTest::qWaitFor([&] { return x11().keyboardWindow() == box; }, kEventLimitMs))
            << text.toStdString() << ": " << where();
        EXPECT_NE(x11().transientFor(box), launcher);
        if (text == offer) {
            ASSERT_NO_FATAL_FAILURE(alone.clickBoxButton(QStringLiteral("Tak")));
        } else {
            pressReturn();
            ASSERT_TRUE(alone.waitProbe([&](const ProbeView &v) { return v.modalWindow != box; }))
                << text.toStdString() << ": " << where();
        }
    }
    ASSERT_TRUE(alone.waitText(QStringLiteral("edAPN"), QStringLiteral("nowy.apn")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return x11().keyboardWindow() == main; }, kEventLimitMs)) << where();
    ASSERT_TRUE(alone.waitProbe([](const ProbeView &v) { return !v.active.isEmpty() && v.modal.isEmpty(); }));
    ASSERT_TRUE(docked.waitProbe([](const ProbeView &v) { return v.active.isEmpty() && v.modal.isEmpty(); }));
    EXPECT_FALSE(insideLauncher(main));
}

// XJGSMCFG docked in an un-maximised launcher, larger than the dock's view: Tab through it, each control
// that takes the focus is scrolled into view.
TEST_F(RealConfiguratorTest, TabThroughADockedGsmProgramShowsEachControlThatTakesTheFocus)
{
    form->showNormal();
    form->resize(1000, 600);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form->scrBack->viewport()->width() < 800 && form->scrBack->viewport()->height() < 620; },
        kEventLimitMs));
    ASSERT_NO_FATAL_FAILURE(link(3, XJGSMCFG_PROGRAM));
    std::size_t index = 0;
    desktop_test::ProgramWindow xj{work.filePath(QStringLiteral("probe"))};
    ASSERT_NO_FATAL_FAILURE(startGsmDocked(form->Button2, QPoint(0, 0), &index, &xj));
    ASSERT_NO_FATAL_FAILURE(xj.click(QStringLiteral("edObjectName")));
    ASSERT_TRUE(xj.waitProbe([](const ProbeView &v) { return v.focus == QStringLiteral("edObjectName"); }));
    const auto inView = [&](const ProbeView &v) {
        const QRect view = dockView();
        const QRect shown(x11().screenPosition(entry(index).window) + v.focusRect.topLeft(),
                          v.focusRect.size().boundedTo(view.size()));
        return view.contains(shown);
    };
    QStringList reached;
    for (int i = 0; i < 40; ++i) {
        const int moves = xj.probe().focusMoves;
        pressKey(XK_Tab);
        ASSERT_TRUE(
            xj.waitProbe([&](const ProbeView &v) { return v.focusMoves > moves && !v.focus.isEmpty(); }));
        ProbeView now;
        ASSERT_TRUE(xj.waitProbe([&](const ProbeView &v) {
            now = v;
            return inView(v);
        })) << now.focus.toStdString()
            << " at " << now.focusRect.x() << ',' << now.focusRect.y() << ", the window at "
            << x11().screenPosition(entry(index).window).x() << ','
            << x11().screenPosition(entry(index).window).y() << ", the view " << dockView().x() << ','
            << dockView().y() << ' ' << dockView().width() << 'x' << dockView().height();
        reached << now.focus;
    }
    // Across the window and down it: its right column's controls among them.
    EXPECT_TRUE(reached.contains(QStringLiteral("btnWriteDevice"))) << reached.join(u' ').toStdString();
}

} // namespace
