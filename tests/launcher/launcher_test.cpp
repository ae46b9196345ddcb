#include "tests/launcher/launcher_fixture.h"

#include "launcher/category_panel.h"
#include "platform/dialogs.h"
#include "platform/message_text.h"
#include "platform/time_source.h"
#include "platform/widgets/return_key.h"
#include "tests/launcher/desktop_input.h"
#include "tests/launcher/window_manager_check.h"
#include "tests/support/wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include <signal.h>

using namespace launcher_test;

namespace {

// "Uruchom" pressed with Return, with the keypad's Enter or clicked: each starts its
// configurator, docked in the launcher.
TEST_F(LauncherTest, DocksEachConfiguratorInPnlBackAndClosesThemWithTheLauncher)
{
    for (int tool = 1; tool <= 3; ++tool)
        install(tool);
    // As PRVB's main has it.
    const platform::ReturnPressesFocusedButton returnKey;
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kEventLimitMs));
    const std::pair<QPushButton *, unsigned long> keyed[] = {{form->Button1, XK_Return},
                                                             {form->Button3, XK_KP_Enter}};
    for (const auto &[button, key] : keyed) {
        const std::size_t started = host().ProgHandle().size();
        if (started > 0) {
            // The configurator started before has the keys: a click on the launcher's side bar
            // gives them back to its widgets.
            clickAt(sideBarPoint());
            ASSERT_TRUE(QTest::qWaitFor([&] { return launcherHasKeys(); }, kEventLimitMs));
        }
        button->setFocus();
        pressKey(key);
        ASSERT_TRUE(QTest::qWaitFor([&] { return host().ProgHandle().size() > started; }, kEventLimitMs))
            << button->objectName().toStdString();
        ASSERT_TRUE(waitSettled(started));
    }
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

    // Not waited for: the next one is asked to close at once (a wait for the first would come
    // before it). How long that one then takes to end is its own matter.
    const qint64 start = platform::tickCount();
    form->close();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return events(entry(1)).contains(QStringLiteral("close")); }, kEventLimitMs));
    EXPECT_LT(platform::tickCount() - start, ToolHost::CloseWaitMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, kEventLimitMs));
    EXPECT_EQ(events(entry(0)).count(QStringLiteral("close")), 1);
    EXPECT_TRUE(events(entry(1)).contains(QStringLiteral("close")));
    EXPECT_EQ(entry(1).process->exitStatus(), QProcess::NormalExit);
}

// What becomes of a docked configurator when the launcher closes, and of the launcher.
struct CloseCase
{
    const char *name;
    const char *settings; // the stand-in's (tool 1)
    // What its user does: the answer to its box ("yes", "no", "ok"; none when empty), this long
    // after the launcher's close.
    const char *answer;
    int answerAfterMs;
    // When it stops answering (SIGSTOP): never, before the launcher's close, once it has asked.
    enum Stop { Never, BeforeTheClose, WhileAsking } stop;
    // What the launcher says: nothing; that the program stayed; that it waits for an answer in
    // its box; it asks whether to end the program that does not answer, and is told "Tak"; it
    // asks, and while the question is open the program answers again (SIGCONT).
    enum Says { Nothing, Stayed, WaitsForItsBox, AsksAndIsToldToEnd, AsksAndItAnswersAgain } says;
    enum Outcome { Closes, Stays, IsEnded } outcome;
};

void PrintTo(const CloseCase &c, std::ostream *os)
{
    *os << c.name;
}

class LauncherCloseTest : public LauncherTest, public ::testing::WithParamInterface<CloseCase>
{
protected:
    // What the launcher says, by the case.
    QString said(CloseCase::Says says) const
    {
        switch (says) {
        case CloseCase::Nothing: return {};
        case CloseCase::Stayed: return stayedText(kKxName);
        case CloseCase::WaitsForItsBox:
            return QStringLiteral("Program „%1” czeka na odpowiedź w swoim okienku „KXCFG – Błąd”.\n"
                                  "Odpowiedz na nie, a PRVB ponownie poprosi program o zamknięcie.")
                .arg(kKxName);
        case CloseCase::AsksAndIsToldToEnd:
        case CloseCase::AsksAndItAnswersAgain: return notAnsweringText(kKxName);
        }
        return {};
    }
};

// Tool 1 plays the case, tool 3 an ordinary configurator started after it.
TEST_P(LauncherCloseTest, NoConfiguratorIsEndedUnasked)
{
    const CloseCase &c = GetParam();
    platform::DialogRecorder dialogs;
    install(1, QString::fromLatin1(c.settings));
    install(3);
    form->Button1->click();
    form->Button2->click();
    ASSERT_TRUE(waitSettled(0));
    ASSERT_TRUE(waitSettled(1));
    ASSERT_NO_FATAL_FAILURE(expectDockedInPnlBack(entry(0)));
    // What it shows before the launcher closes is up first, on the screen (a window manager
    // maps it a moment after the program has asked for it).
    WindowId shownBefore = 0;
    for (const char *shown : {"box", "viewer"}) {
        if (QString::fromLatin1(c.settings).startsWith(QLatin1String(shown))) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return events(entry(0)).contains(QLatin1String(shown)); },
                                        kEventLimitMs));
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    QList<WindowId> shownNow = x11().shownWindowsOf(entry(0).pid);
                    shownNow.removeAll(entry(0).window);
                    shownBefore = shownNow.value(0);
                    return shownBefore != 0;
                },
                kEventLimitMs));
        }
    }
    qint64 endedAt = 0;
    QObject::connect(entry(0).process, &QProcess::finished, [&] { endedAt = platform::tickCount(); });
    const auto pid = pid_t(entry(0).pid);
    if (c.says == CloseCase::AsksAndIsToldToEnd)
        dialogs.messageAnswers.push_back(platform::mrYes);
    if (c.says == CloseCase::AsksAndItAnswersAgain) {
        // While the question is open, the program is let go on: the question closes by itself
        // once it answers, and the launcher goes on watching meanwhile.
        dialogs.onEntry = [&](const platform::DialogRecorder::Entry &) {
            ::kill(pid, SIGCONT);
            EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs.entries().constLast().closed; }, kEventLimitMs));
        };
    }

    if (c.stop == CloseCase::BeforeTheClose)
        ::kill(pid, SIGSTOP);
    const qint64 start = platform::tickCount();
    form->close();
    if (c.stop == CloseCase::WhileAsking) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return events(entry(0)).contains(QStringLiteral("asked")); },
                                    kEventLimitMs));
        ::kill(pid, SIGSTOP);
    }
    if (c.says == CloseCase::WaitsForItsBox) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.entries().isEmpty(); }, kEventLimitMs));
        // The box it waits for is brought to the front, to be answered.
        if (windowManagerRunning()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return activeWindow() == shownBefore; }, kEventLimitMs));
        }
    }
    if (*c.answer) {
        // Not killed while its box waits for the answer, however long that takes.
        QTest::qWait(int(start + c.answerAfterMs - platform::tickCount()));
        ASSERT_FALSE(ended(entry(0)));
        QFile answer(entry(0).path + QStringLiteral(".answer"));
        ASSERT_TRUE(answer.open(QIODevice::WriteOnly));
        answer.write(c.answer);
    }

    if (c.outcome == CloseCase::Stays) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !dialogs.entries().isEmpty() && form->CategoryPanelGroup1->isEnabled(); },
            kEventLimitMs));
        EXPECT_EQ(dialogs.texts(), QStringList{said(c.says)});
        EXPECT_EQ(dialogs.entries().constFirst().kind, platform::MsgKind::Warning);
        EXPECT_GE(platform::tickCount() - start, ToolHost::CloseWaitMs);
        // It runs on, and so does the launcher, which takes starts again; the one after it is
        // left alone.
        EXPECT_FALSE(ended(entry(0)));
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(host().isClosing());
        EXPECT_FALSE(ended(entry(1)));
        EXPECT_FALSE(events(entry(1)).contains(QStringLiteral("close")));
        if (*c.answer) {
            EXPECT_TRUE(events(entry(0)).contains(QStringLiteral("answer ") + QLatin1String(c.answer)));
        }
        return;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, kEventLimitMs))
        << "the first: " << events(entry(0)).join(QStringLiteral(", ")).toStdString()
        << "; the second: " << events(entry(1)).join(QStringLiteral(", ")).toStdString()
        << "; the launcher said: " << dialogs.texts().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ended(entry(0)));
    if (c.says == CloseCase::Nothing) {
        EXPECT_TRUE(dialogs.entries().isEmpty()) << dialogs.texts().join(QLatin1Char('\n')).toStdString();
    } else {
        EXPECT_EQ(dialogs.texts(), QStringList{said(c.says)});
    }
    if (c.says == CloseCase::AsksAndIsToldToEnd || c.says == CloseCase::AsksAndItAnswersAgain) {
        // A question that would end the program: Return, Escape and its close wait.
        const auto &question = dialogs.entries().constFirst();
        EXPECT_EQ(question.buttons, platform::mbYes | platform::mbNo);
        EXPECT_EQ(question.defaultButton, platform::mbNo);
        EXPECT_EQ(question.caption, kKxName + QStringLiteral(" nie odpowiada"));
        EXPECT_EQ(question.closed, c.says == CloseCase::AsksAndItAnswersAgain);
    }
    const QString endedLine =
        QStringLiteral("zakończono program „%1” (proces %2)").arg(kKxName).arg(entry(0).pid);
    if (c.outcome == CloseCase::Closes) {
        EXPECT_EQ(entry(0).process->exitStatus(), QProcess::NormalExit);
        EXPECT_GE(endedAt - start, c.answerAfterMs);
        EXPECT_FALSE(launcherLog().contains(endedLine)) << launcherLog().toStdString();
    } else {
        EXPECT_EQ(entry(0).process->exitStatus(), QProcess::CrashExit);
        EXPECT_GE(endedAt - start, ToolHost::CloseWaitMs);
        EXPECT_LT(endedAt - start, ToolHost::CloseWaitMs + launcher::ToolCloser::PingWaitMs +
                                       launcher::ToolCloser::PingIntervalMs +
                                       launcher::ToolCloser::ReapWaitMs);
        // The launcher's log tells when and why it ended the program.
        EXPECT_TRUE(launcherLog().contains(endedLine)) << launcherLog().toStdString();
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d : PRVB - Zamykanie PRVB: ") +
                                   QRegularExpression::escape(endedLine) + QStringLiteral(", który .*\\.\r$"),
                               QRegularExpression::MultilineOption)
                .match(launcherLog())
                .hasMatch())
            << launcherLog().toStdString();
    }
    // The next one is closed after it, and obeys.
    EXPECT_TRUE(events(entry(1)).contains(QStringLiteral("close")));
    EXPECT_EQ(entry(1).process->exitStatus(), QProcess::NormalExit);
}

