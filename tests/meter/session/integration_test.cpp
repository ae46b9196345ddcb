// The component over real links with real timers: meter-sim on a loopback TCP port (the way the
// KX configurator's test readout reaches a meter), and the simulated meter behind a
// pseudo-terminal opened as a serial line.
#include "tests/meter/support/session_fixture.h"

#include "tests/support/wait.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>

using namespace meter;
using namespace metertest;

namespace {

// Starts meter-sim listening on a free loopback port; the port, or 0.
quint16 startSim(QProcess &sim, const QStringList &arguments)
{
    sim.start(QStringLiteral(METER_SIM_PATH), QStringList{"--listen", "127.0.0.1:0"} + arguments);
    if (!sim.waitForStarted(kEventLimitMs) || !sim.waitForReadyRead(kEventLimitMs))
        return 0;
    const QString line = QString::fromLatin1(sim.readLine()).trimmed();
    const QRegularExpressionMatch m = QRegularExpression("listening on 127\\.0\\.0\\.1:(\\d+)").match(line);
    return m.hasMatch() ? quint16(m.captured(1).toUInt()) : 0;
}

void stop(QProcess &sim)
{
    sim.terminate();
    if (!sim.waitForFinished(3000))
        sim.kill();
}

} // namespace

TEST(MeterOverRealLinks, ReadoutAndRegisterReadFromMeterSimOverLoopbackTcp)
{
    QProcess sim;
    const quint16 tcpPort = startSim(sim, {"--ident", "EMH5LZQJ-87654321-V3.10", "--baud", "19200"});
    ASSERT_NE(tcpPort, 0);
    auto cleanup = qScopeGuard([&] { stop(sim); });

    TLZQJ c;
    Events e;
    record(c, e);
    c.setWithTransparentETH(true);
    c.setEthIP(QStringLiteral("127.0.0.1"));
    c.setEthPort(tcpPort);
    c.setLZQJMode(lcmFR);
    c.OnModemConnect = [&](TCustomLZQJ *sender) { sender->ReadByModem(); };
    QByteArray number;
    c.OnConnect = [&](TCustomLZQJ *sender) { number = sender->GetMeterNumber(); };
    c.OnMeterDisconnect = [&](TCustomLZQJ *sender) {
        ++e.meterDisconnects;
        sender->Disconnect();
    };
    c.Connect();
    ASSERT_TRUE(waitUntil([&] { return !c.MainTimer()->isEnabled(); }, kSessionLimitMs));
    ASSERT_EQ(e.readouts.size(), 1) << e.errors.size();
    EXPECT_TRUE(e.crcs.first());
    EXPECT_TRUE(e.readouts.first().startsWith("/EMH5LZQJ-87654321-V3.10\r\n"));
    EXPECT_TRUE(e.readouts.first().contains("1.8.0(000123.456*kWh)"));
    EXPECT_EQ(number, "87654321");
    EXPECT_EQ(e.meterDisconnects, 1);
    EXPECT_TRUE(e.errors.isEmpty());

    // A register read in the same way, programming mode of another maker's meter.
    Events r;
    record(c, r);
    c.OnModemConnect = [&](TCustomLZQJ *sender) { sender->ReadByModem(); };
    c.OnConnect = [&](TCustomLZQJ *sender) {
        ++r.connects;
        sender->SendCommand("R10.9.1()");
    };
    c.OnCommandCompleted = [&](TCustomLZQJ *sender, const QByteArray &command) {
        r.completed << command;
        sender->Disconnect();
    };
    c.setLZQJMode(lcmRR);
    c.Connect();
    ASSERT_TRUE(waitUntil([&] { return !c.MainTimer()->isEnabled(); }, kSessionLimitMs));
    EXPECT_EQ(r.connects, 1);
    EXPECT_EQ(r.completed, QList<QByteArray>{"R10.9.1()"});
    EXPECT_TRUE(c.DataList().last().contains("0.9.1(10:00:00)"));
    EXPECT_TRUE(r.errors.isEmpty());
}

