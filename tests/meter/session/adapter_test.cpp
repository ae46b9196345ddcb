// The communication adapter NDa: its log-on over a modem and over TCP, and the readouts of the
// meters it keeps: the meter list, the data table plain and in packets, online values, profile,
// last cycles, daily data, and the transparent mode.
#include "tests/meter/support/links_fixture.h"
#include "tests/meter/support/session_access.h"

#include "meter/lzqj_errors.h"

using namespace meter;
using namespace metertest;

namespace {

QByteArray dataMessage(const QByteArray &lines)
{
    return sim::NdaAdapterSim::block(lines + "!\r\n");
}

} // namespace

// Puts the adapter simulator behind the simulated modem, with two meters on its list. The session
// is set to look for 22222222, which stands second, at index 1, so the questions end in 1 and a
// session that simply took the first meter would show up at once.
class NdaOverModem : public ModemLink
{
protected:
    NdaOverModem()
    {
        modem.setBehind(&nda);
        c.setNDasmModemTransmission(true);
        c.setWQTPassword("1234");
        c.setWQTWaitDelay(10000);
        c.setNo485("22222222");
        sim::NdaMeter first;
        first.number = "11111111";
        sim::NdaMeter second;
        second.number = "22222222";
        second.identification = "MRV5KMO-22222222-VP01.62";
        second.table = "0.0.0(22222222)\r\n1.8.0(000222.2*kWh)\r\n";
        second.days = {{1, "1.4.0.1(2603160000)(0.5)\r\n"}, {3, "1.4.0.1(2603140000)(0.3)\r\n"}};
        nda.meters = {first, second};
    }
    sim::NdaAdapterSim nda;

    // Leaves out LIST and QUIT by exact match and keeps the rest in order, so in packet mode ISER
    // and PACK would be among the results. The simulator gathers questions over the whole test,
    // across several connections.
    QList<QByteArray> dataQuestions() const
    {
        QList<QByteArray> out;
        for (const QByteArray &q : nda.questions())
            if (q != "LIST" && q != "QUIT")
                out << q;
        return out;
    }
};

TEST_F(NdaOverModem, LogsOnListsTheMetersAndReadsTheTable)
{
    c.setLZQJMode(lcmNDaFR);
    c.Connect();
    ASSERT_TRUE(runToEnd());
    // The text after << is built only when the check fails, so first() is not called on an empty
    // list.
    EXPECT_TRUE(events.errors.isEmpty()) << events.errors.first();
    EXPECT_TRUE(events.debugContains("Status: Chcemy hasełka! No to masz [ms_WaitForNDa]"));
    EXPECT_TRUE(events.debugContains("Status: NDA Says READY [ms_WaitForNDaLogging]"));
    EXPECT_TRUE(events.debugContains("Status: MeterIndex: 1 [ms_WaitForMeterList]"));
    EXPECT_EQ(dataQuestions(), QList<QByteArray>{"DAT1"});
    ASSERT_EQ(events.readouts.size(), 1);
    EXPECT_TRUE(events.readouts.first().startsWith("/MRV5KMO-22222222-VP01.62\r\n"));
    EXPECT_TRUE(events.readouts.first().contains(dataMessage(nda.meters[1].table)));
    EXPECT_EQ(metertest::session(c).NDaMeterIndex, 1);
    // The adapter is logged off ("QUIT" twice) before the modem hangs up.
    EXPECT_EQ(writesOf("QUIT\r\n"), 2);
}

// The session and the simulator must share the password, or the log-on would be refused before a
// readout. The check for *** shows that something was sent and masked, as an empty traffic buffer
// would pass the first check too.
TEST_F(NdaOverModem, TheLogOnPasswordNeverStandsInTheTraffic)
{
    c.setWQTPassword("nda-haslo-7");
    nda.password = "nda-haslo-7";
    c.IsBuffLogging = c.IsPCLogging = c.IsDeviceLogging = true;
    c.setLZQJMode(lcmNDaFR);
    c.Connect();
    ASSERT_TRUE(runToEnd());
    ASSERT_TRUE(events.errors.isEmpty());
    const QByteArray traffic = c.GetBufferForLogging();
    EXPECT_FALSE(traffic.contains("nda-haslo")) << traffic.toStdString();
    EXPECT_TRUE(traffic.contains("***\r\n")) << traffic.toStdString();
}

