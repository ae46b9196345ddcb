#pragma once

// The meter component against the simulated meter on an in-memory port, in virtual time.
#include "meter/lzqj.h"

#include "platform/dialogs.h"
#include "platform/port.h"
#include "platform/time_source.h"
#include "sim/common/sim_link.h"
#include "sim/meter/meter_sim.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <ostream>

#include <gtest/gtest.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << '"' << b.toStdString() << "\" (" << b.toHex(' ').toStdString() << ')';
}
QT_END_NAMESPACE

namespace metertest {

// What the component reported, in order.
struct Events
{
    QStringList debug;
    QList<int> errors;
    QStringList order; // "connect", "error -3", "readed", "meterDisconnect", "disconnect", "modemConnect"
    QList<QByteArray> readouts;
    QList<bool> crcs;
    QList<QByteArray> completed;
    int connects = 0;
    int disconnects = 0;
    int meterDisconnects = 0;
    int modemConnects = 0;

    bool debugContains(const QString &line) const { return debug.contains(line); }
};

// Wires every event of the component into the record.
void record(meter::TCustomLZQJ &c, Events &e);

class MeterSession : public ::testing::Test
{
protected:
    MeterSession();

    platform::VirtualTime vt;
    platform::DialogRecorder dialogs;
    platform::FakePort port;
    sim::FakePortLink link{&port};
    sim::MeterSim meter{&link};
    meter::TLZQJ c;
    Events events;

    // Runs virtual time until the session has stopped (its timers off) or ms have passed.
    bool runToEnd(qint64 ms = 120000);
    bool runUntil(const std::function<bool()> &done, qint64 ms = 60000) { return vt.runUntil(done, ms); }
    bool stopped() const;
    // The texts the meter received, framing removed.
    QList<QByteArray> commands() const { return meter.commands(); }
    // Everything the component wrote to the port.
    QByteArray written() const { return port.written(); }
};

// The data block the simulated meter sends for its readout lines.
QByteArray readoutBlock(const QByteArray &lines);

// Every write of the component to a port as the peer gets it: when, and how long after the last
// bytes the component received. The peer's own handler still gets each write.
class SentLog
{
public:
    SentLog(platform::FakePort &port, const platform::TimeSource &time);
    ~SentLog();
    SentLog(const SentLog &) = delete;
    SentLog &operator=(const SentLog &) = delete;

    struct Sent
    {
        QByteArray bytes;
        qint64 at;
        qint64 afterReceived;
    };
    QList<Sent> sent;

    // The writes that are bytes, and those that start with them.
    QList<Sent> of(const QByteArray &bytes) const;
    QList<Sent> startingWith(const QByteArray &bytes) const;

private:
    platform::FakePort &m_port;
    std::function<void(const QByteArray &)> m_previous;
    QMetaObject::Connection m_received;
    qint64 m_receivedAt = 0;
};

} // namespace metertest
