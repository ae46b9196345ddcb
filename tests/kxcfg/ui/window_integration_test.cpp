// The main window over real links with real timers: "Rozpocznij" against kx-sim on a loopback
// TCP port and behind a pseudo-terminal, to the device information of block 00.
#include "tests/kxcfg/support/module_fixture.h"

#include "kxcfg/blocks/unfinished_write_file.h"
#include "kxcfg/link/config_session.h"
#include "platform/widgets/radio_group.h"
#include "tests/support/wait.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kxcfg;
using namespace kxtest;

namespace {

class WindowOverRealLinks : public WindowTest
{
protected:
    QProcess sim;

    void TearDown() override
    {
        sim.kill();
        sim.waitForFinished(3000);
        WindowTest::TearDown();
    }
    // Starts kx-sim on a loopback TCP port and points the window's GPRS session at it.
    void listenOverTcp(TfrmGPRS1 &f, const QStringList &args)
    {
        const QString line = startSim(QStringList{"--listen", "127.0.0.1:0"} + args);
        const QRegularExpressionMatch m = QRegularExpression("127\\.0\\.0\\.1:(\\d+)").match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        f.show();
        f.rgInterface->setItemIndex(2);
        f.edIP->setText(QStringLiteral("127.0.0.1"));
        f.edConfigPort->setText(m.captured(1));
    }
    // Starts kx-sim and returns the first line it prints.
    QString startSim(const QStringList &args)
    {
        sim.start(QStringLiteral(KX_SIM_PATH), args);
        if (!sim.waitForStarted(kEventLimitMs) || !sim.waitForReadyRead(kEventLimitMs))
            return {};
        return QString::fromLocal8Bit(sim.readLine()).trimmed();
    }
    // "Rozpocznij", the read to its end, the device information, then "Zakończ".
    void readAndEnd(TfrmGPRS1 &f, const QString &firstLine)
    {
        QTest::mouseClick(f.btnStart, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return f.session().isIdle() && !f.gbCfg->isHidden(); }, kSessionLimitMs))
            << f.Memo1->toPlainText().toStdString();
        EXPECT_TRUE(f.btnStart->isHidden());
        EXPECT_FALSE(f.gbDeviceInfo->isHidden());
        const QString info = f.memDevInfo->toPlainText();
        EXPECT_TRUE(info.startsWith(firstLine)) << info.toStdString();
        EXPECT_TRUE(info.contains(QStringLiteral("IP: 010.000.000.001"))) << info.toStdString();
        EXPECT_TRUE(info.contains(QStringLiteral("Czas odczytany: "))) << info.toStdString();
        QTest::mouseClick(f.btnEnd, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return !f.session().isRunning(); }, kEventLimitMs));
        EXPECT_FALSE(f.btnStart->isHidden());
        EXPECT_TRUE(f.rgInterface->isEnabled());
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('\n')).toStdString();
    }
};

TEST_F(WindowOverRealLinks, KxSimOverLoopbackTcp)
{
    TfrmGPRS1 f;
    ASSERT_NO_FATAL_FAILURE(listenOverTcp(f, {"--firmware", "2100", "--password", "zaq12"}));
    f.edConfigPassword->setText(QStringLiteral("zaq12"));
    readAndEnd(f, QStringLiteral("Wersja firmware: 21.00\nUrządzenie: KXqm\n"));
    EXPECT_TRUE(f.Memo1->toPlainText().contains(QStringLiteral("Przyszło zapytanie o hasło")));
    EXPECT_EQ(f.edAPN->text(), QStringLiteral("m2m.plus"));
}

TEST_F(WindowOverRealLinks, KxSimBehindAPseudoTerminal)
{
    const QString path = startSim({"--pty", "--firmware", "105", "--serial", "100000"});
    ASSERT_TRUE(path.startsWith(QStringLiteral("/dev/"))) << path.toStdString();

    TfrmGPRS1 f;
    f.show();
    f.rgInterface->setItemIndex(0);
    f.cbCOM->setEditText(path);
    readAndEnd(f, QStringLiteral("Wersja firmware: 01.05\nUrządzenie: ROr-u\n"));
    EXPECT_EQ(f.edTCPPortNr2->text(), QStringLiteral("2223"));
}

} // namespace

