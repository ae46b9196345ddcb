#include "sim_link.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace sim {

// ---------------------------------------------------------------------------------------------
// SimLink

SimLink::~SimLink() = default;

namespace {

// How far ahead of a burst's end the pacer wakes in real time to wait out the rest exactly.
constexpr double FinalWaitMs = 2.0;

bool virtualClock()
{
    return dynamic_cast<platform::VirtualTime *>(&platform::timeSource()) != nullptr;
}

} // namespace

double lineClockMs()
{
    if (virtualClock())
        return static_cast<double>(platform::timeSource().tickCount());
    static const QElapsedTimer clock = []() {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

void SimLink::send(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    if (m_baud <= 0 && m_queue.isEmpty()) {
        writeNow(bytes);
        return;
    }
    const bool idle = m_queue.isEmpty();
    m_queue += bytes;
    if (!m_pacer) {
        m_pacer = new platform::Timer(this, 1);
        m_pacer->setSingleShot(true);
        connect(m_pacer, &platform::Timer::timeout, this, &SimLink::pump);
    }
    if (idle) {
        m_burstStart = std::max(lineClockMs(), m_lineFreeAt);
        m_burstSent = 0;
        pump();
    }
}

int SimLink::sendReply(const QByteArray &reply, const TransportFaults &f, int leadMs,
                       std::function<bool()> leaving)
{
    const int n = ++m_replies;
    if (f.silent || (f.silentAfter > 0 && n > f.silentAfter) || TransportFaults::hits(f.dropReply, n))
        return n;
    QByteArray bytes = reply;
    if (TransportFaults::hits(f.noiseReply, n))
        bytes.prepend(f.noiseBytes.isEmpty() ? QByteArray::fromHex("1327ff00") : f.noiseBytes);
    const bool lateCopy = TransportFaults::hits(f.duplicateReply, n) && f.duplicateAfterMs > 0;
    if (TransportFaults::hits(f.duplicateReply, n) && !lateCopy)
        bytes += bytes;
    const bool split = TransportFaults::hits(f.splitReply, n);
    const bool close = f.closeAfter > 0 && n >= f.closeAfter;
    QPointer<SimLink> self(this);
    auto transmit = [self, bytes, split, close, leaving]() {
        if (!self || (leaving && !leaving()))
            return;
        if (split) {
            for (char c : bytes)
                self->send(QByteArray(1, c));
        } else {
            self->send(bytes);
        }
        if (!close)
            return;
        // Let the reply leave first: at a paced speed that takes its time on the line;
        // otherwise what was written leaves before the link goes, and it goes now, before
        // another request can be answered.
        if (self->baud() > 0)
            platform::post(
                self,
                [self]() {
                    if (self)
                        self->drop();
                },
                int(bytes.size() * 10000LL / self->baud()) + 20);
        else
            self->drop();
    };
    const int wait = leadMs + (TransportFaults::hits(f.delayReply, n) ? f.delayMs : 0);
    if (wait > 0)
        platform::post(this, transmit, wait);
    else
        transmit();
    if (lateCopy) {
        const QByteArray copy = reply;
        platform::post(
            this,
            [self, copy, leaving]() {
                if (self && (!leaving || leaving()))
                    self->send(copy);
            },
            wait + f.duplicateAfterMs);
    }
    return n;
}

void SimLink::pump()
{
    if (m_pacer)
        m_pacer->stop();
    if (m_queue.isEmpty())
        return;
    if (m_baud <= 0) {
        const QByteArray all = m_queue;
        m_queue.clear();
        writeNow(all);
        return;
    }
    // The bytes whose last bit has left by now; none before its time.
    double now = lineClockMs();
    const auto leftBy = [&](double t) {
        const auto left = static_cast<qint64>(std::floor((t - m_burstStart) / byteMs() + 1e-9));
        return static_cast<qsizetype>(std::clamp<qint64>(left - m_burstSent, 0, m_queue.size()));
    };
    const double restLeaves = m_burstStart + static_cast<double>(m_burstSent + m_queue.size()) * byteMs();
    // Timers wake to the millisecond, and late on a busy machine: in real time the last part of
    // a burst is waited for to the microsecond from a wake-up planned a little ahead of it, so
    // that the end of an answer is neither early nor late.
    if (!virtualClock() && restLeaves - now > 0 && restLeaves - now < FinalWaitMs) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(static_cast<qint64>((restLeaves - now) * 1e6)));
        now = lineClockMs();
    }
    const qsizetype n = leftBy(now);
    if (n > 0) {
        const QByteArray part = m_queue.left(n);
        m_queue.remove(0, n);
        m_burstSent += n;
        writeNow(part);
    }
    if (m_queue.isEmpty()) {
        m_lineFreeAt = m_burstStart + static_cast<double>(m_burstSent) * byteMs();
        return;
    }
    // Wake when the rest has left, and meanwhile every 2 ms so that the bytes trickle out as on
    // a line (or when the next load has come); never before the next byte has left in virtual
    // time, never after the rest has left in real time.
    const double nextLeaves =
        m_burstStart + static_cast<double>(m_burstSent + std::max(1, m_load)) * byteMs();
    const double finalWake = virtualClock() ? restLeaves : restLeaves - (FinalWaitMs - 0.5);
    const double meanwhile = m_load > 0 ? nextLeaves : std::max(nextLeaves, now + 2.0);
    const double wake = std::min(finalWake, meanwhile) - now;
    // A load is handed over only once its last byte has come: that wake is never early.
    const bool loadWake = m_load > 0 && meanwhile < finalWake;
    const double ms = virtualClock() || loadWake ? std::ceil(wake) : std::floor(wake);
    m_pacer->start(std::max(1, static_cast<int>(ms)));
}

