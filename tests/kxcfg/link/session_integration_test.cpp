// The session over real links with real timers: kx-sim on a loopback TCP port, and the
// simulated module behind a pseudo-terminal.
#include "kxcfg/link/config_session.h"
#include "kxcfg/link/module_frame.h"
#include "kxcfg/link/receive_assembler.h"

#include "platform/dialogs.h"
#include "sim/kx/kx_module_sim.h"
#include "tests/support/wait.h"

#include "session_test_host.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace kxcfg;

namespace {

// Searches the memo that the session fills through TestHost::memoLine. The whole line must match,
// so the frame counts only when it is shown as a line of its own.
bool keepAliveSeen(const TestHost &host)
{
    return std::any_of(host.memo.cbegin(), host.memo.cend(),
                       [](const QString &l) { return l == ">AAFF0000CF63AA"; });
}

// Reads the module to the keep-alive, checks what block 00 said, and ends the session.
void readAndEnd(ConfigSession &session, TestHost &host, platform::DialogRecorder &dialogs, int firmware)
{
    session.btnStartClick();
    // A failed ASSERT leaves only this helper, not the test that called it: the caller still goes
    // on to its own expectations and to stopping the simulator.
    ASSERT_TRUE(waitUntil([&] { return keepAliveSeen(host); }, kSessionLimitMs));
    // The count comes first because the next checks index devices[0]; it also proves that block 00
    // was applied once and not again on a repeated reply.
    ASSERT_EQ(host.devices.size(), 1);
    EXPECT_EQ(host.devices[0].Firmware, firmware);
    // The number is split into two padded halves: 2100 reads "21.00" and 1100 reads "11.00".
    EXPECT_TRUE(host.devices[0].text.startsWith(QStringLiteral("Wersja firmware: %1.%2\r\n")
                                                    .arg(firmware / 100, 2, 10, QLatin1Char('0'))
                                                    .arg(firmware % 100, 2, 10, QLatin1Char('0'))));
    EXPECT_TRUE(host.devices[0].text.contains("IP: 010.000.000.001"));
    EXPECT_EQ(host.progress, 5);
    session.btnEndClick();
    // The end is waited for rather than checked at once, as it may take more turns of the event
    // loop. The callers destroy the session or stop the simulator right after this.
    EXPECT_TRUE(waitUntil([&] { return !session.isRunning(); }, kEventLimitMs));
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

} // namespace

TEST(SessionOverRealLinks, KxSimOverLoopbackTcp)
{
    QProcess sim;
    // Port 0 lets the system pick a free port, so parallel runs do not collide. The simulator
    // tells the chosen one in its first output line, which has to be read before the session can
    // be given an address.
    sim.start(QStringLiteral(KX_SIM_PATH),
              {"--listen", "127.0.0.1:0", "--firmware", "2100", "--password", "zaq12"});
    ASSERT_TRUE(sim.waitForStarted(kEventLimitMs));
    ASSERT_TRUE(sim.waitForReadyRead(kEventLimitMs));
    const QString line = QString::fromLatin1(sim.readLine()).trimmed();
    const QRegularExpressionMatch m = QRegularExpression("listening on 127\\.0\\.0\\.1:(\\d+)").match(line);
    ASSERT_TRUE(m.hasMatch()) << line.toStdString();

    platform::DialogRecorder dialogs;
    TestHost host;
    host.interface = 2;
    host.address = "127.0.0.1";
    // The setting is text, as in the window's edit field, so the captured digits are passed on
    // without conversion.
    host.port = m.captured(1);
    host.password = "zaq12";
    // Declared after the host and the dialog recorder, and so destroyed before them: the session
    // keeps working against both until it is gone.
    ConfigSession session(host);
    readAndEnd(session, host, dialogs, 2100);
    // The password matches the one given to the simulator, so the session gets through without a
    // box; this memo line proves that the module really asked for it.
    EXPECT_TRUE(host.memo.contains("Przyszło zapytanie o hasło"));
    sim.kill();
    // Waiting after the kill lets the process be reaped here. If an ASSERT leaves the test
    // earlier, the QProcess destructor kills the simulator instead.
    sim.waitForFinished(3000);
}

TEST(SessionOverRealLinks, SimulatedModuleBehindAPseudoTerminal)
{
    sim::PtyLink link;
    QString error;
    ASSERT_TRUE(link.open(&error)) << error.toStdString();
    // The module works on a pointer to the link, so the link is declared first and outlives it. No
    // child process is involved: the module runs inside the test.
    sim::KxModuleSim module(&link);
    module.setFirmware(1100, 1);

    platform::DialogRecorder dialogs;
    TestHost host;
    host.interface = 0;
    // Has the form of an item of the port list, with a description after the path. The session
    // must cut it back to the slave path, or the port would not open.
    host.device = link.slavePath() + " - pseudo-terminal";
    ConfigSession session(host);
    readAndEnd(session, host, dialogs, 1100);
    EXPECT_FALSE(module.inConfigMode()); // the end request reached it
}

TEST(SessionOverRealLinks, ModuleDroppingTheTcpConnection)
{
    QProcess sim;
    // The simulator hangs up by itself after a few replies, so the session is cut off in the
    // middle of reading and not while idle.
    sim.start(QStringLiteral(KX_SIM_PATH), {"--listen", "127.0.0.1:0", "--close-after", "3"});
    ASSERT_TRUE(sim.waitForStarted(kEventLimitMs));
    ASSERT_TRUE(sim.waitForReadyRead(kEventLimitMs));
    const QRegularExpressionMatch m =
        QRegularExpression("127\\.0\\.0\\.1:(\\d+)").match(QString::fromLatin1(sim.readLine()));
    ASSERT_TRUE(m.hasMatch());

    platform::DialogRecorder dialogs;
    TestHost host;
    host.interface = 2;
    host.port = m.captured(1);
    ConfigSession session(host);
    session.btnStartClick();
    // Nobody clicks the end button here: the session has to stop by itself when the socket closes.
    ASSERT_TRUE(waitUntil([&] { return !session.isRunning(); }, kSessionLimitMs));
    // Where the link went and why, as the socket tells it; in the log, after the line of its own.
    const QString dropped =
        QStringLiteral("Nastąpiło rozłączenie z modułem.\n127.0.0.1:%1: druga strona zamknęła połączenie.")
            .arg(host.port);
    // Comparing the whole list also proves that there was one box only, with no second message
    // from a time-out or a retry.
    EXPECT_EQ(dialogs.texts(), QStringList{dropped});
    EXPECT_TRUE(host.logged("Socket", "Disconnect"));
    EXPECT_TRUE(host.logged("Socket", QString(dropped).replace('\n', ' ')));
    EXPECT_FALSE(session.fullyConnected());
    // The machine's timer must be off too, or its ticks would go on driving a session that has no
    // link.
    EXPECT_FALSE(session.MachineTimer->isEnabled());
    sim.kill();
    sim.waitForFinished(3000);
}

// Talks to the simulator through a bare serial port, without a session, so a failure here points
// at the simulator or the port and not at the session's logic.
TEST(SessionOverRealLinks, KxSimServesAPseudoTerminal)
{
    QProcess sim;
    sim.start(QStringLiteral(KX_SIM_PATH), {"--pty", "--firmware", "105"});
    ASSERT_TRUE(sim.waitForStarted(kEventLimitMs));
    ASSERT_TRUE(sim.waitForReadyRead(kEventLimitMs));
    const QString path = QString::fromLocal8Bit(sim.readLine()).trimmed();
    ASSERT_TRUE(path.startsWith("/dev/")) << path.toStdString();

    platform::SerialLinePort port;
    port.setDevice(path);
    port.setBaudRate(4800);
    ASSERT_TRUE(port.open()) << port.errorString().toStdString();
    QByteArray got;
    // A reply may arrive in several pieces, so each one is appended and the sum is compared.
    QObject::connect(&port, &platform::Port::readyRead, [&] { got += port.readAll(); });
    // The request goes out in two writes, and the module has to recognise it across the border
    // between them.
    port.write("ENTER");
    port.write("CONFIG");
    EXPECT_TRUE(
        waitUntil([&] { return got == kxcfg::encodeFrame(kxcfg::frame::Accepted, {}); }, kEventLimitMs))
        << got.toHex().constData();
    port.close();
    sim.kill();
    sim.waitForFinished(3000);
}

// Switches of kx-sim as a technician gives them on its command line.
TEST(SessionOverRealLinks, KxSimCommandLineSwitches)
{
    QTemporaryDir dir;
    const QString stateFile = dir.filePath("kx.state");
    {
        // The inner block closes the file, which flushes it to disk before a simulator is started
        // that reads it.
        QFile f(stateFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("00: " + sim::KxModuleSim::defaultBlock00(2100, 7).toHex() +
                "\n02: " + QByteArray(128, '\x11').toHex() + "\n");
    }
    // The stored block 00 stays, with the firmware given.
    QByteArray storedBlock00As105 = sim::KxModuleSim::defaultBlock00(2100, 7);
    // The firmware is in the first two bytes, its decimal digits written as hexadecimal ones: 105
    // becomes 01 05. Two bytes replace two, so the rest of the block keeps its place.
    storedBlock00As105.replace(0, 2, QByteArray::fromHex("0105"));
    struct Exchange
    {
        QByteArray request;
        QByteArray replyData; // the data of the one frame expected, or
        bool silence;         // nothing at all
    };
    struct Row
    {
        const char *name;
        QStringList args;
        QList<Exchange> exchanges;
    };
    // A Read request carries the block number, and the reply repeats it before the contents: block
    // 2 answers with 02 and then 128 bytes of 11. In the last row the first reply uses up the
    // limit, so the read that follows must get nothing.
    const Row rows[] = {
        {"silent", {"--listen", "127.0.0.1:0", "--silent"}, {{"ENTERCONFIG", {}, true}}},
        {"state file with a firmware given",
         {"--listen", "127.0.0.1:0", "--state", stateFile, "--firmware", "105"},
         {{"ENTERCONFIG", {}, false},
          {encodeFrame(frame::Read, QByteArray(1, '\2')), QByteArray(1, '\2') + QByteArray(128, '\x11'),
           false},
          {encodeFrame(frame::Read, QByteArray(1, '\0')), QByteArray(1, '\0') + storedBlock00As105, false}}},
        {"pseudo-terminal dropped after the first reply",
         {"--pty", "--close-after", "1"},
         {{"ENTERCONFIG", {}, false}, {encodeFrame(frame::Read, QByteArray(1, '\0')), {}, true}}},
    };
    for (const Row &row : rows) {
        // Names the row in each failure message; an ASSERT that fails in the loop ends the whole
        // test and not just the row.
        SCOPED_TRACE(row.name);
        QProcess sim;
        sim.start(QStringLiteral(KX_SIM_PATH), row.args);
        ASSERT_TRUE(sim.waitForStarted(kEventLimitMs));
        ASSERT_TRUE(sim.waitForReadyRead(kEventLimitMs));
        const QString first = QString::fromLocal8Bit(sim.readLine()).trimmed();
        std::unique_ptr<platform::Port> port;
        // With --pty the first output line is the device path itself; otherwise it holds the
        // address, from which the port number is taken.
        if (row.args.contains("--pty")) {
            auto *serial = new platform::SerialLinePort;
            serial->setDevice(first);
            port.reset(serial);
        } else {
            const QRegularExpressionMatch m = QRegularExpression("127\\.0\\.0\\.1:(\\d+)").match(first);
            ASSERT_TRUE(m.hasMatch()) << first.toStdString();
            auto *tcp = new platform::TcpClientPort;
            tcp->setHost("127.0.0.1");
            tcp->setPort(quint16(m.captured(1).toUInt()));
            port.reset(tcp);
        }
        ASSERT_TRUE(port->open());
        // For TCP a successful open() need not mean that the connection is up yet, so isOpen() is
        // waited for before anything is written.
        ASSERT_TRUE(waitUntil([&] { return port->isOpen(); }, kEventLimitMs));
        ReceiveAssembler replies;
        replies.setAcceptedTypes({frame::Accepted, frame::Refused, frame::PasswordRequired});
        QList<ReceiveAssembler::Event> got;
        QObject::connect(port.get(), &platform::Port::readyRead,
                         [&] { got += replies.feed(port->readAll()); });
        for (const Exchange &e : row.exchanges) {
            // Frames of the exchange before must not count as the answer to this one.
            got.clear();
            port->write(e.request);
            if (e.silence) {
                // The condition is never true, so this runs for the full 500 ms with events
                // handled, giving an unwanted reply time to arrive.
                waitUntil([] { return false; }, 500);
                EXPECT_TRUE(got.isEmpty()) << e.request.toHex().constData() << " " << int(got.value(0).type)
                                           << " " << got.value(0).data.toHex().constData();
            } else {
                ASSERT_TRUE(waitUntil([&] { return !got.isEmpty(); }, kEventLimitMs))
                    << e.request.toHex().constData();
                EXPECT_EQ(got[0].type, frame::Accepted);
                EXPECT_EQ(got[0].data, e.replyData);
            }
        }
        port->close();
        sim.kill();
        sim.waitForFinished(3000);
    }
}

// Nobody listens at the module's address: the refusal is logged and said at once, with its
// reason, long before the connection time-out (and not as the message of a module that hung up).
TEST(SessionOverRealLinks, RefusedTcpConnection)
{
    // Listening for a moment yields a port number that was free; once the probe is closed, a
    // connection to it is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();

    platform::DialogRecorder dialogs;
    TestHost host;
    host.interface = 2;
    host.port = QString::number(closedPort);
    // Set far above the 30 s allowed below, so a session that ends in time cannot have ended
    // through the time-out.
    host.timeout = "60000";
    ConfigSession session(host);
    QElapsedTimer clock;
    clock.start();
    session.btnStartClick();
    // Read before the event loop runs again, while the attempt is still pending; the 60000 ms of
    // the setting are shown as 60 s.
    EXPECT_EQ(host.status,
              QStringLiteral("Łączenie z modułem 127.0.0.1:%1 (czekam najwyżej 60 s)").arg(closedPort));
    ASSERT_TRUE(waitUntil([&] { return !session.isRunning(); }, kEventLimitMs));
    EXPECT_LT(clock.elapsed(), 30000);
    const QString refused =
        QStringLiteral("Brak połączenia TCP z modułem.\n127.0.0.1:%1: połączenie odrzucone "
                       "(nikt nie nasłuchuje na tym porcie).")
            .arg(closedPort);
    EXPECT_EQ(dialogs.texts(), QStringList{refused});
    // value(0) gives a default entry when no box was shown, so the test fails here instead of
    // reading past the end.
    EXPECT_EQ(dialogs.entries().value(0).kind, platform::MsgKind::Error);
    // The socket's error code, then the box's words.
    EXPECT_TRUE(host.logged("SocketErr", "0"));
    EXPECT_TRUE(host.logged("SocketErr", QString(refused).replace('\n', ' ')));
    EXPECT_FALSE(host.logged("SocketTimeout", "!!!"));
    // The timer had most of its 60 s left, so it has to be stopped explicitly when the refusal
    // ends the session.
    EXPECT_FALSE(session.TCPTimeout->isEnabled());
}
