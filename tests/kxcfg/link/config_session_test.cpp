// The configuration session against the simulated module, in virtual time.
#include "kxcfg/link/config_session.h"
#include "kxcfg/link/modem_dialer.h"
#include "kxcfg/link/module_frame.h"

#include "platform/dialogs.h"
#include "platform/port.h"
#include "platform/time_source.h"
#include "sim/kx/kx_module_sim.h"

#include "session_test_host.h"
#include "tests/kxcfg/support/write_messages.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

using namespace kxcfg;
using kxtest::PartWritten;
using kxtest::ValuesKept;

namespace {

const QString TooManyTries = QStringLiteral("Zbyt wiele prób wysłania polecenia.");
// The module (127.0.0.1:80 over GPRS) closed the link; the fake port tells no reason.
const QString Dropped =
    QStringLiteral("Nastąpiło rozłączenie z modułem.\n127.0.0.1:80: łącze zostało zamknięte.");

class Session : public ::testing::Test
{
protected:
    platform::VirtualTime vt;
    platform::DialogRecorder dialogs;
    platform::FakePort port;
    sim::FakePortLink simLink{&port};
    sim::KxModuleSim module{&simLink};
    TestHost host;
    TestCodecs codecs;
    ConfigSession session{host};

    void SetUp() override
    {
        session.link().usePort(&port);
        session.setCodecs(&codecs);
    }

    void start(int interface = 0, int mode = 0)
    {
        host.interface = interface;
        host.mode = mode;
        session.btnStartClick();
    }

    // The requests the module received, as "type code" ("01 00" for the read of block 00).
    QStringList requests() const
    {
        QStringList out;
        for (const auto &r : module.requests())
            out << QStringLiteral("%1 %2")
                       .arg(r.type, 2, 16, QLatin1Char('0'))
                       .arg(r.data.isEmpty()
                                ? QStringLiteral("--")
                                : QStringLiteral("%1").arg(quint8(r.data[0]), 2, 16, QLatin1Char('0')))
                       .toUpper();
        return out;
    }
    QList<qint64> ticksOf(const QString &request, int from = 0) const
    {
        QList<qint64> out;
        const QStringList all = requests();
        for (int i = from; i < all.size(); ++i) {
            if (all[i] == request)
                out << module.requests()[i].tick;
        }
        return out;
    }
    // Runs until a keep-alive follows the requests from index `from` on.
    bool readToKeepAlive(qint64 ms = 120000, int from = -1)
    {
        if (from < 0)
            from = int(module.requests().size());
        return vt.runUntil([&] { return requests().mid(from).contains("FF --"); }, ms);
    }
    bool ended(qint64 ms = 120000)
    {
        return vt.runUntil([&] { return !session.isRunning(); }, ms);
    }
    QStringList messages() const { return dialogs.texts(); }
    // The one message of a request given up on, an error: text 110, then where the module was
    // awaited and what became of the request (`how` begins with the request's name).
    ::testing::AssertionResult gaveUp(const QString &how, int interface = 0) const
    {
        const QString where =
            interface == 2 ? QStringLiteral("127.0.0.1:80") : QStringLiteral("/dev/ttyUSB0");
        const QString head = TooManyTries + QLatin1Char('\n') + where + QStringLiteral(": ") + how;
        if (messages().size() != 1 || !messages()[0].startsWith(head))
            return ::testing::AssertionFailure() << "expected one message beginning with\n"
                                                 << head.toStdString() << "\nsaid:\n"
                                                 << messages().join(QStringLiteral("\n--\n")).toStdString();
        if (dialogs.entries()[0].kind != platform::MsgKind::Error)
            return ::testing::AssertionFailure() << "not an error";
        return ::testing::AssertionSuccess();
    }
};

const QStringList ShortRead = {"01 00", "01 01", "01 02", "01 03", "03 0B", "FF --"};
const QStringList LongRead = {"01 00", "01 01", "01 02", "01 03", "01 04", "01 05", "01 06", "01 07",
                              "01 08", "01 09", "01 0A", "01 0B", "01 0C", "03 0B", "FF --"};

} // namespace

TEST_F(Session, ReadsEachDeviceKindToTheKeepAlive)
{
    struct Row
    {
        int firmware;
        int interface;
        QStringList sequence;
        int progressMax;
    };
    const Row rows[] = {
        {2100, 0, ShortRead, 5}, {1100, 2, ShortRead, 5}, {103, 0, ShortRead, 5},
        {105, 2, LongRead, 14},  {305, 1, LongRead, 14},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.firmware);
        module.setFirmware(row.firmware, 100001);
        codecs.decoded.clear();
        host.progressHistory.clear();
        // Through a modem the dialler's commands go first: answer them as a modem would.
        port.onPeerReceive = [&, modem = row.interface == 1](const QByteArray &b) {
            if (modem && b.startsWith("ATD"))
                port.peerSend("CONNECT 9600\r\n");
            else if (modem && b.startsWith("AT"))
                port.peerSend("OK\r\n");
            else
                emit simLink.received(b);
        };
        const int before = int(module.requests().size());
        start(row.interface);
        ASSERT_TRUE(readToKeepAlive(120000, before));
        EXPECT_EQ(requests().mid(before), row.sequence);
        EXPECT_EQ(session.machineState(), state::WaitReply);
        EXPECT_TRUE(session.fullyConnected());
        EXPECT_EQ(session.device().Firmware, row.firmware);
        ASSERT_FALSE(host.devices.isEmpty());
        EXPECT_EQ(host.devices.last().Firmware, row.firmware);
        EXPECT_EQ(host.progressMax, row.progressMax);
        EXPECT_EQ(host.progress, row.progressMax);
        EXPECT_EQ(host.progressHistory.last(), row.progressMax);
        QList<int> expectedDecodes;
        for (const QString &r : row.sequence.mid(1, row.sequence.size() - 3))
            expectedDecodes << r.mid(3).toInt(nullptr, 16);
        expectedDecodes << 0x0B;
        EXPECT_EQ(codecs.blocks(), expectedDecodes);
        EXPECT_EQ(codecs.decoded.last().second.size(), 7); // the clock: code and six bytes
        EXPECT_TRUE(dialogs.entries().isEmpty());
        session.btnEndClick();
        ASSERT_TRUE(ended());
        EXPECT_EQ(requests().last(), "03 0E");
    }
}

TEST_F(Session, WakeUpWordTimingAndItsLimit)
{
    module.faults.silent = true;
    const qint64 t0 = platform::tickCount();
    QList<qint64> words;
    port.onPeerReceive = [&](const QByteArray &b) {
        if (b == "ENTERCONFIG")
            words << platform::tickCount() - t0;
    };
    start(0);
    ASSERT_TRUE(ended(60000));
    // After the line has been opened (DTR low for 500 ms): 300 ms, then every 3 s, for 30 s.
    ASSERT_EQ(words.size(), 10);
    EXPECT_EQ(words.first(), 800);
    for (int i = 1; i < words.size(); ++i)
        EXPECT_EQ(words[i] - words[i - 1], 3000);
    // Where the module was awaited, and what to check on this interface.
    EXPECT_EQ(messages(), QStringList{"Brak odpowiedzi z modułu.\n/dev/ttyUSB0: moduł nie odpowiedział na "
                                      "ENTERCONFIG w ciągu 30 s.\nSprawdź podłączenie głowicy optycznej lub "
                                      "kabla USB i zasilanie modułu."});
    EXPECT_TRUE(host.logged("CFGTimer", "ENTERCONFIG TIMEOUT"));
    EXPECT_TRUE(host.logged("CFGTimer", QString(messages().value(0)).replace('\n', ' ')));
    EXPECT_FALSE(port.isOpen());
    // Each word is shown while the module is awaited, with the time the wait still has.
    QStringList waits;
    for (int n = 1; n <= 10; ++n)
        waits << QStringLiteral(
                     "Budzenie modułu: ENTERCONFIG (próba %1), czekam na odpowiedź jeszcze najwyżej "
                     "%2 s")
                     .arg(n)
                     .arg(30 - 3 * (n - 1));
    EXPECT_EQ(host.statuses, waits);
}

