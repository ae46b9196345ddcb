#include "launcher/dock_frame.h"
#include "launcher/tool_host.h"
#include "launcher/toolbox_form.h"
#include "platform/dialogs.h"
#include "platform/time_source.h"
#include "tests/launcher/desktop_input.h"
#include "tests/launcher/window_manager_check.h"
#include "tests/support/wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using launcher::DockFrame;
using launcher::ToolHost;
using launcher::WindowId;
using State = ToolHost::EntryState;

namespace {

const char *const kClasses[] = {"", "TfrmGPRS1", "TfrmKX1KX3", "TfrmQV1JQ3GSM"};

// The launcher's window over a folder of its own, in which the stand-in program plays the
// configurators. The folder's name holds spaces and characters a shell would act on.
class LauncherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "the launcher's tests need an X display (xvfb-run)";
        ASSERT_TRUE(dir.isValid());
        form = std::make_unique<TfrmToolbox>(dir.path());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), kEventLimitMs));
        ASSERT_TRUE(host().x11().isOpen());
        if (qEnvironmentVariableIsSet("LAUNCHER_TEST_WINDOW_MANAGER")) {
            ASSERT_TRUE(QTest::qWaitFor([] { return windowManagerRunning(); }, kEventLimitMs))
                << "no window manager came up";
        }
    }

    ToolHost &host() { return form->tools(); }
    launcher::X11Windows &x11() { return host().x11(); }
    const ToolHost::Entry &entry(std::size_t index) { return *host().ProgHandle().at(index); }

    // Puts the stand-in at a configurator's place, with its class and the given settings.
    static void installAt(const QString &path, const char *windowClass, const QString &settings)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(QStringLiteral(STAND_IN_TOOL), path));
        QFile conf(path + QStringLiteral(".conf"));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conf.write(QStringLiteral("class=%1\n%2\n").arg(QLatin1String(windowClass), settings).toUtf8());
    }
    void install(int toolNumber, const QString &settings = {})
    {
        installAt(form->toolPath(toolNumber), kClasses[toolNumber], settings);
    }

    // The events the stand-in noted for one of its processes.
    static QStringList events(const QString &path, qint64 pid)
    {
        QFile log(path + QStringLiteral(".log"));
        QStringList result;
        if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
            return result;
        const QString prefix = QString::number(pid) + QLatin1Char(' ');
        for (const QByteArray &raw : log.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw);
            if (line.startsWith(prefix))
                result << line.mid(prefix.size());
        }
        return result;
    }
    QStringList events(const ToolHost::Entry &e) { return events(e.path, e.pid); }

    static bool waiting(State state)
    {
        return state == State::Starting || state == State::Waiting || state == State::Releasing;
    }
    bool waitSettled(std::size_t index, int ms = kEventLimitMs)
    {
        return QTest::qWaitFor(
            [&] { return host().ProgHandle().size() > index && !waiting(entry(index).state); }, ms);
    }
    bool closeLauncher(int ms = kEventLimitMs)
    {
        form->close();
        return QTest::qWaitFor([&] { return !form->isVisible(); }, ms);
    }
    static bool ended(const ToolHost::Entry &e)
    {
        return e.process && e.process->state() == QProcess::NotRunning;
    }
    // Whether the window sits anywhere inside the launcher's window.
    bool insideLauncher(WindowId window)
    {
        const auto launcher = static_cast<WindowId>(form->winId());
        for (WindowId up = x11().parentOf(window); up != 0 && up != x11().root(); up = x11().parentOf(up)) {
            if (up == launcher)
                return true;
        }
        return false;
    }
    void expectDockedInPnlBack(const ToolHost::Entry &e)
    {
        EXPECT_EQ(e.state, State::Docked);
        ASSERT_NE(e.window, 0u);
        ASSERT_NE(e.frame, nullptr);
        EXPECT_EQ(e.frame->parentWidget(), form->pnlBack);
        EXPECT_EQ(x11().parentOf(e.window), static_cast<WindowId>(e.frame->clientWindow()));
        EXPECT_EQ(e.frame->clientSize(), x11().sizeOf(e.window));
        EXPECT_EQ(x11().processOf(e.window), e.pid);
        EXPECT_EQ(x11().classOf(e.window), QByteArray(kClasses[e.toolNumber]));
    }

    // Docks the stand-ins of tools 1 and 3 (with tool 1's settings), the second frame over the
    // lower right part of the first.
    void dockTwoOverlapping(const QString &firstSettings = {})
    {
        install(1, firstSettings);
        install(3);
        form->Button1->click();
        ASSERT_TRUE(waitSettled(0));
        form->Button2->click();
        ASSERT_TRUE(waitSettled(1));
        ASSERT_NO_FATAL_FAILURE(expectDockedInPnlBack(entry(0)));
        ASSERT_NO_FATAL_FAILURE(expectDockedInPnlBack(entry(1)));
        entry(0).frame->move(0, 0);
        entry(1).frame->move(160, 110);
        host().announcePositions();
        ASSERT_TRUE(QTest::qWaitFor([&] { return topFrame() == 1; }, kEventLimitMs));
    }
    // Which entry's frame is in front in the launcher; -1 when none is.
    int topFrame()
    {
        const std::vector<unsigned long> stacking = childrenOf(form->pnlBack->winId());
        for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
            for (std::size_t i = 0; i < host().ProgHandle().size(); ++i) {
                if (entry(i).frame && *it == entry(i).frame->winId())
                    return int(i);
            }
        }
        return -1;
    }
    // A point of the screen inside an entry's docked window, near its lower left corner, that no
    // other frame covers.
    QPoint uncovered(std::size_t index)
    {
        const WindowId window = entry(index).window;
        const QPoint at = x11().screenPosition(window) + QPoint(20, x11().sizeOf(window).height() - 15);
        for (std::size_t i = 0; i < host().ProgHandle().size(); ++i) {
            if (i != index && entry(i).frame) {
                EXPECT_FALSE(
                    QRect(entry(i).frame->mapToGlobal(QPoint(0, 0)), entry(i).frame->size()).contains(at));
            }
        }
        return at;
    }

    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/PRVB folder; $(touch pwned) & x-XXXXXX")};
    std::unique_ptr<TfrmToolbox> form;
    std::unique_ptr<QProcess> foreign;
};

