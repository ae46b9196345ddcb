#pragma once

// The configuration blocks 01..04 of a module and its clock as values, and their codecs: bytes
// of a block's contents (128 bytes, without the block number) to a value and back. The device
// kind and firmware of block 00 choose the layout.
//
// Numbers are held as the technician enters them: a value below 0 stands for a text that is not
// a number. An encoder always gives the block's full length; a value that does not fit its field
// is written as the nearest value that fits and reported as a problem naming the member.
#include "block_bytes.h"
#include "block_problem.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

namespace kxcfg {

struct DeviceInfo;

constexpr int ConfigBlockSize = 128;

// Which layouts the blocks have: the ROr-u's, or the one the VA-1/ZO-3 and the KXqm share.
enum class BlockLayout { None, Roru, Compact };
BlockLayout blockLayoutOf(const DeviceInfo &device);

// ----- block 01: GSM and GPRS settings (one layout)
struct Block01
{
    // 0 "GPRS - praca ciągła", 1 "GPRS + CSD (MUX)", 2 "GPRS + CSD (MUX) w oknie", 3 "CSD - praca
    // ciągła"; read as the byte (a value above 3 names no mode).
    int workMode = 0;
    QString pin;
    QString apn;
    QString apnUser;
    QString apnPassword;
    // The network control by ping; its address is written as zeros while it is off.
    bool ping = false;
    QString pingAddress = zeroAddress();
    bool reservePing = false;
    QString reservePingAddress = zeroAddress();
    qint64 pingTimeout = 0; // ms
    qint64 pingTries = 0;
    qint64 pingInterval = 0; // s
    bool remoteConfig = false;
    QString remotePassword;
    qint64 loginRetryTime = 0; // ms
    qint64 loginTries = 0;
};

// The CSD window and the daily restart: the same bytes (offsets 14..20) in both layouts of block 02.
struct CsdWindowAndRestart
{
    qint64 startHour = 0;
    qint64 startMinute = 0;
    qint64 endHour = 0;
    qint64 endMinute = 0;
    bool restart = false;
    qint64 restartHour = 0;
    qint64 restartMinute = 0;
};

// ----- block 02, ROr-u: time server, synchronisation pulses, CSD window, restarts
struct Block02Roru
{
    // The time server; its address is written as zeros while it is off.
    bool timeServer = false;
    QString timeServerAddress = zeroAddress();
    qint64 timeServerPort = 0;
    qint64 timeSyncInterval = 0; // h
    bool ntp = false;            // else HTTP
    // Synchronisation pulses; their length is written as 0 while they are off.
    bool pulses = false;
    qint64 pulseLength = 0; // ms
    bool pulsePositive = false;
    qint64 pulseHour = 0;
    qint64 pulseInterval = 0; // minutes between pulses; 0: once a day at pulseHour
    CsdWindowAndRestart window;
    // From firmware 1.04 on: the second restart and the telephone numbers that may restart it.
    bool restart2 = false;
    qint64 restart2Hour = 0;
    qint64 restart2Minute = 0;
    QString prefix;
    struct Clip
    {
        bool allowed = false;
        QString number;
    };
    std::array<Clip, 3> clips{};
    // Offsets 22..78 as read from a module below firmware 1.04, which does not read them: the
    // fields above are then not decoded, and these bytes are written back as they are. Empty:
    // the fields above are written.
    QByteArray olderFirmwareTail;
};

// ----- block 02, VA-1/ZO-3 and KXqm
struct Block02Compact
{
    QString timeServerAddress = zeroAddress();
    qint64 timeServerPort = 0;
    qint64 timeSyncInterval = 0; // h
    // Where the time comes from.
    enum Source { UnknownSource = -1, HttpServer = 0, NtpServer = 1, Meter = 2 };
    int timeSource = HttpServer;
    // Setting the meter's clock; nothing when the byte read was neither 0 nor 1.
    std::optional<bool> setMeterClock = false;
    qint64 meterClockHour = 0;
    CsdWindowAndRestart window;
};

// ----- block 03: the serial interfaces as reached over TCP
struct PortSetting
{
    qint64 tcpPort = 0;
    bool on = false;
    int frame = 0; // 0 "7O1", 1 "7E1", 2 "8N1", 3 "8E1"
    // 1 600, 2 1200, 3 2400, 4 4800, 5 9600, 6 19200, 7 38400 Bd; 0 none. Kept as read: the
    // window may not offer the rate a code names.
    int speedCode = 0;
    bool csd = false; // active also during CSD calls
};

struct Block03
{
    qint64 ownPort = 0;
    PortSetting port1; // the ROr-u's CLO; zeros in the compact layout
    PortSetting port2; // the ROr-u's RS-485, the VA-1/ZO-3's IrDA, the KXqm's meter interface
    qint64 packetSize = 0;
    qint64 packetTimeout = 0;
};

// The character frames and rates of a port setting byte.
inline const std::array<const char *, 4> PortFrames = {"7O1", "7E1", "8N1", "8E1"};
inline const std::array<const char *, 7> PortRates = {"600",  "1200",  "2400", "4800",
                                                      "9600", "19200", "38400"};
// The rate of speed code 1..7; empty for any other.
QString rateOfSpeedCode(int code);
// The speed code of a rate text; 0 for none.
int speedCodeOfRate(const QString &rate);
// The rate the window selects for a speed code read, by device kind, firmware and port (1, 2);
// nothing when the code names no rate this port shows (the ROr-u's port 1 with code 7).
std::optional<QString> shownRateOfSpeedCode(int code, int port, const DeviceInfo &device);

// ----- block 04: when the scheduler of a ROr-u is active
struct Block04
{
    quint32 monthDays = 0; // bit n - 1: day n, 1..31
    quint8 weekDays = 0;   // bit 0 Monday .. bit 6 Sunday
    qint64 startHour = 0;
    qint64 startMinute = 0;
    qint64 intervalMinutes = 0;
};
constexpr int MonthDayCount = 31;
constexpr int WeekDayCount = 7;

// ----- the module's clock (command 0x0B): six bytes
struct ModuleClock
{
    int day = 0;
    int month = 0;
    int year = 0; // - 2000
    int hour = 0;
    int minute = 0;
    int second = 0;

