// Planning of the load-profile readouts: request sizes, windows, the bisection over a record
// ring, stamps, the line filter and the record requests.
#include "meter/profile/profile_planning.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace meter::profile;

namespace {

Stamp at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return stampOf(QDate(y, mo, d), h, mi, s);
}

// A record stamp of the maker's older meters: yy and the 15-minute steps since 1 January.
QByteArray stampText(Stamp t)
{
    // Example: 2 January 2021 at 00:00 is 96 steps after New Year, hex 60, so the text is
    // "210060". A leap year has 35136 steps, hex 8940, so four digits are enough. A time between
    // two steps is cut down to the earlier one.
    const QDate d = dateOf(t);
    const qint64 steps = (t - stampOf(QDate(d.year(), 1, 1))) / (15 * kMinute);
    return QByteArray::number(d.year() % 100).rightJustified(2, '0') +
           QByteArray::number(steps, 16).toUpper().rightJustified(4, '0');
}

QByteArray recordLine(Stamp t)
{
    // Stamp 0 stands for an empty record and is written as six zeros, since it has no year of its
    // own to count steps from.
    return "(" + (t == 0 ? QByteArray("000000") : stampText(t)) + ")(0001.234)\r\n";
}

} // namespace

// Rows on both sides of a firmware limit pin the limit itself: TVR with code 1 goes from 4 blocks
// at 202 to 1 at 203, and YUT with 0x300 from 6 at 106 to 3 at 107. The rows with GPRS on a
// 255-record meter show MaxRead held to 32 while MaxReadG stays 255.
TEST(SetReadBlocks, ByModelFirmwareAndSizeCode)
{
    struct Case
    {
        const char *typek;
        int v;
        quint16 c4;
        bool withQI, gprs;
        int maxRead, maxReadG, blocks;
        bool vi;
    };
    const Case cases[] = {
        {"KMO", 162, 1, false, false, 15, 15, 1, false},
        {"KMO", 188, 0, false, false, 15, 15, 16, false},
        {"KMO", 196, 2, false, false, 15, 15, 8, false},
        {"KMO", 197, 3, false, false, 15, 15, 1, false},
        {"KMO", 250, 3, false, false, 15, 15, 16, false},
        {"KMO", 310, 1, false, true, 32, 255, 2, true},
        {"KMO", 310, 4, false, false, 255, 255, 16, true},
        {"GWD", 299, 0, false, false, 15, 15, 1, false},
        {"GWD", 300, 2, false, false, 255, 255, 4, true},
        {"TVR", 202, 1, false, false, 15, 15, 4, false},
        {"TVR", 203, 1, false, true, 15, 15, 1, false},
        {"VONIR", 114, 0, false, false, 15, 15, 8, true},
        {"ZETUG", 120, 0, false, false, 255, 255, 8, true},
        {"VONIR", 200, 4, false, false, 255, 255, 16, true},
        {"VONIR", 200, 1, false, false, 255, 255, 7, true}, // code 1 keeps the blocks
        {"VONIR", 300, 2, false, false, 255, 255, 2, true},
        {"xRU", 150, 3, false, false, 255, 255, 16, true},
        {"xRU", 210, 2, false, false, 255, 255, 20, true},
        {"xRU", 210, 7, true, false, 255, 255, 8, true},
        {"xRU", 410, 4, true, false, 255, 255, 4, true},
        {"xGUN", 100, 5, false, false, 255, 255, 40, true},
        {"xDIM", 100, 0, true, true, 32, 255, 16, true},
        {"YUT", 106, 0x300, false, false, 255, 255, 6, true},
        {"YUT", 107, 0x300, false, false, 255, 255, 3, true},
        {"OKW", 106, 0x403, false, false, 255, 255, 12, true},
        {"OKW", 200, 0x400, false, false, 255, 255, 6, true},
        {"OKW", 200, 0x200, false, false, 255, 255, 7, true},
        {"ZUH", 100, 3, false, false, 15, 15, 7, false}, // no rule: kept
    };
    for (const Case &c : cases) {
        ProfilePlan p;
        // Both presets are values a rule may leave alone. A row that expects 7 blocks therefore
        // shows that SetReadBlocks kept the number it was given, as for OKW 200 with 0x200.
        p.MaxRead = 15;
        p.Blocks = 7;
        ReadBlocksInput in;
        in.typek = c.typek;
        in.firmware = c.v;
        in.C4 = c.c4;
        in.IsxRUWithQI = c.withQI;
        in.WithGPRS = c.gprs;
        SetReadBlocks(p, in);
        EXPECT_EQ(p.MaxRead, c.maxRead) << c.typek << " " << c.v;
        EXPECT_EQ(p.MaxReadG, c.maxReadG) << c.typek << " " << c.v;
        EXPECT_EQ(p.Blocks, c.blocks) << c.typek << " " << c.v;
        EXPECT_EQ(p.MustGetVI, c.vi) << c.typek << " " << c.v;
    }
}