// The answers come later than the launcher's wait for the close.
INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherCloseTest,
    ::testing::Values(CloseCase{"AskedAndToldToStay", "askOnClose=1", "no", 6500, CloseCase::Never,
                                CloseCase::Stayed, CloseCase::Stays},
                      CloseCase{"AskedAndToldToClose", "askOnClose=1", "yes", 6500, CloseCase::Never,
                                CloseCase::Nothing, CloseCase::Closes},
                      CloseCase{"KeepsItsWindowWithoutAsking", "ignoreClose=1", "", 0, CloseCase::Never,
                                CloseCase::Stayed, CloseCase::Stays},
                      // Its box was open before: the close request does not reach the window it blocks. Once
                      // the box has been answered, it is asked once more.
                      CloseCase{"ShowedABoxBefore", "boxAfterMs=300", "ok", 3000, CloseCase::Never,
                                CloseCase::WaitsForItsBox, CloseCase::Closes},
                      // Its question is left open while its write ends: the question goes, the result comes,
                      // and once it has been acknowledged the close goes on.
                      CloseCase{"QuestionLeftOpenWhileTheWriteEnds",
                                "askOnClose=1\nquestionClosesAfterMs=5500", "ok", 8000, CloseCase::Never,
                                CloseCase::Nothing, CloseCase::Closes},
                      // A window of its own left open before (a log viewer) keeps neither the launcher
                      // waiting nor the process alive once its main window has closed.
                      CloseCase{"LeftAViewerOpen", "viewerAfterMs=2500", "", 0, CloseCase::Never,
                                CloseCase::Nothing, CloseCase::IsEnded},
                      CloseCase{"HungOnTheRequest", "hangOnClose=1", "", 0, CloseCase::Never,
                                CloseCase::AsksAndIsToldToEnd, CloseCase::IsEnded},
                      CloseCase{"HungWhileAsking", "askOnClose=1", "", 0, CloseCase::WhileAsking,
                                CloseCase::AsksAndIsToldToEnd, CloseCase::IsEnded},
                      CloseCase{"StoppedAndLetGoOnWhileAskedAbout", "", "", 0, CloseCase::BeforeTheClose,
                                CloseCase::AsksAndItAnswersAgain, CloseCase::Closes}),
    [](const ::testing::TestParamInfo<CloseCase> &info) { return std::string(info.param.name); });

// A reflex Return on the launcher's question about a program that does not answer waits for it;
// closing the launcher once more asks again at once, and "Tak" ends the program.
TEST_F(LauncherTest, ReturnOnTheQuestionAboutAProgramThatDoesNotAnswerWaits)
{
    install(1);
    form->Button1->click();
    ASSERT_TRUE(waitSettled(0));
    const auto pid = pid_t(entry(0).pid);
    ::kill(pid, SIGSTOP);

    // The launcher's own boxes, as on the technician's screen.
    struct Asked
    {
        QString text;
        bool returnWaits = false;
    };
    QList<Asked> asked;
    bool endIt = false;
    QTimer watch;
    watch.setInterval(50);
    QPointer<QMessageBox> handled;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == handled || !box->isVisible())
            return;
        if (!box->isActiveWindow()) {
            box->activateWindow();
            return;
        }
        handled = box;
        QAbstractButton *no = box->button(QMessageBox::No);
        asked.append({box->text(), box->defaultButton() == no && box->escapeButton() == no});
        if (endIt)
            box->button(QMessageBox::Yes)->click();
        else
            pressReturn();
    });
    watch.start();

    const qint64 start = platform::tickCount();
    form->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() == 1 && !QApplication::activeModalWidget(); },
                                kEventLimitMs));
    EXPECT_GE(platform::tickCount() - start, launcher::ToolCloser::PingWaitMs);
    EXPECT_EQ(asked.constFirst().text, notAnsweringText(kKxName));
    EXPECT_TRUE(asked.constFirst().returnWaits);
    // It waits: the program runs on, stopped, and the launcher with it.
    QTest::qWait(500);
    EXPECT_FALSE(ended(entry(0)));
    EXPECT_TRUE(form->isVisible());

    endIt = true;
    form->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, kEventLimitMs));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.constLast().text, asked.constFirst().text);
    ASSERT_TRUE(ended(entry(0)));
    EXPECT_EQ(entry(0).process->exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(launcherLog().contains(QStringLiteral("zakończono program „%1” (proces %2), który nie "
                                                      "odpowiadał, a użytkownik wybrał jego zakończenie.")
                                           .arg(kKxName)
                                           .arg(pid)))
        << launcherLog().toStdString();
}

// After a configurator stayed, the launcher works as before; closed again, it asks the
// configurator again.
TEST_F(LauncherTest, LauncherClosedAgainAfterAConfiguratorStayedAsksItAgain)
{
    platform::DialogRecorder dialogs;
    install(1, QStringLiteral("askOnClose=1"));
    form->Button1->click();
    ASSERT_TRUE(waitSettled(0));
    const QString answerFile = entry(0).path + QStringLiteral(".answer");
    const auto answer = [&](const char *word) {
        QFile file(answerFile);
        return file.open(QIODevice::WriteOnly) && file.write(word) > 0;
    };
    form->close();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return events(entry(0)).contains(QStringLiteral("asked")); }, kEventLimitMs));
    ASSERT_TRUE(answer("no"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !dialogs.entries().isEmpty() && form->CategoryPanelGroup1->isEnabled(); },
        kEventLimitMs));
    ASSERT_TRUE(form->isVisible());

    install(3);
    form->Button2->click();
    ASSERT_TRUE(waitSettled(1));
    ASSERT_NO_FATAL_FAILURE(expectDockedInPnlBack(entry(1)));

    form->close();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return events(entry(0)).count(QStringLiteral("asked")) == 2; }, kEventLimitMs));
    ASSERT_TRUE(answer("yes"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, kEventLimitMs));
    EXPECT_EQ(dialogs.entries().size(), 1);
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(ended(entry(i))) << i;
        EXPECT_EQ(entry(i).process->exitStatus(), QProcess::NormalExit) << i;
    }
}

TEST_F(LauncherTest, WindowComingUpLateIsNotDockedButIsClosedWithTheLauncher)
{
    host().setWindowWaitMs(ToolHost::WindowWaitMs);
    install(1, QStringLiteral("showWhenTold=1"));
    const qint64 start = platform::tickCount();
    form->Button1->click();
    ASSERT_TRUE(waitSettled(0));
    EXPECT_GE(platform::tickCount() - start, ToolHost::WindowWaitMs);
    EXPECT_EQ(entry(0).state, State::NotDocked);
    EXPECT_EQ(entry(0).window, 0u);

    // Its window comes once the launcher has stopped waiting for it.
    ASSERT_NO_FATAL_FAILURE(tell(entry(0), "show"));
    WindowId late = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (late = x11().findMainWindow("TfrmGPRS1", entry(0).pid, true)) != 0; }, kEventLimitMs));
    EXPECT_FALSE(insideLauncher(late));

    ASSERT_TRUE(closeLauncher());
    ASSERT_TRUE(ended(entry(0)));
    EXPECT_TRUE(events(entry(0)).contains(QStringLiteral("close")))
        << events(entry(0)).join(u'|').toStdString() << "\n"
        << launcherLog().toStdString();
    EXPECT_EQ(entry(0).process->exitStatus(), QProcess::NormalExit);
}

TEST_F(LauncherTest, ConfiguratorWithoutAWindowIsEndedWhenTheLauncherCloses)
{
    install(1, QStringLiteral("showWhenTold=1")); // and never told
    form->Button1->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return entry(0).state == State::Waiting; }, kEventLimitMs));

    const qint64 start = platform::tickCount();
    ASSERT_TRUE(closeLauncher());
    EXPECT_EQ(entry(0).state, State::NotDocked);
    ASSERT_TRUE(ended(entry(0)));
    EXPECT_EQ(entry(0).process->exitStatus(), QProcess::CrashExit);
    EXPECT_GE(platform::tickCount() - start, ToolHost::CloseWaitMs);
    // Nothing to ask it with, but not ended without a word.
    EXPECT_TRUE(launcherLog().contains(QStringLiteral("zakończono program „%1” (proces %2), który działał "
                                                      "dalej bez swojego okna.")
                                           .arg(kKxName)
                                           .arg(entry(0).pid)))
        << launcherLog().toStdString();
}

