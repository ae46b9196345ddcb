#pragma once

#include <QByteArray>
#include <QList>

// The module's side of the KX configuration link: what a module takes in and what it sends back.
//
//   AA | type | length n (2, big-endian) | data (n) | CRC (2, big-endian) | AA
//
// The CRC is CRC-16/XMODEM (polynomial 0x1021, start 0, not reflected) over type, length and
// data. 0xAA is not escaped anywhere: the length field says where a frame ends.
namespace sim::kx {

constexpr quint8 Delimiter = 0xAA;

// Requests the module takes.
constexpr quint8 ReadBlock = 0x01;
constexpr quint8 WriteBlock = 0x02;
constexpr quint8 Command = 0x03;
constexpr quint8 Password = 0x07;
constexpr quint8 KeepAlive = 0xFF;
// Answers the module gives.
constexpr quint8 Accepted = 0x04;
constexpr quint8 Refused = 0x05;
constexpr quint8 PasswordRequired = 0x06;

// Command codes (the first data byte of a command).
constexpr quint8 CmdSignalQuality = 0x0A;
constexpr quint8 CmdDateTime = 0x0B;
constexpr quint8 CmdMeterChannel = 0x0C;
constexpr quint8 CmdEndConfig = 0x0E;
constexpr quint8 CmdSaveAndRestart = 0x0F;
constexpr quint8 CmdBaseStations = 0x11;
constexpr quint8 CmdRestart = 0x12;
constexpr quint8 CmdEraseFirmware = 0x13;
constexpr quint8 CmdWriteFirmware = 0x14;

constexpr int PasswordSize = 10; // the password request's data: the text, zero-padded

quint16 crc16(const QByteArray &bytes);
// The frame the module sends for an answer type and its data.
QByteArray answerFrame(quint8 type, const QByteArray &data);

// Picks the module's requests out of the bytes it receives, in pieces of any size. A request
// begins at 0xAA followed by one of the request types; when its end byte or CRC is wrong the
// module takes it for noise and looks again from the next 0xAA. Anything else is skipped.
// Holds at most one frame's worth of bytes.
class RequestReader
{
public:
    struct Request
    {
        quint8 type = 0;
        QByteArray data;
    };
    QList<Request> feed(const QByteArray &bytes);
    void clear() { m_buf.clear(); }

private:
    QByteArray m_buf;
};

} // namespace sim::kx
