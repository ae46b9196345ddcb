/*
 * Joins a Behind to a link and plays a small meter behind it. Link bytes go to receive(), and
 * answers return through the reply callback, without which send() drops them. The meter gathers
 * input in one buffer, so a message may arrive in pieces.
 */
#include "sim/modem/behind.h"

namespace sim {

BehindOnLink::BehindOnLink(SimLink *link, Behind *behind, QObject *parent) : QObject(parent), m_link(link)
{
    // The QPointer turns null when the link is destroyed, so a late answer is dropped.
    behind->reply = [this](const QByteArray &bytes) {
        if (m_link)
            m_link->send(bytes);
    };
    behind->hangUp = [this]() {
        if (m_link)
            m_link->drop();
    };
    connect(link, &SimLink::received, this, [behind](const QByteArray &b) { behind->receive(b); });
    connect(link, &SimLink::attached, this, [behind]() { behind->linkUp(); });
    connect(link, &SimLink::detached, this, [behind]() { behind->linkDown(); });
}

MiniIecMeter::MiniIecMeter() = default;

quint8 MiniIecMeter::bcc(const QByteArray &bytes)
{
    quint8 x = 0;
    for (char c : bytes)
        x ^= quint8(c);
    return x;
}

QByteArray MiniIecMeter::readoutBlock() const
{
    // ETX is part of the sum but STX is not, so STX is added afterwards.
    const QByteArray body = lines + "!\r\n\x03";
    return '\x02' + body + char(bcc(body));
}

void MiniIecMeter::receive(const QByteArray &bytes)
{
    m_in += bytes;
    if (m_in.size() > 4096)
        m_in = m_in.right(256);
    for (;;) {
        // A break ends whatever was going on.
        const qsizetype brk = m_in.indexOf("\x01"
                                           "B0");
        if (brk >= 0) {
            // Everything before the break goes too, even a complete request not yet answered.
            m_in.remove(0, brk + 3);
            continue;
        }
        const qsizetype request = m_in.indexOf("/?");
        const qsizetype requestEnd = request >= 0 ? m_in.indexOf("!\r\n", request) : -1;
        const qsizetype ack = m_in.indexOf('\x06');
        // An ACK standing before the request is handled first, keeping the order of arrival.
        if (requestEnd >= 0 && (ack < 0 || request < ack)) {
            const QByteArray called = m_in.mid(request + 2, requestEnd - request - 2);
            m_in.remove(0, requestEnd + 3);
            // Addresses are compared only when both sides have one.
            if (silent || (!called.isEmpty() && !address.isEmpty() && called != address))
                continue;
            ++m_signOns;
            send("/" + identification + "\r\n");
            continue;
        }
        if (ack >= 0) {
            const qsizetype end = m_in.indexOf("\r\n", ack);
            if (end < 0)
                return;
            // Keeps the ACK byte but not CR LF.
            m_lastOption = m_in.mid(ack, end - ack);
            m_in.remove(0, end + 2);
            if (silent)
                continue;
            ++m_readouts;
            send(readoutBlock());
            continue;
        }
        return;
    }
}

} // namespace sim