// Rounding goes down and drops the seconds, so 10:44:30 becomes 10:30 and 23:59:59 stays on its
// own day at 23:45. A period of zero loses the seconds and nothing else.
TEST(ProfileTime, RoundToPeriod)
{
    EXPECT_EQ(RoundToPeriod(15, at(2021, 3, 1, 10, 44, 30)), at(2021, 3, 1, 10, 30));
    EXPECT_EQ(RoundToPeriod(15, at(2021, 3, 1, 10, 52)), at(2021, 3, 1, 10, 45));
    EXPECT_EQ(RoundToPeriod(60, at(2021, 3, 1, 0, 30)), at(2021, 3, 1));
    EXPECT_EQ(RoundToPeriod(15, at(2021, 3, 1, 23, 59, 59)), at(2021, 3, 1, 23, 45));
    EXPECT_EQ(RoundToPeriod(0, at(2021, 3, 1, 10, 7, 5)), at(2021, 3, 1, 10, 7)); // no endless loop
}

TEST(ProfileTime, SummerTime)
{
    // 2021: 28 March and 31 October.
    EXPECT_EQ(CheckDSTState(at(2021, 3, 28, 12)), 1);
    // The change is due at 02:00, and these two lines fix the margin to the second: 01:59:58 is
    // still standard time.
    EXPECT_EQ(CheckDSTState(at(2021, 3, 28, 1, 59, 58)), 0);
    EXPECT_EQ(CheckDSTState(at(2021, 3, 28, 1, 59, 59)), 1); // within the one-second margin
    // State 2 marks the autumn change at 02:00, apart from plain summer (1) and standard time (0).
    // One second later the state is already 0.
    EXPECT_EQ(CheckDSTState(at(2021, 10, 31, 2)), 2);
    EXPECT_EQ(CheckDSTState(at(2021, 10, 31, 2, 0, 1)), 0);
    EXPECT_EQ(CheckDSTState(at(2021, 12, 1)), 0);
    // The hour is taken off in state 1; the autumn moment with state 2 and the January stamp with
    // state 0 come back unchanged.
    EXPECT_EQ(ToWinterTime(at(2021, 7, 1, 12)), at(2021, 7, 1, 11));
    EXPECT_EQ(ToWinterTime(at(2021, 10, 31, 2)), at(2021, 10, 31, 2));
    EXPECT_EQ(ToWinterTime(at(2021, 1, 5, 0)), at(2021, 1, 5, 0));
    // A summer-time day asked day by day: From at midnight of the day before in standard time.
    EXPECT_EQ(ToWinterTime(at(2021, 7, 1)), at(2021, 6, 30, 23));
}