TEST_F(Session, OverTcpTheFirstWordFollowsTheConnectionBy1300ms)
{
    module.faults.silent = true;
    QList<qint64> words;
    qint64 connectedAt = 0;
    bool connectTimerRunning = true;
    QObject::connect(&simLink, &sim::SimLink::attached, [&] { connectedAt = platform::tickCount(); });
    port.onPeerReceive = [&](const QByteArray &b) {
        if (b == "ENTERCONFIG")
            words << platform::tickCount();
        connectTimerRunning = session.TCPTimeout->isEnabled();
    };
    start(2);
    ASSERT_TRUE(ended(60000));
    ASSERT_GE(words.size(), 3);
    EXPECT_EQ(words[0] - connectedAt, 1300);
    EXPECT_EQ(words[1] - words[0], 8000);
    EXPECT_FALSE(connectTimerRunning); // stopped once connected
    EXPECT_TRUE(host.logged("Connected", "TCP"));
    EXPECT_TRUE(host.logged("CFGTimer", "Start"));
    EXPECT_TRUE(host.logged("SetTimeout", "7000"));
    EXPECT_TRUE(host.logged("Mode", "0"));
}

TEST_F(Session, PasswordPathReachesStateZero)
{
    module.setPassword("tajne");
    host.password = "tajne";
    start(0);
    ASSERT_TRUE(readToKeepAlive());
    EXPECT_EQ(requests(), QStringList{"07 74"} + ShortRead);
    EXPECT_EQ(module.requests().first().data, fitText("tajne", 10));
    EXPECT_TRUE(host.memo.contains("Przyszło zapytanie o hasło"));
    EXPECT_TRUE(host.logged("AVAIL", "FIRST BLOCK RECEIVED"));
    for (const QString &line : host.memo)
        EXPECT_FALSE(line.contains("74616A6E65")) << line.toStdString(); // never in the clear
    EXPECT_FALSE(session.PassTimer->isEnabled());
}

TEST_F(Session, WrongPasswordEndsTheSession)
{
    module.setPassword("tajne");
    host.password = "jawne";
    start(0);
    ASSERT_TRUE(ended());
    EXPECT_TRUE(host.memo.contains("HASŁO ODRZUCONE"));
    EXPECT_EQ(messages(), QStringList{"Niepoprawne hasło dostępu do urządzenia. Przerywam łączność."});
    EXPECT_EQ(requests(), QStringList{"07 6A"});
}

// The password re-send of the password timer is a try like any other, and the reply wait counts
// from it: no burst of re-sends right after it.
TEST_F(Session, PasswordWaitCountsFromItsOwnSend)
{
    module.setPassword("tajne");
    host.password = "tajne";
    module.faults.silentAfter = 1; // asks for the password, then says nothing
    start(0);
    ASSERT_TRUE(ended(120000));
    const QList<qint64> sends = ticksOf("07 74");
    ASSERT_EQ(sends.size(), 5);
    EXPECT_EQ(sends[1] - sends[0], 5000);
    for (int i = 2; i < sends.size(); ++i) {
        EXPECT_GT(sends[i] - sends[i - 1], 10000);
        EXPECT_LE(sends[i] - sends[i - 1], 10100);
    }
    EXPECT_TRUE(gaveUp(QStringLiteral("moduł nie odpowiedział na polecenie „Hasło dostępu” (wysłane 5 razy, "
                                      "na każdą odpowiedź czekano 10 s).\nSprawdź")));
}

TEST_F(Session, ExhaustionAfterFiveSends)
{
    for (int interface : {0, 2}) {
        SCOPED_TRACE(interface);
        dialogs.clear();
        host.statuses.clear();
        module.faults = {};
        module.faults.silentAfter = module.repliesSent() + 1; // wakes up, then silence
        const int before = int(module.requests().size());
        start(interface);
        ASSERT_TRUE(ended(200000));
        QList<qint64> sends;
        for (int i = before; i < module.requests().size(); ++i)
            sends << module.requests()[i].tick;
        ASSERT_EQ(sends.size(), 5);
        const int wait = interface == 2 ? 15000 : 10000;
        for (int i = 1; i < sends.size(); ++i) {
            EXPECT_GT(sends[i] - sends[i - 1], wait);
            EXPECT_LE(sends[i] - sends[i - 1], wait + 100);
        }
        EXPECT_TRUE(gaveUp(QStringLiteral("moduł nie odpowiedział na polecenie „Odczyt bloku 00” (wysłane 5 "
                                          "razy, na każdą odpowiedź czekano %1 s).\nZ modułu nic nie "
                                          "odczytano; w module nic się nie zmieniło.\nSprawdź ")
                               .arg(wait / 1000),
                           interface));
        // The daily log says the same, in the box's words.
        ASSERT_FALSE(host.log.isEmpty());
        EXPECT_EQ(host.log.last().first, QStringLiteral("NoReply"));
        EXPECT_EQ(host.log.last().second, QString(messages()[0]).replace('\n', ' '));
        EXPECT_FALSE(session.MachineTimer->isEnabled());
        EXPECT_FALSE(port.isOpen());
        EXPECT_FALSE(host.running);
        // What is awaited, and each re-send, while the wait runs.
        QStringList block00 = host.statuses.filter(QStringLiteral("Odczyt bloku 00"));
        QStringList expected{
            QStringLiteral("Odczyt bloku 00: czekam na odpowiedź modułu (najwyżej %1 s)").arg(wait / 1000)};
        for (int n = 2; n <= 5; ++n)
            expected
                << QStringLiteral("Odczyt bloku 00: brak odpowiedzi modułu, ponawiam (próba %1 z 5)").arg(n);
        EXPECT_EQ(block00, expected);
    }
}

TEST_F(Session, TheEndRequestIsNeverRepeated)
{
    start(0);
    ASSERT_TRUE(readToKeepAlive());
    module.faults.silent = true;
    session.btnEndClick();
    EXPECT_TRUE(port.isOpen()); // the end request still has to go out
    ASSERT_TRUE(ended());
    EXPECT_EQ(requests().count("03 0E"), 1);
    EXPECT_TRUE(gaveUp(QStringLiteral("moduł nie odpowiedział na polecenie „Zakończenie trybu konfiguracji” "
                                      "(wysłane raz, odpowiedzi czekano 10 s).\nSprawdź ")));
}

TEST_F(Session, AnsweredEndClosesQuietly)
{
    start(0);
    ASSERT_TRUE(readToKeepAlive());
    session.btnEndClick();
    ASSERT_TRUE(ended(5000));
    EXPECT_EQ(requests().last(), "03 0E");
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(session.fullyConnected());
    EXPECT_FALSE(module.inConfigMode());
}

TEST_F(Session, EndBeforeTheModuleAnswersSendsNothing)
{
    module.faults.silent = true;
    start(0);
    vt.advance(5000);
    session.btnEndClick();
    EXPECT_FALSE(port.isOpen());
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_FALSE(host.running);
}

TEST_F(Session, KeepAliveEveryTenSecondsFifteenOverTcp)
{
    for (int interface : {0, 2}) {
        SCOPED_TRACE(interface);
        const int before = int(module.requests().size());
        start(interface);
        ASSERT_TRUE(vt.runUntil([&] { return requests().mid(before).contains("FF --"); }, 60000));
        module.faults.silentAfter = module.repliesSent() + 3; // a few answered, then none
        vt.advance(100000);
        const QList<qint64> keepAlives = ticksOf("FF --", before);
        const int wait = interface == 2 ? 15000 : 10000;
        ASSERT_GE(keepAlives.size(), 100000 / (wait + 100));
        for (int i = 1; i < keepAlives.size(); ++i) {
            EXPECT_GT(keepAlives[i] - keepAlives[i - 1], wait);
            EXPECT_LE(keepAlives[i] - keepAlives[i - 1], wait + 100);
        }
        EXPECT_TRUE(session.isRunning());
        EXPECT_TRUE(messages().isEmpty());
        module.faults = {};
        session.btnEndClick();
        ASSERT_TRUE(ended());
        dialogs.clear();
    }
}

// ----- faults of the module's replies

