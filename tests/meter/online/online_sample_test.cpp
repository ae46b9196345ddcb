// The built-in sample readout: its text, its decoding, and the component's `Test`.
#include "meter/lzqj.h"
#include "meter/online/online_decoder.h"
#include "meter/online/online_sample.h"
#include "tests/meter/support/session_access.h"

#include "platform/time_source.h"

#include "online_section_cases.h"

#include <gtest/gtest.h>

using namespace meter;
using namespace online_test;

namespace {

// The record the sample gives: DT 2 January 2020 14:56:47, the A+ demand 11 / 0.038, presets
// everywhere else.
TOnlineRec sampleRecord(const QByteArray &meterNumber)
{
    TOnlineRec r;
    r.Meter_Num = meterNumber;
    // 43832 counts the days from 30 December 1899, and 14:56:47 is 14 * 3600 + 56 * 60 + 47 =
    // 53807 seconds, divided by the 86400 of a day.
    r.DT = 43832.0 + 53807.0 / 86400.0;
    r.PPNMin = 11;
    r.PPNVal = 0.038;
    return r;
}

TEST(OnlineSample, TextIsFourLinesEndedByCrLf)
{
    const QByteArray s = online::OnlineSampleReadout();
    // Three lines of 14 characters and one of 20, each with its CR LF: 3 * 16 + 22 = 70.
    EXPECT_EQ(s.size(), 70);
    EXPECT_EQ(s,
              QByteArray("0.9.2(0200102)\r\n0.9.2(0200102)\r\n0.9.1(0145647)\r\n1.4.0(011)(0.038*kW)\r\n"));
}

TEST(OnlineSample, DecodesToTheExpectedRecord)
{
    online::OnlineDecodeInput in;
    const QByteArray text = online::OnlineSampleReadout();
    in.text = text;
    in.typek = online::OnlineSampleTypek;
    // Two digits longer than the record keeps, so the cut to 20 shows in the result.
    in.meterNumber = "0123456789012345678901";
    const online::OnlineDecodeResult r = online::DecodeOnlineText(in);
    EXPECT_FALSE(r.abandoned);
    EXPECT_EQ(r.section, 20);
    // The date line comes twice but is added once.
    EXPECT_NEAR(r.record.DT, 43832.6227662037, 1e-9);
    expectSameRecord(r.record, sampleRecord("01234567890123456789"));
}

TEST(OnlineSample, ComponentTestDeliversTheRecordOncePerCall)
{
    platform::VirtualTime vt;
    TLZQJ c;
    // Starts from another model so that the switch to EC9 by Test is visible; EC9 stays set after
    // the call.
    c.typek = "ZMD";
    metertest::session(c).IsOnlineReaded = true;
    std::vector<TOnlineRec> records;
    c.OnOnlineReaded = [&](TCustomLZQJ *sender, TOnlineRec r) {
        EXPECT_EQ(sender, &c);
        records.push_back(r);
    };
    c.Test();
    EXPECT_EQ(c.typek, "EC9");
    EXPECT_FALSE(metertest::session(c).IsOnlineReaded);
    // The second call starts from the cleared state the first one left and hands over one more
    // record, two in all.
    c.Test();
    ASSERT_EQ(records.size(), 2u);
    for (const TOnlineRec &r : records)
        expectSameRecord(r, sampleRecord(c.GetMeterNumber().left(20)));
}

TEST(OnlineSample, ComponentTestWithoutHandlerStillEndsTheReadout)
{
    platform::VirtualTime vt;
    TLZQJ c;
    // No handler is set here, so the flag must be cleared without the help of an owner.
    metertest::session(c).IsOnlineReaded = true;
    c.Test();
    EXPECT_FALSE(metertest::session(c).IsOnlineReaded);
    EXPECT_EQ(c.typek, "EC9");
}

} // namespace
