// The options the simulator programs share.
#include "sim/common/sim_options.h"

#include <gtest/gtest.h>

TEST(SimOptions, CountsAreDigitsOnly)
{
    struct Case
    {
        const char *text;
        int base;
        bool ok;
        int value;
    };
    // 2147483647 is the largest int, so the next number must be refused rather than wrap. In base
    // 16 the digits stand without a prefix: "0C" is 12.
    const Case cases[] = {
        {"0", 10, true, 0},           {"2400", 10, true, 2400}, {"2147483647", 10, true, 2147483647},
        {"2147483648", 10, false, 0}, {"-1", 10, false, 0},     {"+1", 10, false, 0},
        {" 1", 10, false, 0},         {"1 ", 10, false, 0},     {"1e3", 10, false, 0},
        {"", 10, false, 0},           {"0x10", 10, false, 0},   {"ff", 16, true, 255},
        {"0C", 16, true, 12},         {"g", 16, false, 0},      {"99999999999", 10, false, 0},
    };
    for (const Case &c : cases) {
        // No row expects -7, so finding it afterwards proves that a refused text left the caller's
        // variable alone.
        int v = -7;
        EXPECT_EQ(sim::parseCount(QString::fromLatin1(c.text), &v, c.base), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(v, c.value) << c.text;
        else
            EXPECT_EQ(v, -7) << c.text << ": untouched";
    }
    // Both variables carry over from one call to the next. The first text has no colon, so b must
    // still hold its -1 afterwards, which lets a caller tell that no second number was given.
    int a = 0, b = -1;
    EXPECT_TRUE(sim::parseCountPair(QStringLiteral("3"), &a, &b));
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, -1);
    // The second number may be hexadecimal with a 0x prefix: "2:0x14" gives 20, while "2:14" below
    // gives 14.
    EXPECT_TRUE(sim::parseCountPair(QStringLiteral("2:0x14"), &a, &b));
    EXPECT_EQ(b, 0x14);
    EXPECT_TRUE(sim::parseCountPair(QStringLiteral("2:14"), &a, &b));
    EXPECT_EQ(b, 14);
    // A colon promises a second number, so an empty one is an error and not the same as leaving it
    // out.
    EXPECT_FALSE(sim::parseCountPair(QStringLiteral("2:"), &a, &b));
}

TEST(SimOptions, TheCommonOptionsAndTheFaults)
{
    struct Case
    {
        QStringList args;
        bool ok;
        // Left empty in the rows that are refused, since there are no values to look at.
        std::function<void(const sim::CommonOptions &)> check;
    };
    const int Every = sim::TransportFaults::Every;
    const Case cases[] = {
        {{"--listen", "localhost:2222", "--baud", "9600"},
         true,
         [](const sim::CommonOptions &o) {
             EXPECT_EQ(o.link.listen, QStringLiteral("localhost:2222"));
             EXPECT_EQ(o.link.baud, 9600);
             EXPECT_FALSE(o.link.pty);
         }},
        {{"--pty", "--listen", "0"}, false, {}},
        {{"--baud", "fast"}, false, {}},
        {{"--drop", "3", "--duplicate", "all", "--noise", "2", "--split", "--silent-after", "7",
          "--close-after", "9"},
         true,
         [Every](const sim::CommonOptions &o) {
             // A number picks one reply and "all" is stored as Every. --split takes no value and
             // applies to every reply.
             EXPECT_EQ(o.faults.dropReply, 3);
             EXPECT_EQ(o.faults.duplicateReply, Every);
             EXPECT_EQ(o.faults.noiseReply, 2);
             EXPECT_EQ(o.faults.splitReply, Every);
             EXPECT_EQ(o.faults.silentAfter, 7);
             EXPECT_EQ(o.faults.closeAfter, 9);
             // --silent-after has its own field and must not switch on the silent flag, which
             // belongs to --silent.
             EXPECT_FALSE(o.faults.silent);
         }},
        {{"--delay", "4:1500"},
         true,
         [](const sim::CommonOptions &o) {
             // The form is reply:milliseconds, so 4:1500 delays reply 4 by 1500 ms. A lone "20" is
             // refused further down because it lacks one of the two.
             EXPECT_EQ(o.faults.delayReply, 4);
             EXPECT_EQ(o.faults.delayMs, 1500);
         }},
        {{"--delay", "all:20"},
         true,
         [Every](const sim::CommonOptions &o) { EXPECT_EQ(o.faults.delayReply, Every); }},
        {{"--delay", "20"}, false, {}},
        {{"--drop", "-1"}, false, {}},
        {{"--silent"}, true, [](const sim::CommonOptions &o) { EXPECT_TRUE(o.faults.silent); }},
    };
    for (const Case &c : cases) {
        QCommandLineParser p;
        // Must be constructed before p.parse, because it registers its options with the parser.
        sim::CommonOptions options(p);
        // The parser takes the first argument as the program name, so "sim" fills that place.
        // Parsing succeeds even for the bad rows: the parser knows the option names, and it is
        // read that judges values and combinations such as --pty with --listen.
        ASSERT_TRUE(p.parse(QStringList{QStringLiteral("sim")} + c.args)) << c.args.join(u' ').toStdString();
        QString error;
        EXPECT_EQ(options.read(&error), c.ok) << c.args.join(u' ').toStdString();
        if (c.ok && c.check)
            c.check(options);
        if (!c.ok) {
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

TEST(SimOptions, WithoutFaultsTheFaultOptionsAreNotOffered)
{
    QCommandLineParser p;
    sim::CommonOptions options(p, sim::CommonOptions::Faults::None);
    // With Faults::None the option is not registered, so the parser itself rejects --drop as
    // unknown and read is not needed.
    EXPECT_FALSE(p.parse({QStringLiteral("sim"), QStringLiteral("--drop"), QStringLiteral("1")}));
}
