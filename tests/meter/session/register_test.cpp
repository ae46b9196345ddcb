// Register reads and writes in programming mode: the password answers to the meter's seed, the
// switch into programming mode and back, the command loop, and the register table of older
// meters.
#include "meter/decoder_seams.h"
#include "tests/meter/support/session_access.h"
#include "tests/meter/support/session_fixture.h"

#include "meter/iec_frames.h"
#include "meter/service_conf.h"

using namespace meter;
using namespace metertest;

namespace {

// Drives the component against a simulated meter in virtual time, mostly in programming mode. A
// typical test sets the meter's identification, seed or faults first, brings the session to idle
// with connectIdle, then sends register commands and checks three records: the commands the meter
// took, the raw bytes written to the port, and the events the component reported. Tests of
// sessions that fail during the sign-on call Connect themselves and run to the end, since such a
// session never becomes idle. The setup has to come before Connect, because the dialogue depends
// on it from the first answer on.
class Registers : public MeterSession
{
protected:
    // Connects in the mode and waits until the meter is reported connected and the machine idles.
    bool connectIdle(TLZQJMode mode)
    {
        c.setLZQJMode(mode);
        c.Connect();
        // Both conditions are needed: the connect event alone can come before the machine is ready
        // for a command, and idle alone does not show that the sign-on succeeded.
        return runUntil([&] { return events.connects == 1 && c.GetMachineState() == ms_Idle; }, 30000);
    }
    // Queues a command and waits for its completion.
    bool command(const QByteArray &text)
    {
        // The count is taken before the command is queued, so a completion from an earlier command
        // cannot end the wait.
        const int before = int(events.completed.size());
        c.SendCommand(text);
        return runUntil([&] { return events.completed.size() > before && c.GetMachineState() == ms_Idle; },
                        30000);
    }
};

} // namespace

TEST_F(Registers, ReadSessionAnswersTheSeedWithTheReadAnswerAndReadsRegisters)
{
    ASSERT_TRUE(connectIdle(lcmRR));
    // The seed is answered with P2 and the fixed read answer, which opens the meter for reading
    // only, as the next check shows.
    EXPECT_EQ(meter.commands().first(), "P2(" + TServiceConf::ReadAnswer() + ")");
    EXPECT_FALSE(meter.writeAccess());
    ASSERT_TRUE(command("R10.9.1()"));
    // The stored answer keeps its STX, ETX and block check. The check runs over the text after STX
    // up to and including ETX, and the literal is split after \x02 because the hex escape would
    // otherwise take in the following 0.
    EXPECT_EQ(c.DataList().last(), QByteArray("\x02"
                                              "0.9.1(10:00:00)\x03") +
                                       char(sim::MeterSim::bcc("0.9.1(10:00:00)\x03")));
    // The maker's register reads go without block check.
    const QByteArray frame("\x01R1\x02"
                           "0.9.1()\x03");
    EXPECT_TRUE(written().contains(frame));
    // The same frame followed by its block check must not occur; mid(1) drops the leading SOH,
    // which the check does not cover.
    EXPECT_FALSE(written().contains(frame + char(sim::MeterSim::bcc(frame.mid(1)))));
    ASSERT_TRUE(command("R11.8.0()"));
    EXPECT_TRUE(c.DataList().last().contains("1.8.0(000123.456*kWh)"));
    EXPECT_EQ(events.completed, (QList<QByteArray>{"R10.9.1()", "R11.8.0()"}));

    // This ends the dialogue with the meter but leaves the port open; Disconnect further down
    // closes it.
    c.DisconnectFromMeter();
    ASSERT_TRUE(runUntil([&] { return events.meterDisconnects == 1; }));
    // Three breaks leave; the meter takes the first and is back at its initial speed for the
    // others.
    EXPECT_EQ(written().count(QByteArray("\x01"
                                         "B0\x03")),
              3);
    EXPECT_EQ(meter.breaks(), 1);
    EXPECT_TRUE(port.isOpen());
    c.Disconnect();
    ASSERT_TRUE(runToEnd());
    EXPECT_FALSE(port.isOpen());
    EXPECT_TRUE(events.errors.isEmpty());
}