TEST(ProfileStamp, Decode)
{
    // Year 21 and hex 60, or 96 steps of 15 minutes, make one whole day after 1 January.
    EXPECT_EQ(DecodeProfileStamp("210060", false), at(2021, 1, 2));
    // All zeros is an empty record and decodes to 0, which callers must tell apart from nullopt,
    // the answer for a stamp that cannot be read.
    EXPECT_EQ(DecodeProfileStamp("000000", false), Stamp(0));
    EXPECT_EQ(DecodeProfileStamp("0000000", true), Stamp(0));
    // With the flag set there are five hex digits that count minutes: hex 600 is 1536 minutes, or
    // one day, one hour and 36 minutes.
    EXPECT_EQ(DecodeProfileStamp("2100600", true), at(2021, 1, 2, 1, 36)); // minutes with xRU4
    EXPECT_EQ(DecodeProfileStamp("21XX60", false), std::nullopt);
    EXPECT_EQ(DecodeProfileStamp("2100", false), std::nullopt);
    EXPECT_EQ(recordStamp("(210060)(1.0)", false), at(2021, 1, 2));
    EXPECT_EQ(recordStamp("no record", false), std::nullopt);
}

TEST(ProfileStamp, TimeDateOfLzqjMemoryBounds)
{
    EXPECT_EQ(DecodeTimeDate("(12:30)(01-03-21)"), at(2021, 3, 1, 12, 30));
    // At the hour of the autumn change the stamp is moved on by one, from 02:00 to 03:00, unlike
    // the ordinary time in the line above.
    EXPECT_EQ(DecodeTimeDate("(02:00)(31-10-21)"), at(2021, 10, 31, 3)); // the autumn hour
    // Both brackets are needed: a time without its date gives no stamp rather than a time on some
    // default day.
    EXPECT_EQ(DecodeTimeDate("(12:30)"), std::nullopt);
    EXPECT_EQ(DecodeTimeDate("(1x:30)(01-03-21)"), std::nullopt);
}

// Record numbers rise with age reversed across blocks: block 0 is the newest. With 6720 records,
// number 3359 lies in block 1 at its last index, and 3360 opens block 0 at index 0. Numbers below
// 0 or above Max are refused.
TEST(RecordRequests, SplitRecordNumber)
{
    struct Case
    {
        int max, number;
        bool ok;
        int block, index;
    };
    const Case cases[] = {
        {3359, 3359, true, 0, 3359}, {3359, 0, true, 0, 0},       {6719, 3359, true, 1, 3359},
        {6719, 3360, true, 0, 0},    {6719, 6719, true, 0, 3359}, {3359, 3360, false, 0, 0},
        {3359, -1, false, 0, 0},
    };
    for (const Case &c : cases) {
        ProfilePlan p;
        p.Max = c.max;
        // No valid block or index is -9, so an output left unwritten by a successful call shows up
        // in the comparison.
        int block = -9, index = -9;
        EXPECT_EQ(SplitRecordNumber(p, c.number, &block, &index), c.ok) << c.max << "/" << c.number;
        if (c.ok) {
            EXPECT_EQ(block, c.block) << c.max << "/" << c.number;
            EXPECT_EQ(index, c.index) << c.max << "/" << c.number;
        }
    }
}