// The reply to block 01 is lost, damaged or held up behind stray bytes: asked for again, after
// the reply wait when nothing usable came, at once when a damaged frame came.
TEST_F(Session, LostOrDamagedReplyIsAskedForAgain)
{
    struct Case
    {
        const char *name;
        int sim::KxModuleSim::Faults::*fault; // spoils the reply to block 01
        QByteArray strayBefore;               // or these bytes go just before it
        const char *memoLine;                 // the line that tells why it was asked for at once
    };
    const Case cases[] = {
        {"dropped", &sim::KxModuleSim::Faults::dropReply, {}, nullptr},
        {"bad end byte", &sim::KxModuleSim::Faults::badEndReply, {}, nullptr},
        {"bad CRC", &sim::KxModuleSim::Faults::badCrcReply, {}, "CRC ERROR ponawiam >AA0100010155A4AA"},
        {"bad type", &sim::KxModuleSim::Faults::badTypeReply, {}, "frType ramka ponawiam >AA0100010155A4AA"},
        {"bad length",
         &sim::KxModuleSim::Faults::badLengthReply,
         {},
         "frLength ramka ponawiam >AA0100010155A4AA"},
        // A start byte, a reply type and a length longer than what follows: nothing can be
        // taken until the buffer is cleared for the re-send.
        {"stray start with a long length", nullptr, QByteArray::fromHex("aa0400aa55"), nullptr},
        // A start byte, a reply type and a length no reply has: the reply behind it is taken,
        // and its repetition is dropped.
        {"stray start with a length no reply has", nullptr, QByteArray::fromHex("aa04aa5513"),
         "frLength ramka ponawiam >AA0100010155A4AA"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        module.faults = {};
        if (c.fault)
            module.faults.*c.fault = module.repliesSent() + 3; // 1: wake-up, 2: block 00, 3: block 01
        bool strayed = c.strayBefore.isEmpty();
        QMetaObject::Connection stray = QObject::connect(
            &module, &sim::KxModuleSim::requestReceived, [&](quint8 type, const QByteArray &data) {
                if (!strayed && type == frame::Read && data == "\x01") {
                    port.peerSend(c.strayBefore);
                    strayed = true;
                }
            });
        codecs.decoded.clear();
        const int before = int(module.requests().size());
        start(0);
        ASSERT_TRUE(readToKeepAlive(60000, before));
        QObject::disconnect(stray);
        const QList<qint64> reads = ticksOf("01 01", before);
        ASSERT_EQ(reads.size(), 2);
        if (c.memoLine)
            EXPECT_LT(reads[1] - reads[0], 100);
        else
            EXPECT_GT(reads[1] - reads[0], ConfigSession::ReplyWaitMs);
        for (const char *line :
             {"CRC ERROR ponawiam >", "frType ramka ponawiam >", "frLength ramka ponawiam >"}) {
            const auto shown = host.memo.filter(QString::fromLatin1(line));
            EXPECT_EQ(shown, c.memoLine && QByteArray(c.memoLine).startsWith(line) ? QStringList{c.memoLine}
                                                                                   : QStringList())
                << line;
        }
        EXPECT_TRUE(messages().isEmpty());
        EXPECT_EQ(codecs.blocks(), QList<int>({1, 2, 3, 0x0B}));
        session.btnEndClick();
        ASSERT_TRUE(ended());
    }
}

TEST_F(Session, LateReplyIsNeverTakenForTheNextBlock)
{
    module.faults.delayReply = 3; // block 01 answers 11 s late, after its re-send was answered
    module.faults.delayMs = 11000;
    start(0);
    ASSERT_TRUE(readToKeepAlive());
    vt.advance(2000);
    EXPECT_EQ(codecs.blocks(), QList<int>({1, 2, 3, 0x0B}));
    for (const auto &d : codecs.decoded)
        EXPECT_EQ(quint8(d.second[0]), d.first); // every block decoded from its own reply
    EXPECT_TRUE(host.memo.contains("Odpowiedź nie pasuje do polecenia, pominięta"));
}

TEST_F(Session, DuplicatedReplyIsTakenOnce)
{
    module.faults.duplicateReply = 3;
    start(0);
    ASSERT_TRUE(readToKeepAlive());
    EXPECT_EQ(requests(), ShortRead);
    EXPECT_EQ(codecs.blocks(), QList<int>({1, 2, 3, 0x0B}));
    EXPECT_EQ(host.progressHistory, QList<int>({0, 1, 2, 3, 4, 5}));
}

TEST_F(Session, RepliesInSingleBytesAndNoise)
{
    struct Case
    {
        const char *name;
        bool split;
        int noise;
        bool withStart;
    };
    for (const Case &c : {Case{"split", true, 0, false}, Case{"noise", false, 3, false},
                          Case{"noise with a start byte", false, 3, true},
                          Case{"noise before the wake-up answer", false, 1, true}}) {
        SCOPED_TRACE(c.name);
        module.faults = {};
        module.faults.splitReply = c.split ? sim::TransportFaults::Every : 0;
        module.faults.noiseReply = c.noise ? module.repliesSent() + c.noise : 0;
        module.faults.noiseWithStart = c.withStart;
        codecs.decoded.clear();
        const int before = int(module.requests().size());
        start(0);
        ASSERT_TRUE(vt.runUntil([&] { return requests().mid(before).contains("FF --"); }, 60000));
        EXPECT_EQ(requests().mid(before), ShortRead); // nothing asked twice
        EXPECT_EQ(codecs.blocks(), QList<int>({1, 2, 3, 0x0B}));
        session.btnEndClick();
        ASSERT_TRUE(ended());
    }
}

TEST_F(Session, RefusedReadsAreRepeatedAtTheWaitAndBounded)
{
    module.faults.refuseCount = 2;
    module.faults.refuseCode = 0x02;
    start(0);
    ASSERT_TRUE(readToKeepAlive());
    EXPECT_EQ(ticksOf("01 02").size(), 3);
    // A refusal is said at once, with when the request goes out again.
    EXPECT_EQ(host.statuses.filter(QStringLiteral("Odczyt bloku 02")),
              QStringList({"Odczyt bloku 02: czekam na odpowiedź modułu (najwyżej 10 s)",
                           "Odczyt bloku 02: moduł odrzucił polecenie (próba 1 z 5), ponowię za 10 s",
                           "Odczyt bloku 02: moduł odrzucił polecenie, ponawiam (próba 2 z 5)",
                           "Odczyt bloku 02: moduł odrzucił polecenie (próba 2 z 5), ponowię za 10 s",
                           "Odczyt bloku 02: moduł odrzucił polecenie, ponawiam (próba 3 z 5)"}));
    // An idle session has nothing to wait for.
    EXPECT_TRUE(host.status.isEmpty()) << host.status.toStdString();

    module.faults.refuseCount = 5;
    module.faults.refuseCode = 0x0E;
    session.btnEndClick();
    ASSERT_TRUE(ended());
    EXPECT_EQ(requests().count("03 0E"), 1); // a refused end request is not repeated either
}

TEST_F(Session, CrcErrorsCountTowardTheLimitWithOneMessage)
{
    // Every reply after the wake-up answer is damaged.
    QObject::connect(&module, &sim::KxModuleSim::requestReceived,
                     [&] { module.faults.badCrcReply = module.repliesSent() + 1; });
    start(0);
    ASSERT_TRUE(ended(5000)); // no reply wait: each damaged reply is asked for again at once
    EXPECT_EQ(requests(), QStringList(5, "01 00"));
    EXPECT_TRUE(gaveUp(QStringLiteral("odpowiedzi modułu na polecenie „Odczyt bloku 00” przychodziły "
                                      "uszkodzone (polecenie wysłane 5 razy).\nZ modułu nic nie "
                                      "odczytano")));
    EXPECT_EQ(host.statuses.filter(QStringLiteral("błąd CRC")).last(),
              QStringLiteral("Odczyt bloku 00: odpowiedź uszkodzona (błąd CRC), ponawiam (próba 5 z 5)"));
}

TEST_F(Session, DamagedHeadersAreAskedForAgainTenTimesThenTheTechnicianIsTold)
{
    // Every reply after the wake-up answer comes with a damaged type, or a damaged length.
    for (int sim::KxModuleSim::Faults::*fault :
         {&sim::KxModuleSim::Faults::badTypeReply, &sim::KxModuleSim::Faults::badLengthReply}) {
        module.faults = {};
        dialogs.clear();
        const int before = int(module.requests().size());
        QMetaObject::Connection spoil = QObject::connect(&module, &sim::KxModuleSim::requestReceived, [&] {
            module.faults.*fault = module.repliesSent() + 1;
        });
        start(0);
        ASSERT_TRUE(vt.runUntil([&] { return !messages().isEmpty(); }, 10000));
        vt.advance(50); // the last send reaches the module
        // Eleven sends of the request, each right after the damaged reply to the one before;
        // the session is kept.
        EXPECT_EQ(requests().mid(before), QStringList(11, "01 00"));
        EXPECT_EQ(messages(), QStringList{host.text(103)});
        EXPECT_EQ(dialogs.entries().first().kind, platform::MsgKind::Error);
        EXPECT_TRUE(session.isRunning());
        // No more at once: the reply wait decides, and the request has had its tries.
        ASSERT_TRUE(ended(ConfigSession::ReplyWaitMs + 1000));
        EXPECT_EQ(requests().mid(before), QStringList(11, "01 00"));
        ASSERT_EQ(messages().size(), 2);
        EXPECT_TRUE(messages()[1].startsWith(
            TooManyTries + QStringLiteral("\n/dev/ttyUSB0: odpowiedzi modułu na polecenie „Odczyt bloku 00” "
                                          "przychodziły uszkodzone (polecenie wysłane 11 razy).")))
            << messages()[1].toStdString();
        QObject::disconnect(spoil);
    }
}

TEST_F(Session, ModuleClosingTheConnectionEndsEverything)
{
    start(2);
    ASSERT_TRUE(readToKeepAlive());
    module.faults.closeAfter = module.repliesSent() + 1; // after the keep-alive's answer
    vt.advance(20000);
    EXPECT_FALSE(session.isRunning());
    EXPECT_FALSE(session.fullyConnected());
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(host.running);
    for (platform::Timer *t : {session.MachineTimer, session.CFGTimer, session.PassTimer, session.TCPTimeout})
        EXPECT_FALSE(t->isEnabled());
    // Where the link went and why, and the log has the box's words after its own line.
    EXPECT_EQ(messages(), QStringList{Dropped});
    EXPECT_EQ(dialogs.entries().first().kind, platform::MsgKind::Error);
    const qsizetype disconnect = host.log.indexOf({"Socket", "Disconnect"});
    ASSERT_GE(disconnect, 0);
    EXPECT_EQ(host.log.value(disconnect + 1),
              (QPair<QString, QString>{"Socket", QString(Dropped).replace('\n', ' ')}));
    const int sent = int(module.requests().size());
    vt.advance(30000);
    EXPECT_EQ(module.requests().size(), sent);
}

TEST_F(Session, ConnectionDroppedAfterEndSaysNothing)
{
    start(2);
    ASSERT_TRUE(readToKeepAlive());
    module.faults.silent = true;
    session.btnEndClick();
    port.peerDisconnect();
    vt.advance(500);
    EXPECT_FALSE(session.isRunning()); // nothing left to wait for
    EXPECT_TRUE(messages().isEmpty());
}

// ----- faults of the configurator itself

TEST_F(Session, KeepAliveAcknowledgementIsNeverASignalReading)
{
    start(0, 1);
    ASSERT_TRUE(readToKeepAlive());
    EXPECT_EQ(host.diagnosticsShown, 1);
    // The signal is asked for; the module's late answer to the keep-alive comes first.
    module.faults.silent = true;
    session.setMachineState(state::SignalQuality);
    ASSERT_TRUE(vt.runUntil([&] { return requests().last() == "03 0A"; }, 5000));
    port.peerSend(encodeFrame(frame::Accepted, {}));
    vt.advance(50);
    EXPECT_TRUE(codecs.decoded.isEmpty());
    EXPECT_EQ(session.machineState(), state::WaitReply);
    port.peerSend(encodeFrame(frame::Accepted, QByteArray::fromHex("0A14")));
    vt.advance(1100);
    ASSERT_EQ(codecs.decoded.size(), 1);
    EXPECT_EQ(codecs.decoded[0].first, 0x0A);
    EXPECT_EQ(codecs.decoded[0].second, QByteArray::fromHex("0A14"));
    EXPECT_EQ(session.machineState(), state::WaitReply); // the next reading went out
    EXPECT_EQ(requests().count("03 0A"), 2);
}

TEST_F(Session, RequestsAreRecognisedByTheirFieldsNotByTheirText)
{
    // A block whose contents spell an end request and a keep-alive: still repeated five times
    // and then given up, like any write.
    QByteArray contents(128, '\0');
    contents.replace(10, 5, QByteArray::fromHex("AA0300010E"));
    contents.replace(40, 4, QByteArray::fromHex("AAFF0000"));
    codecs.contents[1] = contents;
    start(0);
    ASSERT_TRUE(readToKeepAlive());
    module.faults.silent = true;
    session.startWrite();
    ASSERT_TRUE(ended(200000));
    EXPECT_EQ(ticksOf("02 01").size(), 5);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith(TooManyTries + "\n/dev/ttyUSB0: moduł nie odpowiedział na polecenie "
                                                        "„Zapis bloku 01” (wysłane 5 razy"))
        << messages()[0].toStdString();
    // A write: what the module holds, not what has been read.
    EXPECT_FALSE(messages()[0].contains(QStringLiteral("Odczytano"))) << messages()[0].toStdString();
    EXPECT_TRUE(messages()[0].contains(QStringLiteral("zasilanie modułu.\n\nZapis konfiguracji nie został "
                                                      "dokończony")))
        << messages()[0].toStdString();
}