TEST_F(LauncherTest, LauncherStaysResponsiveWhileItWaitsForTheWindow)
{
    // Its window comes when the test says so: the click is back before it.
    install(1, QStringLiteral("showWhenTold=1"));
    form->Button1->click();
    EXPECT_TRUE(waiting(entry(0).state));

    // Meanwhile the launcher's own events go on: a second start is taken at once.
    install(3);
    form->Button2->click();
    ASSERT_TRUE(waitSettled(1));
    EXPECT_TRUE(waiting(entry(0).state));
    ASSERT_NO_FATAL_FAILURE(expectDockedInPnlBack(entry(1)));

    ASSERT_NO_FATAL_FAILURE(tell(entry(0), "show"));
    ASSERT_TRUE(waitSettled(0));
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
    // Each named by its file.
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
    install(1, QStringLiteral("changeWhenTold=1"));
    form->Button1->click();
    ASSERT_TRUE(waitSettled(0));
    ASSERT_NO_FATAL_FAILURE(expectDockedInPnlBack(entry(0)));
    const DockFrame *frame = entry(0).frame;
    EXPECT_EQ(frame->caption(), QStringLiteral("TfrmGPRS1"));
    EXPECT_EQ(frame->clientSize(), QSize(320, 200));

    // The window takes another title and size.
    ASSERT_NO_FATAL_FAILURE(tell(entry(0), "change"));

    EXPECT_TRUE(
        QTest::qWaitFor([&] { return frame->caption() == QStringLiteral("Zmieniony"); }, kEventLimitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->clientSize() == QSize(400, 260); }, kEventLimitMs));
    EXPECT_EQ(x11().sizeOf(entry(0).window), QSize(400, 260));
}

// A docked window larger than the room the launcher has for it (on a laptop's screen) keeps its
// size, and every part of it can be brought into view by scrolling, where it takes clicks and
// knows where it is on the screen.
TEST_F(LauncherTest, DockedWindowThatDoesNotFitCanBeBroughtIntoViewWhole)
{
    ASSERT_NO_FATAL_FAILURE(maximize());
    // Where it came up on its own, a little down from the screen's top.
    install(1, QStringLiteral("size=1179x709\nat=93,29"));
    form->Button1->click();
    ASSERT_TRUE(waitSettled(0));
    ASSERT_NO_FATAL_FAILURE(expectDockedInPnlBack(entry(0)));
    const QSize size(1179, 709);
    EXPECT_EQ(x11().sizeOf(entry(0).window), size);
    // It first comes with its top left part in view; where it is higher than the view, from the
    // view's top, else whole from top to bottom, the scroll bar it brings across taken into account.
    EXPECT_TRUE(dockView().contains(QRect(x11().screenPosition(entry(0).window), QSize(40, 40))));
    const auto placed = [&] {
        const QRect view = dockView();
        const QRect frame(entry(0).frame->mapToGlobal(QPoint(0, 0)), entry(0).frame->size());
        return frame.height() > view.height() ? frame.top() == view.top()
                                              : frame.top() >= view.top() && frame.bottom() <= view.bottom();
    };
    EXPECT_TRUE(QTest::qWaitFor(placed, kEventLimitMs))
        << entry(0).frame->mapToGlobal(QPoint(0, 0)).y() << '+' << entry(0).frame->height() << " in "
        << dockView().y() << '+' << dockView().height();
    const auto lastPosition = [&] {
        const QStringList moves = events(entry(0)).filter(QStringLiteral("position "));
        return moves.isEmpty() ? QString() : moves.last();
    };
    const auto actual = [&] {
        const QPoint p = x11().screenPosition(entry(0).window);
        return QStringLiteral("position %1 %2").arg(p.x()).arg(p.y());
    };
    // Its corners and the middles of its edges, each 40 x 40.
    const int right = size.width() - 40;
    const int bottom = size.height() - 40;
    for (const QPoint corner : {QPoint(right, bottom), QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom),
                                QPoint(right / 2, bottom), QPoint(right, bottom / 2)}) {
        const QRect shown = bringIntoView(entry(0), QRect(corner, QSize(40, 40)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return lastPosition() == actual(); }, kEventLimitMs))
            << lastPosition().toStdString() << " vs " << actual().toStdString();
        EXPECT_EQ(x11().sizeOf(entry(0).window), size);
        if (corner == QPoint(right, bottom)) {
            clickAt(shown.center());
            EXPECT_TRUE(QTest::qWaitFor([&] { return events(entry(0)).contains(QStringLiteral("press")); },
                                        kEventLimitMs));
        }
    }
}

// Where no window manager maximises the launcher (none runs, or the technician un-maximised it), it
// fits the screen's free area, its frame included, on a laptop's screen too; the dock's scroll bars,
// by which every part of a docked window larger than its view is brought in sight, are on the screen.
TEST_F(LauncherTest, UnmaximisedTheLauncherFitsTheScreenAndBringsADockedWindowIntoViewWhole)
{
    const QRect area = form->screen()->availableGeometry();
    // At its designed size, as un-maximised.
    form->showNormal();
    form->resize(1518, 737);
    const auto fits = [&] {
        const QRect outer = form->frameGeometry();
        return !form->isMaximized() && area.contains(outer) &&
               (!windowManagerRunning() || outer != form->geometry());
    };
    const auto where = [&] {
        const QRect outer = form->frameGeometry();
        return std::to_string(outer.x()) + ',' + std::to_string(outer.y()) + ' ' +
               std::to_string(outer.width()) + 'x' + std::to_string(outer.height()) + " on " +
               std::to_string(area.width()) + 'x' + std::to_string(area.height());
    };
    ASSERT_TRUE(QTest::qWaitFor(fits, kEventLimitMs)) << where();

    install(1, QStringLiteral("size=1179x709"));
    form->Button1->click();
    ASSERT_TRUE(waitSettled(0));
    ASSERT_NO_FATAL_FAILURE(expectDockedInPnlBack(entry(0)));
    // Across the view's right and lower edges.
    const QSize view = form->scrBack->viewport()->size();
    entry(0).frame->move(std::max(0, view.width() - 300), std::max(0, view.height() - 200));
    host().announcePositions();
    // It passes the view across and down: both scroll bars, on the screen.
    for (QScrollBar *bar : {form->scrBack->horizontalScrollBar(), form->scrBack->verticalScrollBar()}) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible() && bar->maximum() > 0; }, kEventLimitMs))
            << bar->isVisible() << ' ' << bar->maximum() << ' ' << form->scrBack->viewport()->width() << 'x'
            << form->scrBack->viewport()->height() << ' ' << form->pnlBack->width() << 'x'
            << form->pnlBack->height() << "; " << where();
        EXPECT_TRUE(area.contains(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size())))
            << bar->mapToGlobal(QPoint(0, 0)).x() << ',' << bar->mapToGlobal(QPoint(0, 0)).y() << "; "
            << where();
    }
    const QSize size(1179, 709);
    const QRect corner(QPoint(size.width() - 40, size.height() - 40), QSize(40, 40));
    const QRect shown = bringIntoView(entry(0), corner);
    EXPECT_TRUE(area.contains(shown));
    clickAt(shown.center());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return events(entry(0)).contains(QStringLiteral("press")); }, kEventLimitMs));
    EXPECT_TRUE(fits()) << where();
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

namespace {

// Whether a stand-in's window last became active (the window the keys go to) and has not stopped
// being it since.
bool isActive(const QStringList &events)
{
    for (auto it = events.crbegin(); it != events.crend(); ++it) {
        if (*it == QStringLiteral("active"))
            return true;
        if (*it == QStringLiteral("inactive"))
            return false;
    }
    return false;
}

// Whether a stand-in's box is the window the keys go to (it took them, its program turned to).
bool boxIsActive(const QStringList &events)
{
    for (auto it = events.crbegin(); it != events.crend(); ++it) {
        if (*it == QStringLiteral("box active"))
            return true;
        if (*it == QStringLiteral("box inactive") || *it == QStringLiteral("box gone"))
            return false;
    }
    return false;
}

} // namespace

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
    // The click came through the window manager to the launcher, and the program clicked into is
    // worked in its box, which has the keys (its program has taken its turn before the next click).
    ASSERT_TRUE(QTest::qWaitFor([&] { return topFrame() == 0; }, kEventLimitMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return boxIsActive(events(entry(0))) && x11().keyboardWindow() == box &&
                   (!windowManagerRunning() || activeWindow() == box);
        },
        kEventLimitMs));
    expectBoxAboveLauncher();
    EXPECT_FALSE(events(entry(0)).contains(QStringLiteral("press"))); // the box blocks the window

    // The other docked program goes on working beside the box, and keeps its keyboard.
    clickAt(uncovered(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return topFrame() == 1; }, kEventLimitMs));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return events(entry(1)).contains(QStringLiteral("press")); }, kEventLimitMs));
    expectBoxAboveLauncher();
    if (windowManagerRunning()) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return activeWindow() == launcher; }, kEventLimitMs))
            << activeWindow() << " is active";
    }
}

