// The ping check: its lines, bar and cadence with a scripted echo facility in virtual time, and
// real ICMP echo requests to 127.0.0.1 where the system allows them.
#include "kxcfg/blocks/text_table.h"
#include "kxcfg/link/ping_check.h"

#include "platform/time_source.h"
#include "tests/support/wait.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kxcfg;

namespace {

// Answers echoes from a script (a reply from 10.0.0.1 in 23 ms when the script is empty); with
// `hold` set each echo waits until the test releases it.
class ScriptedProbe : public EchoProbe
{
public:
    EchoReply echo(const QString &host, int packetSize, int timeoutMs, const std::atomic_bool &) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_calls;
        m_hosts << host;
        m_sizes << packetSize;
        m_timeouts << timeoutMs;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return !hold || m_released > 0; });
        if (hold)
            --m_released;
        if (script.empty())
            return received(23);
        const EchoReply r = script.front();
        script.pop_front();
        return r;
    }

    static EchoReply received(int rtt)
    {
        EchoReply r;
        r.status = EchoReply::Status::Received;
        r.rttMs = rtt;
        r.bytesReceived = 64;
        r.fromAddress = QStringLiteral("10.0.0.1");
        return r;
    }
    static EchoReply lost()
    {
        EchoReply r;
        r.status = EchoReply::Status::TimedOut;
        r.rttMs = 5000;
        return r;
    }
    static EchoReply failed(const QString &why)
    {
        EchoReply r;
        r.status = EchoReply::Status::Failed;
        r.error = why;
        return r;
    }

    int calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_released;
        m_changed.notify_all();
    }
    QStringList hosts()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_hosts;
    }

    // Set before the run starts.
    bool hold = false;
    std::deque<EchoReply> script;
    QList<int> m_sizes, m_timeouts;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_calls = 0;
    int m_released = 0;
    QStringList m_hosts;
};

class RecordingView : public PingView
{
public:
    QStringList lines;
    int maximum = 5000;
    int position = -1;
    QColor colour;

    int pingLogLineCount() const override { return int(lines.size()); }
    void pingLogLine(const QString &line) override { lines << line; }
    int pingBarMaximum() const override { return maximum; }
    void setPingBar(int p, const std::optional<QColor> &c) override
    {
        position = p;
        if (c)
            colour = *c;
    }
};

class Ping : public ::testing::Test
{
protected:
    platform::VirtualTime vt;
    RecordingView view;
    std::shared_ptr<ScriptedProbe> probe = std::make_shared<ScriptedProbe>();
    PingCheck ping{view, probe};

    // Lets the echo threads finish and their replies be handled, without moving the clock.
    void settle()
    {
        ASSERT_TRUE(waitUntil([&] { return ping.threadsInFlight() == 0; }, kEventLimitMs));
        QCoreApplication::processEvents();
    }
    // A run whose echoes wait for the test: the first one answered, the second one waiting.
    void toTheSecondEchoHeld()
    {
        probe->hold = true;
        ping.start(QStringLiteral("module"));
        ASSERT_TRUE(waitUntil([&] { return probe->calls() == 1; }, kEventLimitMs));
        probe->release();
        settle();
        vt.advance(1000);
        ASSERT_TRUE(waitUntil([&] { return probe->calls() == 2; }, kEventLimitMs));
    }
    // Moves the clock in steps, letting every echo started on the way finish.
    void run(qint64 ms)
    {
        settle();
        for (qint64 done = 0; done < ms; done += 10) {
            vt.advance(qMin<qint64>(10, ms - done));
            settle();
        }
    }
};

} // namespace

