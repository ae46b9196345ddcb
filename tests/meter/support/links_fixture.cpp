/*
 * Joins the component under test, a fake serial port, a simulated dial-up modem and the meter
 * behind it into one test setup. Recording is attached first, then two handlers that also drive
 * the session replace the recording ones. Tests advance virtual time until the component's main
 * timer stops.
 */
#include "tests/meter/support/links_fixture.h"

#include <cstdio>

namespace metertest {

ModemLink::ModemLink()
{
    c.setSerialPort(&port);
    record(c, events);
    c.setModemTransmission(true);
    c.setComSpeed(9600);
    c.setModemDialNumber("0221234567");
    c.setLZQJMode(meter::lcmFR);
    modem.setBehind(&meter);
    // Replaces the handler that record() set for this event, so it has to count and log the event
    // itself.
    c.OnModemConnect = [this](meter::TCustomLZQJ *sender) {
        ++events.modemConnects;
        events.order << QStringLiteral("modemConnect");
        if (readOnConnect)
            sender->ReadByModem();
    };
    c.OnMeterDisconnect = [this](meter::TCustomLZQJ *sender) {
        ++events.meterDisconnects;
        events.order << QStringLiteral("meterDisconnect");
        if (hangUpAfterMeter)
            sender->Disconnect();
    };
}

ModemLink::~ModemLink()
{
    // LINKS_DEBUG=1 shows what the component said in a test that failed.
    if (HasFailure() && qEnvironmentVariableIsSet("LINKS_DEBUG"))
        for (const QString &line : std::as_const(events.debug))
            std::fprintf(stderr, "  | %s\n", qPrintable(line));
}

bool ModemLink::runToEnd(qint64 ms)
{
    return vt.runUntil([&] { return !c.MainTimer()->isEnabled(); }, ms);
}

int ModemLink::writesOf(const QByteArray &text) const
{
    // COMPutString sends a text in one write when OrdersAsString is set.
    return int(port.writes().count(text));
}

} // namespace metertest
