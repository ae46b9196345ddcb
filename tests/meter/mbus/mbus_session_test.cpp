// The M-Bus session against the simulated M-Bus meter in virtual time: the readout in several
// telegrams, the link faults, the commands and the broadcasts.
#include "meter/iec_frames.h"
#include "meter/receive_parser.h"
#include "tests/meter/support/session_access.h"
#include "tests/meter/support/session_fixture.h"

#include "meter/lzqj_errors.h"
#include "sim/mbus/mbus_sim.h"

using namespace meter;
using namespace metertest;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

class MBusSession : public ::testing::Test
{
protected:
    MBusSession()
    {
        c.setSerialPort(&port);
        record(c, events);
        c.OnOnlineReaded = [this](TCustomLZQJ *, TOnlineRec) { ++onlineRecords; };
        c.OnOnMeterReading = [this](TCustomLZQJ *, int counter, int limit) {
            progress << qMakePair(counter, limit);
        };
        c.setWithMBus(true);
        c.setDefaultSpeeds(false);
        c.setComSpeed(2400);
        c.setMBusAddr(atBasic);
        c.setMBusNo("1");
        c.setLZQJMode(lcmRU1);
        link.setBaud(2400);
    }

    bool runToEnd(qint64 ms = 120000)
    {
        return vt.runUntil([&] { return !c.MainTimer()->isEnabled(); }, ms);
    }
    bool runUntilState(int state, qint64 ms = 60000)
    {
        return vt.runUntil([&] { return c.GetMachineState() == state; }, ms);
    }
    // The readout as delivered: the identification, then the lines in a data block.
    QByteArray expectedReadout(const QByteArray &header) const
    {
        return header + readoutBlock(meter.readoutLines()) + "\r\n";
    }
    QList<QByteArray> requests() const
    {
        QList<QByteArray> out;
        for (const QByteArray &e : meter.events()) {
            if (e.startsWith("REQ_UD2"))
                out << e.mid(8);
        }
        return out;
    }
    // Reaches the idle state of a register-read session.
    void readInRegisterMode()
    {
        c.setLZQJMode(lcmRR);
        c.Connect();
        ASSERT_TRUE(runUntilState(ms_MBusIdle));
        port.clearWrites();
    }

    platform::VirtualTime vt;
    platform::DialogRecorder dialogs;
    platform::FakePort port;
    sim::FakePortLink link{&port};
    sim::MBusSim meter{&link};
    TLZQJ c;
    Events events;
    int onlineRecords = 0;
    QList<QPair<int, int>> progress;
};

const QByteArray Header = "/MRV3xRU-12345678-VP03.05*\r\n";

} // namespace

TEST_F(MBusSession, ReadoutInThreeTelegramsByPrimaryAddress)
{
    c.Connect();
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(events.readouts.size(), 1);
    EXPECT_EQ(events.readouts.first(), expectedReadout(Header));
    EXPECT_TRUE(events.crcs.first());
    EXPECT_TRUE(events.errors.isEmpty());
    EXPECT_EQ(events.connects, 1);
    EXPECT_EQ(events.order.first(), "connect");
    EXPECT_EQ(c.typek, "xRU");
    EXPECT_EQ(c.GetMBusExtAddr(), "12345678");
    EXPECT_EQ(c.WatchDogInterval(), 380u);
    const QList<QByteArray> frames = meter.framesReceived();
    ASSERT_GE(frames.size(), 5);
    EXPECT_EQ(frames[0], hex("10 40 01 41 16"));
    EXPECT_EQ(frames[1], hex("68 04 04 68 53 01 50 00 A4 16"));
    EXPECT_EQ(requests(), (QList<QByteArray>{"7B", "5B", "7B"}));
    EXPECT_EQ(progress.size(), 3);
    EXPECT_EQ(progress.last(), qMakePair(3, 34));
    EXPECT_EQ(c.GetMachineState(), ms_Done);
}

TEST_F(MBusSession, SecondaryAddressingAndTheModesReadout)
{
    meter.setSecondaryAddress("00123456");
    c.setMBusAddr(atExtended);
    c.setMBusNo("123456");
    c.setLZQJMode(lcmFR); // read as the user table
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(c.MBusNo(), "00123456");
    const QList<QByteArray> frames = meter.framesReceived();
    ASSERT_GE(frames.size(), 2);
    // No link reset: the selection comes first.
    EXPECT_EQ(frames[0], hex("68 0B 0B 68 53 FD 52 56 34 12 00 56 36 FF 02 CB 16"));
    EXPECT_EQ(frames[1], hex("68 04 04 68 53 FD 50 00 A0 16"));
    EXPECT_EQ(c.LZQJMode(), lcmRU1);
    ASSERT_EQ(events.readouts.size(), 1);
    EXPECT_EQ(events.readouts.first(), expectedReadout(Header));
}