// An adapter that echoes what it is sent echoes its password too: at once, after a line end or
// after the rest of its prompt. The echo is masked by what it is, wherever it comes.
class NdaEcho : public NdaOverModem, public ::testing::WithParamInterface<const char *>
{
};

// Each parameter is what the adapter sends before the echo. The password is looked for in two
// places, the traffic buffer and the session's own debug lines, since masking one says nothing
// about the other.
TEST_P(NdaEcho, ThePasswordsEchoIsMaskedWhereverItComes)
{
    const QByteArray lead(GetParam());
    nda.password = "tajne-7Q";
    nda.echo = true;
    nda.echoLead = lead;
    c.setWQTPassword("tajne-7Q");
    c.IsBuffLogging = c.IsPCLogging = c.IsDeviceLogging = true;
    c.setLZQJMode(lcmNDaFR);
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(events.errors.isEmpty()) << events.errors.first();
    ASSERT_EQ(events.readouts.size(), 1);
    const QByteArray traffic = c.GetBufferForLogging();
    EXPECT_FALSE(traffic.contains("tajne")) << traffic.toStdString();
    // The echo came, after its lead, and stands masked.
    EXPECT_TRUE(traffic.contains(lead + "***\r\n\r\nPodaj polecenie")) << traffic.toStdString();
    EXPECT_FALSE(events.debug.join('\n').contains(QLatin1String("tajne")));
}

INSTANTIATE_TEST_SUITE_P(Leads, NdaEcho, ::testing::Values("", "\r\n", " \r\n"));

// One packet comes damaged and one comes twice. Comparing the whole readout proves that neither
// leaves a trace: a repeated packet added again would lengthen the text, and a damaged one kept
// would change it.
TEST_F(NdaOverModem, TheTableInPacketsSurvivesADamagedAndARepeatedPacket)
{
    c.setLZQJMode(lcmNDaFR);
    c.setNDasmPacketTransmission(true);
    nda.damagedPackets = 1;
    nda.repeatPacketOnce = true;
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(events.errors.isEmpty()) << events.errors.first();
    ASSERT_EQ(events.readouts.size(), 1);
    const QByteArray expected =
        "/MRV5KMO-22222222-VP01.62\r\n" + dataMessage(nda.meters[1].table) + "\r\nENDDAT\r\n";
    EXPECT_EQ(events.readouts.first(), expected + "\r\n");
    EXPECT_TRUE(events.crcs.first());
    EXPECT_EQ(count("Status: Repeat pakietu [ms_WaitForNDaPacket]"), 1);
    EXPECT_TRUE(nda.questions().contains("ISER"));
    EXPECT_TRUE(nda.questions().contains("PACK"));
    EXPECT_EQ(c.ConnectTries(), 10);
}

// With 1000 damaged packets the supply outlasts the session's patience, so the tries must have a
// limit: at most 5 packets go out, then leTooManyTries, and no part of the table is handed over.
TEST_F(NdaOverModem, PacketsThatKeepComingDamagedEndTheReadout)
{
    c.setLZQJMode(lcmNDaFR);
    c.setNDasmPacketTransmission(true);
    nda.damagedPackets = 1000;
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.errors, QList<int>{leTooManyTries});
    EXPECT_TRUE(events.readouts.isEmpty());
    EXPECT_LE(nda.packetsSent(), 5);
}

TEST_F(NdaOverModem, OnlineValues)
{
    c.setLZQJMode(lcmNDaONL);
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(events.errors.isEmpty());
    EXPECT_EQ(dataQuestions(), QList<QByteArray>{"ONL1"});
    ASSERT_EQ(events.readouts.size(), 1);
    EXPECT_EQ(events.readouts.first(),
              "/MRV5KMO-22222222-VP01.62\r\n" + dataMessage(nda.meters[1].online) + "\r\n");
}

TEST_F(NdaOverModem, AnEmptyOnlineEndsWithoutAReadout)
{
    c.setLZQJMode(lcmNDaONL);
    nda.meters[1].online.clear();
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.errors, QList<int>{leNoOnlineFromMeter});
    EXPECT_TRUE(events.readouts.isEmpty());
}

