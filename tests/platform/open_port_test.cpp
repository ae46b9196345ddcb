/*
 * Opens ports from link settings and checks what the caller gets back: a port, or no port and a
 * Polish sentence saying why. A serial line is open or refused when the call returns, and is tried
 * over a pseudo-terminal pair. A TCP connection is only started by the call, so its outcome is
 * awaited in the event loop. Fake ports run on virtual time and finish opening when the test runs
 * the pending events. The last tests turn a device into the text of a list item and back.
 */
#include "platform/open_port.h"
#include "sim/common/sim_link.h"
#include "tests/support/pty_pair.h"
#include "tests/support/wait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace platform;

namespace {

bool waitFor(const std::function<bool()> &cond)
{
    return waitUntil(cond, kEventLimitMs);
}

// Stop bits, DTR and RTS keep the defaults of LineSettings, so a test that expects other values
// must set them on the result.
Port::LineSettings line(int baud, int dataBits, int parity)
{
    Port::LineSettings s;
    s.baud = baud;
    s.dataBits = dataBits;
    s.parity = parity;
    return s;
}

} // namespace

TEST(OpenPort, SerialLineOverAPseudoTerminalWithItsLineSettings)
{
    PtyPair pty;
    ASSERT_TRUE(pty.isValid());
    QObject owner;
    // With a parent given, QObject ownership deletes the port when owner goes. Ports opened below
    // without a parent are put in a unique_ptr instead.
    const OpenedPort opened = openPort(LinkSettings::serial(pty.slavePath(), line(2400, 7, 1)), &owner);
    ASSERT_TRUE(opened) << opened.error.toStdString();
    Port *port = opened.port;
    EXPECT_EQ(port->parent(), &owner);
    EXPECT_EQ(port->kind(), Port::Kind::Serial);
    EXPECT_TRUE(port->isOpen());
    EXPECT_EQ(port->lineSettings(), line(2400, 7, 1));
    port->write("hello");
    EXPECT_EQ(pty.read(5, kEventLimitMs), "hello");
    QByteArray got;
    // Connected before the peer writes, so no readyRead is missed. The bytes are gathered with +=
    // because "world" may arrive in pieces.
    QObject::connect(port, &Port::readyRead, [&] { got += port->readAll(); });
    pty.write("world");
    EXPECT_TRUE(waitFor([&] { return got == "world"; }));
}

TEST(OpenPort, AKeptPortIsSetUpAgainOrKeepsItsLineSettingsWhenNoneAreGiven)
{
    PtyPair pty;
    ASSERT_TRUE(pty.isValid());
    std::unique_ptr<Port> port(createPort(LinkSettings::Medium::Serial, nullptr));
    port->setBaudRate(300);
    // A bare name below /dev is taken too.
    const QString name = pty.slavePath().mid(QStringLiteral("/dev/").size());
    // These settings carry no line values, so the 300 set beforehand has to survive the opening.
    ASSERT_TRUE(openPort(*port, LinkSettings::serial(name))) << port->errorString().toStdString();
    EXPECT_EQ(port->baudRate(), 300);
    // The name is kept as it was given, without "/dev/". The cast holds because createPort was
    // asked for a serial medium.
    EXPECT_EQ(static_cast<SerialLinePort *>(port.get())->device(), name);
    // The port is still open here: openPort has to cope with that itself and, this time, replace
    // 300 with the 9600 it is given.
    ASSERT_TRUE(openPort(*port, LinkSettings::serial(pty.slavePath(), line(9600, 8, 0))));
    EXPECT_EQ(port->baudRate(), 9600);
    port->write("x");
    EXPECT_EQ(pty.read(1, kEventLimitMs), "x");
}

TEST(OpenPort, TcpClientOverLoopback)
{
    sim::TcpServerLink server;
    ASSERT_TRUE(server.listen("127.0.0.1:0"));
    QByteArray atServer;
    QObject::connect(&server, &sim::SimLink::received, [&](const QByteArray &b) {
        atServer += b;
        server.send("ack");
    });
    const OpenedPort opened = openPort(LinkSettings::tcp(QStringLiteral("127.0.0.1"), server.serverPort()));
    ASSERT_TRUE(opened);
    std::unique_ptr<Port> port(opened.port);
    EXPECT_EQ(port->kind(), Port::Kind::Tcp);
    // Attaching the spy after openPort loses nothing, because the connection is completed from the
    // event loop, which first runs in the wait below.
    QSignalSpy connected(port.get(), &Port::connected);
    ASSERT_TRUE(waitFor([&] { return port->isOpen(); }));
    EXPECT_EQ(connected.size(), 1);
    port->write("req");
    QByteArray got;
    QObject::connect(port.get(), &Port::readyRead, [&] { got += port->readAll(); });
    ASSERT_TRUE(waitFor([&] { return got == "ack"; }));
    EXPECT_EQ(atServer, "req");
}