TEST(RecordRequests, QuestionsAndBlocks)
{
    ProfilePlan p;
    p.Max = 6719;
    p.MaxRead = p.MaxReadG = 15;
    // The first digit is the block and the next four the index in it: 3359 of 6720 records is
    // block 1, index 3359. The closing 0 asks for a single record.
    EXPECT_EQ(MakeProfileQuestion(p, 3359), "R1QI(13359;0)");
    p.MaxReadG = 255;
    // A limit of 255 needs two hex digits for the count, so the 0 becomes 00; a limit of 15 needs
    // one.
    EXPECT_EQ(MakeProfileQuestion(p, 6719), "R1QI(03359;00)");
    p.IsxRU4 = true;
    // With IsxRU4 the first number has six digits instead of five; the index part stays the same.
    EXPECT_EQ(MakeProfileQuestion(p, 6719), "R1QI(003359;00)");
    p.IsxRU4 = false;
    p.IsxRUWithQI = true;
    p.xRUQICanals = " 11110000 ";
    // The channel mask is added as a third part, with the spaces around it removed.
    EXPECT_EQ(MakeProfileQuestion(p, 0), "R1QI(10000;00;11110000)");
    p.IsxRUWithQI = false;
    p.MaxReadG = 100;
    // A limit of 100 fits neither form of the question, so the result is empty and not a guess at
    // the width.
    EXPECT_EQ(MakeProfileQuestion(p, 0), QByteArray());

    // A block request never crosses a block: index 3350 with 15 records asks for 10.
    p.MaxRead = p.MaxReadG = 15;
    p.SI = 3350 + 3360;
    p.IleCykli = 100;
    int n = 0;
    // The room left in the block is 3360 - 3350 = 10 records, less than the 15 allowed, hence hex
    // A. The number is also returned through n, so that the caller knows how far to move on.
    EXPECT_EQ(MakeBlockQuestion(p, &n), "R1QI(03350;A)");
    EXPECT_EQ(n, 10);
    p.SI = 0;
    EXPECT_EQ(MakeBlockQuestion(p, &n), "R1QI(10000;F)");
    EXPECT_EQ(n, 15);
    // Over GPRS: 32 records, two hex digits.
    p.MaxReadG = 255;
    p.MaxRead = 32;
    EXPECT_EQ(MakeBlockQuestion(p, &n), "R1QI(10000;20)");
    // The cycles still wanted are a limit too: three are asked for although 32 would fit.
    p.IleCykli = 3;
    EXPECT_EQ(MakeBlockQuestion(p, &n), "R1QI(10000;03)");
    p.SI = 6720; // past the newest record
    // With nothing left to ask, n must be 0 as well, or a caller would go on counting records it
    // never requested.
    EXPECT_EQ(MakeBlockQuestion(p, &n), QByteArray());
    EXPECT_EQ(n, 0);
}

namespace {

// A ring of the maker's older meters: record number → stamp (0 an empty record, -1 a damaged
// one). Runs the bisection to its end and returns the plan.
struct SearchRun
{
    ProfilePlan plan;
    SearchResult result = SearchResult::Continue;
    // Counts the questions put to the ring, so that tests can limit the length of a search.
    int steps = 0;
};

SearchRun search(const std::vector<Stamp> &ring, QDate from, QDate to, Stamp meterTime)
{
    SearchRun run;
    ProfilePlan &p = run.plan;
    p.Blocks = 1;
    p.Czu = 15;
    p.DateFrom = from;
    p.DateTo = to;
    p.LastCycle = RoundToPeriod(15, meterTime);
    // This is EXPECT and not ASSERT because the function returns a value, and ASSERT can be used
    // only where the return type is void.
    EXPECT_TRUE(InitProfileWindowBlocks(p));
    // The cap turns a search that never settles into a result still at Continue, which the tests
    // then report, instead of a hang.
    while (run.result == SearchResult::Continue && run.steps < 100) {
        EXPECT_GE(p.SI, 0);
        EXPECT_LE(p.SI, p.Max);
        // Each round plays one exchange with the meter: the record at the plan's position becomes
        // an answer text, and SearchProfileIndex either ends the search or moves the position. The
        // two checks above name a position outside the ring before at() throws.
        const Stamp t = ring.at(size_t(p.SI));
        // A negative stamp becomes a line whose stamp cannot be decoded, as after damage in the
        // memory.
        const QByteArray answer = t < 0 ? QByteArray("(21ZZ)(garbage)\r\n") : recordLine(t);
        run.result = SearchProfileIndex(p, answer);
        ++run.steps;
    }
    return run;
}

// 3360 records every 15 minutes, the newest at `newest`.
std::vector<Stamp> fullRing(Stamp newest)
{
    // Index 0 is the oldest record, 3359 quarter-hours before the newest. For a newest record of
    // 10 March 12:00 that is 3 February 12:15.
    std::vector<Stamp> ring(kBlockRecords);
    for (int i = 0; i < kBlockRecords; ++i)
        ring[size_t(i)] = newest - qint64(kBlockRecords - 1 - i) * 15 * kMinute;
    return ring;
}

} // namespace