TEST_F(Session, RefusedWriteIsRepeatedAtOnceFiveTimesAtMost)
{
    host.setClock = false;
    start(0);
    ASSERT_TRUE(readToKeepAlive());
    module.faults.refuseCount = 1;
    module.faults.refuseCode = 0x02;
    session.startWrite();
    ASSERT_TRUE(ended());
    const QStringList writes = requests().mid(ShortRead.size());
    EXPECT_EQ(writes, QStringList({"02 01", "02 02", "02 02", "02 03", "03 0F"}));
    EXPECT_EQ(messages(), QStringList{"Programowanie zakończono poprawnie."});

    dialogs.clear();
    const int before = int(module.requests().size());
    start(0);
    ASSERT_TRUE(readToKeepAlive());
    module.faults.refuseCount = 100;
    session.startWrite();
    ASSERT_TRUE(ended());
    const QStringList second = requests().mid(before + ShortRead.size());
    EXPECT_EQ(second, QStringList({"02 01", "02 02", "02 02", "02 02", "02 02", "02 02", "03 0E"}));
    // The refused block is not written.
    EXPECT_EQ(messages(),
              QStringList{TooManyTries + "\nModuł odrzucił zapis bloku 02.\n\n" + PartWritten +
                          "Zapisane: blok 01.\nNiezapisane: bloki 02, 03, polecenie zapisu i restartu." +
                          ValuesKept});
}

TEST_F(Session, AFailingStepReleasesTheTickAndEndsTheSession)
{
    class ThrowingCodecs : public TestCodecs
    {
    public:
        QByteArray encodeBlock(int) override { throw std::runtime_error("encoder failed"); }
    } throwing;
    session.setCodecs(&throwing);
    start(0);
    ASSERT_TRUE(readToKeepAlive());
    session.startWrite();
    ASSERT_TRUE(ended(5000));
    // The tick after the failure still ran: it sent the end request.
    EXPECT_EQ(requests().last(), "03 0E");
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().first().contains("encoder failed"));
}

TEST_F(Session, WrongSizedBlockIsNeverWritten)
{
    codecs.contents[2] = QByteArray(127, '\0');
    start(0);
    ASSERT_TRUE(readToKeepAlive());
    session.startWrite();
    ASSERT_TRUE(ended());
    EXPECT_FALSE(requests().contains("02 02"));
    EXPECT_EQ(requests().last(), "03 0E");
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith("Nie można zapisać bloku 02: jego zawartość jest niepoprawna.\n\n" +
                                         PartWritten + "Zapisane: blok 01.\nNiezapisane: bloki 02, 03,"))
        << messages()[0].toStdString();
}

TEST_F(Session, ConnectionTimerIsStoppedWhenTheSessionEnds)
{
    port.neverConnect = true;
    start(2);
    vt.advance(2000);
    session.btnEndClick();
    EXPECT_FALSE(session.TCPTimeout->isEnabled());
    port.neverConnect = false;
    start(0); // a serial session right after
    ASSERT_TRUE(readToKeepAlive());
    vt.advance(10000);
    EXPECT_TRUE(session.isRunning());
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(Session, NoConnectionWithinTheTimeout)
{
    port.neverConnect = true;
    host.timeout = "3000";
    start(2);
    vt.advance(2000);
    EXPECT_EQ(host.status, QStringLiteral("Łączenie z modułem 127.0.0.1:80 (czekam najwyżej 3 s)"));
    ASSERT_TRUE(ended(10000));
    // Where the connection went, how long it was awaited, and what to check.
    EXPECT_EQ(messages(),
              QStringList{"Brak połączenia TCP z modułem.\n127.0.0.1:80: moduł nie przyjął "
                          "połączenia w ciągu 3 s.\nSprawdź adres IP i port TCP modułu oraz to, czy "
                          "moduł jest zalogowany do sieci GPRS."});
    EXPECT_TRUE(host.logged("SocketTimeout", "!!!"));
    EXPECT_TRUE(host.logged("SocketTimeout", QString(messages().value(0)).replace('\n', ' ')));
    EXPECT_TRUE(host.logged("SetTimeout", "3000"));
}

// A refused connection is known at once: said then, not after the time-out.
TEST_F(Session, ARefusedConnectionIsSaidAtOnce)
{
    port.refuseOpen = true;
    start(2);
    ASSERT_TRUE(ended(1000));
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith(QStringLiteral("Brak połączenia TCP z modułem.\n127.0.0.1:80: ")))
        << messages()[0].toStdString();
    EXPECT_FALSE(session.TCPTimeout->isEnabled());
    vt.advance(10000);
    EXPECT_EQ(messages().size(), 1);
}

