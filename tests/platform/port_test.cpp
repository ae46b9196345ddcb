/*
 * Checks how ports carry bytes, report their state and put errors into words. With a fake port,
 * writes, peer answers and TCP-like connections are queued, and they take effect when the test
 * runs pending events or advances virtual time. The real serial and TCP ports talk to a
 * pseudo-terminal pair and a loopback server, so those tests wait in the event loop up to a limit.
 * The last test covers how device names are completed and sorted.
 */
#include "platform/port.h"
#include "platform/time_source.h"
#include "sim/common/sim_link.h"
#include "tests/support/pty_pair.h"
#include "tests/support/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// For the tests on real devices and sockets, whose events come from the operating system and
// cannot be stepped with VirtualTime.
bool waitFor(const std::function<bool()> &cond)
{
    return waitUntil(cond, kEventLimitMs);
}

} // namespace

TEST(FakePort, DeliversBothWaysFromTheEventLoop)
{
    VirtualTime vt;
    FakePort port;
    QByteArray atPeer;
    port.onPeerReceive = [&](const QByteArray &b) {
        atPeer += b;
        port.peerSend("re:" + b);
    };
    int ready = 0;
    QObject::connect(&port, &Port::readyRead, [&] { ++ready; });
    ASSERT_TRUE(port.open());
    EXPECT_EQ(port.write("ping"), 4);
    EXPECT_TRUE(atPeer.isEmpty()); // not inside write()
    // One call carries the whole exchange: "ping" reaches the peer, and the answer it queues from
    // inside its handler comes back in the same run as a single readyRead.
    vt.runPending();
    EXPECT_EQ(atPeer, "ping");
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(port.readAll(), "re:ping");
    EXPECT_EQ(port.written(), "ping");
}

TEST(FakePort, BytesForAClosedOrReopenedPortAreDropped)
{
    VirtualTime vt;
    FakePort port;
    port.open();
    // Queued for the first opening but due only after the second. Looking at delivery time whether
    // the port is open would let these bytes through, so the fake has to tell one opening from the
    // next.
    port.peerSend("stale");
    port.close();
    port.open();
    vt.runPending();
    EXPECT_EQ(port.bytesAvailable(), 0);
    EXPECT_EQ(port.write("x"), 1);
    port.close();
    EXPECT_EQ(port.write("y"), -1);
}

TEST(FakePort, TcpLikeConnectsRefusesAndDisconnects)
{
    VirtualTime vt;
    FakePort port(nullptr, Port::Kind::Tcp);
    QSignalSpy connected(&port, &Port::connected), disconnected(&port, &Port::disconnected),
        errors(&port, &Port::errorOccurred);
    // Unlike the serial kind, a TCP-like fake is not open when open() returns; isOpen() turns true
    // and connected is emitted once pending events run.
    port.open();
    EXPECT_FALSE(port.isOpen());
    vt.runPending();
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(connected.size(), 1);
    port.peerDisconnect();
    vt.runPending();
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(disconnected.size(), 1);

    port.refuseOpen = true;
    port.open();
    vt.runPending();
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(errors.size(), 1);
}

