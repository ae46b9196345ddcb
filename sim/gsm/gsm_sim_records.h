#pragma once

#include <QByteArray>
#include <QString>

// The module's configuration as the GSM module keeps it: one byte image per block, numbers
// little-endian, texts zero-padded to their width. The simulated module needs only the sizes
// of the blocks and the few fields it acts on; it keeps the rest as bytes.
namespace sim::gsmrec {

// The module family: the QV-1/JQ-3 modules (XJ) and the VA-1/ZO-3 modules (KX) differ in the
// configuration (0x03) and time-server (0x0C) blocks.
enum class Family { XJ, KX };

// Blocks 0x00..0x0F carry records; 0x10..0x12 are the save, factory-settings and clear-log
// orders, which carry none.
constexpr quint8 Version = 0x00;
constexpr quint8 Status = 0x01;
constexpr quint8 Token = 0x02;
constexpr quint8 Config = 0x03;
constexpr quint8 Apn = 0x04;
constexpr quint8 TcpPorts = 0x05;
constexpr quint8 Security = 0x06;
constexpr quint8 Schedule = 0x07;
constexpr quint8 Ping = 0x08;
constexpr quint8 Phonebook = 0x09;
constexpr quint8 IpBook = 0x0A;
constexpr quint8 Period = 0x0B;
constexpr quint8 TimeServer = 0x0C;
constexpr quint8 DataServer = 0x0D;
constexpr quint8 Restart = 0x0E;
constexpr quint8 Serial = 0x0F;
constexpr quint8 SaveConfig = 0x10;
constexpr quint8 FactorySettings = 0x11;
constexpr quint8 ClearLog = 0x12;

// The remote configuration password in the security block.
constexpr int RemotePasswordOffset = 16;
constexpr int RemotePasswordWidth = 21;
// The firmware number in the version block (major, minor).
constexpr int FirmwareMajorOffset = 16;

// An event-log entry: status (0xFF ends the log), time (second, minute, hour, day, month,
// year - 2000), event id, type, code (16-bit), text (31). Five make one log answer.
constexpr int LogEntrySize = 42;
constexpr int LogEntriesPerAnswer = 5;

// The size of a block's record for a family and firmware (0 for a block without one).
int blockSize(quint8 block, Family family, int firmware);
// The block as a module leaves the factory.
QByteArray factoryImage(quint8 block, Family family, int firmware);

// A text field: the bytes up to the first zero.
QByteArray textOf(const QByteArray &field);
// Puts text into a field of fixed width: cut to it, then zero bytes.
void putText(QByteArray &image, int offset, int width, const QByteArray &text);
void putU16(QByteArray &image, int offset, quint16 value);

} // namespace sim::gsmrec