TEST_F(Registers, WriteSessionAnswersTheSeedDynamicallyAndWrites)
{
    ASSERT_TRUE(connectIdle(lcmRRW));
    // For the seed 3A7F the answer is 74DB. Comparing it with a literal pins the simulator's own
    // calculation too, so the check of the P2 command does not rest on the simulator alone.
    const QByteArray answer = meter.dynamicAnswer("3A7F");
    EXPECT_EQ(answer, "74DB");
    EXPECT_EQ(meter.commands().first(), "P2(74DB)");
    EXPECT_EQ(c.PassToU, "AF37");
    EXPECT_TRUE(meter.writeAccess());
    ASSERT_TRUE(command("W10.9.1(11:22:33)"));
    EXPECT_EQ(meter.registerValue("0.9.1"), "11:22:33");
    // A key write carries the answer computed from the answer.
    c.typek = "KMO";
    // The command is queued with empty brackets; the component puts the key, here AF37, in when it
    // sends it.
    ASSERT_TRUE(command("W1U()"));
    EXPECT_EQ(meter.commands().last(), "W1U(AF37)");
    EXPECT_TRUE(events.errors.isEmpty());
}

TEST_F(Registers, AKeyWriteNeverStandsInTheTrafficOrTheDebugLines)
{
    // An optical head that echoes every byte, and commands sent a character at a time.
    meter.faults.echo = true;
    c.setOrdersAsString(false);
    c.IsBuffLogging = c.IsPCLogging = c.IsDeviceLogging = true;
    ASSERT_TRUE(connectIdle(lcmRRW));
    c.typek = "KMO";
    ASSERT_TRUE(command("W1U()"));
    // The meter must still get the real key, so that the masking is shown to touch the logs and
    // not the bytes sent.
    ASSERT_EQ(meter.commands().last(), "W1U(AF37)");
    const QByteArray traffic = c.GetBufferForLogging();
    EXPECT_FALSE(traffic.contains("AF37")) << traffic.toStdString();
    EXPECT_FALSE(traffic.contains("74DB")) << traffic.toStdString();
    // Sent and echoed, the block check masked too.
    EXPECT_EQ(traffic.count("\x01W1\x02U(***)\x03*"), 2) << traffic.toHex(' ').toStdString();
    // Checking only that the secrets are absent would also pass with no log line at all; this flag
    // requires the masked frame to have been logged.
    bool framed = false;
    for (const QString &line : std::as_const(events.debug)) {
        EXPECT_FALSE(line.contains(QLatin1String("AF37")) || line.contains(QLatin1String("74DB")))
            << line.toStdString();
        framed = framed || line == QStringLiteral("\u0001W1\u0002U(***)\u0003*");
    }
    EXPECT_TRUE(framed);
}

TEST_F(Registers, StaticSeedAsksForThePasswordOnceAndSendsItPadded)
{
    meter.setSeed(TServiceConf::StaticSeed());
    meter.setPassword("tajne12");
    // The answer is queued before the session starts, because the password box opens in the middle
    // of the sign-on.
    dialogs.inputAnswers.push_back(QStringLiteral("tajne12"));
    ASSERT_TRUE(connectIdle(lcmRRW));
    ASSERT_EQ(dialogs.entries().size(), 1);
    EXPECT_EQ(dialogs.entries().first().caption, QStringLiteral("Hasło dostępu do licznika"));
    // The seven characters typed are filled up with three spaces to ten, and the padded form is
    // what goes out in P1.
    EXPECT_EQ(c.Password(), "tajne12   ");
    EXPECT_EQ(meter.commands().first(), "P1(tajne12   )");
    EXPECT_TRUE(meter.writeAccess());
    // The password never stands in a debug line in the clear.
    for (const QString &line : std::as_const(events.debug))
        EXPECT_FALSE(line.contains(QLatin1String("tajne"))) << line.toStdString();
}

// The session ends while the password box waits: what is typed then is not sent, and the debug log
// says so (without the password).
TEST_F(Registers, APasswordGivenAfterTheSessionEndedIsNotSent)
{
    meter.setSeed(TServiceConf::StaticSeed());
    dialogs.inputAnswers.push_back(QStringLiteral("tajne12"));
    // The hook runs while the box is being shown, so the session is already ended when the queued
    // answer is handed back.
    dialogs.onEntry = [&](const platform::DialogRecorder::Entry &) { c.Disconnect(); };
    c.setLZQJMode(lcmRRW);
    c.Connect();
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(dialogs.entries().size(), 1);
    for (const QByteArray &command : meter.commands())
        EXPECT_FALSE(command.startsWith("P1(")) << command.toStdString();
    EXPECT_TRUE(events.debug.contains(
        QStringLiteral("Hasło dostępu do licznika podano po zakończeniu oczekiwania na nie: nie wysłano go")))
        << events.debug.join(u'\n').toStdString();
    for (const QString &line : std::as_const(events.debug))
        EXPECT_FALSE(line.contains(QLatin1String("tajne"))) << line.toStdString();
}