TEST_F(MBusSession, SecondaryAddressWithWildcardDigits)
{
    meter.setSecondaryAddress("00123456");
    c.setMBusAddr(atExtended);
    c.setMBusNo("12ff56");
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(c.MBusNo(), "0012FF56");
    EXPECT_EQ(meter.framesReceived().value(0), hex("68 0B 0B 68 53 FD 52 56 FF 12 00 56 36 FF 02 96 16"));
    EXPECT_TRUE(meter.selected());
    ASSERT_EQ(events.readouts.size(), 1);
    EXPECT_EQ(events.readouts.first(), expectedReadout(Header));
}

TEST_F(MBusSession, TheReadoutSecondTableAsksItsOwnData)
{
    c.setMBusNo("1");
    c.setLZQJMode(lcmRU2);
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(meter.framesReceived().value(1), hex("68 04 04 68 53 01 50 09 AD 16"));
    EXPECT_EQ(meter.tableNo(), 9);
    EXPECT_EQ(progress.last().second, 12);
    EXPECT_EQ(events.readouts.size(), 1);
}

namespace {

// One readout in the user-table mode at primary address 1, on a fresh component and meter.
struct OneReadout
{
    explicit OneReadout(int baud, const std::function<void(sim::MBusSim::Faults &)> &set)
    {
        link.setBaud(baud);
        set(meter.faults);
        record(c, events);
        c.setSerialPort(&port);
        c.setWithMBus(true);
        c.setDefaultSpeeds(false);
        c.setComSpeed(baud);
        c.setMBusAddr(atBasic);
        c.setMBusNo("1");
        c.setLZQJMode(lcmRU1);
    }
    bool run()
    {
        c.Connect();
        return time.runUntil([&] { return !c.MainTimer()->isEnabled(); }, 120000);
    }
    QList<QByteArray> requests() const
    {
        QList<QByteArray> out;
        for (const QByteArray &ev : meter.events()) {
            if (ev.startsWith("REQ_UD2"))
                out << ev.mid(8);
        }
        return out;
    }
    // The identification's baud digit: 3 for 2400 Bd, 5 for 9600 Bd.
    QByteArray expectedReadout() const
    {
        QByteArray header = Header;
        if (link.baud() == 9600)
            header[4] = '5';
        return header + readoutBlock(meter.readoutLines()) + "\r\n";
    }

    platform::VirtualTime time;
    platform::FakePort port;
    sim::FakePortLink link{&port};
    sim::MBusSim meter{&link};
    TLZQJ c;
    Events events;
};

} // namespace

