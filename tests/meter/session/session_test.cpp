// The session frame and its failures: opening the port, links the component does not carry,
// a damaged readout, the machine's own guards, and the TCP link to a transparent module as the
// KX configurator's test readout uses it.
#include "tests/meter/support/session_access.h"
#include "tests/meter/support/session_fixture.h"

#include "meter/lzqj_errors.h"
#include "meter/service_conf.h"

#include "platform/base_folder.h"
#include "platform/ini_file.h"

#include <QFile>

#include <algorithm>
#include <ostream>
#include <stdexcept>

using namespace meter;
using namespace metertest;

namespace {

class SessionFrame : public MeterSession
{
};

} // namespace

TEST_F(SessionFrame, ADamagedReadoutIsDeliveredMarkedAndReported)
{
    meter.faults.badBccReply = 2; // the identification is reply 1
    c.setLZQJMode(lcmFR);
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.errors, QList<int>{leDataCRCFailed});
    ASSERT_EQ(events.readouts.size(), 1);
    EXPECT_FALSE(events.crcs.first());
    EXPECT_TRUE(events.readouts.first().contains("1.8.0(000123.456*kWh)"));
    EXPECT_TRUE(events.debugContains("*  CRC ERROR [ms_WaitForData] *"));
    EXPECT_EQ(GetMainResultStr(events.errors.first()), QStringLiteral("Błąd: Błąd CRC w odebranych danych"));
}

namespace {

// Whether a line of the log reports the given bytes as dropped by the given state.
bool droppedLogged(const Events &events, const QByteArray &bytes, const QString &tag)
{
    return std::any_of(events.debug.cbegin(), events.debug.cend(), [&](const QString &line) {
        return line.startsWith(QStringLiteral("Status: Pominięto ")) &&
               line.contains(QString::fromLatin1(bytes)) && line.endsWith(QStringLiteral("[%1]").arg(tag));
    });
}

// One reply the line brings twice, back to back, and how the copy shows in the log: what is
// left of it and the state that dropped it.
struct DoubledReply
{
    int reply;
    bool data;        // the data block, else the identification
    const char *copy; // of the identification
    const char *tag;
};

void PrintTo(const DoubledReply &k, std::ostream *os)
{
    *os << "reply " << k.reply;
}

// The readout holds each message once, with its good block check; the copy is logged as dropped.
void expectEachMessageOnce(const Events &events, const sim::MeterSim &meter, const DoubledReply &k)
{
    EXPECT_TRUE(events.errors.isEmpty());
    ASSERT_EQ(events.readouts.size(), 1);
    EXPECT_TRUE(events.crcs.first());
    const QByteArray block = readoutBlock(meter.readoutLines());
    EXPECT_EQ(events.readouts.first(), "/MRV5KMO-12345678-VP01.62\r\n\r\n" + block + "\r\n");
    EXPECT_TRUE(droppedLogged(events, k.data ? block : QByteArray(k.copy), QString::fromLatin1(k.tag)));
}

} // namespace

class SessionRepliedTwice : public MeterSession, public ::testing::WithParamInterface<DoubledReply>
{
};

TEST_P(SessionRepliedTwice, TheReadoutHoldsEachMessageOnce)
{
    meter.faults.duplicateReply = GetParam().reply;
    c.setLZQJMode(lcmFR);
    c.Connect();
    ASSERT_TRUE(runToEnd());
    expectEachMessageOnce(events, meter, GetParam());
}

// The copy of the identification comes at the sign-on speed after the switch to 9600 baud,
// mangled in front, and meets the data wait.
INSTANTIATE_TEST_SUITE_P(IdentificationAndData, SessionRepliedTwice,
                         ::testing::Values(DoubledReply{1, false, "-12345678-VP01.62\r\n", "ms_WaitForData"},
                                           DoubledReply{2, true, "", "ms_WaitForData"}));

TEST_F(SessionFrame, AReadoutSplitIntoSingleBytesIsReadWhole)
{
    meter.faults.splitReply = sim::TransportFaults::Every;
    meter.faults.echo = false;
    c.setLZQJMode(lcmFR);
    c.Connect();
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(events.readouts.size(), 1);
    EXPECT_TRUE(events.crcs.first());
    EXPECT_TRUE(events.readouts.first().contains(readoutBlock(meter.readoutLines())));
}

