// The dial-up modem in front of the meter, the communication unit WQT behind the modem, and the
// IrDA head detection at the start of a session.
#include "tests/meter/support/links_fixture.h"
#include "tests/meter/support/session_access.h"

#include "meter/irda.h"
#include "meter/lzqj_errors.h"
#include "sim/modem/irda_head_sim.h"

using namespace meter;
using namespace metertest;

TEST_F(ModemLink, DialsTheModemAndReadsTheMeterBehindIt)
{
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(events.errors.isEmpty()) << events.errors.first();
    EXPECT_EQ(events.order,
              (QStringList{"modemConnect", "connect", "readed", "meterDisconnect", "disconnect"}));
    ASSERT_EQ(events.readouts.size(), 1);
    EXPECT_TRUE(events.readouts.first().contains(meter.readoutBlock()));
    EXPECT_TRUE(events.crcs.first());
    // Factory settings, on hook, the initialisation string (empty: "AT", and kept), the dial.
    ASSERT_GE(modem.commands().size(), 4);
    EXPECT_EQ(modem.commands().mid(0, 4), (QList<QByteArray>{"AT&F", "ATH", "AT", "ATDT0221234567"}));
    EXPECT_EQ(c.ModemInitString(), QByteArray("AT"));
    EXPECT_EQ(c.MaxTries(), 10);
    EXPECT_TRUE(events.debugContains("IdleStart 4"));
    // The end: "+" three times, "ATH" twice, the port closed (the modem hangs up with DTR).
    EXPECT_EQ(writesOf("+"), 3);
    EXPECT_EQ(writesOf("ATH\r\n"), 3); // once at the start, twice at the end
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(modem.online());
    EXPECT_EQ(modem.hangUps(), 1);
}

TEST_F(ModemLink, TheHangUpKeepsItsPauses)
{
    c.Connect();
    QList<qint64> plusAt;
    qint64 athAt = 0;
    port.onPeerReceive = [&, previous = port.onPeerReceive](const QByteArray &b) {
        if (b == "+")
            plusAt << vt.tickCount();
        if (b == "ATH\r\n" && plusAt.size() == 3 && athAt == 0)
            athAt = vt.tickCount();
        previous(b);
    };
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(plusAt.size(), 3);
    EXPECT_NEAR(plusAt[1] - plusAt[0], 200, 5);
    EXPECT_NEAR(plusAt[2] - plusAt[1], 200, 5);
    EXPECT_NEAR(athAt - plusAt[2], 3000, 5);
}

TEST_F(ModemLink, EscapeWithGuardTimeReturnsTheModemToCommandMode)
{
    // The modem's own escape needs a silence before "+++"; the engine's hang-up leaves 300 ms,
    // so a modem with a short guard time answers "OK" and then hangs up on "ATH".
    modem.guardTimeMs = 250;
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(modem.escapes(), 1);
    EXPECT_EQ(modem.hangUps(), 1);
    EXPECT_TRUE(modem.commands().contains("ATH"));
}

struct DialCase
{
    const char *what;
    sim::HayesModemSim::Dial outcome;
    bool busyThenNoCarrier;
    int code;
};

TEST_F(ModemLink, DialAnswersGiveTheirCodes)
{
    const DialCase cases[] = {
        {"busy", sim::HayesModemSim::Dial::Busy, false, leIsBusy},
        {"busy, then no carrier in the same block", sim::HayesModemSim::Dial::Busy, true, leIsBusy},
        {"no carrier", sim::HayesModemSim::Dial::NoCarrier, false, leIsNoCarrier},
        {"no dial tone", sim::HayesModemSim::Dial::NoDialTone, false, leIsNoDialTone},
        {"no answer: the 70 s wait ends", sim::HayesModemSim::Dial::NoAnswer, false, leModemConnectingError},
    };
    for (const DialCase &k : cases) {
        SCOPED_TRACE(k.what);
        events = Events();
        modem.dialOutcome = k.outcome;
        modem.busyThenNoCarrier = k.busyThenNoCarrier;
        const qint64 start = vt.tickCount();
        c.Connect();
        ASSERT_TRUE(runToEnd());
        EXPECT_EQ(events.errors, QList<int>{k.code});
        EXPECT_TRUE(events.debugContains("Status: Brak połączenia z drugim modemem [ms_ConnectByModem]"));
        EXPECT_EQ(events.modemConnects, 0);
        EXPECT_EQ(events.disconnects, 1);
        if (k.outcome == sim::HayesModemSim::Dial::NoAnswer) {
            EXPECT_GE(vt.tickCount() - start, 70000);
        }
    }
}