TEST_F(LauncherTest, DocksEachConfiguratorInPnlBackAndClosesThemWithTheLauncher)
{
    for (int tool = 1; tool <= 3; ++tool)
        install(tool);
    form->Button1->click();
    form->Button3->click();
    form->Button2->click();
    ASSERT_EQ(host().ProgHandle().size(), 3u);
    const int expectedTools[] = {1, 2, 3};
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(waitSettled(i)) << i;
        EXPECT_EQ(entry(i).toolNumber, expectedTools[i]);
        EXPECT_EQ(entry(i).path, form->toolPath(expectedTools[i]));
        ASSERT_NO_FATAL_FAILURE(expectDockedInPnlBack(entry(i)));
    }
    // The path went to no shell.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("pwned")));

    ASSERT_TRUE(closeLauncher());
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(ended(entry(i))) << i;
        EXPECT_EQ(entry(i).process->exitStatus(), QProcess::NormalExit) << i;
        EXPECT_TRUE(events(entry(i)).contains(QStringLiteral("close"))) << i;
    }
}

TEST_F(LauncherTest, EachStartDocksTheWindowOfItsOwnProcessOnly)
{
    install(1);
    // The same configurator already runs on its own, outside the launcher.
    QTemporaryDir elsewhere;
    const QString loose = elsewhere.filePath(QStringLiteral("KXCFG"));
    installAt(loose, kClasses[1], {});
    foreign = std::make_unique<QProcess>();
    foreign->start(loose, {});
    ASSERT_TRUE(foreign->waitForStarted(kEventLimitMs));
    WindowId foreignWindow = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            foreignWindow = x11().findMainWindow("TfrmGPRS1", foreign->processId(), true);
            return foreignWindow != 0;
        },
        kEventLimitMs));

    form->Button1->click();
    form->Button1->click();
    ASSERT_TRUE(waitSettled(0));
    ASSERT_TRUE(waitSettled(1));
    ASSERT_NO_FATAL_FAILURE(expectDockedInPnlBack(entry(0)));
    ASSERT_NO_FATAL_FAILURE(expectDockedInPnlBack(entry(1)));
    EXPECT_NE(entry(0).pid, entry(1).pid);
    EXPECT_NE(entry(0).window, entry(1).window);
    EXPECT_FALSE(insideLauncher(foreignWindow));

    ASSERT_TRUE(closeLauncher());
    EXPECT_TRUE(ended(entry(0)));
    EXPECT_TRUE(ended(entry(1)));
    // The instance the launcher did not start is neither closed nor ended.
    EXPECT_EQ(foreign->state(), QProcess::Running);
    EXPECT_TRUE(x11().exists(foreignWindow));
    EXPECT_FALSE(insideLauncher(foreignWindow));
    EXPECT_FALSE(events(loose, foreign->processId()).contains(QStringLiteral("close")));
}

