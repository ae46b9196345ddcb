/*
 * Builds the frames the simulated module sends and takes apart those it receives. Both directions
 * share one checksum routine: sending appends its complement, and receiving runs it over the whole
 * unescaped body and compares the fixed end value. The reader keeps an unfinished frame between
 * calls, so input may arrive in any pieces.
 */
#include "gsm_sim_frame.h"

namespace sim::gsmlink {

quint16 fcs16(const QByteArray &bytes, quint16 start)
{
    quint16 fcs = start;
    for (char c : bytes) {
        fcs ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            fcs = (fcs & 1) ? static_cast<quint16>((fcs >> 1) ^ 0x8408) : static_cast<quint16>(fcs >> 1);
    }
    return fcs;
}

QByteArray answerFrame(quint8 channel, const QByteArray &payload, bool damageFcs)
{
    QByteArray body;
    body += char(Address);
    body += char(Control);
    body += char(channel);
    body += payload;
    quint16 fcs = fcs16(body) ^ 0xFFFF;
    // One bit flips in each checksum byte before escaping, so the flags and escapes stay well
    // formed and only the checksum is wrong.
    if (damageFcs)
        fcs ^= 0x0101;
    body += char(fcs & 0xFF);
    body += char(fcs >> 8);
    QByteArray out(1, char(Flag));
    for (char c : body) {
        if (quint8(c) == Flag || quint8(c) == Escape) {
            out += char(Escape);
            out += char(quint8(c) ^ 0x20);
        } else {
            out += c;
        }
    }
    out += char(Flag);
    return out;
}

namespace {

// The bytes between two flags, escapes undone; false on an escape before nothing.
bool unescape(const QByteArray &in, QByteArray *out)
{
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (quint8(in[i]) != Escape) {
            out->append(in[i]);
            continue;
        }
        if (++i >= in.size())
            return false;
        out->append(char(quint8(in[i]) ^ 0x20));
    }
    return true;
}

} // namespace

QList<RequestReader::Request> RequestReader::feed(const QByteArray &bytes)
{
    QList<Request> out;
    for (char c : bytes) {
        if (quint8(c) != Flag) {
            // The limit counts bytes as received, escapes included.
            if (m_open && m_frame.size() < MaxFrameBytes)
                m_frame += c;
            else
                m_open = false; // noise before a flag, or a frame too long: wait for the next flag
            continue;
        }
        QByteArray body;
        // Six bytes are address, control, channel, one payload byte and the checksum. Back-to-back
        // flags leave an empty frame, which fails here. A 7-byte body yields mid(3, 2), two
        // payload bytes.
        if (m_open && m_frame.size() >= 6 && unescape(m_frame, &body) && body.size() >= 6 &&
            quint8(body[0]) == Address && quint8(body[1]) == Control && fcs16(body) == 0xF0B8)
            out.append({quint8(body[2]), body.mid(3, body.size() - 5)});
        m_frame.clear();
        m_open = true;
    }
    return out;
}

} // namespace sim::gsmlink