// Two runs on one fixture: a single damaged answer costs one more ONL1 and the readout still
// comes, while damage without end stops with leDataCRCFailed.
TEST_F(NdaOverModem, ADamagedOnlineIsAskedAgainAndNotForever)
{
    c.setLZQJMode(lcmNDaONL);
    nda.damagedOnline = 1;
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(events.errors.isEmpty());
    EXPECT_EQ(dataQuestions(), (QList<QByteArray>{"ONL1", "ONL1"}));
    EXPECT_EQ(events.readouts.size(), 1);

    events = Events(); // the handlers keep writing into it
    nda.damagedOnline = 1000;
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.errors, QList<int>{leDataCRCFailed});
}

// lcmNDa24 has two forms. With 96 cycles back it sends one DAI question; with 0 it goes by the
// dates and sends DAD questions day by day, as the next test shows.
TEST_F(NdaOverModem, ProfileAndLastCycles)
{
    c.setLZQJMode(lcmNDaProfile);
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(events.errors.isEmpty());
    EXPECT_EQ(dataQuestions(), QList<QByteArray>{"DAP1"});
    EXPECT_EQ(events.readouts.size(), 1);

    events = Events(); // the handlers keep writing into it
    c.setLZQJMode(lcmNDa24);
    c.setCyclesBack(96);
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(events.errors.isEmpty());
    // The questions of both runs are in the list, since clearing events does not touch the
    // simulator; the newest is the one meant.
    EXPECT_EQ(dataQuestions().last(), QByteArray("DAI3265601"));
    EXPECT_EQ(events.readouts.size(), 1);
}

// The two digits after DAD count days back, with today as 01, and the last digit is the meter
// index: from two days ago to today gives DAD031, DAD021, DAD011, oldest first.
TEST_F(NdaOverModem, DailyDataDayByDaySkippingADayWithout)
{
    c.setLZQJMode(lcmNDa24);
    c.setCyclesBack(0);
    c.setDateFrom(vt.now().date().addDays(-2));
    c.setDateTo(vt.now().date());
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(events.errors.isEmpty()) << events.errors.first();
    EXPECT_EQ(dataQuestions(), (QList<QByteArray>{"DAD031", "DAD021", "DAD011"}));
    ASSERT_EQ(events.readouts.size(), 1);
    // The first day whole, the later ones from their profile part; "!" at the end.
    const QByteArray text = events.readouts.first();
    EXPECT_TRUE(text.startsWith("/MRV5KMO-22222222-VP01.62\r\n1.4.0.1(2603140000)(0.3)\r\n"));
    EXPECT_TRUE(text.contains("(2603160000)(0.5)"));
    // Day 2 has no data: it is noted once, not asked for again and not an error.
    EXPECT_EQ(events.debug.count("Status: BRAK DANYCH DLA DOBY [ms_NDaWaitForDays]"), 1);
}

// Damage to a day is handled like damage to online values: one bad answer is repaired by a second
// DAD011, and the third bad one in a row ends the run, hence three CRC BAD lines.
TEST_F(NdaOverModem, ADamagedDayIsAskedAgainAndNotForever)
{
    c.setLZQJMode(lcmNDa24);
    c.setDateFrom(vt.now().date());
    c.setDateTo(vt.now().date());
    nda.damagedOnline = 1;
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(events.errors.isEmpty());
    EXPECT_EQ(dataQuestions(), (QList<QByteArray>{"DAD011", "DAD011"}));
    EXPECT_EQ(events.readouts.size(), 1);

    events = Events(); // the handlers keep writing into it
    nda.damagedOnline = 1000;
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.errors, QList<int>{leDataCRCFailed});
    EXPECT_EQ(events.debug.count("Status: CRC BAD [ms_NDaWaitForDays]"), 3);
}

TEST_F(NdaOverModem, AnAdapterWithoutDataIsReported)
{
    for (const TLZQJMode mode : {lcmNDaFR, lcmNDaProfile}) {
        SCOPED_TRACE(int(mode));
        events = Events();
        c.setLZQJMode(mode);
        nda.noData = true;
        c.Connect();
        ASSERT_TRUE(runToEnd());
        EXPECT_EQ(events.errors, QList<int>{leNoDataAtNDA});
        EXPECT_TRUE(events.debugContains("Status: Przystawka zwróciła brak danych [ms_WaitForData]"));
        EXPECT_TRUE(events.readouts.isEmpty());
    }
}

