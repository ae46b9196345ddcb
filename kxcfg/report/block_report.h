#pragma once

// The report values (`Params`) of the configuration blocks 01..04 and of the module clock,
// filled from the values a write sends.
#include "kxcfg/blocks/config_blocks.h"

#include <QDateTime>

namespace kxcfg {

class ReportValues;
struct DeviceInfo;

// The numbers of the report values these blocks fill.
namespace report {
constexpr int ProgrammingTime = 300;
constexpr int WorkMode = 304;
constexpr int SimPin = 305;
constexpr int Apn = 306;
constexpr int ApnUser = 307;
constexpr int ApnPassword = 308;
constexpr int CsdWindowStart = 309;
constexpr int CsdWindowEnd = 310;
constexpr int PingAddress = 311;
constexpr int ReservePingAddress = 312;
constexpr int PingInterval = 313;
constexpr int PingTimeout = 314;
constexpr int PingTries = 315;
constexpr int LoginRetryTime = 316;
constexpr int LoginTries = 317;
constexpr int TimeSource = 319;
constexpr int TimeServerAddress = 320;
constexpr int TimeServerPort = 321;
constexpr int TimeSyncInterval = 322;
constexpr int ClockSet = 323;
constexpr int PulseLength = 324;
constexpr int PulsePolarity = 325;
constexpr int PulseSchedule = 326;
constexpr int Port1Summary = 327;
constexpr int Port2Summary = 328;
constexpr int PacketSize = 329;
constexpr int PacketTimeout = 330;
constexpr int OwnPort = 331;
constexpr int RemoteConfig = 332;
constexpr int RemotePassword = 333;
constexpr int Restart = 334;
constexpr int RestartTime = 335;
constexpr int MeterClockSetting = 336;
constexpr int Restart2 = 338;
constexpr int Restart2Time = 339;
constexpr int SchedulerMonthDays = 340;
constexpr int SchedulerWeekDays = 341;
constexpr int SchedulerStart = 342;
constexpr int SchedulerInterval = 343;
constexpr int PhonePrefix = 440;
constexpr int RestartPhones = 441;
} // namespace report

// A number as the window shows it read: at least `digits` digits; empty for a value that is not
// a number.
QString shownNumber(qint64 value, int digits = 1);

void reportBlock01(const Block01 &v, const QDateTime &now, ReportValues &params);
// The CSD window is reported only in the work mode that has it.
void reportBlock02(const Block02Roru &v, int workMode, ReportValues &params);
void reportBlock02(const Block02Compact &v, int workMode, int firmware, ReportValues &params);
void reportBlock03(const Block03 &v, const DeviceInfo &device, ReportValues &params);
void reportBlock04(const Block04 &v, ReportValues &params);
void reportModuleClock(const ModuleClock &clock, ReportValues &params);
// The values of block 01..04 by the module's kind (block 01 at `now`).
void reportConfigBlock(int block, const ConfigBlocks &values, const DeviceInfo &device, const QDateTime &now,
                       ReportValues &params);

} // namespace kxcfg