TEST(Bisection, ContiguousRingFindsTheFirstWantedRecord)
{
    const Stamp now = at(2021, 3, 10, 12, 7);
    const auto ring = fullRing(RoundToPeriod(15, now));
    const auto run = search(ring, QDate(2021, 3, 5), QDate(2021, 3, 5), now);
    ASSERT_EQ(run.result, SearchResult::Found);
    // The start lies 75 minutes, or five periods, before midnight: 4 March 22:45. That is 533
    // periods before the newest record at 10 March 12:00.
    EXPECT_EQ(ring[size_t(run.plan.SI)], at(2021, 3, 5) - 75 * kMinute);
    // In a ring without gaps the estimate made from the clock is already right, so hardly any
    // search is needed.
    EXPECT_LE(run.steps, 2);
}

TEST(Bisection, EndsOnEveryKindOfRing)
{
    const Stamp now = at(2021, 3, 10, 12, 7);
    const Stamp newest = RoundToPeriod(15, now);
    struct Case
    {
        const char *name;
        std::function<void(std::vector<Stamp> &)> shape;
        QDate from, to;
        SearchResult expected;
    };
    // Each shape changes a full ring that ends on 10 March 12:00. Clearing the first 2000 entries
    // leaves 1360 records, the oldest of 24 February 08:15, so 1 February lies before them and 8
    // March among them.
    const Case cases[] = {
        {"range before the first record", [](auto &) {}, QDate(2020, 1, 1), QDate(2020, 1, 2),
         SearchResult::NoProfile},
        {"range in the future", [](auto &) {}, QDate(2021, 3, 20), QDate(2021, 3, 21),
         SearchResult::NoProfile},
        {"half-filled ring, range before its first record",
         [](auto &r) { std::fill(r.begin(), r.begin() + 2000, 0); }, QDate(2021, 2, 1), QDate(2021, 2, 1),
         SearchResult::NoProfile},
        {"half-filled ring, range inside", [](auto &r) { std::fill(r.begin(), r.begin() + 2000, 0); },
         QDate(2021, 3, 8), QDate(2021, 3, 8), SearchResult::Found},
        {"a stopped clock: every record has one stamp",
         [&](auto &r) { std::fill(r.begin(), r.end(), at(2021, 3, 1, 8)); }, QDate(2021, 3, 5),
         QDate(2021, 3, 5), SearchResult::NoProfile},
        {"damaged records everywhere", [](auto &r) { std::fill(r.begin(), r.end(), -1); }, QDate(2021, 3, 5),
         QDate(2021, 3, 5), SearchResult::NoProfile},
        {"only the newest record is in range",
         [&](auto &r) {
             // After the shift the newest of the moved records is of 7 March, so 10 March has the
             // last entry alone and the search must reach the very end of the ring.
             for (auto &s : r)
                 s -= 3 * kDay;
             r.back() = at(2021, 3, 10, 0, 30);
         },
         QDate(2021, 3, 10), QDate(2021, 3, 10), SearchResult::Found},
        {"only the oldest record is in range",
         [&](auto &r) {
             // The mirror image: every entry but the first is too late, so the search must get
             // down to index 0.
             for (auto &s : r)
                 s = at(2021, 3, 10, 12);
             r.front() = at(2021, 1, 2, 6);
         },
         QDate(2021, 1, 2), QDate(2021, 1, 2), SearchResult::Found},
        {"a gap of two days before the range",
         [&](auto &r) {
             // Two days are 192 records. Entries up to 2767 move back, so the stamps jump from 2
             // March 08:00 to 4 March 08:15 and nothing of 3 March or its margins is left.
             for (size_t i = 0; i + 192 < r.size() - 400; ++i)
                 r[i] -= 2 * kDay;
         },
         QDate(2021, 3, 3), QDate(2021, 3, 3), SearchResult::NoProfile},
    };
    for (const Case &c : cases) {
        auto ring = fullRing(newest);
        c.shape(ring);
        const auto run = search(ring, c.from, c.to, now);
        EXPECT_EQ(run.result, c.expected) << c.name;
        // Twelve halvings cover 3360 records, since 2 to the power 12 is 4096; the rest is
        // allowance for empty and damaged records.
        EXPECT_LE(run.steps, 20) << c.name;
        if (run.result == SearchResult::Found) {
            const Stamp t = ring.at(size_t(run.plan.SI));
            // A start after the end of the window would make the readout miss all it was asked
            // for.
            EXPECT_TRUE(t <= run.plan.EndDate) << c.name;
        }
    }
}

