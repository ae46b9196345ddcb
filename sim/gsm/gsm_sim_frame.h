#pragma once

#include <QByteArray>
#include <QList>

// The module's side of the GSM configuration link: HDLC-like frames
//
//   7E | FF | 03 | channel | payload | FCS-16 (low byte first) | 7E
//
// with 0x7E and 0x7D escaped as 7D 5E and 7D 5D between the flags. The FCS is the one of
// RFC 1662 (CRC-16/X-25): the complement of the register run from 0xFFFF over address to
// payload; over an undamaged frame's address to FCS the register ends at 0xF0B8.
namespace sim::gsmlink {

constexpr quint8 Flag = 0x7E;
constexpr quint8 Escape = 0x7D;
constexpr quint8 Address = 0xFF;
constexpr quint8 Control = 0x03;
constexpr quint8 ConfigChannel = 0x12;
constexpr quint8 LogChannel = 0x13;

// Request and answer codes, the first payload byte.
constexpr quint8 ReadRequest = 0x02;
constexpr quint8 WriteRequest = 0x03;
constexpr quint8 Answer = 0x04;
constexpr quint8 LoginRequest = 0x05;
constexpr quint8 LogRequest = 0x01;
constexpr quint8 LogAnswer = 0x02;
constexpr quint8 LogFirst = 0x01;
constexpr quint8 LogNext = 0x02;

// The FCS register after the bytes, from `start` (not complemented).
quint16 fcs16(const QByteArray &bytes, quint16 start = 0xFFFF);
// The frame the module sends: its payload on a channel. With `damageFcs` the checksum is wrong.
QByteArray answerFrame(quint8 channel, const QByteArray &payload, bool damageFcs = false);

// Cuts what the module receives into frames: every flag ends what came before it and starts what
// follows. A frame whose checksum, address or control byte is wrong, or that grows beyond
// MaxFrameBytes, is dropped without a word, as the module does.
class RequestReader
{
public:
    static constexpr qsizetype MaxFrameBytes = 2048;
    struct Request
    {
        quint8 channel = 0;
        QByteArray payload;
    };
    QList<Request> feed(const QByteArray &bytes);
    void clear()
    {
        m_frame.clear();
        m_open = false;
    }

private:
    QByteArray m_frame; // the bytes since the last flag, as received
    bool m_open = false;
};

} // namespace sim::gsmlink