TEST(FakePort, BytesKeepTheSpeedTheyWereWrittenAtAndOtherSpeedsArriveAsDebris)
{
    VirtualTime vt;
    FakePort port;
    QList<int> speeds;
    // peerReceiveBaud() is read inside the handler because it tells the speed of the bytes being
    // delivered, not the port's present one, which is already 9600 when the first block arrives.
    port.onPeerReceive = [&](const QByteArray &) { speeds << port.peerReceiveBaud(); };
    QSignalSpy lineErrors(&port, &Port::lineError);
    ASSERT_TRUE(port.open());
    EXPECT_EQ(port.baudRate(), 0);
    port.setBaudRate(300);
    port.write("/?!\r\n");
    port.setBaudRate(9600); // a line drains before its speed changes
    port.write("x");
    vt.runPending();
    EXPECT_EQ(speeds, (QList<int>{300, 9600}));

    // Both blocks meet a port set to 9600. "ok" was sent at that speed and arrives whole; the ten
    // characters sent at 300 arrive as ten wrong ones, with one framing error for the block rather
    // than ten.
    port.peerSend("ok", 9600);
    port.peerSend("0123456789", 300);
    vt.runPending();
    const QByteArray got = port.readAll();
    EXPECT_TRUE(got.startsWith("ok"));
    EXPECT_FALSE(got.contains("0123456789"));
    EXPECT_EQ(got.size(), 2 + 10); // one wrong character for each slow one
    ASSERT_EQ(lineErrors.size(), 1);
    EXPECT_EQ(lineErrors.first().first().toInt(), int(Port::LineFraming));

    port.peerLineError(Port::LineParity);
    vt.runPending();
    EXPECT_EQ(lineErrors.size(), 2);

    FakePort tcp(nullptr, Port::Kind::Tcp);
    tcp.setBaudRate(9600);
    EXPECT_EQ(tcp.baudRate(), 0); // a connection has no line speed
}

TEST(SimLink, PacesBytesAtTheLineSpeed)
{
    VirtualTime vt;
    FakePort port;
    sim::FakePortLink link(&port);
    link.setBaud(1000); // 100 bytes a second
    // The port must be open before the link sends, since bytes for a closed port are dropped.
    port.open();
    link.send(QByteArray(50, 'x'));
    vt.advance(250);
    const qint64 early = port.bytesAvailable();
    // At 100 bytes a second, 250 ms should bring about 25 bytes; the range allows for the steps in
    // which they are released. All 50 need 500 ms, so they are there after 550.
    EXPECT_GE(early, 22);
    EXPECT_LE(early, 27);
    vt.advance(300);
    EXPECT_EQ(port.bytesAvailable(), 50);
}

TEST(SerialLinePort, TalksOverAPseudoTerminalAndSurvivesRefusedModemLines)
{
    PtyPair pty;
    ASSERT_TRUE(pty.isValid());
    SerialLinePort port;
    port.setDevice(pty.slavePath());
    port.setBaudRate(115200);
    QStringList log;
    // Connected before open() so that lines logged during the opening are caught too.
    QObject::connect(&port, &Port::logLine, [&](const QString &l) { log << l; });
    ASSERT_TRUE(port.open()) << port.errorString().toStdString();
    port.write("hello");
    EXPECT_EQ(pty.read(5, kEventLimitMs), "hello");
    pty.write("world");
    QByteArray got;
    QObject::connect(&port, &Port::readyRead, [&] { got += port.readAll(); });
    EXPECT_TRUE(waitFor([&] { return got == "world"; }));
    port.setBaudRate(4800); // drains, then changes speed
    EXPECT_TRUE(port.isOpen());
    port.close();
    // A pseudo-terminal has no modem lines: the log names the device and says so in Polish.
    ASSERT_FALSE(log.isEmpty());
    // Refused modem lines are logged but do not fail the opening. Neither the order nor the number
    // of lines is fixed, yet a line about anything else fails the test.
    for (const QString &line : log) {
        EXPECT_TRUE(line.startsWith(pty.slavePath() + QStringLiteral(": nie ustawiono linii DTR (")) ||
                    line.startsWith(pty.slavePath() + QStringLiteral(": nie ustawiono linii RTS (")))
            << line.toStdString();
    }
}

TEST(SerialLinePort, MissingDeviceSaysSo)
{
    SerialLinePort port;
    port.setDevice("/dev/ttyUSB-none");
    EXPECT_FALSE(port.open());
    EXPECT_EQ(port.errorString(),
              QStringLiteral("Nie można otworzyć portu /dev/ttyUSB-none: takie urządzenie nie "
                             "istnieje (czy jest podłączone?)."));
    // A failed open() leaves the object usable: it takes another device and tries again, and
    // errorString() then names the new one.
    port.setDevice("/dev/pts/999999");
    EXPECT_FALSE(port.open());
    EXPECT_EQ(port.errorString(),
              QStringLiteral("Nie można otworzyć portu /dev/pts/999999: takie urządzenie nie "
                             "istnieje (czy jest podłączone?)."));
}