// Each fault on the bus is answered by asking again (with the same frame count bit for a
// telegram); the readout is the meter's records exactly, none twice.
TEST_F(MBusSession, FaultsAreAskedAgain)
{
    struct Case
    {
        const char *name;
        std::function<void(sim::MBusSim::Faults &)> set;
        QList<QByteArray> requests;
        const char *debugLine;
    } cases[] = {
        {"bad checksum",
         [](auto &f) { f.badChecksumReply = 4; },
         {"7B", "5B", "5B", "7B"},
         "Status: MBus: bład CRC telegramu [ApdComPortTriggerAvail]"},
        {"silence",
         [](auto &f) { f.dropReply = 3; },
         {"7B", "7B", "5B", "7B"},
         "Status: MBus: Prośba o ponowienie telegramu [ms_WaitForMBusTelegram]"},
        {"collision",
         [](auto &f) { f.garbageReply = 5; },
         {"7B", "5B", "7B", "7B"},
         "Status: MBus: Prośba o ponowienie telegramu [ms_WaitForMBusTelegram]"},
        {"unknown record",
         [](auto &f) { f.unknownRecordTelegram = 2; },
         {"7B", "5B", "5B", "7B"},
         "MBus: Timeout decode"},
        {"text past the end",
         [](auto &f) { f.overrunTelegram = 3; },
         {"7B", "5B", "7B", "7B"},
         "MBus: Timeout decode"},
        {"no acknowledgement of the link reset",
         [](auto &f) { f.dropReply = 1; },
         {"7B", "5B", "7B"},
         "Status: Inicjalizacja MBus: Ponowienie SND_NKE [ms_WaitForInitMBusAccept1]"},
        {"no acknowledgement of the reset",
         [](auto &f) { f.dropReply = 2; },
         {"7B", "5B", "7B"},
         "Status: MBus: Ponawianie wyboru tabeli [ms_WaitForAcceptMBusWorkMode]"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        OneReadout r(2400, k.set);
        ASSERT_TRUE(r.run());
        EXPECT_TRUE(r.events.errors.isEmpty());
        ASSERT_EQ(r.events.readouts.size(), 1);
        EXPECT_EQ(r.events.readouts.first(), r.expectedReadout());
        EXPECT_EQ(r.requests(), k.requests);
        EXPECT_TRUE(r.events.debugContains(k.debugLine));
    }
}

// A telegram that comes late, twice, or again after the next request answers one request only:
// each telegram's lines are in the readout once, and no request goes out that the readout does
// not need. (Telegram 1 is the meter's third reply; the answer time-out is 380 ms at 2400 Bd and
// 200 ms at 9600 Bd, and the pause before a request is repeated 200 ms.)
TEST_F(MBusSession, LateRepeatedAndStaleTelegramsAreTakenOnce)
{
    const char *dropped = "MBus: telegram powtórzony (numer dostępu 1) pominięty";
    struct Case
    {
        const char *name;
        int baud;
        std::function<void(sim::MBusSim::Faults &)> set;
        QList<QByteArray> requests;
        const char *debugLine; // nullptr: none expected
    } cases[] = {
        // Whole within the pause: taken instead of asking again.
        {"late into the pause",
         9600,
         [](auto &f) {
             f.delayReply = 3;
             f.delayMs = 255;
         },
         {"7B", "5B", "7B"},
         nullptr},
        // Beginning in the pause and ending after it: waited for, not cut off by a new request.
        {"late into the pause, still arriving",
         2400,
         [](auto &f) {
             f.delayReply = 3;
             f.delayMs = 520;
         },
         {"7B", "5B", "7B"},
         nullptr},
        // Arriving after the repeated request: the repeat's answer and the late one are one telegram.
        {"late past the repeated request",
         2400,
         [](auto &f) {
             f.delayReply = 3;
             f.delayMs = 900;
         },
         {"7B", "7B", "5B", "7B"},
         dropped},
        {"sent twice", 2400, [](auto &f) { f.duplicateReply = 3; }, {"7B", "5B", "7B"}, nullptr},
        {"sent twice, fast line", 9600, [](auto &f) { f.duplicateReply = 3; }, {"7B", "5B", "7B"}, nullptr},
        {"stale copy after the next request",
         2400,
         [](auto &f) { f.staleCopyTelegram = 1; },
         {"7B", "5B", "7B"},
         dropped},
        {"stale copy, fast line",
         9600,
         [](auto &f) { f.staleCopyTelegram = 2; },
         {"7B", "5B", "7B"},
         "MBus: telegram powtórzony (numer dostępu 2) pominięty"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        OneReadout r(k.baud, k.set);
        ASSERT_TRUE(r.run());
        EXPECT_TRUE(r.events.errors.isEmpty());
        ASSERT_EQ(r.events.readouts.size(), 1);
        EXPECT_EQ(r.events.readouts.first(), r.expectedReadout());
        EXPECT_EQ(r.requests(), k.requests);
        if (k.debugLine) {
            EXPECT_TRUE(r.events.debugContains(QString::fromUtf8(k.debugLine)));
        }
    }
}

TEST_F(MBusSession, ATelegramThatNeverDecodesEndsWithTooManyTries)
{
    meter.faults.unknownRecordTelegram = 2;
    meter.faults.persistent = true;
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(events.readouts.isEmpty());
    EXPECT_EQ(events.errors, QList<int>{leTooManyTries});
    EXPECT_TRUE(events.debugContains("Error: leTooManyTries [ms_WaitForMBusTelegram]"));
    // The first telegram once; nothing of the refused one.
    EXPECT_EQ(c.KMObuff.count("0.8.0("), 1);
    EXPECT_FALSE(c.KMObuff.contains("0.8.1.01("));
    EXPECT_EQ(requests(), (QList<QByteArray>{"7B", "5B", "5B", "5B"}));
}

TEST_F(MBusSession, ASilentMeterIsNotConnected)
{
    meter.faults.silent = true;
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.errors, QList<int>{leNoConnect});
    EXPECT_TRUE(events.debugContains("Error: leNoConnect [ms_WaitForInitMBusAccept1]"));
    EXPECT_TRUE(events.debugContains("Status: NIE ZESTAWIONO POŁĄCZENIA !!! [ms_WaitForInitMBusAccept1]"));
    EXPECT_EQ(meter.events().count("SND_NKE 1"), 3);
}

TEST_F(MBusSession, AnAddressThatIsNoPrimaryAddressSendsNothing)
{
    for (const char *no : {"abc", "255", "253", ""}) {
        SCOPED_TRACE(no);
        c.setMBusNo(no);
        port.clearWrites();
        c.Connect();
        ASSERT_TRUE(runToEnd());
        EXPECT_EQ(events.errors.last(), leNoConnect);
        EXPECT_TRUE(port.written().isEmpty());
    }
}

TEST_F(MBusSession, CommandsInTheIdleSessionAreAcknowledged)
{
    readInRegisterMode();
    EXPECT_EQ(events.connects, 1);
    EXPECT_TRUE(events.readouts.isEmpty()); // register-read mode: the session stays for commands

    struct Step
    {
        std::function<bool()> run;
        const char *frame;
        const char *meterEvent;
    } steps[] = {
        {[&] { return c.SetMBusSpeed(2400); }, "68 03 03 68 53 01 BB 0F 16", "SPEED 2400"},
        {[&] { return c.SetMBusExtendedAddress(12345679); }, "68 09 09 68 53 01 51 0C 79 79 56 34 12 3F 16",
         "SECONDARY 12345679"},
        {[&] { return c.SetMBusDTByAddr(QDateTime(QDate(2024, 3, 15), QTime(13, 45, 30))); },
         "68 0C 0C 68 53 01 51 02 6C 0F 33 03 6D 1E 2D 0D 1D 16", "CLOCK 2024-03-15 13:45:30"},
        {[&] { return c.SetMBusBasicAddress(5); }, "68 06 06 68 53 01 51 01 7A 05 25 16", "PRIMARY 5"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.frame);
        port.clearWrites();
        c.setCommandList({"R1T()"});
        ASSERT_TRUE(s.run());
        EXPECT_TRUE(c.CommandList().isEmpty());
        EXPECT_EQ(c.GetMachineState(), ms_WaitForAcceptMBusCommand);
        EXPECT_TRUE(c.KMObuff.isEmpty());
        EXPECT_EQ(port.written(), hex(s.frame));
        ASSERT_TRUE(runUntilState(ms_MBusIdle));
        EXPECT_EQ(events.completed.last(), hex(s.frame));
        EXPECT_EQ(meter.events().last(), s.meterEvent);
    }
    EXPECT_EQ(meter.primaryAddress(), 5);
    EXPECT_TRUE(events.errors.isEmpty());
}

TEST_F(MBusSession, CommandsThatWouldBeMalformedOrMisaddressedAreRefused)
{
    readInRegisterMode();
    struct Case
    {
        const char *mbusNo;
        std::function<bool()> run;
    } cases[] = {
        {"1", [&] { return c.SetMBusSpeed(19200); }},
        {"1", [&] { return c.SetMBusSpeed(0); }},
        {"1", [&] { return c.SetMBusExtendedAddress(100000000); }},
        {"1", [&] { return c.SetMBusExtendedAddress(-1); }},
        {"1", [&] { return c.SetMBusBasicAddress(253); }},
        {"1", [&] { return c.SetMBusBasicAddress(255); }},
        {"255", [&] { return c.SetMBusBasicAddress(5); }}, // a broadcast never sets a primary address
        {"253", [&] { return c.SetMBusSpeed(2400); }},
        {"251", [&] { return c.SetMBusDTByAddr(QDateTime(QDate(2024, 1, 1), QTime(0, 0))); }},
        {"x1", [&] { return c.SetMBusBasicAddress(5); }},
        {"", [&] { return c.SetMBusExtendedAddress(1); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.mbusNo);
        c.setMBusNo(k.mbusNo);
        c.KMObuff = "kept";
        c.setCommandList({"R1T()"});
        EXPECT_FALSE(k.run());
        EXPECT_EQ(c.CommandList(), QList<QByteArray>{"R1T()"});
        EXPECT_TRUE(port.written().isEmpty());
        EXPECT_EQ(c.GetMachineState(), ms_MBusIdle);
        EXPECT_EQ(c.KMObuff, "kept");
    }
    // With secondary addressing the meter's number is not needed.
    c.setMBusAddr(atExtended);
    c.setMBusNo("x");
    EXPECT_TRUE(c.SetMBusSpeed(9600));
    EXPECT_EQ(port.written(), hex("68 03 03 68 53 FD BD 0D 16"));
}

// An old telegram that holds the byte E5 (here its access number) and arrives while a command
// waits for its acknowledgement is no acknowledgement: the command is sent again.
TEST_F(MBusSession, AnE5InsideATelegramAcknowledgesNothing)
{
    meter.faults.ackByteTelegram = 3;
    meter.faults.staleCopyTelegram = 3;
    readInRegisterMode();
    ASSERT_EQ(meter.repliesSent(), 5); // two acknowledgements, three telegrams
    meter.faults.dropReply = 6;        // the command's acknowledgement is lost
    ASSERT_TRUE(c.SetMBusSpeed(2400));
    ASSERT_TRUE(runUntilState(ms_MBusIdle));
    EXPECT_TRUE(meter.events().contains("STALE COPY"));
    EXPECT_EQ(meter.events().count("SPEED 2400"), 2);
    EXPECT_TRUE(events.debugContains("Status: MBus: Ponawianie polecenia [ms_WaitForAcceptMBusCommand]"));
    EXPECT_EQ(events.completed, QList<QByteArray>{hex("68 03 03 68 53 01 BB 0F 16")});
    EXPECT_TRUE(events.errors.isEmpty());
}

TEST_F(MBusSession, AnUnansweredCommandEndsTheSession)
{
    readInRegisterMode();
    meter.faults.silent = true;
    ASSERT_TRUE(c.SetMBusSpeed(4800));
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.errors, QList<int>{leTooManyTries});
    EXPECT_TRUE(events.debugContains("Error: leTooManyTries [ms_WaitForAcceptMBusCommand]"));
    EXPECT_EQ(meter.framesReceived().count(hex("68 03 03 68 53 01 BC 10 16")), 3);
}

TEST_F(MBusSession, TheIdleSessionEndsAfterItsTimeout)
{
    c.IdleTimeout = 5000;
    readInRegisterMode();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(events.errors, QList<int>{leIdleWatchDog});
    EXPECT_TRUE(events.debugContains("Status: MBus Connection Timeout: 5000 [ms] [ms_MBusIdle]"));
}

TEST_F(MBusSession, OnlineReadoutHandsTheTextToTheOnlineDecoder)
{
    readInRegisterMode();
    const QByteArray kmoAfterFirst = c.KMObuff;
    ASSERT_EQ(requests(), (QList<QByteArray>{"7B", "5B", "7B"}));
    c.ReadOnline(0x3F, 0);
    EXPECT_EQ(port.written(), hex("68 04 04 68 53 01 50 50 F4 16"));
    EXPECT_EQ(c.GetMachineState(), ms_WaitForAcceptMBusWorkMode);
    ASSERT_TRUE(vt.runUntil([&] { return onlineRecords == 1; }, 60000));
    // The reset is a frame with the count bit clear: the readout after it begins with the bit set,
    // whatever the readout before ended with.
    EXPECT_EQ(requests().mid(3), (QList<QByteArray>{"7B", "5B", "7B"}));
    EXPECT_EQ(c.GetMachineState(), ms_MBusIdle);
    EXPECT_EQ(c.KMObuff, kmoAfterFirst);
    EXPECT_TRUE(events.debugContains(QString::fromLatin1(Header + c.KMObuff)));
    EXPECT_EQ(events.connects, 1); // the online readout does not sign on again
    EXPECT_EQ(progress.last().second, 2);

    port.clearWrites();
    c.ReadOnline(0, 1);
    EXPECT_EQ(port.written(), hex("68 04 04 68 53 01 50 40 E4 16"));
    ASSERT_TRUE(vt.runUntil([&] { return onlineRecords == 2; }, 60000));
    EXPECT_EQ(progress.last().second, 4);

    // An address that is no primary address: nothing is sent, no readout is pending.
    port.clearWrites();
    c.setMBusNo("1x");
    c.ReadOnline(0, 1);
    EXPECT_TRUE(port.written().isEmpty());
    EXPECT_EQ(c.GetMachineState(), ms_MBusIdle);
}

// A meter of one telegram that numbers its telegrams from 1 in every readout: each online
// readout takes its telegram, none is dropped as a repeat of the readout before.
TEST_F(MBusSession, OnlineReadoutsOfAMeterThatNumbersFromOneEachTime)
{
    QList<QList<sim::MBusSim::Record>> one = sim::MBusSim::sampleTelegrams().mid(0, 1);
    meter.setTelegrams(one);
    meter.accessFromOneEachReadout = true;
    readInRegisterMode();
    for (int n = 1; n <= 2; ++n) {
        c.ReadOnline(0x3F, 0);
        ASSERT_TRUE(vt.runUntil([&] { return onlineRecords == n || !events.errors.isEmpty(); }, 60000));
        EXPECT_EQ(onlineRecords, n);
    }
    EXPECT_TRUE(events.errors.isEmpty());
    EXPECT_EQ(c.GetMachineState(), ms_MBusIdle);
}

TEST_F(MBusSession, BroadcastsAreSentOnceWithoutAnswer)
{
    c.setLZQJMode(lcmSynchAll);
    c.Connect();
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(meter.framesReceived().size(), 1);
    // The virtual clock's 16 March 2026, 10:00:00.
    EXPECT_EQ(meter.framesReceived().first(), hex("68 0C 0C 68 53 FF 51 02 6C 50 33 03 6D 00 00 0A 0E 16"));
    EXPECT_EQ(meter.clock(), QDateTime(QDate(2026, 3, 16), QTime(10, 0, 0)));
    EXPECT_EQ(events.completed, QList<QByteArray>{meter.framesReceived().first()});
    EXPECT_EQ(meter.repliesSent(), 0);
    EXPECT_TRUE(events.errors.isEmpty());

    c.setLZQJMode(lcmS);
    c.MBusTableNo = 2;
    c.Connect();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(meter.framesReceived().last(), hex("68 04 04 68 53 FF 50 02 A4 16"));
    EXPECT_EQ(meter.tableNo(), 2);
    EXPECT_EQ(events.completed.last(), hex("68 04 04 68 53 FF 50 02 A4 16"));
}

// A step that waits inside itself (the broadcast's half second) does not finish after the
// session was stopped meanwhile, nor after the component is gone.
TEST_F(MBusSession, AStepWaitingInsideItselfIsNotFinishedAfterAStopOrTheComponentsEnd)
{
    c.setLZQJMode(lcmSynchAll);
    c.Connect();
    vt.advance(100);
    ASSERT_EQ(meter.framesReceived().size(), 1);
    c.Disconnect();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(events.completed.isEmpty());
    EXPECT_EQ(events.disconnects, 1);

    auto other = std::make_unique<TLZQJ>();
    bool completed = false;
    other->OnCommandCompleted = [&](TCustomLZQJ *, const QByteArray &) { completed = true; };
    other->setSerialPort(&port);
    other->setWithMBus(true);
    other->setLZQJMode(lcmSynchAll);
    other->Connect();
    vt.advance(100);
    ASSERT_EQ(meter.framesReceived().size(), 2);
    other.reset();
    vt.advance(2000);
    EXPECT_FALSE(completed);
}

// ----------------------------------------------------------------------------------------------
// The decoder's entry on the component

namespace {

QByteArray telegramBytes(const char *records, const char *id = "78 56 34 12")
{
    return hex("08 01 72") + hex(id) + hex("56 36 04 02 01 00 00 00") + hex(records);
}

} // namespace

TEST_F(MBusSession, GetDataTakesTheHeaderUntilTheMeterIsIdentified)
{
    EXPECT_TRUE(c.GetData(telegramBytes("")));
    EXPECT_EQ(c._mbusExtAddr, "12345678");
    EXPECT_EQ(c._mbusMeterVer, "03.05");
    EXPECT_EQ(c._mbusProducent, "MRV");
    metertest::session(c).GotHeader = true;
    EXPECT_TRUE(c.GetData(hex("08 01 72 11 11 11 11 36 56 45 02 01 00 00 00")));
    EXPECT_EQ(c._mbusExtAddr, "12345678");
    EXPECT_EQ(c._mbusMeterType, 0);
    EXPECT_EQ(c._mbusProducent, "MRV");
}

TEST_F(MBusSession, GetDataIdentifiesTheMeterOutsideAnOnlineReadout)
{
    c.setComSpeed(19200); // no digit of its own: "4"
    ASSERT_EQ(c.portBaud(), 19200);
    EXPECT_TRUE(c.GetData(telegramBytes("0D FF 38 03 333231")));
    EXPECT_EQ(c.Header, "/MRV4xRU-123-VP03.05*\r\n");
    EXPECT_EQ(c.typek, "xRU");
    EXPECT_EQ(c._mbusMeterNo, "123");
    EXPECT_TRUE(c.Header.endsWith("xRU-123-VP03.05*\r\n"));
    EXPECT_TRUE(metertest::session(c).GotHeader);
    EXPECT_TRUE(c.Connected());
    EXPECT_EQ(events.connects, 1);
    EXPECT_TRUE(events.debugContains("Status: ConnectedMBUS [GetData]"));

    // During an online readout the same record identifies, and signs on nothing.
    TLZQJ other;
    Events e;
    record(other, e);
    metertest::session(other).IsOnlineReaded = true;
    EXPECT_TRUE(other.GetData(telegramBytes("0D FF 38 03 333231")));
    EXPECT_EQ(other.typek, "xRU");
    EXPECT_FALSE(metertest::session(other).GotHeader);
    EXPECT_FALSE(other.Connected());
    EXPECT_EQ(e.connects, 0);
}

TEST_F(MBusSession, ATelegramThatCannotBeDecodedIsNotTaken)
{
    c.KMObuff = "before\r\n";
    metertest::session(c).GotGoodTelegram = true;
    // Known records, then a key that is not in the table.
    EXPECT_FALSE(c.GetData(telegramBytes("04 04 39300000 04 03 39300000 04 02 39300000 05 FD 3B 00000000")));
    EXPECT_EQ(c.KMObuff, "before\r\n");
    EXPECT_FALSE(metertest::session(c).GotGoodTelegram);
    EXPECT_TRUE(metertest::session(c).GotBadTelegram);
    EXPECT_TRUE(events.debugContains("MBus: Timeout decode"));
    EXPECT_EQ(metertest::session(c).IleCykli, 1);
    EXPECT_EQ(progress.size(), 1);
    // Shorter than its header.
    EXPECT_FALSE(c.GetData(hex("08 01 72 78 56")));
    EXPECT_EQ(metertest::session(c).IleCykli, 2);
    EXPECT_EQ(c.KMObuff, "before\r\n");
}

TEST_F(MBusSession, TheCarriedStampOutlivesTheTelegram)
{
    // The stamp of one telegram is the stamp of a stamped record in the next one, as the meter
    // sends them, and stays for the next readout too.
    EXPECT_FALSE(c.GetData(telegramBytes("84 01 6D 1E0C851A 1F")));
    EXPECT_TRUE(c.GetData(telegramBytes("C4 10 04 39300000")));
    EXPECT_EQ(c.KMObuff, "0.8.1.01(12:30 05-10-12;000123.45)\r\n");
    EXPECT_EQ(c._mbustemp, "12:30 05-10-12");
}

namespace {

// The parser's calls out: it counts the telegrams handed over; telegram lastAt is the last one.
struct ParserHooks : ReceiveParser::Hooks
{
    int telegrams = 0;
    int lastAt = 0;
    void debugLine(const QString &) override {}
    void rawReceived(const QByteArray &) override {}
    bool mbusTelegram(const QByteArray &, int) override { return ++telegrams == lastAt; }
};

QByteArray longFrame(const QByteArray &user)
{
    QByteArray frame = hex("68") + char(user.size()) + char(user.size()) + hex("68") + user;
    frame += char(SumBytes(user));
    frame += char(0x16);
    return frame;
}

} // namespace

TEST(MBusReceiveParser, AFrameIsHandedOverOnce)
{
    ParserHooks hooks;
    LzqjFields f;
    f.FWithMBus = true;
    f.MachineState = ms_WaitForMBusTelegram;
    ReceiveParser parser(f, hooks);
    parser.feed(longFrame(hex("08 01 72 78 56 34 12 56 36 04 02 01 00 00 00"))).into(f);
    parser.feed(hex("00")).into(f);
    parser.feed(hex("E5")).into(f);
    EXPECT_EQ(hooks.telegrams, 1);
    EXPECT_TRUE(f.GotGoodTelegram);
}

// Only the single character E5 is an acknowledgement; the byte inside a long frame is not, in
// whatever pieces the frame arrives.
TEST(MBusReceiveParser, OnlyALoneE5Acknowledges)
{
    ParserHooks hooks;
    // A telegram whose access number is E5.
    const QByteArray frame = longFrame(hex("08 01 72 78 56 34 12 56 36 04 02 E5 00 00 00"));
    struct Case
    {
        const char *name;
        QList<QByteArray> blocks;
        bool ack;
    } cases[] = {
        {"lone", {hex("E5")}, true},
        {"in a frame", {frame}, false},
        {"in a frame, byte by byte",
         [&] {
             QList<QByteArray> bytes;
             for (char b : frame)
                 bytes << QByteArray(1, b);
             return bytes;
         }(),
         false},
        {"in the first piece of a frame", {frame.left(16), frame.mid(16)}, false},
        {"after a frame", {frame + hex("E5")}, true},
        {"after a frame, alone", {frame, hex("E5")}, true},
    };
    for (TLZQJState state : {ms_WaitForAcceptMBusCommand, ms_WaitForMBusTelegram}) {
        for (const Case &k : cases) {
            SCOPED_TRACE(std::string(k.name) + " in state " + std::to_string(state));
            LzqjFields f;
            f.FWithMBus = true;
            f.MachineState = state;
            ReceiveParser parser(f, hooks);
            for (const QByteArray &b : k.blocks)
                parser.feed(b).into(f);
            EXPECT_EQ(f.GotACK, k.ack);
        }
    }
}

// A telegram with the access number of the one taken before is dropped without touching the
// flags; the rest of a frame cut off before it does not hide the next frame.
TEST(MBusReceiveParser, ATelegramComeAgainIsDropped)
{
    ParserHooks hooks;
    hooks.lastAt = 2;
    auto frameWith = [](quint8 access) {
        return longFrame(hex("08 01 72 78 56 34 12 56 36 04 02") + char(access) +
                         hex("00 00 00 68 00 04 05"));
    };
    LzqjFields f;
    f.FWithMBus = true;
    f.MachineState = ms_WaitForMBusTelegram;
    ReceiveParser parser(f, hooks);
    parser.feed(frameWith(7)).into(f);
    EXPECT_EQ(hooks.telegrams, 1);
    EXPECT_EQ(f.LastMBusAccess, 7);
    f.GotGoodTelegram = false; // the session took it and asked for the next
    f.t_ansiBuf.clear();
    parser.feed(frameWith(7)).into(f);
    EXPECT_EQ(hooks.telegrams, 1);
    EXPECT_FALSE(f.GotGoodTelegram);
    EXPECT_FALSE(f.GotBadTelegram);
    // The tail of a frame cut off by the request (holding a 68 that starts no frame), then
    // the answer.
    parser.feed(frameWith(7).mid(10) + frameWith(8)).into(f);
    EXPECT_EQ(hooks.telegrams, 2);
    EXPECT_TRUE(f.GotGoodTelegram);
    EXPECT_TRUE(f.WasLastTelegram);
    EXPECT_EQ(f.LastMBusAccess, 8);
    // Come again while the telegram just taken waits for the session: the flags stay.
    parser.feed(frameWith(8)).into(f);
    EXPECT_EQ(hooks.telegrams, 2);
    EXPECT_TRUE(f.GotGoodTelegram);
    EXPECT_TRUE(f.WasLastTelegram);
}

// The bus is left quiet a moment before a frame goes again: briefly while the link is set up,
// longer before a telegram or a command is asked for again; and a readout ends a second after
// it was delivered.
TEST_F(MBusSession, TheBusRestsBeforeAFrameGoesAgain)
{
    SentLog log(port, vt);
    qint64 readAt = 0, endAt = 0;
    c.OnMeterReaded = [&](TCustomLZQJ *, const QByteArray &, bool) { readAt = vt.tickCount(); };
    c.OnDisconnect = [&](TCustomLZQJ *) { endAt = vt.tickCount(); };
    meter.faults.dropReply = 1; // the first link reset goes unanswered
    c.Connect();
    ASSERT_TRUE(runToEnd());
    const QList<SentLog::Sent> &sent = log.sent;
    ASSERT_GE(sent.size(), 5);
    const QByteArray reset = hex("10 40 01 41 16");
    // The link reset again after the answer time-out (380 ms at 2400 Bd) and 10 ms.
    EXPECT_EQ(sent[0].bytes, reset);
    EXPECT_EQ(sent[1].bytes, reset);
    EXPECT_EQ(sent[1].at - sent[0].at, 380 + 1 + 10);
    // The application reset 10 ms after the acknowledgement was seen (the line silent 20 ms).
    EXPECT_EQ(sent[2].bytes, hex("68 04 04 68 53 01 50 00 A4 16"));
    EXPECT_EQ(sent[2].afterReceived, 20 + 10);
    EXPECT_GT(readAt, 0);
    EXPECT_EQ(endAt - readAt, 1000);

    // A broadcast is complete half a second after it went.
    log.sent.clear();
    qint64 completedAt = 0;
    c.OnCommandCompleted = [&](TCustomLZQJ *, const QByteArray &) { completedAt = vt.tickCount(); };
    c.setLZQJMode(lcmSynchAll);
    c.Connect();
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(log.sent.size(), 1);
    EXPECT_EQ(completedAt - log.sent.first().at, 500);

    // A telegram that does not come is asked for again 200 ms after its time-out (on a component
    // of its own, in a time of its own).
    OneReadout r(2400, [](sim::MBusSim::Faults &f) { f.dropReply = 3; });
    SentLog readout(r.port, r.time);
    ASSERT_TRUE(r.run());
    const QList<SentLog::Sent> asked = readout.of(hex("10 7B 01 7C 16"));
    ASSERT_GE(asked.size(), 2);
    EXPECT_EQ(asked[1].at - asked[0].at, 380 + 1 + 200);
}