// Three questions in all, as with damaged days, but the error is leTooManyTries and not
// leDataCRCFailed, so the caller can tell an answer that never became whole from one that came
// damaged.
TEST_F(NdaOverModem, ADayAnswerThatBreaksOffIsAskedAgainThenGivenUp)
{
    c.setLZQJMode(lcmNDa24);
    c.setDateFrom(vt.now().date());
    c.setDateTo(vt.now().date());
    nda.dayStopsHalfWay = true;
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.errors, QList<int>{leTooManyTries});
    EXPECT_EQ(dataQuestions(), (QList<QByteArray>{"DAD011", "DAD011", "DAD011"}));
}

TEST_F(NdaOverModem, EachDayIsAskedForAfterAPauseForWhatTheDayBeforeStillBrings)
{
    c.setLZQJMode(lcmNDa24);
    c.setDateFrom(vt.now().date().addDays(-2));
    c.setDateTo(vt.now().date());
    SentLog log(port, vt);
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(events.errors.isEmpty());
    ASSERT_EQ(dataQuestions(), (QList<QByteArray>{"DAD031", "DAD021", "DAD011"}));
    // The line silent for the shortest reaction time, then the pause.
    for (const SentLog::Sent &day : log.startingWith("DAD"))
        EXPECT_EQ(day.afterReceived, 20 + 1500);
}

// The wait for a packet depends on the line speed: 13 s at 2400 baud against 9 s at 9600, measured
// between the first two DAT1 writes. The adapter stays silent, so the gap is pure waiting time.
TEST_F(NdaOverModem, APacketMayTakeLongerOnASlowLine)
{
    const auto original = port.onPeerReceive;
    for (const int baud : {2400, 9600}) {
        SCOPED_TRACE(baud);
        events = Events();
        c.setComSpeed(baud);
        c.setLZQJMode(lcmNDaFR);
        c.setNDasmPacketTransmission(true);
        nda.silentOnData = true;
        QList<qint64> askedAt;
        port.onPeerReceive = [&](const QByteArray &b) {
            if (b == "DAT1\r\n")
                askedAt << vt.tickCount();
            original(b);
        };
        c.Connect();
        ASSERT_TRUE(runToEnd());
        ASSERT_GE(askedAt.size(), 2);
        EXPECT_NEAR(askedAt[1] - askedAt[0], baud == 2400 ? 13000 : 9000, 5);
        EXPECT_EQ(events.errors, QList<int>{leTooManyTries});
        // The lambda refers to askedAt, which ends with this pass, so the original handler goes
        // back first.
        port.onPeerReceive = original;
    }
}

TEST_F(NdaOverModem, NoDayWithDataEndsWithNoProfileData)
{
    c.setLZQJMode(lcmNDa24);
    nda.meters[1].days.clear();
    c.setDateFrom(vt.now().date().addDays(-1));
    c.setDateTo(vt.now().date());
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.errors, QList<int>{leNoProfileData});
    EXPECT_EQ(dataQuestions(), (QList<QByteArray>{"DAD021", "DAD011"}));
}

TEST_F(NdaOverModem, AMeterNotOnTheListIsReported)
{
    c.setLZQJMode(lcmNDaFR);
    c.setNo485("99999999");
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.errors, QList<int>{leNoMeterOnList});
    EXPECT_TRUE(dataQuestions().isEmpty());
}

// The fixture fills indexes 0 and 1, so the loop's i is also the list index: 30000012 lands at 12.
// Reading just the first digit would send ONL1 and bring back meter 22222222 instead.
TEST_F(NdaOverModem, AnIndexOfTwoDigitsIsReadWhole)
{
    c.setLZQJMode(lcmNDaONL);
    for (int i = 2; i <= 12; ++i) {
        sim::NdaMeter m;
        m.number = QByteArray::number(30000000 + i);
        nda.meters << m;
    }
    nda.meters[12].identification = "MRV5KMO-30000012-VP01.62";
    c.setNo485("30000012");
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(metertest::session(c).NDaMeterIndex, 12);
    EXPECT_EQ(dataQuestions(), QList<QByteArray>{"ONL12"});
    ASSERT_EQ(events.readouts.size(), 1);
    EXPECT_TRUE(events.readouts.first().startsWith("/MRV5KMO-30000012"));
}

TEST_F(NdaOverModem, DataBeingUpdatedIsAskedAgain)
{
    c.setLZQJMode(lcmNDaFR);
    nda.updatingAnswers = 3;
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(events.errors.isEmpty());
    EXPECT_EQ(dataQuestions().size(), 4);
    EXPECT_EQ(events.readouts.size(), 1);
}