// The simulator is stopped (its process killed) while "Programuj" writes, after block 02 went out
// and before its answer came. Its state file holds the new APN in block 01 and the old values
// after it: the window says so, as an error, and keeps what the technician typed.
TEST_F(WindowOverRealLinks, KxSimStoppedInTheMiddleOfAWrite)
{
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("s"));
    TfrmGPRS1 f;
    ASSERT_NO_FATAL_FAILURE(listenOverTcp(f, {"--delay", "all:150", "--firmware", "105", "--state", state}));
    QTest::mouseClick(f.btnStart, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return f.session().isIdle() && !f.gbCfg->isHidden(); }, kSessionLimitMs))
        << f.Memo1->toPlainText().toStdString();
    f.edAPN->setText(QStringLiteral("nowy.apn"));
    QTest::mouseClick(f.btnProg, Qt::LeftButton);
    ASSERT_TRUE(waitUntil(
        [&] { return f.Memo1->toPlainText().contains(QStringLiteral("Programowanie >AA02008102")); },
        kSessionLimitMs))
        << f.Memo1->toPlainText().toStdString();
    sim.kill();
    ASSERT_TRUE(
        waitUntil([&] { return !f.session().isRunning() && !dialogs.texts().isEmpty(); }, kSessionLimitMs));

    ASSERT_EQ(dialogs.texts().size(), 1);
    const QString said = dialogs.texts()[0];
    EXPECT_TRUE(said.startsWith(
        QStringLiteral("Nastąpiło rozłączenie z modułem.\n127.0.0.1:%1: druga strona zamknęła połączenie.\n\n"
                       "Zapis konfiguracji nie został dokończony: moduł zawiera część nowej konfiguracji.\n"
                       "Zapisane: blok")
            .arg(f.edConfigPort->text())))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Niezapisane: bloki "))) << said.toStdString();
    EXPECT_EQ(dialogs.entries()[0].kind, platform::MsgKind::Error);
    EXPECT_FALSE(f.gbCfg->isHidden());
    EXPECT_EQ(f.edAPN->text(), QStringLiteral("nowy.apn"));

    QFile file(state);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    EXPECT_TRUE(stored.contains("01: ") && stored.contains(QByteArray("nowy.apn").toHex().toUpper()));
}

// The simulator stopped while "Programuj" wrote (block 01 accepted, block 02 sent), the window
// closed and the program started again with the simulator again on its stored state: the read of
// the module offers the values typed (packet size 128 where the module holds another), and writing
// them completes the work.
TEST_F(WindowOverRealLinks, AStoppedWriteOutlivesTheWindow)
{
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("s"));
    auto f = std::make_unique<TfrmGPRS1>();
    ASSERT_NO_FATAL_FAILURE(listenOverTcp(*f, {"--delay", "all:150", "--state", state}));
    QTest::mouseClick(f->btnStart, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return f->session().isIdle() && !f->gbCfg->isHidden(); }, kSessionLimitMs))
        << f->Memo1->toPlainText().toStdString();
    const QString held = f->edPacketSizeNr1->text();
    ASSERT_NE(held, QStringLiteral("128"));
    f->edPacketSizeNr1->setText(QStringLiteral("128"));
    QTest::mouseClick(f->btnProg, Qt::LeftButton);
    ASSERT_TRUE(waitUntil(
        [&] { return f->Memo1->toPlainText().contains(QStringLiteral("Programowanie >AA02008102")); },
        kSessionLimitMs));
    sim.kill();
    sim.waitForFinished(kEventLimitMs);
    ASSERT_TRUE(
        waitUntil([&] { return !f->session().isRunning() && !dialogs.texts().isEmpty(); }, kSessionLimitMs));

    dialogs.clear();
    dialogs.messageAnswers.push_back(platform::mrYes);
    f->close();
    ASSERT_TRUE(f->isHidden());
    ASSERT_EQ(dialogs.entries().size(), 1);
    EXPECT_TRUE(dialogs.entries()[0].text.startsWith(QStringLiteral("Zapis konfiguracji do modułu (KXqm")));
    f.reset();

    auto again = std::make_unique<TfrmGPRS1>();
    ASSERT_NO_FATAL_FAILURE(listenOverTcp(*again, {"--state", state}));
    dialogs.clear();
    dialogs.messageAnswers.push_back(platform::mrYes);
    QTest::mouseClick(again->btnStart, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return again->session().isIdle() && dialogs.entries().size() == 1; },
                          kSessionLimitMs))
        << again->Memo1->toPlainText().toStdString();
    EXPECT_TRUE(dialogs.entries()[0].text.startsWith(QStringLiteral("Zapis konfiguracji do modułu (KXqm")));
    EXPECT_EQ(again->edPacketSizeNr1->text(), QStringLiteral("128"));
    QTest::mouseClick(again->btnProg, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !again->session().isRunning(); }, kSessionLimitMs));
    EXPECT_EQ(dialogs.texts().last(), QStringLiteral("Programowanie zakończono poprawnie."));
    EXPECT_TRUE(QDir(unfinishedWriteFolder())
                    .isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot));

    // The module holds it: a read shows it, and offers nothing.
    dialogs.clear();
    QTest::mouseClick(again->btnStart, Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return again->session().isIdle() && !again->gbCfg->isHidden(); }, kSessionLimitMs));
    EXPECT_EQ(again->edPacketSizeNr1->text(), QStringLiteral("128"));
    EXPECT_TRUE(dialogs.entries().isEmpty());
}

