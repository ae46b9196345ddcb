// Sign-on and identification: the optical head, the addressed call on a bus with its wake-up
// characters and breaks, headers of several makers, the echoing head, and the meter check that
// borrows the configurator's open port.
#include "tests/meter/support/session_fixture.h"

#include "meter/iec_frames.h"

using namespace meter;
using namespace metertest;

namespace {

class SignOn : public MeterSession
{
protected:
    // The meter check of the KX configurator: current loop, register read, the maker's family.
    void configureMeterCheck(const QByteArray &number, TLZQJLT family)
    {
        c.setComSpeed(9600);
        c.setLZQJMode(lcmRR);
        c.setWithCLO(true);
        c.setMeterType(family);
        c.setNo485(number);
        // The meter on the bus talks at the bus speed and keeps it.
        meter.setInitialBaud(9600);
        meter.setFixedSpeed(true);
    }
    // Ticks at which the component wrote bytes equal to what.
    QList<qint64> writeTicks(const QByteArray &what) const
    {
        QList<qint64> out;
        for (const auto &w : m_writes) {
            if (w.second == what)
                out << w.first;
        }
        return out;
    }
    void SetUp() override
    {
        port.onPeerReceive = [this, previous = port.onPeerReceive](const QByteArray &b) {
            m_writes.append({vt.tickCount(), b});
            if (previous)
                previous(b);
        };
    }
    QList<QPair<qint64, QByteArray>> m_writes;
};

} // namespace

TEST_F(SignOn, MeterCheckOnABorrowedPortSignsOnByTheAddressedCallAndKeepsThePort)
{
    platform::FakePort own; // the component's own serial port, unused here
    c.setSerialPort(&own);
    meter.setAddress("123.4567");
    ASSERT_TRUE(port.open());
    port.setBaudRate(9600); // the configurator's line
    configureMeterCheck("123.4567", mtMRV);
    c.OnConnect = [&](TCustomLZQJ *sender) {
        ++events.connects;
        // What the configurator shows, read inside the event as it does.
        EXPECT_EQ(sender->GetMeterType(), "KMO");
        EXPECT_EQ(sender->GetMeterNumber(), "12345678");
        EXPECT_EQ(sender->GetMeterSoftStr(), "01.62");
        sender->DisconnectFromMeter();
    };
    c.TestConnect(&port);
    ASSERT_TRUE(runUntil([&] { return events.meterDisconnects == 1; }, 30000));
    EXPECT_EQ(events.connects, 1);
    EXPECT_TRUE(events.errors.isEmpty()) << events.errors.first();

    // Two wake-up characters NullDelay apart, then the call, the sign-on and the read password.
    const QList<qint64> wakeUps = writeTicks(QByteArray(1, char(0xFF)));
    ASSERT_EQ(wakeUps.size(), 2);
    EXPECT_NEAR(wakeUps[1] - wakeUps[0], 500, 3);
    EXPECT_EQ(writeTicks("/A123.4567\r\n").size(), 1);
    EXPECT_EQ(writeTicks("/?!\r\n").size(), 1);
    EXPECT_GE(writeTicks("/?!\r\n").first() - writeTicks("/A123.4567\r\n").first(), 50);
    // On a bus the acknowledgement waits a second; the speed is not switched.
    EXPECT_EQ(meter.lastOption(), QByteArray("\x06"
                                             "051"));
    EXPECT_EQ(c.portBaud(), 9600);
    ASSERT_FALSE(meter.commands().isEmpty());
    EXPECT_TRUE(meter.commands().first().startsWith("P2("));
    // The break goes three times, 100 and 200 ms apart, and the port stays open and the caller's.
    const QList<qint64> breaks = writeTicks(QByteArray("\x01"
                                                       "B0\x03q"));
    ASSERT_EQ(breaks.size(), 3);
    EXPECT_NEAR(breaks[1] - breaks[0], 100, 3);
    EXPECT_NEAR(breaks[2] - breaks[1], 200, 3);
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(c.GetMachineState(), ms_Idle);
    EXPECT_EQ(c.FComPort(), &port);
    // Given back, the port's bytes no longer come to the component.
    c.releasePort();
    EXPECT_EQ(c.FComPort(), &own);
    const qint64 received = c.RxCounter();
    port.peerSend("stray");
    vt.advance(10);
    EXPECT_EQ(c.RxCounter(), received);
}

