/*
 * Pings a host about once a second and shows each outcome as a log line and a bar position.
 * start() launches a thread that makes one blocking echo; its reply is queued back to the thread
 * PingCheck lives in, passes threadDone() and ends in ICMPReply(), which arms the timer or
 * launches the next echo itself. So a run has one echo at a time, and the run state needs no lock.
 * What the echo threads share is the probe, the cancel flag and the sequence counter. An echo that
 * cannot be made ends the run.
 */
#include "ping_check.h"

#include "kxcfg/blocks/text_table.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace kxcfg {

namespace {

constexpr quint8 EchoRequest = 8;
constexpr quint8 EchoReplyType = 0;
// The longest single wait in poll(), and so roughly how long a set cancel flag can go unnoticed
// while echo() waits.
constexpr int PollSliceMs = 100;
const QString Stars = QString(45, QLatin1Char('*'));

// Shared by the echoes of all probes and threads, hence atomic: an echo of an earlier run may
// still wait while a new one starts, and distinct numbers keep their replies apart. It wraps from
// 65535 to 0.
std::atomic<quint16> g_sequence{1};

// Owns the descriptor and closes it on every way out of echo(). Copying is deleted because two
// owners would close the same descriptor twice; -1 stands for no socket and is not closed.
class Socket
{
public:
    explicit Socket(int fd, bool raw = false, int error = 0) : m_fd(fd), m_raw(raw), m_error(error) {}
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    int fd() const { return m_fd; }
    // A raw socket: the replies come with their IP header, and the identifier is ours to set.
    bool raw() const { return m_raw; }
    // Without a descriptor: why the datagram kind was refused (an errno value).
    int error() const { return m_error; }

private:
    int m_fd;
    bool m_raw;
    int m_error;
};

// An ICMP socket: the unprivileged datagram kind where the system allows it to the user's
// group (net.ipv4.ping_group_range), else a raw one where the process may open it (root, or
// the CAP_NET_RAW capability). When neither can be had, fd is -1 and error() says why the
// datagram kind was refused.
std::unique_ptr<Socket> openIcmpSocket(const IcmpSocketCalls &calls)
{
    const int fd = calls.open(SOCK_DGRAM);
    if (fd >= 0)
        return std::make_unique<Socket>(fd);
    // Saved before the raw attempt, which would overwrite errno with its own reason.
    const int why = errno;
    const int rawFd = calls.open(SOCK_RAW);
    if (rawFd >= 0)
        return std::make_unique<Socket>(rawFd, true);
    return std::make_unique<Socket>(-1, false, why);
}

// One's complement sum of big-endian 16-bit words, an odd last byte taken as the high half of a
// word. Carries are folded back in until none is left: 0x0800 + 0xF900 = 0x10100, folded to
// 0x0101, inverted to 0xFEFE. The checksum field must be zero while this runs.
quint16 internetChecksum(const unsigned char *data, std::size_t size)
{
    quint32 sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        sum += quint32(data[i] << 8 | data[i + 1]);
    if (size % 2)
        sum += quint32(data[size - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}

// The system's words for an error number (safe on any thread).
QString systemError(int code)
{
    return QString::fromStdString(std::error_code(code, std::generic_category()).message());
}

EchoReply failed(const QString &why)
{
    EchoReply r;
    r.status = EchoReply::Status::Failed;
    r.error = why;
    return r;
}

// The IPv4 address of a host given as text; false when it has none.
bool resolve(const QString &host, sockaddr_in *to)
{
    // getaddrinfo() reads a C string, so a name with a NUL inside would be looked up cut short; it
    // is turned down instead.
    const QByteArray name = host.trimmed().toUtf8();
    if (name.isEmpty() || name.contains('\0'))
        return false;
    addrinfo hints{};
    // IPv4 only, which is what makes the copy of a sockaddr_in below match the size of the address
    // found. The first address in the list is used.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(name.constData(), nullptr, &hints, &found) != 0 || !found)
        return false;
    std::memcpy(to, found->ai_addr, sizeof(sockaddr_in));
    ::freeaddrinfo(found);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// ICMP echo

QString IcmpEchoProbe::notPermittedMessage()
{
    return QStringLiteral("Ping nie działa: system nie pozwala temu użytkownikowi wysyłać pakietów ICMP. "
                          "Administrator komputera może na to pozwolić poleceniem: "
                          "sudo sysctl -w net.ipv4.ping_group_range=\"0 2147483647\" "
                          "(na stałe: wiersz net.ipv4.ping_group_range = 0 2147483647 "
                          "w pliku /etc/sysctl.d/60-ping.conf).");
}

// SOCK_CLOEXEC keeps the descriptor from programs this process may start. fromSize is set anew for
// each receive because recvfrom() overwrites it.
IcmpSocketCalls IcmpSocketCalls::system()
{
    IcmpSocketCalls calls;
    calls.open = [](int type) { return ::socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP); };
    calls.send = [](int fd, const QByteArray &packet, const sockaddr_in &to) {
        return ::sendto(fd, packet.constData(), std::size_t(packet.size()), 0,
                        reinterpret_cast<const sockaddr *>(&to), sizeof(to));
    };
    calls.receive = [](int fd, unsigned char *buffer, std::size_t size, sockaddr_in *from) {
        socklen_t fromSize = sizeof(*from);
        return ::recvfrom(fd, buffer, size, 0, reinterpret_cast<sockaddr *>(from), &fromSize);
    };
    return calls;
}

IcmpEchoProbe::IcmpEchoProbe(IcmpSocketCalls calls) : m_calls(std::move(calls)) {}

// Opens a socket the way echo() does and closes it at once; nothing is sent. `why` is left
// untouched on success.
bool IcmpEchoProbe::socketPermitted(QString *why) const
{
    const std::unique_ptr<Socket> s = openIcmpSocket(m_calls);
    if (s->fd() >= 0)
        return true;
    if (why)
        *why = s->error() == EACCES || s->error() == EPERM ? notPermittedMessage() : systemError(s->error());
    return false;
}

// Builds and sends one request, then reads messages until the matching reply, the deadline or a
// cancel. A cancel is reported as TimedOut with the full timeout as its time, just like a real
// timeout.
EchoReply IcmpEchoProbe::echo(const QString &host, int packetSize, int timeoutMs,
                              const std::atomic_bool &cancel)
{
    sockaddr_in to{};
    if (!resolve(host, &to))
        return failed(QStringLiteral("Nie można odnaleźć adresu „%1”.").arg(host.trimmed()));
    const std::unique_ptr<Socket> socket = openIcmpSocket(m_calls);
    const Socket &s = *socket;
    if (s.fd() < 0) {
        if (s.error() == EACCES || s.error() == EPERM)
            return failed(notPermittedMessage());
        return failed(systemError(s.error()));
    }

    // Type, code, checksum, identifier (on a datagram socket the system puts the socket's own),
    // sequence, then the payload up to the packet size.
    const quint16 sequence = g_sequence.fetch_add(1);
    const quint16 identifier = quint16(::getpid());
    // Never shorter than the 8-byte ICMP header, and zero-filled so that the checksum bytes count
    // as zero in the sum. A size of 64 leaves 56 payload bytes, holding 8 to 63.
    QByteArray packet(qMax(packetSize, 8), '\0');
    auto *bytes = reinterpret_cast<unsigned char *>(packet.data());
    bytes[0] = EchoRequest;
    bytes[4] = quint8(identifier >> 8);
    bytes[5] = quint8(identifier & 0xFF);
    bytes[6] = quint8(sequence >> 8);
    bytes[7] = quint8(sequence & 0xFF);
    for (qsizetype i = 8; i < packet.size(); ++i)
        bytes[i] = quint8(i);
    const quint16 sum = internetChecksum(bytes, std::size_t(packet.size()));
    bytes[2] = quint8(sum >> 8);
    bytes[3] = quint8(sum & 0xFF);

    // Started after the name is resolved, so a slow lookup counts neither in the round-trip time
    // nor against the timeout.
    QElapsedTimer clock;
    clock.start();
    if (m_calls.send(s.fd(), packet, to) < 0)
        return failed(systemError(errno));

    // Large enough for the biggest IPv4 packet (65535 bytes), header included.
    unsigned char buffer[65536];
    for (;;) {
        // Worked out anew on each pass, so that unrelated messages, empty slices and interrupted
        // waits cannot extend the deadline.
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0 || cancel.load()) {
            EchoReply r;
            r.status = EchoReply::Status::TimedOut;
            r.rttMs = timeoutMs;
            return r;
        }
        pollfd p{s.fd(), POLLIN, 0};
        const int ready = ::poll(&p, 1, int(qMin<qint64>(left, PollSliceMs)));
        if (ready < 0 && errno != EINTR)
            return failed(systemError(errno));
        if (ready <= 0)
            continue;
        sockaddr_in from{};
        const ssize_t received = m_calls.receive(s.fd(), buffer, sizeof(buffer), &from);
        // A failed or empty read does not end the echo; the wait goes on until the deadline.
        if (received <= 0)
            continue;
        // A raw socket gives every ICMP message with its IP header: skip the header, and take
        // only the reply with this process's identifier.
        const std::size_t header = s.raw() ? std::size_t(buffer[0] & 0x0F) * 4 : 0;
        // The low four bits of the first IP byte give the header length in 32-bit words: 0x45
        // means 5 * 4 = 20 bytes, so a raw message needs at least 28 bytes before the ICMP fields
        // can be read.
        if (std::size_t(received) < header + 8)
            continue;
        const unsigned char *icmp = buffer + header;
        const ssize_t n = received - ssize_t(header);
        // The sequence check drops late replies to earlier echoes; the type check drops other ICMP
        // messages.
        if (icmp[0] != EchoReplyType || (quint16(icmp[6] << 8 | icmp[7]) != sequence))
            continue; // not the reply to this request
        if (s.raw() && quint16(icmp[4] << 8 | icmp[5]) != identifier)
            continue;
        EchoReply r;
        r.status = EchoReply::Status::Received;
        r.rttMs = int(clock.elapsed());
        // Counted without the IP header, so both socket kinds report the same size for the same
        // reply.
        r.bytesReceived = int(n);
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof(text));
        r.fromAddress = QString::fromLatin1(text);
        return r;
    }
}

// ---------------------------------------------------------------------------------------------
// The echo thread

MakePING::MakePING(std::shared_ptr<EchoProbe> probe, const QString &host,
                   std::shared_ptr<std::atomic_bool> cancel, QObject *parent)
    : QThread(parent), m_probe(std::move(probe)), m_host(host), m_cancel(std::move(cancel))
{
}

// Runs on the new thread and has no event loop: the thread ends once the reply is emitted.
void MakePING::run()
{
    const EchoReply reply =
        m_probe->echo(m_host, PingCheck::PacketSize, PingCheck::ReceiveTimeoutMs, *m_cancel);
    emit replied(reply);
}

// ---------------------------------------------------------------------------------------------
// The run

PingCheck::PingCheck(PingView &view, std::shared_ptr<EchoProbe> probe, QObject *parent)
    : QObject(parent), m_view(view), m_probe(probe ? std::move(probe) : std::make_shared<IcmpEchoProbe>()),
      m_cancel(std::make_shared<std::atomic_bool>(false)), m_next(new platform::Timer(this))
{
    m_next->setSingleShot(true);
    // BreakPing is public and can be set without stop(), which would leave the timer running, so
    // it is looked at again here.
    connect(m_next, &platform::Timer::timeout, this, [this]() {
        if (BreakPing)
            m_active = false;
        else
            launch();
    });
}

// The flag makes waiting echoes give up at their next poll slice. Disconnecting first keeps the
// finished handler from changing m_threads during the loop, and wait() is needed because a QThread
// must not be destroyed while it runs; the thread objects then go as children of this one.
PingCheck::~PingCheck()
{
    m_cancel->store(true);
    for (MakePING *t : m_threads) {
        t->disconnect(this);
        t->wait();
    }
}

// Does not set m_cancel, so the echo in flight runs to its reply or timeout; ICMPReply() then sees
// BreakPing and clears m_active.
void PingCheck::stop()
{
    BreakPing = true;
    m_next->stop();
}

// May be called during a run: the new m_run makes threadDone() drop the reply of the echo still in
// flight, which would otherwise set off a second chain of echoes.
void PingCheck::start(const QString &host)
{
    m_next->stop();
    m_host = host;
    BreakPing = false;
    First = true;
    ++m_run;
    m_active = true;
    launch();
}

void PingCheck::launch()
{
    LastPing = platform::tickCount();
    auto *thread = new MakePING(m_probe, m_host, m_cancel, this);
    // Copied into the handler, so the reply carries the number of the run it was sent in, whatever
    // m_run is by then.
    const quint64 run = m_run;
    connect(
        thread, &MakePING::replied, this, [this, run](const EchoReply &r) { threadDone(run, r); },
        Qt::QueuedConnection);
    // Comes after the reply, which was queued earlier. deleteLater() leaves the deletion to the
    // event loop rather than deleting the sender inside its own signal.
    connect(thread, &QThread::finished, this, [this, thread]() {
        m_threads.erase(thread);
        thread->deleteLater();
    });
    m_threads.insert(thread);
    thread->start();
}

void PingCheck::threadDone(quint64 run, const EchoReply &reply)
{
    if (run != m_run)
        return; // a run stopped since; its echo completed unseen
    if (reply.status == EchoReply::Status::Failed) {
        echoFailed(reply);
        return;
    }
    ICMPReply(reply);
}

// Arms no timer, so the run is over. `First` is not consulted: a failure of the very first echo is
// shown too.
void PingCheck::echoFailed(const EchoReply &reply)
{
    m_active = false;
    m_view.pingLogLine(Stars);
    m_view.pingLogLine(GetText(130));
    m_view.pingLogLine(Stars);
    if (!reply.error.isEmpty())
        m_view.pingLogLine(reply.error);
}

void PingCheck::ICMPReply(const EchoReply &reply)
{
    if (BreakPing) {
        m_active = false;
        return;
    }
    // Replies within 50 ms of the timeout count as lost: 4949 ms is shown as received, 4950 ms as
    // TIMEOUT.
    const bool received = reply.status == EchoReply::Status::Received && reply.rttMs < ReceiveTimeoutMs - 50;
    if (First) {
        First = false;
    } else {
        // Numbered by the lines already in the log, not by the echoes of this run.
        const int line = m_view.pingLogLineCount() + 1;
        if (received) {
            m_view.pingLogLine(replyLine(line, reply));
            const int maximum = m_view.pingBarMaximum();
            const int position = barPosition(reply.rttMs, maximum);
            m_view.setPingBar(position, barColour(position, maximum));
        } else {
            m_view.pingLogLine(timeoutLine(line));
            m_view.setPingBar(0, std::nullopt);
        }
    }
    // The next echo starts no sooner than a second after this one did.
    const qint64 left = IntervalMs - (platform::tickCount() - LastPing);
    if (left > 0)
        m_next->start(int(left));
    else
        launch();
}

// The number is padded to four digits, as in 0007. A time of 0 ms is written "<1 ms", 12 ms as
// "=12 ms".
QString PingCheck::replyLine(int lineNumber, const EchoReply &reply)
{
    return QStringLiteral("%1").arg(lineNumber, 4, 10, QLatin1Char('0')) + QStringLiteral(": ") +
           GetText(127) + QLatin1Char(' ') + QString::number(reply.bytesReceived) + QLatin1Char(' ') +
           GetText(128) + QLatin1Char(' ') + reply.fromAddress + QStringLiteral(": ") + GetText(129) +
           (reply.rttMs == 0 ? QStringLiteral("<1") : QStringLiteral("=") + QString::number(reply.rttMs)) +
           QStringLiteral(" ms");
}

QString PingCheck::timeoutLine(int lineNumber)
{
    return QStringLiteral("%1: TIMEOUT").arg(lineNumber, 4, 10, QLatin1Char('0'));
}

// The faster the reply, the fuller the bar: on a maximum of 1000, 150 ms gives 850, and 1200 ms
// gives 0 rather than a negative position.
int PingCheck::barPosition(int rttMs, int maximum)
{
    return rttMs > maximum ? 0 : maximum - rttMs;
}

// Takes the position from barPosition(), not the time. For a maximum of 1000 the limits are 400,
// 600, 720 and 900, each belonging to the band below it: 850 is dark green, 950 bright green.
QColor PingCheck::barColour(int position, int maximum)
{
    const int t1 = qRound(maximum * 0.4), t2 = qRound(maximum * 0.6), t3 = qRound(maximum * 0.72),
              t4 = qRound(maximum * 0.9);
    if (position <= t1)
        return Qt::black;
    if (position <= t2)
        return QColor(255, 0, 0);
    if (position <= t3)
        return QColor(255, 255, 0);
    if (position <= t4)
        return QColor(0, 128, 0);
    return QColor(0, 255, 0);
}

} // namespace kxcfg