TEST_F(NdaOverModem, AnAdapterThatKeepsUpdatingIsGivenUpAfter50)
{
    c.setLZQJMode(lcmNDaFR);
    nda.updatingAnswers = 1000;
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.errors, QList<int>{leNDAActualization});
    EXPECT_TRUE(events.debugContains("Error: leNDaActualization [ms_WaitForData]"));
    EXPECT_EQ(dataQuestions().size(), 50);
}

// Without packets a silent adapter ends in leNoConnect, where packet mode gives leTooManyTries.
// The run gets an hour of virtual time, and the checks bound the questions at 16 without fixing
// the exact number.
TEST_F(NdaOverModem, AQuestionLeftUnansweredIsAskedABoundedNumberOfTimes)
{
    c.setLZQJMode(lcmNDaFR);
    nda.silentOnData = true;
    c.Connect();
    ASSERT_TRUE(runToEnd(3600000));
    EXPECT_EQ(events.errors, QList<int>{leNoConnect});
    EXPECT_LE(dataQuestions().size(), 16);
}

// The first send and two repeats make three; the debug line is written for the repeats, hence a
// count of 2.
TEST_F(NdaOverModem, ARefusedPasswordIsSentThreeTimes)
{
    c.setWQTPassword("0000");
    c.setLZQJMode(lcmNDaFR);
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.errors, QList<int>{leNDABadPassword});
    EXPECT_EQ(count("Status: Nie podobało się hasełko więc powtórka [ms_WaitForNDaLogging]"), 2);
}

// ----------------------------------------------------------------------------------------------
// The adapter over TCP, in its transparent mode

class NdaOverTcp : public ::testing::Test
{
protected:
    // The session's events drive the next step: the connect event starts the read, and the meter's
    // disconnect event closes the link. Without that last call the link would stay up and runToEnd
    // would not see an end.
    NdaOverTcp()
    {
        c.setSocketPort(&socket);
        record(c, events);
        c.setNDa2smEthTransparent(true);
        c.setEthIP(QStringLiteral("10.0.0.2"));
        c.setEthPort(4001);
        c.setWQTPassword("1234");
        c.setLZQJMode(lcmFR);
        c.setNo485("12345678");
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
    // The session has ended once its main timer is off. The limit is 600000 ms of virtual time,
    // and false comes back if the timer still runs then.
    bool runToEnd()
    {
        return vt.runUntil([&] { return !c.MainTimer()->isEnabled(); }, 600000);
    }

    // The order of these members matters: link, nda and onLine take the addresses of members
    // declared above them, and the session, declared after the socket, is destroyed before it.
    platform::VirtualTime vt;
    platform::FakePort socket{nullptr, platform::Port::Kind::Tcp};
    sim::FakePortLink link{&socket};
    sim::MiniIecMeter meter;
    sim::NdaAdapterSim nda{&meter};
    sim::BehindOnLink onLine{&link, &nda};
    TLZQJ c;
    Events events;
};

// The adapter passes the meter's traffic through once the channel is open. The /X in front of the
// sign-on shows that it went by way of the adapter, and one sign-on at the meter shows that it was
// not repeated.
TEST_F(NdaOverTcp, LogsOnOpensTheTransparentChannelAndReadsTheMeterThroughIt)
{
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(events.errors.isEmpty()) << events.errors.first();
    EXPECT_EQ(events.order.first(), QStringLiteral("modemConnect"));
    EXPECT_TRUE(events.debugContains("Status: Transparent Active & FConnected=False [ms_WaitForBAccept]"));
    ASSERT_EQ(events.readouts.size(), 1);
    EXPECT_TRUE(events.readouts.first().contains(meter.readoutBlock()));
    // The sign-on went through the adapter wrapped; the channel was closed with "/K".
    EXPECT_TRUE(socket.written().contains("/X/?!\r\n"));
    EXPECT_TRUE(nda.questions().contains("/K"));
    EXPECT_EQ(meter.signOns(), 1);
    EXPECT_FALSE(socket.isOpen());
}

TEST_F(NdaOverTcp, TooManyUsersIsTriedAgainFiveSecondsLater)
{
    nda.refuseUsers = 2;
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(events.errors.isEmpty()) << events.errors.first();
    EXPECT_EQ(nda.connections(), 3);
    EXPECT_EQ(events.debug.count("Status: Ponowna próba połączenia z przystawką [ms_WaitForNDa]"), 2);
    EXPECT_EQ(events.readouts.size(), 1);
}

// Measures from the last bytes received to the next opening of the socket. Three openings give two
// values, as nothing was received before the first: 5020 ms after the refusal, 520 ms after the
// connection that the adapter ended.
TEST_F(NdaOverTcp, AFullAdapterIsConnectedAgainFiveSecondsAfterItsRefusalAnEndedOneAfterHalfASecond)
{
    qint64 received = 0;
    QList<qint64> afterRefusal;
    QObject::connect(&socket, &platform::Port::readyRead, [&] { received = vt.tickCount(); });
    // The new handler keeps the one set before and calls it, so the simulated link still learns of
    // the opening. The capture is filled before the assignment, so previous is the old handler and
    // not this one.
    socket.onPeerOpened = [&, previous = socket.onPeerOpened] {
        if (received != 0)
            afterRefusal << vt.tickCount() - received;
        if (previous)
            previous();
    };
    nda.refuseUsers = 1;
    nda.endConnections = 1;
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(events.errors.isEmpty()) << events.errors.first();
    // The line silent for the shortest reaction time, then the pause.
    EXPECT_EQ(afterRefusal, (QList<qint64>{20 + 5000, 20 + 500}));
}

TEST_F(NdaOverTcp, AnAdapterAlwaysFullIsGivenUp)
{
    nda.refuseUsers = 100;
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.errors, QList<int>{leNDATooManyUsers});
    EXPECT_EQ(nda.connections(), 5);
}