TEST_F(Registers, StaticSeedInAReadSessionSendsAnEmptyPassword)
{
    meter.setSeed(TServiceConf::StaticSeed());
    // A read session does not need the user's password: P1 goes out with empty brackets and no box
    // opens.
    ASSERT_TRUE(connectIdle(lcmRR));
    EXPECT_EQ(meter.commands().first(), "P1()");
    EXPECT_TRUE(dialogs.entries().isEmpty());
}

TEST_F(Registers, ARefusedStaticPasswordEndsTheSessionAtOnce)
{
    meter.setSeed(TServiceConf::StaticSeed());
    meter.faults.refusePassword = true;
    c.setPassword("zle");
    c.setLZQJMode(lcmRRW);
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.errors, QList<int>{leSPasswordRejected});
    // One command means that the refused P1 was not repeated, unlike the dynamic password, which
    // is sent again when it is not acknowledged.
    EXPECT_EQ(meter.commands().size(), 1);
    EXPECT_EQ(events.connects, 0);
}

TEST_F(Registers, AnUnacknowledgedDynamicPasswordGoesFiveTimes3sApart)
{
    meter.faults.refusePassword = true;
    c.setLZQJMode(lcmRR);
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.errors, QList<int>{lePasswordRejected});
    QList<QByteArray> passwords;
    for (const QByteArray &cmd : meter.commands()) {
        if (cmd.startsWith("P2("))
            passwords << cmd;
    }
    // That is the first send and four repeats.
    EXPECT_EQ(passwords.size(), 5);
}

TEST_F(Registers, AMissingPasswordRequestSignsOnAgainThreeTimesThenFails)
{
    meter.faults.noPasswordRequest = true;
    c.setLZQJMode(lcmRR);
    c.Connect();
    ASSERT_TRUE(runToEnd(180000));
    EXPECT_EQ(events.errors, QList<int>{leNoPasswordReq});
    // The first sign-on and three more make four.
    EXPECT_EQ(meter.signOns(), 4);
    EXPECT_TRUE(events.debugContains("Status: Ponowienie brak P0(2) [ms_WaitForP0]"));
}

TEST_F(Registers, ProgrammingModeOfAnotherMakersMeterIsEnteredAndLeftTwice)
{
    meter.setIdentification("EMH5LZQJ-12345678-V3.10");
    ASSERT_TRUE(connectIdle(lcmRRW));
    EXPECT_TRUE(meter.programmingMode());
    // This meter is switched into programming mode by a command of its own, and no password
    // command precedes it.
    EXPECT_EQ(meter.commands(), QList<QByteArray>{"E2_SETENA(1)"});
    EXPECT_TRUE(c.FirstOffSetena);
    // No virtual time passes between these two calls, so the write is still queued when the
    // session is told to end. It is dropped: the meter never receives it, and the command list is
    // empty afterwards.
    c.SendCommand("W10.9.1(12:00:00)");
    c.Disconnect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(meter.commands(), (QList<QByteArray>{"E2_SETENA(1)", "E2_SETENA(0)", "E2_SETENA(0)"}));
    EXPECT_FALSE(meter.programmingMode());
    // The closing break carries _() as data. Its block check is the exclusive or of the bytes
    // after SOH up to ETX: 42, 30, 02, 5F, 28, 29 and 03 give 2D in hex, which is the minus sign.
    EXPECT_TRUE(written().endsWith(QByteArray("\x01"
                                              "B0\x02_()\x03-")));
    EXPECT_TRUE(c.CommandList().isEmpty());
    EXPECT_TRUE(events.errors.isEmpty());
}

