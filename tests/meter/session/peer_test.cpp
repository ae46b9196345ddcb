// The meter component against a meter that behaves as one: answers after its reaction time, at
// the speed of the option select, damaged on the line, asked again; and the simulated meter's
// own rules, played from the configurator's side byte by byte.
#include "tests/meter/support/session_fixture.h"

#include "meter/lzqj_errors.h"

#include <optional>

using namespace meter;
using namespace metertest;

namespace {

class Peer : public MeterSession
{
protected:
    // What the meter sent back, collected on the port while the test plays the configurator.
    QByteArray readBack()
    {
        vt.advance(0);
        return port.readAll();
    }
    // The configurator's side without the component: the port at a speed, bytes written.
    void playConfigurator(int baud)
    {
        c.setSerialPort(nullptr);
        ASSERT_TRUE(port.open());
        port.setBaudRate(baud);
        vt.advance(10);
    }
    void write(const QByteArray &bytes) { port.write(bytes); }
    // Sends a programming-mode command with its block check (or a wrong one).
    void writeCommand(const QByteArray &code, const QByteArray &data, bool goodBcc = true)
    {
        const QByteArray body = code + '\x02' + data + '\x03';
        const char check = char(sim::MeterSim::bcc(body) ^ (goodBcc ? 0 : 0x21));
        write('\x01' + body + check);
    }
    // Signs on as an optical head does and enters programming mode with the read answer.
    void enterProgrammingMode()
    {
        write("/?!\r\n");
        vt.advance(3000);
        ASSERT_TRUE(port.readAll().startsWith("/MRV5"));
        write(QByteArray("\x06"
                         "051\r\n"));
        port.setBaudRate(9600);
        vt.advance(1000);
        ASSERT_TRUE(port.readAll().startsWith("\x01P0\x02(3A7F)\x03"));
        writeCommand("P2", "(" + meter.handshake().readAnswer + ")");
        vt.advance(1000);
        ASSERT_EQ(port.readAll(), QByteArray("\x06"));
    }
};

// --- the meter number is taken only from an answer whose block check is right

struct NumberCase
{
    const char *what;
    QByteArray identification;
    TLZQJLT family;
    QByteArray question;
    QByteArray number;
};

class DamagedNumber : public MeterSession, public ::testing::WithParamInterface<NumberCase>
{
protected:
    void SetUp() override
    {
        const NumberCase &k = GetParam();
        meter.setIdentification(k.identification);
        meter.setPassword("12345678");
        meter.setRegister("C.1.0", "12345678");
        c.setPassword("12345678");
        c.setMeterType(k.family);
        c.setLZQJMode(lcmRR);
    }
};

TEST_P(DamagedNumber, IsAskedAgainAndTheGoodAnswerTaken)
{
    const NumberCase &k = GetParam();
    // Replies: identification, password request, acceptance, then the number: its last digit
    // is damaged on the line ("...679" under the block check of "...678").
    meter.faults.damageReply = 4;
    c.Connect();
    ASSERT_TRUE(runUntil([&] { return events.connects == 1 && c.GetMachineState() == ms_Idle; }, 60000));
    EXPECT_EQ(c.GetMeterNumber(), k.number);
    EXPECT_TRUE(events.errors.isEmpty());
    EXPECT_EQ(meter.commands().count(k.question), 2);
    EXPECT_TRUE(events.debugContains("Status: Błąd CRC numeru licznika [ms_WaitForMeterNumber]"));
    c.Disconnect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.connects, 1);
}

TEST_P(DamagedNumber, AlwaysDamagedEndsWithACheckErrorAndNoConnection)
{
    const NumberCase &k = GetParam();
    // Every answer after the password is damaged.
    QObject::connect(&meter, &sim::MeterSim::commandReceived, [&](const QByteArray &command) {
        if (command.startsWith("P"))
            meter.faults.damageAll = true;
    });
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.connects, 0);
    EXPECT_EQ(events.errors, QList<int>{leDataCRCFailed});
    EXPECT_NE(c.GetMeterNumber(), k.number);
    // Asked again after each damaged answer, up to five questions in all.
    EXPECT_GE(meter.commands().count(k.question), 4);
    EXPECT_LE(meter.commands().count(k.question), 5);
}

INSTANTIATE_TEST_SUITE_P(Families, DamagedNumber,
                         ::testing::Values(NumberCase{"ABB", "ABB5A1700", mtABB, "R5C.1.0()", "12345678"},
                                           NumberCase{"maker's OBIS", "MRV5PELQ-1234567-VP05.10", mtMRVOBIS,
                                                      "R1L()", "12345678901234"}),
                         [](const ::testing::TestParamInfo<NumberCase> &i) {
                             return std::string(i.param.what == std::string("ABB") ? "ABB" : "MakersObis");
                         });

