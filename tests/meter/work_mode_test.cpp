// The work-mode acceptance: model, expected size, mode corrections, and the option select
// message with the speed to switch to.
#include "meter/iec_frames.h"
#include "meter/work_mode.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

using namespace meter;

// GoogleTest finds PrintTo through the argument's namespace, so the overload has to sit in the one
// Qt was built with.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << '"' << b.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// One row for the test below: the header and the mode asked for, then what must come out. z and y
// are the third and fourth bytes of the expected LastCommand.
struct Case
{
    const char *header;
    TLZQJMode mode;
    const char *typek;
    int dataLimit;
    char z, y;
    int nextSpeed;
    TLZQJMode modeAfter;
};

// A fixed clock, since its time and date end up in data lines that are compared literally.
const QDateTime Now(QDate(2026, 3, 16), QTime(10, 1, 2));

} // namespace

class WorkMode : public ::testing::TestWithParam<Case>
{
};

TEST_P(WorkMode, DecidesFromTheHeader)
{
    const Case &k = GetParam();
    LzqjFields f;
    f.Header = k.header;
    f.FLZQJMode = k.mode;
    // Both ends count: 1 to 10 March is ten days, which gives the ZMD row its limit of 10 * 2900 +
    // 4300 = 33300.
    f.FDateFrom = QDate(2026, 3, 1);
    f.FDateTo = QDate(2026, 3, 10);
    QStringList lines;
    acceptWorkMode(f, Now, [&](const QString &l) { lines << l; });
    EXPECT_EQ(f.typek, k.typek);
    EXPECT_EQ(f.DataLimit, k.dataLimit);
    // The first row expects ACK, 053 and CR LF. The last row expects the Z of its header sent back
    // as it came, yet a next speed of 4800.
    EXPECT_EQ(f.LastCommand, QByteArray(1, ACK) + '0' + k.z + k.y + "\r\n");
    EXPECT_EQ(f.CLOCommand, f.LastCommand);
    EXPECT_EQ(f.NextSpeed, k.nextSpeed);
    EXPECT_EQ(f.FLZQJMode, k.modeAfter);
    EXPECT_EQ(f.FDataList.first(), f.Header);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, WorkMode,
    ::testing::Values(
        Case{"/MRV5KMO-1-VP01.62\r\n", lcmRU1, "KMO", 8965, '5', '3', 9600, lcmRU1},
        Case{"/MRV5KMO-1-V01.10\r\n", lcmFR, "KMO", 121000, '5', '1', 9600, lcmRR},
        Case{"/MRV6PELQ-1-VP05.10\r\n", lcmTabU2, "PELQ", 2640000, '6', '1', 19200, lcmTabU2OBIS},
        Case{"/MRV5YUT-1-VP02.20\r\n", lcm05FR, "YUT", 14950000, '5', '8', 9600, lcm05FR},
        Case{"/MRV5HN8-1-VP01.00\r\n", lcm05FR, "HN8", 987, '5', '0', 9600, lcmFR},
        // Ten days of 2900 characters and the table.
        Case{"/LGZ5ZMD4104100.B23\r\n", lcm05FR, "ZMD", 10 * 2900 + 4300, '5', '0', 9600, lcmFR},
        Case{"/ABB5A1700\r\n", lcmRU1, "ELSTER", 15000, '5', '0', 9600, lcmRU1},
        Case{"/EMH4LZQJ-1-31.18\r\n", lcmRR, "LZQJ(s)", 135300, '4', '1', 4800, lcmRR},
        Case{"/EMH5LZQM-1\r\n", lcmS, "LZQM", 135300, '5', '2', 9600, lcmS},
        // A speed character that is no digit.
        Case{"/MRVZKMO-1-VP01.62\r\n", lcmRU1, "KMO", 8965, 'Z', '3', 4800, lcmRU1}));

TEST(WorkModeRules, HigherSpeedOfAnotherMakersMeter)
{
    for (int higher : {19200, 14400}) {
        LzqjFields f;
        f.Header = "/EMH5LZQJ-1\r\n";
        f.FLZQJMode = lcmRR;
        f.FOPTOHigher = true;
        f.HigherBaud = higher;
        acceptWorkMode(f, Now, {});
        // Index 2 follows ACK and '0'. The last test expects 0 for both baudOfSpeedChar('A') and
        // speedCharOfBaud(14400), so those two functions alone cannot yield the 14400 pair.
        EXPECT_EQ(f.LastCommand.at(2), higher == 19200 ? '6' : 'A');
        EXPECT_EQ(f.NextSpeed, higher);
    }
}

TEST(WorkModeRules, HN8GetsTheComputersClockLines)
{
    LzqjFields f;
    f.Header = "/MRV5HN8-1-VP01.00\r\n";
    f.FLZQJMode = lcmFR;
    acceptWorkMode(f, Now, {});
    // The header stays first, then come the time and the date with the day in front: 16 March 2026
    // gives 16-03-26.
    EXPECT_EQ(f.FDataList, (QList<QByteArray>{f.Header, "28.(10:01:02)", "29.(16-03-26)"}));
}

TEST(WorkModeRules, BusAndEchoTiming)
{
    LzqjFields f;
    f.Header = "/MRV5KMO-1-VP01.62\r\n";
    f.FWithCLO = true;
    EXPECT_TRUE(acceptWorkMode(f, Now, {}).pauseBeforeAcknowledgement);
    // The first row of the table, with the same header but FWithCLO left alone, expects 9600.
    EXPECT_EQ(f.NextSpeed, 300); // no speed switch on a bus
    LzqjFields lgz;
    lgz.Header = "/LGZ5ZMD4104100.B23\r\n";
    lgz.FWithCLO = true;
    lgz.FMeterType = mtLGZ;
    // FWithCLO alone does not bring the pause: with mtLGZ as the meter type it must be absent.
    EXPECT_FALSE(acceptWorkMode(lgz, Now, {}).pauseBeforeAcknowledgement);
}

TEST(WorkModeRules, ProfilesToRead)
{
    LzqjFields f;
    f.Header = "/MRV5KMO-1-VP01.62\r\n";
    f.FWhatProfile = 2;
    acceptWorkMode(f, Now, {});
    EXPECT_FALSE(f.ReadP01);
    EXPECT_FALSE(f.ReadP02);
    LzqjFields okw;
    okw.Header = "/MRV5OKW-1-VP05.00\r\n";
    okw.FWhatProfile = 3;
    acceptWorkMode(okw, Now, {});
    EXPECT_TRUE(okw.ReadP01 && okw.ReadP02);
}

TEST(WorkModeRules, SpeedCharacters)
{
    EXPECT_EQ(baudOfSpeedChar('0'), 300);
    EXPECT_EQ(baudOfSpeedChar('9'), 115200);
    EXPECT_EQ(baudOfSpeedChar('A'), 0);
    EXPECT_EQ(speedCharOfBaud(4800), '4');
    // Zero means no match in either direction, so a caller has to test for it before using the
    // result.
    EXPECT_EQ(speedCharOfBaud(14400), 0);
}
