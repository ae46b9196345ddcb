// The meter check over real links with real timers: kx-sim with meter-sim on its meter port,
// reached over a loopback TCP port and behind a pseudo-terminal, then a configuration read of
// the same module.
#include "tests/kxcfg/support/module_fixture.h"

#include "kxcfg/blocks/text_table.h"
#include "kxcfg/link/config_session.h"
#include "kxcfg/ui/meter_readouts.h"
#include "platform/widgets/radio_group.h"
#include "tests/support/wait.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

using namespace kxcfg;
using namespace kxtest;

namespace {

class MeterCheckOverRealLinks : public WindowTest
{
protected:
    QProcess kxSim, meterSim;

    void TearDown() override
    {
        for (QProcess *p : {&kxSim, &meterSim}) {
            p->kill();
            p->waitForFinished(3000);
        }
        WindowTest::TearDown();
    }
    static QString firstLine(QProcess &p, const QString &program, const QStringList &args)
    {
        p.start(program, args);
        if (!p.waitForStarted(kEventLimitMs) || !p.waitForReadyRead(kEventLimitMs))
            return {};
        return QString::fromLocal8Bit(p.readLine()).trimmed();
    }
    static QString tcpPortOf(const QString &line)
    {
        return QRegularExpression(QStringLiteral("127\\.0\\.0\\.1:(\\d+)")).match(line).captured(1);
    }
    // A meter-sim listening on a loopback port: the address kx-sim's meter port connects to.
    QString startMeter()
    {
        const QString port = tcpPortOf(
            firstLine(meterSim, QStringLiteral(METER_SIM_PATH),
                      {"--listen", "127.0.0.1:0", "--ident", "LGZ5ZMD4104100.B23", "--address", "12345678"}));
        return port.isEmpty() ? QString() : QStringLiteral("127.0.0.1:") + port;
    }
    // Diagnostics mode, the meter check, its message.
    void check(TfrmGPRS1 &f)
    {
        f.rgMode->setItemIndex(1);
        QTest::mouseClick(f.btnStart, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return f.session().isIdle(); }, kSessionLimitMs))
            << f.Memo1->toPlainText().toStdString();
        f.edMeterNo->setText(QStringLiteral("12345678"));
        f.btnCheckMeterClick();
        ASSERT_TRUE(waitUntil([&] { return !dialogs.texts().isEmpty() && !f.meters().IsConnecting; },
                              kSessionLimitMs))
            << f.Memo1->toPlainText().toStdString();
        const QString text = dialogs.texts().first();
        EXPECT_TRUE(text.startsWith(GetText(124))) << text.toStdString();
        EXPECT_TRUE(text.startsWith(GetText(124) + QStringLiteral(" ZMD nr "))) << text.toStdString();

        // The same module is configured right after: its meter channel ends with the next
        // session's wake-up word (or with the link, over TCP).
        dialogs.clear();
        f.rgMode->setItemIndex(0);
        QTest::mouseClick(f.btnStart, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return f.session().isIdle(); }, 20000))
            << dialogs.texts().join('\n').toStdString() << f.Memo1->toPlainText().toStdString();
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('\n').toStdString();
    }
};

TEST_F(MeterCheckOverRealLinks, KxSimOverLoopbackTcp)
{
    const QString meter = startMeter();
    ASSERT_FALSE(meter.isEmpty());
    const QString port =
        tcpPortOf(firstLine(kxSim, QStringLiteral(KX_SIM_PATH),
                            {"--listen", "127.0.0.1:0", "--firmware", "105", "--meter", meter}));
    ASSERT_FALSE(port.isEmpty());
    TfrmGPRS1 f;
    f.show();
    f.rgInterface->setItemIndex(2);
    f.edIP->setText(QStringLiteral("127.0.0.1"));
    f.edConfigPort->setText(port);
    check(f);
}

TEST_F(MeterCheckOverRealLinks, KxSimBehindAPseudoTerminal)
{
    const QString meter = startMeter();
    ASSERT_FALSE(meter.isEmpty());
    const QString path =
        firstLine(kxSim, QStringLiteral(KX_SIM_PATH), {"--pty", "--firmware", "105", "--meter", meter});
    ASSERT_TRUE(path.startsWith(QStringLiteral("/dev/"))) << path.toStdString();
    TfrmGPRS1 f;
    f.show();
    f.rgInterface->setItemIndex(0);
    f.cbCOM->setEditText(path);
    check(f);
}

// The test readout to a loopback port where nothing listens: the refusal ends it at once, long
// before its time-out, saying the address, the port and the reason.
TEST_F(MeterCheckOverRealLinks, TheTestReadoutToAPortWhereNothingListensEndsAtOnce)
{
    QTcpServer probe; // a port that is free and closed
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();

    TfrmGPRS1 f;
    f.show();
    f.rgInterface->setItemIndex(2);
    f.rgMode->setItemIndex(4);
    f.edIPRemote->setText(QStringLiteral("127.0.0.1"));
    f.edPortRemote->setText(QString::number(closedPort));
    f.edReadTimeout->setText(QStringLiteral("60000"));
    f.cbRemoteProducer->setCurrentIndex(1);
    f.edRemoteMeterNumber->setText(QStringLiteral("12345678"));
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(f.btnReadRemote, Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return !f.btnReadRemote->isHidden() && !dialogs.texts().isEmpty(); }, kEventLimitMs))
        << f.MemoStat->toPlainText().toStdString();
    EXPECT_LT(clock.elapsed(), 30000);
    const QString why =
        QStringLiteral("127.0.0.1:%1: połączenie odrzucone (nikt nie nasłuchuje na tym porcie).")
            .arg(closedPort);
    const QStringList memo = f.MemoStat->toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(memo.value(memo.indexOf(GetText(247)) + 1), why) << f.MemoStat->toPlainText().toStdString();
    EXPECT_EQ(dialogs.texts(), QStringList{GetText(131) + QStringLiteral(".\n") + why});
    EXPECT_EQ(dialogs.entries().value(0).kind, platform::MsgKind::Error);
}

} // namespace
