// The M-Bus session over real links with real timers: mbus-sim on a loopback TCP port (a
// transparent module in front of the bus), and the simulated meter behind a pseudo-terminal
// opened as a 2400 baud line.
#include "tests/meter/support/session_fixture.h"

#include "sim/mbus/mbus_sim.h"
#include "tests/support/wait.h"

#include <QProcess>
#include <QRegularExpression>

using namespace meter;
using namespace metertest;

namespace {

// The digit after MRV follows the line speed, 3 for 2400 baud and 5 for 9600, so this text can be
// compared whole only in the 2400 baud test. The TCP test checks the parts around the digit.
const QByteArray Header = "/MRV3xRU-12345678-VP03.05*\r\n";

} // namespace

TEST(MBusOverRealLinks, ReadoutFromMBusSimOverLoopbackTcp)
{
    QProcess sim;
    // Port 0 lets the system pick a free port, which is read back from the simulator's first line.
    // The fourth reply is the second telegram, after two acknowledgements and telegram 1, so the
    // session has to ask for it again.
    sim.start(QStringLiteral(MBUS_SIM_PATH),
              {"--listen", "127.0.0.1:0", "--baud", "9600", "--primary", "7", "--bad-checksum", "4"});
    ASSERT_TRUE(sim.waitForStarted(kEventLimitMs) && sim.waitForReadyRead(kEventLimitMs));
    const QRegularExpressionMatch m =
        QRegularExpression("listening on 127\\.0\\.0\\.1:(\\d+)").match(QString::fromLatin1(sim.readLine()));
    ASSERT_TRUE(m.hasMatch());
    // A failed ASSERT returns from the test at once, so the simulator is ended by the guard and
    // not by a last statement.
    auto cleanup = qScopeGuard([&] {
        sim.terminate();
        if (!sim.waitForFinished(3000))
            sim.kill();
    });

    TLZQJ c;
    Events e;
    record(c, e);
    c.setWithMBus(true);
    c.setMBusAddr(atBasic);
    c.setMBusNo("7");
    c.setWithTransparentETH(true);
    c.setEthIP(QStringLiteral("127.0.0.1"));
    c.setEthPort(int(m.captured(1).toUInt()));
    c.setLZQJMode(lcmRU1);
    // Over this link the readout is started from the modem callback, once the connection is up.
    c.OnModemConnect = [&](TCustomLZQJ *sender) { sender->ReadByModem(); };
    // Set after record(), so this handler is the one in force and counts the disconnect itself.
    c.OnMeterDisconnect = [&](TCustomLZQJ *sender) {
        ++e.meterDisconnects;
        sender->Disconnect();
    };
    c.Connect();
    // The stopped main timer marks the session's end, after an error too, so the readout is
    // counted next.
    ASSERT_TRUE(waitUntil([&] { return !c.MainTimer()->isEnabled(); }, kSessionLimitMs));
    ASSERT_EQ(e.readouts.size(), 1) << e.errors.size();
    EXPECT_TRUE(e.readouts.first().startsWith("/MRV"));
    EXPECT_TRUE(e.readouts.first().contains("xRU-12345678-VP03.05*\r\n"));
    EXPECT_TRUE(e.readouts.first().contains("97.5.6(230.00;230.10;230.20;1;1;1;x)\r\n"));
    EXPECT_TRUE(e.debugContains("Status: MBus: bład CRC telegramu [ApdComPortTriggerAvail]"));
    EXPECT_EQ(c.WatchDogInterval(), 600u);
    EXPECT_TRUE(e.errors.isEmpty());
}

TEST(MBusOverRealLinks, ReadoutThroughAPseudoTerminalAt2400Baud)
{
    sim::PtyLink link;
    ASSERT_TRUE(link.open());
    link.setBaud(2400);
    // The meter keeps a pointer to the link, so the link is declared first and destroyed last.
    sim::MBusSim meter(&link);
    meter.setPrimaryAddress(3);

    TLZQJ c;
    Events e;
    record(c, e);
    c.setComDevice(link.slavePath());
    c.setWithMBus(true);
    c.setDefaultSpeeds(false);
    c.setComSpeed(2400);
    c.setMBusAddr(atBasic);
    c.setMBusNo("3");
    c.setLZQJMode(lcmRU1);
    c.Connect();
    ASSERT_TRUE(waitUntil([&] { return !c.MainTimer()->isEnabled(); }, kSessionLimitMs));
    ASSERT_EQ(e.readouts.size(), 1) << e.errors.size();
    EXPECT_EQ(e.readouts.first(), Header + readoutBlock(meter.readoutLines()) + "\r\n");
    EXPECT_EQ(c.portBaud(), 2400);
    EXPECT_TRUE(e.errors.isEmpty());
}