TEST_F(SignOn, MeterCheckOfAnUnansweredMeterReportsNoConnectionAndClosesThePort)
{
    meter.faults.silent = true;
    ASSERT_TRUE(port.open());
    configureMeterCheck("123.4567", mtMRV);
    c.TestConnect(&port);
    ASSERT_TRUE(runToEnd(60000));
    EXPECT_EQ(events.errors, QList<int>{leNoConnect});
    EXPECT_EQ(events.connects, 0);
    // Three calls, the second after a break; the meter unknown, the end sends the general break.
    EXPECT_EQ(writeTicks("/A123.4567\r\n").size(), 3);
    EXPECT_EQ(writeTicks(QByteArray("\x01"
                                    "B0\x03q"))
                  .size(),
              1);
    EXPECT_EQ(writeTicks(QByteArray("\x01"
                                    "B0\x02_()\x03-"))
                  .size(),
              3);
    EXPECT_TRUE(events.debugContains("Status: NIE ZESTAWIONO POŁĄCZENIA !!! [ms_WaitForConnectAddress]"));
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(events.disconnects, 1);
}

TEST_F(SignOn, BusNumbersChooseTheFamily)
{
    // A blank fourth character: the maker's OBIS numbering, called by "/?" with NUL wake-ups.
    meter.setAddress("123 4567");
    meter.setIdentification("MRV5PELQ-1234567-VP05.10");
    ASSERT_TRUE(port.open());
    configureMeterCheck("123 4567", mtMRV);
    c.setWithCLO(false);
    c.setWith485(true);
    c.Connect();
    ASSERT_TRUE(runUntil([&] { return events.connects == 1; }, 30000))
        << events.debug.join("\n").toStdString();
    EXPECT_EQ(c.MeterType(), mtMRVOBIS);
    EXPECT_EQ(writeTicks(QByteArray(1, '\0')).size(), 2);
    EXPECT_EQ(writeTicks("/?123 4567!\r\n").size(), 1);
    // The identification came with the call: no second request.
    EXPECT_TRUE(writeTicks("/?!\r\n").isEmpty());
    EXPECT_EQ(c.typek, "PELQ");
    EXPECT_TRUE(c.MRV_OBIS);
}

TEST_F(SignOn, TheMakersOBISNumbersOfTheSecondGenerationGetFourNulsAndNoBreak)
{
    meter.faults.silent = true;
    ASSERT_TRUE(port.open());
    configureMeterCheck("825 1234", mtMRVOBIS);
    c.TestConnect(&port);
    ASSERT_TRUE(runToEnd(60000));
    // NullIle becomes 3: four NULs, 100 ms apart, before the first call.
    const QList<qint64> nuls = writeTicks(QByteArray(1, '\0'));
    ASSERT_GE(nuls.size(), 4);
    EXPECT_NEAR(nuls[1] - nuls[0], 100, 3);
    EXPECT_EQ(c.NullIle, 3);
    configureMeterCheck("005 1234", mtMRVOBIS);
    m_writes.clear();
    ASSERT_TRUE(port.open());
    c.TestConnect(&port);
    ASSERT_TRUE(runToEnd(60000));
    EXPECT_TRUE(writeTicks(QByteArray(1, '\0')).isEmpty());
    EXPECT_TRUE(writeTicks(QByteArray("\x01"
                                      "B0\x03q"))
                    .isEmpty());
}

struct HeaderCase
{
    const char *identification;
    TLZQJLT family;
    const char *typek;
    const char *meterType;
    const char *option;
};

class SignOnHeaders : public MeterSession, public ::testing::WithParamInterface<HeaderCase>
{
};

