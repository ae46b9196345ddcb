// The simulated line: bytes leave at the line speed, counted from the time elapsed since the
// burst began, so an answer is complete when its last byte has left and not at the next step
// of a pacing timer.
#include "platform/port.h"
#include "platform/time_source.h"
#include "sim/common/sim_link.h"

#include <gtest/gtest.h>

TEST(GsmSimLine, AnAnswerEndsWhenItsLastByteHasLeft)
{
    struct Case
    {
        int baud, bytes;
        qint64 doneAtMs; // the first whole millisecond at or after bytes x 10 bits / baud
    };
    const Case cases[] = {
        {115200, 100, 9},  // 8.68 ms
        {115200, 219, 20}, // 19.01 ms
        {9600, 9, 10},     // 9.375 ms
        {1200, 3, 25},     // 25 ms exactly
    };
    for (const Case &c : cases) {
        platform::VirtualTime vt;
        platform::FakePort port;
        sim::FakePortLink link(&port);
        link.setBaud(c.baud);
        port.open();
        link.send(QByteArray(c.bytes, 'x'));
        vt.advance(c.doneAtMs - 1);
        EXPECT_LT(port.bytesAvailable(), c.bytes) << c.baud << " " << c.bytes; // never early
        EXPECT_GT(port.bytesAvailable(), 0) << c.baud << " " << c.bytes;       // trickling meanwhile
        vt.advance(1);
        EXPECT_EQ(port.bytesAvailable(), c.bytes) << c.baud << " " << c.bytes;
    }
}

TEST(GsmSimLine, ABurstWaitsForTheLineAndKeepsItsFractions)
{
    platform::VirtualTime vt;
    platform::FakePort port;
    sim::FakePortLink link(&port);
    link.setBaud(115200); // 0.0868 ms a byte
    port.open();
    // Ten answers of 100 bytes, queued a millisecond apart while the line is busy: the line
    // takes 86.8 ms for all of them, not a multiple of a pacing step.
    qint64 start = vt.tickCount();
    for (int i = 0; i < 10; ++i) {
        link.send(QByteArray(100, 'x'));
        vt.advance(1);
    }
    ASSERT_TRUE(vt.runUntil([&]() { return port.bytesAvailable() == 1000; }, 200));
    EXPECT_EQ(vt.tickCount() - start, 87);

    // Two sends while the line is busy: the second follows the first without a gap.
    port.readAll();
    start = vt.tickCount();
    link.send(QByteArray(50, 'a'));
    vt.advance(2);
    link.send(QByteArray(50, 'b'));
    ASSERT_TRUE(vt.runUntil([&]() { return port.bytesAvailable() == 100; }, 100));
    EXPECT_EQ(vt.tickCount() - start, 9); // 8.68 ms
    EXPECT_EQ(port.readAll(), QByteArray(50, 'a') + QByteArray(50, 'b'));
}