TEST(Bisection, ClosedIntervalSetsNoProfile)
{
    ProfilePlan p;
    p.Czu = 15;
    p.CyclesBack = 0;
    p.DB = 10;
    p.UB = 12;
    p.SI = 11;
    p.DBProbed = p.UBProbed = true;
    p.StartDate = at(2021, 3, 5);
    p.EndDate = at(2021, 3, 6);
    // Records 10 and 12 count as already probed, and 11 now turns out to be of 1 March, before the
    // window. No number is left between them, so the search must stop here and not ask for 11
    // again.
    EXPECT_EQ(SearchProfileIndex(p, recordLine(at(2021, 3, 1))), SearchResult::NoProfile);
    EXPECT_TRUE(p.NoProfile);
}

TEST(Bisection, AnswerWith232LineKeepsIt)
{
    ProfilePlan p;
    p.Czu = 15;
    p.SI = 100;
    p.StartDate = at(2021, 3, 5);
    p.EndDate = at(2021, 3, 6);
    // The 232 line comes before the record. It has to be set aside with its line end, and the
    // stamp taken from the line after it.
    const QByteArray answer = "232.0(0001)\r\n" + recordLine(at(2021, 3, 5, 1));
    EXPECT_EQ(SearchProfileIndex(p, answer), SearchResult::Found);
    EXPECT_EQ(p.Forg232_0, "232.0(0001)\r\n");
    EXPECT_EQ(p.SI, 96); // stepped back four periods to the start of the window
}

TEST(ProfileWindow, FilterKeepsOnlyTheWindow)
{
    ProfilePlan p;
    // The window is one period wider on each side than what the filter keeps. It runs from 22:45
    // to 01:15, but the lines kept run from 23:00 to 01:00: 26 hours, or 105 stamps with both
    // ends.
    p.StartDate = at(2021, 3, 5) - 75 * kMinute;
    p.EndDate = at(2021, 3, 6) + 75 * kMinute;
    QByteArray text;
    for (Stamp t = at(2021, 3, 4, 20); t <= at(2021, 3, 6, 4); t += 15 * kMinute)
        text += recordLine(t);
    text += "(21ZZZZ)(damaged)\r\n";
    // An empty record has a readable stamp of 0, and the count below shows that it is dropped as
    // well.
    text += recordLine(0);
    const QByteArray kept = FilterProfileLines(p, text);
    EXPECT_EQ(kept.count("\r\n"), 96 + 2 * 4 + 1); // the day, an hour on each side, 00:00 next day
    EXPECT_TRUE(kept.startsWith(recordLine(at(2021, 3, 4, 23)))) << kept.left(30).constData();
    EXPECT_FALSE(kept.contains("damaged"));
    p.CyclesBack = 5;
    // When periods are counted back there are no dates to filter by, so the text passes unchanged,
    // damaged line included.
    EXPECT_EQ(FilterProfileLines(p, text), text);
}

