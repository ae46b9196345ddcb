/*
 * Turns the component's callbacks into a record that tests can check, and runs its session in
 * virtual time until the main timer stops. SentLog sits in the port's peer callback and notes the
 * time of each write before handing it on to the handler it found there. The last function builds
 * a framed block to compare readouts with.
 */
#include "tests/meter/support/session_fixture.h"

namespace metertest {

void record(meter::TCustomLZQJ &c, Events &e)
{
    c.OnDebug = [&e](meter::TCustomLZQJ *, const QString &line) { e.debug << line; };
    c.OnError = [&e](meter::TCustomLZQJ *, const QString &, int code) {
        e.errors << code;
        e.order << QStringLiteral("error %1").arg(code);
    };
    c.OnConnect = [&e](meter::TCustomLZQJ *) {
        ++e.connects;
        e.order << QStringLiteral("connect");
    };
    c.OnDisconnect = [&e](meter::TCustomLZQJ *) {
        ++e.disconnects;
        e.order << QStringLiteral("disconnect");
    };
    c.OnMeterDisconnect = [&e](meter::TCustomLZQJ *) {
        ++e.meterDisconnects;
        e.order << QStringLiteral("meterDisconnect");
    };
    c.OnModemConnect = [&e](meter::TCustomLZQJ *) {
        ++e.modemConnects;
        e.order << QStringLiteral("modemConnect");
    };
    c.OnMeterReaded = [&e](meter::TCustomLZQJ *, const QByteArray &dane, bool crc) {
        e.readouts << dane;
        e.crcs << crc;
        e.order << QStringLiteral("readed");
    };
    c.OnCommandCompleted = [&e](meter::TCustomLZQJ *, const QByteArray &command) { e.completed << command; };
}

MeterSession::MeterSession()
{
    c.setSerialPort(&port);
    record(c, events);
}

bool MeterSession::stopped() const
{
    return !c.MainTimer()->isEnabled();
}

bool MeterSession::runToEnd(qint64 ms)
{
    return vt.runUntil([&] { return stopped(); }, ms);
}

// The peer's handler must already be on the port: it is copied here, and one set later would
// replace the log's own. The time source must outlive the log.
SentLog::SentLog(platform::FakePort &port, const platform::TimeSource &time)
    : m_port(port), m_previous(port.onPeerReceive)
{
    m_received = QObject::connect(&port, &platform::Port::readyRead,
                                  [this, &time] { m_receivedAt = time.tickCount(); });
    port.onPeerReceive = [this, &time](const QByteArray &bytes) {
        // With data last received at tick 1000, a write at 1200 is stored with afterReceived 200;
        // before anything is received, afterReceived equals at.
        sent << Sent{bytes, time.tickCount(), time.tickCount() - m_receivedAt};
        if (m_previous)
            m_previous(bytes);
    };
}

SentLog::~SentLog()
{
    QObject::disconnect(m_received);
    // Puts back the handler found at construction, so several logs on one port must end in reverse
    // order.
    m_port.onPeerReceive = m_previous;
}

QList<SentLog::Sent> SentLog::of(const QByteArray &bytes) const
{
    QList<Sent> out;
    for (const Sent &s : sent)
        if (s.bytes == bytes)
            out << s;
    return out;
}

QList<SentLog::Sent> SentLog::startingWith(const QByteArray &bytes) const
{
    QList<Sent> out;
    for (const Sent &s : sent)
        if (s.bytes.startsWith(bytes))
            out << s;
    return out;
}

QByteArray readoutBlock(const QByteArray &lines)
{
    const QByteArray body = lines + "!\r\n\x03";
    // The check byte covers the lines, the end mark and the closing \x03, but not the leading
    // \x02.
    return '\x02' + body + char(sim::MeterSim::bcc(body));
}

} // namespace metertest