// The module's link drops while the session is idle after a read, at several moments of its
// keep-alive, over TCP (the module's end closed) and over a serial line (the pseudo-terminal gone,
// which the port closes itself on): each time the session ends and the window says so, once, with
// where the link went and why; the daily log has the box's words after its own line.
TEST_F(WindowOverRealLinks, ALinkThatDropsWhileTheSessionIsIdleIsAlwaysSaid)
{
    for (const bool tcp : {true, false}) {
        for (const int idleMs : {0, 700}) {
            SCOPED_TRACE(QStringLiteral("%1, %2 ms after the read")
                             .arg(tcp ? "TCP" : "pty")
                             .arg(idleMs)
                             .toStdString());
            TfrmGPRS1 f;
            if (tcp) {
                ASSERT_NO_FATAL_FAILURE(listenOverTcp(f, {"--firmware", "105"}));
            } else {
                const QString path = startSim({"--pty", "--firmware", "105"});
                ASSERT_TRUE(path.startsWith(QStringLiteral("/dev/"))) << path.toStdString();
                f.show();
                f.rgInterface->setItemIndex(0);
                f.cbCOM->setEditText(path);
            }
            const QString lost =
                tcp ? QStringLiteral("Nastąpiło rozłączenie z modułem.\n127.0.0.1:%1: druga strona zamknęła "
                                     "połączenie.")
                          .arg(f.edConfigPort->text())
                    : QStringLiteral("Nastąpiło rozłączenie z modułem.\n%1: port przestał działać (czy "
                                     "urządzenie zostało odłączone?).")
                          .arg(f.cbCOM->currentText());
            const QString logged = QStringLiteral("Socket - ") + QString(lost).replace(u'\n', u' ');
            const int disconnects = kxLogLines(QStringLiteral("Socket - Disconnect"));
            const int said = kxLogLines(logged);
            dialogs.clear();
            QTest::mouseClick(f.btnStart, Qt::LeftButton);
            ASSERT_TRUE(
                waitUntil([&] { return f.session().isIdle() && !f.gbCfg->isHidden(); }, kSessionLimitMs))
                << f.Memo1->toPlainText().toStdString();
            QTest::qWait(idleMs);
            sim.kill();
            ASSERT_TRUE(sim.waitForFinished(kEventLimitMs));
            ASSERT_TRUE(waitUntil([&] { return !f.session().isRunning(); }, kSessionLimitMs));
            EXPECT_TRUE(waitUntil([&] { return !dialogs.texts().isEmpty(); }, kEventLimitMs));
            EXPECT_EQ(dialogs.texts(), QStringList{lost});
            EXPECT_EQ(kxLogLines(QStringLiteral("Socket - Disconnect")), disconnects + 1);
            EXPECT_EQ(kxLogLines(logged), said + 1);
            EXPECT_FALSE(f.btnStart->isHidden());
        }
    }
}