TEST_F(ModemLink, ASilentModemGetsConnectTriesPlusOneSequences)
{
    modem.silent = true;
    c.setConnectTries(3);
    const qint64 start = vt.tickCount();
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.errors, QList<int>{leModemInitError});
    EXPECT_EQ(modem.commands().count("AT&F"), 4);
    EXPECT_EQ(count("Status: Nie ma Inicjalizacji z modemu [ms_InitModem]"), 4);
    EXPECT_EQ(count("Status: Modem is Dead [ms_InitModem]"), 1);
    // About 6 s each: 500 + 500 + 1500 + 1500 + 2000 ms.
    EXPECT_GE(vt.tickCount() - start, 4 * 6000);
    EXPECT_LT(vt.tickCount() - start, 4 * 6000 + 15000);
}

TEST_F(ModemLink, EachInitialisationCommandWaitsForItsOKOrItsTime)
{
    // When each command left: ms from the reopening of the port (the modem's reset by DTR), and
    // since the last byte received.
    qint64 opened = 0;
    port.onPeerOpened = [&, previous = port.onPeerOpened] {
        opened = vt.tickCount();
        if (previous)
            previous();
    };
    SentLog log(port, vt);
    const auto commands = [&] {
        QList<SentLog::Sent> out;
        for (const SentLog::Sent &s : std::as_const(log.sent))
            if (out.size() < 3 && s.bytes.startsWith("AT") && !s.bytes.startsWith("ATD"))
                out << SentLog::Sent{s.bytes, s.at - opened, s.afterReceived};
        return out;
    };
    c.setConnectTries(0);

    // A silent modem: DTR low 500 ms, then each command its whole time (1500 ms for AT&F and
    // for ATH).
    modem.silent = true;
    c.Connect();
    ASSERT_TRUE(runToEnd());
    QList<qint64> at;
    for (const SentLog::Sent &s : commands())
        at << s.at;
    EXPECT_EQ(at, (QList<qint64>{500, 2000, 3500}));

    // A modem that answers: each command once the OK to the one before is in.
    events = Events();
    log.sent.clear();
    modem.silent = false;
    c.Connect();
    ASSERT_TRUE(runToEnd());
    const QList<SentLog::Sent> sent = commands();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].at, 500);
    for (int i = 1; i < 3; ++i) {
        EXPECT_LT(sent[i].at - sent[i - 1].at, 30) << i;
        EXPECT_LE(sent[i].afterReceived, 20) << i;
    }
}

TEST_F(ModemLink, HandDiallingAsksTheTechnician)
{
    c.setModemDialNumber("przez Centrala 12");
    dialogs.messageAnswers = {platform::mrAbort};
    c.Connect();
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(dialogs.entries().size(), 1);
    EXPECT_TRUE(dialogs.entries().first().text.startsWith(
        QStringLiteral("Proszę ręcznie wybrać numer dostępowy do przystawki komunikacyjnej.\r\n")));
    // A reflex key goes on with the readout: only "Abort" breaks it off.
    EXPECT_EQ(dialogs.entries().first().defaultButton, platform::mbOK);
    EXPECT_TRUE(events.errors.isEmpty()); // abandoned without an error
    EXPECT_TRUE(modem.lastDialled().isEmpty());

    dialogs.messageAnswers = {platform::mrOk};
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(modem.commands().contains("ATD"));
    EXPECT_EQ(events.readouts.size(), 1);
}

TEST_F(ModemLink, ACarrierLostDuringTheReadoutEndsTheSessionOnce)
{
    meter.silent = true; // the meter stops answering; the far modem then drops the carrier
    hangUpAfterMeter = false;
    c.Connect();
    ASSERT_TRUE(vt.runUntil([&] { return events.modemConnects == 1; }, 60000));
    vt.advance(2000);
    modem.dropCarrier();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.errors, QList<int>{leIsNoCarrier});
    EXPECT_EQ(count("Status: Got NO CARRIER [ApdComPortTriggerAvail]"), 1);
    EXPECT_EQ(count("*** KONIEC ***"), 1);
    EXPECT_EQ(events.disconnects, 1);
    EXPECT_FALSE(port.isOpen());
}

TEST_F(ModemLink, ANoCarrierDuringTheHangUpDoesNotStartTheEndAgain)
{
    c.Connect();
    // As soon as the hang-up begins, the far end drops the carrier too.
    bool dropped = false;
    port.onPeerReceive = [&, previous = port.onPeerReceive](const QByteArray &b) {
        previous(b);
        if (b == "+" && !dropped) {
            dropped = true;
            modem.dropCarrier();
        }
    };
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(dropped);
    EXPECT_TRUE(events.errors.isEmpty());
    EXPECT_EQ(count("*** KONIEC ***"), 2); // the meter's end and the link's end, no more
    EXPECT_EQ(events.disconnects, 1);
}

// ----------------------------------------------------------------------------------------------
// The communication unit WQT

