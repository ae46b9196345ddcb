#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kxcfg {

// The states of the configuration session machine (`MachineState`): each sending state names
// one request to the module; 98 is the open meter-port channel and 99 the wait for a reply.
namespace state {
constexpr int ReadBlock00 = 0;
constexpr int ReadBlock01 = 1;
constexpr int ReadBlock03 = 3;
constexpr int KeepAlive = 4;
constexpr int WriteBlock01 = 5;
constexpr int WriteBlock03 = 7;
constexpr int SaveAndRestart = 8;
constexpr int EndConfig = 9;
constexpr int ReadDateTime = 10;
constexpr int SetDateTime = 11;
constexpr int SignalQuality = 12;
constexpr int OpenMeterChannel = 13;
constexpr int ReadBlock04 = 16;
constexpr int ReadBlock0C = 24;
constexpr int Restart = 25;
constexpr int WriteBlock04 = 26;
constexpr int WriteBlock0C = 34;
constexpr int EraseFirmware = 35;
constexpr int WriteFirmware = 36;
constexpr int BaseStations = 37;
constexpr int MeterChannelOpen = 98;
constexpr int WaitReply = 99;
} // namespace state

struct ModuleRequest
{
    quint8 type = 0;
    QByteArray data;    // block number or command code first
    QString memoPrefix; // written before the frame in the protocol memo
};

// What the requests that carry contents are built from.
struct RequestContents
{
    QByteArray blockContents;    // a write: the block's contents without its number
    QByteArray dateTime;         // setting the clock: day, month, year - 2000, hour, minute, second
    quint32 firmwareAddress = 0; // a firmware piece: its address and bytes
    QByteArray firmwarePiece;
};

// The request of a sending state; none for the other states.
std::optional<ModuleRequest> requestForState(int state, const RequestContents &contents = {});

// What the request of a sending state does, in Polish, as the status line begins with it
// ("Odczyt bloku 01"); empty for the other states.
QString requestName(int state);

// The whole seconds a wait of ms still has, rounded up, as the status line shows them.
QString waitSeconds(qint64 ms);

// The block a state reads or writes, or -1.
int readBlockOfState(int state);
int writeBlockOfState(int state);
// The size of a block's contents (128 for 01..04, 1024 for 05..0C), or 0 for no block.
int blockSize(int block);

} // namespace kxcfg