// The keyboard goes only where the focus is drawn, as on a desktop where each program stands alone:
// to a configurator started by Return on "Uruchom" (the launcher is no longer active), to the one
// clicked into, to the launcher's own widgets once they are clicked (a key typed with the pointer
// over a docked window goes to the launcher then), and back into the configurator once its box has
// been answered.
TEST_F(LauncherTest, KeysGoOnlyWhereTheFocusIsDrawn)
{
    install(1, QStringLiteral("size=300x200"));
    install(3, QStringLiteral("size=300x200"));
    const platform::ReturnPressesFocusedButton returnKey;
    LauncherKeys launcherKeys(form.get());
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kEventLimitMs));
    const auto launcherActive = [&] { return QApplication::activeWindow() == form.get(); };
    const auto standInActive = [&](std::size_t i) { return isActive(events(entry(i))); };
    const auto typedInto = [&](std::size_t i, const QString &text) {
        return events(entry(i)).contains(QStringLiteral("key ") + text);
    };
    const QPoint sideBar = sideBarPoint();

    form->Button1->setFocus();
    pressKey(XK_Return);
    ASSERT_TRUE(waitSettled(0));
    ASSERT_EQ(entry(0).state, State::Docked);
    ASSERT_TRUE(QTest::qWaitFor([&] { return standInActive(0) && !launcherActive(); }, kEventLimitMs))
        << events(entry(0)).join(QLatin1Char(',')).toStdString();
    typeText(QStringLiteral("a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return typedInto(0, QStringLiteral("a")); }, kEventLimitMs));

    // The launcher's own widgets clicked: they take the keys, also with the pointer over the
    // docked window, which shows none.
    clickAt(sideBar);
    ASSERT_TRUE(QTest::qWaitFor([&] { return launcherActive() && !standInActive(0); }, kEventLimitMs))
        << events(entry(0)).join(QLatin1Char(',')).toStdString();
    movePointerTo(uncovered(0));
    typeText(QStringLiteral("b"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return launcherKeys.typed.contains(QLatin1Char('b')); }, kEventLimitMs));
    EXPECT_FALSE(typedInto(0, QStringLiteral("b")));

    // The second started by a click on its "Uruchom": it takes the keys.
    clickAt(form->Button2->mapToGlobal(form->Button2->rect().center()));
    ASSERT_TRUE(waitSettled(1));
    ASSERT_EQ(entry(1).state, State::Docked);
    entry(0).frame->move(0, 0);
    entry(1).frame->move(360, 0);
    host().announcePositions();
    ASSERT_TRUE(QTest::qWaitFor([&] { return standInActive(1) && !launcherActive(); }, kEventLimitMs));
    movePointerTo(uncovered(0));
    typeText(QStringLiteral("c"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return typedInto(1, QStringLiteral("c")); }, kEventLimitMs));
    EXPECT_FALSE(typedInto(0, QStringLiteral("c")));

    // The first clicked into takes them, the second no longer shows them.
    clickAt(uncovered(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return standInActive(0) && !standInActive(1) && !launcherActive(); },
                                kEventLimitMs));
    typeText(QStringLiteral("d"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return typedInto(0, QStringLiteral("d")); }, kEventLimitMs));

    // The second's frame clicked on its caption bar: its window takes them; then the first's again.
    DockFrame *second = entry(1).frame;
    clickAt(second->mapToGlobal(QPoint(40, DockFrame::BorderWidth + DockFrame::CaptionHeight / 2)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return standInActive(1) && !standInActive(0) && !launcherActive(); },
                                kEventLimitMs));
    clickAt(uncovered(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return standInActive(0) && !standInActive(1); }, kEventLimitMs));

    // Its box comes and takes the keys; once answered by Return, the keys are back in its window.
    QFile box(entry(0).path + QStringLiteral(".box"));
    ASSERT_TRUE(box.open(QIODevice::WriteOnly));
    box.close();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return events(entry(0)).contains(QStringLiteral("box")); }, kEventLimitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !standInActive(0); }, kEventLimitMs));
    pressKey(XK_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return standInActive(0) && !launcherActive(); }, kEventLimitMs))
        << events(entry(0)).join(QLatin1Char(',')).toStdString();
    typeText(QStringLiteral("e"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return typedInto(0, QStringLiteral("e")); }, kEventLimitMs));
    EXPECT_FALSE(launcherKeys.typed.contains(QLatin1Char('e')));
}

// A window of its own a docked program brings up (a log viewer) comes in front with the keyboard,
// without a window manager too, and that program is the one worked. Once another docked program or
// the launcher's own widgets are clicked, it goes behind the launcher, where it covers none of them;
// it comes back in front with its program, clicked into, the keys then in its docked window.
TEST_F(LauncherTest, ADockedProgramsOwnWindowStandsInFrontOnlyWhileItsProgramIsWorked)
{
    ASSERT_NO_FATAL_FAILURE(dockTwoApart(QStringLiteral("size=300x200\nviewerWhenTold=1")));
    const auto launcher = static_cast<WindowId>(form->winId());
    const auto said = [&](std::size_t i, const QString &line) { return events(entry(i)).contains(line); };
    const auto where = [&](WindowId viewer) {
        return "keyboard " + std::to_string(x11().keyboardWindow()) + ", viewer " + std::to_string(viewer) +
               (stackedAbove(viewer, launcher) ? " above" : " not above") + " the launcher";
    };
    // A click into a docked window, waited for until it has come through the window manager and the
    // launcher to the program: what the launcher does about it is done then.
    const auto clickInto = [&](std::size_t i) {
        const qsizetype before = events(entry(i)).count(QStringLiteral("press"));
        clickAt(uncovered(i));
        ASSERT_TRUE(QTest::qWaitFor([&] { return events(entry(i)).count(QStringLiteral("press")) > before; },
                                    kEventLimitMs));
    };

    // Worked in the second, the first brings its viewer up: in front, with the keys.
    ASSERT_NO_FATAL_FAILURE(clickInto(1));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return isActive(events(entry(1))) && dockedHasKeys(1); }, kEventLimitMs));
    tell(entry(0), "viewer");
    WindowId viewer = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            viewer = ownWindowOf(entry(0));
            // (With a window manager, once it has activated the viewer as its program asked.)
            return viewer != 0 && x11().keyboardWindow() == viewer && stackedAbove(viewer, launcher) &&
                   (!windowManagerRunning() || activeWindow() == viewer);
        },
        kEventLimitMs))
        << where(viewer);
    typeText(QStringLiteral("v"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return said(0, QStringLiteral("viewer key v")); }, kEventLimitMs));

    // The second clicked into: the viewer goes behind the launcher.
    ASSERT_NO_FATAL_FAILURE(clickInto(1));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return isActive(events(entry(1))) && dockedHasKeys(1) && stackedAbove(launcher, viewer); },
        kEventLimitMs))
        << where(viewer);
    // The first clicked into: its viewer comes back in front, the keys in its docked window.
    ASSERT_NO_FATAL_FAILURE(clickInto(0));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return isActive(events(entry(0))) && dockedHasKeys(0) && stackedAbove(viewer, launcher); },
        kEventLimitMs))
        << where(viewer);
    typeText(QStringLiteral("w"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return said(0, QStringLiteral("key w")); }, kEventLimitMs));
    EXPECT_FALSE(said(0, QStringLiteral("viewer key w")));
    // The launcher's own widgets clicked: behind again.
    clickAt(sideBarPoint());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return launcherHasKeys() && stackedAbove(launcher, viewer); }, kEventLimitMs))
        << where(viewer);
}

// A docked window closed by its strip's close button: the keys go on to the docked window worked
// before it; the last one closed, to the launcher's own widgets, the focus drawn on one of its
// buttons. Every stop of Tab in the launcher shows where it is (the panels' headers, "Uruchom", the
// strips' close buttons): nothing that takes the keys and shows nothing.
TEST_F(LauncherTest, WhenADockedWindowGoesTheKeysGoWhereAFocusIsDrawn)
{
    ASSERT_NO_FATAL_FAILURE(dockTwoApart(QStringLiteral("size=300x200")));
    const auto launcherActive = [&] { return QApplication::activeWindow() == form.get(); };

    // Every stop of Tab: a button, which looks otherwise while it has the focus.
    clickAt(sideBarPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return launcherHasKeys(); }, kEventLimitMs));
    QList<QWidget *> stops;
    QList<QImage> looks;
    for (int i = 0; i < 12; ++i) {
        QWidget *before = QApplication::focusWidget();
        pressKey(XK_Tab);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != before; }, kEventLimitMs));
        QWidget *stop = QApplication::focusWidget();
        ASSERT_NE(qobject_cast<QAbstractButton *>(stop), nullptr)
            << stop->metaObject()->className() << ' ' << stop->objectName().toStdString();
        if (!stops.contains(stop)) {
            stops << stop;
            looks << stop->grab().toImage();
        }
    }
    EXPECT_TRUE(stops.contains(entry(0).frame->closeButton()));
    EXPECT_TRUE(stops.contains(form->Button1));
    QApplication::focusWidget()->clearFocus();
    for (qsizetype i = 0; i < stops.size(); ++i) {
        const QImage unfocused = stops[i]->grab().toImage();
        int changed = 0;
        for (int y = 0; y < unfocused.height() && y < looks[i].height(); ++y) {
            for (int x = 0; x < unfocused.width() && x < looks[i].width(); ++x)
                changed += unfocused.pixel(x, y) != looks[i].pixel(x, y) ? 1 : 0;
        }
        EXPECT_GE(changed, 20) << stops[i]->objectName().toStdString() << " shows no focus";
    }

    clickAt(uncovered(0));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return isActive(events(entry(0))) && dockedHasKeys(0); }, kEventLimitMs));
    clickAt(uncovered(1));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return isActive(events(entry(1))) && dockedHasKeys(1); }, kEventLimitMs));
    // The second closed by its strip's close button: the first, worked before it, takes the keys.
    QToolButton *close = entry(1).frame->closeButton();
    clickAt(close->mapToGlobal(close->rect().center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended(entry(1)); }, kEventLimitMs));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return isActive(events(entry(0))) && !launcherActive(); }, kEventLimitMs))
        << events(entry(0)).join(QLatin1Char(',')).toStdString();
    typeText(QStringLiteral("k"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return events(entry(0)).contains(QStringLiteral("key k")); }, kEventLimitMs));
    // The first closed too: the launcher's own widgets take the keys, the focus drawn on a button.
    close = entry(0).frame->closeButton();
    clickAt(close->mapToGlobal(close->rect().center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended(entry(0)); }, kEventLimitMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return launcherActive() && qobject_cast<QAbstractButton *>(QApplication::focusWidget()) &&
                   form->testAttribute(Qt::WA_KeyboardFocusChange);
        },
        kEventLimitMs))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : "no focus");
}

