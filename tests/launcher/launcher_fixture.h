#pragma once

// The launcher's window under test, with the stand-in program playing the configurators.
#include "launcher/dock_area.h"
#include "launcher/dock_frame.h"
#include "launcher/dock_keyboard.h"
#include "launcher/launcher_log.h"
#include "launcher/tool_host.h"
#include "launcher/toolbox_form.h"
#include "platform/dialogs.h"
#include "platform/time_source.h"
#include "tests/launcher/desktop_input.h"
#include "tests/launcher/real_program.h"
#include "tests/launcher/window_manager_check.h"
#include "tests/support/wait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace launcher_test {

using launcher::DockFrame;
using launcher::ToolHost;
using launcher::WindowId;
using State = ToolHost::EntryState;

inline constexpr const char *kClasses[] = {"", "TfrmGPRS1", "TfrmKX1KX3", "TfrmQV1JQ3GSM"};
// The name the launcher gives the KX configurator (tool 1) in every box, as on its panel.
inline const QString kKxName = QStringLiteral("ZO Zeduzizododo");

// The keys the launcher's own widgets take.
// (The launcher runs in the test's own process.)
class LauncherKeys : public QObject
{
public:
    explicit LauncherKeys(QWidget *launcher) : m_launcher(launcher) { qApp->installEventFilter(this); }
    ~LauncherKeys() override { qApp->removeEventFilter(this); }
    QString typed;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == m_launcher)
            typed += static_cast<QKeyEvent *>(event)->text();
        return false;
    }

private:
    QWidget *m_launcher;
};

