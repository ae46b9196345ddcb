/*
 * Cuts a byte stream into frames and reports damaged ones, however the reads split it. feed()
 * appends the bytes slice by slice with a running CRC per position, scan() moves m_pos over them
 * and emits events, and compact() drops what is done with. An unfinished frame stays held with
 * m_pos at its start until more bytes come. m_pos and m_quietUntil are indexes into m_buf, and
 * m_prefixCrc has one entry more than m_buf has bytes, so the three must be changed together.
 */
#include "receive_assembler.h"

namespace kxcfg {

namespace {
// Bytes appended between two scans: keeps what is held near one frame whatever a read returns.
constexpr qsizetype SliceSize = frame::MaxFrameSize;
} // namespace

ReceiveAssembler::ReceiveAssembler()
{
    // Until setAcceptedTypes() is called, every type is accepted. An accepted type is tested
    // first, so it wins over the same type in the ignored set.
    m_accepted.set();
    m_prefixCrc.push_back(0);
}

void ReceiveAssembler::setAcceptedTypes(std::initializer_list<quint8> types)
{
    m_accepted.reset();
    for (quint8 t : types)
        m_accepted.set(t);
}

void ReceiveAssembler::setIgnoredTypes(std::initializer_list<quint8> types)
{
    m_ignored.reset();
    for (quint8 t : types)
        m_ignored.set(t);
}

// Drops the held bytes and the quiet state; the accepted and ignored types stay. The single 0 is
// the CRC before the first byte.
void ReceiveAssembler::clear()
{
    m_buf.clear();
    m_prefixCrc.assign(1, 0);
    m_pos = 0;
    m_quietUntil = 0;
    m_quietToNextStart = false;
}

QList<ReceiveAssembler::Event> ReceiveAssembler::feed(const QByteArray &bytes)
{
    QList<Event> out;
    for (qsizetype off = 0; off < bytes.size(); off += SliceSize)
        feedSlice(bytes.constData() + off, std::min(SliceSize, bytes.size() - off), out);
    return out;
}

void ReceiveAssembler::feedSlice(const char *data, qsizetype size, QList<Event> &out)
{
    m_prefixCrc.reserve(m_prefixCrc.size() + static_cast<std::size_t>(size));
    quint16 crc = m_prefixCrc.back();
    for (qsizetype i = 0; i < size; ++i) {
        crc = crc16Xmodem(data + i, 1, crc);
        m_prefixCrc.push_back(crc);
    }
    m_buf.append(data, size);
    scan(out);
    compact();
}

// CRC of the bytes [from, to) without reading them again. The CRC is linear, so shifting the
// prefix at `from` over the length and XORing it out leaves just the range. This also holds after
// compact(), when the first prefix need not be 0.
quint16 ReceiveAssembler::crcOf(qsizetype from, qsizetype to) const
{
    return m_prefixCrc[static_cast<std::size_t>(to)] ^
           crc16XmodemShift(m_prefixCrc[static_cast<std::size_t>(from)], to - from);
}

quint16 ReceiveAssembler::be16(qsizetype at) const
{
    return static_cast<quint16>((static_cast<quint8>(m_buf[at]) << 8) | static_cast<quint8>(m_buf[at + 1]));
}

void ReceiveAssembler::scan(QList<Event> &out)
{
    const qsizetype size = m_buf.size();
    for (;;) {
        const qsizetype start = m_buf.indexOf(char(frame::Delimiter), m_pos);
        if (start < 0) {
            m_pos = size; // noise: nothing in it can start a frame
            return;
        }
        m_pos = start;
        const qsizetype avail = size - start;
        if (avail < 2)
            return;
        // Unless accepted as a type, a second delimiter is no damage: it may itself open the
        // frame, so the search moves on by one byte.
        const auto type = static_cast<quint8>(m_buf[start + 1]);
        if (!m_accepted.test(type)) {
            if (m_ignored.test(type)) {
                // Nothing inside an ignored frame is reported either.
                if (avail < frame::HeaderSize)
                    return;
                m_quietUntil = std::max(m_quietUntil, start + frame::OverheadSize + be16(start + 2));
            } else if (type != frame::Delimiter && start >= m_quietUntil && !m_quietToNextStart) {
                // A damaged type: its length, when it can be one, says how far the frame goes.
                if (avail < frame::HeaderSize)
                    return;
                const qsizetype n = be16(start + 2);
                reportDamage(Event::Kind::BadType, start, n <= m_maxData ? frame::OverheadSize + n : 0, out);
            }
            m_pos = start + 1;
            continue;
        }
        m_quietToNextStart = false;
        if (avail < frame::HeaderSize)
            return;
        const qsizetype n = be16(start + 2);
        // Rejected before waiting for the data, or a damaged length would hold up the stream for
        // bytes that may never come.
        if (n > m_maxData) {
            reportDamage(Event::Kind::BadLength, start, 0, out);
            m_pos = start + 1;
            continue;
        }
        const qsizetype total = frame::OverheadSize + n;
        if (avail < total)
            return;
        // No closing delimiter where the length puts it: this start is passed over without a
        // report.
        if (static_cast<quint8>(m_buf[start + total - 1]) != frame::Delimiter) {
            m_pos = start + 1;
            continue;
        }
        // The CRC covers type, length and data, not the opening delimiter.
        const quint16 computed = crcOf(start + 1, start + frame::HeaderSize + n);
        const quint16 received = be16(start + frame::HeaderSize + n);
        Event e;
        e.type = type;
        e.raw = m_buf.mid(start, total);
        e.computedCrc = computed;
        e.frameCrc = received;
        if (computed != received) {
            // One CRC report per damaged stretch. The search resumes one byte on, since a real
            // frame may begin inside; a frame that passes its CRC is delivered even in a quiet
            // range.
            if (start >= m_quietUntil) {
                e.kind = Event::Kind::CrcError;
                out.append(std::move(e));
                m_quietUntil = start + total;
            }
            m_pos = start + 1;
            continue;
        }
        e.kind = Event::Kind::Frame;
        e.data = m_buf.mid(start + frame::HeaderSize, n);
        out.append(std::move(e));
        m_pos = start + total;
    }
}

// Needs a whole header in the buffer, which the callers check. A span of 0 means the length is
// unusable: bad types then stay unreported until a delimiter with an accepted type follows.
void ReceiveAssembler::reportDamage(Event::Kind kind, qsizetype start, qsizetype span, QList<Event> &out)
{
    if (start < m_quietUntil)
        return;
    Event e;
    e.kind = kind;
    e.type = static_cast<quint8>(m_buf[start + 1]);
    e.raw = m_buf.mid(start, frame::HeaderSize);
    out.append(std::move(e));
    if (span > 0)
        m_quietUntil = start + span;
    else
        m_quietToNextStart = true; // where it ends is not known
}

void ReceiveAssembler::compact()
{
    // Dropping the consumed front only once it outweighs what is held keeps the copying linear.
    if (m_pos == 0 || m_pos < pending())
        return;
    // Indexes move with the bytes: after dropping 300, a m_quietUntil of 350 becomes 50 and one of
    // 250 becomes 0.
    m_buf.remove(0, m_pos);
    m_prefixCrc.erase(m_prefixCrc.begin(), m_prefixCrc.begin() + m_pos);
    m_quietUntil = std::max<qsizetype>(0, m_quietUntil - m_pos);
    m_pos = 0;
}

} // namespace kxcfg
