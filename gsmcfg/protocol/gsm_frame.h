#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>

// The frame layer of the GSM module link: HDLC-like frames 7E FF 03 <channel> <payload> <FCS-16>
// 7E with only 0x7E and 0x7D escaped. Everything here works on byte strings and holds no state,
// except the receiver, which cuts a byte stream into frames.
namespace gsm {

constexpr quint8 frFlag = 0x7E;
constexpr quint8 frAddress = 0xFF;
constexpr quint8 frControl = 0x03;
constexpr quint8 chConfig = 0x12;
constexpr quint8 chLog = 0x13;
constexpr quint16 fcsInit = 0xFFFF;
constexpr quint16 fcsGood = 0xF0B8;
constexpr quint8 cmdRead = 0x02;
constexpr quint8 cmdWrite = 0x03;
constexpr quint8 cmdResponse = 0x04;
constexpr quint8 cmdLogin = 0x05;
constexpr quint8 cmdLogRequest = 0x01;
constexpr quint8 cmdLogResponse = 0x02;
constexpr quint8 lbFirst = 0x01;
constexpr quint8 lbNext = 0x02;

// The FCS-16 table of RFC 1662 (polynomial 0x8408, reflected), built at compile time.
extern const std::array<quint16, 256> FCSTable;

// The FCS register after running data through the table from start (not complemented).
quint16 CalcFCS(quint16 start, const QByteArray &data);
quint16 CalcFCS(quint16 start, const char *data, qsizetype length);

// 0x7E -> 7D 5E, 0x7D -> 7D 5D; nothing else is escaped.
QByteArray StuffFrame(const QByteArray &data);
// The reverse; a 7D before any other byte drops both, a trailing 7D is dropped.
QByteArray UnstuffFrame(const QByteArray &data);

// The complete frame, flags included, around a payload.
QByteArray EncodeFrame(const QByteArray &payload, quint8 channel);

enum class FrameError { None, Size, Format, Checksum };
// The message a technician sees for a frame error (empty for None).
QString frameErrorText(FrameError error);

// A received frame, flags included, taken apart.
struct FrameCheck
{
    FrameError error = FrameError::None;
    quint8 channel = 0; // byte 3 as received (once the format test passed)
    QByteArray payload; // empty unless error is None
};
// Checks size (at least 8 bytes as received), flags, address, control and FCS. The channel is
// reported, not checked.
FrameCheck checkFrame(const QByteArray &frame);
// The error of a checked frame when the channel must be 0x13 (logFlag) or 0x12: a wrong channel
// is a format error, which comes before a checksum error.
FrameError frameErrorOn(const FrameCheck &check, bool logFlag);
// As checkFrame, and the channel must be 0x13 (logFlag) or 0x12. An undamaged frame whose body is
// too short for a payload passes with an empty payload.
FrameError DecodeFrame(const QByteArray &frame, bool logFlag, QByteArray &payload);

// Cuts a received byte stream into frames. Bytes before an opening flag are skipped, so are
// empty frames (7E 7E). A frame that passes its checks consumes its closing flag; after a frame
// that fails them the closing flag opens the next frame, so a frame whose own closing flag was
// lost does not take the following good frame down with it. A frame growing beyond maxFrameBytes
// without a closing flag is given up. Linear in its input.
class FrameReceiver
{
public:
    static constexpr qsizetype maxFrameBytes = 1024;

    struct Item
    {
        enum class Kind { Frame, Skipped };
        Kind kind = Kind::Frame;
        QByteArray raw;   // the frame as received (flags included), or the skipped bytes
        FrameCheck check; // for frames
    };

    // Takes received bytes and returns what they completed, in order.
    QList<Item> feed(const QByteArray &bytes);
    // Forgets a partly received frame.
    void clear();
    // Bytes of a frame not yet complete.
    qsizetype pendingBytes() const { return m_frame.size(); }

private:
    bool m_inFrame = false;
    QByteArray m_frame;   // from the opening flag on
    QByteArray m_skipped; // bytes skipped since the last item
};

} // namespace gsm
