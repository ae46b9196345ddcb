#pragma once

#include "platform/port.h"

#include <QByteArray>
#include <QPointer>

namespace sim {

// An IrDA optical head on a serial line: it watches the bytes sent to it and answers on CTS,
// which goes on after the byte 0x36 and off after 0x96. A head that is not there never raises
// CTS. It sits in front of whatever else listens on the fake port.
class IrdaHeadSim
{
public:
    IrdaHeadSim(platform::FakePort *port, bool present);

    int probes() const { return m_probes; }
    // RTS changes the head saw.
    int rtsChanges() const { return m_rtsChanges; }

private:
    QPointer<platform::FakePort> m_port;
    bool m_present;
    int m_probes = 0;
    int m_rtsChanges = 0;
};

} // namespace sim