TEST_F(Peer, ADamagedPasswordRequestIsAskedAgainWithANak)
{
    // The seed "3A7F" arrives as "3A7G" under the block check of "3A7F": taken, it would not
    // even be a number and the session would lose its write access.
    meter.faults.damageReply = 2;
    c.setLZQJMode(lcmRRW);
    c.Connect();
    ASSERT_TRUE(runUntil([&] { return events.connects == 1 && c.GetMachineState() == ms_Idle; }, 60000));
    EXPECT_EQ(meter.naksReceived(), 1);
    EXPECT_EQ(meter.commands().first(), "P2(" + meter.dynamicAnswer("3A7F") + ")");
    EXPECT_TRUE(meter.writeAccess());
    EXPECT_EQ(c.LZQJMode(), lcmRRW);
    EXPECT_TRUE(events.errors.isEmpty());
}

// --- one connection a session

class OneConnection : public ::testing::Test
{
protected:
    OneConnection()
    {
        c.setSocketPort(&socket);
        record(c, events);
        // The KX configurator's test readout: TCP to a module's transparent port over GPRS.
        c.setComSpeed(19200);
        c.setLZQJMode(lcmRU1);
        c.setWith485(true);
        c.setWithTransparentETH(true);
        c.setWithGPRS(true);
        c.setMeterType(mtMRV);
        c.setEthIP(QStringLiteral("10.0.0.1"));
        c.setEthPort(2223);
        c.setNo485("123.4567");
        meter.setAddress("123.4567");
        c.OnModemConnect = [](TCustomLZQJ *sender) { sender->ReadByModem(); };
        c.OnMeterDisconnect = [](TCustomLZQJ *sender) { sender->Disconnect(); };
    }

    platform::VirtualTime vt;
    platform::FakePort socket{nullptr, platform::Port::Kind::Tcp};
    sim::FakePortLink link{&socket};
    sim::MeterSim meter{&link};
    TLZQJ c;
    Events events;
};

TEST_F(OneConnection, AReadoutThatNeverEndsSignsOnAgainButConnectsOnce)
{
    meter.faults.endlessReadout = true;
    c.Connect();
    ASSERT_TRUE(vt.runUntil([&] { return !c.MainTimer()->isEnabled(); }, 1200000));
    EXPECT_GE(meter.signOns(), 4);
    EXPECT_EQ(events.connects, 1);
    EXPECT_EQ(events.errors, QList<int>{leNoConnect});
    EXPECT_TRUE(events.readouts.isEmpty());
}

TEST_F(OneConnection, AReadoutThatNeverStartsEndsWithAnError)
{
    // The meter answers its sign-on and then nothing: the readout is asked for again, but not
    // for ever.
    meter.faults.silentAfter = 2; // the answer to the call and the identification
    c.Connect();
    ASSERT_TRUE(vt.runUntil([&] { return !c.MainTimer()->isEnabled(); }, 1200000));
    EXPECT_EQ(events.connects, 1);
    ASSERT_FALSE(events.errors.isEmpty());
    EXPECT_EQ(events.errors.last(), leNoConnect);
    EXPECT_LE(meter.signOns(), 6);
    EXPECT_EQ(events.disconnects, 1);
}

TEST_F(OneConnection, TheNextSessionReportsItsOwnConnection)
{
    c.Connect();
    ASSERT_TRUE(vt.runUntil([&] { return !c.MainTimer()->isEnabled(); }, 120000));
    c.Connect();
    ASSERT_TRUE(vt.runUntil([&] { return !c.MainTimer()->isEnabled(); }, 120000));
    EXPECT_EQ(events.connects, 2);
    EXPECT_EQ(events.readouts.size(), 2);
}

// --- the line

TEST_F(Peer, LineErrorsAreLoggedAndTheReadoutGoesOn)
{
    const struct
    {
        int kind;
        const char *line;
    } cases[] = {
        {platform::Port::LineBuffer, "Status: Line Error: BUFFER [ApdComPortTriggerLineError]"},
        {platform::Port::LineOverrun, "Status: Line Error: OVERRUN [ApdComPortTriggerLineError]"},
        {platform::Port::LineParity, "Status: Line Error: PARITY [ApdComPortTriggerLineError]"},
        {platform::Port::LineFraming, "Status: Line Error: FRAMING [ApdComPortTriggerLineError]"},
    };
    c.setLZQJMode(lcmFR);
    c.Connect();
    ASSERT_TRUE(runUntil([&] { return c.GetMachineState() == ms_WaitForConnectPalkaZapalka; }));
    for (const auto &k : cases)
        port.peerLineError(k.kind);
    port.peerLineError(9); // not a line error kind: nothing
    ASSERT_TRUE(runToEnd());
    for (const auto &k : cases)
        EXPECT_TRUE(events.debugContains(QString::fromUtf8(k.line))) << k.line;
    EXPECT_TRUE(events.errors.isEmpty());
    ASSERT_EQ(events.readouts.size(), 1);
    EXPECT_TRUE(events.crcs.first());
}

