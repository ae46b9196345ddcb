// The report values of blocks 01..04 and of the clock, filled from the values a write sends.
#include "kxcfg/report/block_report.h"
#include "kxcfg/report/report_values.h"

#include "kxcfg/blocks/device_info.h"

#include <gtest/gtest.h>

using namespace kxcfg;

namespace {

// Derives the kind and its flags from the firmware number alone, so they cannot contradict each
// other. The module number matters separately: a test below passes 100001 to get a module without
// the CLO port.
DeviceInfo device(int firmware, quint32 number = 100000)
{
    DeviceInfo d;
    d.Firmware = firmware;
    d.kind = deviceKindOf(firmware);
    d.IsKXms = d.kind == DeviceKind::ROru;
    d.IsKX13 = d.kind == DeviceKind::VA1ZO3;
    d.IsKXqm = d.kind == DeviceKind::KXqm;
    d.ModuleNumber = number;
    return d;
}

TEST(BlockReport, PortSummaries)
{
    Block03 v;
    v.ownPort = 8080;
    v.port1 = {2222, true, 2, 5, false};
    v.port2 = {2223, true, 1, 4, true};
    v.packetSize = 1024;
    v.packetTimeout = 100;
    ReportValues p;
    reportBlock03(v, device(105), p);
    // Frame 2 reads as 8N1 and rate 5 as 9600, while port 2 with frame 1 and rate 4 gives 7E1 and
    // 4800. The last flag is the CSD part.
    EXPECT_EQ(p[report::Port1Summary],
              QStringLiteral("Port TCP: 2222, aktywne, 8N1, 9600 [Baud], nieaktywny w CSD"));
    EXPECT_EQ(p[report::Port2Summary],
              QStringLiteral("Port TCP: 2223, aktywne, 7E1, 4800 [Baud], aktywny w CSD"));
    EXPECT_EQ(p[report::OwnPort], QStringLiteral("8080"));
    EXPECT_EQ(p[report::PacketSize], QStringLiteral("1024"));
    EXPECT_EQ(p[report::PacketTimeout], QStringLiteral("100"));
    // No frame and no rate: neither is named; a port switched off is only that.
    v.port2 = {5, true, -1, 0, false};
    v.port1.on = false;
    reportBlock03(v, device(105), p);
    EXPECT_EQ(p[report::Port2Summary], QStringLiteral("Port TCP: 05, aktywne, nieaktywny w CSD"));
    EXPECT_EQ(p[report::Port1Summary], QStringLiteral("nieaktywne"));
    // A module of this series has no CLO port; the compact layout reports none.
    reportBlock03(v, device(305, 100001), p);
    EXPECT_EQ(p[report::Port1Summary], QStringLiteral("Brak interfejsu"));
    // A fresh set of values: in p the text of the call before would still be there if the compact
    // layout simply wrote nothing.
    ReportValues q;
    reportBlock03(v, device(1101), q);
    EXPECT_EQ(q[report::Port1Summary], QString());
}

TEST(BlockReport, TimeSettings)
{
    Block02Roru r;
    r.timeServer = true;
    r.timeServerAddress = QStringLiteral("010.000.000.001");
    r.ntp = true;
    r.pulses = false;
    // An interval of 0 means once a day at this hour, hence "raz na dobę: 05"; the 15 set further
    // down switches to the interval text. The schedule is reported even though the pulses
    // themselves are off.
    r.pulseHour = 5;
    r.pulseInterval = 0;
    // The window runs from 08:00 to 16:30, and the last two numbers are the restart time, 03:15.
    r.window = {8, 0, 16, 30, true, 3, 15};
    r.prefix = QStringLiteral("+48");
    r.clips[0] = {true, QStringLiteral("+48601234567")};
    // Not ticked, so this number must be left out of the joined list without leaving an empty
    // place between the commas.
    r.clips[1] = {false, QStringLiteral("+48111")};
    r.clips[2] = {true, QStringLiteral("+48501111222")};
    ReportValues p;
    reportBlock02(r, 2, p);
    EXPECT_EQ(p[report::TimeSource], QStringLiteral("serwer NTP"));
    EXPECT_EQ(p[report::TimeServerAddress], QStringLiteral("010.000.000.001"));
    EXPECT_EQ(p[report::PulseLength], QStringLiteral("nieaktywne"));
    EXPECT_EQ(p[report::PulseSchedule], QStringLiteral("raz na dobę: 05"));
    EXPECT_EQ(p[report::CsdWindowStart], QStringLiteral("08:00"));
    EXPECT_EQ(p[report::CsdWindowEnd], QStringLiteral("16:30"));
    EXPECT_EQ(p[report::RestartTime], QStringLiteral("03:15"));
    EXPECT_EQ(p[report::RestartPhones], QStringLiteral("+48601234567, +48501111222"));
    // Switching the server off wins over the ntp flag, which is still set, and over the stored
    // address: both are reported as inactive.
    r.timeServer = false;
    r.pulseInterval = 15;
    // The window's fields have not changed since the first call; its start becomes inactive
    // because the second argument is now 0 instead of 2. As p is used again, old texts have to be
    // overwritten and not merely left out.
    reportBlock02(r, 0, p);
    EXPECT_EQ(p[report::TimeSource], QStringLiteral("nieaktywne"));
    EXPECT_EQ(p[report::TimeServerAddress], QStringLiteral("nieaktywne"));
    EXPECT_EQ(p[report::PulseSchedule], QStringLiteral("w interwałach: 15 min."));
    EXPECT_EQ(p[report::CsdWindowStart], QStringLiteral("nieaktywne"));

    Block02Compact c;
    c.timeServerAddress = QStringLiteral("194.146.251.100");
    c.timeServerPort = 80;
    // With the meter as the source, the address and port are kept in the block but reported as
    // inactive. So is setting the meter's clock, though setMeterClock is on; it shows up as
    // "aktywne: 02" once the source is a server.
    c.timeSource = Block02Compact::Meter;
    c.setMeterClock = true;
    c.meterClockHour = 2;
    reportBlock02(c, 0, 1101, p);
    EXPECT_EQ(p[report::TimeSource], QStringLiteral("licznik"));
    EXPECT_EQ(p[report::TimeServerAddress], QStringLiteral("nieaktywne"));
    EXPECT_EQ(p[report::TimeServerPort], QStringLiteral("nieaktywne"));
    EXPECT_EQ(p[report::MeterClockSetting], QStringLiteral("nieaktywne"));
    c.timeSource = Block02Compact::NtpServer;
    reportBlock02(c, 0, 1101, p);
    EXPECT_EQ(p[report::TimeSource], QStringLiteral("serwer NTP"));
    EXPECT_EQ(p[report::TimeServerPort], QStringLiteral("80"));
    EXPECT_EQ(p[report::MeterClockSetting], QStringLiteral("aktywne: 02"));
    // Firmware 10.00 has no NTP.
    reportBlock02(c, 0, 1000, p);
    EXPECT_EQ(p[report::TimeSource], QStringLiteral("serwer HTTP"));
}

TEST(BlockReport, GsmSettingsSchedulerAndClock)
{
    Block01 v;
    v.workMode = 3;
    // Five letters more than the report shows: it is cut to 30, the length that is written to the
    // module.
    v.apn = QString(35, QLatin1Char('a'));
    v.ping = false;
    // On, but the reserve address still reads as inactive, because the main ping is off.
    v.reservePing = true;
    v.reservePingAddress = QStringLiteral("008.008.004.004");
    v.pingTimeout = 5000;
    // The report stays empty for such a value instead of showing -1.
    v.pingTries = -1; // not a number
    ReportValues p;
    reportBlock01(v, QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5)), p);
    EXPECT_EQ(p[report::ProgrammingTime], QStringLiteral("02-01-2030 03:04:05"));
    EXPECT_EQ(p[report::WorkMode], QStringLiteral("CSD - praca ciągła"));
    EXPECT_EQ(p[report::Apn], QString(30, QLatin1Char('a'))); // as written
    EXPECT_EQ(p[report::PingAddress], QStringLiteral("nieaktywne"));
    EXPECT_EQ(p[report::ReservePingAddress], QStringLiteral("nieaktywne"));
    EXPECT_EQ(p[report::PingTimeout], QStringLiteral("5000"));
    EXPECT_EQ(p[report::PingTries], QString());

    Block04 s;
    // Bit 0 is the first day of the month, so 0x4001, with bits 0 and 14 set, gives 1 and 15.
    s.monthDays = 0x4001;
    // Bit 0 is Monday: 0x41 has bits 0 and 6 set, which gives Monday and Sunday.
    s.weekDays = 0x41;
    s.startHour = 2;
    s.startMinute = 30;
    s.intervalMinutes = 60;
    reportBlock04(s, p);
    EXPECT_EQ(p[report::SchedulerMonthDays], QStringLiteral("1,15"));
    EXPECT_EQ(p[report::SchedulerWeekDays], QStringLiteral("Poniedziałek,Niedziela"));
    EXPECT_EQ(p[report::SchedulerStart], QStringLiteral("02:30"));
    EXPECT_EQ(p[report::SchedulerInterval], QStringLiteral("60"));

    // Goes through the module's clock form and back to text, so a field lost or swapped on either
    // way changes the result; day, month, hour, minute and second hold different numbers except
    // for the shared 2 and 3 ranges kept apart by position.
    reportModuleClock(moduleClockAt(QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5))), p);
    EXPECT_EQ(p[report::ClockSet], QStringLiteral("02-01-2030 03:04:05"));
}

} // namespace