TEST_F(SessionFrame, AReadoutThatStopsHalfWayIsAskedForAgainAndThenGivenUp)
{
    meter.faults.dropReply = 2;
    c.setLZQJMode(lcmFR);
    c.Connect();
    ASSERT_TRUE(runToEnd(300000));
    // The dropped readout: signed on again, the second readout arrives.
    EXPECT_TRUE(events.errors.isEmpty());
    ASSERT_EQ(events.readouts.size(), 1);
    EXPECT_EQ(meter.signOns(), 2);
    EXPECT_TRUE(events.debugContains("Status: Ponowienie dane nie idą (2) [ms_WaitForData]"));

    Events second;
    record(c, second);
    meter.faults = {};
    meter.faults.silentAfter = meter.repliesSent() + 1; // answers the sign-ons, never the readout
    c.Connect();
    ASSERT_TRUE(runToEnd(300000));
    EXPECT_EQ(second.errors, QList<int>{leNoConnect});
    EXPECT_TRUE(second.readouts.isEmpty());
}

TEST_F(SessionFrame, PortThatCannotBeOpenedIsReported)
{
    port.refuseOpen = true;
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.errors, QList<int>{lePortIsBusy});
    EXPECT_TRUE(events.debugContains("Error: lePortIsBusy [BusyPort]"));
    EXPECT_EQ(events.order, (QStringList{"error -101", "disconnect"}));
}

TEST_F(SessionFrame, MissingSerialDeviceIsReported)
{
    TLZQJ own;
    Events e;
    record(own, e);
    own.setComDevice(QStringLiteral("/dev/ttyNOSUCHDEVICE"));
    own.Connect();
    ASSERT_TRUE(vt.runUntil([&] { return !own.MainTimer()->isEnabled(); }, 10000));
    EXPECT_EQ(e.errors, QList<int>{leNoSelectedPort});
    EXPECT_TRUE(e.debugContains("Status: Brak wybranego portu EBadId [msInit]"));
}

struct NotCarried
{
    const char *what;
    std::function<void(TCustomLZQJ &)> set;
    int code;
};

TEST_F(SessionFrame, LinksWithoutTheirDeviceEndTheSessionWithTheirCode)
{
    const NotCarried cases[] = {
        {"modem", [](TCustomLZQJ &x) { x.setModemTransmission(true); }, leModemInitError},
        {"IrDA head", [](TCustomLZQJ &x) { x.setWithIrda(true); }, leNoIrda},
        // The addressed read call serves the maker's meters only.
        {"read call of another family",
         [](TCustomLZQJ &x) {
             x.setLZQJMode(lcmSimpleIEC);
             x.setMeterType(mtLGZ);
             x.setWithCLO(true);
         },
         leNoConnect},
    };
    for (const NotCarried &k : cases) {
        SCOPED_TRACE(k.what);
        platform::FakePort p;
        sim::FakePortLink l(&p);
        sim::MeterSim m(&l);
        m.setIdentification("MRV5KMO-12345678-VP01.62");
        TLZQJ x;
        Events e;
        record(x, e);
        x.setSerialPort(&p);
        k.set(x);
        x.Connect();
        ASSERT_TRUE(vt.runUntil([&] { return !x.MainTimer()->isEnabled(); }, 120000));
        ASSERT_FALSE(e.errors.isEmpty());
        EXPECT_EQ(e.errors.first(), k.code);
        EXPECT_EQ(e.disconnects, 1);
        EXPECT_FALSE(p.isOpen());
    }
}

TEST_F(SessionFrame, AnUnknownStateIsTurnedIntoTheStartState)
{
    c.Connect();
    vt.advance(300);   // the first tick opens the port
    QList<int> states; // after each step
    c.OnChangeState = [&](TCustomLZQJ *sender) { states << sender->GetMachineState(); };
    metertest::session(c).MachineState = TLZQJState(300); // no state
    vt.advance(meter::SessionCore::HeartbeatMs);
    // The start state; it runs at once after.
    ASSERT_FALSE(states.isEmpty());
    EXPECT_EQ(states.first(), msInit);
    c.Disconnect();
    ASSERT_TRUE(runToEnd());
}

TEST_F(SessionFrame, DisconnectOfAStoppedComponentOnlySetsTheState)
{
    c.Disconnect();
    vt.advance(1000);
    EXPECT_EQ(c.GetMachineState(), ms_Disconnect);
    EXPECT_TRUE(written().isEmpty());
    EXPECT_EQ(events.disconnects, 0);
}

TEST_F(SessionFrame, AnExceptionInAStepStopsTheMachineAsItsWatchdogDoes)
{
    c.OnChangeState = [](TCustomLZQJ *sender) {
        if (sender->GetMachineState() == ms_ConnectPalkaZapalka)
            throw std::runtime_error("handler failed");
    };
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.errors, QList<int>{leMachineWatchDogError});
    EXPECT_TRUE(events.debugContains("Main Exception handler failed"));
    EXPECT_EQ(events.disconnects, 1);
    EXPECT_EQ(GetMainResultStr(leMachineWatchDogError), QStringLiteral("???"));
}

