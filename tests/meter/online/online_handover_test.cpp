// The meter component's side of an online readout: the request fills the command queue, the
// decoding ends with the hand-over of the record to the owner.
#include "meter/lzqj.h"
#include "tests/meter/support/session_access.h"

#include "platform/time_source.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>
#include <stdexcept>

using namespace meter;

namespace {

// Drives the meter component through both halves of an online readout. ReadOnline turns two masks
// into queued commands and sets IsOnlineReaded; DecodeOnline decodes a text, clears that flag and
// OnlineBuffer, and only then raises OnOnlineReaded. The fixture collects the debug lines, the
// records, and whether readout state was still set when the event ran. A test that needs the
// records calls listen() first, since the constructor installs just the debug handler.
struct Component : ::testing::Test
{
    // Declared before c, so the virtual time exists before the component is built and is destroyed
    // after it.
    platform::VirtualTime vt;
    TLZQJ c;
    QStringList lines;
    QList<TOnlineRec> records;
    QList<bool> readingDuringEvent;

    Component()
    {
        // The tests rely on this header: 12345678 becomes the meter number and VP01.20 the
        // firmware 120.
        metertest::session(c).Header = "/MRV5TVR-12345678-VP01.20\r\n";
        c.typek = "TVR";
        c.OnDebug = [this](TCustomLZQJ *, const QString &l) { lines << l; };
    }
    void listen()
    {
        c.OnOnlineReaded = [this](TCustomLZQJ *sender, TOnlineRec r) {
            EXPECT_EQ(sender, &c);
            records << r;
            readingDuringEvent << (metertest::session(c).IsOnlineReaded ||
                                   !metertest::session(c).OnlineBuffer.isEmpty());
        };
    }
    // Drops unrelated debug lines, so that the tests can compare the steps of a decoding as an
    // exact sequence.
    QStringList decodeLines() const
    {
        QStringList out;
        for (const QString &l : lines)
            if (l.contains("DecodeOnline") || l.contains("Decode Online"))
                out << l;
        return out;
    }
};

const QString Entry = "Status: Wejście w DecodeOnline [Decode Online]";
const QString Except = "Status: Except w DecodeOnline [DecodeOnline]";
const QString End = "Status: Koniec DecodeOnline [DecodeOnline]";
const QString Cleared = "Status: Koniec Online zgaszony [DecodeOnline]";
const QString Before = "Status: Przed OnOnlineCompleted [DecodeOnline]";
const QString After = "Status: Po OnOnlineCompleted [DecodeOnline]";

TEST_F(Component, ADecodedReadoutIsHandedOverOnceAfterTheStateIsCleared)
{
    listen();
    EXPECT_EQ(c.GetMRVSoft(), 120);
    metertest::session(c).IsOnlineReaded = true;
    metertest::session(c).OnlineBuffer = "collected";
    // The literal is split because a hex escape takes every hex digit that follows: "\x03A" would
    // be the one character 3A.
    c.DecodeOnline("\x02"
                   "107(12;1500)\r\n0.8.0(42.5)\r\n!\r\n\x03"
                   "A");
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(readingDuringEvent, QList<bool>{false});
    EXPECT_EQ(records[0].Meter_Num, "12345678");
    EXPECT_DOUBLE_EQ(records[0].P[0], 1.5);
    EXPECT_DOUBLE_EQ(records[0].StatePP[0], 42.5);
    EXPECT_EQ(decodeLines(), (QStringList{Entry, End, Cleared, Before, After}));
}

TEST_F(Component, AnAbandonedDecodingDeliversThePresetsWithoutTheMeterNumber)
{
    listen();
    c.DecodeOnline("107(12;1500)\r\n0.8.0(x)\r\n");
    ASSERT_EQ(records.size(), 1);
    EXPECT_TRUE(records[0].Meter_Num.isEmpty());
    // 107 had already converted when 0.8.0(x) failed, so NaN here shows the reset.
    EXPECT_TRUE(std::isnan(records[0].P[0]));
    EXPECT_EQ(decodeLines(), (QStringList{Entry, Except, End, Cleared, Before, After}));
}

TEST_F(Component, WithoutAHandlerTheStateIsClearedAllTheSame)
{
    metertest::session(c).IsOnlineReaded = true;
    metertest::session(c).OnlineBuffer = "x";
    c.DecodeOnline("0.8.0(1)\r\n");
    EXPECT_FALSE(metertest::session(c).IsOnlineReaded);
    EXPECT_TRUE(metertest::session(c).OnlineBuffer.isEmpty());
    // Before and After frame the event call, so neither is written without a handler.
    EXPECT_EQ(decodeLines(), (QStringList{Entry, End, Cleared}));
}

TEST_F(Component, AFailingHandlerReachesTheCallerWithTheStateCleared)
{
    metertest::session(c).IsOnlineReaded = true;
    c.OnOnlineReaded = [](TCustomLZQJ *, TOnlineRec) { throw std::runtime_error("owner"); };
    EXPECT_THROW(c.DecodeOnline("0.8.0(1)\r\n"), std::runtime_error);
    // The flag is cleared before the event, so a throwing owner cannot leave the component in a
    // readout; the line that follows the event is skipped.
    EXPECT_FALSE(metertest::session(c).IsOnlineReaded);
    EXPECT_FALSE(decodeLines().contains(After));
}

TEST_F(Component, AHandlerMayStartTheNextReadout)
{
    int events = 0;
    // Clearing after the event would wipe out the flag of the readout started here. Mask 0x3 has
    // two bits but queues the single command R1T().
    c.OnOnlineReaded = [&](TCustomLZQJ *, TOnlineRec) {
        if (++events == 1)
            c.ReadOnline(0x3, 0);
    };
    c.DecodeOnline("0.8.0(1)\r\n");
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(metertest::session(c).IsOnlineReaded);
    EXPECT_EQ(c.CommandList(), QList<QByteArray>{"R1T()"});
}

TEST_F(Component, ReadOnlineQueuesTheModelsCommands)
{
    c.setLZQJMode(lcmRRW);
    // 0x3F is the 63 in the debug line: bits 0 and 1 give R1T(), bits 2 to 5 add only R1P(), and
    // the second mask adds R1E0(). The mode also changes from lcmRRW to lcmRR.
    c.ReadOnline(0x3F, 0x1);
    EXPECT_EQ(lines.value(0), "Status: Wejście w ReadOnline 63 1 [ReadOnline]");
    EXPECT_EQ(c.CommandList(), (QList<QByteArray>{"R1T()", "R1P()", "R1E0()"}));
    EXPECT_EQ(c.LZQJMode(), lcmRR);
    EXPECT_TRUE(metertest::session(c).IsOnlineReaded);
    EXPECT_EQ(c.SendTimeOut, 1);
}

TEST_F(Component, AModelWithoutCommandsIsAnsweredAtOnce)
{
    // Nothing would be sent and no decoding would follow: the owner gets the record now.
    listen();
    c.typek = "ZMG";
    c.ReadOnline(0x3F, 0x1);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].Meter_Num, c.GetMeterNumber().left(20));
    EXPECT_TRUE(std::isnan(records[0].P[0]));
    EXPECT_FALSE(metertest::session(c).IsOnlineReaded);
    EXPECT_TRUE(lines.contains("Status: Brak poleceń odczytu online dla ZMG [ReadOnline]"));
    records.clear();
    c.typek = "GWD";                                         // firmware 120 is covered ...
    metertest::session(c).Header = "/MRV5GWD-1-VP04.00\r\n"; // ... 400 is not
    c.ReadOnline(0x3F, 0x1);
    EXPECT_EQ(records.size(), 1);
}

TEST_F(Component, AnMBusAddressThatIsNoNumberIsRefusedBeforeTheReadoutStarts)
{
    c.setWithMBus(true);
    c.setMBusAddr(atBasic);
    c.setMBusNo("5a");
    // The list queued earlier must survive the refusal, so the address has to be checked before
    // the queue or the flag is touched.
    c.setCommandList({"R1T()"});
    c.ReadOnline(0, 1);
    EXPECT_FALSE(metertest::session(c).IsOnlineReaded);
    EXPECT_EQ(c.CommandList(), QList<QByteArray>{"R1T()"});
    EXPECT_TRUE(lines.contains("Status: Błędny adres MBus: 5a [ReadOnline]"));
}

TEST_F(Component, TheUnitFactorIsTheComponents)
{
    EXPECT_DOUBLE_EQ(TCustomLZQJ::GetUnitMultiplier(2, "Wh"), 0.001);
    EXPECT_DOUBLE_EQ(TCustomLZQJ::GetUnitMultiplier(4, "kV"), 1000);
}

} // namespace
