#pragma once

#include "transport_faults.h"

#include "platform/port.h"
#include "platform/time_source.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>

class QTcpServer;
class QTcpSocket;
class QSocketNotifier;

namespace sim {

// The device's end of a link, as a simulated device sees it: bytes from the configurator arrive
// through received(); send() queues bytes back, paced at a line speed when one is set (10 bits
// a byte). One implementation sits on an in-process FakePort, the others serve a loopback TCP
// port or a pseudo-terminal for the command-line simulators.
class SimLink : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~SimLink() override;

    // Line speed for pacing; 0 sends at once.
    void setBaud(int baud) { m_baud = baud; }
    // How the paced bytes reach the other end: 0, as they trickle (every 2 ms); n, in loads of n
    // bytes, each when its last byte has come, and the rest when the burst ends, as a PC's UART
    // hands its receive FIFO to the driver at its trigger level (a 16550's is 14 bytes).
    void setDeliveryLoad(int bytes) { m_load = bytes; }
    int baud() const { return m_baud; }

    // Queues bytes for the configurator (after what is already queued).
    void send(const QByteArray &bytes);
    // Sends one of the device's replies as the faults say (see TransportFaults), after leadMs
    // (the device's own reaction time) and any delay. When the reply leaves, `leaving` runs
    // first; it may set the line speed, or return false to withhold the reply after all.
    // Returns the reply's number.
    int sendReply(const QByteArray &reply, const TransportFaults &faults, int leadMs = 0,
                  std::function<bool()> leaving = {});
    // The replies made so far (sent or not).
    int repliesMade() const { return m_replies; }
    // Drops queued bytes and the connection (the configurator sees the peer go away; a
    // pseudo-terminal cannot go away, so it falls silent instead).
    void drop();
    // Whether a configurator is attached.
    virtual bool isAttached() const = 0;
    // Whether the link knows the configurator's line speed (an in-process fake serial port
    // does; TCP has no speed; a pseudo-terminal does not say).
    virtual bool knowsPeerSpeed() const { return false; }
    // The speed the bytes just received were sent at, when the link knows it (0: unknown).
    virtual int peerBaud() const { return 0; }

signals:
    void received(const QByteArray &bytes);
    void attached();
    void detached();

protected:
    virtual void writeNow(const QByteArray &bytes) = 0;
    virtual void dropNow() = 0;
    void clearQueue();

private:
    void pump();
    double byteMs() const { return 10000.0 / m_baud; }

    int m_baud = 0;
    int m_load = 0;
    int m_replies = 0;
    QByteArray m_queue;
    platform::Timer *m_pacer = nullptr;
    // The line sends one byte after another: a burst starts when the line is free, and the
    // bytes that have left are counted from the time elapsed since it started, so neither the
    // pacer's wake-ups nor their lateness add to the line's time.
    double m_burstStart = 0; // ms on lineClockMs()
    qint64 m_burstSent = 0;  // bytes of the burst written so far
    double m_lineFreeAt = 0; // when the last byte of the previous burst left
};

// The clock the pacing runs on, in milliseconds: virtual time in tests, else a monotonic clock
// finer than the tick count.
double lineClockMs();

// In process: the simulator sits behind a FakePort the configurator uses.
class FakePortLink : public SimLink
{
    Q_OBJECT
public:
    explicit FakePortLink(platform::FakePort *port, QObject *parent = nullptr);
    bool isAttached() const override;
    bool knowsPeerSpeed() const override;
    int peerBaud() const override;

protected:
    void writeNow(const QByteArray &bytes) override;
    void dropNow() override;

private:
    QPointer<platform::FakePort> m_port;
};

// Listens on a TCP address; one connection at a time (a new one replaces the old).
class TcpServerLink : public SimLink
{
    Q_OBJECT
public:
    explicit TcpServerLink(QObject *parent = nullptr);
    // "HOST:PORT" or "PORT" (host 127.0.0.1); port 0 picks a free one. A host name binds the
    // address it resolves to (an IPv4 one when it has one); an IPv6 address goes in brackets.
    // False with a message on failure.
    bool listen(const QString &address, QString *error = nullptr);
    quint16 serverPort() const;
    // The address really bound, as "ADDRESS:PORT" ("[ADDRESS]:PORT" for IPv6).
    QString boundAddress() const;
    bool isAttached() const override;

protected:
    void writeNow(const QByteArray &bytes) override;
    void dropNow() override;

private:
    QTcpServer *m_server;
    QPointer<QTcpSocket> m_client;
};

// A pseudo-terminal: the simulator holds the master; the configurator opens slavePath().
class PtyLink : public SimLink
{
    Q_OBJECT
public:
    explicit PtyLink(QObject *parent = nullptr);
    ~PtyLink() override;
    bool open(QString *error = nullptr);
    QString slavePath() const { return m_slavePath; }
    bool isAttached() const override { return m_master >= 0; }

protected:
    void writeNow(const QByteArray &bytes) override;
    void dropNow() override;

private:
    void onReadable();

    int m_master = -1;
    int m_slaveKeep = -1; // kept open so the master never sees a hang-up between users
    QString m_slavePath;
    QSocketNotifier *m_notifier = nullptr;
    bool m_fallenSilent = false; // dropped: nothing is sent any more
};

// Opens a pseudo-terminal whose slave end is in raw mode, the master non-blocking. Both ends stay
// open (the caller closes them); a serial port opened on slavePath then behaves like a line.
struct RawPty
{
    int master = -1;
    int slave = -1;
    QString slavePath;
};
bool openRawPty(RawPty *pty, QString *error = nullptr);

// Command-line helpers shared by the simulator programs.
struct LinkOptions
{
    QString listen; // --listen ADDRESS
    bool pty = false;
    int baud = 0;
    int load = 0; // --load: bytes per delivery of paced bytes (0: as they trickle)
};

// Creates the link the options ask for, printing the pty path (first line) or the TCP port.
// Returns nullptr with a message on stderr on failure.
SimLink *createCommandLineLink(const LinkOptions &options, QObject *parent);

} // namespace sim