// Alt+F4 acts on the docked program being worked, as its own close does: that program alone closes,
// or asks first (as in the middle of a write), also after the window manager has made the launcher
// active (a click on its title bar). The launcher closes by Alt+F4 while its own widgets have the
// keyboard.
TEST_F(LauncherTest, AltF4ClosesTheDockedProgramBeingWorkedAndTheLauncherOnlyFromItsOwnWidgets)
{
    if (!windowManagerRunning())
        GTEST_SKIP() << "Alt+F4 is the window manager's";
    ASSERT_NO_FATAL_FAILURE(dockTwoApart(QStringLiteral("size=300x200\naskOnClose=1")));
    const auto said = [&](const QString &line) { return events(entry(0)).contains(line); };
    const auto answer = [&](const char *word) {
        QFile file(entry(0).path + QStringLiteral(".answer"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(word);
    };

    // The second worked: Alt+F4 closes it alone.
    clickAt(uncovered(1));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return isActive(events(entry(1))) && dockedHasKeys(1); }, kEventLimitMs));
    pressAltF4();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended(entry(1)); }, kEventLimitMs));
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(ended(entry(0)));

    // The launcher made active by the window manager: the keys back in the first, and Alt+F4 asks it.
    x11().activate(static_cast<WindowId>(form->winId()));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return isActive(events(entry(0))) && dockedHasKeys(0); }, kEventLimitMs));
    pressAltF4();
    ASSERT_TRUE(QTest::qWaitFor([&] { return said(QStringLiteral("asked")); }, kEventLimitMs));
    ASSERT_NO_FATAL_FAILURE(answer("no"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return said(QStringLiteral("answer no")); }, kEventLimitMs));
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(ended(entry(0)));

    // The launcher's own widgets: Alt+F4 closes the launcher, which closes the first ("Tak").
    clickAt(sideBarPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return launcherHasKeys(); }, kEventLimitMs));
    ASSERT_NO_FATAL_FAILURE(answer("yes"));
    pressAltF4();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, kEventLimitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended(entry(0)); }, kEventLimitMs));
}

// The launcher closed while a docked configurator's box is open: the launcher's box saying so stands
// clear of that box, so both can be read; after Return the configurator's box is in front with the
// keyboard, and once it has been answered by Return too, the launcher closes the configurator and
// ends.
TEST_F(LauncherTest, TheLaunchersBoxAboutAProgramsBoxStandsClearOfIt)
{
    install(1, QStringLiteral("size=600x400"));
    form->Button1->click();
    ASSERT_TRUE(waitSettled(0));
    ASSERT_EQ(entry(0).state, State::Docked);
    // Its box, over the middle of the screen, where the launcher's would come by default.
    entry(0).frame->move(std::max(0, form->pnlBack->width() / 2 - 300), 100);
    host().announcePositions();
    QFile request(entry(0).path + QStringLiteral(".box"));
    ASSERT_TRUE(request.open(QIODevice::WriteOnly));
    request.close();
    WindowId held = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (WindowId w : x11().shownWindowsOf(entry(0).pid)) {
                if (w != entry(0).window)
                    held = w;
            }
            return held != 0 && x11().isShown(held);
        },
        kEventLimitMs));
    // Where a window is on the screen with its window manager's frame, once the window manager
    // has framed it.
    const auto framed = [&](WindowId w, QRect *outer) {
        const QMargins frame = x11().frameExtents(w);
        *outer = QRect(x11().screenPosition(w), x11().sizeOf(w)).marginsAdded(frame);
        return !windowManagerRunning() || !frame.isNull();
    };
    QRect heldPlace;
    ASSERT_TRUE(QTest::qWaitFor([&] { return framed(held, &heldPlace); }, kEventLimitMs));

    // The launcher's box, as on the technician's screen (it waits for its answer in its own loop):
    // where it stands once it is shown and framed, then Return once it has the keyboard.
    QPointer<QMessageBox> said;
    std::optional<QRect> saidPlace;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || (said && said != box))
            return;
        said = box;
        QRect place;
        if (!saidPlace && x11().isShown(static_cast<WindowId>(box->winId())) &&
            framed(static_cast<WindowId>(box->winId()), &place))
            saidPlace = place;
        if (saidPlace && box->isActiveWindow()) {
            watch.stop();
            pressReturn();
        }
    });
    watch.start();
    form->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return saidPlace && (!said || !said->isVisible()); }, kEventLimitMs));
    ASSERT_TRUE(framed(held, &heldPlace));
    EXPECT_FALSE(saidPlace->intersects(heldPlace))
        << "the launcher's box " << saidPlace->x() << ',' << saidPlace->y() << ' ' << saidPlace->width()
        << 'x' << saidPlace->height() << " covers the program's " << heldPlace.x() << ',' << heldPlace.y()
        << ' ' << heldPlace.width() << 'x' << heldPlace.height();
    EXPECT_TRUE(form->screen()->availableGeometry().contains(*saidPlace));
    if (windowManagerRunning()) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return activeWindow() == held; }, kEventLimitMs))
            << "active " << activeWindow() << " held " << held << " keyboard " << x11().keyboardWindow()
            << " launcher " << form->winId() << " docked " << entry(0).window;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return x11().keyboardWindow() == held; }, kEventLimitMs))
        << "active " << activeWindow() << " held " << held << " keyboard " << x11().keyboardWindow()
        << " launcher " << form->winId() << " docked " << entry(0).window;
    pressReturn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, kEventLimitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended(entry(0)); }, kEventLimitMs));
}

// A box that comes in a docked program other than the one being worked shows in front of the
// launcher, but the keys stay where the technician types: what is typed next, Space too, goes on
// into the program worked, and the box waits unanswered. Clicked, the box takes the keys (its
// program is worked now), and once it is answered they are back in its program's window. A box that
// comes while the launcher's own widgets are worked waits too; a click into its program turns to it,
// the box taking the keys. A box of the program being worked takes them at once.
TEST_F(LauncherTest, ABoxOfAProgramNotBeingWorkedWaitsWithoutTheKeys)
{
    ASSERT_NO_FATAL_FAILURE(dockTwoApart(QStringLiteral("size=300x200")));
    const auto launcher = static_cast<WindowId>(form->winId());
    const auto said = [&](std::size_t i, const QString &line) { return events(entry(i)).contains(line); };
    const auto saidCount = [&](std::size_t i, const QString &line) { return events(entry(i)).count(line); };
    const auto where = [&] {
        return "keyboard " + std::to_string(x11().keyboardWindow()) + ", holder " +
               std::to_string(host().keyboard()->holder()) + ", first " + std::to_string(entry(0).window) +
               ", second " + std::to_string(entry(1).window) + ", box " + std::to_string(boxOf(entry(0)));
    };
    // The first shows a box (its link dropped) and it is on the screen.
    const auto boxComes = [&](int count, WindowId *box) {
        ASSERT_NO_FATAL_FAILURE(tell(entry(0), "box"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                *box = boxOf(entry(0));
                return saidCount(0, QStringLiteral("box painted")) == count && *box != 0 &&
                       x11().isViewable(*box);
            },
            kEventLimitMs))
            << where();
        if (windowManagerRunning()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return stackedAbove(*box, launcher); }, kEventLimitMs));
        }
    };

    // The second worked, typed into; the first's box comes and waits.
    clickAt(uncovered(1));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return isActive(events(entry(1))) && dockedHasKeys(1); }, kEventLimitMs));
    typeText(QStringLiteral("a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return said(1, QStringLiteral("key a")); }, kEventLimitMs));
    WindowId box = 0;
    ASSERT_NO_FATAL_FAILURE(boxComes(1, &box));
    typeText(QStringLiteral("bc"));
    pressKey(XK_space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return said(1, QStringLiteral("key  ")); }, kEventLimitMs))
        << events(entry(1)).join(u',').toStdString() << "; " << where();
    EXPECT_TRUE(said(1, QStringLiteral("key b")) && said(1, QStringLiteral("key c")));
    EXPECT_TRUE(dockedHasKeys(1)) << where();
    EXPECT_FALSE(said(0, QStringLiteral("box gone"))) << events(entry(0)).join(u',').toStdString();
    EXPECT_TRUE(x11().isViewable(box));

    // The box clicked: it takes the keys, and Return answers it; the keys are back in the first.
    ASSERT_NO_FATAL_FAILURE(clickIntoBox(box, 0)) << where();
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxIsActive(events(entry(0))); }, kEventLimitMs)) << where();
    pressKey(XK_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return said(0, QStringLiteral("box gone")); }, kEventLimitMs));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return isActive(events(entry(0))) && dockedHasKeys(0); }, kEventLimitMs))
        << where();
    typeText(QStringLiteral("d"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return said(0, QStringLiteral("key d")); }, kEventLimitMs));

    // The launcher's own widgets worked: a box of the first waits too, until the first is clicked
    // into, where it takes the keys.
    clickAt(sideBarPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return launcherHasKeys(); }, kEventLimitMs));
    ASSERT_NO_FATAL_FAILURE(boxComes(2, &box));
    EXPECT_TRUE(QTest::qWaitFor([&] { return launcherHasKeys(); }, kEventLimitMs)) << where();
    clickAt(uncovered(0));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return x11().keyboardWindow() == box && host().keyboard()->holder() == entry(0).window; },
        kEventLimitMs))
        << where();
    EXPECT_EQ(saidCount(0, QStringLiteral("box gone")), 1);

    // The box of the program worked takes the keys at once: Return answers it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxIsActive(events(entry(0))); }, kEventLimitMs)) << where();
    pressKey(XK_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saidCount(0, QStringLiteral("box gone")) == 2; }, kEventLimitMs))
        << events(entry(0)).join(u',').toStdString() << "; " << where();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dockedHasKeys(0); }, kEventLimitMs)) << where();
    ASSERT_NO_FATAL_FAILURE(boxComes(3, &box));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return x11().keyboardWindow() == box && boxIsActive(events(entry(0))); }, kEventLimitMs))
        << where();
    pressKey(XK_Return);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return saidCount(0, QStringLiteral("box gone")) == 3; }, kEventLimitMs));
}

