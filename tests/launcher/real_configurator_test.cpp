// The launcher with the real KXCFG docked in it, the module played by kx-sim: the technician
// reads the module, changes values, starts "Programuj" and closes the launcher in the middle of
// the write. The test clicks and types through the X server as the technician does; a probe
// loaded into KXCFG (widget_probe.cpp) tells it where the controls are.
#include "tests/launcher/launcher_fixture.h"
#include "tests/launcher/real_program.h"

#include "platform/dialogs.h"
#include "platform/time_source.h"

#include <QScrollArea>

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
        desktop_test::loadProbe(env, work.filePath(QStringLiteral("probe")),
                                {QStringLiteral("btnStart"), QStringLiteral("btnProg"),
                                 QStringLiteral("gbCfg"), QStringLiteral("PCTRL"), QStringLiteral("edAPN"),
                                 QStringLiteral("edPacketSizeNr1")});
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

    // "Uruchom": KXCFG docked. A sanitizer build on a loaded machine may show its window later
    // than the launcher waits for it; then it is ended and started once more.
    void startKxcfg()
    {
        for (;;) {
            form->Button1->click();
            ASSERT_TRUE(waitSettled(m_kxcfg));
            if (kxcfg().state == State::Docked || m_kxcfg == 2)
                break;
            kxcfg().process->kill();
            ASSERT_TRUE(kxcfg().process->waitForFinished(kEventLimitMs));
            ++m_kxcfg;
        }
        ASSERT_NO_FATAL_FAILURE(expectDockedInPnlBack(kxcfg()));
        window.attach(x11(), kxcfg().pid, kxcfg().window);
    }
    const ToolHost::Entry &kxcfg() { return entry(m_kxcfg); }

    std::size_t m_kxcfg = 0;
    QTemporaryDir work;
    EnvironmentScope env;
    desktop_test::ProgramWindow window{work.filePath(QStringLiteral("probe"))};
    QProcess sim;
};

TEST_F(RealConfiguratorTest, KxcfgToldToStayInTheMiddleOfAWriteIsNotEndedAndFinishesTheWrite)
{
    platform::DialogRecorder dialogs;
    // About 20 replies of the write, each 500 ms late: it runs well past the launcher's wait.
    ASSERT_NO_FATAL_FAILURE(startModule(500));
    QDir().mkpath(QFileInfo(form->toolPath(1)).path());
    ASSERT_TRUE(QFile::link(QStringLiteral(KXCFG_PROGRAM), form->toolPath(1)));
    ASSERT_NO_FATAL_FAILURE(startKxcfg());
    // The whole window inside the launcher.
    kxcfg().frame->move(0, 0);
    host().announcePositions();

    // "Rozpocznij": the configuration is read.
    ASSERT_TRUE(waitProbe([](const ProbeView &v) { return v.shown(QStringLiteral("btnStart")); }));
    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnStart")));
    ASSERT_TRUE(waitProbe(
        [](const ProbeView &v) {
            return v.shown(QStringLiteral("edAPN")) && v.controls.value(QStringLiteral("btnProg")).enabled &&
                   v.modal.isEmpty();
        },
        kSessionLimitMs));

    // The APN (block 01) and the packet size (block 03) changed, then "Programuj".
    ASSERT_NO_FATAL_FAILURE(window.retype(QStringLiteral("edAPN"), QStringLiteral("nowy.apn")));
    ASSERT_NO_FATAL_FAILURE(window.clickTab(QStringLiteral("pgRPORT")));
    ASSERT_TRUE(waitProbe([](const ProbeView &v) { return v.shown(QStringLiteral("edPacketSizeNr1")); }));
    ASSERT_NO_FATAL_FAILURE(window.retype(QStringLiteral("edPacketSizeNr1"), QStringLiteral("1000")));
    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnProg")));
    ASSERT_TRUE(
        waitProbe([](const ProbeView &v) { return !v.controls.value(QStringLiteral("btnProg")).enabled; }));

    // The launcher is closed: KXCFG asks, and its user stays.
    const qint64 closed = platform::tickCount();
    form->close();
    ASSERT_TRUE(waitProbe([](const ProbeView &v) { return !v.modal.isEmpty(); }));
    EXPECT_TRUE(probe().modal.contains(QStringLiteral("zapis"))) << probe().modal.toStdString();
    ASSERT_NO_FATAL_FAILURE(window.clickBoxButton(QStringLiteral("Nie")));

    // Past the launcher's wait for the close, KXCFG runs on, writing.
    QTest::qWait(int(closed + ToolHost::CloseWaitMs + 1000 - platform::tickCount()));
    ASSERT_EQ(kxcfg().process->state(), QProcess::Running);
    EXPECT_FALSE(probe().controls.value(QStringLiteral("btnProg")).enabled);
    EXPECT_FALSE(probe().modal.contains(QStringLiteral("zakończono"))) << probe().modal.toStdString();

    // The write goes on to its end, which KXCFG tells its user: the module holds both new values.
    ASSERT_TRUE(
        waitProbe([](const ProbeView &v) { return v.modal.contains(QStringLiteral("zakończono poprawnie")); },
                  kSessionLimitMs))
        << probe().modal.toStdString();
    EXPECT_TRUE(storedBlock("01").contains(QByteArray("nowy.apn").toHex().toUpper()))
        << storedBlock("01").constData();
    EXPECT_TRUE(storedBlock("03").contains("03E80064")) << storedBlock("03").constData(); // 1000, then 100
    EXPECT_EQ(kxcfg().process->state(), QProcess::Running);
    ASSERT_NO_FATAL_FAILURE(window.clickBoxButton(QStringLiteral("OK")));

    // The launcher gives its close up (once KXCFG shows no box any more) and says why; KXCFG
    // runs on.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !dialogs.entries().isEmpty() && form->CategoryPanelGroup1->isEnabled(); },
        kEventLimitMs));
    EXPECT_GE(platform::tickCount() - closed, ToolHost::CloseWaitMs);
    EXPECT_EQ(dialogs.texts(),
              QStringList{QStringLiteral("Program „ZO Zeduzizododo” pozostał otwarty, więc PRVB też "
                                         "pozostaje otwarty.\nAby zamknąć PRVB, zamknij najpierw "
                                         "okno tego programu.")});
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(kxcfg().process->state(), QProcess::Running);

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

} // namespace