TEST_F(Ping, OneEchoASecondTheFirstReplyUnseen)
{
    view.lines = {QStringLiteral("earlier"), QStringLiteral("lines")};
    ping.start(QStringLiteral("10.0.0.1"));
    settle();
    EXPECT_EQ(probe->calls(), 1);
    EXPECT_EQ(view.lines.size(), 2); // the first reply of a run shows nothing
    EXPECT_EQ(view.position, -1);
    run(990);
    EXPECT_EQ(probe->calls(), 1);
    run(10);
    EXPECT_EQ(probe->calls(), 2);
    EXPECT_EQ(view.lines.last(), QStringLiteral("0003: Odebrano bajtów 64 z 10.0.0.1: czas=23 ms"));
    EXPECT_EQ(view.position, 5000 - 23);
    EXPECT_EQ(view.colour, QColor(0, 255, 0));
    run(3000);
    EXPECT_EQ(probe->calls(), 5);
    EXPECT_EQ(view.lines.size(), 6);
    EXPECT_EQ(probe->hosts().first(), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(probe->m_sizes.first(), 64);
    EXPECT_EQ(probe->m_timeouts.first(), 5000);
    EXPECT_TRUE(ping.running());
}

TEST_F(Ping, RepliesLostAndAtOnce)
{
    probe->script = {ScriptedProbe::received(10), ScriptedProbe::received(0), ScriptedProbe::lost(),
                     ScriptedProbe::received(4950), ScriptedProbe::received(4949)};
    ping.start(QStringLiteral("module"));
    run(4000);
    ASSERT_EQ(view.lines.size(), 4);
    EXPECT_EQ(view.lines[0], QStringLiteral("0001: Odebrano bajtów 64 z 10.0.0.1: czas<1 ms"));
    EXPECT_EQ(view.lines[1], QStringLiteral("0002: TIMEOUT"));
    EXPECT_EQ(view.lines[2], QStringLiteral("0003: TIMEOUT")); // 4950 ms counts as lost
    EXPECT_EQ(view.lines[3], QStringLiteral("0004: Odebrano bajtów 64 z 10.0.0.1: czas=4949 ms"));
    EXPECT_EQ(view.position, 51);
    EXPECT_EQ(view.colour, QColor(Qt::black));
}

TEST_F(Ping, ALostReplyLeavesTheBarAtZeroInItsColour)
{
    probe->script = {ScriptedProbe::received(1), ScriptedProbe::received(100), ScriptedProbe::lost()};
    ping.start(QStringLiteral("module"));
    run(1000);
    EXPECT_EQ(view.position, 4900);
    EXPECT_EQ(view.colour, QColor(0, 255, 0));
    run(1000);
    EXPECT_EQ(view.position, 0);
    EXPECT_EQ(view.colour, QColor(0, 255, 0));
}

TEST_F(Ping, BarBands)
{
    struct Row
    {
        int rtt;
        int position;
        QColor colour;
    };
    for (const Row &r : {Row{0, 5000, QColor(0, 255, 0)}, Row{499, 4501, QColor(0, 255, 0)},
                         Row{500, 4500, QColor(0, 128, 0)}, Row{1399, 3601, QColor(0, 128, 0)},
                         Row{1400, 3600, QColor(255, 255, 0)}, Row{1999, 3001, QColor(255, 255, 0)},
                         Row{2000, 3000, QColor(255, 0, 0)}, Row{2999, 2001, QColor(255, 0, 0)},
                         Row{3000, 2000, QColor(Qt::black)}, Row{5000, 0, QColor(Qt::black)},
                         Row{7000, 0, QColor(Qt::black)}}) {
        SCOPED_TRACE(r.rtt);
        const int position = PingCheck::barPosition(r.rtt, 5000);
        EXPECT_EQ(position, r.position);
        EXPECT_EQ(PingCheck::barColour(position, 5000), r.colour);
    }
}

TEST_F(Ping, ASlowReplyIsFollowedAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(toTheSecondEchoHeld());
    // The second echo's reply takes 1.5 s: the third echo leaves as soon as it is in.
    vt.advance(1500);
    probe->release();
    ASSERT_TRUE(waitUntil([&] { return probe->calls() == 3; }, kEventLimitMs));
    EXPECT_EQ(view.lines.size(), 1);
    ping.stop();
    probe->release();
    settle();
}

TEST_F(Ping, StoppedWhileAnEchoIsWaiting)
{
    ASSERT_NO_FATAL_FAILURE(toTheSecondEchoHeld());
    ping.stop();
    probe->release();
    run(5000);
    EXPECT_TRUE(view.lines.isEmpty());
    EXPECT_EQ(probe->calls(), 2);
    EXPECT_FALSE(ping.running());

    // A new run shows nothing of its first reply again; its lines follow those already there.
    probe->hold = false;
    view.lines = {QStringLiteral("x")};
    ping.start(QStringLiteral("module"));
    run(1000);
    EXPECT_EQ(view.lines, QStringList({"x", "0002: Odebrano bajtów 64 z 10.0.0.1: czas=23 ms"}));
}

TEST_F(Ping, AnEchoThatCannotBeSentEndsTheRun)
{
    probe->script = {ScriptedProbe::received(5), ScriptedProbe::failed(QStringLiteral("brak uprawnień"))};
    ping.start(QStringLiteral("module"));
    run(3000);
    const QString stars(45, QLatin1Char('*'));
    EXPECT_EQ(view.lines, QStringList({stars, GetText(130), stars, QStringLiteral("brak uprawnień")}));
    EXPECT_EQ(probe->calls(), 2);
    EXPECT_FALSE(ping.running());
}

namespace {

// A fake ICMP socket behind IcmpSocketCalls: which kinds the system refuses (and with what
// error), and what arrives for each request, delivered through a socket pair so that poll()
// waits on it as on the real socket. Replies come from 127.0.0.1.
class FakeIcmp
{
public:
    int datagramError = 0; // 0: the datagram kind is allowed
    int rawError = 0;
    // The messages that arrive after a request (raw: as a raw socket gives them).
    std::function<QList<QByteArray>(const QByteArray &request, bool raw)> arrivals;
    QList<int> opened; // the kinds asked for, in order
    QList<QByteArray> requests;

    FakeIcmp() = default;
    FakeIcmp(const FakeIcmp &) = delete;
    FakeIcmp &operator=(const FakeIcmp &) = delete;
    ~FakeIcmp()
    {
        for (const auto &[ours, peer] : m_peers)
            ::close(peer);
    }

    IcmpSocketCalls calls()
    {
        IcmpSocketCalls c;
        c.open = [this](int type) {
            opened << type;
            const int refused = type == SOCK_RAW ? rawError : datagramError;
            if (refused) {
                errno = refused;
                return -1;
            }
            int pair[2];
            if (::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair) != 0)
                return -1;
            m_peers[pair[0]] = pair[1];
            m_raw[pair[0]] = type == SOCK_RAW;
            return pair[0];
        };
        c.send = [this](int fd, const QByteArray &packet, const sockaddr_in &to) -> ssize_t {
            EXPECT_EQ(to.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
            requests << packet;
            if (arrivals) {
                for (const QByteArray &m : arrivals(packet, m_raw[fd]))
                    EXPECT_EQ(::send(m_peers[fd], m.constData(), std::size_t(m.size()), 0), m.size());
            }
            return packet.size();
        };
        c.receive = [](int fd, unsigned char *buffer, std::size_t size, sockaddr_in *from) -> ssize_t {
            from->sin_family = AF_INET;
            from->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            return ::recv(fd, buffer, size, 0);
        };
        return c;
    }

    // The echo reply to a request, its identifier and sequence changed by the given amounts; a
    // raw socket gives it behind an IPv4 header of 20 bytes.
    static QByteArray reply(const QByteArray &request, bool raw, int otherIdentifier = 0,
                            int otherSequence = 0)
    {
        QByteArray r = request;
        r[0] = char(0);
        r[5] = char(quint8(r[5]) + otherIdentifier);
        r[7] = char(quint8(r[7]) + otherSequence);
        return raw ? QByteArray::fromHex("4500005400004000400100007f0000017f000001") + r : r;
    }

private:
    std::map<int, int> m_peers; // our end -> the peer end the replies are written to
    std::map<int, bool> m_raw;
};

} // namespace

TEST(IcmpEcho, AHostThatCannotBeFoundFails)
{
    IcmpEchoProbe probe;
    std::atomic_bool cancel{false};
    const EchoReply r = probe.echo(QString(), 64, 5000, cancel);
    EXPECT_EQ(r.status, EchoReply::Status::Failed);
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("Nie można odnaleźć adresu"))) << r.error.toStdString();
}