TEST_F(LauncherTest, ConfiguratorClosedByHandIsSkippedWhenTheLauncherCloses)
{
    install(1);
    install(3);
    form->Button1->click();
    form->Button2->click();
    ASSERT_TRUE(waitSettled(0));
    ASSERT_TRUE(waitSettled(1));
    entry(0).frame->closeButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended(entry(0)); }, kEventLimitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return entry(0).frame.isNull(); }, kEventLimitMs));

    const qint64 start = platform::tickCount();
    ASSERT_TRUE(closeLauncher());
    EXPECT_LT(platform::tickCount() - start, ToolHost::CloseWaitMs);
    EXPECT_EQ(events(entry(0)).count(QStringLiteral("close")), 1);
    EXPECT_TRUE(events(entry(1)).contains(QStringLiteral("close")));
    EXPECT_EQ(entry(1).process->exitStatus(), QProcess::NormalExit);
}

TEST_F(LauncherTest, ConfiguratorIgnoringTheCloseRequestIsEndedAfterFiveSeconds)
{
    install(1, QStringLiteral("ignoreClose=1"));
    install(3);
    form->Button1->click();
    form->Button2->click();
    ASSERT_TRUE(waitSettled(0));
    ASSERT_TRUE(waitSettled(1));
    qint64 stubbornEnded = 0;
    qint64 otherEnded = 0;
    QObject::connect(entry(0).process, &QProcess::finished, [&] { stubbornEnded = platform::tickCount(); });
    QObject::connect(entry(1).process, &QProcess::finished, [&] { otherEnded = platform::tickCount(); });

    const qint64 start = platform::tickCount();
    ASSERT_TRUE(closeLauncher());
    EXPECT_TRUE(events(entry(0)).contains(QStringLiteral("close")));
    EXPECT_EQ(entry(0).process->exitStatus(), QProcess::CrashExit);
    EXPECT_GE(stubbornEnded - start, ToolHost::CloseWaitMs);
    EXPECT_LT(stubbornEnded - start, 2 * ToolHost::CloseWaitMs); // not after a second wait
    // The next one is closed after it, and obeys.
    EXPECT_TRUE(events(entry(1)).contains(QStringLiteral("close")));
    EXPECT_EQ(entry(1).process->exitStatus(), QProcess::NormalExit);
    EXPECT_GT(otherEnded, stubbornEnded);
}

TEST_F(LauncherTest, WindowComingUpLateIsNotDockedButIsClosedWithTheLauncher)
{
    install(1, QStringLiteral("showAfterMs=6500"));
    const qint64 start = platform::tickCount();
    form->Button1->click();
    ASSERT_TRUE(waitSettled(0));
    EXPECT_GE(platform::tickCount() - start, ToolHost::WindowWaitMs);
    EXPECT_EQ(entry(0).state, State::NotDocked);
    EXPECT_EQ(entry(0).window, 0u);

    WindowId late = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (late = x11().findMainWindow("TfrmGPRS1", entry(0).pid, true)) != 0; }, kEventLimitMs));
    EXPECT_FALSE(insideLauncher(late));

    ASSERT_TRUE(closeLauncher());
    ASSERT_TRUE(ended(entry(0)));
    EXPECT_TRUE(events(entry(0)).contains(QStringLiteral("close")));
    EXPECT_EQ(entry(0).process->exitStatus(), QProcess::NormalExit);
}