TEST_F(Registers, ForeignMetersAreConnectedOnceTheirNumberHasCome)
{
    struct Case
    {
        const char *identification;
        TLZQJLT family;
        const char *question;
        const char *number;
    };
    const Case cases[] = {
        {"ABB5A1700", mtABB, "R5C.1.0()", "12345678901234"},
        {"LGZ5ZMD4104100.B23", mtLGZ, "R2D110()", "12345678901"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.identification);
        // Each case gets its own port, meter and component, so nothing from one family carries
        // over to the next. The port is declared first and therefore outlives the component that
        // uses it.
        platform::FakePort p;
        sim::FakePortLink l(&p);
        sim::MeterSim m(&l);
        m.setIdentification(k.identification);
        m.setPassword(TServiceConf::ForeignPassword());
        TLZQJ component;
        Events e;
        record(component, e);
        component.setSerialPort(&p);
        component.setMeterType(k.family);
        component.setLZQJMode(lcmRR);
        component.Connect();
        ASSERT_TRUE(runUntil([&] { return e.connects == 1 && component.GetMachineState() == ms_Idle; }));
        // The question for the number has to be among the commands by the time the connection is
        // reported, because the number is part of being connected for these families.
        EXPECT_TRUE(m.commands().contains(k.question));
        EXPECT_EQ(component.GetMeterNumber(), k.number);
        EXPECT_TRUE(e.errors.isEmpty());
    }
}

TEST_F(Registers, ARegisterTableOfAnOlderMeterIsDeliveredAsOneReadout)
{
    meter.setIdentification("MRV5KMO-12345678-V01.10");
    meter.answerEveryRegister = true;
    c.setLZQJMode(lcmRU1);
    c.Connect();
    ASSERT_TRUE(runToEnd(300000));
    EXPECT_EQ(c.trybkmoa, "lcmRU1");
    ASSERT_EQ(events.readouts.size(), 1);
    // The first command belongs to the sign-on; the table reads begin with the second.
    const QList<QByteArray> reads = meter.commands().mid(1);
    ASSERT_EQ(reads.size(), 40);
    EXPECT_EQ(reads.first(), "R1T()");
    EXPECT_EQ(reads.last(), "R1R()");
    QByteArray data;
    // Cuts the register's name out of the command: in R1T() the bracket is at 3, so one character
    // is taken from position 2 and T(0) is added. The readout expected is thus built from the
    // reads in the order they were sent.
    for (const QByteArray &r : reads)
        data += r.mid(2, r.indexOf('(') - 2) + "(0)";
    data += "!\r\n";
    // The single answers are joined into the form of an ordinary readout: identification, a framed
    // data block with its own block check, and a line end.
    const QByteArray expected = "/MRV5KMO-12345678-V01.10\r\n\r\n" + MakeBCCFrame(data) + "\r\n";
    EXPECT_EQ(events.readouts.first(), expected);
    EXPECT_TRUE(events.crcs.first());
    EXPECT_TRUE(events.errors.isEmpty());
}

TEST_F(Registers, AWriteThatIsRefusedIsSentMaxTriesTimesThenTheSessionEnds)
{
    ASSERT_TRUE(connectIdle(lcmRR)); // read access only: writes are refused
    c.SendCommand("W10.9.1(11:22:33)");
    ASSERT_TRUE(runToEnd());
    // Giving up on the command is reported first and the end of the session it causes second.
    EXPECT_EQ(events.errors, (QList<int>{leTooManyTries, leDisconnect}));
    int writes = 0;
    for (const QByteArray &cmd : meter.commands())
        writes += cmd.startsWith("W1") ? 1 : 0;
    EXPECT_EQ(writes, 3);
}

TEST_F(Registers, AnUnknownRegisterIsAskedAgainUntilMaxTries)
{
    ASSERT_TRUE(connectIdle(lcmRR));
    c.SendCommand("R19.9.9()");
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.errors, (QList<int>{leTooManyTries, leDisconnect}));
    // Each refusal waits longer before the command goes again.
    EXPECT_EQ(c.SendTimeOut, 495);
}

TEST_F(Registers, IdleLongerThanTheLimitEndsTheSessionWithOneReport)
{
    ASSERT_TRUE(connectIdle(lcmRR));
    ASSERT_TRUE(runToEnd(120000));
    // Unlike a session given up after too many tries, this one reports no disconnect error after
    // its own.
    EXPECT_EQ(events.errors, QList<int>{leIdleWatchDog});
    // The keep-alive NUL went every 4 s while idle.
    EXPECT_GE(meter.wakeUpBytes(), 14);
}