// The launcher's window over a folder of its own, in which the stand-in program plays the
// configurators. The folder's name holds spaces and characters a shell would act on.
class LauncherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "the launcher's tests need an X display (tests/launcher/on_display.sh)";
        ASSERT_TRUE(dir.isValid());
        // The launcher's log goes to its folder.
        launcherHome.set("KXSUITE_HOME", QFile::encodeName(dir.path()));
        form = std::make_unique<TfrmToolbox>(dir.path());
        // A program built with the sanitizers may take longer than the launcher's 5 s to show its
        // window on a loaded machine (ten times as long as alone); the test of that wait sets it back.
        host().setWindowWaitMs(kEventLimitMs);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), kEventLimitMs));
        ASSERT_TRUE(host().x11().isOpen());
        if (qEnvironmentVariableIsSet("LAUNCHER_TEST_WINDOW_MANAGER")) {
            ASSERT_TRUE(QTest::qWaitFor([] { return windowManagerRunning(); }, kEventLimitMs))
                << "no window manager came up";
        }
    }

    ToolHost &host() { return form->tools(); }

    // What the launcher says when a configurator stays, and asks when one does not answer.
    static QString stayedText(const QString &caption)
    {
        return QStringLiteral("Program „%1” pozostał otwarty, więc PRVB też pozostaje otwarty.\n"
                              "Aby zamknąć PRVB, zamknij najpierw okno tego programu.")
            .arg(caption);
    }
    static QString notAnsweringText(const QString &name)
    {
        return QStringLiteral("Program „%1” nie odpowiada.\nMożna zaczekać, aż znów zacznie odpowiadać "
                              "(wtedy zamknie się jak zwykle), albo wymusić jego zakończenie: to, czego "
                              "program nie zapisał, zostanie utracone.\n\nWymusić zakończenie programu "
                              "„%1”?")
            .arg(name);
    }
    // The launcher's log of today.
    static QString launcherLog()
    {
        QFile log(launcher::launcherLogPath(QDate::currentDate()));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }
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
    // A stand-in installed with "showWhenTold=1" ("changeWhenTold=1") shows its window (changes it)
    // now: what is "show" ("change").
    static void tell(const ToolHost::Entry &e, const char *what)
    {
        QFile told(e.path + QLatin1Char('.') + QLatin1String(what));
        ASSERT_TRUE(told.open(QIODevice::WriteOnly));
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
    // (Longer than the launcher's wait for a window, which the fixture sets to kEventLimitMs.)
    bool waitSettled(std::size_t index, int ms = 2 * kEventLimitMs)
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

    // Docks the stand-in of a tool (with these settings), started by its "Uruchom", at the top left of
    // the dock.
    void dockAtTopLeft(int toolNumber, const QString &settings)
    {
        install(toolNumber, settings);
        const std::size_t index = host().ProgHandle().size();
        (toolNumber == 1 ? form->Button1 : toolNumber == 2 ? form->Button3 : form->Button2)->click();
        ASSERT_TRUE(waitSettled(index));
        ASSERT_NO_FATAL_FAILURE(expectDockedInPnlBack(entry(index)));
        entry(index).frame->move(0, 0);
        host().announcePositions();
    }
    // Docks the stand-ins of tools 1 and 3 with these settings, each where its window came up.
    void dockTwo(const QString &firstSettings, const QString &secondSettings)
    {
        install(1, firstSettings);
        install(3, secondSettings);
        form->Button1->click();
        ASSERT_TRUE(waitSettled(0));
        form->Button2->click();
        ASSERT_TRUE(waitSettled(1));
        ASSERT_NO_FATAL_FAILURE(expectDockedInPnlBack(entry(0)));
        ASSERT_NO_FATAL_FAILURE(expectDockedInPnlBack(entry(1)));
    }
    // Docks the stand-ins of tools 1 and 3 (with tool 1's settings), the second frame over the
    // lower right part of the first.
    void dockTwoOverlapping(const QString &firstSettings = {})
    {
        ASSERT_NO_FATAL_FAILURE(dockTwo(firstSettings, {}));
        entry(0).frame->move(0, 0);
        entry(1).frame->move(160, 110);
        host().announcePositions();
        ASSERT_TRUE(QTest::qWaitFor([&] { return topFrame() == 1; }, kEventLimitMs));
    }
    // A docked program told by its user to stay (at answered, the launcher's tick) as the launcher
    // closes: the launcher says so at once, not after the time a program that keeps its window
    // without asking is given, gives its side bar back and closes no more.
    void expectSaidToStayAtOnce(const platform::DialogRecorder &dialogs, qint64 answered)
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !dialogs.entries().isEmpty() && form->CategoryPanelGroup1->isEnabled(); },
            kEventLimitMs));
        EXPECT_LT(platform::tickCount() - answered, ToolHost::CloseWaitMs);
        EXPECT_EQ(dialogs.texts(), QStringList{stayedText(kKxName)});
        EXPECT_FALSE(form->closeNote->isVisible());
        EXPECT_FALSE(host().isClosing());
        EXPECT_TRUE(form->isVisible());
    }
    // The launcher's own widgets take the keys: the launcher is active, no docked program is worked,
    // and the keyboard is on the window of its own the launcher gives it to.
    bool launcherHasKeys()
    {
        return QApplication::activeWindow() == form.get() && host().keyboard()->holder() == 0 &&
               x11().keyboardWindow() == host().keyboard()->ownWindow();
    }
    // The docked window of an entry takes the keys: its program is the one worked, and the keyboard
    // is on its window.
    bool dockedHasKeys(std::size_t index)
    {
        return host().keyboard()->holder() == entry(index).window &&
               x11().keyboardWindow() == entry(index).window;
    }
    // Docks the stand-ins of tools 1 (with these settings) and 3, each 300 x 200, side by side.
    void dockTwoApart(const QString &firstSettings)
    {
        ASSERT_NO_FATAL_FAILURE(dockTwo(firstSettings, QStringLiteral("size=300x200")));
        entry(0).frame->move(0, 0);
        entry(1).frame->move(360, 0);
        host().announcePositions();
    }
    // The launcher fills the screen, as it starts (without a window manager, the test places it).
    void maximize()
    {
        const QRect available = form->screen()->availableGeometry();
        if (windowManagerRunning())
            form->showMaximized();
        else
            form->setGeometry(available);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return form->width() >= available.width() - 20 && form->height() >= available.height() - 60;
            },
            kEventLimitMs))
            << form->width() << 'x' << form->height() << " on " << available.width() << 'x'
            << available.height();
    }
    // The part of the screen where the docked windows are seen.
    QRect dockView()
    {
        QWidget *view = form->scrBack->viewport();
        return {x11().screenPosition(static_cast<WindowId>(view->winId())), view->size()};
    }
    // Scrolls the launcher's dock, as the technician does with its scroll bars, until a part of
    // an entry's docked window (its coordinates) is in view, and says where that part is now on
    // the screen. The docked window's own idea of where it is (its last "position" event) agrees
    // with where it is.
    QRect bringIntoView(const ToolHost::Entry &e, QRect part)
    {
        e.frame->raise();
        QRect shown;
        const auto inView = [&] {
            shown = part.translated(x11().screenPosition(e.window));
            return dockView().contains(shown);
        };
        // Scrolled again while the scroll bars come and go as the launcher settles.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QRect wanted = part.translated(
                    e.frame->pos() +
                    QPoint(DockFrame::BorderWidth, DockFrame::BorderWidth + DockFrame::CaptionHeight));
                form->scrBack->ensureVisible(wanted.center().x(), wanted.center().y(), wanted.width() / 2 + 1,
                                             wanted.height() / 2 + 1);
                QTest::qWait(50);
                return inView();
            },
            kEventLimitMs))
            << "not in view: " << shown.x() << ',' << shown.y() << ' ' << shown.width() << 'x'
            << shown.height();
        return shown;
    }
    // A point of the screen on the launcher's side bar, below its panels: a click there turns to the
    // launcher's own widgets.
    QPoint sideBarPoint() const
    {
        return form->CategoryPanelGroup1->mapToGlobal(
            QPoint(form->CategoryPanelGroup1->width() / 2, form->CategoryPanelGroup1->height() - 20));
    }
    // Whether the window a is stacked above b on the desktop: among the window manager's clients, or
    // among the root's children without one.
    bool stackedAbove(WindowId a, WindowId b)
    {
        const std::vector<unsigned long> order =
            windowManagerRunning() ? clientStacking() : childrenOf(x11().root());
        const auto a_at = std::find(order.begin(), order.end(), a);
        const auto b_at = std::find(order.begin(), order.end(), b);
        return a_at != order.end() && b_at != order.end() && a_at > b_at;
    }
    // The window a docked entry's program shows besides its docked window and its boxes (a viewer); 0
    // when none.
    WindowId ownWindowOf(const ToolHost::Entry &e)
    {
        for (WindowId w : x11().shownWindowsOf(e.pid)) {
            if (w != e.window && !x11().isDialog(w))
                return w;
        }
        return 0;
    }
    // The box a docked entry's program shows besides its docked window; 0 when none.
    WindowId boxOf(const ToolHost::Entry &e)
    {
        for (WindowId w : x11().shownWindowsOf(e.pid)) {
            if (w != e.window && x11().isDialog(w))
                return w;
        }
        return 0;
    }
    // The launcher has taken a box of a docked program in: it keeps it above its own window.
    bool boxTakenIn(WindowId box) { return x11().transientFor(box) == static_cast<WindowId>(form->winId()); }
    // A box of an entry's program clicked (near its top, in the middle), once the launcher has taken it
    // in (no technician clicks it the moment it comes): it has the keys, and that program is the one
    // worked.
    void clickIntoBox(WindowId box, std::size_t index)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return boxTakenIn(box); }, kEventLimitMs));
        const QRect place(x11().screenPosition(box), x11().sizeOf(box));
        clickAt(place.topLeft() + QPoint(place.width() / 2, 10));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return x11().keyboardWindow() == box && host().keyboard()->holder() == entry(index).window;
            },
            kEventLimitMs))
            << "keyboard " << x11().keyboardWindow() << ", box " << box << ", holder "
            << host().keyboard()->holder();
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
    desktop_test::EnvironmentScope launcherHome;
    std::unique_ptr<TfrmToolbox> form;
    std::unique_ptr<QProcess> foreign;
};

} // namespace launcher_test
