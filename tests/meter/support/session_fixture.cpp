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

QByteArray readoutBlock(const QByteArray &lines)
{
    const QByteArray body = lines + "!\r\n\x03";
    return '\x02' + body + char(sim::MeterSim::bcc(body));
}

} // namespace metertest