void SimLink::clearQueue()
{
    m_queue.clear();
    m_lineFreeAt = 0;
    if (m_pacer)
        m_pacer->stop();
}

void SimLink::drop()
{
    clearQueue();
    dropNow();
}

// ---------------------------------------------------------------------------------------------
// FakePortLink

FakePortLink::FakePortLink(platform::FakePort *port, QObject *parent) : SimLink(parent), m_port(port)
{
    port->onPeerReceive = [this](const QByteArray &bytes) { emit received(bytes); };
    port->onPeerOpened = [this]() { emit attached(); };
    port->onPeerClosed = [this]() {
        clearQueue();
        emit detached();
    };
}

bool FakePortLink::isAttached() const
{
    return m_port && m_port->isOpen();
}

bool FakePortLink::knowsPeerSpeed() const
{
    return m_port && m_port->kind() != platform::Port::Kind::Tcp;
}

int FakePortLink::peerBaud() const
{
    return m_port ? m_port->peerReceiveBaud() : 0;
}

void FakePortLink::writeNow(const QByteArray &bytes)
{
    if (m_port)
        m_port->peerSend(bytes, baud());
}

void FakePortLink::dropNow()
{
    if (m_port)
        m_port->peerDisconnect();
}

// ---------------------------------------------------------------------------------------------
// TcpServerLink

TcpServerLink::TcpServerLink(QObject *parent) : SimLink(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this]() {
        while (QTcpSocket *s = m_server->nextPendingConnection()) {
            if (m_client) {
                m_client->disconnect(this);
                m_client->abort();
                m_client->deleteLater();
                clearQueue();
            }
            m_client = s;
            s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            connect(s, &QTcpSocket::readyRead, this, [this, s]() { emit received(s->readAll()); });
            connect(s, &QTcpSocket::disconnected, this, [this, s]() {
                if (m_client == s) {
                    clearQueue();
                    m_client = nullptr;
                    emit detached();
                }
                s->deleteLater();
            });
            emit attached();
        }
    });
}

