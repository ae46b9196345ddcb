/*
 * Builds and takes apart the frames exchanged with the module, and cuts a received byte stream
 * into such frames. Sending runs payload, checksum, escaping, flags; receiving undoes this in
 * reverse, so the checksum covers the unescaped bytes in both directions. FrameReceiver passes
 * each closed frame to checkFrame, which leaves the channel for frameErrorOn to judge, since only
 * the caller knows which one it expects. The receiver's buffers are the only mutable state and
 * carry a partial frame from one feed to the next.
 */
#include "gsm_frame.h"

namespace gsm {

namespace {

constexpr std::array<quint16, 256> makeFcsTable()
{
    std::array<quint16, 256> t{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned v = b;
        // One step per bit, lowest first: b = 1 becomes 0x8408 after the first step and 0x1189
        // after the eighth.
        for (int i = 0; i < 8; ++i)
            v = (v & 1u) ? (v >> 1) ^ 0x8408u : v >> 1;
        t[b] = static_cast<quint16>(v);
    }
    return t;
}

} // namespace

const std::array<quint16, 256> FCSTable = makeFcsTable();

quint16 CalcFCS(quint16 start, const char *data, qsizetype length)
{
    quint16 fcs = start;
    for (qsizetype i = 0; i < length; ++i)
        fcs = FCSTable[(fcs ^ static_cast<quint8>(data[i])) & 0xFF] ^ (fcs >> 8);
    return fcs;
}

quint16 CalcFCS(quint16 start, const QByteArray &data)
{
    return CalcFCS(start, data.constData(), data.size());
}

QByteArray StuffFrame(const QByteArray &data)
{
    QByteArray out;
    out.reserve(data.size() + data.size() / 8 + 2);
    for (const char c : data) {
        const auto b = static_cast<quint8>(c);
        // Flipping bit 0x20 turns 7E into 5E and 7D into 5D, so no flag value is left inside a
        // stuffed body.
        if (b == 0x7E || b == 0x7D) {
            out += char(0x7D);
            out += char(b ^ 0x20);
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray UnstuffFrame(const QByteArray &data)
{
    QByteArray out;
    out.reserve(data.size());
    for (qsizetype i = 0; i < data.size(); ++i) {
        const auto b = static_cast<quint8>(data[i]);
        if (b != 0x7D) {
            out += data[i];
            continue;
        }
        if (i + 1 >= data.size())
            break; // a trailing escape is dropped
        const auto next = static_cast<quint8>(data[++i]);
        if (next == 0x5E)
            out += char(0x7E);
        else if (next == 0x5D)
            out += char(0x7D);
        // any other byte after an escape: both vanish, and the checksum test fails
    }
    return out;
}

QByteArray EncodeFrame(const QByteArray &payload, quint8 channel)
{
    QByteArray body;
    body.reserve(payload.size() + 5);
    body += char(frAddress);
    body += char(frControl);
    body += char(channel);
    body += payload;
    // Taken before stuffing, over address, control, channel and payload. The complement, sent low
    // byte first, is what makes the receiver's register end at fcsGood.
    const quint16 f = CalcFCS(fcsInit, body) ^ 0xFFFF;
    body += char(f & 0xFF);
    body += char(f >> 8);
    QByteArray frame;
    // Worst case: every body byte escaped, plus the two flags.
    frame.reserve(body.size() * 2 + 2);
    frame += char(frFlag);
    frame += StuffFrame(body);
    frame += char(frFlag);
    return frame;
}

QString frameErrorText(FrameError error)
{
    switch (error) {
    case FrameError::None: break;
    case FrameError::Size: return QStringLiteral("Nieprawidłowy rozmiar ramki!");
    case FrameError::Format: return QStringLiteral("Nieprawidłowy format ramki!");
    case FrameError::Checksum: return QStringLiteral("Nieprawidłowa suma kontrolna ramki!");
    }
    return {};
}

FrameCheck checkFrame(const QByteArray &frame)
{
    FrameCheck r;
    if (frame.size() < 8) {
        r.error = FrameError::Size;
        return r;
    }
    // The cast matters where char is signed: a raw 0xFF would compare as -1 and never equal
    // frAddress.
    const auto at = [&](qsizetype i) { return static_cast<quint8>(frame[i]); };
    if (at(0) != frFlag || at(1) != frAddress || at(2) != frControl || at(frame.size() - 1) != frFlag) {
        r.error = FrameError::Format;
        return r;
    }
    r.channel = at(3); // as received, before unstuffing
    // Escapes may shorten the body below its frame: the checksum test then fails like any damage.
    const QByteArray body = UnstuffFrame(frame.mid(1, frame.size() - 2));
    // The run includes the two received checksum bytes; an intact body then leaves the constant
    // fcsGood, whatever its content.
    if (CalcFCS(fcsInit, body) != fcsGood) {
        r.error = FrameError::Checksum;
        return r;
    }
    // An undamaged body too short for a payload brings nothing.
    if (body.size() > 5)
        r.payload = body.mid(3, body.size() - 5);
    return r;
}

FrameError frameErrorOn(const FrameCheck &check, bool logFlag)
{
    if (check.error == FrameError::Size || check.error == FrameError::Format)
        return check.error;
    // The channel is part of the format, tested before the checksum.
    if (check.channel != (logFlag ? chLog : chConfig))
        return FrameError::Format;
    return check.error;
}

FrameError DecodeFrame(const QByteArray &frame, bool logFlag, QByteArray &payload)
{
    const FrameCheck c = checkFrame(frame);
    const FrameError error = frameErrorOn(c, logFlag);
    // On an error the caller's payload keeps its former content.
    if (error == FrameError::None)
        payload = c.payload;
    return error;
}

// ---------------------------------------------------------------------------------------------

QList<FrameReceiver::Item> FrameReceiver::feed(const QByteArray &bytes)
{
    QList<Item> out;
    // Called before a frame is appended, so items keep the order of the stream, and at the end of
    // feed, so skipped bytes never wait for the next call.
    const auto flushSkipped = [&]() {
        if (!m_skipped.isEmpty()) {
            out.append({Item::Kind::Skipped, m_skipped, {}});
            m_skipped.clear();
        }
    };
    for (const char c : bytes) {
        const bool flag = static_cast<quint8>(c) == frFlag;
        if (!m_inFrame) {
            if (flag) {
                m_inFrame = true;
                m_frame = QByteArray(1, c);
            } else {
                m_skipped += c;
            }
            continue;
        }
        if (!flag) {
            m_frame += c;
            // The 1025th byte without a closing flag ends the frame; what follows is skipped up to
            // the next flag.
            if (m_frame.size() > maxFrameBytes) {
                flushSkipped();
                Item item{Item::Kind::Frame, m_frame, {}};
                item.check.error = FrameError::Size;
                out.append(item);
                m_frame.clear();
                m_inFrame = false;
            }
            continue;
        }
        if (m_frame.size() == 1)
            continue; // 7E 7E: an empty frame, the second flag opens the next one
        m_frame += c;
        flushSkipped();
        Item item{Item::Kind::Frame, m_frame, checkFrame(m_frame)};
        // Read before the item is moved from.
        const bool good = item.check.error == FrameError::None;
        out.append(std::move(item));
        if (good) {
            m_inFrame = false;
            m_frame.clear();
        } else {
            // If this flag did close the damaged frame, the next frame's opening flag meets a
            // one-byte buffer and is passed over as 7E 7E.
            m_frame = QByteArray(1, c);
        }
    }
    flushSkipped();
    return out;
}

void FrameReceiver::clear()
{
    m_inFrame = false;
    m_frame.clear();
    m_skipped.clear();
}

} // namespace gsm
