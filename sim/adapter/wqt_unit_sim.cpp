/*
 * Puts a password gate in front of a meter: bytes from the link collect until a log-on request is
 * complete, then pass one by one to the meter. The meter's replies are let through by the same
 * logged-on flag, which log-off or a lost link clears.
 */
#include "sim/adapter/wqt_unit_sim.h"

namespace sim {

WqtUnitSim::WqtUnitSim(Behind *meter) : m_meter(meter)
{
    if (m_meter)
        m_meter->reply = [this](const QByteArray &bytes) {
            if (m_loggedOn)
                send(bytes);
        };
}

void WqtUnitSim::linkUp()
{
    m_in.clear();
    m_loggedOn = false;
    if (silent)
        return;
    if (password.isEmpty()) {
        m_loggedOn = true;
        send("\r\n" + banner + " >");
    } else {
        send("\r\n" + banner + "\r\nHASLO: ");
    }
}

void WqtUnitSim::linkDown()
{
    m_loggedOn = false;
    m_in.clear();
    if (m_meter)
        m_meter->linkDown();
}

void WqtUnitSim::receive(const QByteArray &bytes)
{
    // Split literal: the hex escape would otherwise swallow the digits after it.
    const QByteArray logOff("\x01"
                            "0100K\x04");
    for (char c : bytes) {
        // The log-off is watched for in every state, byte by byte.
        m_tail = (m_tail + c).right(logOff.size());
        // While logged on, the first six bytes have already reached the meter; only the closing
        // EOT is held back.
        if (m_tail == logOff) {
            ++m_logOffs;
            m_loggedOn = false;
            m_in.clear();
            m_tail.clear();
            continue;
        }
        if (m_loggedOn) {
            if (m_meter)
                m_meter->receive(QByteArray(1, c));
            continue;
        }
        m_in += c;
        // Tried after each byte, so that bytes following an accepted request in the same chunk
        // reach the meter.
        logOn();
    }
}

void WqtUnitSim::logOn()
{
    const qsizetype start = m_in.indexOf("\x01"
                                         "0100PI");
    const qsizetype end = start >= 0 ? m_in.indexOf('\x04', start) : -1;
    if (end < 0) {
        if (m_in.size() > 1024)
            m_in.clear();
        return;
    }
    // SOH and "0100PI" take 7 bytes: with start 0 and EOT at 11, the password is 4 bytes from 7.
    const QByteArray tried = m_in.mid(start + 7, end - start - 7);
    m_in.remove(0, end + 1);
    m_tried << tried;
    if (silent)
        return;
    if (tried == password && !refuseAlways) {
        m_loggedOn = true;
        send("\x01"
             "0100T\x04");
    } else {
        send("\x01"
             "0100N\x04");
    }
}

} // namespace sim