TEST_F(Session, NothingOfThePreviousModuleSurvives)
{
    module.setFirmware(305, 100001);
    start(0);
    ASSERT_TRUE(readToKeepAlive());
    EXPECT_EQ(session.device().ModuleNumber, 100001u);
    EXPECT_FALSE(session.Params()[337].isEmpty());
    session.btnEndClick();
    ASSERT_TRUE(ended());

    QByteArray shortBlock = sim::KxModuleSim::defaultBlock00(103, 0).left(20);
    module.setBlock(0, shortBlock);
    start(0);
    ASSERT_TRUE(vt.runUntil([&] { return host.devices.size() == 2; }, 10000));
    EXPECT_EQ(session.device().Firmware, 103);
    EXPECT_EQ(session.device().ModuleNumber, 0u);
    EXPECT_TRUE(session.Params()[337].isEmpty());
    EXPECT_TRUE(session.Params()[303].isEmpty());
    EXPECT_EQ(session.Params()[323], "nie programowano");
    EXPECT_EQ(codecs.resets, 2);
}

TEST_F(Session, NoPortChosenAndPortThatWillNotOpen)
{
    host.device = "";
    start(0);
    EXPECT_EQ(messages(), QStringList{"Proszę wybrać port szeregowy"});
    EXPECT_FALSE(session.isRunning());

    dialogs.clear();
    host.device = "ttyUSB7";
    port.refuseOpen = true;
    start(0);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().first().startsWith("Błąd otwarcia portu"));
    EXPECT_FALSE(session.isRunning());
    EXPECT_FALSE(host.running);
}

// ----- operations

TEST_F(Session, WritingCountsItsStepsAndSavesWhatWasEncoded)
{
    struct Row
    {
        int firmware;
        bool setClock;
        QStringList writes;
        int steps;
    };
    const QStringList roru = {"02 01", "02 02", "02 03", "02 04", "02 05", "02 06",
                              "02 07", "02 08", "02 09", "02 0A", "02 0B", "02 0C"};
    const Row rows[] = {
        {2100, true, {"02 01", "02 02", "02 03", "03 0B", "03 0F"}, 4},
        {1100, false, {"02 01", "02 02", "02 03", "03 0F"}, 3},
        {105, true, roru + QStringList{"03 0B", "03 0F"}, 13},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.firmware);
        dialogs.clear();
        module.setFirmware(row.firmware, 100001);
        host.setClock = row.setClock;
        const int before = int(module.requests().size());
        start(0);
        ASSERT_TRUE(readToKeepAlive());
        const int reads = int(module.requests().size()) - before;
        host.progressHistory.clear();
        session.startWrite();
        ASSERT_TRUE(ended());
        EXPECT_EQ(requests().mid(before + reads), row.writes);
        EXPECT_EQ(host.progressMax, row.steps);
        EXPECT_EQ(host.progressHistory.last(), row.steps); // counted before the save-and-restart
        EXPECT_EQ(messages(), QStringList{"Programowanie zakończono poprawnie."});
        EXPECT_EQ(module.block(2), QByteArray(128, char(2)));
        if (row.setClock) {
            EXPECT_EQ(module.clock().date(), QDate(2030, 1, 2));
        }
    }
    EXPECT_EQ(host.completions, 3);
    // Every status line of the reads and the writes begins as a sentence does.
    for (const QString &status : std::as_const(host.statuses))
        EXPECT_TRUE(status.front().isUpper()) << status.toStdString();
    EXPECT_EQ(host.log.count({"Write", "zakończony poprawnie"}), 3);
    EXPECT_EQ(host.writesInterrupted, 0);
    EXPECT_EQ(session.Params()[318], "100001");
}

TEST_F(Session, RestartMode)
{
    for (int firmware : {2100, 105}) {
        dialogs.clear();
        module.setFirmware(firmware, 1);
        const int before = int(module.requests().size());
        start(0, 2);
        ASSERT_TRUE(ended());
        EXPECT_EQ(requests().mid(before), QStringList({"01 00", firmware == 105 ? "03 12" : "03 0F"}));
        EXPECT_EQ(messages(), QStringList{"Urządzenie zrestartowane poprawnie."});
    }
}

TEST_F(Session, NotAKxModule)
{
    module.setFirmware(3000, 1);
    start(0);
    ASSERT_TRUE(ended());
    EXPECT_EQ(requests(), QStringList({"01 00", "03 0E"}));
    EXPECT_EQ(messages(), QStringList{"To nie jest moduł KX. Przerywam konfigurację."});
}

TEST_F(Session, FirmwareUpdate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("fw.img");
    QByteArray image(2038, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 7);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(image);
    f.close();

    struct Row
    {
        int interface;
        QList<int> pieces;
    };
    for (const Row &row : {Row{0, {1019, 1019}}, Row{2, {507, 507, 507, 507, 10}}}) {
        SCOPED_TRACE(row.interface);
        dialogs.clear();
        dialogs.fileAnswers.push_back(path);
        module.setFirmware(105, 1);
        const int before = int(module.requests().size());
        start(row.interface, 3);
        ASSERT_TRUE(ended(200000));
        QList<int> pieces;
        quint32 address = 0;
        for (int i = before; i < module.requests().size(); ++i) {
            const auto &r = module.requests()[i];
            if (r.type == frame::Command && quint8(r.data[0]) == command::WriteFirmware) {
                const quint32 at = (quint32(quint8(r.data[1])) << 24) | (quint32(quint8(r.data[2])) << 16) |
                                   (quint32(quint8(r.data[3])) << 8) | quint32(quint8(r.data[4]));
                EXPECT_EQ(at, address);
                pieces << int(r.data.size()) - 5;
                address += quint32(pieces.last());
            }
        }
        EXPECT_EQ(pieces, row.pieces);
        EXPECT_EQ(requests().mid(before, 2), QStringList({"01 00", "03 13"}));
        EXPECT_EQ(requests().last(), "03 12");
        EXPECT_EQ(module.firmwareImage(), image);
        // The update is said to be complete, the restart as in the restart mode.
        ASSERT_EQ(messages().size(), 1);
        EXPECT_TRUE(
            messages()[0].startsWith(QStringLiteral("Aktualizacja firmware zakończona poprawnie: moduł "
                                                    "przyjął cały nowy firmware (plik %1, 2038 bajtów")
                                         .arg(platform::quotedPath(path))))
            << messages()[0].toStdString();
        EXPECT_TRUE(messages()[0].contains("\nUrządzenie zrestartowane poprawnie.\n"));
        EXPECT_EQ(host.progressMax, 2038 / (row.interface == 0 ? 1019 : 507) + 1 + 3);
    }

    // Not offered for other modules; a cancelled dialog starts nothing.
    dialogs.clear();
    dialogs.fileAnswers.push_back(path);
    module.setFirmware(2100, 1);
    start(0, 3);
    ASSERT_TRUE(ended());
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(
        messages()[0].startsWith("Opcja aktualizacji Firmware dla tego urządzenia nie jest dostępna.\n"
                                 "Moduł: KXqm, firmware 21.00."));
    dialogs.clear();
    start(0, 3);
    EXPECT_FALSE(session.isRunning());
    EXPECT_FALSE(port.isOpen());
}

TEST_F(Session, MeterChannel)
{
    start(0, 1);
    ASSERT_TRUE(readToKeepAlive());
    session.setMachineState(state::OpenMeterChannel);
    ASSERT_TRUE(vt.runUntil([&] { return session.inTransparency(); }, 5000));
    EXPECT_EQ(host.meterChecks, 1);
    EXPECT_EQ(session.machineState(), state::MeterChannelOpen);
    // The meter check reads the port from now on.
    port.peerSend("/MRV5\r\n");
    vt.advance(10);
    EXPECT_EQ(port.bytesAvailable(), 7);
    vt.advance(12200);
    EXPECT_FALSE(session.inTransparency());
    EXPECT_EQ(host.diagnosticButtonsEnabled, 1);
}

// ----- the modem

