/*
 * Finds requests in the received byte stream and builds the answer frames for the other direction.
 * Bytes gather in the reader's buffer, where feed() looks for a start, waits for the length to be
 * filled, checks end byte and CRC, and hands out type and data. answerFrame() uses the same
 * crc16(), so both directions agree on the checksum.
 */
#include "kx_sim_frame.h"

namespace sim::kx {

namespace {

bool isRequestType(quint8 type)
{
    return type == ReadBlock || type == WriteBlock || type == Command || type == Password ||
           type == KeepAlive;
}

quint16 be16(const QByteArray &b, qsizetype at)
{
    return static_cast<quint16>((quint8(b[at]) << 8) | quint8(b[at + 1]));
}

} // namespace

quint16 crc16(const QByteArray &bytes)
{
    quint16 crc = 0;
    for (char c : bytes) {
        crc ^= static_cast<quint16>(quint8(c) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<quint16>((crc << 1) ^ 0x1021) : static_cast<quint16>(crc << 1);
    }
    return crc;
}

QByteArray answerFrame(quint8 type, const QByteArray &data)
{
    QByteArray body;
    body += char(type);
    body += char((data.size() >> 8) & 0xFF);
    body += char(data.size() & 0xFF);
    body += data.left(0xFFFF);
    const quint16 crc = crc16(body);
    return char(Delimiter) + body + char(crc >> 8) + char(crc & 0xFF) + char(Delimiter);
}

QList<RequestReader::Request> RequestReader::feed(const QByteArray &bytes)
{
    QList<Request> out;
    m_buf += bytes;
    qsizetype pos = 0;
    while (true) {
        const qsizetype start = m_buf.indexOf(char(Delimiter), pos);
        if (start < 0) {
            pos = m_buf.size();
            break;
        }
        pos = start;
        if (m_buf.size() - start < 2)
            break;
        if (!isRequestType(quint8(m_buf[start + 1]))) {
            pos = start + 1;
            continue;
        }
        if (m_buf.size() - start < 4)
            break;
        const qsizetype n = be16(m_buf, start + 2);
        // Seven bytes surround the data: two delimiters, the type, two of length and two of CRC,
        // so a request with n = 1 takes 8.
        const qsizetype total = 7 + n;
        if (m_buf.size() - start < total)
            break;
        const QByteArray body = m_buf.mid(start + 1, 3 + n);
        const bool good =
            quint8(m_buf[start + total - 1]) == Delimiter && be16(m_buf, start + 4 + n) == crc16(body);
        if (!good) {
            // Step past this 0xAA alone, since a real request may begin inside the bytes a false
            // length claimed.
            pos = start + 1;
            continue;
        }
        out.append({quint8(body[0]), body.mid(3)});
        pos = start + total;
    }
    // An unfinished request stays from its 0xAA on; pos is the buffer's end when no start is left.
    m_buf.remove(0, pos);
    return out;
}

} // namespace sim::kx