TEST_F(SessionFrame, TheTcpTimeoutComesFromTheServiceSettingsWhileLeftAtItsDefault)
{
    platform::IniFile ini(platform::besideProgram(QStringLiteral("global.ini")));
    ini.writeInteger(QStringLiteral("TCP"), QStringLiteral("Timeout"), 8000);
    ASSERT_TRUE(ini.save());
    auto cleanup = qScopeGuard([] { QFile::remove(platform::besideProgram(QStringLiteral("global.ini"))); });

    platform::FakePort socket(nullptr, platform::Port::Kind::Tcp);
    socket.neverConnect = true;
    c.setSocketPort(&socket);
    c.setWithTransparentETH(true);
    const qint64 start = vt.tickCount();
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.errors, QList<int>{leModemConnectingError});
    EXPECT_EQ(c.EthTimeout(), 8000);
    EXPECT_GE(vt.tickCount() - start, 8000 + 250);
    // A wait that ran out has no reason of the network's to tell.
    EXPECT_TRUE(c.LinkError.isEmpty());

    // One the owner set stays.
    Events e;
    record(c, e);
    c.setEthTimeout(6000);
    const qint64 again = vt.tickCount();
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(c.EthTimeout(), 6000);
    EXPECT_LT(vt.tickCount() - again, 8000);
}

// ----------------------------------------------------------------------------------------------
// The test readout of the KX configurator: TCP to the module's transparent port, GPRS timing.

class TestReadout : public ::testing::Test
{
protected:
    TestReadout()
    {
        c.setSocketPort(&socket);
        record(c, events);
        // The configurator's settings of its GPRSRead instance.
        c.setComSpeed(19200);
        c.setLZQJMode(lcmRU1);
        c.setWith485(true);
        c.setWithTransparentETH(true);
        c.setWithGPRS(true);
        c.setMeterType(mtMRV);
        c.setEthIP(QStringLiteral("010.000.000.001"));
        c.setEthPort(2223);
        c.setNo485("123.4567");
        meter.setAddress("123.4567");
        c.OnModemConnect = [this](TCustomLZQJ *sender) {
            ++events.modemConnects;
            events.order << QStringLiteral("modemConnect");
            sender->ReadByModem();
        };
        c.OnMeterDisconnect = [this](TCustomLZQJ *sender) {
            ++events.meterDisconnects;
            events.order << QStringLiteral("meterDisconnect");
            sender->Disconnect();
        };
    }

    platform::VirtualTime vt;
    platform::FakePort socket{nullptr, platform::Port::Kind::Tcp};
    sim::FakePortLink link{&socket};
    sim::MeterSim meter{&link};
    TLZQJ c;
    Events events;
};