// The toolkit asks the window manager to activate a modal box once it is on the screen, and a
// window manager may carry that out late, once the technician has typed on in another docked
// program. The box of the program not being worked takes no keys from it, even while its program
// is too busy to hand them back (stopped here): what is typed goes on into the program worked.
// Clicked, the box takes the keys as before.
TEST_F(LauncherTest, AWaitingBoxTakesNoKeysTheWindowManagerIsAskedToGiveIt)
{
    if (!windowManagerRunning())
        GTEST_SKIP() << "the keys a window manager gives";
    ASSERT_NO_FATAL_FAILURE(dockTwoApart(QStringLiteral("size=300x200")));
    const auto launcher = static_cast<WindowId>(form->winId());
    const auto said = [&](std::size_t i, const QString &line) { return events(entry(i)).contains(line); };
    WindowId box = 0;
    const auto where = [&] {
        return "keyboard " + std::to_string(x11().keyboardWindow()) + ", second " +
               std::to_string(entry(1).window) + ", box " + std::to_string(box);
    };
    clickAt(uncovered(1));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return isActive(events(entry(1))) && dockedHasKeys(1); }, kEventLimitMs));
    ASSERT_NO_FATAL_FAILURE(tell(entry(0), "box"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            box = boxOf(entry(0));
            return said(0, QStringLiteral("box painted")) && box != 0 && x11().isViewable(box) &&
                   stackedAbove(box, launcher) && boxTakenIn(box);
        },
        kEventLimitMs))
        << where();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dockedHasKeys(1); }, kEventLimitMs)) << where();

    const auto pid = pid_t(entry(0).pid);
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    struct GoesOn
    {
        pid_t pid;
        ~GoesOn() { ::kill(pid, SIGCONT); }
    } goesOn{pid};
    ASSERT_TRUE(askWindowManagerToActivate(box));
    EXPECT_TRUE(dockedHasKeys(1)) << where();
    typeText(QStringLiteral("bc"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return said(1, QStringLiteral("key b")) && said(1, QStringLiteral("key c")); }, kEventLimitMs))
        << events(entry(1)).join(u',').toStdString() << "; " << where();
    ::kill(pid, SIGCONT);

    EXPECT_FALSE(said(0, QStringLiteral("box gone")));
    ASSERT_NO_FATAL_FAILURE(clickIntoBox(box, 0)) << where();
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxIsActive(events(entry(0))); }, kEventLimitMs)) << where();
    pressKey(XK_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return said(0, QStringLiteral("box gone")); }, kEventLimitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dockedHasKeys(0); }, kEventLimitMs)) << where();
}

// A box of a docked program clicked after another program was worked makes its program the one worked:
// once Escape has closed it, the keys are back in that program's window, not in the other, and (with a
// window manager) Alt+F4 then closes that program.
TEST_F(LauncherTest, WhenABoxClosesTheKeysGoBackToItsOwnProgram)
{
    ASSERT_NO_FATAL_FAILURE(dockTwoApart(QStringLiteral("size=300x200")));
    const auto where = [&] {
        return "keyboard " + std::to_string(x11().keyboardWindow()) + ", holder " +
               std::to_string(host().keyboard()->holder()) + ", first " + std::to_string(entry(0).window) +
               ", second " + std::to_string(entry(1).window);
    };
    // The first worked: its box comes with the keys.
    clickAt(uncovered(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dockedHasKeys(0); }, kEventLimitMs)) << where();
    ASSERT_NO_FATAL_FAILURE(tell(entry(0), "box"));
    WindowId box = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            box = boxOf(entry(0));
            return box != 0 && x11().keyboardWindow() == box;
        },
        kEventLimitMs))
        << where();
    // The second clicked into, then the first's box.
    clickAt(uncovered(1));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return isActive(events(entry(1))) && dockedHasKeys(1); }, kEventLimitMs))
        << where();
    ASSERT_NO_FATAL_FAILURE(clickIntoBox(box, 0)) << where();
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxIsActive(events(entry(0))); }, kEventLimitMs)) << where();
    pressKey(XK_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return events(entry(0)).contains(QStringLiteral("box gone")); },
                                kEventLimitMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return isActive(events(entry(0))) && !isActive(events(entry(1))) && dockedHasKeys(0); },
        kEventLimitMs))
        << where();
    typeText(QStringLiteral("e"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return events(entry(0)).contains(QStringLiteral("key e")); }, kEventLimitMs));
    EXPECT_FALSE(events(entry(1)).contains(QStringLiteral("key e")));
    if (windowManagerRunning()) {
        pressAltF4();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended(entry(0)); }, kEventLimitMs));
        EXPECT_FALSE(ended(entry(1)));
        EXPECT_TRUE(form->isVisible());
    }
}

// The launcher's own widgets worked (a button's focus drawn), then a docked program worked and closed:
// the keys go on to the docked program worked before it, and the launcher's button no longer shows a
// focus: one focus is drawn, where the keys go.
TEST_F(LauncherTest, WhenADockedProgramClosesOneFocusIsDrawn)
{
    ASSERT_NO_FATAL_FAILURE(dockTwoApart(QStringLiteral("size=300x200")));
    const auto launcherShowsFocus = [&] {
        return QApplication::activeWindow() == form.get() && QApplication::focusWidget() != nullptr;
    };
    clickAt(uncovered(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dockedHasKeys(0); }, kEventLimitMs));
    // The side bar clicked, a button reached by Tab: its focus drawn.
    clickAt(sideBarPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return launcherHasKeys(); }, kEventLimitMs));
    pressKey(XK_Tab);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return qobject_cast<QPushButton *>(QApplication::focusWidget()) && launcherShowsFocus(); },
        kEventLimitMs));
    // The second worked: the launcher shows no focus.
    clickAt(uncovered(1));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return isActive(events(entry(1))) && dockedHasKeys(1) && !launcherShowsFocus(); },
        kEventLimitMs));
    // The second closed: Alt+F4 under a window manager, held while it closes (the window manager
    // holds the keyboard until it is let go), else its strip's close button.
    std::optional<AltF4Held> altF4;
    if (windowManagerRunning()) {
        altF4.emplace();
    } else {
        QToolButton *close = entry(1).frame->closeButton();
        clickAt(close->mapToGlobal(close->rect().center()));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended(entry(1)); }, kEventLimitMs));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return isActive(events(entry(0))) && dockedHasKeys(0); }, kEventLimitMs));
    if (altF4)
        altF4->release();
    typeText(QStringLiteral("q"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return events(entry(0)).contains(QStringLiteral("key q")); }, kEventLimitMs));
    // Once the keys are in the first, no focus is drawn in the launcher.
    EXPECT_FALSE(launcherShowsFocus())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : std::string("no focus"));
}

namespace {

// Where the field the stand-in last noted taking the focus is in its window, and its name; none when
// no field took it.
std::pair<QString, QRect> lastFocus(const QStringList &events)
{
    for (auto it = events.crbegin(); it != events.crend(); ++it) {
        const QStringList f = it->split(u' ');
        if (f.size() == 6 && f[0] == QStringLiteral("focus"))
            return {f[1], QRect(f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt())};
    }
    return {};
}

} // namespace