TEST(MeterOverRealLinks, FullReadoutThroughAPseudoTerminal)
{
    sim::PtyLink link;
    ASSERT_TRUE(link.open());
    sim::MeterSim meter(&link);
    meter.setIdentification("LGZ5ZMD4104100.B23");

    TLZQJ c;
    Events e;
    record(c, e);
    c.setComDevice(link.slavePath());
    c.setMeterType(mtLGZ);
    c.setLZQJMode(lcmFR);
    c.Connect();
    ASSERT_TRUE(waitUntil([&] { return !c.MainTimer()->isEnabled(); }, kSessionLimitMs));
    ASSERT_EQ(e.readouts.size(), 1);
    EXPECT_TRUE(e.crcs.first());
    EXPECT_EQ(c.typek, "ZMD");
    EXPECT_EQ(c.portBaud(), 9600);
    // The break of a ZMD meter ends the table readout.
    EXPECT_EQ(meter.breaks(), 3);
    EXPECT_TRUE(e.errors.isEmpty());
}

// Nobody listens at the module's transparent port: the refusal ends the wait for the link at once,
// with the error its time-out would give, and the owner can tell why.
TEST(MeterOverRealLinks, ARefusedConnectionEndsTheWaitAtOnce)
{
    QTcpServer probe; // a port that is free and closed: nobody listens there
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();

    TLZQJ c;
    Events e;
    record(c, e);
    c.setWithTransparentETH(true);
    c.setEthIP(QStringLiteral("127.0.0.1"));
    c.setEthPort(closedPort);
    c.setEthTimeout(120000);
    QElapsedTimer clock;
    clock.start();
    c.Connect();
    ASSERT_TRUE(waitUntil([&] { return !c.MainTimer()->isEnabled(); }, kSessionLimitMs));
    EXPECT_LT(clock.elapsed(), kSessionLimitMs);
    EXPECT_EQ(e.errors, QList<int>{leModemConnectingError});
    EXPECT_TRUE(e.debugContains("Socket error: 10061[CSError]"));
    EXPECT_EQ(e.disconnects, 1);
    EXPECT_EQ(c.LinkError, QStringLiteral("połączenie odrzucone (nikt nie nasłuchuje na tym porcie)"));
}

TEST(MeterOverRealLinks, MeterSimWithAProfileMemoryGivesTheNewestRecords)
{
    QProcess sim;
    const quint16 tcpPort = startSim(sim, {"--profile", "older", "--profile-days", "2", "--reaction", "20"});
    ASSERT_NE(tcpPort, 0);
    auto cleanup = qScopeGuard([&] { stop(sim); });

    TLZQJ c;
    Events e;
    record(c, e);
    c.setWithTransparentETH(true);
    c.setEthIP(QStringLiteral("127.0.0.1"));
    c.setEthPort(tcpPort);
    c.setLZQJMode(lcmRR);
    c.OnModemConnect = [&](TCustomLZQJ *sender) { sender->ReadByModem(); };
    c.OnConnect = [&](TCustomLZQJ *sender) { sender->ReadProfile(8, QDate(), QDate()); };
    c.Connect();
    ASSERT_TRUE(waitUntil([&] { return !e.readouts.isEmpty() || !e.errors.isEmpty(); }, kSessionLimitMs));
    ASSERT_EQ(e.readouts.size(), 1) << e.debug.join('\n').toStdString();
    const QByteArray text = e.readouts.first();
    // The meter signs on as the maker's older-numbering meter and answers from its memory.
    EXPECT_TRUE(text.startsWith("/MRV5KMO-12345678-VP01.62\r\n"));
    const qsizetype code = text.indexOf("0.4.0.1");
    ASSERT_GE(code, 0);
    int records = 0;
    for (const QByteArray &line : text.mid(code + 7, text.indexOf("!\r\n", code) - code - 7).split('\n'))
        records += line.startsWith('(') ? 1 : 0;
    EXPECT_EQ(records, 8);
    EXPECT_TRUE(e.errors.isEmpty());
    c.Disconnect();
    waitUntil([&] { return !c.MainTimer()->isEnabled(); }, kEventLimitMs);
}