TEST_F(Session, ModemDialsAndHandsOverOnConnect)
{
    auto commands = [&] {
        QStringList out;
        for (const QByteArray &w : port.writes())
            out << QString::fromLatin1(w.chopped(1));
        return out;
    };
    port.onPeerReceive = [&](const QByteArray &b) {
        if (b.startsWith("ATDP"))
            port.peerSend("BUSY\r\n");
        else if (b.startsWith("AT"))
            port.peerSend("OK\r");
    };
    host.init = "ATZ";
    host.dialing = 1;
    start(1);
    ASSERT_TRUE(ended(10000));
    EXPECT_EQ(commands(), QStringList({"AT&F", "ATH", "ATZ", "ATDP123456789", "+++", "ATH"}));
    EXPECT_EQ(messages(), QStringList{"Otrzymano sygnał zajętości."});

    // A modem that never answers: four initialisations 2 s apart, then the message.
    dialogs.clear();
    port.clearWrites();
    port.onPeerReceive = nullptr;
    host.init = "";
    start(1);
    const qint64 t0 = platform::tickCount();
    ASSERT_TRUE(ended(20000));
    EXPECT_EQ(commands().count("AT"), 4);
    // Each initialisation is shown while the modem is awaited.
    EXPECT_EQ(host.statuses.filter(QStringLiteral("czekam na OK")).last(),
              QStringLiteral("Modem: wysłano AT, czekam na OK (próba 4 z 4)"));
    // Four sends a little over 2 s apart (the dialler looks every 500 ms), then the message.
    EXPECT_GE(platform::tickCount() - t0, 8000);
    EXPECT_LE(platform::tickCount() - t0, 11000);
    EXPECT_EQ(messages(), QStringList{"Błąd inicjalizacji modemu."});
}

// ----- attempts to break what was mended

// A reply held up so long that its bytes are still coming in when the request is sent again:
// whatever part of it is lost, nothing is taken for another block, and the block read is the
// module's own. Its tail may even hold what looks like the start of a long frame.
TEST_F(Session, LateReplyStraddlingTheResend)
{
    struct Case
    {
        const char *name;
        QByteArray tail; // bytes put into block 02 behind what has arrived at the re-send
    };
    for (const Case &c : {Case{"ordinary contents", QByteArray::fromHex("0102030405")},
                          Case{"a stray start with a long length", QByteArray::fromHex("AA04400001")}}) {
        SCOPED_TRACE(c.name);
        QByteArray block02 = module.block(2);
        block02.replace(100, c.tail.size(), c.tail);
        module.setBlock(2, block02);
        module.faults = {};
        simLink.setBaud(4800); // 136 bytes take 283 ms
        // 1: wake-up, 2: block 00, 3: block 01, 4: block 02, sent as the wait runs out.
        module.faults.delayReply = module.repliesSent() + 4;
        module.faults.delayMs = ConfigSession::ReplyWaitMs;
        codecs.decoded.clear();
        const int before = int(module.requests().size());
        start(0);
        ASSERT_TRUE(readToKeepAlive(90000, before));
        EXPECT_EQ(codecs.blocks(), QList<int>({1, 2, 3, 0x0B}));
        for (const auto &d : codecs.decoded) {
            if (d.first != 0x0B) {
                EXPECT_EQ(d.second, QByteArray(1, char(d.first)) + module.block(d.first));
            }
        }
        EXPECT_LE(ticksOf("01 02", before).size(), 3);
        EXPECT_TRUE(messages().isEmpty());
        session.btnEndClick();
        ASSERT_TRUE(ended());
        simLink.setBaud(0);
    }
}

// The module answers a read with something else: another block, too few bytes, or a bare
// acknowledgement. None of it is decoded; the read is asked for again and its own reply taken.
TEST_F(Session, ReplyThatDoesNotAnswerTheRequestIsDropped)
{
    struct Case
    {
        const char *name;
        int request; // the block read (0x0B: the clock)
        QByteArray wrongData;
    };
    const Case cases[] = {
        {"another block", 2, QByteArray(1, '\3') + QByteArray(128, '\x33')},
        {"a block cut short", 2, QByteArray(1, '\2') + QByteArray(60, '\x22')},
        {"a bare acknowledgement", 0x0B, {}},
        {"the clock of another command", 0x0B, QByteArray::fromHex("0A14")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        module.faults = {};
        bool injected = false;
        QMetaObject::Connection hook = QObject::connect(
            &module, &sim::KxModuleSim::requestReceived, [&](quint8 type, const QByteArray &data) {
                const quint8 wanted = c.request == 0x0B ? frame::Command : frame::Read;
                if (!injected && type == wanted && quint8(data[0]) == c.request) {
                    injected = true;
                    module.faults.dropReply = module.repliesSent() + 1; // its own reply is lost
                    port.peerSend(encodeFrame(frame::Accepted, c.wrongData));
                }
            });
        codecs.decoded.clear();
        const int before = int(module.requests().size());
        start(0);
        ASSERT_TRUE(readToKeepAlive(60000, before));
        QObject::disconnect(hook);
        EXPECT_EQ(codecs.blocks(), QList<int>({1, 2, 3, 0x0B}));
        for (const auto &d : codecs.decoded)
            EXPECT_EQ(quint8(d.second[0]), d.first);
        const QString asked = c.request == 0x0B ? QStringLiteral("03 0B") : QStringLiteral("01 02");
        const QList<qint64> sends = ticksOf(asked, before);
        ASSERT_EQ(sends.size(), 2);
        EXPECT_GT(sends[1] - sends[0], ConfigSession::ReplyWaitMs);
        EXPECT_TRUE(messages().isEmpty());
        session.btnEndClick();
        ASSERT_TRUE(ended());
    }
}

// The acknowledgement of the keep-alive comes only after "Programuj" has sent its first block:
// it is not taken for the module's answer to that write, which here is a refusal.
TEST_F(Session, KeepAliveAcknowledgementComingWhenAWriteLeaves)
{
    host.setClock = false;
    start(0);
    ASSERT_TRUE(readToKeepAlive());
    vt.advance(500);
    const int before = int(module.requests().size());
    bool writeAsked = false, lateAck = false;
    QObject::connect(&module, &sim::KxModuleSim::requestReceived, [&](quint8 type, const QByteArray &data) {
        if (type == frame::KeepAlive && !writeAsked) {
            writeAsked = true;
            module.faults.dropReply = module.repliesSent() + 1; // its answer leaves late (below)
            module.faults.refuseCount = 1;                      // the first write is refused ...
            module.faults.refuseCode = 0x01;
            module.faults.delayReply = module.repliesSent() + 2; // ... a little later
            module.faults.delayMs = 300;
            session.startWrite();
        } else if (type == frame::Write && quint8(data[0]) == 1 && !lateAck) {
            lateAck = true;
            port.peerSend(encodeFrame(frame::Accepted, {})); // the keep-alive's answer
        }
    });
    ASSERT_TRUE(ended(60000));
    EXPECT_EQ(requests().mid(before), QStringList({"FF --", "02 01", "02 01", "02 02", "02 03", "03 0F"}));
    EXPECT_EQ(module.block(1), QByteArray(128, char(1)));
    EXPECT_EQ(messages(), QStringList{"Programowanie zakończono poprawnie."});
}

// The module drops the connection while a long block is still leaving in paced pieces: the rest
// is not sent, the session is taken down once, and the technician is told once.
TEST_F(Session, ModuleClosingTheConnectionInTheMiddleOfAWrite)
{
    module.setFirmware(105, 1);
    host.setClock = false;
    start(2);
    ASSERT_TRUE(readToKeepAlive());
    int piecesAfterDrop = -1;
    port.onPeerReceive = [&](const QByteArray &b) {
        if (piecesAfterDrop >= 0) {
            ++piecesAfterDrop;
            return;
        }
        if (b.startsWith(QByteArray::fromHex("AA02040105"))) {
            piecesAfterDrop = 0;
            port.peerDisconnect();
            return;
        }
        emit simLink.received(b);
    };
    session.startWrite();
    ASSERT_TRUE(ended(60000));
    vt.advance(30000);
    EXPECT_EQ(piecesAfterDrop, 0);
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(session.fullyConnected());
    EXPECT_FALSE(host.running);
    for (platform::Timer *t : {session.MachineTimer, session.CFGTimer, session.PassTimer, session.TCPTimeout})
        EXPECT_FALSE(t->isEnabled());
    // An error that names what was written, what left without an answer and what was not sent.
    EXPECT_EQ(messages(), QStringList{Dropped + "\n\n" + PartWritten +
                                      "Zapisane: bloki 01–04.\nBez potwierdzenia modułu: blok 05.\n"
                                      "Niezapisane: bloki 06–0C, polecenie zapisu i restartu." +
                                      ValuesKept});
    EXPECT_EQ(dialogs.entries().last().kind, platform::MsgKind::Error);
    EXPECT_EQ(host.writesInterrupted, 1);
    EXPECT_EQ(module.block(4), QByteArray(128, char(4))); // what was acknowledged was written
}

// "Zakończ" in the middle of a write: the end request follows the block in flight, and the
// technician is told what the module holds; the daily log says how the write ended.
TEST_F(Session, AWriteEndedByTheTechnicianSaysWhatTheModuleHolds)
{
    start(0);
    ASSERT_TRUE(readToKeepAlive());
    const int from = int(module.requests().size());
    session.startWrite();
    EXPECT_EQ(session.operation(), OperationRecord::Kind::Write);
    ASSERT_TRUE(vt.runUntil([&] { return requests().mid(from).contains("02 02"); }, 30000));
    session.btnEndClick();
    ASSERT_TRUE(ended());
    EXPECT_EQ(requests().mid(from), QStringList({"02 01", "02 02", "03 0E"}));
    const QString held =
        PartWritten +
        "Zapisane: bloki 01, 02.\nNiezapisane: blok 03, ustawienie daty i czasu, polecenie zapisu "
        "i restartu." +
        ValuesKept;
    EXPECT_EQ(messages(), QStringList{held});
    EXPECT_EQ(dialogs.entries().last().kind, platform::MsgKind::Warning);
    EXPECT_EQ(host.writesInterrupted, 1);
    EXPECT_EQ(session.operation(), OperationRecord::Kind::None);
    EXPECT_TRUE(host.logged("Write", "przerwany (Zakończ): " + QString(held).replace('\n', ' ')));
}

// An update that stops part-way leaves a module whose firmware is incomplete: said as an error
// when the link is lost, as a warning when the technician ended it.
TEST_F(Session, AnUpdateStoppedPartWaySaysTheFirmwareIsIncomplete)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("fw.img");
    QFile image(path);
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.write(QByteArray(2038, '\x5A')); // over TCP: five pieces
    image.close();
    const QString incomplete =
        "Aktualizacja firmware nie została dokończona: moduł przyjął 3 z 5 części nowego "
        "firmware.\nFirmware modułu jest niekompletny: uruchom aktualizację ponownie.";
    struct Row
    {
        bool linkLost;
        QString message;
        platform::MsgKind kind;
    };
    const Row rows[] = {
        {true, Dropped + "\n\n" + incomplete, platform::MsgKind::Error},
        {false, incomplete, platform::MsgKind::Warning},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.linkLost);
        dialogs.clear();
        host.log.clear();
        dialogs.fileAnswers.push_back(path);
        module.setFirmware(105, 1);
        const int from = int(module.requests().size());
        start(2, 3);
        const auto pieces = [&] { return int(requests().mid(from).count("03 14")); };
        // The third piece has been taken when the link drops or the technician ends the update.
        ASSERT_TRUE(vt.runUntil([&] { return pieces() == 3; }, 60000));
        if (row.linkLost)
            port.peerDisconnect();
        else
            session.btnEndClick();
        ASSERT_TRUE(ended());
        EXPECT_EQ(pieces(), 3);
        EXPECT_FALSE(requests().mid(from).contains("03 12"));
        EXPECT_EQ(module.firmwareImage().size(), 3 * 507);
        EXPECT_EQ(messages(), QStringList{row.message});
        EXPECT_EQ(dialogs.entries().last().kind, row.kind);
        EXPECT_EQ(host.writesInterrupted, 0); // no form to keep
        EXPECT_TRUE(std::any_of(host.log.cbegin(), host.log.cend(), [](const auto &line) {
            return line.first == "Update" && line.second.contains("przyjął 3 z 5 części");
        }));
    }
}