class WqtLink : public ModemLink
{
protected:
    WqtLink()
    {
        modem.setBehind(&unit);
        c.setWQTTransmission(true);
        c.setWQTPassword("1234");
        c.setWQTWaitDelay(10000);
    }
    sim::WqtUnitSim unit{&meter};
};

TEST_F(WqtLink, LogsOnWithThePasswordAndReadsTheMeter)
{
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(events.errors.isEmpty());
    EXPECT_EQ(unit.passwordsTried(), QList<QByteArray>{"1234"});
    EXPECT_TRUE(events.debugContains("Status: Chcemy hasełka! No to masz [ms_WaitForWQT]"));
    EXPECT_TRUE(events.debugContains("Status: WQT Says READY [ms_WaitForWQTLogging]"));
    EXPECT_TRUE(events.debugContains("IdleStart 6"));
    EXPECT_TRUE(metertest::session(c).IsWQT210);
    EXPECT_EQ(events.readouts.size(), 1);
    // The unit is logged off twice before the modem is hung up.
    EXPECT_EQ(writesOf(QByteArray("\x01"
                                  "0100K\x04")),
              2);
    EXPECT_EQ(unit.logOffs(), 2);
    EXPECT_FALSE(unit.loggedOn());
    // The password never reaches the debug lines.
    EXPECT_FALSE(events.debug.join('\n').contains("0100PI1234"));
}

TEST_F(WqtLink, AUnitWithoutPasswordIsReadyAtOnce)
{
    unit.password.clear();
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(events.debugContains("Status: WQT Says READY [ms_WaitForWQT]"));
    EXPECT_TRUE(unit.passwordsTried().isEmpty());
    EXPECT_EQ(events.readouts.size(), 1);
}

TEST_F(WqtLink, ThreeRefusalsGiveBadPassword)
{
    unit.refuseAlways = true;
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.errors, QList<int>{leWQTBadPassword});
    EXPECT_EQ(unit.passwordsTried().size(), 3);
    EXPECT_EQ(count("Status: Nie podobało się hasełko więc powtórka [ms_WaitForWQTLogging]"), 2);
    EXPECT_EQ(events.modemConnects, 0);
}

TEST_F(WqtLink, ASilentUnitIsReportedAfterItsWait)
{
    unit.silent = true;
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.errors, QList<int>{leWQTNotRespond});
    EXPECT_TRUE(events.debugContains("Error: leWQTNotRespond [ms_WaitForWQT]"));
}

TEST_F(WqtLink, APromptWithPasswordAndReadyMarkIsAPasswordPrompt)
{
    // "WQT ... HASLO>" holds both marks: the unit wants its password first, so the link is not
    // reported up before the log-on.
    unit.banner = "WQT v2.10 HASLO>";
    unit.password = "1234";
    QStringList order;
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(events.errors.isEmpty());
    EXPECT_EQ(events.modemConnects, 1);
    EXPECT_EQ(unit.passwordsTried().size(), 1);
    EXPECT_EQ(events.readouts.size(), 1);
}

// ----------------------------------------------------------------------------------------------
// The IrDA head

namespace {

struct IrdaPort
{
    platform::VirtualTime vt;
    platform::FakePort port;
};

platform::Port::LineSettings oddSettings()
{
    platform::Port::LineSettings s;
    s.baud = 4800;
    s.dataBits = 7;
    s.parity = 1;
    s.stopBits = 2;
    s.dtr = false;
    s.rts = false;
    return s;
}

} // namespace

TEST(Irda, AHeadIsFoundInTheFirstAttemptAndThePortIsLeftAsItWas)
{
    IrdaPort p;
    p.port.setLineSettings(oddSettings());
    sim::IrdaHeadSim head(&p.port, true);
    TIRDA irda;
    irda.setComPort(&p.port);
    QStringList lines;
    irda.onLog = [&](const QString &l) { lines << l; };
    const qint64 start = p.vt.tickCount();
    qint64 doneAt = 0;
    irda.onDetected = [&](bool) { doneAt = p.vt.tickCount(); };
    irda.CheckIRDA();
    // The call returns at once; the result comes when the pulses are over.
    EXPECT_TRUE(irda.detecting());
    EXPECT_FALSE(irda.Exists());
    ASSERT_TRUE(p.vt.runUntil([&] { return !irda.detecting(); }, 10000));
    EXPECT_TRUE(irda.Exists());
    EXPECT_EQ(lines, (QStringList{"B1", "B2", "IRDA: Exists"}));
    EXPECT_EQ(doneAt - start, 1060);
    EXPECT_EQ(head.probes(), 2);
    EXPECT_EQ(irda.irdaSpeed(), 4800);
    EXPECT_EQ(p.port.lineSettings(), oddSettings());
    EXPECT_FALSE(p.port.isOpen());
    // The probe bytes went out at 9600 8N1.
    EXPECT_EQ(p.port.written(), QByteArray("\x36\x96", 2));

    // Another port, or another number, and the result is gone until the next detection.
    irda.setComNumber(3);
    EXPECT_FALSE(irda.Exists());
    irda.setExists(true);
    ASSERT_TRUE(p.vt.runUntil([&] { return !irda.detecting(); }, 10000));
    EXPECT_TRUE(irda.Exists());
    platform::FakePort other;
    irda.setComPort(&other);
    EXPECT_FALSE(irda.Exists());
}

