/*
 * Chains itself in front of the port's receive callback, turning probe bytes into CTS changes
 * before passing the whole block on.
 */
#include "sim/modem/irda_head_sim.h"

namespace sim {

IrdaHeadSim::IrdaHeadSim(platform::FakePort *port, bool present) : m_port(port), m_present(present)
{
    auto previous = port->onPeerReceive;
    port->onPeerReceive = [this, previous](const QByteArray &bytes) {
        for (char c : bytes) {
            const quint8 b = quint8(c);
            if (b != 0x36 && b != 0x96)
                continue;
            ++m_probes;
            // An absent head still counts the probe; only CTS stays as it was.
            if (m_present && m_port)
                m_port->setPeerClearToSend(b == 0x36);
        }
        if (previous)
            previous(bytes);
    };
    port->onPeerRequestToSend = [this](bool) { ++m_rtsChanges; };
}

} // namespace sim
