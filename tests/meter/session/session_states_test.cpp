// The table of session states: each state once with its number, name, text and step.
#include "tests/meter/support/session_access.h"
#include "tests/meter/support/session_fixture.h"

#include "meter/lzqj_errors.h"
#include "meter/session/session_states.h"

#include <QSet>

#include <vector>

using namespace meter;
using namespace metertest;

namespace {

// The states the session never enters: they have a row (a number, a name, maybe a text) and no
// step.
const QSet<int> kNeverEntered = {ms_DelayDisconnect};

} // namespace

// The numbers must strictly rise from row to row, which proves order and uniqueness in one pass.
// findState() must return the very row being visited: the addresses are compared, so stateRows()
// has to hand out the table that findState() searches, not a copy of it.
TEST(SessionStates, EveryStateOnceByNumber)
{
    const auto rows = stateRows();
    ASSERT_EQ(rows.size(), 108u);
    // Starts below zero so that msInit, number 0, passes the first comparison.
    int previous = -1;
    for (const StateRow &row : rows) {
        EXPECT_GT(int(row.state), previous) << stateName(row.state).toStdString();
        EXPECT_LE(int(row.state), 255);
        previous = row.state;
        EXPECT_EQ(findState(row.state), &row);
    }
    // Sweeps past both ends of the range 0 to 255. Exactly 108 hits means that no number without a
    // row is taken for a state.
    int known = 0;
    for (int v = -5; v < 300; ++v) {
        const StateRow *row = findState(v);
        known += row ? 1 : 0;
        EXPECT_EQ(row != nullptr, isKnownState(v)) << v;
        if (row) {
            EXPECT_EQ(int(row->state), v);
        }
    }
    EXPECT_EQ(known, 108);
}

TEST(SessionStates, NamesAreTheEnumeratorsAndUnique)
{
    const struct
    {
        TLZQJState state;
        int number;
        const char *name;
    } published[] = {
        {msInit, 0, "msInit"},
        {ms_Connect, 22, "ms_Connect"},
        {ms_WaitForP0, 32, "ms_WaitForP0"},
        {ms_sendQuestionKMO, 47, "ms_sendQuestionKMO"},
        {ms_WaitForNDaOnline, 108, "ms_WaitForNDaOnline"},
        {ms_ConnectAddress_Step2, 232, "ms_ConnectAddress_Step2"},
        {ms_DelayDisconnect, 251, "ms_DelayDisconnect"},
        {ms_Disconnect, 254, "ms_Disconnect"},
        {ms_Done, 255, "ms_Done"},
    };
    for (const auto &p : published) {
        EXPECT_EQ(int(p.state), p.number) << p.name;
        EXPECT_EQ(stateName(p.state), QLatin1String(p.name));
    }
    QSet<QString> names;
    for (const StateRow &row : stateRows()) {
        const QString name = stateName(row.state);
        // The prefix is "ms" without an underscore because msInit has none.
        EXPECT_TRUE(name.startsWith(QLatin1String("ms"))) << name.toStdString();
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        names.insert(name);
    }
    // 10 is a gap inside the range, 256 and -1 lie outside it; each gives an empty name.
    EXPECT_EQ(stateName(TLZQJState(10)), QString());
    EXPECT_EQ(stateName(TLZQJState(256)), QString());
    EXPECT_EQ(stateName(TLZQJState(-1)), QString());
}

TEST(SessionStates, EveryStateTheSessionEntersHasAStep)
{
    // The equality works both ways: a missing step fails, and so does a step given to a state
    // listed in kNeverEntered.
    for (const StateRow &row : stateRows())
        EXPECT_EQ(row.step == nullptr, kNeverEntered.contains(row.state))
            << stateName(row.state).toStdString();
}

TEST(SessionStates, TheStatusTextsAreTheRowsTexts)
{
    int texts = 0;
    for (const StateRow &row : stateRows()) {
        texts += row.text ? 1 : 0;
        EXPECT_EQ(GetMainStatustStr(row.state),
                  row.text ? QString::fromUtf16(row.text) : QStringLiteral("???"));
    }
    EXPECT_EQ(texts, 95);
}

namespace {

class StateSteps : public MeterSession
{
};

} // namespace

TEST_F(StateSteps, AStateWithoutAStepRunsNothingAndAStopStillEndsTheSession)
{
    c.Connect();
    vt.advance(300); // the first tick opens the port
    int changes = 0;
    c.OnChangeState = [&](TCustomLZQJ *) { ++changes; };
    // Set directly, past the machine's own transitions, since no step leads here.
    metertest::session(c).MachineState = ms_DelayDisconnect;
    vt.advance(c.MainTimer()->interval()); // the next heartbeat runs the state: nothing happens
    EXPECT_EQ(c.GetMachineState(), ms_DelayDisconnect);
    // At least one change report shows that the heartbeat did reach the machine, although the
    // state stayed the same.
    EXPECT_GE(changes, 1);
    // The stop comes first and the state is put back after it, so the next step meets a requested
    // stop while still in the state without a step.
    c.Disconnect();
    metertest::session(c).MachineState =
        ms_DelayDisconnect; // a stop that finds the session there leads it to the end
    std::vector<int> after;
    c.OnChangeState = [&](TCustomLZQJ *l) { after.push_back(l->GetMachineState()); };
    ASSERT_TRUE(runToEnd());
    // front() on an empty vector is undefined, so the test must end here if no step was reported.
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front(), ms_Disconnect);
}
