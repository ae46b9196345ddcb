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

TEST(GsmSimLine, BytesDeliveredInLoadsStillEndWhenTheLastByteHasLeft)
{
    // 40 bytes at 9600 baud (1.0417 ms a byte) in loads of 14: at 15 ms (14 bytes have come),
    // 30 ms (28) and the rest when the last byte has left (41.67 ms), never between.
    platform::VirtualTime vt;
    platform::FakePort port;
    sim::FakePortLink link(&port);
    link.setBaud(9600);
    link.setDeliveryLoad(14);
    port.open();
    link.send(QByteArray(40, 'x'));
    QList<QPair<qint64, qint64>> deliveries; // (ms, bytes available)
    const qint64 start = vt.tickCount();
    qint64 seen = 0;
    for (int ms = 0; ms < 60; ++ms) {
        vt.advance(1);
        if (port.bytesAvailable() != seen) {
            seen = port.bytesAvailable();
            deliveries.append({vt.tickCount() - start, seen});
        }
    }
    const QList<QPair<qint64, qint64>> expected{{15, 14}, {30, 28}, {42, 40}};
    EXPECT_EQ(deliveries, expected);
}