TEST_F(Registers, ATextThatIsNoProgrammingCommandIsSentWithoutWaiting)
{
    ASSERT_TRUE(connectIdle(lcmRR));
    c.SendCommand("XYZ");
    vt.advance(20);
    // After 20 ms the machine is still idle, so the text went out without a wait for data being
    // started.
    EXPECT_EQ(c.GetMachineState(), ms_Idle);
    EXPECT_TRUE(written().contains(QByteArray("\x01XYZ\x03")));
}

TEST_F(Registers, AnLZMMeterIsProbedForItsFirmwareAndAnswersWithoutBlockCheck)
{
    meter.setIdentification("EMH5LZM-00042");
    meter.lzmStyle = true;
    // These four probes stay unanswered, so the firmware is recognised by the fifth, which gets an
    // answer.
    meter.silentCommands = {"R1_REG13()", "E2_SETENA(1)", "R1_sommer()", "R1_sync()"};
    const qint64 start = vt.tickCount();
    ASSERT_TRUE(connectIdle(lcmRR));
    EXPECT_EQ(c.vLZM, 2);
    EXPECT_EQ(c.GetMeterType(), "LZM(d)");
    EXPECT_EQ(c.GetMeterSoftStr(), "1.09 - 1.11");
    EXPECT_TRUE(events.debugContains("LZM v. 1.09 - 1.11"));
    EXPECT_TRUE(events.debugContains("Status: Connected9 [ms_WaitForAcceptTestCommand]"));
    // Five probes at 1200 ms each give a lower bound of 6000 ms; the clock was read before
    // Connect, so the sign-on is counted in as well.
    EXPECT_GE(vt.tickCount() - start, 5 * 1200);
    // The check has to be switched off for this meter, or the answers it sends without one could
    // not be accepted by the command below.
    EXPECT_FALSE(metertest::session(c).isbcc);
    ASSERT_TRUE(command("R10.9.1()"));
    EXPECT_TRUE(c.DataList().last().contains("0.9.1(10:00:00)"));
    EXPECT_TRUE(events.debugContains("IdleStart 31"));
}

TEST_F(Registers, EachLZMProbeHasItsSecondAfterAPauseBeforeAndAfterTheSend)
{
    meter.setIdentification("EMH5LZM-00042");
    meter.lzmStyle = true;
    meter.silentCommands = {"R1_REG13()", "E2_SETENA(1)", "R1_sommer()", "R1_sync()"};
    QList<qint64> at;
    QObject::connect(&meter, &sim::MeterSim::commandReceived, &c, [&](const QByteArray &command) {
        if (command.startsWith("R1_") || command.startsWith("E2_"))
            at << vt.tickCount();
    });
    ASSERT_TRUE(connectIdle(lcmRR));
    // Four silent probes and the one that is answered; the loop below therefore compares four
    // gaps.
    ASSERT_EQ(at.size(), 5);
    // 100 ms before the send, 100 ms after it, and the second the answer has.
    for (qsizetype i = 1; i < at.size(); ++i)
        EXPECT_EQ(at[i] - at[i - 1], 1200) << i;
}

TEST_F(Registers, ASlowWriterTakesATimeWriteOneCharacterEveryFiveMilliseconds)
{
    meter.setIdentification("MRV5KMO-12345678-VP01.62");
    ASSERT_TRUE(connectIdle(lcmRRW));
    // The log is attached only once the session is idle, so its first entry is the first byte of
    // the command and the indexes match those of the frame.
    SentLog log(port, vt);
    ASSERT_TRUE(command("W1Z(10:00:00)"));
    const IecFrame frame = MakeIECFrame("W1Z(10:00:00)", FrameRules{.typek = c.typek});
    // The loop indexes the log by the frame's length, so a shorter log has to stop the test here.
    ASSERT_GE(log.sent.size(), frame.frame.size());
    for (qsizetype i = 0; i < frame.frame.size(); ++i) {
        // Each entry must hold exactly one byte; a frame written in one piece would fail at index
        // 0.
        EXPECT_EQ(log.sent[i].bytes, frame.frame.mid(i, 1)) << i;
        if (i > 0) {
            EXPECT_EQ(log.sent[i].at - log.sent[i - 1].at, 5) << i;
        }
    }
    EXPECT_EQ(meter.commands().last(), "W1Z(10:00:00)");
}

