#pragma once

// A schedule entry of a ROr-u from firmware 1.04 on (blocks 05..0C, one entry a block): whether
// it runs, the FTP destination of its readout, the file it makes, the reading script it plays
// and the meter it reads. The block is 1024 bytes; numbers are big-endian, texts are Windows-1250
// bytes followed by zero bytes up to their field's width.
#include "block_bytes.h"
#include "block_problem.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kxcfg {

struct ScheduleEntry
{
    // The port of the module the meter hangs on.
    enum class Port { Rs485, CurrentLoop };

    static constexpr int BlockSize = 1024;
    // The FTP port of an erased field (FF FF), which reads as the FTP default.
    static constexpr int ErasedFtpPort = 65535;
    static constexpr int DefaultFtpPort = 21;

    bool active = true;
    QString ftpAddress;
    // Empty when what was entered is not a number; written as 0 then.
    std::optional<qint64> ftpPort = DefaultFtpPort;
    QString ftpDir;
    QString ftpUser;
    QString ftpPass;
    QString fileName;
    bool addDateTime = false;
    bool compress = false;
    // The script field: the byte code the module plays, zero-filled to 512 bytes when read from
    // the module; an encoder zero-fills a shorter code.
    QByteArray script;
    Port port = Port::Rs485;
    QString meterNumber;

    bool operator==(const ScheduleEntry &) const = default;
};

// The longest text (in bytes) each text field takes: its width less the zero byte that ends it.
struct ScheduleTextLimits
{
    static constexpr int FtpAddress = 199;
    static constexpr int FtpDir = 99;
    static constexpr int FtpUser = 63;
    static constexpr int FtpPass = 63;
    static constexpr int FileName = 63;
    static constexpr int MeterNumber = 11;
};

// The entry a block holds (the 1024 bytes, without the block number; bytes after them are
// ignored); nothing when the block is shorter. Zero and FF bytes inside a text are left out
// (they do not end it), and a text longer than its field's limit is cut to it, as the window
// shows it. An erased FTP port reads as 21; an interface byte of 1 is the current loop, any other
// RS-485.
std::optional<ScheduleEntry> decodeScheduleEntry(const QByteArray &block);

// The 1024 bytes of an entry. A value that does not fit its field (a text over its limit, a port
// that is not a number or not 0..65535, a script empty or over 512 bytes) is written as the
// nearest value that fits (the text or script cut, the port bounded, an empty script as zeros)
// and reported in `problems`, naming the member of `entry`.
QByteArray encodeScheduleEntry(const ScheduleEntry &entry, BlockProblems *problems = nullptr);
// Where the FTP password stands in a schedule entry's block.
SecretSpan scheduleFtpPasswordSpan();

} // namespace kxcfg