// Neither kind of ICMP socket: a refusal tells the technician what to run, any other error is
// given in the system's words. Nothing is sent.
TEST(IcmpEcho, NotPermittedSaysSo)
{
    struct Row
    {
        int datagramError, rawError;
        bool toldWhatToRun;
    };
    for (const Row &row : {Row{EACCES, EPERM, true}, Row{EPERM, EPERM, true}, Row{EMFILE, EPERM, false}}) {
        SCOPED_TRACE(row.datagramError);
        FakeIcmp fake;
        fake.datagramError = row.datagramError;
        fake.rawError = row.rawError;
        IcmpEchoProbe probe(fake.calls());
        QString why;
        EXPECT_FALSE(probe.socketPermitted(&why));
        std::atomic_bool cancel{false};
        const EchoReply r = probe.echo(QStringLiteral("127.0.0.1"), 64, 5000, cancel);
        EXPECT_EQ(r.status, EchoReply::Status::Failed);
        EXPECT_EQ(r.error, why);
        EXPECT_EQ(r.error == IcmpEchoProbe::notPermittedMessage(), row.toldWhatToRun)
            << r.error.toStdString();
        EXPECT_TRUE(fake.requests.isEmpty());
    }
}

// Where only a raw socket may be had (a process run as root, or with CAP_NET_RAW, outside the
// group range): the replies come behind their IP header and with every ICMP message of the
// host; only the reply with this process's identifier and this request's sequence counts.
TEST(IcmpEcho, AProcessThatMayOpenARawSocketPingsWhateverTheGroupRange)
{
    FakeIcmp fake;
    fake.datagramError = EACCES;
    fake.arrivals = [](const QByteArray &request, bool raw) {
        EXPECT_TRUE(raw);
        const QByteArray header = QByteArray::fromHex("4500005400004000400100007f0000017f000001");
        return QList<QByteArray>{header + request,                 // the request itself, seen on the loopback
                                 FakeIcmp::reply(request, raw, 1), // another process's echo
                                 FakeIcmp::reply(request, raw, 0, 1), // another request's reply
                                 header.left(10),                     // a cut message
                                 FakeIcmp::reply(request, raw)};
    };
    IcmpEchoProbe probe(fake.calls());
    EXPECT_TRUE(probe.socketPermitted());
    fake.opened.clear();
    std::atomic_bool cancel{false};
    const EchoReply r = probe.echo(QStringLiteral("127.0.0.1"), 64, 5000, cancel);
    ASSERT_EQ(r.status, EchoReply::Status::Received) << r.error.toStdString();
    EXPECT_EQ(fake.opened, QList<int>({SOCK_DGRAM, SOCK_RAW}));
    ASSERT_EQ(fake.requests.size(), 1);
    EXPECT_EQ(fake.requests[0].size(), 64);
    EXPECT_EQ(quint8(fake.requests[0][0]), 8); // an echo request
    EXPECT_EQ(r.fromAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(r.bytesReceived, 64);
}

// A datagram socket: the system sets the identifier and gives only the ICMP message; a reply
// to an earlier request (another sequence) does not count, and without the right one the echo
// times out.
TEST(IcmpEcho, ADatagramSocketTakesOnlyTheReplyToItsRequest)
{
    FakeIcmp fake;
    bool answer = true;
    fake.arrivals = [&answer](const QByteArray &request, bool raw) {
        EXPECT_FALSE(raw);
        QList<QByteArray> m{FakeIcmp::reply(request, raw, 0, -1)};
        if (answer)
            m << FakeIcmp::reply(request, raw, 7);
        return m;
    };
    IcmpEchoProbe probe(fake.calls());
    std::atomic_bool cancel{false};
    const EchoReply r = probe.echo(QStringLiteral("127.0.0.1"), 64, 5000, cancel);
    ASSERT_EQ(r.status, EchoReply::Status::Received) << r.error.toStdString();
    EXPECT_EQ(fake.opened, QList<int>({SOCK_DGRAM}));
    EXPECT_EQ(r.bytesReceived, 64);

    answer = false;
    const EchoReply lost = probe.echo(QStringLiteral("127.0.0.1"), 64, 300, cancel);
    EXPECT_EQ(lost.status, EchoReply::Status::TimedOut);
    EXPECT_EQ(lost.rttMs, 300);
}

TEST(IcmpEcho, TheTechnicianIsToldWhatToRun)
{
    const QString text = IcmpEchoProbe::notPermittedMessage();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Ping nie działa"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("sudo sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"")));
}