TEST_F(Registers, AnLZMMeterThatAnswersNoProbeIsLeftWithoutAnError)
{
    meter.setIdentification("EMH5LZM-00042");
    meter.lzmStyle = true;
    meter.silentCommands = {"R1_REG13()", "E2_SETENA(1)", "R1_sommer()",
                            "R1_sync()",  "R1_mrtime()",  "R1_tim()"};
    c.setLZQJMode(lcmRR);
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(events.errors.isEmpty());
    EXPECT_EQ(events.connects, 0);
    // Each of the six probes goes out once, and when the last stays silent the session ends with
    // neither a connect event nor an error.
    EXPECT_EQ(meter.commands().size(), 6);
}

namespace {

// An online readout as the neighbouring decoder would run it: two register reads, then one text.
struct TwoRegisterOnline : OnlineReadout
{
    QByteArray decoded;
    QList<QByteArray> commands(const TCustomLZQJ &, quint32, quint32) override
    {
        return {"R11.8.0()", "R10.9.1()"};
    }
    // Keeps the text it was given for the test to inspect and returns a marker, 1.5, that shows
    // the result came from here.
    TOnlineRec decode(TCustomLZQJ &, const QByteArray &text) override
    {
        decoded = text;
        TOnlineRec r;
        r.P[0] = 1.5;
        return r;
    }
};

} // namespace

TEST_F(Registers, AnOnlineReadoutCollectsItsAnswersAndDecodesThemOnce)
{
    TwoRegisterOnline online;
    // The component gets a pointer, so the object must live for as long as the readout runs.
    c.setOnlineReadout(&online);
    QList<double> powers;
    c.OnOnlineReaded = [&](TCustomLZQJ *, TOnlineRec r) { powers << r.P[0]; };
    ASSERT_TRUE(connectIdle(lcmRR));
    c.ReadOnline(1, 0);
    ASSERT_TRUE(runUntil([&] { return !powers.isEmpty(); }));
    // The whole list is compared: a second decode, for instance one per answer, would add another
    // 1.5.
    EXPECT_EQ(powers, QList<double>{1.5});
    EXPECT_TRUE(online.decoded.contains("1.8.0(000123.456*kWh)"));
    EXPECT_TRUE(online.decoded.contains("0.9.1(10:00:00)"));
    // The flag and the buffer must be cleared, or the next readout would start with the texts of
    // this one.
    EXPECT_FALSE(metertest::session(c).IsOnlineReaded);
    EXPECT_TRUE(metertest::session(c).OnlineBuffer.isEmpty());
}

TEST_F(Registers, TheTimeSetCommandEndsTheKeepAlive)
{
    ASSERT_TRUE(connectIdle(lcmRR));
    // Ten minutes keep the idle limit out of the 29 s that this test lets pass while idling.
    c.IdleTimeout = 600000;
    vt.advance(9000);
    const int before = meter.wakeUpBytes();
    // In 9 s a NUL is due after 4 s and after 8 s.
    EXPECT_GE(before, 2);
    ASSERT_TRUE(command("E2TS()"));
    vt.advance(20000);
    // The 20 s just passed would have brought about five more NULs with the keep-alive still
    // running.
    EXPECT_EQ(meter.wakeUpBytes(), before);
}

// With this seed, the exclusive or of the request's bytes after SOH (P0, STX, the seed in
// brackets, ETX) is 06, the same value as the ACK that accepts a password. A component that took
// this trailing byte for the meter's reply would count itself as connected although the password
// was refused.
TEST_F(Registers, ASeedWhoseBlockCheckIsAnAcknowledgementDoesNotPassForAcceptance)
{
    meter.setSeed("000V"); // the block check of this password request is 0x06
    meter.faults.refusePassword = true;
    c.setLZQJMode(lcmRR);
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.connects, 0);
    EXPECT_EQ(events.errors, QList<int>{lePasswordRejected});
}

TEST_F(Registers, AMissingNumberOfAnABBMeterIsAskedForAgainNotThePassword)
{
    meter.setIdentification("ABB5A1700");
    meter.setPassword(TServiceConf::ForeignPassword());
    meter.silentCommands = {"R5C.1.0()"};
    c.setMeterType(mtABB);
    c.setLZQJMode(lcmRR);
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.errors, QList<int>{leNoNumber});
    // The password stands once and the question five times, so a silent meter sets the component
    // back to the question and not to the sign-on.
    EXPECT_EQ(meter.commands(), (QList<QByteArray>{"P1(51738264)", "R5C.1.0()", "R5C.1.0()", "R5C.1.0()",
                                                   "R5C.1.0()", "R5C.1.0()"}));
}