TEST_P(SignOnHeaders, IdentificationGivesModelAndOption)
{
    const HeaderCase &h = GetParam();
    meter.setIdentification(h.identification);
    c.setMeterType(h.family);
    c.setLZQJMode(lcmRU1);
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(c.typek, h.typek);
    EXPECT_EQ(c.GetMeterType(), h.meterType);
    EXPECT_EQ(meter.lastOption(), QByteArray(h.option));
    ASSERT_EQ(events.readouts.size(), 1);
    EXPECT_TRUE(events.readouts.first().startsWith(QByteArray("/") + h.identification + "\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Makers, SignOnHeaders,
                         ::testing::Values(HeaderCase{"MRV5KMO-12345678-VP01.62", mtMRV, "KMO", "KMO",
                                                      "\x06"
                                                      "053"},
                                           HeaderCase{"MRV6xRU-12345678-VP02.15", mtMRV, "xRU", "xRU",
                                                      "\x06"
                                                      "063"},
                                           HeaderCase{"MRV4QOJ-12345678-VP01.62", mtMRV, "KMO", "QOJ",
                                                      "\x06"
                                                      "043"},
                                           HeaderCase{"EMH5LZQJ-12345678-V3.10", mtEMH, "LZQJ", "LZQJ",
                                                      "\x06"
                                                      "053"},
                                           HeaderCase{"EMH5\\@LZQJ-12345678-V3.10", mtLGZ, "LZQJ-XC",
                                                      "LZQJ-XC",
                                                      "\x06"
                                                      "050"},
                                           HeaderCase{"LGZ5ZMD4104100.B23", mtLGZ, "ZMD", "ZMD",
                                                      "\x06"
                                                      "050"},
                                           HeaderCase{"ABB5A1700", mtABB, "ELSTER", "ELSTER",
                                                      "\x06"
                                                      "050"}));

TEST_F(SignOn, AnEchoingHeadIsRecognisedAndTheAcknowledgementWaitsASecond)
{
    meter.faults.echo = true;
    // A head at 9600 baud, so the identification is back well within the second.
    c.setDefaultSpeeds(false);
    c.setComSpeed(9600);
    meter.setInitialBaud(9600);
    c.setLZQJMode(lcmFR);
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(c.IsEcho);
    ASSERT_EQ(events.readouts.size(), 1);
    EXPECT_TRUE(events.readouts.first().startsWith("/MRV5KMO"));
    EXPECT_TRUE(events.debugContains("Status: Wykryto echo na głowicy jest delay [ms_AcceptWorkMode]"));
    const qint64 signOn = meter.signOnTicks().first();
    const QList<qint64> acks = writeTicks(QByteArray("\x06"
                                                     "050\r\n"));
    ASSERT_EQ(acks.size(), 1);
    EXPECT_GE(acks.first() - signOn, 1000);
}

TEST_F(SignOn, AnOpticalHeadThatGetsNoAnswerTriesABreakAt9600AndThen9600)
{
    meter.faults.silent = true;
    c.setCheck2x(true);
    c.setLZQJMode(lcmFR);
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.errors, QList<int>{leNoConnect});
    EXPECT_TRUE(events.debugContains("Status: B0 on Baud = 9600 [ms_WaitForConnectPalkaZapalka]"));
    EXPECT_TRUE(events.debugContains("Status: Próbuję OPTO na 9600 [ms_WaitForConnectPalkaZapalka]"));
    EXPECT_EQ(writeTicks("/?!\r\n").size(), 6);
    EXPECT_EQ(c.ConnectTries(), 3);
}

TEST_F(SignOn, DebrisOnABusLineEndsTheSession)
{
    meter.faults.debris = QByteArray(30, 'x');
    configureMeterCheck("123.4567", mtMRV);
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.errors, QList<int>{leDebrisOnLine});
    EXPECT_TRUE(events.debugContains("Error: leDebrisOnLine [ms_CheckForDebris]"));
    EXPECT_TRUE(writeTicks("/A123.4567\r\n").isEmpty());
}

TEST_F(SignOn, ACleanBusLineIsWatched1500msBeforeTheCall)
{
    meter.setAddress("12345678");
    configureMeterCheck("12345678", mtEMH);
    meter.setIdentification("EMH5LZQJ-12345678-V3.10");
    const qint64 start = vt.tickCount();
    c.Connect();
    ASSERT_TRUE(runUntil([&] { return events.connects == 1; }));
    const QList<qint64> calls = writeTicks("/A12345678!\r\n");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_GE(calls.first() - start, 1500 + 500);
    EXPECT_TRUE(events.debugContains("Status: Linia czysta [ms_CheckForDebris]"));
}