// A failed start of the transparent channel does not end the link: the session goes idle with
// BreakOnlyMeter set, and the connection stays up until the test calls Disconnect.
TEST_F(NdaOverTcp, TransparentStartFailuresLeaveTheLinkUp)
{
    struct Case
    {
        const char *what;
        std::function<void(sim::NdaAdapterSim &)> set;
        int code;
    };
    const Case cases[] = {
        {"busy", [](sim::NdaAdapterSim &n) { n.busyOnR = true; }, leNDACurrentReadBusy},
        {"silent on /R", [](sim::NdaAdapterSim &n) { n.silentOnR = true; }, leNDANoResponseForRCommand},
        {"never ready", [](sim::NdaAdapterSim &n) { n.statusPollsBefore3 = 1000; }, leNDAStatus3Timeout},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        sim::NdaAdapterSim fresh;
        nda.busyOnR = nda.silentOnR = false;
        nda.statusPollsBefore3 = 2;
        k.set(nda);
        events = Events();
        record(c, events);
        c.OnModemConnect = [](TCustomLZQJ *sender) { sender->ReadByModem(); };
        c.Connect();
        // Waits for the error and not for the end, which would not come while the link is still
        // up.
        ASSERT_TRUE(vt.runUntil([&] { return !events.errors.isEmpty(); }, 120000));
        EXPECT_EQ(events.errors, QList<int>{k.code});
        EXPECT_EQ(c.GetMachineState(), ms_Idle);
        EXPECT_TRUE(c.BreakOnlyMeter);
        c.Disconnect();
        ASSERT_TRUE(runToEnd());
    }
}

TEST_F(NdaOverTcp, OverGprsTheAdapterIsAskedAgainWithAPauseForItsAnswer)
{
    c.setWithGPRS(true);
    nda.greets = false; // it answers a "CONNECT" line only
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(events.errors.isEmpty()) << events.errors.first();
    EXPECT_EQ(events.debug.count("Status: Wysylam ponowienie CONNECT [ms_WaitForNDa]"), 1);
    EXPECT_EQ(events.readouts.size(), 1);
}

// The handler is wrapped to note the time of each CONNECT and still passes the bytes on. Three
// requests give two gaps; the size is asserted first because the checks after it index the list.
TEST_F(NdaOverTcp, OverGprsASilentAdapterGetsThreeConnectRequestsTwoSecondsApart)
{
    c.setWithGPRS(true);
    nda.silent = true;
    QList<qint64> sentAt;
    socket.onPeerReceive = [&, previous = socket.onPeerReceive](const QByteArray &b) {
        if (b == "CONNECT\r\n")
            sentAt << vt.tickCount();
        previous(b);
    };
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.errors, QList<int>{leNDANotRespond});
    ASSERT_EQ(sentAt.size(), 3);
    EXPECT_GE(sentAt[1] - sentAt[0], 2000);
    EXPECT_GE(sentAt[2] - sentAt[1], 2000);
}