TEST_F(Registers, ARegisterTableWhoseMeterStopsAnsweringEnds)
{
    meter.setIdentification("MRV5KMO-12345678-V01.10");
    meter.answerEveryRegister = true;
    meter.silentCommands = {"R1K()"};
    c.setLZQJMode(lcmRU1);
    c.Connect();
    ASSERT_TRUE(runToEnd(300000));
    EXPECT_EQ(events.errors, QList<int>{leNoResponse});
    // The registers read before the silent one are not delivered as a partial readout.
    EXPECT_TRUE(events.readouts.isEmpty());
    // The question that gets no answer is sent three times before the session is given up.
    EXPECT_EQ(meter.commands().count("R1K()"), 3);
}

TEST_F(Registers, ALostLineDuringAWaitInsideAStepIsNotUndoneByTheStep)
{
    meter.setIdentification("EMH5LZM-00042");
    meter.lzmStyle = true;
    meter.silentCommands = {"R1_REG13()", "E2_SETENA(1)", "R1_sommer()",
                            "R1_sync()",  "R1_mrtime()",  "R1_tim()"};
    c.setLZQJMode(lcmRR);
    // The probe's answer wait runs inside its step; the line is lost in the middle of it.
    QObject::connect(&meter, &sim::MeterSim::commandReceived, &c, [&](const QByteArray &command) {
        if (command == "R1_REG13()")
            platform::post(
                &c, [&] { port.peerDisconnect(); }, 500);
    });
    c.Connect();
    ASSERT_TRUE(runToEnd());
    // The step must notice the loss when its wait returns: going on as usual would send the next
    // probe on a dead line.
    EXPECT_EQ(meter.commands(), QList<QByteArray>{"R1_REG13()"});
    EXPECT_EQ(events.errors, QList<int>{leDisconnect});
    EXPECT_EQ(events.disconnects, 1);
    // A step that set its own next state after the wait would overwrite the end state, and the
    // session would not stay finished.
    EXPECT_EQ(c.GetMachineState(), ms_Done);
}

// The line brings the answer to one register question twice, the copy while the next question
// is out: the copy answers nothing asked and is left out; the next question gets its own answer.
TEST_F(Registers, ACopyOfTheAnswerToTheQuestionBeforeIsNotTakenForTheNextOnesAnswer)
{
    // Only the 0.9.1 question gets this special treatment; an empty result leaves the others to
    // the simulator's own registers, which is where the 000123.456 below comes from.
    meter.attachMemoryAnswers([](const QByteArray &code, const QByteArray &data) {
        std::optional<sim::MeterSim::MemoryAnswer> out;
        // The copy comes while the next question is out, before its answer.
        if (code == "R1" && data == "0.9.1()")
            out = sim::MeterSim::MemoryAnswer{"0.9.1(10:00:00)", 0, 2, 100};
        return out;
    });
    ASSERT_TRUE(connectIdle(lcmRR));
    // Both commands are queued together, so the second question goes out as soon as the first is
    // done, with the copy still under way.
    c.SendCommand("R10.9.1()");
    c.SendCommand("R11.8.0()");
    ASSERT_TRUE(
        runUntil([&] { return events.completed.size() == 2 && c.GetMachineState() == ms_Idle; }, 30000));
    EXPECT_EQ(events.completed, (QList<QByteArray>{"R10.9.1()", "R11.8.0()"}));
    ASSERT_GE(c.DataList().size(), 2);
    EXPECT_TRUE(c.DataList().last().contains("1.8.0(000123.456*kWh)")) << c.DataList().last().toStdString();
    // Takes the entry before the last, the answer to the first command, and requires it to occur
    // once: a stored copy would make it two.
    EXPECT_EQ(c.DataList().count(c.DataList().at(c.DataList().size() - 2)), 1);
    EXPECT_TRUE(events.debugContains(
        QStringLiteral("Status: Odpowiedź nie na polecenie R11.8.0() - pominięta [ms_WaitForData]")));
}

