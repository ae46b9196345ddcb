// The launcher with the real KXCFG docked in it, the module played by kx-sim: the technician
// reads the module, changes values, starts "Programuj" and closes the launcher in the middle of
// the write. The test clicks and types through the X server as the technician does; a probe
// loaded into KXCFG (widget_probe.cpp) tells it where the controls are.
#include "tests/launcher/launcher_fixture.h"

#include "platform/dialogs.h"
#include "platform/time_source.h"

#include <QMap>
#include <QRegularExpression>
#include <QScrollArea>

#include <functional>
#include <optional>

namespace {

using namespace launcher_test;

// Sets environment variables for the programs started meanwhile, and restores them.
class EnvironmentScope
{
public:
    void set(const char *name, const QByteArray &value)
    {
        if (!m_saved.contains(name))
            m_saved.insert(name,
                           qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv(name, value);
    }
    ~EnvironmentScope()
    {
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
    }

private:
    QMap<QByteArray, std::optional<QByteArray>> m_saved;
};

// What the probe tells of the program: its controls and the box it has open.
struct ProbeView
{
    struct Control
    {
        bool shown = false;
        bool enabled = false;
        bool focused = false;
        QRect rect; // in its window
        QString text;
    };
    QMap<QString, Control> controls;
    QMap<QString, QRect> tabs; // by the name of their page
    QString modal;             // the text of the open box; empty when none
    QMap<QString, QRect> buttons;

