#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>

// The frame of the KX module link and the byte helpers around it.
//
//   AA | type | length n (2, big-endian) | data (n) | CRC-16/XMODEM (2, big-endian) | AA
//
// The CRC covers type, length and data. There is no byte stuffing: 0xAA may occur inside the
// length, the data and the CRC; the end of a frame is found through its length field.
namespace kxcfg {

namespace frame {
constexpr quint8 Delimiter = 0xAA;
// To the module.
constexpr quint8 Read = 0x01;
constexpr quint8 Write = 0x02;
constexpr quint8 Command = 0x03;
constexpr quint8 Password = 0x07;
constexpr quint8 KeepAlive = 0xFF;
// From the module.
constexpr quint8 Accepted = 0x04;
constexpr quint8 Refused = 0x05;
constexpr quint8 PasswordRequired = 0x06;

constexpr int HeaderSize = 4;   // start byte, type, length
constexpr int OverheadSize = 7; // header, CRC, end byte
constexpr int MaxDataSize = 0xFFFF;
constexpr int MaxFrameSize = OverheadSize + MaxDataSize; // 65542
// The longest data a module's reply carries: a schedule block read (its number, 1024 bytes).
constexpr int MaxReplyDataSize = 1 + 1024;
} // namespace frame

// Command codes of frames of type 0x03 (their first data byte).
namespace command {
constexpr quint8 SignalQuality = 0x0A;
constexpr quint8 DateTime = 0x0B;
constexpr quint8 MeterChannel = 0x0C;
constexpr quint8 EndConfig = 0x0E;
constexpr quint8 SaveAndRestart = 0x0F;
constexpr quint8 BaseStations = 0x11;
constexpr quint8 Restart = 0x12;
constexpr quint8 EraseFirmware = 0x13;
constexpr quint8 WriteFirmware = 0x14;
} // namespace command

// CRC-16/XMODEM: polynomial 0x1021, initial value 0, no reflection, no final XOR.
quint16 crc16Xmodem(const char *data, qsizetype size, quint16 crc = 0);
inline quint16 crc16Xmodem(const QByteArray &bytes)
{
    return crc16Xmodem(bytes.constData(), bytes.size());
}
// The CRC register after feeding `zeroBytes` zero bytes to it: lets the CRC of a slice be
// taken from two running CRCs (the CRC is linear: crc(A+B) = crc(A) shifted by |B| ^ crc(B)).
quint16 crc16XmodemShift(quint16 crc, qint64 zeroBytes);

// The whole frame's bytes for a type and its data (at most 65535 bytes of data).
QByteArray encodeFrame(quint8 type, const QByteArray &data);

// Hexadecimal text helpers of the configurator (texts are byte strings).
//
// Reads two characters at a time as a hexadecimal number (a trailing single character as a
// one-digit number). On a pair that is not hexadecimal *ok becomes false and the bytes before
// it are returned.
QByteArray GetStringAsBytes(const QByteArray &hex, bool *ok = nullptr);
// The bytes as upper-case hexadecimal digits, then "00" until the text holds at least len
// bytes. Longer texts are not cut (see fitText).
QByteArray GetStringAsHex(const QByteArray &bytes, int len);
// The bytes as upper-case hexadecimal digits.
QByteArray GetAsString(const QByteArray &bytes);
// The CRC-16/XMODEM of the bytes as four upper-case hexadecimal digits.
QByteArray GetCrc(const QByteArray &bytes);

// A text field of fixed width: the bytes cut to width, then zero-padded to it.
QByteArray fitText(const QByteArray &bytes, int width);

// How a frame leaves on a paced link: pieces of 256 bytes, each full piece followed by a pause.
struct SendChunk
{
    int pauseBeforeMs = 0;
    QByteArray bytes;
    int pauseAfterMs = 0;
};
// All at once unless `paced`; paced: an optional lead pause, then 256-byte pieces with 200 ms
// after each full piece, then the rest without a pause after it.
QList<SendChunk> sendPlan(const QByteArray &bytes, bool paced, int leadPauseMs);

} // namespace kxcfg
