// The radio link: registration with the radio modem, then the meter dialogue in its frames.
#include "tests/meter/support/links_fixture.h"

#include "meter/lzqj_errors.h"
#include "meter/radio_frame.h"

using namespace meter;
using namespace metertest;

// Runs the component against a simulated radio modem with a small meter behind it, on a fake TCP
// socket in virtual time. Connect() starts the registration; once the modem reports itself
// connected, the handler set here starts the meter read. The meter-disconnect handler then closes
// the link, which lets the session reach its end. Both handlers also note their call in events, so
// a test can check what happened and in which order.
class RadioLink : public ::testing::Test
{
protected:
    RadioLink()
    {
        c.setSocketPort(&socket);
        record(c, events);
        c.setWithTransparentETH(true);
        c.setWithElester(true);
        c.setElesterObjectNo(7);
        c.setEthIP(QStringLiteral("10.0.0.3"));
        c.setEthPort(2223);
        c.setLZQJMode(lcmFR);
        c.OnModemConnect = [this](TCustomLZQJ *sender) {
            ++events.modemConnects;
            events.order << QStringLiteral("modemConnect");
            if (readOnConnect)
                sender->ReadByModem();
        };
        c.OnMeterDisconnect = [this](TCustomLZQJ *sender) {
            ++events.meterDisconnects;
            events.order << QStringLiteral("meterDisconnect");
            sender->Disconnect();
        };
    }
    bool runToEnd()
    {
        // The session counts as over when the main timer stops; 300000 ms of virtual time is the
        // limit, after which the result is false.
        return vt.runUntil([&] { return !c.MainTimer()->isEnabled(); }, 300000);
    }
    QList<sim::RadioModemSim::Frame> framesOfType(int type) const
    {
        QList<sim::RadioModemSim::Frame> out;
        for (const auto &f : radio.received())
            if (f.type == type)
                out << f;
        return out;
    }

    // Set to false, it keeps the connect handler from starting the meter dialogue, so that a test
    // sees the registration alone.
    bool readOnConnect = true;
    // Members are built in this order and destroyed in reverse: link needs the socket's address,
    // radio needs link and meter, and c is gone before the socket it was given.
    platform::VirtualTime vt;
    platform::FakePort socket{nullptr, platform::Port::Kind::Tcp};
    sim::FakePortLink link{&socket};
    sim::MiniIecMeter meter;
    sim::RadioModemSim radio{&link, &meter};
    TLZQJ c;
    Events events;
};

TEST_F(RadioLink, RegistersThenReadsTheMeterInDataFrames)
{
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(events.errors.isEmpty()) << events.errors.first();
    EXPECT_EQ(radio.registrations(), (QList<int>{3, 4, 5}));
    EXPECT_EQ(events.modemConnects, 1);
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(events.debugContains(
            QStringLiteral("Status: Frame %1 completed ! [ApdComPortTriggerAvail]").arg(n)));
    EXPECT_TRUE(events.debugContains("IdleStart 30"));
    ASSERT_EQ(events.readouts.size(), 1);
    EXPECT_TRUE(events.readouts.first().contains(meter.readoutBlock()));
    // Every data frame went to the radio modem's object 7, all in whole frames.
    const auto data = framesOfType(3);
    ASSERT_FALSE(data.isEmpty());
    for (const auto &f : data) {
        EXPECT_EQ(f.receiver, 7);
        EXPECT_TRUE(f.crcGood);
    }
    EXPECT_EQ(data.first().data, QByteArray("/?!\r\n"));
    EXPECT_EQ(radio.noise(), 0);
}

TEST_F(RadioLink, ConfirmationRequestsAreAnsweredAndErrorFramesLogged)
{
    radio.askConfirmation = true;
    radio.reportErrorFrame = true;
    // The counter is static, so frames sent by earlier tests would shift it; from 0, the two
    // confirmations below carry 0 and 1 in their second byte.
    TFrameObject_ELESTER::setElesterFrameCounter(0);
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(events.errors.isEmpty());
    ASSERT_GE(radio.confirmations().size(), 2);
    // The length is given because the bytes contain NULs, at which a plain string literal would
    // end.
    EXPECT_EQ(radio.confirmations().at(0), QByteArray("\x01\x00\x00", 3));
    EXPECT_EQ(radio.confirmations().at(1), QByteArray("\x01\x01\x00", 3));
    EXPECT_TRUE(events.debugContains("Status: Ramka ELESTER błąd [ApdComPortTriggerAvail]"));
    EXPECT_EQ(events.readouts.size(), 1);
}

TEST_F(RadioLink, AnUnansweredRegistrationGoesFourTimesThenFails)
{
    radio.unansweredRegistrations = {4};
    readOnConnect = false;
    c.Connect();
    QList<qint64> sentAt;
    // The capture copies the simulator's own handler before it is replaced, and the new one passes
    // the bytes on; without that the modem would get nothing and answer nothing.
    socket.onPeerReceive = [&, previous = socket.onPeerReceive](const QByteArray &b) {
        sim::RadioModemSim::Frame f;
        if (sim::RadioModemSim::parse(b, &f) && f.type == 0 && f.data.at(1) == 4)
            sentAt << vt.tickCount();
        previous(b);
    };
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.errors, QList<int>{leRegisterFrameError});
    EXPECT_TRUE(events.debugContains("Error: leRegisterFrameError [ms_WaitForRegFrameNo2]"));
    EXPECT_EQ(radio.registrations().count(4), 4);
    ASSERT_EQ(sentAt.size(), 4);
    for (int i = 1; i < 4; ++i)
        EXPECT_NEAR(sentAt[i] - sentAt[i - 1], 1500, 5);
    EXPECT_EQ(events.modemConnects, 0);
}

TEST_F(RadioLink, AWrongAnswerSendsTheFrameAgainAtOnce)
{
    radio.wrongRegistrationAnswers = 1;
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(events.errors.isEmpty());
    // Number 3 stands twice: the wrong answer costs one repeat, and the sequence then goes on.
    EXPECT_EQ(radio.registrations(), (QList<int>{3, 3, 4, 5}));
    EXPECT_TRUE(events.debugContains("Status: Ponowienie rejestracji ramki nr 1 [ApdComPortTriggerAvail]"));
    // This is the line of the repeat after a timeout, so its absence shows that the wrong answer
    // itself set off the repeat.
    EXPECT_FALSE(
        events.debugContains("Status: Wait ponowienie rejestracji ramki nr 1 [ms_WaitForRegFrameNo1]"));
}
