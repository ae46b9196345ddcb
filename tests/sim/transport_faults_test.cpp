// The line's faults, the same for every simulated device: what the configurator's end receives.
#include "sim/common/sim_link.h"

#include "platform/port.h"
#include "platform/time_source.h"

#include <gtest/gtest.h>

namespace {

constexpr int Every = sim::TransportFaults::Every;

// What one run of sendThree saw on the port. An entry of pieces and the entry of ticks at the same
// index belong to the same delivery.
struct Received
{
    QList<QByteArray> pieces; // as the port delivered them
    QList<qint64> ticks;      // when
    bool disconnected = false;
    QByteArray all() const
    {
        QByteArray a;
        for (const QByteArray &p : pieces)
            a += p;
        return a;
    }
};

// Three replies "A1", "B2", "C3" through the faults, 100 ms apart, unpaced.
Received sendThree(const sim::TransportFaults &faults)
{
    platform::VirtualTime vt;
    platform::FakePort port;
    sim::FakePortLink link(&port);
    Received r;
    QObject::connect(&port, &platform::Port::readyRead, [&]() {
        r.pieces.append(port.readAll());
        r.ticks.append(platform::tickCount());
    });
    QObject::connect(&port, &platform::Port::disconnected, [&]() { r.disconnected = true; });
    EXPECT_TRUE(port.open());
    vt.runPending();
    // Taken once the port has opened; the ticks are made relative to it below, so the first reply
    // goes out at 0.
    const qint64 start = platform::tickCount();
    for (const char *reply : {"A1", "B2", "C3"}) {
        const auto made = link.sendReply(reply, faults);
        // The number returned must agree with the link's own count under any faults, even for a
        // reply that is dropped or comes after the close.
        EXPECT_EQ(made, link.repliesMade());
        vt.advance(100);
    }
    // The replies go out at 0, 100 and 200 and the loop ends at 300, so the run stops at 2300; a
    // delayed reply has to arrive by then to be seen.
    vt.advance(2000);
    for (qint64 &t : r.ticks)
        t -= start;
    return r;
}

} // namespace

// Compares only the joined bytes and the disconnect, so "split all" expects the same as "none";
// where the pieces are cut is checked in the next test.
TEST(TransportFaults, EachSwitchDoesOneThing)
{
    struct Case
    {
        const char *name;
        std::function<void(sim::TransportFaults &)> set;
        QByteArray received;
        bool disconnected;
    };
    const Case cases[] = {
        {"none", [](sim::TransportFaults &) {}, "A1B2C3", false},
        {"silent", [](sim::TransportFaults &f) { f.silent = true; }, "", false},
        {"silent after 1", [](sim::TransportFaults &f) { f.silentAfter = 1; }, "A1", false},
        {"drop 2", [](sim::TransportFaults &f) { f.dropReply = 2; }, "A1C3", false},
        {"drop all", [](sim::TransportFaults &f) { f.dropReply = Every; }, "", false},
        {"duplicate 3", [](sim::TransportFaults &f) { f.duplicateReply = 3; }, "A1B2C3C3", false},
        {"noise before 2",
         [](sim::TransportFaults &f) {
             f.noiseReply = 2;
             f.noiseBytes = "~~";
         },
         "A1~~B2C3", false},
        {"noise before all",
         [](sim::TransportFaults &f) {
             f.noiseReply = Every;
             f.noiseBytes = "~";
         },
         "~A1~B2~C3", false},
        {"close after 2", [](sim::TransportFaults &f) { f.closeAfter = 2; }, "A1B2", true},
        {"split all", [](sim::TransportFaults &f) { f.splitReply = Every; }, "A1B2C3", false},
    };
    for (const Case &c : cases) {
        // Fresh for each case, so a switch set by one does not reach the next.
        sim::TransportFaults f;
        c.set(f);
        const Received r = sendThree(f);
        EXPECT_EQ(r.all(), c.received) << c.name;
        EXPECT_EQ(r.disconnected, c.disconnected) << c.name;
    }
}

TEST(TransportFaults, SplitSendsEveryByteOnItsOwn)
{
    sim::TransportFaults f;
    f.splitReply = 2;
    const Received r = sendThree(f);
    EXPECT_EQ(r.pieces, (QList<QByteArray>{"A1", "B", "2", "C3"}));
}

TEST(TransportFaults, DelayMovesOnlyTheReplyItNames)
{
    sim::TransportFaults f;
    f.delayReply = 1;
    f.delayMs = 150; // after reply 2, which is not held back
    const Received r = sendThree(f);
    EXPECT_EQ(r.pieces, (QList<QByteArray>{"B2", "A1", "C3"}));
    ASSERT_EQ(r.ticks.size(), 3);
    // Sent at 0 and held for 150, reply 1 falls between reply 2 at 100 and reply 3 at 200.
    EXPECT_EQ(r.ticks[1], 150);

    // delayMs is still 150, so replies sent at 0, 100 and 200 arrive at 150, 250 and 350, in their
    // order.
    f.delayReply = Every;
    const Received all = sendThree(f);
    EXPECT_EQ(all.pieces, (QList<QByteArray>{"A1", "B2", "C3"}));
    EXPECT_EQ(all.ticks, (QList<qint64>{150, 250, 350}));
}

TEST(TransportFaults, RepliesAreNumberedWhetherOrNotTheyLeave)
{
    platform::VirtualTime vt;
    platform::FakePort port;
    sim::FakePortLink link(&port);
    sim::TransportFaults f;
    f.silent = true;
    // The port is not opened and no time passes here: the number is given within the call itself.
    EXPECT_EQ(link.sendReply("A", f), 1);
    EXPECT_EQ(link.sendReply("B", f), 2);
    EXPECT_EQ(link.repliesMade(), 2);
}
