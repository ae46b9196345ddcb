// The status line of a wait: the seconds left count down as they pass.
#include "platform/status_countdown.h"

#include "platform/time_source.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(StatusCountdown, TheSecondsLeftDropAsEachPasses)
{
    VirtualTime vt;
    QStringList shown;
    StatusCountdown status([&shown](const QString &text) { shown << text; });
    status.countDown(QStringLiteral("Czekam najwyżej %1 s"), tickCount() + 2500);
    EXPECT_EQ(shown, QStringList{"Czekam najwyżej 3 s"});
    EXPECT_TRUE(status.counting());
    // The number changes when the time left reaches a whole second, not a second after it was
    // shown.
    vt.advance(499);
    EXPECT_EQ(shown.size(), 1);
    vt.advance(1);
    EXPECT_EQ(shown.last(), QStringLiteral("Czekam najwyżej 2 s"));
    vt.advance(2000);
    EXPECT_EQ(shown, (QStringList{"Czekam najwyżej 3 s", "Czekam najwyżej 2 s", "Czekam najwyżej 1 s",
                                  "Czekam najwyżej 0 s"}));
    // At the end it stands still.
    EXPECT_FALSE(status.counting());
    vt.advance(10000);
    EXPECT_EQ(shown.size(), 4);
}

TEST(StatusCountdown, AnotherTextStopsTheCount)
{
    VirtualTime vt;
    QStringList shown;
    StatusCountdown status([&shown](const QString &text) { shown << text; });
    status.countDown(QStringLiteral("Łączenie (czekam najwyżej %1 s)"), tickCount() + 7000);
    vt.advance(1000);
    status.show(QStringLiteral("Połączono"));
    vt.advance(10000);
    EXPECT_EQ(shown,
              (QStringList{"Łączenie (czekam najwyżej 7 s)", "Łączenie (czekam najwyżej 6 s)", "Połączono"}));
    // A new wait replaces the one under way.
    status.countDown(QStringLiteral("A %1"), tickCount() + 1000);
    status.countDown(QStringLiteral("B %1"), tickCount() + 2000);
    vt.advance(3000);
    EXPECT_EQ(shown.mid(3), (QStringList{"A 1", "B 2", "B 1", "B 0"}));
    // A deadline already past shows 0 and no count.
    status.countDown(QStringLiteral("C %1"), tickCount() - 5);
    EXPECT_EQ(shown.last(), QStringLiteral("C 0"));
    EXPECT_FALSE(status.counting());
}

} // namespace