TEST_F(LauncherTest, ConfiguratorWithoutAWindowIsEndedWhenTheLauncherCloses)
{
    install(1, QStringLiteral("showAfterMs=60000"));
    form->Button1->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return entry(0).state == State::Waiting; }, kEventLimitMs));

    const qint64 start = platform::tickCount();
    ASSERT_TRUE(closeLauncher());
    EXPECT_EQ(entry(0).state, State::NotDocked);
    ASSERT_TRUE(ended(entry(0)));
    EXPECT_EQ(entry(0).process->exitStatus(), QProcess::CrashExit);
    EXPECT_GE(platform::tickCount() - start, ToolHost::CloseWaitMs);
}

TEST_F(LauncherTest, LauncherStaysResponsiveWhileItWaitsForTheWindow)
{
    install(1, QStringLiteral("showAfterMs=1500"));
    const qint64 start = platform::tickCount();
    form->Button1->click();
    EXPECT_LT(platform::tickCount() - start, 1500); // back before the window comes
    EXPECT_TRUE(waiting(entry(0).state));

    // Meanwhile the launcher's own events go on: a second start is taken at once.
    install(3);
    form->Button2->click();
    ASSERT_TRUE(waitSettled(1));
    EXPECT_TRUE(waiting(entry(0).state));
    ASSERT_NO_FATAL_FAILURE(expectDockedInPnlBack(entry(1)));

    ASSERT_TRUE(waitSettled(0));
    EXPECT_GE(platform::tickCount() - start, 1500);
    ASSERT_NO_FATAL_FAILURE(expectDockedInPnlBack(entry(0)));
}

TEST_F(LauncherTest, ProgramThatCannotBeStartedIsReported)
{
    platform::DialogRecorder dialogs;
    // Tool 1: no program at all; tool 2: a file without execute rights; tool 3: a folder.
    const QString notExecutable = form->toolPath(2);
    QDir().mkpath(QFileInfo(notExecutable).path());
    QFile file(notExecutable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    ASSERT_TRUE(QDir().mkpath(form->toolPath(3)));

    form->Button1->click();
    form->Button3->click();
    form->Button2->click();
    QStringList expected;
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(waitSettled(i)) << i;
        EXPECT_EQ(entry(i).state, State::NotStarted) << i;
        EXPECT_EQ(entry(i).process, nullptr) << i;
        EXPECT_EQ(entry(i).window, 0u) << i;
        expected << QStringLiteral("Błąd uruchamiania ") + entry(i).path;
    }
    EXPECT_EQ(dialogs.texts(), expected);
    for (const auto &box : dialogs.entries())
        EXPECT_EQ(box.kind, platform::MsgKind::Error);
    EXPECT_EQ(expected.first(),
              QStringLiteral("Błąd uruchamiania ") + dir.path() + QStringLiteral("/TOOLS/KXCFG/KXCFG"));

    const qint64 start = platform::tickCount();
    ASSERT_TRUE(closeLauncher());
    EXPECT_LT(platform::tickCount() - start, ToolHost::CloseWaitMs); // nothing to wait for
}

TEST_F(LauncherTest, FrameShowsTheDockedWindowsTitleAndFollowsItsSize)
{
    install(1, QStringLiteral("changeAfterMs=700"));
    form->Button1->click();
    ASSERT_TRUE(waitSettled(0));
    ASSERT_NO_FATAL_FAILURE(expectDockedInPnlBack(entry(0)));
    const DockFrame *frame = entry(0).frame;
    EXPECT_EQ(frame->caption(), QStringLiteral("TfrmGPRS1"));
    EXPECT_EQ(frame->clientSize(), QSize(320, 200));

    EXPECT_TRUE(
        QTest::qWaitFor([&] { return frame->caption() == QStringLiteral("Zmieniony"); }, kEventLimitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->clientSize() == QSize(400, 260); }, kEventLimitMs));
    EXPECT_EQ(x11().sizeOf(entry(0).window), QSize(400, 260));
}