TEST_F(Peer, TheOpticalHeadSignsOnAt300AndSwitchesAfterTheOptionSelect)
{
    const struct
    {
        QByteArray identification;
        QByteArray option;
        int speed;
    } cases[] = {
        {"MRV5KMO-12345678-VP01.62",
         "\x06"
         "050",
         9600},
        {"MRV4KMO-12345678-VP01.62",
         "\x06"
         "040",
         4800},
        {"EMH6LZQJ-12345678-V3.10",
         "\x06"
         "060",
         19200},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.identification.constData());
        platform::FakePort p;
        sim::FakePortLink l(&p);
        sim::MeterSim m(&l);
        m.setIdentification(k.identification);
        TLZQJ x;
        Events e;
        record(x, e);
        x.setSerialPort(&p);
        x.setMeterType(k.identification.startsWith("EMH") ? mtEMH : mtMRV);
        x.setLZQJMode(lcmFR);
        x.Connect();
        ASSERT_TRUE(vt.runUntil([&] { return !x.MainTimer()->isEnabled(); }, 120000));
        EXPECT_TRUE(e.errors.isEmpty());
        ASSERT_EQ(e.readouts.size(), 1);
        EXPECT_TRUE(e.crcs.first());
        EXPECT_EQ(m.lastOption(), k.option);
        EXPECT_EQ(m.speedsUsed(), (QList<int>{300, k.speed}));
        EXPECT_EQ(m.wrongSpeedBytes(), 0);
        EXPECT_EQ(m.badOptions(), 0);
    }
}

TEST_F(Peer, AReadoutTakesTheReactionAndWireTimes)
{
    // The identification and the readout at the line speed, after the reaction time: a
    // readout of 2000 bytes at 9600 baud takes about two seconds.
    meter.setReadoutSize(2000);
    meter.setReactionMs(1500);
    c.setLZQJMode(lcmFR);
    const qint64 start = vt.tickCount();
    c.Connect();
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(events.readouts.size(), 1);
    EXPECT_TRUE(events.crcs.first());
    EXPECT_GE(vt.tickCount() - start, 1500 + 27 * 1000 / 30 + 1500 + 2000);
}

// --- the simulated meter's own rules, played byte by byte

TEST_F(Peer, TheMeterAnswersAfterItsReactionTimeAndAtItsSpeed)
{
    playConfigurator(300);
    meter.setReactionMs(600);
    write("/?!\r\n");
    vt.advance(590);
    EXPECT_TRUE(port.readAll().isEmpty());
    vt.advance(1000); // 600 ms, then 27 characters at 30 a second
    EXPECT_EQ(port.readAll(), QByteArray("/MRV5KMO-12345678-VP01.62\r\n"));
}

TEST_F(Peer, WhatIsSentAtAnotherSpeedIsNotTaken)
{
    playConfigurator(9600);
    write("/?!\r\n");
    vt.advance(3000);
    EXPECT_TRUE(port.readAll().isEmpty());
    EXPECT_EQ(meter.wrongSpeedBytes(), 5);
    EXPECT_EQ(meter.signOns(), 0);
}

TEST_F(Peer, AnAnswerAtAnotherSpeedArrivesAsDebris)
{
    // The head stays at 300 after its option select: the readout at 9600 is no text.
    playConfigurator(300);
    int framing = 0;
    QObject::connect(&port, &platform::Port::lineError,
                     [&](int kind) { framing += kind == platform::Port::LineFraming; });
    write("/?!\r\n");
    vt.advance(2000);
    port.readAll();
    write(QByteArray("\x06"
                     "050\r\n"));
    vt.advance(2000);
    const QByteArray got = port.readAll();
    EXPECT_FALSE(got.isEmpty());
    EXPECT_FALSE(got.contains("1.8.0"));
    EXPECT_GT(framing, 0);
}