// A double click on "Rozpocznij": the second press comes while the first still opens the link
// (over TCP, while the module's connection is being greeted). One press, one session.
TEST_F(Session, ADoublePressStartsOneSession)
{
    for (int interface : {0, 2}) {
        SCOPED_TRACE(interface);
        host.log.clear();
        const int opens = port.openCount(), starts = host.starts, from = int(module.requests().size());
        vt.schedule(60, [&] { session.btnStartClick(); });
        start(interface);
        ASSERT_TRUE(readToKeepAlive(120000, from));
        EXPECT_EQ(port.openCount(), opens + 1);
        EXPECT_EQ(host.starts, starts + 1);
        EXPECT_EQ(host.log.count({"Connected", "TCP"}), interface == 2 ? 1 : 0);
        EXPECT_EQ(requests().mid(from), ShortRead);
        session.btnEndClick();
        ASSERT_TRUE(ended());
    }
}

// Letters, a part above 255, too few parts, the address of this computer: refused with the field
// named, before anything of the window changes; never a connection to 0.0.0.0.
TEST_F(Session, AnAddressThatIsNoneIsNeverConnectedTo)
{
    for (const char *address :
         {"abc", "", "0.0.0.0", "000.000.000.000", "1.2.3", "1.2.3.300", "1.2.3.4.5", "255.255.255.255"}) {
        SCOPED_TRACE(address);
        dialogs.clear();
        host.address = QString::fromLatin1(address);
        start(2);
        vt.advance(10000);
        ASSERT_EQ(messages().size(), 1);
        EXPECT_TRUE(messages()[0].startsWith(
            QStringLiteral("W polu „Adres IP” nie ma adresu IP, z którym można się połączyć: „%1”.\n")
                .arg(address)))
            << messages()[0].toStdString();
        EXPECT_EQ(dialogs.entries()[0].kind, platform::MsgKind::Error);
        EXPECT_EQ(port.openCount(), 0);
        EXPECT_EQ(host.starts, 0);
        EXPECT_FALSE(session.isRunning());
    }
    // Leading zeros are the address's own way of writing it.
    dialogs.clear();
    host.address = QStringLiteral("010.000.000.001");
    start(2);
    ASSERT_TRUE(readToKeepAlive());
    EXPECT_TRUE(messages().isEmpty());
}

// A decoder that fails while a reply is handled ends the session with one message; the machine
// is free to send the end request.
TEST_F(Session, AFailingDecoderEndsTheSession)
{
    class ThrowingCodecs : public TestCodecs
    {
    public:
        void decodeBlock(int, const QByteArray &) override { throw std::runtime_error("decoder failed"); }
    } throwing;
    session.setCodecs(&throwing);
    start(0);
    ASSERT_TRUE(ended(30000));
    EXPECT_EQ(requests(), QStringList({"01 00", "01 01", "03 0E"}));
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().first().contains("decoder failed"));
}

// What the modem answers to the dial command, and the message each answer gives.
TEST_F(Session, ModemDialFailures)
{
    struct Row
    {
        const char *answer; // to ATDT, in two pieces split at its middle
        const char *message;
        qint64 atMost; // ms from the dial command to the message
    };
    const Row rows[] = {
        {"BUSY\r\n", "Otrzymano sygnał zajętości.", 1000},
        {"NO DIALTONE\r\n", "Brak sygnału wybierania.", 1000},
        {"NO CARRIER\r\n", "Brak nośnej.", 1000},
        {"NO CARRIER\r\nBUSY\r\n", "Otrzymano sygnał zajętości.", 1000},
        {"", "Brak połączenia ze zdalnym modemem.", 71000},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.answer);
        dialogs.clear();
        port.clearWrites();
        qint64 dialledAt = 0;
        port.onPeerReceive = [&](const QByteArray &b) {
            const QByteArray answer(row.answer);
            if (b.startsWith("ATD")) {
                dialledAt = platform::tickCount();
                port.peerSend(answer.left(answer.size() / 2));
                platform::post(
                    &port, [&port = port, rest = answer.mid(answer.size() / 2)] { port.peerSend(rest); }, 50);
            } else if (b.startsWith("AT")) {
                port.peerSend("O");
                platform::post(
                    &port, [&port = port] { port.peerSend("K\r\n"); }, 50);
            }
        };
        host.statuses.clear();
        start(1);
        ASSERT_TRUE(vt.runUntil([&] { return dialledAt > 0; }, 10000));
        vt.advance(10);
        // The dialling is shown while the connection is awaited.
        EXPECT_EQ(host.status,
                  QStringLiteral("Modem: wybieranie numeru 123456789, czekam na połączenie najwyżej 70 s"));
        ASSERT_TRUE(ended(120000));
        EXPECT_EQ(messages(), QStringList{QString::fromUtf8(row.message)});
        EXPECT_GT(dialledAt, 0);
        EXPECT_LE(platform::tickCount() - dialledAt, row.atMost);
        QStringList commands;
        for (const QByteArray &w : port.writes())
            commands << QString::fromLatin1(w.chopped(1));
        EXPECT_EQ(commands, QStringList({"AT&F", "ATH", "AT", "ATDT123456789", "+++", "ATH"}));
        EXPECT_TRUE(host.memo.contains("InitString przyjęty"));
    }
}