TEST(ProfileWindow, Blocks)
{
    ProfilePlan p;
    p.Blocks = 2;
    p.Czu = 15;
    p.DateFrom = p.DateTo = QDate(2021, 3, 5);
    p.LastCycle = at(2021, 3, 10, 12);
    p.WasFound = true; // left from a readout before, in the same session
    ASSERT_TRUE(InitProfileWindowBlocks(p));
    EXPECT_FALSE(p.WasFound);
    EXPECT_EQ(p.Max, 6719);
    // One day of 96 periods with five more on each side.
    EXPECT_EQ(p.IleCykli, 106);
    // From midnight of 5 March to noon of 10 March are 5 * 96 + 48 periods, and 5 more make the
    // margin: 6719 - 533 = 6186.
    EXPECT_EQ(p.SI, 6719 - (5 * 96 + 48 + 5));
    p.LastCycle = at(2022, 3, 10, 12); // a year later: the estimate lies outside the ring
    ASSERT_TRUE(InitProfileWindowBlocks(p));
    // An estimate outside the ring is replaced by its middle, 6720 / 2, from where the bisection
    // can go either way.
    EXPECT_EQ(p.SI, 3360);
    p.DateFrom = QDate(2021, 3, 6); // after DateTo
    EXPECT_FALSE(InitProfileWindowBlocks(p));
    p.DateFrom = p.DateTo;
    p.Czu = 0;
    // A period of zero is refused at the start, because the window is worked out by dividing by
    // it.
    EXPECT_FALSE(InitProfileWindowBlocks(p));
    p.Czu = 15;
    p.CyclesBack = 96;
    ASSERT_TRUE(InitProfileWindowBlocks(p));
    EXPECT_EQ(p.MaxCycles, 96);
}

TEST(ProfileWindow, Ring3360)
{
    ProfilePlan p;
    p.Czu = 15;
    p.DateFrom = p.DateTo = QDate(2021, 1, 12);
    p.LastCycle = at(2021, 1, 15, 12);
    ASSERT_TRUE(InitProfileWindow3360(p));
    // Here the margin is four periods a side, 96 + 8, where the block variant above takes five.
    EXPECT_EQ(p.IleCykli, 104);
    // This ring counts from 1 to 3360. The start is 3021, of 11 January 23:15, and 104 records on
    // the last one is 3124, of 13 January 01:00.
    EXPECT_EQ(p.SI, 3360 - (3 * 96 + 48 + 4) + 1);
    // The newest record read is the end of the window.
    EXPECT_EQ(p.LZQMREGDT, at(2021, 1, 13, 1));

    // Today: the window is cut at the newest record.
    p.DateFrom = p.DateTo = QDate(2021, 1, 15);
    ASSERT_TRUE(InitProfileWindow3360(p));
    EXPECT_EQ(p.SI + p.IleCykli - 1, 3360);
    EXPECT_EQ(p.LZQMREGDT, p.LastCycle);

    // A range that begins before the ring: read from its oldest record to the range's end.
    p.DateFrom = QDate(2020, 12, 1);
    p.DateTo = QDate(2021, 1, 12);
    ASSERT_TRUE(InitProfileWindow3360(p));
    // The start is held at record 1, and the end of the window stays where the dates put it.
    EXPECT_EQ(p.SI, 1);
    EXPECT_EQ(p.LZQMREGDT, at(2021, 1, 13, 1));

    // Entirely before the ring, or in the future.
    p.DateFrom = p.DateTo = QDate(2020, 6, 1);
    EXPECT_FALSE(InitProfileWindow3360(p));
    p.DateFrom = p.DateTo = QDate(2021, 1, 20);
    EXPECT_FALSE(InitProfileWindow3360(p));
    p.CyclesBack = 10;
    // The dates still name a day in the future, but with CyclesBack set they are not looked at:
    // ten records up to 3360 begin at 3351.
    ASSERT_TRUE(InitProfileWindow3360(p));
    EXPECT_EQ(p.SI, 3351);
    EXPECT_EQ(p.IleCykli, 10);
}