    // "dd-mm-20yy hh:nn:ss" as the window shows the time read.
    QString text() const;
    // The time given, its year as 2000 + year.
    QDateTime dateTime() const;
};
// The clock of a local time; a year outside 2000..2255 is written as the nearest that fits.
ModuleClock moduleClockAt(const QDateTime &local);
std::optional<ModuleClock> decodeModuleClock(const QByteArray &contents);
QByteArray encodeModuleClock(const ModuleClock &clock, BlockProblems *problems = nullptr);

// ----- the codecs one by one; a decoder gives nothing for a block shorter than 128 bytes
std::optional<Block01> decodeBlock01(const QByteArray &contents);
QByteArray encodeBlock01(const Block01 &v, BlockProblems *problems = nullptr);
// The secrets of block 01: the SIM PIN, the APN password and the remote configuration password.
QList<SecretSpan> block01Secrets();
std::optional<Block02Roru> decodeBlock02Roru(const QByteArray &contents, int firmware);
QByteArray encodeBlock02Roru(const Block02Roru &v, BlockProblems *problems = nullptr);
std::optional<Block02Compact> decodeBlock02Compact(const QByteArray &contents, int firmware);
QByteArray encodeBlock02Compact(const Block02Compact &v, int firmware, BlockProblems *problems = nullptr);
std::optional<Block03> decodeBlock03(const QByteArray &contents, const DeviceInfo &device);
QByteArray encodeBlock03(const Block03 &v, BlockLayout layout, BlockProblems *problems = nullptr);
std::optional<Block04> decodeBlock04(const QByteArray &contents);
QByteArray encodeBlock04(const Block04 &v, BlockProblems *problems = nullptr);

// ----- all of them, by the device read
struct ConfigBlocks
{
    Block01 b01;
    Block02Roru b02Roru;
    Block02Compact b02Compact;
    Block03 b03;
    Block04 b04;
};

// True when the module's kind has block 01..04 (block 04: the ROr-u only).
bool hasConfigBlock(int block, const DeviceInfo &device);
// Decodes block 01..04 into its value of `values`; false (and nothing changed) when the kind has
// no such block or the contents are short.
bool decodeConfigBlock(int block, const QByteArray &contents, const DeviceInfo &device, ConfigBlocks &values);
// The contents of block 01..04; empty when the kind has no such block.
QByteArray encodeConfigBlock(int block, const ConfigBlocks &values, const DeviceInfo &device,
                             BlockProblems *problems = nullptr);

} // namespace kxcfg