TEST_F(LauncherTest, DockedWindowKnowsWhereItIsOnTheScreen)
{
    install(1);
    form->Button1->click();
    ASSERT_TRUE(waitSettled(0));
    ASSERT_NO_FATAL_FAILURE(expectDockedInPnlBack(entry(0)));
    const auto lastPosition = [&] {
        const QStringList moves = events(entry(0)).filter(QStringLiteral("position "));
        return moves.isEmpty() ? QString() : moves.last();
    };
    const auto actual = [&] {
        const QPoint p = x11().screenPosition(entry(0).window);
        return QStringLiteral("position %1 %2").arg(p.x()).arg(p.y());
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return lastPosition() == actual(); }, kEventLimitMs))
        << lastPosition().toStdString() << " vs " << actual().toStdString();

    form->move(form->pos() + QPoint(40, 30));
    EXPECT_TRUE(QTest::qWaitFor([&] { return lastPosition() == actual(); }, kEventLimitMs))
        << lastPosition().toStdString() << " vs " << actual().toStdString();

    // Dragged by its caption bar inside the launcher.
    DockFrame *frame = entry(0).frame;
    const QPoint grab(40, DockFrame::BorderWidth + 5);
    QTest::mousePress(frame, Qt::LeftButton, {}, grab);
    QTest::mouseMove(frame, grab + QPoint(25, 15));
    QTest::mouseRelease(frame, Qt::LeftButton, {}, grab + QPoint(25, 15));
    EXPECT_TRUE(QTest::qWaitFor([&] { return lastPosition() == actual(); }, kEventLimitMs))
        << lastPosition().toStdString() << " vs " << actual().toStdString();
}

} // namespace

TEST_F(LauncherTest, AClickIntoACoveredDockedWindowBringsItToTheFront)
{
    ASSERT_NO_FATAL_FAILURE(dockTwoOverlapping());
    clickAt(uncovered(0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return topFrame() == 0; }, kEventLimitMs));
    // The click went on to the program.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return events(entry(0)).contains(QStringLiteral("press")); }, kEventLimitMs));
    EXPECT_FALSE(events(entry(1)).contains(QStringLiteral("press")));
}

// A docked program's message box blocks its window: it stays above the launcher, also when the
// technician clicks into the docked window beside it (the window manager then raises the
// launcher's window).
TEST_F(LauncherTest, ADockedProgramsBoxStaysAboveTheLauncher)
{
    ASSERT_NO_FATAL_FAILURE(dockTwoOverlapping(QStringLiteral("boxAfterMs=300")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return events(entry(0)).contains(QStringLiteral("box")); }, kEventLimitMs));
    WindowId box = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (WindowId w : x11().shownWindowsOf(entry(0).pid)) {
                if (w != entry(0).window)
                    box = w;
            }
            return box != 0;
        },
        kEventLimitMs));
    const auto launcher = static_cast<WindowId>(form->winId());
    EXPECT_TRUE(QTest::qWaitFor([&] { return x11().transientFor(box) == launcher; }, kEventLimitMs));
    // Where the window manager stacks the box: above the launcher. (Without one, nothing moves
    // the launcher over it.)
    const auto expectBoxAboveLauncher = [&] {
        if (!windowManagerRunning())
            return;
        const std::vector<unsigned long> stacking = clientStacking();
        const auto place = [&](WindowId w) {
            return std::find(stacking.begin(), stacking.end(), w) - stacking.begin();
        };
        ASSERT_LT(place(box), qsizetype(stacking.size()));
        ASSERT_LT(place(launcher), qsizetype(stacking.size()));
        EXPECT_GT(place(box), place(launcher)) << "the box went under the launcher";
    };

    const QPoint beside = uncovered(0);
    ASSERT_FALSE(QRect(x11().screenPosition(box), x11().sizeOf(box)).contains(beside));
    clickAt(beside);
    // The click came through the window manager to the launcher.
    ASSERT_TRUE(QTest::qWaitFor([&] { return topFrame() == 0; }, kEventLimitMs));
    expectBoxAboveLauncher();
    EXPECT_FALSE(events(entry(0)).contains(QStringLiteral("press"))); // the box blocks the window

    // The other docked program goes on working beside the box, and keeps its keyboard.
    clickAt(uncovered(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return topFrame() == 1; }, kEventLimitMs));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return events(entry(1)).contains(QStringLiteral("press")); }, kEventLimitMs));
    expectBoxAboveLauncher();
    if (windowManagerRunning()) {
        EXPECT_EQ(activeWindow(), launcher);
    }
}
