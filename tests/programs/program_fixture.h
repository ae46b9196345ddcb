#pragma once

// A configurator started as the technician starts it, alone on the X display, with a simulator
// playing the module over a loopback TCP port: the test clicks and types through the X server and
// reads what the window shows from the probe loaded into the program (tests/launcher/
// widget_probe.cpp). The program's files ("beside the program") go to a folder of the test.
#include "tests/launcher/desktop_input.h"
#include "tests/launcher/real_program.h"
#include "tests/support/daily_logs.h"
#include "tests/support/wait.h"

#include "launcher/x11_windows.h"
#include "platform/message_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>

namespace program_test {

using desktop_test::ProbeView;
using desktop_test::WindowId;

class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "the programs' tests need an X display (tests/launcher/on_display.sh)";
        ASSERT_TRUE(x11.isOpen());
        ASSERT_TRUE(work.isValid());
        ASSERT_TRUE(QDir(work.path()).mkpath(QStringLiteral("home")));
        env.set("KXSUITE_HOME", QFile::encodeName(home()));
    }
    void TearDown() override
    {
        for (QProcess *p : {&program, &sim}) {
            p->kill();
            p->waitForFinished(kEventLimitMs);
        }
    }

    QString home() const { return work.filePath(QStringLiteral("home")); }
    QString stateFile() const { return work.filePath(QStringLiteral("module-state")); }
    // A block or record as the module holds it (hexadecimal); empty before the first write.
    QByteArray stored(const char *number) const { return desktop_test::storedBlock(stateFile(), number); }

    // The module: its simulator serving the port of the test (a free one the first time), keeping
    // its blocks in the state file of the test.
    void startModule(const QString &simulator, QStringList arguments)
    {
        arguments << QStringLiteral("--listen") << QStringLiteral("127.0.0.1:%1").arg(port)
                  << QStringLiteral("--state") << stateFile();
        sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const quint16 bound = desktop_test::startSimulator(sim, simulator, arguments);
        ASSERT_NE(bound, 0) << simulator.toStdString() << " did not start";
        port = bound;
    }
    // The module dies.
    void killModule()
    {
        sim.kill();
        ASSERT_TRUE(sim.waitForFinished(kEventLimitMs));
    }

    // The module dies once its first block or record is written: from then on it keeps them in
    // its state file.
    void killModuleAtFirstWrite()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(stateFile()); }, kSessionLimitMs));
        ASSERT_NO_FATAL_FAILURE(killModule());
    }

    // Starts the program with the probe telling of the controls (the first of them shown once
    // the window is up) and waits for its main window.
    void startProgram(const QString &path, const QByteArray &windowClass, const QStringList &controls)
    {
        desktop_test::loadProbe(env, work.filePath(QStringLiteral("probe")), controls);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(path, QStringList());
        ASSERT_TRUE(program.waitForStarted(kEventLimitMs)) << path.toStdString();
        const qint64 pid = program.processId();
        WindowId main = 0;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (main = x11.findMainWindow(windowClass, pid, true)) != 0; },
                                    kEventLimitMs))
            << "no window of class " << windowClass.constData();
        window.attach(x11, pid, main);
        ASSERT_TRUE(window.waitProbe([&](const ProbeView &v) { return v.shown(controls.first()); }));
    }
    // The window's close button (WM_DELETE_WINDOW, as a window manager sends it).
    void closeWindow() { ASSERT_TRUE(x11.requestClose(window.window())); }
    // The window closed after a write stopped: the program asks, is told "Tak" and ends; the
    // values are kept in the file, readable by the technician alone (it holds passwords).
    void closeKeepingValues(const QString &question, const QString &kept)
    {
        ASSERT_NO_FATAL_FAILURE(closeWindow());
        ASSERT_NO_FATAL_FAILURE(window.answer(question, QStringLiteral("Tak"), kEventLimitMs));
        ASSERT_NO_FATAL_FAILURE(expectEnded());
        ASSERT_TRUE(QFileInfo(kept).isFile()) << kept.toStdString();
        EXPECT_EQ(modeOf(kept), 0600);
    }
    // The close question's own close and the main window's close sent together (a hurried
    // technician's two clicks): the box goes, answered by staying, and the window's close that came
    // with it is never taken unasked: it asks again, and Return on that keeps the window.
    void closesTogetherAskAgain(const QString &question)
    {
        ASSERT_NO_FATAL_FAILURE(closeWindow());
        WindowId asked = 0;
        ASSERT_NO_FATAL_FAILURE(waitForBox(question, &asked));
        requestCloseTogether({asked, window.window()});
        ASSERT_TRUE(window.waitProbe(
            [&](const ProbeView &v) { return v.modal.contains(question) && v.modalWindow != asked; },
            kEventLimitMs))
            << (program.state() == QProcess::Running ? "running, the box: " : "ended, the box: ")
            << window.probe().modal.toStdString();
        ASSERT_NO_FATAL_FAILURE(dismiss(question, XK_Return));
        ASSERT_NO_FATAL_FAILURE(expectStaysOpen());
    }
    // The window of the box that says this, once the probe tells of it; 0 when none comes within
    // ms. Its text and its window from the same look at the probe: by the next look the box may
    // have gone (a question that closes by itself) and another come.
    WindowId boxSaying(const QString &text, int ms) const
    {
        WindowId box = 0;
        static_cast<void>(window.waitProbe(
            [&](const ProbeView &v) {
                box = v.modal.contains(text) ? v.modalWindow : 0;
                return box != 0;
            },
            ms));
        return box;
    }
    // The box that asks this, once it is shown and the window manager has given it the keyboard:
    // its window.
    void waitForBox(const QString &question, WindowId *box)
    {
        *box = boxSaying(question, kEventLimitMs);
        ASSERT_NE(*box, 0u) << window.probe().modal.toStdString();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return boxes().contains(*box) && activeWindow() == *box; }, kEventLimitMs))
            << "active: " << activeWindow() << ", the box: " << *box;
    }
    // A reflex on the box that asks this: a key (XK_Return, XK_Escape) or, with none, the box's own
    // close button (as the window manager sends it). The box goes, and the program runs on (and
    // acts on the answer a moment later: see ProgramWindow::clickBoxButton).
    void dismiss(const QString &question, unsigned long keySym)
    {
        WindowId asked = 0;
        ASSERT_NO_FATAL_FAILURE(waitForBox(question, &asked));
        if (keySym != 0)
            pressKey(keySym);
        else
            ASSERT_TRUE(x11.requestClose(asked));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes().contains(asked); }, kEventLimitMs))
            << window.probe().modal.toStdString();
        ASSERT_TRUE(window.waitProbe([&](const ProbeView &v) { return v.modalWindow != asked; }))
            << window.probe().modal.toStdString();
        EXPECT_EQ(program.state(), QProcess::Running);
    }
    // A close asked while a write runs whose values cannot be kept: the question (breakOff) says so.
    // The module dies while it is open: the question goes, the loss of the link (lost) is said, and
    // the close is asked again (again), saying the close would lose the values (loses); Return keeps
    // the window and the values typed, and nothing is said lost yet. Closed then with "Tak", the
    // program ends. (log: the program's daily log.)
    void closeLeftUnansweredAsksAgain(const QString &breakOff, const QString &lost, const QString &again,
                                      const QString &loses, const std::function<QString()> &log)
    {
        ASSERT_NO_FATAL_FAILURE(closeWindow());
        const WindowId asked = boxSaying(breakOff, kEventLimitMs);
        ASSERT_NE(asked, 0u) << window.probe().modal.toStdString();
        EXPECT_TRUE(window.probe().modal.contains(QStringLiteral("nie mogą zostać zachowane")))
            << window.probe().modal.toStdString();
        ASSERT_NO_FATAL_FAILURE(killModule());
        ASSERT_TRUE(window.waitBox(lost, kSessionLimitMs)) << window.probe().modal.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes().contains(asked); }, kEventLimitMs));
        ASSERT_NO_FATAL_FAILURE(window.answer(lost, QStringLiteral("OK"), kEventLimitMs));

        ASSERT_TRUE(window.waitBox(again, kEventLimitMs)) << window.probe().modal.toStdString();
        EXPECT_TRUE(window.probe().modal.contains(loses)) << window.probe().modal.toStdString();
        ASSERT_NO_FATAL_FAILURE(dismiss(again, XK_Return));
        ASSERT_NO_FATAL_FAILURE(expectStaysOpen());
        EXPECT_EQ(window.probe().text(QStringLiteral("edAPN")), QStringLiteral("nowy.apn"));
        EXPECT_FALSE(log().contains(QStringLiteral("utracono"))) << log().toStdString();

        ASSERT_NO_FATAL_FAILURE(closeWindow());
        ASSERT_NO_FATAL_FAILURE(window.answer(again, QStringLiteral("Tak"), kEventLimitMs));
        ASSERT_NO_FATAL_FAILURE(expectEnded());
    }
    // The boxes that say these come up one at a time, in any order: each alone, the others waiting
    // their turn, in front with the keyboard, and answered by Return. The program runs on.
    void answerInTurnByReturn(const QStringList &texts)
    {
        ASSERT_NO_FATAL_FAILURE(answerEachByReturn(texts, [this](WindowId box, const QString &shown) {
            EXPECT_EQ(boxes(), QList<WindowId>{box}) << shown.toStdString();
        }));
        ASSERT_NO_FATAL_FAILURE(expectStaysOpen());
    }
    // Each box that says one of these, in any order, in front with the keyboard and answered by
    // Return, with what else holds of it before its Return (onEach: its window and text); nothing
    // said of the program's other windows.
    void answerEachByReturn(QStringList texts,
                            const std::function<void(WindowId box, const QString &shown)> &onEach = {})
    {
        WindowId answered = 0;
        while (!texts.isEmpty()) {
            WindowId box = 0;
            QString shown;
            // (The probe may still tell of the box answered a moment ago.)
            ASSERT_TRUE(window.waitProbe(
                [&](const ProbeView &v) {
                    shown = v.modal;
                    box = v.modalWindow;
                    return !shown.isEmpty() && box != 0 && box != answered;
                },
                kSessionLimitMs))
                << "waiting for one of: " << texts.join(QStringLiteral(" | ")).toStdString();
            const auto said = std::find_if(texts.begin(), texts.end(),
                                           [&](const QString &text) { return shown.contains(text); });
            ASSERT_NE(said, texts.end()) << "an unexpected box: " << shown.toStdString();
            texts.erase(said);
            ASSERT_TRUE(QTest::qWaitFor([&] { return boxes().contains(box) && activeWindow() == box; },
                                        kEventLimitMs))
                << "active: " << activeWindow() << ", the box: " << box << " (" << shown.toStdString() << ')';
            if (onEach)
                onEach(box, shown);
            pressKey(XK_Return);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes().contains(box); }, kEventLimitMs))
                << "Return did not answer: " << shown.toStdString();
            answered = box;
        }
    }
    // Tab (as many times as it takes, within a limit) until the named control has the keyboard focus.
    void tabTo(const QString &name)
    {
        for (int press = 0; press < 80; ++press) {
            const ProbeView now = window.probe();
            if (now.focus == name)
                return;
            pressKey(XK_Tab);
            // The next look once the program has moved the focus.
            ASSERT_TRUE(window.waitProbe([&](const ProbeView &v) { return v.focusMoves != now.focusMoves; }))
                << "Tab moved no focus from " << now.focus.toStdString();
        }
        FAIL() << "Tab never reached " << name.toStdString();
    }
    // The program ends by itself, normally.
    void expectEnded()
    {
        ASSERT_TRUE(program.waitForFinished(kEventLimitMs));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }
    // A question about the operation under way, left open while the operation ends: it goes by
    // itself, and the result is the one box shown; told "OK", the program stays.
    void leaveQuestionOpen(const QString &question, const QString &result)
    {
        const WindowId asked = boxSaying(question, kEventLimitMs);
        ASSERT_NE(asked, 0u) << window.probe().modal.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return boxes().contains(asked); }, kEventLimitMs));

        ASSERT_NO_FATAL_FAILURE(expectOnlyBox(result, asked));
        ASSERT_NO_FATAL_FAILURE(window.answer(result, QStringLiteral("OK"), kEventLimitMs));
        ASSERT_NO_FATAL_FAILURE(expectStaysOpen());
    }
    // The box that says this comes, and the question asked before it goes by itself: the box is the
    // one the program shows (on the screen too, where the window manager maps and unmaps windows a
    // moment after the program has asked it to).
    void expectOnlyBox(const QString &text, WindowId question)
    {
        const WindowId box = boxSaying(text, kSessionLimitMs);
        ASSERT_NE(box, 0u) << window.probe().modal.toStdString();
        EXPECT_NE(box, question);
        EXPECT_TRUE(QTest::qWaitFor([&] { return boxes() == QList<WindowId>{box}; }, kEventLimitMs))
            << "the box: " << box << ", the question: " << question << ", shown: " << boxes().size();
    }
    // The program runs on with its main window and no box open, on the screen too.
    void expectStaysOpen()
    {
        ASSERT_TRUE(window.waitProbe([](const ProbeView &v) { return v.modal.isEmpty(); }));
        EXPECT_EQ(program.state(), QProcess::Running);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return x11.shownWindowsOf(window.pid()) == QList<WindowId>{window.window()}; },
            kEventLimitMs))
            << "shown besides the main window: " << boxes().size();
    }
    // The boxes the program shows besides its main window.
    QList<WindowId> boxes() const
    {
        QList<WindowId> shown = x11.shownWindowsOf(window.pid());
        shown.removeAll(window.window());
        return shown;
    }

    // Values held in memory only, saved to this file with the window's own button: the close
    // question says where they are and loses nothing, Escape stays; the log has the save once.
    void closeSaysWhereTheyAre(const QString &saved, const QString &module, const QString &logName)
    {
        ASSERT_NO_FATAL_FAILURE(closeWindow());
        const QString there = QStringLiteral("Zapisano je w pliku %1.").arg(platform::quotedPath(saved));
        ASSERT_TRUE(window.waitBox(there, kEventLimitMs)) << window.probe().modal.toStdString();
        EXPECT_FALSE(window.probe().modal.contains(QStringLiteral("utraci")))
            << window.probe().modal.toStdString();
        ASSERT_NO_FATAL_FAILURE(dismiss(there, XK_Escape));
        const QString log = dailyLog(logName);
        EXPECT_EQ(
            log.count(QStringLiteral("wartości przerwanego zapisu do modułu %1 zapisano w wybranym pliku %2")
                          .arg(module, platform::quotedPath(saved))),
            1)
            << log.toStdString();
    }
    // The program's daily log of this name, every day's.
    QString dailyLog(const QString &name) const
    {
        return test_support::dailyLogSince(QDir(home()).filePath(QStringLiteral("LOGS")), name);
    }

    static int modeOf(const QString &path)
    {
        struct stat st
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }

    QTemporaryDir work;
    desktop_test::EnvironmentScope env;
    launcher::X11Windows x11;
    QProcess program;
    QProcess sim;
    desktop_test::ProgramWindow window{work.filePath(QStringLiteral("probe"))};
    quint16 port = 0;
};

} // namespace program_test
