#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QThread>

#include "platform/time_source.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include <sys/types.h>

struct sockaddr_in;

namespace kxcfg {

// The outcome of one ICMP echo request.
struct EchoReply
{
    enum class Status { Received, TimedOut, Failed };
    Status status = Status::Failed;
    int rttMs = 0;         // round-trip time (Received), the time waited (TimedOut)
    int bytesReceived = 0; // the size of the echo reply
    QString fromAddress;   // the address that answered
    QString error;         // Failed: why the request could not be sent
};

// Sends one echo request to a host given as text (an address or a name) and waits for its
// reply. It blocks and runs on a ping thread; it gives up early when cancel is set.
class EchoProbe
{
public:
    virtual ~EchoProbe() = default;
    virtual EchoReply echo(const QString &host, int packetSize, int timeoutMs,
                           const std::atomic_bool &cancel) = 0;
};

// The socket calls of an ICMP echo. Tests put a fake socket behind them, so that each case (no
// ICMP socket allowed, only a raw one, a datagram one) runs on any system and as any user.
struct IcmpSocketCalls
{
    // socket(AF_INET, type, IPPROTO_ICMP) with type SOCK_DGRAM or SOCK_RAW: a descriptor that
    // poll() waits on, or -1 with errno set.
    std::function<int(int type)> open;
    // sendto(): the request to that address.
    std::function<ssize_t(int fd, const QByteArray &packet, const sockaddr_in &to)> send;
    // recvfrom(): one message into the buffer, with the address it came from.
    std::function<ssize_t(int fd, unsigned char *buffer, std::size_t size, sockaddr_in *from)> receive;

    // The system's own.
    static IcmpSocketCalls system();
};

// ICMP echo through an unprivileged ICMP datagram socket, which Linux allows to the groups
// named in net.ipv4.ping_group_range, else through a raw ICMP socket where the process may open
// one (root, CAP_NET_RAW). Where neither is allowed, every echo fails with a message that says
// what to do. No program is run and nothing typed reaches a shell: the host is resolved as an
// IPv4 address or name.
class IcmpEchoProbe : public EchoProbe
{
public:
    explicit IcmpEchoProbe(IcmpSocketCalls calls = IcmpSocketCalls::system());

    EchoReply echo(const QString &host, int packetSize, int timeoutMs,
                   const std::atomic_bool &cancel) override;
    // Whether an ICMP socket can be had through these calls (why not, when it cannot).
    bool socketPermitted(QString *why = nullptr) const;
    // Whether this process may open such a socket (why not, when it may not).
    static bool permitted(QString *why = nullptr) { return IcmpEchoProbe().socketPermitted(why); }
    // What the technician is told when no ICMP socket is allowed: the command that allows it.
    static QString notPermittedMessage();

private:
    IcmpSocketCalls m_calls;
};

// The one-echo worker thread: sends its echo and reports the reply, then ends.
class MakePING : public QThread
{
    Q_OBJECT
public:
    MakePING(std::shared_ptr<EchoProbe> probe, const QString &host, std::shared_ptr<std::atomic_bool> cancel,
             QObject *parent = nullptr);

signals:
    void replied(const kxcfg::EchoReply &reply);

protected:
    void run() override;

private:
    std::shared_ptr<EchoProbe> m_probe;
    QString m_host;
    std::shared_ptr<std::atomic_bool> m_cancel;
};

// Where a ping run shows its results: the diagnostics log `memStat` and the bar `PB1`.
class PingView
{
public:
    virtual ~PingView() = default;
    virtual int pingLogLineCount() const = 0;
    virtual void pingLogLine(const QString &line) = 0;
    virtual int pingBarMaximum() const = 0;
    // The bar's position, and its one colour when given (else the colour stays).
    virtual void setPingBar(int position, const std::optional<QColor> &colour) = 0;
};

// The ping check of a GPRS session: one echo request to the module's address per second, one
// log line per reply, the round-trip time on the bar in colour bands. Each echo runs on its own
// short-lived thread (MakePING); its reply is handled on the main thread, which starts the next
// echo at least 1000 ms after the previous one started, until the run is stopped or an echo
// cannot be sent. The first reply of a run is not shown.
class PingCheck : public QObject
{
    Q_OBJECT
public:
    static constexpr int PacketSize = 64;
    static constexpr int ReceiveTimeoutMs = 5000;
    static constexpr int IntervalMs = 1000;

    explicit PingCheck(PingView &view, std::shared_ptr<EchoProbe> probe = nullptr, QObject *parent = nullptr);
    // Waits for an echo in flight (it is told to give up first).
    ~PingCheck() override;

    // Starts a run to that host: `BreakPing` cleared, `First` set, one echo.
    void start(const QString &host);
    // `BreakPing`: no more lines and no next echo; an echo in flight completes unseen.
    void stop();
    bool running() const { return !BreakPing && m_active; }
    // Echo threads still running.
    int threadsInFlight() const { return int(m_threads.size()); }
    // The echo facility of the next echoes.
    void setProbe(std::shared_ptr<EchoProbe> probe) { m_probe = std::move(probe); }

    // The reply handler: the log line, the bar, and the next echo.
    void ICMPReply(const EchoReply &reply);

    // The log line of a reply that counts as received.
    static QString replyLine(int lineNumber, const EchoReply &reply);
    static QString timeoutLine(int lineNumber);
    // The bar's position and colour for a round-trip time, on a bar of that maximum.
    static int barPosition(int rttMs, int maximum);
    static QColor barColour(int position, int maximum);

    bool BreakPing = true;
    bool First = false;
    qint64 LastPing = 0;

private:
    void launch();
    void echoFailed(const EchoReply &reply);
    void threadDone(quint64 run, const EchoReply &reply);

    PingView &m_view;
    std::shared_ptr<EchoProbe> m_probe;
    std::shared_ptr<std::atomic_bool> m_cancel;
    QString m_host;
    platform::Timer *m_next; // the pause before the next echo
    quint64 m_run = 0;       // bumps with every start: a reply of an earlier run is not this run's
    bool m_active = false;
    std::set<MakePING *> m_threads;
};

} // namespace kxcfg
