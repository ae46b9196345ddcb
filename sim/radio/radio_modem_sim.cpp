/*
 * Incoming bytes gather in m_in until a whole block from F1 to F2 can be cut out, parsed and
 * handled by its type. The way back runs through the reply callback set on the meter, which cuts
 * an answer into chunks and sends each one in its own frame. Both directions share one codec,
 * whose escaping keeps F1 and F2 out of a frame's inside, so a plain search for them finds the
 * frame's ends.
 */
#include "sim/radio/radio_modem_sim.h"

namespace sim {

// Works bit by bit, lowest bit first, from a start value of 0. The single byte 01 gives 0x1189.
quint16 RadioModemSim::crc(const QByteArray &bytes)
{
    quint16 c = 0;
    for (char ch : bytes) {
        c ^= quint8(ch);
        for (int i = 0; i < 8; ++i)
            c = (c & 1) ? quint16((c >> 1) ^ 0x8408) : quint16(c >> 1);
    }
    return c;
}

QByteArray RadioModemSim::frame(quint8 type, quint16 receiver, quint16 sender, const QByteArray &data)
{
    QByteArray plain;
    plain += char(type);
    plain += char(receiver & 0xFF);
    plain += char(receiver >> 8);
    plain += char(sender & 0xFF);
    plain += char(sender >> 8);
    plain += char(data.size() & 0xFF);
    plain += char(data.size() >> 8);
    plain += data;
    // The CRC covers type to data before escaping, and its own two bytes are escaped with the
    // rest. A byte F1 inside therefore travels as F0 01.
    const quint16 c = crc(plain);
    plain += char(c & 0xFF);
    plain += char(c >> 8);
    QByteArray out(1, char(0xF1));
    for (char ch : plain) {
        const quint8 b = quint8(ch);
        if (b >= 0xF0 && b <= 0xF2) {
            out += char(0xF0);
            out += char(b - 0xF0);
        } else {
            out += ch;
        }
    }
    out += char(0xF2);
    return out;
}

bool RadioModemSim::parse(const QByteArray &block, Frame *out)
{
    if (block.size() < 2 || quint8(block.front()) != 0xF1 || quint8(block.back()) != 0xF2)
        return false;
    QByteArray plain;
    for (qsizetype i = 1; i + 1 < block.size(); ++i) {
        quint8 b = quint8(block.at(i));
        if (b == 0xF0) {
            // An escape needs a byte after it that is not the closing F2.
            if (i + 2 >= block.size())
                return false;
            b = quint8(0xF0 + quint8(block.at(++i)));
        }
        plain += char(b);
    }
    // Seven header bytes and two of CRC make 9, the size of a frame without data; with 4 data
    // bytes it must be exactly 13.
    if (plain.size() < 9)
        return false;
    const int size = quint8(plain.at(5)) | (quint8(plain.at(6)) << 8);
    if (plain.size() != 7 + size + 2)
        return false;
    out->type = quint8(plain.at(0));
    out->receiver = quint16(quint8(plain.at(1)) | (quint8(plain.at(2)) << 8));
    out->sender = quint16(quint8(plain.at(3)) | (quint8(plain.at(4)) << 8));
    out->data = plain.mid(7, size);
    const quint16 got = quint16(quint8(plain.at(7 + size)) | (quint8(plain.at(8 + size)) << 8));
    // A wrong CRC does not make parse fail; it is only recorded in the frame.
    out->crcGood = got == crc(plain.left(7 + size));
    return true;
}

RadioModemSim::RadioModemSim(SimLink *link, Behind *meter, QObject *parent)
    : QObject(parent), m_link(link), m_meter(meter)
{
    connect(link, &SimLink::received, this, &RadioModemSim::onReceived);
    connect(link, &SimLink::detached, this, [this]() {
        m_in.clear();
        if (m_meter)
            m_meter->linkDown();
    });
    if (m_meter)
        m_meter->reply = [this](const QByteArray &bytes) {
            if (!m_link)
                return;
            // With a chunk of 64, an answer of 150 bytes goes out as 64, 64 and 22. The extra
            // frames below are repeated before each of these. chunk must be above 0 or the loop
            // would not advance.
            for (qsizetype at = 0; at < bytes.size(); at += chunk) {
                if (reportErrorFrame)
                    m_link->send(frame(5, 0, 0, QByteArray("\x01", 1)));
                if (askConfirmation)
                    m_link->send(frame(8, 0, 1, QByteArray("\x01\x00\x00", 3)));
                m_link->send(frame(3, 0, 1, bytes.mid(at, chunk)));
            }
        };
}

void RadioModemSim::onReceived(const QByteArray &bytes)
{
    m_in += bytes;
    for (;;) {
        const qsizetype start = m_in.indexOf(char(0xF1));
        if (start < 0) {
            m_noise += int(m_in.size());
            m_in.clear();
            return;
        }
        if (start > 0) {
            m_noise += int(start);
            m_in.remove(0, start);
        }
        const qsizetype stop = m_in.indexOf(char(0xF2));
        // The frame's start stays in m_in until a later block brings its end.
        if (stop < 0)
            return;
        const QByteArray block = m_in.left(stop + 1);
        m_in.remove(0, stop + 1);
        Frame f;
        if (!parse(block, &f)) {
            m_noise += int(block.size());
            continue;
        }
        m_received << f;
        if (f.type == 0 && f.data.size() == 4 && f.data.at(0) == 1) {
            const int n = quint8(f.data.at(1));
            // Recorded before the settings are looked at, so a registration left unanswered or
            // answered wrongly is listed too.
            m_registrations << n;
            if (unansweredRegistrations.contains(n))
                continue;
            if (wrongRegistrationAnswers > 0) {
                --wrongRegistrationAnswers;
                m_link->send(frame(0, 0, 0, QByteArray("A") + char(9)));
                continue;
            }
            m_link->send(frame(0, 0, 0, QByteArray("A") + char(n)));
            continue;
        }
        if (f.type == 8) {
            m_confirmations << f.data;
            continue;
        }
        if (f.type == 3 && m_meter)
            m_meter->receive(f.data);
    }
}

} // namespace sim