// After CONNECT the line rests for 3 s; what comes meanwhile is dropped, even what looks like the
// start of a long frame, and the wake-up word follows.
TEST_F(Session, ModemConnectPausesAndDropsWhatCameMeanwhile)
{
    qint64 connectedAt = 0, wordAt = 0;
    port.onPeerReceive = [&](const QByteArray &b) {
        if (b.startsWith("ATD")) {
            port.peerSend("CONNECT 9600\r\n");
            connectedAt = platform::tickCount();
            platform::post(
                &port, [&] { port.peerSend(QByteArray::fromHex("AA0400AA55") + "ANY TEXT"); }, 1000);
        } else if (b.startsWith("AT")) {
            port.peerSend("OK\r\n");
        } else {
            if (b == "ENTERCONFIG" && wordAt == 0)
                wordAt = platform::tickCount();
            emit simLink.received(b);
        }
    };
    start(1);
    ASSERT_TRUE(readToKeepAlive(60000));
    EXPECT_EQ(wordAt - connectedAt, 3300);
    EXPECT_EQ(requests(), ShortRead);
    EXPECT_EQ(module.wakeUpWords(), 1);
}

// ----- the daily log of the boxes

namespace {

// Each way a session ends with a box, and the tag of the line that holds the box's own words.
enum class Ending {
    ReadSilentPartWay,
    ReadRefused,
    ReadDamaged,
    ReadDecoderFails,
    LinkDropped,
    WakeUpUnanswered,
    NoConnection,
    ConnectionRefused,
    NoPortChosen,
    NoAddress,
    WrongPassword,
    NotAKxModule,
    Restarted,
    Updated,
    UpdateRefused,
    WriteSilentPartWay,
    WriteRefused,
    WriteOfAWrongSizedBlock,
};

struct BoxCase
{
    const char *name;
    Ending ending;
    const char *tag;
};

class SessionBoxes : public Session, public ::testing::WithParamInterface<BoxCase>
{
protected:
    class ThrowingCodecs : public TestCodecs
    {
    public:
        void decodeBlock(int, const QByteArray &) override { throw std::runtime_error("decoder failed"); }
    };
    QTemporaryDir dir;
    ThrowingCodecs throwing;

    void endAs(Ending ending)
    {
        switch (ending) {
        case Ending::ReadSilentPartWay:
            module.faults.silentAfter = 3; // the wake-up and two blocks
            start(2);
            break;
        case Ending::ReadRefused:
            module.faults.refuseCount = ConfigSession::MaxSends;
            module.faults.refuseCode = 0x01;
            start(0);
            break;
        case Ending::ReadDamaged:
            QObject::connect(&module, &sim::KxModuleSim::requestReceived,
                             [&] { module.faults.badCrcReply = module.repliesSent() + 1; });
            start(0);
            break;
        case Ending::ReadDecoderFails:
            session.setCodecs(&throwing);
            start(0);
            break;
        case Ending::LinkDropped:
            start(2);
            ASSERT_TRUE(readToKeepAlive());
            module.faults.closeAfter = module.repliesSent() + 1;
            break;
        case Ending::WakeUpUnanswered:
            module.faults.silent = true;
            start(0);
            break;
        case Ending::NoConnection:
            port.neverConnect = true;
            start(2);
            break;
        case Ending::ConnectionRefused:
            port.refuseOpen = true;
            start(2);
            break;
        case Ending::NoPortChosen:
            host.device.clear();
            start(0);
            break;
        case Ending::NoAddress:
            host.address = QStringLiteral("0.0.0.0");
            start(2);
            break;
        case Ending::WrongPassword:
            module.setPassword("tajne");
            host.password = QStringLiteral("jawne");
            start(0);
            break;
        case Ending::NotAKxModule:
            module.setFirmware(3000, 1);
            start(0);
            break;
        case Ending::Restarted:
            module.setFirmware(105, 1);
            start(0, 2);
            break;
        case Ending::Updated:
        case Ending::UpdateRefused: {
            const QString path = dir.filePath(QStringLiteral("fw.img"));
            QFile image(path);
            ASSERT_TRUE(image.open(QIODevice::WriteOnly));
            image.write(QByteArray(600, '\x5A'));
            image.close();
            dialogs.fileAnswers.push_back(path);
            module.setFirmware(ending == Ending::Updated ? 105 : 2100, 1);
            start(0, 3);
            break;
        }
        case Ending::WriteSilentPartWay:
            start(0);
            ASSERT_TRUE(readToKeepAlive());
            module.faults.silentAfter = module.repliesSent() + 1; // block 01 written, then silence
            session.startWrite();
            break;
        case Ending::WriteRefused:
            start(0);
            ASSERT_TRUE(readToKeepAlive());
            module.faults.refuseCount = 100;
            module.faults.refuseCode = 0x02;
            session.startWrite();
            break;
        case Ending::WriteOfAWrongSizedBlock:
            codecs.contents[2] = QByteArray(127, '\0');
            start(0);
            ASSERT_TRUE(readToKeepAlive());
            session.startWrite();
            break;
        }
        ASSERT_TRUE(ended(300000));
        vt.advance(1000);
    }
    // The lines of the daily log whose text holds these words, their line breaks as blanks.
    QList<QPair<QString, QString>> linesWith(QString words) const
    {
        words.replace(QLatin1Char('\n'), QLatin1Char(' '));
        QList<QPair<QString, QString>> out;
        for (const auto &line : host.log) {
            if (line.second.contains(words))
                out << line;
        }
        return out;
    }
};

} // namespace

// Every box a session ends with has one line of the daily log with its words: the box's own words in
// one line under the tag of what ended the session, and what the end says of a stopped write in the
// write's own line. No words of a box are in two lines, nor in none.
TEST_P(SessionBoxes, EachBoxIsOneLineWithItsWords)
{
    ASSERT_NO_FATAL_FAILURE(endAs(GetParam().ending));
    ASSERT_EQ(messages().size(), 1) << messages().join(QStringLiteral("\n--\n")).toStdString();
    const QStringList parts = messages()[0].split(QStringLiteral("\n\n"));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(parts[i].toStdString());
        const auto lines = linesWith(parts[i]);
        ASSERT_EQ(lines.size(), 1);
        // The box's own words under the tag of what ended the session; what the end says of a
        // write under the write's.
        EXPECT_EQ(lines[0].first, QString::fromLatin1(i == 0 ? GetParam().tag : "Write"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, SessionBoxes,
    ::testing::Values(BoxCase{"ReadSilentPartWay", Ending::ReadSilentPartWay, "NoReply"},
                      BoxCase{"ReadRefused", Ending::ReadRefused, "NoReply"},
                      BoxCase{"ReadDamaged", Ending::ReadDamaged, "NoReply"},
                      BoxCase{"ReadDecoderFails", Ending::ReadDecoderFails, "Error"},
                      BoxCase{"LinkDropped", Ending::LinkDropped, "Socket"},
                      BoxCase{"WakeUpUnanswered", Ending::WakeUpUnanswered, "CFGTimer"},
                      BoxCase{"NoConnection", Ending::NoConnection, "SocketTimeout"},
                      BoxCase{"ConnectionRefused", Ending::ConnectionRefused, "SocketErr"},
                      BoxCase{"NoPortChosen", Ending::NoPortChosen, "Port"},
                      BoxCase{"NoAddress", Ending::NoAddress, "Start"},
                      BoxCase{"WrongPassword", Ending::WrongPassword, "Password"},
                      BoxCase{"NotAKxModule", Ending::NotAKxModule, "Module"},
                      BoxCase{"Restarted", Ending::Restarted, "Restart"},
                      BoxCase{"Updated", Ending::Updated, "Update"},
                      BoxCase{"UpdateRefused", Ending::UpdateRefused, "Update"},
                      BoxCase{"WriteSilentPartWay", Ending::WriteSilentPartWay, "NoReply"},
                      BoxCase{"WriteRefused", Ending::WriteRefused, "Write"},
                      BoxCase{"WriteOfAWrongSizedBlock", Ending::WriteOfAWrongSizedBlock, "Write"}),
    [](const ::testing::TestParamInfo<BoxCase> &info) { return std::string(info.param.name); });

// The name of every request begins the status line that tells of it.
TEST(SessionRequests, EveryRequestNameBeginsAStatusLine)
{
    for (int s = 0; s <= 255; ++s) {
        const QString name = requestName(s);
        EXPECT_EQ(name.isEmpty(), !requestForState(s).has_value()) << s;
        if (!name.isEmpty()) {
            EXPECT_TRUE(name.front().isUpper()) << s << " " << name.toStdString();
        }
    }
    EXPECT_EQ(requestName(state::WriteBlock01 + 1), QStringLiteral("Zapis bloku 02"));
    EXPECT_EQ(requestName(state::ReadBlock04 + 8), QStringLiteral("Odczyt bloku 0C"));
}