bool TcpServerLink::listen(const QString &address, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QString host = QStringLiteral("127.0.0.1");
    QString portText = address;
    const qsizetype colon = address.lastIndexOf(u':');
    if (colon >= 0) {
        host = address.left(colon);
        portText = address.mid(colon + 1);
    }
    if (host.startsWith(u'[') && host.endsWith(u']')) // [::1]:PORT
        host = host.mid(1, host.size() - 2);
    bool ok = !portText.isEmpty() &&
              std::all_of(portText.begin(), portText.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const uint port = ok ? portText.toUInt(&ok, 10) : 0;
    if (!ok || port > 65535 || host.isEmpty())
        return fail(QStringLiteral("bad address: %1 (HOST:PORT or PORT)").arg(address));
    // A name binds what it resolves to, IPv4 first; never every interface unasked.
    QHostAddress bindTo(host);
    if (bindTo.isNull()) {
        const QHostInfo info = QHostInfo::fromName(host);
        QList<QHostAddress> found = info.addresses();
        std::stable_partition(found.begin(), found.end(), [](const QHostAddress &a) {
            return a.protocol() == QAbstractSocket::IPv4Protocol;
        });
        if (info.error() != QHostInfo::NoError || found.isEmpty())
            return fail(QStringLiteral("cannot resolve %1: %2").arg(host, info.errorString()));
        bindTo = found.first();
    }
    if (!m_server->listen(bindTo, static_cast<quint16>(port)))
        return fail(m_server->errorString());
    return true;
}

QString TcpServerLink::boundAddress() const
{
    const QHostAddress a = m_server->serverAddress();
    const QString host = a.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(a.toString())
                             : a.toString();
    return QStringLiteral("%1:%2").arg(host).arg(m_server->serverPort());
}

quint16 TcpServerLink::serverPort() const
{
    return m_server->serverPort();
}

bool TcpServerLink::isAttached() const
{
    return m_client != nullptr;
}

void TcpServerLink::writeNow(const QByteArray &bytes)
{
    if (!m_client)
        return;
    // The bytes are on the line now, not at the event loop's next turn.
    m_client->write(bytes);
    m_client->flush();
}

void TcpServerLink::dropNow()
{
    if (m_client) {
        QTcpSocket *s = m_client;
        m_client = nullptr;
        s->disconnect(this);
        s->flush();
        s->disconnectFromHost();
        s->deleteLater();
        emit detached();
    }
}

// ---------------------------------------------------------------------------------------------
// PtyLink

PtyLink::PtyLink(QObject *parent) : SimLink(parent) {}

PtyLink::~PtyLink()
{
    delete m_notifier;
    if (m_master >= 0)
        ::close(m_master);
    if (m_slaveKeep >= 0)
        ::close(m_slaveKeep);
}

bool openRawPty(RawPty *pty, QString *error)
{
    int master = -1, slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    pty->master = master;
    pty->slave = slave;
    pty->slavePath = QString::fromLocal8Bit(name);
    return true;
}

bool PtyLink::open(QString *error)
{
    RawPty pty;
    if (!openRawPty(&pty, error))
        return false;
    m_master = pty.master;
    m_slaveKeep = pty.slave;
    m_slavePath = pty.slavePath;
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PtyLink::onReadable);
    return true;
}

void PtyLink::onReadable()
{
    char buf[4096];
    const ssize_t n = ::read(m_master, buf, sizeof buf);
    if (n > 0) {
        emit received(QByteArray(buf, static_cast<qsizetype>(n)));
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        // Nothing readable will come until the slave is reopened; rest a moment instead of spinning.
        m_notifier->setEnabled(false);
        platform::post(
            this, [this]() { m_notifier->setEnabled(true); }, 50);
    }
}

void PtyLink::writeNow(const QByteArray &bytes)
{
    if (m_fallenSilent)
        return;
    qsizetype off = 0;
    while (off < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + off, static_cast<size_t>(bytes.size() - off));
        if (n <= 0) {
            if (errno == EINTR)
                continue;
            break; // the other side is gone or full: the bytes are lost, as on a line
        }
        off += n;
    }
}

void PtyLink::dropNow()
{
    // A serial line cannot be "closed" by the device; it just falls silent, for good.
    m_fallenSilent = true;
}

// ---------------------------------------------------------------------------------------------

SimLink *createCommandLineLink(const LinkOptions &options, QObject *parent)
{
    SimLink *link = nullptr;
    QString error;
    if (options.pty) {
        auto *pty = new PtyLink(parent);
        if (!pty->open(&error)) {
            std::fprintf(stderr, "cannot open a pseudo-terminal: %s\n", qPrintable(error));
            delete pty;
            return nullptr;
        }
        std::printf("%s\n", qPrintable(pty->slavePath()));
        std::fflush(stdout);
        link = pty;
    } else {
        auto *tcp = new TcpServerLink(parent);
        if (!tcp->listen(options.listen.isEmpty() ? QStringLiteral("127.0.0.1:0") : options.listen, &error)) {
            std::fprintf(stderr, "cannot listen on %s: %s\n", qPrintable(options.listen), qPrintable(error));
            delete tcp;
            return nullptr;
        }
        std::printf("listening on %s\n", qPrintable(tcp->boundAddress()));
        std::fflush(stdout);
        link = tcp;
    }
    link->setBaud(options.baud);
    link->setDeliveryLoad(options.load);
    return link;
}

} // namespace sim
