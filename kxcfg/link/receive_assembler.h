#pragma once

#include "module_frame.h"

#include <QByteArray>
#include <QList>

#include <bitset>
#include <initializer_list>
#include <vector>

namespace kxcfg {

// Turns the bytes of the module link, as they arrive in pieces of any size, into frames.
//
// A frame starts at a byte 0xAA whose type is one of the accepted ones; its length field says
// where it ends. A candidate whose end byte is not 0xAA, or whose CRC does not match, started
// no frame: the scan goes on at the next 0xAA after its start byte (a real frame may begin
// inside it). A start byte followed by a type that is not accepted, or by a length beyond the
// longest frame there is, is a frame with a damaged header: it is reported and the scan goes
// on the same way. Not damaged: a 0xAA after a 0xAA (an end byte before a start byte) and a
// frame of an ignored type (an echo of what was sent), passed over in silence. Bytes after a complete frame
// are kept for the next one. Noise without a start byte is dropped. Nothing held is ever longer than one
// frame (65542 bytes), and every byte is looked at a bounded number of times: a running CRC makes the check
// of any candidate cheap. What comes out does not depend on how the bytes were cut into pieces.
class ReceiveAssembler
{
public:
    struct Event
    {
        enum class Kind {
            Frame,     // a complete frame with a good CRC
            CrcError,  // a complete frame whose CRC does not match (one per damaged frame)
            BadType,   // a start byte and a type no frame has (raw: the four header bytes)
            BadLength, // an accepted type with a length beyond the longest frame (raw: the header)
        };
        Kind kind = Kind::Frame;
        quint8 type = 0;
        QByteArray data; // the data field
        QByteArray raw;  // the whole frame, or the damaged header
        quint16 computedCrc = 0;
        quint16 frameCrc = 0;
    };

    ReceiveAssembler();
    // Only frames of these types are looked for (all types when never set).
    void setAcceptedTypes(std::initializer_list<quint8> types);
    // Frames of these types are passed over without a word.
    void setIgnoredTypes(std::initializer_list<quint8> types);
    // The longest data field a frame may have (65535 when never set).
    void setMaxDataLength(int n) { m_maxData = n; }

    // Appends received bytes and returns what they completed, in order.
    QList<Event> feed(const QByteArray &bytes);
    // Forgets everything held.
    void clear();
    // Bytes held for a frame not complete yet.
    qsizetype pending() const { return qsizetype(m_buf.size()) - m_pos; }
    QByteArray held() const { return m_buf.mid(m_pos); }

private:
    void feedSlice(const char *data, qsizetype size, QList<Event> &out);
    void scan(QList<Event> &out);
    // Reports a damaged header at start (unless inside something reported already) and keeps
    // further reports quiet for `span` bytes from it, or up to the next start byte with an
    // accepted type when span is 0.
    void reportDamage(Event::Kind kind, qsizetype start, qsizetype span, QList<Event> &out);
    quint16 crcOf(qsizetype from, qsizetype to) const;
    quint16 be16(qsizetype at) const;
    void compact();

    std::bitset<256> m_accepted;
    std::bitset<256> m_ignored;
    qsizetype m_maxData = frame::MaxDataSize;
    QByteArray m_buf;
    std::vector<quint16> m_prefixCrc; // m_prefixCrc[i]: CRC of m_buf[0, i) (size m_buf + 1)
    qsizetype m_pos = 0;              // the first byte not yet consumed
    qsizetype m_quietUntil = 0;       // failures of candidates starting before this are silent
    bool m_quietToNextStart = false;  // a damaged header of unknown extent silences what follows
};

} // namespace kxcfg