// A docked window larger than the dock's view: the control that takes the keyboard focus is scrolled
// into view, whether the focus moves by Tab (through every field, across and down), by the program, or
// by a click on a control partly in view.
TEST_F(LauncherTest, TheDockShowsTheControlThatTakesTheFocus)
{
    form->showNormal();
    form->resize(900, 560);
    install(1, QStringLiteral("size=1179x709\nfields=24\nfocusFirstWhenTold=1"));
    form->Button1->click();
    ASSERT_TRUE(waitSettled(0));
    ASSERT_NO_FATAL_FAILURE(expectDockedInPnlBack(entry(0)));
    entry(0).frame->move(0, 0);
    host().announcePositions();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form->scrBack->viewport()->width() < 700 && form->scrBack->viewport()->height() < 600; },
        kEventLimitMs));
    const auto focusInView = [&](const QString &name) {
        const auto [focused, rect] = lastFocus(events(entry(0)));
        const QRect view = dockView();
        const QRect shown(x11().screenPosition(entry(0).window) + rect.topLeft(),
                          rect.size().boundedTo(view.size()));
        return focused == name && view.contains(shown);
    };
    const auto where = [&] {
        const auto [focused, rect] = lastFocus(events(entry(0)));
        const QRect view = dockView();
        const QPoint at = x11().screenPosition(entry(0).window) + rect.topLeft();
        return focused.toStdString() + " at " + std::to_string(at.x()) + ',' + std::to_string(at.y()) + ' ' +
               std::to_string(rect.width()) + 'x' + std::to_string(rect.height()) + ", view " +
               std::to_string(view.x()) + ',' + std::to_string(view.y()) + ' ' +
               std::to_string(view.width()) + 'x' + std::to_string(view.height());
    };
    // Docked, it has the keys, on its first field; Tab goes through all of them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusInView(QStringLiteral("field1")) && dockedHasKeys(0); },
                                kEventLimitMs))
        << where();
    for (int field = 2; field <= 24; ++field) {
        pressKey(XK_Tab);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return focusInView(QStringLiteral("field%1").arg(field)); }, kEventLimitMs))
            << where();
    }
    // The program puts the focus on the first field: it comes into view again.
    ASSERT_NO_FATAL_FAILURE(tell(entry(0), "focus"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusInView(QStringLiteral("field1")); }, kEventLimitMs))
        << where();
    // A click on a field whose right part is out of view: it is shown whole.
    const QRect view = dockView();
    const QPoint window = x11().screenPosition(entry(0).window);
    std::optional<QPoint> partly;
    for (int i = 0; i < 24 && !partly; ++i) {
        // The fields' places, as the stand-in noted them while they took the focus.
        for (const QString &e : events(entry(0))) {
            const QStringList f = e.split(u' ');
            if (f.size() != 6 || f[0] != QStringLiteral("focus"))
                continue;
            const QRect rect(window + QPoint(f[2].toInt(), f[3].toInt()), QSize(f[4].toInt(), f[5].toInt()));
            if (view.contains(rect.topLeft() + QPoint(5, 5)) && !view.contains(rect) &&
                rect.width() <= view.width() - 40 && rect.height() <= view.height() - 40) {
                partly = rect.topLeft() + QPoint(5, rect.height() / 2);
                const QString name = f[1];
                clickAt(*partly);
                ASSERT_TRUE(QTest::qWaitFor([&] { return focusInView(name); }, kEventLimitMs)) << where();
                break;
            }
        }
    }
    EXPECT_TRUE(partly.has_value()) << "no field partly in view: " << where();
}

// The launcher's close waits while a docked program asks about it and while it then shows the result of
// the write that ended meanwhile: the launcher says so, next to its side bar greyed meanwhile, naming
// the program and the box it waits in; once the result has been acknowledged, the program and the
// launcher close.
TEST_F(LauncherTest, WhileItsCloseWaitsForADockedProgramTheLauncherSaysSo)
{
    install(1, QStringLiteral("askOnClose=1\nquestionClosesWhenTold=1"));
    form->Button1->click();
    ASSERT_TRUE(waitSettled(0));
    ASSERT_NO_FATAL_FAILURE(expectDockedInPnlBack(entry(0)));
    const auto waitsIn = [&](const QString &box) {
        return QStringLiteral("Program „%1” czeka na odpowiedź w swoim okienku „%2”.\n"
                              "Zamykanie PRVB czeka, aż ten program się zamknie.")
            .arg(kKxName, box);
    };
    const auto says = [&](const QString &text) {
        return form->closeNote->isVisible() && form->closeNote->text() == text &&
               !form->CategoryPanelGroup1->isEnabled();
    };
    form->close();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return events(entry(0)).contains(QStringLiteral("asked")); }, kEventLimitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return says(waitsIn(QStringLiteral("KXCFG – Potwierdzenie"))); },
                                kEventLimitMs))
        << form->closeNote->text().toStdString();
    // Its question has the keys (the launcher turned to the program it closes).
    ASSERT_TRUE(QTest::qWaitFor([&] { return x11().keyboardWindow() == boxOf(entry(0)); }, kEventLimitMs));

    // The write ends: the question goes, the result comes, and the launcher says it waits there.
    ASSERT_NO_FATAL_FAILURE(tell(entry(0), "ends"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return events(entry(0)).contains(QStringLiteral("result")); }, kEventLimitMs));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return says(waitsIn(QStringLiteral("KXCFG – Informacja"))); }, kEventLimitMs))
        << form->closeNote->text().toStdString();
    QFile answer(entry(0).path + QStringLiteral(".answer"));
    ASSERT_TRUE(answer.open(QIODevice::WriteOnly));
    answer.write("ok");
    answer.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, kEventLimitMs))
        << form->closeNote->text().toStdString();
    EXPECT_TRUE(ended(entry(0)));
    EXPECT_EQ(entry(0).process->exitStatus(), QProcess::NormalExit);
}

// The launcher closed turns to the docked program it closes first, covered by another: it comes in front
// with its question, which has the keys. Told to stay by its user ("Nie"), it is said to stay at once:
// the launcher gives its side bar back, and does not wait the time a program that keeps its window
// without asking is given to close; the program after it is not asked.
TEST_F(LauncherTest, ADockedProgramToldToStayIsSaidToStayAtOnce)
{
    platform::DialogRecorder dialogs;
    ASSERT_NO_FATAL_FAILURE(dockTwoOverlapping(QStringLiteral("askOnClose=1")));
    const QString asking =
        QStringLiteral("Program „%1” czeka na odpowiedź w swoim okienku „KXCFG – Potwierdzenie”.\n"
                       "Zamykanie PRVB czeka, aż ten program się zamknie.")
            .arg(kKxName);
    form->close();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form->closeNote->isVisible() && form->closeNote->text() == asking; }, kEventLimitMs))
        << form->closeNote->text().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const WindowId question = boxOf(entry(0));
            return topFrame() == 0 && question != 0 && x11().keyboardWindow() == question;
        },
        kEventLimitMs))
        << "in front " << topFrame() << ", keyboard " << x11().keyboardWindow() << ", question "
        << boxOf(entry(0));

    QFile answer(entry(0).path + QStringLiteral(".answer"));
    ASSERT_TRUE(answer.open(QIODevice::WriteOnly));
    answer.write("no");
    answer.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events(entry(0)).contains(QStringLiteral("answer no")); },
                                kEventLimitMs));
    ASSERT_NO_FATAL_FAILURE(expectSaidToStayAtOnce(dialogs, platform::tickCount()));
    EXPECT_FALSE(ended(entry(0)));
    EXPECT_FALSE(events(entry(1)).contains(QStringLiteral("close")));
}

namespace {

// The docked windows overlapping, the keys going from one docked program to another.
class KeysInFrontTest : public LauncherTest
{
protected:
    // The docked window of an entry is in front of the others, with the keys, its focus drawn.
    bool inFrontWithTheKeys(std::size_t index)
    {
        return topFrame() == int(index) && dockedHasKeys(index) && isActive(events(entry(index)));
    }
    // Where the keys are and which docked window is in front, for a failure's message.
    std::string where()
    {
        std::string text = "keyboard " + std::to_string(x11().keyboardWindow()) + ", holder " +
                           std::to_string(host().keyboard()->holder()) + ", in front " +
                           std::to_string(topFrame()) + ", docked";
        for (const auto &e : host().ProgHandle())
            text += ' ' + std::to_string(e->window);
        return text;
    }
    // A box of an entry's program comes while another program is worked, and waits; clicked, its
    // program comes in front with it; answered by Return, the keys are in that program's window, in
    // front.
    void turnToThroughItsBox(std::size_t index)
    {
        const qsizetype gone = events(entry(index)).count(QStringLiteral("box gone"));
        ASSERT_NO_FATAL_FAILURE(tell(entry(index), "box"));
        WindowId box = 0;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                box = boxOf(entry(index));
                return box != 0 && x11().isViewable(box);
            },
            kEventLimitMs))
            << where();
        EXPECT_NE(topFrame(), int(index));
        ASSERT_NO_FATAL_FAILURE(clickIntoBox(box, index)) << where();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return topFrame() == int(index) && boxIsActive(events(entry(index))); }, kEventLimitMs))
            << where();
        pressKey(XK_Return);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return events(entry(index)).count(QStringLiteral("box gone")) > gone &&
                       inFrontWithTheKeys(index);
            },
            kEventLimitMs))
            << where();
    }
    // What is typed goes to an entry's program.
    void typeInto(std::size_t index, const QString &text)
    {
        typeText(text);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return events(entry(index)).contains(QStringLiteral("key ") + text); }, kEventLimitMs))
            << events(entry(index)).join(u',').toStdString() << "; " << where();
    }
    // An entry's program closed by its strip's close button.
    void closeByItsStrip(std::size_t index)
    {
        QToolButton *close = entry(index).frame->closeButton();
        clickAt(close->mapToGlobal(close->rect().center()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended(entry(index)); }, kEventLimitMs));
    }
};

} // namespace