TEST(Irda, NoHeadMeansMaxTriesAttemptsWithThePortClosedBetween)
{
    IrdaPort p;
    p.port.setLineSettings(oddSettings());
    ASSERT_TRUE(p.port.open());
    sim::IrdaHeadSim head(&p.port, false);
    TIRDA irda;
    irda.setComPort(&p.port);
    irda.setMaxTries(3);
    QStringList lines;
    irda.onLog = [&](const QString &l) { lines << l; };
    const qint64 start = p.vt.tickCount();
    qint64 doneAt = 0;
    irda.onDetected = [&](bool) { doneAt = p.vt.tickCount(); };
    irda.CheckIRDA();
    ASSERT_TRUE(p.vt.runUntil([&] { return !irda.detecting(); }, 10000));
    EXPECT_FALSE(irda.Exists());
    EXPECT_EQ(lines.count("IRDA: Not found !!!"), 3);
    EXPECT_EQ(lines.count("NOT B1"), 3);
    EXPECT_EQ(doneAt - start, 3 * 1060);
    EXPECT_EQ(head.probes(), 6);
    EXPECT_EQ(p.port.lineSettings(), oddSettings());
    EXPECT_TRUE(p.port.isOpen()); // it was open before
    EXPECT_EQ(p.port.openCount(), 1 + 3);
}

TEST(Irda, ACtsThatStaysOnIsNoHead)
{
    IrdaPort p;
    p.port.setPeerClearToSend(true);
    TIRDA irda;
    irda.setComPort(&p.port);
    irda.setMaxTries(1);
    QStringList lines;
    irda.onLog = [&](const QString &l) { lines << l; };
    irda.CheckIRDA();
    ASSERT_TRUE(p.vt.runUntil([&] { return !irda.detecting(); }, 10000));
    EXPECT_FALSE(irda.Exists());
    EXPECT_EQ(lines, (QStringList{"B1", "NOT B2", "IRDA: Not found !!!"}));
}

TEST(Irda, TheSessionStartsOnlyWithAHead)
{
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present);
        platform::VirtualTime vt;
        platform::FakePort port;
        sim::FakePortLink link(&port);
        sim::MiniIecMeter m;
        sim::BehindOnLink onLine(&link, &m);
        sim::IrdaHeadSim head(&port, present);
        TLZQJ c;
        Events e;
        record(c, e);
        c.setSerialPort(&port);
        c.setWithIrda(true);
        c.setLZQJMode(lcmFR);
        c.Connect();
        ASSERT_TRUE(vt.runUntil([&] { return !c.MainTimer()->isEnabled(); }, 120000));
        if (present) {
            EXPECT_TRUE(e.debugContains("Status: Irda zainicjalizowana [msInit]"));
            EXPECT_TRUE(e.errors.isEmpty());
            EXPECT_EQ(e.readouts.size(), 1);
        } else {
            EXPECT_EQ(e.errors, QList<int>{leNoIrda});
            EXPECT_TRUE(e.debugContains("Status: Brak IrDY [msInit]"));
            EXPECT_EQ(m.signOns(), 0);
        }
    }
}

// The session waits for the detection without waiting inside a step: a stop meanwhile ends the
// session at once and the detection with it, and a component gone meanwhile leaves nothing
// running on the port.
TEST(Irda, AStopOrTheComponentsEndDuringTheDetectionEndsIt)
{
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy);
        platform::VirtualTime vt;
        platform::FakePort port;
        sim::IrdaHeadSim head(&port, false);
        auto c = std::make_unique<TLZQJ>();
        Events e;
        record(*c, e);
        c->setSerialPort(&port);
        c->setWithIrda(true);
        c->setLZQJMode(lcmFR);
        c->Connect();
        vt.advance(500); // in the middle of the first attempt
        ASSERT_EQ(head.probes(), 1);
        if (destroy) {
            c.reset();
        } else {
            c->Disconnect();
            ASSERT_TRUE(vt.runUntil([&] { return !c->MainTimer()->isEnabled(); }, 10000));
            EXPECT_TRUE(e.errors.isEmpty());
            EXPECT_FALSE(e.debugContains("Status: Brak IrDY [msInit]"));
            EXPECT_FALSE(port.isOpen());
        }
        vt.advance(5000);
        EXPECT_EQ(head.probes(), 1);
    }
}