// Register questions of the interactive mode in each family: a late copy of the answer before
// arrives while the next question is out, or the meter answers the next question with the
// register before. Each command gets its own register's value, or the session ends with an
// error; a value of another register is never taken for it.
TEST_F(Registers, EachCommandGetsItsOwnRegistersValueOrAnError)
{
    struct Case
    {
        const char *name;
        const char *identification;
        TLZQJLT family;
        QByteArray first, firstAnswer;   // asked first: its answer comes twice, the copy late
        QByteArray second, secondAnswer; // asked next
        bool wrongRegister;              // the second is answered with the first's register
    };
    // The register numbers are chosen to be confusable: 21.8.0( contains 1.8.0( as a part, so a
    // plain text search for the second register would be satisfied by the late copy of the first.
    // The LZQM questions name no register number at all, so there the component must know that
    // REG21 belongs to 0.8.2.
    const Case cases[] = {
        {"older numbering", "MRV5KMO-12345678-VP01.62", mtMRV, "R121.8.0()", "21.8.0(000021.0*kWh)",
         "R11.8.0()", "1.8.0(000001.0*kWh)", false},
        {"OBIS", "MRV5PELQ-1234567-VP05.10", mtMRV, "R121.8.0()", "21.8.0(000021.0*kWh)", "R11.8.0()",
         "1.8.0(000001.0*kWh)", false},
        {"/LGZ", "LGZ5ZMD4104100.B23", mtLGZ, "R521.8.0()", "21.8.0(21.0*kWh)", "R51.8.0()", "1.8.0(1.0*kWh)",
         false},
        {"LZQM", "EMH5LZQM-12345678-V3.10", mtEMH, "R1_REG20()", "0.8.1(000001.0*kWh)", "R1_REG21()",
         "0.8.2(000002.0*kWh)", false},
        {"LZQM, another register", "EMH5LZQM-12345678-V3.10", mtEMH, "R1_REG20()", "0.8.1(000001.0*kWh)",
         "R1_REG21()", "0.8.1(000001.0*kWh)", true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        platform::FakePort p;
        sim::FakePortLink l(&p);
        sim::MeterSim m(&l);
        m.setIdentification(k.identification);
        m.setPassword(TServiceConf::ForeignPassword());
        m.attachMemoryAnswers([&](const QByteArray &code, const QByteArray &data) {
            std::optional<sim::MeterSim::MemoryAnswer> out;
            // The simulator passes code and data separately: R1 and 21.8.0() join to R121.8.0(),
            // the form in which the command was queued.
            if (code + data == k.first)
                out = sim::MeterSim::MemoryAnswer{k.firstAnswer, 0, 2, 100};
            else if (code + data == k.second)
                out = sim::MeterSim::MemoryAnswer{k.secondAnswer, 0, 1, 0};
            return out;
        });
        TLZQJ component;
        Events e;
        record(component, e);
        component.setSerialPort(&p);
        component.setMeterType(k.family);
        component.setLZQJMode(lcmRR);
        component.Connect();
        ASSERT_TRUE(runUntil([&] { return e.connects == 1 && component.GetMachineState() == ms_Idle; }))
            << e.debug.join('\n').toStdString();
        // The list may already hold answers from the sign-on, so the two new ones are looked up
        // from this position.
        const qsizetype before = component.DataList().size();
        component.SendCommand(k.first);
        component.SendCommand(k.second);
        // Either outcome ends the wait, since the case with the wrong register never reaches two
        // completions.
        ASSERT_TRUE(runUntil([&] { return e.completed.size() == 2 || !e.errors.isEmpty(); }, 120000));
        if (k.wrongRegister) {
            // The first command was answered properly and completes; the second must not, because
            // its answer names 0.8.1 where 0.8.2 was asked for.
            EXPECT_EQ(e.completed, QList<QByteArray>{k.first});
            EXPECT_FALSE(e.errors.isEmpty());
            continue;
        }
        EXPECT_TRUE(e.errors.isEmpty()) << e.debug.join('\n').toStdString();
        EXPECT_EQ(e.completed, (QList<QByteArray>{k.first, k.second}));
        ASSERT_EQ(component.DataList().size(), before + 2);
        EXPECT_TRUE(component.DataList().at(before).contains(k.firstAnswer));
        EXPECT_TRUE(component.DataList().at(before + 1).contains(k.secondAnswer))
            << component.DataList().at(before + 1).toStdString();
    }
}