TEST(OpenPort, ErrorsSayWhyInPolish)
{
    struct Row
    {
        const char *device;
        const char *error;
    };
    // A bare name is reported with its full path, so the first two rows expect the same sentence.
    // A name made of blanks counts as no choice at all, not as a device that is missing.
    const Row rows[] = {
        {"/dev/ttyUSB-none",
         "Nie można otworzyć portu /dev/ttyUSB-none: takie urządzenie nie istnieje (czy jest podłączone?)."},
        {"ttyUSB-none",
         "Nie można otworzyć portu /dev/ttyUSB-none: takie urządzenie nie istnieje (czy jest podłączone?)."},
        {"", "Nie wybrano portu szeregowego."},
        {"  ", "Nie wybrano portu szeregowego."},
    };
    for (const Row &r : rows) {
        const OpenedPort opened = openPort(LinkSettings::serial(QString::fromUtf8(r.device)));
        EXPECT_FALSE(opened) << r.device;
        EXPECT_EQ(opened.port, nullptr);
        EXPECT_EQ(opened.error, QString::fromUtf8(r.error)) << r.device;
    }

    // A refused connection is told by the port once the attempt has failed.
    const OpenedPort opened = openPort(LinkSettings::tcp(QStringLiteral("127.0.0.1"), 1));
    // The result is a success although the connection will be refused: openPort returns before the
    // outcome is known. A caller that checks only this result would miss the failure, which comes
    // through errorOccurred and errorString.
    ASSERT_TRUE(opened);
    std::unique_ptr<Port> port(opened.port);
    QSignalSpy errors(port.get(), &Port::errorOccurred);
    EXPECT_TRUE(waitFor([&] { return errors.size() == 1; }));
    EXPECT_FALSE(port->isOpen());
    EXPECT_EQ(port->errorString(),
              QStringLiteral("połączenie odrzucone (nikt nie nasłuchuje na tym porcie)"));
}

TEST(OpenPort, AFakePortIsLeftAsTheTestSetItUp)
{
    VirtualTime vt;
    FakePort fake(nullptr, Port::Kind::Tcp);
    fake.setBaudRate(1200);
    // The settings describe a serial line while the fake stands for a TCP one. The fake must keep
    // its kind and be opened exactly once.
    ASSERT_TRUE(openPort(fake, LinkSettings::serial(QStringLiteral("/dev/ttyS0"), line(9600, 8, 0))));
    EXPECT_EQ(fake.kind(), Port::Kind::Tcp);
    vt.runPending();
    EXPECT_TRUE(fake.isOpen());
    EXPECT_EQ(fake.openCount(), 1);
}

// What a caller asks of a port it did not make (its device, whether it is still connecting, its
// frame and modem lines, the kind it stands in for) it asks of Port, whatever port it has.
TEST(OpenPort, CallersAskThePortNotItsClass)
{
    VirtualTime vt;
    std::unique_ptr<Port> serial(createPort(LinkSettings::Medium::Serial, nullptr));
    configurePort(*serial, LinkSettings::serial(QStringLiteral("ttyUSB7"), line(2400, 8, 0)));
    EXPECT_EQ(serial->deviceFile(), std::optional<QString>(QStringLiteral("/dev/ttyUSB7")));
    configurePort(*serial, LinkSettings::serial(QStringLiteral(" ")));
    // A serial port without a device gives an empty path, not nullopt. Nullopt is the answer of a
    // port that has no device file to name, as the TCP port and the fake show below.
    EXPECT_EQ(serial->deviceFile(), std::optional<QString>(QString()));
    serial->setFrame(7, 1, 2);
    serial->setDataTerminalReady(false);
    serial->setRequestToSend(false);
    // The 2400 still stands from the first configurePort, since the second gave no line values,
    // and setFrame replaces only data bits, parity and stop bits.
    Port::LineSettings expected = line(2400, 7, 1);
    expected.stopBits = 2;
    expected.dtr = expected.rts = false;
    EXPECT_EQ(serial->lineSettings(), expected);
    EXPECT_FALSE(serial->isConnecting());
    // A real port ignores the kind it is told to adopt; the fake at the end of this test takes it.
    serial->adoptKind(Port::Kind::Tcp);
    EXPECT_EQ(serial->kind(), Port::Kind::Serial);

    std::unique_ptr<Port> tcp(createPort(LinkSettings::Medium::Tcp, nullptr));
    EXPECT_EQ(tcp->deviceFile(), std::nullopt);
    EXPECT_FALSE(tcp->isConnecting());
    ASSERT_TRUE(openPort(*tcp, LinkSettings::tcp(QStringLiteral("127.0.0.1"), 1)));
    // The event loop has not run since openPort, so the attempt is still pending, and close() has
    // to abandon it.
    EXPECT_TRUE(tcp->isConnecting());
    tcp->close();
    EXPECT_FALSE(tcp->isConnecting());

    FakePort fake;
    EXPECT_EQ(fake.deviceFile(), std::nullopt);
    fake.adoptKind(Port::Kind::Tcp);
    EXPECT_EQ(fake.kind(), Port::Kind::Tcp);
    fake.adoptKind(Port::Kind::Serial);
    EXPECT_EQ(fake.kind(), Port::Kind::Serial);
}

TEST(SerialPortItems, DevicesWithTheirDescriptions)
{
    EXPECT_EQ(serialPortItemText({"/dev/ttyS0", "ttyS0", ""}), "/dev/ttyS0");
    EXPECT_EQ(serialPortItemText({"/dev/ttyUSB0", "ttyUSB0", "FT232R USB UART (FTDI)"}),
              "/dev/ttyUSB0 - FT232R USB UART (FTDI)");
    EXPECT_EQ(serialPortItemText({"/dev/ttyACM0", "ttyACM0", "  "}), "/dev/ttyACM0");
}

TEST(SerialPortItems, TheDeviceOfAnItemOrATypedPath)
{
    struct Row
    {
        const char *text;
        const char *device;
    };
    // The device ends at " - ", blanks included. The hyphens inside the by-id path have no blanks
    // around them, so that path stays whole.
    const Row rows[] = {
        {"/dev/ttyUSB0 - FT232R USB UART (FTDI)", "/dev/ttyUSB0"},
        {"/dev/ttyS0", "/dev/ttyS0"},
        {"ttyUSB1", "/dev/ttyUSB1"},
        {" /dev/pts/7 ", "/dev/pts/7"},
        {"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"},
        {"", ""},
    };
    for (const Row &r : rows)
        EXPECT_EQ(serialPortItemDevice(QString::fromUtf8(r.text)), QString::fromUtf8(r.device)) << r.text;
}