// Three docked windows overlapping: whichever way the keys go to a docked program, its docked window
// comes in front of the others, its focus drawn, and what is typed acts there, in sight: a box of a
// covered program clicked and answered, a strip clicked, a window clicked into, another docked program
// closed (the keys going on to the one worked before it).
TEST_F(KeysInFrontTest, TheDockedProgramThatGetsTheKeysComesInFrontOfTheOthers)
{
    for (int tool = 1; tool <= 3; ++tool)
        install(tool, QStringLiteral("size=300x200"));
    for (QPushButton *button : {form->Button1, form->Button3, form->Button2})
        button->click();
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(waitSettled(i)) << i;
        ASSERT_NO_FATAL_FAILURE(expectDockedInPnlBack(entry(i))) << i;
        // Each over the lower right part of the one before.
        entry(i).frame->move(int(i) * 120, int(i) * 80);
    }
    host().announcePositions();

    // The third, started last, clicked into.
    clickAt(uncovered(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return inFrontWithTheKeys(2); }, kEventLimitMs)) << where();
    // The first's box, closed.
    ASSERT_NO_FATAL_FAILURE(turnToThroughItsBox(0));
    ASSERT_NO_FATAL_FAILURE(typeInto(0, QStringLiteral("a")));
    // The second's strip clicked, where no other frame covers it.
    DockFrame *second = entry(1).frame;
    clickAt(second->mapToGlobal(
        QPoint(second->width() - 60, DockFrame::BorderWidth + DockFrame::CaptionHeight / 2)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return inFrontWithTheKeys(1); }, kEventLimitMs)) << where();
    ASSERT_NO_FATAL_FAILURE(typeInto(1, QStringLiteral("b")));
    // The third clicked into.
    clickAt(uncovered(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return inFrontWithTheKeys(2); }, kEventLimitMs)) << where();
    ASSERT_NO_FATAL_FAILURE(typeInto(2, QStringLiteral("c")));

    // The second's box, then the first's: each program comes in front in its turn.
    ASSERT_NO_FATAL_FAILURE(turnToThroughItsBox(1));
    ASSERT_NO_FATAL_FAILURE(turnToThroughItsBox(0));
    // The first closed: the keys go on to the second, worked before it, which comes in front of the
    // third.
    ASSERT_NO_FATAL_FAILURE(closeByItsStrip(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return inFrontWithTheKeys(1); }, kEventLimitMs)) << where();
    ASSERT_NO_FATAL_FAILURE(typeInto(1, QStringLiteral("d")));
    EXPECT_FALSE(events(entry(2)).contains(QStringLiteral("key d")));
}

// A second instance of a configurator started by its "Uruchom" lies over the first; once it has closed,
// the first, worked before it, comes in front with the keys, also where another docked window covered
// it.
TEST_F(KeysInFrontTest, ASecondInstanceLiesOverTheFirstWhichComesInFrontWithTheKeysWhenItCloses)
{
    ASSERT_NO_FATAL_FAILURE(
        dockTwo(QStringLiteral("size=300x200\nat=300,200"), QStringLiteral("size=300x200")));
    // The other configurator over the lower right part of the first.
    entry(1).frame->move(entry(0).frame->pos() + QPoint(150, 100));
    host().announcePositions();
    clickAt(uncovered(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return inFrontWithTheKeys(1); }, kEventLimitMs)) << where();
    // The first turned to through its box, answered.
    ASSERT_NO_FATAL_FAILURE(turnToThroughItsBox(0));

    // A second instance started by a click on "Uruchom": over the first, with the keys.
    clickAt(form->Button1->mapToGlobal(form->Button1->rect().center()));
    ASSERT_TRUE(waitSettled(2));
    ASSERT_NO_FATAL_FAILURE(expectDockedInPnlBack(entry(2)));
    EXPECT_EQ(entry(2).frame->geometry(), entry(0).frame->geometry());
    ASSERT_TRUE(QTest::qWaitFor([&] { return inFrontWithTheKeys(2); }, kEventLimitMs)) << where();
    // Closed: the first comes in front with the keys, and takes what is typed.
    ASSERT_NO_FATAL_FAILURE(closeByItsStrip(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return inFrontWithTheKeys(0); }, kEventLimitMs)) << where();
    ASSERT_NO_FATAL_FAILURE(typeInto(0, QStringLiteral("a")));
    EXPECT_FALSE(events(entry(1)).contains(QStringLiteral("key a")));
}

// A configurator standing alone beside the launcher (started on its own, not by the launcher), of the
// same program as one docked in it: it keeps its keys in its own boxes and window, whatever runs docked.
// Its boxes, each followed by another, take the keys in turn and are answered by Return; once they have
// gone, the keys are back in its window, and what is typed goes there. The launcher takes none of its
// boxes in.
TEST_F(LauncherTest, AProgramStandingAloneBesideTheLauncherKeepsItsKeys)
{
    ASSERT_NO_FATAL_FAILURE(dockAtTopLeft(3, QStringLiteral("size=300x200")));
    clickAt(uncovered(0));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return dockedHasKeys(0) && isActive(events(entry(0))); }, kEventLimitMs));
    LauncherKeys launcherKeys(form.get());

    // The same program started on its own, over the launcher's dock, beside the docked one.
    QTemporaryDir elsewhere;
    const QString loose = elsewhere.filePath(QStringLiteral("XJGSMCFG"));
    installAt(loose, kClasses[3], QStringLiteral("size=300x200\nat=700,300"));
    foreign = std::make_unique<QProcess>();
    foreign->start(loose, {});
    ASSERT_TRUE(foreign->waitForStarted(kEventLimitMs));
    const qint64 pid = foreign->processId();
    WindowId alone = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            alone = x11().findMainWindow(kClasses[3], pid, true);
            return alone != 0;
        },
        kEventLimitMs));
    const auto said = [&] { return events(loose, pid); };
    const auto launcher = static_cast<WindowId>(form->winId());
    const auto where = [&] {
        return "keyboard " + std::to_string(x11().keyboardWindow()) + ", standing alone " +
               std::to_string(alone) + ", docked " + std::to_string(entry(0).window) + "; " +
               said().join(u',').toStdString();
    };
    // Turned to, as a desktop gives a window the technician turns to the keys.
    x11().activate(alone);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return x11().keyboardWindow() == alone && isActive(said()); }, kEventLimitMs))
        << where();

    for (int round = 0; round < 4; ++round) {
        QFile request(loose + QStringLiteral(".box"));
        ASSERT_TRUE(request.open(QIODevice::WriteOnly));
        request.write("2");
        request.close();
        for (int box = 0; box < 2; ++box) {
            const qsizetype gone = said().count(QStringLiteral("box gone"));
            WindowId shown = 0;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    shown = 0;
                    for (WindowId w : x11().shownWindowsOf(pid)) {
                        if (w != alone && x11().isDialog(w))
                            shown = w;
                    }
                    return shown != 0 && x11().keyboardWindow() == shown && boxIsActive(said());
                },
                kEventLimitMs))
                << "round " << round << ", box " << box << ": " << where();
            EXPECT_NE(x11().transientFor(shown), launcher);
            pressKey(XK_Return);
            ASSERT_TRUE(QTest::qWaitFor([&] { return said().count(QStringLiteral("box gone")) > gone; },
                                        kEventLimitMs))
                << "round " << round << ", box " << box << ": " << where();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return x11().keyboardWindow() == alone && isActive(said()); },
                                    kEventLimitMs))
            << "round " << round << ": " << where();
    }
    typeText(QStringLiteral("s"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return said().contains(QStringLiteral("key s")); }, kEventLimitMs))
        << where();
    EXPECT_FALSE(events(entry(0)).contains(QStringLiteral("key s")));
    EXPECT_FALSE(launcherKeys.typed.contains(QLatin1Char('s')));
    EXPECT_FALSE(insideLauncher(alone));
}

// The control a docked program names as the one with the focus (the dock follows it) is the one the
// focus is on, also where the program moved the focus while a box was over its window: once the box has
// been answered, the control the focus comes back to is named, not the one before the box.
TEST_F(LauncherTest, TheControlNamedAsFocusedIsTheOneTheFocusComesBackToFromABox)
{
    ASSERT_NO_FATAL_FAILURE(dockAtTopLeft(1, QStringLiteral("size=400x300\nfields=6\nfocusFirstWhenTold=1")));
    const WindowId window = entry(0).window;
    const auto named = [&](const QString &field) {
        const auto [focused, rect] = lastFocus(events(entry(0)));
        return focused == field && x11().focusedControl(window) == rect;
    };
    const auto where = [&] {
        const QRect shown = x11().focusedControl(window);
        return events(entry(0)).join(u',').toStdString() + "; named " + std::to_string(shown.x()) + ',' +
               std::to_string(shown.y()) + ' ' + std::to_string(shown.width()) + 'x' +
               std::to_string(shown.height());
    };
    // Clicked into (the click has reached it), then Tab to a field: that field is named.
    clickAt(uncovered(0));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return dockedHasKeys(0) && isActive(events(entry(0))) &&
                   events(entry(0)).contains(QStringLiteral("press"));
        },
        kEventLimitMs));
    const auto focusLines = [&] {
        const QStringList all = events(entry(0));
        return std::count_if(all.begin(), all.end(), [](const QString &e) {
            return e.startsWith(QStringLiteral("focus ")) && !e.startsWith(QStringLiteral("focus set "));
        });
    };
    const auto taken = focusLines();
    pressKey(XK_Tab);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return focusLines() > taken && named(lastFocus(events(entry(0))).first); }, kEventLimitMs))
        << where();
    const QString tabbed = lastFocus(events(entry(0))).first;
    ASSERT_NE(tabbed, QStringLiteral("field5"));
    EXPECT_TRUE(named(tabbed)) << where();

    // A box over the window; meanwhile the program puts the focus on the fifth field.
    ASSERT_NO_FATAL_FAILURE(tell(entry(0), "box"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxIsActive(events(entry(0))); }, kEventLimitMs)) << where();
    // (Made whole before it is there to be read.)
    QFile told(entry(0).path + QStringLiteral(".focusing"));
    ASSERT_TRUE(told.open(QIODevice::WriteOnly));
    told.write("field5");
    told.close();
    ASSERT_TRUE(told.rename(entry(0).path + QStringLiteral(".focus")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return events(entry(0)).contains(QStringLiteral("focus set field5")); },
                                kEventLimitMs));
    // Answered: the focus is back in the window, on the fifth field, and that one is named.
    pressKey(XK_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return events(entry(0)).contains(QStringLiteral("box gone")); },
                                kEventLimitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return named(QStringLiteral("field5")); }, kEventLimitMs)) << where();
}