TEST_F(TestReadout, TransparentModuleOverGprsReadsTheUserTable)
{
    c.Connect();
    ASSERT_TRUE(vt.runUntil([&] { return !c.MainTimer()->isEnabled(); }, 120000));
    EXPECT_EQ(c.EthIP(), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(events.order,
              (QStringList{"modemConnect", "connect", "readed", "meterDisconnect", "disconnect"}));
    EXPECT_TRUE(events.errors.isEmpty());
    ASSERT_EQ(events.readouts.size(), 1);
    EXPECT_TRUE(events.crcs.first());
    EXPECT_EQ(meter.lastOption(), QByteArray("\x06"
                                             "053"));
    // Four synchronisation packets of 128 NULs, numbered 1 to 4, came before the sign-on.
    for (int n = 1; n <= 4; ++n)
        EXPECT_TRUE(events.debugContains(
            QStringLiteral("Status: Wysyłam %1 pakiet synchronizujący [ms_ConnectByETHPacket]").arg(n)));
    EXPECT_FALSE(events.debugContains(
        QStringLiteral("Status: Wysyłam 5 pakiet synchronizujący [ms_ConnectByETHPacket]")));
    EXPECT_EQ(meter.wakeUpBytes(), 4 * 128 + 2); // and the call's two wake-up characters
    EXPECT_FALSE(socket.isOpen());
}

// The module hangs up in the middle of a readout: within 5 s of the connection (while the link
// is being synchronised) and later (while the meter is being read). Either way the owner hears
// of an error with its text, and of the end.
TEST_F(TestReadout, APeerThatClosesMidSessionEndsItWithAnError)
{
    meter.setReactionMs(1500); // the readout is still running 8 s after the connection
    struct Case
    {
        qint64 afterMs;
        int error;
        QString text;
    };
    for (const Case &k : {Case{3000, leSocketError, QStringLiteral("Błąd: Błąd połączenia TCP/IP")},
                          Case{8000, leDisconnect, QStringLiteral("Błąd: Rozłączenie")}}) {
        SCOPED_TRACE(k.afterMs);
        Events run;
        record(c, run);
        c.OnModemConnect = [&run](TCustomLZQJ *sender) {
            ++run.modemConnects;
            sender->ReadByModem();
        };
        qint64 connectedAt = -1;
        const QMetaObject::Connection watch =
            QObject::connect(&socket, &platform::Port::connected, &c, [&] { connectedAt = vt.tickCount(); });
        c.Connect();
        ASSERT_TRUE(vt.runUntil([&] { return connectedAt >= 0; }, 10000));
        vt.advance(k.afterMs);
        ASSERT_TRUE(run.readouts.isEmpty());
        ASSERT_EQ(run.modemConnects, k.afterMs > 6000 ? 1 : 0); // the meter dialogue had begun
        link.drop();
        ASSERT_TRUE(vt.runUntil([&] { return !c.MainTimer()->isEnabled(); }, 120000));
        EXPECT_EQ(run.errors, QList<int>{k.error});
        EXPECT_EQ(GetMainResultStr(k.error), k.text);
        EXPECT_GE(run.disconnects, 1);
        EXPECT_TRUE(run.readouts.isEmpty());
        EXPECT_EQ(run.debugContains("Delay disconnect [CSDisconnect]"), k.error == leSocketError);
        EXPECT_EQ(run.debugContains("Error: leDisconnect [CSDisconnect]"), k.error == leDisconnect);
        QObject::disconnect(watch);
    }
}

// A module that hangs up once the readout is in, while the session ends, reports nothing more.
TEST_F(TestReadout, APeerThatClosesAfterTheReadoutIsNoError)
{
    c.OnMeterReaded = [this](TCustomLZQJ *, const QByteArray &dane, bool crc) {
        events.readouts << dane;
        events.crcs << crc;
        link.drop();
    };
    c.Connect();
    ASSERT_TRUE(vt.runUntil([&] { return !c.MainTimer()->isEnabled(); }, 120000));
    ASSERT_EQ(events.readouts.size(), 1);
    EXPECT_TRUE(events.crcs.first());
    EXPECT_TRUE(events.errors.isEmpty());
    EXPECT_GE(events.disconnects, 1);
}

// Over TCP both copies of a reply come in one go.
class TestReadoutRepliedTwice : public TestReadout, public ::testing::WithParamInterface<DoubledReply>
{
};

TEST_P(TestReadoutRepliedTwice, TheReadoutHoldsEachMessageOnce)
{
    meter.faults.duplicateReply = GetParam().reply;
    c.Connect();
    ASSERT_TRUE(vt.runUntil([&] { return !c.MainTimer()->isEnabled(); }, 120000));
    expectEachMessageOnce(events, meter, GetParam());
}

// Reply 1 answers the addressed call, 2 is the identification, 3 the data block.
INSTANTIATE_TEST_SUITE_P(IdentificationAndData, TestReadoutRepliedTwice,
                         ::testing::Values(DoubledReply{2, false, "/MRV5KMO-12345678-VP01.62\r\n",
                                                        "ms_AcceptWorkMode"},
                                           DoubledReply{3, true, "", "ms_WaitForData"}));

TEST_F(TestReadout, SocketErrorsRebuildTheSocketFiveTimesThenAreReported)
{
    socket.refuseOpen = true; // a general socket error
    for (int attempt = 1; attempt <= 5; ++attempt) {
        SCOPED_TRACE(attempt);
        const int before = events.disconnects;
        c.Connect();
        ASSERT_TRUE(vt.runUntil([&] { return events.disconnects > before; }, 10000));
        EXPECT_TRUE(events.errors.isEmpty());
        // Why the link was not made, for the owner to say.
        EXPECT_EQ(c.LinkError, socket.errorString());
        EXPECT_TRUE(events.debugContains("Start WSErrorDelayed"));
        EXPECT_TRUE(events.debugContains("*** WS ERROR DONE ***"));
    }
    events.debug.clear();
    c.Connect();
    ASSERT_TRUE(vt.runUntil([&] { return !events.errors.isEmpty(); }, 10000));
    EXPECT_EQ(events.errors.first(), leSocketError);
    EXPECT_FALSE(events.debugContains("Start WSErrorDelayed"));
    c.Disconnect();
    ASSERT_TRUE(vt.runUntil([&] { return !c.MainTimer()->isEnabled(); }, 120000));
}

TEST_F(TestReadout, AModuleLinkLeftIdleIsReportedOnce)
{
    c.OnModemConnect = [this](TCustomLZQJ *) { ++events.modemConnects; }; // no meter dialogue follows
    // Both idle tests fall due at the same tick: the keep-alive period and the idle limit.
    c.IdleTimeout = 4000;
    c.Connect();
    ASSERT_TRUE(vt.runUntil([&] { return !c.MainTimer()->isEnabled(); }, 180000));
    EXPECT_EQ(events.errors, QList<int>{leIdleWatchDog});
    EXPECT_EQ(events.modemConnects, 1);
}