TEST_F(Peer, AnOptionSelectTheMeterCannotTakeSendsItBackToTheStart)
{
    const QByteArray options[] = {
        QByteArray("\x06"
                   "060\r\n"), // a speed above the one proposed
        QByteArray("\x06"
                   "150\r\n"), // another protocol
        QByteArray("\x06"
                   "05X\r\n"), // no such mode
    };
    playConfigurator(300);
    int refused = 0;
    for (const QByteArray &o : options) {
        SCOPED_TRACE(o.toHex().constData());
        write("/?!\r\n");
        vt.advance(2000);
        ASSERT_TRUE(port.readAll().startsWith("/MRV5"));
        write(o);
        vt.advance(3000);
        EXPECT_TRUE(port.readAll().isEmpty());
        EXPECT_EQ(meter.badOptions(), ++refused);
    }
    // Without an option select the meter gives up and waits for a new sign-on.
    write("/?!\r\n");
    vt.advance(2000);
    port.readAll();
    vt.advance(10000);
    write(QByteArray("\x06"
                     "050\r\n"));
    vt.advance(3000);
    EXPECT_TRUE(port.readAll().isEmpty());
}

TEST_F(Peer, ADamagedCommandGetsANakAndANakGetsTheAnswerAgain)
{
    playConfigurator(300);
    enterProgrammingMode();
    writeCommand("R2", "0.9.1()", false);
    vt.advance(1000);
    EXPECT_EQ(port.readAll(), QByteArray("\x15"));
    EXPECT_EQ(meter.naksSent(), 1);
    writeCommand("R2", "0.9.1()");
    vt.advance(1000);
    const QByteArray answer = port.readAll();
    EXPECT_TRUE(answer.startsWith("\x02"
                                  "0.9.1(10:00:00)\x03"));
    write("\x15");
    vt.advance(1000);
    EXPECT_EQ(port.readAll(), answer);
    EXPECT_EQ(meter.naksReceived(), 1);
    // A break: the meter is back at 300 baud and takes nothing at 9600.
    write(QByteArray("\x01"
                     "B0\x03q"));
    vt.advance(100);
    EXPECT_EQ(meter.breaks(), 1);
    writeCommand("R1", "0.9.1()");
    vt.advance(1000);
    EXPECT_TRUE(port.readAll().isEmpty());
    EXPECT_GT(meter.wrongSpeedBytes(), 0);
}

TEST_F(Peer, UnknownRegistersAndCommandsAnswerAsTheMeterIsSet)
{
    playConfigurator(300);
    meter.setErrorText("(ERROR)");
    meter.setCommandHandler([](const QByteArray &code, const QByteArray &data) -> std::optional<QByteArray> {
        if (code == "R5" && data.startsWith("P.01("))
            return QByteArray("(26-03-16 10:00)(00000000)(15)(1)(1.5)(kW)\r\n(0.123)");
        return std::nullopt;
    });
    enterProgrammingMode();
    writeCommand("R1", "9.9.9()");
    vt.advance(1000);
    EXPECT_EQ(port.readAll(), QByteArray("\x02(ERROR)\x03") + char(sim::MeterSim::bcc("(ERROR)\x03")));
    writeCommand("R5", "P.01(;)");
    vt.advance(1000);
    EXPECT_TRUE(port.readAll().startsWith("\x02(26-03-16 10:00)"));
    writeCommand("X9", "()");
    vt.advance(1000);
    EXPECT_EQ(port.readAll(), QByteArray("\x15"));
}

TEST_F(Peer, TheFamiliesSignOnWithTheirOwnIdentities)
{
    using F = sim::MeterSim::Family;
    const struct
    {
        F family;
        const char *start;
    } cases[] = {{F::MakerOld, "/MRV5KMO-"},
                 {F::MakerObis, "/MRV5PELQ-"},
                 {F::Emh, "/EMH5LZQJ-"},
                 {F::Lgz, "/LGZ5ZMD"},
                 {F::Abb, "/ABB5"}};
    playConfigurator(300);
    for (const auto &k : cases) {
        meter.setFamily(k.family);
        write("/?!\r\n");
        vt.advance(2000);
        EXPECT_TRUE(port.readAll().startsWith(k.start)) << k.start;
        write(QByteArray("\x01"
                         "B0\x03q"));
        vt.advance(100);
    }
}

TEST_F(Peer, AWrongPasswordIsRefused)
{
    meter.setPassword("secret");
    c.setPassword("wrong");
    meter.setSeed(meter.handshake().staticSeed);
    c.setLZQJMode(lcmRRW);
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.errors, QList<int>{leSPasswordRejected});
    EXPECT_EQ(events.connects, 0);
}

} // namespace