// The system's own sockets: an echo to the loopback where this process may send one, else the
// reason it may not, whichever user runs it.
TEST(IcmpEcho, Loopback)
{
    const int raw = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    QString why;
    const bool permitted = IcmpEchoProbe::permitted(&why);
    if (raw >= 0) {
        ::close(raw);
        EXPECT_TRUE(permitted) << why.toStdString(); // a raw socket does whatever the group range
    }
    IcmpEchoProbe probe;
    std::atomic_bool cancel{false};
    const EchoReply r = probe.echo(QStringLiteral("127.0.0.1"), 64, 5000, cancel);
    if (!permitted) {
        EXPECT_EQ(r.status, EchoReply::Status::Failed);
        EXPECT_EQ(r.error, why);
        return;
    }
    ASSERT_EQ(r.status, EchoReply::Status::Received) << r.error.toStdString();
    EXPECT_EQ(r.fromAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(r.bytesReceived, 64);
    EXPECT_LT(r.rttMs, 1000);
}

TEST(IcmpEcho, ALoopbackRunInRealTime)
{
    QString why;
    const bool permitted = IcmpEchoProbe::permitted(&why);
    RecordingView view;
    PingCheck ping(view);
    ping.start(QStringLiteral("localhost"));
    if (!permitted) {
        // The run ends at its first echo, saying why.
        ASSERT_TRUE(waitUntil([&] { return !ping.running(); }, kEventLimitMs));
        const QString stars(45, QLatin1Char('*'));
        EXPECT_EQ(view.lines, QStringList({stars, GetText(130), stars, why}));
        return;
    }
    ASSERT_TRUE(waitUntil([&] { return view.lines.size() >= 2; }, kEventLimitMs));
    ping.stop();
    EXPECT_TRUE(waitUntil([&] { return ping.threadsInFlight() == 0; }, kEventLimitMs));
    EXPECT_TRUE(view.lines[0].startsWith(QStringLiteral("0001: Odebrano bajtów 64 z 127.0.0.1: czas")))
        << view.lines[0].toStdString();
    EXPECT_TRUE(view.lines[1].startsWith(QStringLiteral("0002: "))) << view.lines[1].toStdString();
    EXPECT_GT(view.position, 4000);
}