TEST_F(SignOn, AnABBMeterOnABusGetsThreeBreaksBeforeItsThirdCall)
{
    meter.faults.silent = true;
    configureMeterCheck("12345678", mtABB);
    c.Connect();
    ASSERT_TRUE(runToEnd(120000));
    EXPECT_EQ(events.errors, QList<int>{leNoConnect});
    const QList<qint64> calls = writeTicks("/?12345678!\r\n");
    ASSERT_EQ(calls.size(), 3);
    const QList<qint64> breaks = writeTicks(QByteArray("\x01"
                                                       "B0\x03q"));
    ASSERT_GE(breaks.size(), 3);
    EXPECT_NEAR(breaks[1] - breaks[0], 5000, 3);
    EXPECT_NEAR(breaks[2] - breaks[1], 5000, 3);
    EXPECT_GT(calls[2], breaks[2] + 5000);
    EXPECT_TRUE(events.debugContains("Status: Czekam 1  [ms_ConnectAddress_Step1]"));
}

// A meter of another maker answers the call with its identification, which the family called
// does not take: the call is made as often as to a meter that does not answer, the session ends
// with the same error, and the identification is kept for the owner to name. A meter that does
// not answer leaves none, and the next sign-on to the right family forgets it.
struct RefusedCase
{
    TLZQJLT family;
    const char *number;
    const char *identification; // nullptr: the meter does not answer
    const char *call;
};

TEST_F(SignOn, AnIdentificationTheFamilyCalledDoesNotTakeIsKeptAndTheTriesStayTheSame)
{
    const RefusedCase cases[] = {
        {mtABB, "12345678", "MRV5KMO-12345678-VP01.62", "/?12345678!\r\n"},
        {mtLGZ, "12345678", "MRV5KMO-12345678-VP01.62", "/?12345678!\r\n"},
        {mtMRVOBIS, "123 4567", "LGZ5ZMD4104100.B23", "/?123 4567!\r\n"},
        {mtABB, "12345678", nullptr, "/?12345678!\r\n"},
    };
    for (const RefusedCase &r : cases) {
        SCOPED_TRACE(r.identification ? r.identification : "silent");
        m_writes.clear();
        events = {};
        meter.faults.silent = r.identification == nullptr;
        if (r.identification)
            meter.setIdentification(r.identification);
        configureMeterCheck(r.number, r.family);
        ASSERT_TRUE(port.open());
        c.TestConnect(&port);
        ASSERT_TRUE(runToEnd(120000));
        EXPECT_EQ(events.errors, QList<int>{leNoConnect});
        EXPECT_EQ(events.connects, 0);
        EXPECT_EQ(writeTicks(r.call).size(), 3);
        EXPECT_EQ(c.RefusedHeader,
                  r.identification ? QByteArray("/") + r.identification + "\r\n" : QByteArray());
    }
    // The meter's own family signs on, and what was refused before is gone.
    meter.faults.silent = false;
    meter.setIdentification("LGZ5ZMD4104100.B23");
    events = {};
    configureMeterCheck("12345678", mtLGZ);
    ASSERT_TRUE(port.open());
    c.TestConnect(&port);
    ASSERT_TRUE(runUntil([&] { return events.connects == 1; }, 60000));
    EXPECT_TRUE(c.RefusedHeader.isEmpty());
}

TEST_F(SignOn, ABorrowedPortIsNeitherClosedNorFreedWithTheComponent)
{
    ASSERT_TRUE(port.open());
    {
        TLZQJ checker;
        checker.setLZQJMode(lcmRR);
        checker.setWithCLO(true);
        checker.TestConnect(&port);
        vt.advance(100);
    }
    EXPECT_TRUE(port.isOpen());
    vt.advance(1000);
}

TEST_F(SignOn, ASingleCharacterGoesThroughATcpLinkToo)
{
    platform::FakePort socket(nullptr, platform::Port::Kind::Tcp);
    ASSERT_TRUE(socket.open());
    vt.advance(1);
    TLZQJ checker;
    checker.TestConnect(&socket);
    checker.COMPutChar('x');
    EXPECT_TRUE(socket.written().contains('x'));
}