// QSerialPort reports PermissionError both for a port locked by another program and for missing
// rights. The advice differs, so serialOpenError has to tell the cases apart from the device and
// the system's text it is given.
TEST(SerialLinePort, ABusyDeviceSaysItIsBusyNotAPermissionProblem)
{
    // A device the user may open but another program holds.
    EXPECT_EQ(serialOpenError("/dev/null", QSerialPort::PermissionError,
                              "Permission error while locking the device"),
              QStringLiteral("Nie można otworzyć portu /dev/null: port jest zajęty przez inny program."));
    EXPECT_TRUE(serialOpenError("/dev/ttyS-none", QSerialPort::PermissionError, "Permission denied")
                    .contains("dialout"));
}

TEST(TcpClientPort, ConnectsToTheSimulatorAndSeesItDrop)
{
    sim::TcpServerLink server;
    // Port 0 lets the system pick a free port, so the test cannot clash with a running server;
    // serverPort() tells which one it was.
    ASSERT_TRUE(server.listen("127.0.0.1:0"));
    QByteArray atServer;
    QObject::connect(&server, &sim::SimLink::received, [&](const QByteArray &b) {
        atServer += b;
        server.send("ack");
    });
    TcpClientPort port;
    port.setHost("127.0.0.1");
    port.setPort(server.serverPort());
    QSignalSpy connected(&port, &Port::connected), disconnected(&port, &Port::disconnected);
    port.open();
    ASSERT_TRUE(waitFor([&] { return port.isOpen(); }));
    EXPECT_EQ(connected.size(), 1);
    port.write("req");
    QByteArray got;
    QObject::connect(&port, &Port::readyRead, [&] { got += port.readAll(); });
    ASSERT_TRUE(waitFor([&] { return got == "ack"; }));
    EXPECT_EQ(atServer, "req");
    // The far end closes the connection here, so disconnected has to come without any call on the
    // client.
    server.drop();
    EXPECT_TRUE(waitFor([&] { return disconnected.size() == 1; }));
}

TEST(TcpClientPort, RefusedConnectionIsAnError)
{
    TcpClientPort port;
    port.setHost("127.0.0.1");
    port.setPort(1); // nothing listens there
    QSignalSpy errors(&port, &Port::errorOccurred);
    port.open();
    EXPECT_TRUE(waitFor([&] { return errors.size() == 1; }));
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.errorString(), QStringLiteral("połączenie odrzucone (nikt nie nasłuchuje na tym porcie)"));
}

TEST(SerialDevices, NamesAndOrder)
{
    EXPECT_EQ(normalizeSerialDevice("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(normalizeSerialDevice(" /dev/ttyACM1 "), "/dev/ttyACM1");
    // Kinds sort as ttyS, ttyUSB, ttyACM, and numbers by value within a kind. Plain text order
    // would put ttyACM0 first and ttyS10 before ttyS2.
    QStringList names = {"/dev/ttyUSB1", "/dev/ttyS10", "/dev/ttyACM0", "/dev/ttyS2", "/dev/ttyUSB0"};
    std::sort(names.begin(), names.end(), serialDeviceLess);
    EXPECT_EQ(names,
              QStringList({"/dev/ttyS2", "/dev/ttyS10", "/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyACM0"}));
    EXPECT_TRUE(usualSerialDevices().contains("/dev/ttyUSB0"));
    // On a machine without serial ports the list may be empty; the loop then checks nothing and
    // the test still passes.
    for (const SerialPortItem &p : listSerialPorts())
        EXPECT_TRUE(p.device.startsWith("/dev/tty")) << p.device.toStdString();
}