TEST(ProfileWindow, Lzqj4228ByWholeDays)
{
    ProfilePlan p;
    p.Czu = 15;
    p.MemStart = at(2021, 3, 1, 10);
    p.MemEnd = at(2021, 3, 20, 12);
    p.DateFrom = QDate(2021, 2, 20);
    p.DateTo = QDate(2021, 3, 1); // the memory begins during that day
    // The comparison is by whole days. The memory begins at 10:00 on 1 March, yet a range that
    // ends on that date still counts as overlapping; the same holds at the other end for 20 March.
    EXPECT_TRUE(InitProfileWindow4228(p));
    p.DateTo = QDate(2021, 2, 28);
    EXPECT_FALSE(InitProfileWindow4228(p));
    p.DateFrom = p.DateTo = QDate(2021, 3, 21);
    EXPECT_FALSE(InitProfileWindow4228(p));
    p.DateFrom = p.DateTo = QDate(2021, 3, 20);
    EXPECT_TRUE(InitProfileWindow4228(p));
}

TEST(DailyCycles, CountsAndCyclesBack)
{
    ProfilePlan p;
    p.DateFrom = QDate(2021, 3, 1);
    p.DateTo = QDate(2021, 3, 3);
    SetMaxCycles(p, 15, false);
    EXPECT_EQ(p.MaxCycles, 9);
    EXPECT_EQ(p.FActualDate, QDate(2021, 3, 1));
    p.FHasQualityProfile = p.ReadP01 = p.ReadP02 = true;
    SetMaxCycles(p, 15, false);
    // The three flags raise the count for the same three days from 9 to 13.
    EXPECT_EQ(p.MaxCycles, 13);
    SetMaxCycles(p, 15, true);
    EXPECT_EQ(p.MaxCycles, 8);

    p.CyclesBack = 10;
    p.LastCycle = at(2021, 1, 5, 12);
    SetMaxCycles(p, 15, false);
    // Ten cycles back starts eleven periods before 12:00, at 09:15, and the next cycle is the one
    // after 12:00, so the count is one more than was asked for.
    EXPECT_EQ(p.LastCycle, at(2021, 1, 5, 9, 15));
    EXPECT_EQ(p.NextCycle, at(2021, 1, 5, 12, 15));
    EXPECT_EQ(p.MaxCycles, 11);

    p.CyclesBack = 0;
    p.ReadP01 = false;
    p.CzuQuality = 10;
    p.ActTime = at(2021, 3, 3, 10, 44);
    EXPECT_TRUE(InitDailyCycles(p, false));
    // With ReadP01 off and ReadP02 still on, the time is rounded to the 10 minutes of CzuQuality:
    // 10:44 goes down to 10:40.
    EXPECT_EQ(p.LastCycle, at(2021, 3, 3, 10, 40));
    EXPECT_EQ(p.NextCycle, at(2021, 3, 3, 10, 50));
}

TEST(DailyCycles, AdapterWindow)
{
    const QDate today(2021, 3, 31);
    // A range 40 to 38 days old leaves no cycles to read, while the range below, from two days ago
    // to today, gives three because both end days count.
    auto w = InitDailyWindow(today, today.addDays(-40), today.addDays(-38));
    EXPECT_EQ(w.DB, 35);
    EXPECT_EQ(w.UB, 39);
    EXPECT_EQ(w.MaxCycles, 0);
    w = InitDailyWindow(today, today.addDays(-2), today);
    EXPECT_EQ(w.DB, 3);
    EXPECT_EQ(w.UB, 1);
    EXPECT_EQ(w.SI, 3);
    EXPECT_EQ(w.MaxCycles, 3);
}