    bool shown(const QString &name) const { return controls.value(name).shown; }
};

ProbeView readProbe(const QString &path)
{
    ProbeView view;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return view;
    const auto rectAt = [](const QStringList &f, int i) {
        return QRect(f[i].toInt(), f[i + 1].toInt(), f[i + 2].toInt(), f[i + 3].toInt());
    };
    const auto rest = [](const QStringList &f, int from) { return f.mid(from).join(QLatin1Char(' ')); };
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QStringList f = QString::fromUtf8(raw).split(QLatin1Char(' '));
        if (f[0] == QStringLiteral("widget") && f.size() >= 9) {
            // A name may be had by more than one widget: the one shown counts.
            if (view.shown(f[1]))
                continue;
            view.controls[f[1]] = {f[2] == QStringLiteral("1"), f[3] == QStringLiteral("1"),
                                   f[4] == QStringLiteral("1"), rectAt(f, 5), rest(f, 9)};
        } else if (f[0] == QStringLiteral("tab") && f.size() >= 8) {
            view.tabs[f[3]] = rectAt(f, 4);
        } else if (f[0] == QStringLiteral("modal")) {
            view.modal = rest(f, 1).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        } else if (f[0] == QStringLiteral("button") && f.size() >= 6) {
            view.buttons[rest(f, 5).remove(QLatin1Char('&'))] = rectAt(f, 1);
        }
    }
    return view;
}

class RealConfiguratorTest : public LauncherTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LauncherTest::SetUp());
        ASSERT_TRUE(work.isValid());
        QDir(work.path()).mkpath(QStringLiteral("home"));
        QDir(work.path()).mkpath(QStringLiteral("probe"));
        env.set("KXSUITE_HOME", QFile::encodeName(work.filePath(QStringLiteral("home"))));
        env.set("QT_PLUGIN_PATH", PROBE_PLUGIN_PATH);
        env.set("QT_QPA_GENERIC_PLUGINS", "kxsuiteprobe");
        env.set("KXSUITE_PROBE_DIR", QFile::encodeName(work.filePath(QStringLiteral("probe"))));
        env.set("KXSUITE_PROBE_WIDGETS", "btnStart,btnProg,gbCfg,PCTRL,edAPN,edPacketSizeNr1");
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
        sim.start(QStringLiteral(KX_SIM_PATH),
                  {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--firmware"),
                   QStringLiteral("105"), QStringLiteral("--delay"), QStringLiteral("all:%1").arg(delayMs),
                   QStringLiteral("--state"), stateFile()});
        ASSERT_TRUE(sim.waitForStarted(kEventLimitMs) && sim.waitForReadyRead(kEventLimitMs));
        const QString line = QString::fromLocal8Bit(sim.readLine());
        const QRegularExpressionMatch port =
            QRegularExpression(QStringLiteral("127\\.0\\.0\\.1:(\\d+)")).match(line);
        ASSERT_TRUE(port.hasMatch()) << line.toStdString();
        QFile ini(work.filePath(QStringLiteral("home/kxcfg.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[TfrmGPRS1]\r\nrgInterface_ItemIndex=2\r\nedIP_Text=127.0.0.1\r\nedConfigPort_Text=" +
                  port.captured(1).toLatin1() + "\r\ncbMakeRaport_Checked=0\r\n");
    }
    QString stateFile() const { return work.filePath(QStringLiteral("module-state")); }
    // The module's block as its state file holds it (hexadecimal); empty before the first write.
    QByteArray storedBlock(const char *number) const
    {
        QFile file(stateFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.startsWith(QByteArray(number) + ": "))
                return line.mid(4);
        }
        return {};
    }

    ProbeView probe() { return readProbe(work.filePath(QStringLiteral("probe/%1").arg(kxcfg().pid))); }
    bool waitProbe(const std::function<bool(const ProbeView &)> &done, int ms = kEventLimitMs)
    {
        return QTest::qWaitFor([&] { return done(probe()); }, ms);
    }
    // A click into the middle of a control of the docked window.
    void click(const QString &name)
    {
        const ProbeView view = probe();
        ASSERT_TRUE(view.shown(name)) << name.toStdString();
        clickAt(x11().screenPosition(kxcfg().window) + view.controls[name].rect.center());
    }
    // Types into a line edit of the docked window in place of its text.
    void retype(const QString &name, const QString &text)
    {
        ASSERT_NO_FATAL_FAILURE(click(name));
        // The keys go to the program at once; the click reaches it once the launcher has seen it.
        ASSERT_TRUE(waitProbe([&](const ProbeView &v) { return v.controls.value(name).focused; }));
        typeWithControl('a');
        typeText(text);
        ASSERT_TRUE(waitProbe([&](const ProbeView &v) { return v.controls.value(name).text == text; }))
            << name.toStdString() << ": " << probe().controls.value(name).text.toStdString();
    }
    // The box the program has open besides its main window.
    WindowId boxWindow()
    {
        for (WindowId w : x11().shownWindowsOf(kxcfg().pid)) {
            if (w != kxcfg().window)
                return w;
        }
        return 0;
    }
    void clickBoxButton(const QString &text)
    {
        const ProbeView view = probe();
        ASSERT_TRUE(view.buttons.contains(text))
            << QStringList(view.buttons.keys()).join(QLatin1Char(',')).toStdString();
        // A window manager shows the box a moment after the program has opened it.
        WindowId box = 0;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (box = boxWindow()) != 0; }, kEventLimitMs));
        clickAt(x11().screenPosition(box) + view.buttons[text].center());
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
    }
    const ToolHost::Entry &kxcfg() { return entry(m_kxcfg); }

    std::size_t m_kxcfg = 0;
    QTemporaryDir work;
    EnvironmentScope env;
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
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("btnStart")));
    ASSERT_TRUE(waitProbe(
        [](const ProbeView &v) {
            return v.shown(QStringLiteral("edAPN")) && v.controls.value(QStringLiteral("btnProg")).enabled &&
                   v.modal.isEmpty();
        },
        kSessionLimitMs));

    // The APN (block 01) and the packet size (block 03) changed, then "Programuj".
    ASSERT_NO_FATAL_FAILURE(retype(QStringLiteral("edAPN"), QStringLiteral("nowy.apn")));
    clickAt(x11().screenPosition(kxcfg().window) + probe().tabs.value(QStringLiteral("pgRPORT")).center());
    ASSERT_TRUE(waitProbe([](const ProbeView &v) { return v.shown(QStringLiteral("edPacketSizeNr1")); }));
    ASSERT_NO_FATAL_FAILURE(retype(QStringLiteral("edPacketSizeNr1"), QStringLiteral("1000")));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("btnProg")));
    ASSERT_TRUE(
        waitProbe([](const ProbeView &v) { return !v.controls.value(QStringLiteral("btnProg")).enabled; }));

    // The launcher is closed: KXCFG asks, and its user stays.
    const qint64 closed = platform::tickCount();
    form->close();
    ASSERT_TRUE(waitProbe([](const ProbeView &v) { return !v.modal.isEmpty(); }));
    EXPECT_TRUE(probe().modal.contains(QStringLiteral("zapis"))) << probe().modal.toStdString();
    ASSERT_NO_FATAL_FAILURE(clickBoxButton(QStringLiteral("Nie")));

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
    ASSERT_NO_FATAL_FAILURE(clickBoxButton(QStringLiteral("OK")));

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
