#pragma once

// The meter component reaching its meter through links in stages (a dial-up modem, a
// communication unit, an adapter, a radio modem), against simulated devices in virtual time.
#include "tests/meter/support/session_fixture.h"

#include "sim/adapter/nda_adapter_sim.h"
#include "sim/adapter/wqt_unit_sim.h"
#include "sim/modem/behind.h"
#include "sim/modem/hayes_modem_sim.h"
#include "sim/radio/radio_modem_sim.h"

namespace metertest {

// A serial line with a Hayes modem on it; what sits behind the modem is the test's choice.
class ModemLink : public ::testing::Test
{
protected:
    ModemLink();
    ~ModemLink() override;

    // The owner's usual answers: read once the link is up, hang up once the meter is done.
    bool readOnConnect = true;
    bool hangUpAfterMeter = true;

    platform::VirtualTime vt;
    platform::DialogRecorder dialogs;
    platform::FakePort port;
    sim::FakePortLink link{&port};
    sim::HayesModemSim modem{&link};
    sim::MiniIecMeter meter;
    meter::TLZQJ c;
    Events events;

    bool runToEnd(qint64 ms = 400000);
    int count(const QString &debugLine) const { return int(events.debug.count(debugLine)); }
    // The texts the component wrote, split at every write.
    QList<QByteArray> writes() const { return port.writes(); }
    int writesOf(const QByteArray &text) const;
};

} // namespace metertest
