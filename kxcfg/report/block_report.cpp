/*
 * Turns decoded configuration blocks and the module's clock into readable texts, each stored in
 * ReportValues under its report key. reportConfigBlock is the entry for a block given by number:
 * it skips blocks the device does not have and picks the variant of block 02 that fits the
 * device's layout. Block 02 is worded according to the work mode held in block 01, so values.b01
 * must be filled before block 02 is reported. Words come from the text table through GetText,
 * numbers go through shownNumber, and a feature that is off is mostly shown as the "inactive" text
 * instead of its stored setting.
 */
#include "block_report.h"

#include "report_values.h"

#include "kxcfg/blocks/device_info.h"
#include "kxcfg/blocks/text_table.h"

#include "platform/delphi_format.h"

#include <QStringList>

namespace kxcfg {

namespace {

// The texts of the report.
constexpr int TextFirstWorkMode = 23;
constexpr int TextPulseNegative = 61;
constexpr int TextPulsePositive = 62;
constexpr int TextOnceADay = 64;
constexpr int TextInIntervals = 65;
constexpr int TextInactive = 138;
constexpr int TextActive = 139;
constexpr int TextHttpServer = 140;
constexpr int TextNtpServer = 141;
constexpr int TextTcpPort = 142;
constexpr int TextActiveInCsd = 143;
constexpr int TextInactiveInCsd = 144;
constexpr int TextMeter = 179;
constexpr int TextMonday = 189;
constexpr int TextNoInterface = 266;

constexpr int CsdWindowMode = 2;
constexpr int LastWorkMode = 3;
// VA-1/ZO-3 firmware 10.00, which has no NTP time source.
constexpr int FirmwareWithoutNtp = 1000;

// In Delphi patterns "nn" stands for minutes, since "mm" is the month.
const QString DateTimePattern = QStringLiteral("dd-mm-yyyy hh:nn:ss");

QString onOff(bool on)
{
    return GetText(on ? TextActive : TextInactive);
}

// Hour 7 and minute 5 give "07:05"; a negative part leaves its side of the colon empty.
QString hourMinute(qint64 hour, qint64 minute)
{
    return shownNumber(hour, 2) + QLatin1Char(':') + shownNumber(minute, 2);
}

// Shared by both variants of block 02. The window's hours count only in work mode 2; in the other
// modes both ends read as inactive. The restart time is written even when the restart itself is
// off.
void reportWindowAndRestart(const CsdWindowAndRestart &c, int workMode, ReportValues &params)
{
    const bool window = workMode == CsdWindowMode;
    params.set(report::CsdWindowStart,
               window ? hourMinute(c.startHour, c.startMinute) : GetText(TextInactive));
    params.set(report::CsdWindowEnd, window ? hourMinute(c.endHour, c.endMinute) : GetText(TextInactive));
    params.set(report::Restart, onOff(c.restart));
    params.set(report::RestartTime, hourMinute(c.restartHour, c.restartMinute));
}

// "Port TCP: 2222, aktywne, 8N1, 9600 [Baud], nieaktywny w CSD", or "nieaktywne".
QString portSummary(const PortSetting &p)
{
    if (!p.on)
        return GetText(TextInactive);
    QString s = GetText(TextTcpPort) + QStringLiteral(": ") + shownNumber(p.tcpPort, 2) +
                QStringLiteral(", ") + GetText(TextActive) + QStringLiteral(", ");
    // A frame index outside the table is left out of the summary, which also keeps the lookup
    // within its bounds.
    if (p.frame >= 0 && p.frame < int(PortFrames.size()))
        s += QLatin1String(PortFrames[std::size_t(p.frame)]) + QStringLiteral(", ");
    const QString rate = rateOfSpeedCode(p.speedCode);
    // A speed code without a known rate drops the rate from the text; the rest of the summary
    // stays.
    if (!rate.isEmpty())
        s += rate + QStringLiteral(" [Baud], ");
    return s + GetText(p.csd ? TextActiveInCsd : TextInactiveInCsd);
}

} // namespace

// digits is a minimum width filled with zeros, not a limit: with 2 digits, 5 becomes "05" and 2222
// stays "2222". A negative value gives an empty text.
QString shownNumber(qint64 value, int digits)
{
    return value < 0 ? QString() : QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

void reportBlock01(const Block01 &v, const QDateTime &now, ReportValues &params)
{
    params.set(report::ProgrammingTime, platform::formatDateTime(DateTimePattern, now));
    // The mode is clamped to 0..3 before it is added to the first text number, so only texts 23 to
    // 26 can be picked; a stored 7 is shown as mode 3.
    params.set(report::WorkMode, GetText(TextFirstWorkMode + qBound(0, v.workMode, LastWorkMode)));
    params.set(report::SimPin, fittedText(v.pin, 8));
    params.set(report::Apn, fittedText(v.apn, 30));
    params.set(report::ApnUser, fittedText(v.apnUser, 20));
    params.set(report::ApnPassword, fittedText(v.apnPassword, 20));
    // The reserve address is reported only while the network control is on.
    params.set(report::PingAddress, v.ping ? v.pingAddress : GetText(TextInactive));
    params.set(report::ReservePingAddress,
               v.ping && v.reservePing ? v.reservePingAddress : GetText(TextInactive));
    params.set(report::PingTimeout, shownNumber(v.pingTimeout, 4));
    params.set(report::PingTries, shownNumber(v.pingTries));
    params.set(report::PingInterval, shownNumber(v.pingInterval, 2));
    params.set(report::RemoteConfig, onOff(v.remoteConfig));
    params.set(report::RemotePassword, fittedText(v.remotePassword, 10));
    params.set(report::LoginRetryTime, shownNumber(v.loginRetryTime, 4));
    params.set(report::LoginTries, shownNumber(v.loginTries));
}

// The polarity and the schedule of the pulses are reported even when the pulses are off; only the
// length then reads as inactive.
void reportBlock02(const Block02Roru &v, int workMode, ReportValues &params)
{
    params.set(report::TimeServerAddress, v.timeServer ? v.timeServerAddress : GetText(TextInactive));
    params.set(report::TimeServerPort, shownNumber(v.timeServerPort, 2));
    params.set(report::TimeSyncInterval, shownNumber(v.timeSyncInterval));
    params.set(report::PulseLength, v.pulses ? shownNumber(v.pulseLength) : GetText(TextInactive));
    params.set(report::PulsePolarity, GetText(v.pulsePositive ? TextPulsePositive : TextPulseNegative));
    // An interval of 0 means one pulse a day at the stored hour, so hour 6 ends in ": 06". Another
    // interval is given in minutes, so 15 ends in ": 15 min.", and the hour is ignored.
    params.set(report::PulseSchedule,
               v.pulseInterval == 0
                   ? GetText(TextOnceADay) + QStringLiteral(": ") + shownNumber(v.pulseHour, 2)
                   : GetText(TextInIntervals) + QStringLiteral(": ") + shownNumber(v.pulseInterval) +
                         QStringLiteral(" min."));
    reportWindowAndRestart(v.window, workMode, params);
    params.set(report::TimeSource,
               v.timeServer ? GetText(v.ntp ? TextNtpServer : TextHttpServer) : GetText(TextInactive));
    params.set(report::Restart2, onOff(v.restart2));
    params.set(report::Restart2Time, hourMinute(v.restart2Hour, v.restart2Minute));
    params.set(report::PhonePrefix, fittedText(v.prefix, 6));
    // Only numbers marked as allowed are listed, in their stored order; when there are none, the
    // entry reads as inactive instead of staying empty.
    QStringList allowed;
    for (const Block02Roru::Clip &c : v.clips) {
        if (c.allowed)
            allowed << fittedText(c.number, 16);
    }
    params.set(report::RestartPhones,
               allowed.isEmpty() ? GetText(TextInactive) : allowed.join(QStringLiteral(", ")));
}

void reportBlock02(const Block02Compact &v, int workMode, int firmware, ReportValues &params)
{
    const bool meter = v.timeSource == Block02Compact::Meter;
    // On firmware 1000 a stored NTP choice leaves this false, so the source is shown as the HTTP
    // server below.
    const bool ntp = v.timeSource == Block02Compact::NtpServer && firmware != FirmwareWithoutNtp;
    // With the meter as time source no server is used, so address and port read as inactive
    // whatever is stored.
    params.set(report::TimeServerAddress, meter ? GetText(TextInactive) : v.timeServerAddress);
    params.set(report::TimeServerPort, meter ? GetText(TextInactive) : shownNumber(v.timeServerPort, 2));
    params.set(report::TimeSyncInterval, shownNumber(v.timeSyncInterval));
    params.set(report::TimeSource, GetText(meter ? TextMeter : ntp ? TextNtpServer : TextHttpServer));
    // The flag may be absent; that counts as not setting the meter's clock.
    const bool setClock = v.setMeterClock.value_or(false);
    // The hour is shown only when the flag is set and the meter is not itself the time source.
    params.set(report::MeterClockSetting, !setClock || meter ? GetText(TextInactive)
                                                             : GetText(TextActive) + QStringLiteral(": ") +
                                                                   shownNumber(v.meterClockHour, 2));
    reportWindowAndRestart(v.window, workMode, params);
}

void reportBlock03(const Block03 &v, const DeviceInfo &device, ReportValues &params)
{
    params.set(report::OwnPort, shownNumber(v.ownPort, 2));
    // Port 1 gets an entry only in this layout; for other devices its key is left untouched.
    if (blockLayoutOf(device) == BlockLayout::Roru) {
        // Modules of this series have no CLO port.
        const bool noClo = device.Firmware > 300 && device.ModuleNumber > 100000;
        // Both comparisons are strict and both must hold: firmware 301 with module number 100001
        // has no interface here, while firmware 300 still gets the port's summary.
        params.set(report::Port1Summary, noClo ? GetText(TextNoInterface) : portSummary(v.port1));
    }
    params.set(report::Port2Summary, portSummary(v.port2));
    params.set(report::PacketSize, shownNumber(v.packetSize, 2));
    params.set(report::PacketTimeout, shownNumber(v.packetTimeout, 2));
}

void reportBlock04(const Block04 &v, ReportValues &params)
{
    QStringList days;
    // Bit i stands for day i + 1, so a mask with bits 0 and 14 set gives "1,15"; an empty mask
    // gives an empty text.
    for (int i = 0; i < MonthDayCount; ++i) {
        if (v.monthDays & (1u << i))
            days << QString::number(i + 1);
    }
    params.set(report::SchedulerMonthDays, days.join(QLatin1Char(',')));
    QStringList names;
    // Bit 0 is Monday, and the day names follow each other in the text table: bits 0 and 4 take
    // texts 189 and 193.
    for (int i = 0; i < WeekDayCount; ++i) {
        if (v.weekDays & (1u << i))
            names << GetText(TextMonday + i);
    }
    params.set(report::SchedulerWeekDays, names.join(QLatin1Char(',')));
    params.set(report::SchedulerStart, hourMinute(v.startHour, v.startMinute));
    params.set(report::SchedulerInterval, shownNumber(v.intervalMinutes));
}

void reportModuleClock(const ModuleClock &clock, ReportValues &params)
{
    params.set(report::ClockSet, platform::formatDateTime(DateTimePattern, clock.dateTime()));
}

void reportConfigBlock(int block, const ConfigBlocks &values, const DeviceInfo &device, const QDateTime &now,
                       ReportValues &params)
{
    // For a block the device lacks nothing is set, so the entries keep what they held before.
    if (!hasConfigBlock(block, device))
        return;
    switch (block) {
    case 1: reportBlock01(values.b01, now, params); break;
    case 2:
        // The two layouts are decoded into separate structures, so the choice must follow the
        // device; only the compact variant needs the firmware number, for its NTP exception.
        if (blockLayoutOf(device) == BlockLayout::Roru)
            reportBlock02(values.b02Roru, values.b01.workMode, params);
        else
            reportBlock02(values.b02Compact, values.b01.workMode, device.Firmware, params);
        break;
    case 3: reportBlock03(values.b03, device, params); break;
    // A number other than 1 to 3 that passed the check above is reported as block 04, so a further
    // block needs its own case before this one.
    default: reportBlock04(values.b04, params); break;
    }
}

} // namespace kxcfg
