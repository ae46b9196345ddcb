// The ask-and-wait step on its own, in virtual time: a simulated device answers each send of a
// question after a delay of its own (or not at all, or with a refusal), the step looks every
// 50 ms as the session's timer does, and answers are paired with the questions they answer.
#include "meter/answer_pairing.h"
#include "meter/session/await_answer.h"

#include "platform/time_source.h"

#include <QByteArray>
#include <QList>
#include <QMap>

#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

using namespace meter;

namespace meter {
void PrintTo(WaitResult r, std::ostream *os)
{
    static const char *const names[] = {"Answered", "Waiting", "AskedAgain", "GaveUp"};
    *os << names[int(r)];
}
} // namespace meter

namespace {

constexpr qint64 kLook = 50;      // the step looks this often
constexpr qint64 kTimeout = 1000; // the question's time-out

// How the device answers one send of a question.
struct Reply
{
    qint64 afterMs = -1; // -1: no answer
    bool refusal = false;
};

struct Case
{
    const char *name;
    QList<Reply> clock;      // the replies to "R1T()", by send
    int limit;               // sends of "R1T()" in all (the counter counts sends from 1)
    qint64 settle;           // the step looks at the answer only this long after a send
    bool refusalEnds;        // a refusal ends the tries (else it asks again at once)
    WaitResult result;       // how the wait for "R1T()" ends
    int clockSends;          // how many times "R1T()" went out
    qint64 endsAt;           // when (from the first send)
    QList<QByteArray> taken; // the answers the steps took, in order
};

class AskAndWait : public ::testing::TestWithParam<Case>
{
protected:
    platform::VirtualTime vt;
    AnswerPairing pairing;
    QList<QByteArray> sent;
    QList<QByteArray> taken;
    std::optional<QByteArray> inbox; // a whole answer not yet looked at
    QMap<QByteArray, QList<Reply>> replies;
    const QMap<QByteArray, QByteArray> answers{{"R1T()", "0.9.1(10:00:00)"}, {"R1C0()", "133.0.0(0F)"}};
    qint64 start = vt.tickCount();

    void ask(const QByteArray &question)
    {
        pairing.asked(question);
        sent << question;
        const QList<Reply> r = replies.value(question);
        const qsizetype n = sent.count(question) - 1;
        if (n < r.size() && r[n].afterMs >= 0) {
            const QByteArray text = r[n].refusal ? QByteArray("NAK") : answers.value(question);
            vt.schedule(r[n].afterMs, [this, text] { inbox = text; });
        }
    }

    // What the step hears at a look: a refusal, an answer the pairing judges to answer the
    // question out, or nothing (a stale answer is left out at once). As the session's answer
    // flags do, what was heard stays until the step acts on it.
    Heard hear(bool refusalEnds)
    {
        if (!inbox)
            return Heard::Nothing;
        if (*inbox == "NAK")
            return refusalEnds ? Heard::Refusal : Heard::AskAgain;
        if (pairing.judge(*inbox) == AnswerPairing::Verdict::Stale) {
            inbox.reset();
            return Heard::Nothing;
        }
        return Heard::Answer;
    }

    // Runs a wait from its first send until it is answered or given up; its end in *at.
    WaitResult run(const QByteArray &question, const AnswerWait &w, bool refusalEnds, qint64 *at)
    {
        qint64 sentAt = vt.tickCount();
        int tries = 1;
        ask(question);
        for (int i = 0; i < 1000; ++i) {
            const WaitResult r = awaitAnswer(hear(refusalEnds), false, vt.tickCount(), sentAt, tries, w);
            if (r == WaitResult::Answered)
                taken << *inbox;
            if (r != WaitResult::Waiting)
                inbox.reset();
            if (r == WaitResult::Answered || r == WaitResult::GaveUp) {
                *at = vt.tickCount() - start;
                return r;
            }
            vt.advance(kLook);
        }
        ADD_FAILURE() << "the wait never ended";
        return WaitResult::Waiting;
    }
};

TEST_P(AskAndWait, EndsAsTheDeviceAnswers)
{
    const Case &k = GetParam();
    replies["R1T()"] = k.clock;
    replies["R1C0()"] = {Reply{300}};
    int giveUps = 0;
    qint64 clockEnd = -1, nextEnd = -1;
    bool nextAsked = false;
    const AnswerWait clock{.timeout = kTimeout,
                           .settle = k.settle,
                           .limit = k.limit,
                           .askAgain = [&] { ask("R1T()"); },
                           .giveUp = [&] { ++giveUps; }};
    const WaitResult r = run("R1T()", clock, k.refusalEnds, &clockEnd);
    // Whichever way the question ended, the step goes on with the next one; an answer to the
    // question given up on that comes now answers nothing asked.
    const AnswerWait next{.timeout = kTimeout, .limit = 1, .giveUp = [&] { nextAsked = true; }};
    const WaitResult r2 = run("R1C0()", next, k.refusalEnds, &nextEnd);

    EXPECT_EQ(r, k.result);
    EXPECT_EQ(sent.count("R1T()"), k.clockSends);
    EXPECT_EQ(clockEnd, k.endsAt);
    EXPECT_EQ(giveUps, k.result == WaitResult::GaveUp ? 1 : 0);
    EXPECT_EQ(r2, WaitResult::Answered);
    EXPECT_FALSE(nextAsked);
    EXPECT_EQ(taken, k.taken);
}

const QByteArray kClock = "0.9.1(10:00:00)";
const QByteArray kPeriod = "133.0.0(0F)";

// Times: the step looks at 0, 50, 100, ...; a time-out of 1000 ms is seen at the first look
// past it (1050 after its send).
INSTANTIATE_TEST_SUITE_P(
    Table, AskAndWait,
    ::testing::Values(
        Case{"AnswerInTime", {Reply{400}}, 3, 0, true, WaitResult::Answered, 1, 400, {kClock, kPeriod}},
        Case{"AnswerAtTheLastMomentIsTaken",
             {Reply{1000}},
             3,
             0,
             true,
             WaitResult::Answered,
             1,
             1000,
             {kClock, kPeriod}},
        Case{"AnsweredOnTheSecondTry",
             {Reply{}, Reply{300}},
             3,
             0,
             true,
             WaitResult::Answered,
             2,
             1350,
             {kClock, kPeriod}},
        // The answer to the first send, late, still answers the same question.
        Case{"LateAnswerToTheSameQuestionCounts",
             {Reply{1200}, Reply{}},
             3,
             0,
             true,
             WaitResult::Answered,
             2,
             1200,
             {kClock, kPeriod}},
        Case{"NoAnswerGivesUpAfterTheLimit",
             {Reply{}, Reply{}, Reply{}},
             3,
             0,
             true,
             WaitResult::GaveUp,
             3,
             3150,
             {kPeriod}},
        Case{"OneSendOnlyGivesUpAtTheFirstTimeOut",
             {Reply{}},
             1,
             0,
             true,
             WaitResult::GaveUp,
             1,
             1050,
             {kPeriod}},
        // Given up on, the question's late answer comes while the next question is out: it is
        // left out, and the next question gets its own answer.
        Case{"LateAnswerAfterGivingUpIsNotTaken",
             {Reply{1100}},
             1,
             0,
             true,
             WaitResult::GaveUp,
             1,
             1050,
             {kPeriod}},
        Case{"RefusalEndsTheTriesAtOnce",
             {Reply{200, true}},
             3,
             0,
             true,
             WaitResult::GaveUp,
             1,
             200,
             {kPeriod}},
        Case{"RefusalThatAsksAgainIsATry",
             {Reply{200, true}, Reply{300}},
             3,
             0,
             false,
             WaitResult::Answered,
             2,
             500,
             {kClock, kPeriod}},
        Case{"RefusedEveryTimeGivesUpAfterTheLimit",
             {Reply{200, true}, Reply{200, true}},
             2,
             0,
             false,
             WaitResult::GaveUp,
             2,
             400,
             {kPeriod}},
        // An answer within the settle time is looked at only once it has passed.
        Case{"AnswerIsLookedAtAfterTheSettleTime",
             {Reply{100}},
             3,
             500,
             true,
             WaitResult::Answered,
             1,
             500,
             {kClock, kPeriod}}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// The deadline a waiting step gives the frame: the end of the settle time, then the first tick
// past the time-out.
TEST(AskAndWaitDeadline, IsTheSettleEndThenTheFirstTickPastTheTimeOut)
{
    const AnswerWait w{.timeout = 1000, .settle = 200};
    EXPECT_EQ(waitDeadline(5000, 5000, w), 5200);
    EXPECT_EQ(waitDeadline(5000, 5200, w), 6001);
    const AnswerWait settleOnly{.timeout = 0, .settle = 2000};
    EXPECT_EQ(waitDeadline(5000, 7000, settleOnly), 7001);
}

// A stop ends a wait that ends on a stop at once (a try, or the give-up), and skips the settle
// time of any wait; a wait that does not end on a stop waits on.
TEST(AskAndWaitStop, EndsOnlyTheWaitsThatEndOnAStop)
{
    int asked = 0, gaveUp = 0;
    const auto wait = [&](bool endsWhenStopping, qint64 settle) {
        return AnswerWait{.timeout = 1000,
                          .settle = settle,
                          .limit = 2,
                          .endsWhenStopping = endsWhenStopping,
                          .askAgain = [&] { ++asked; },
                          .giveUp = [&] { ++gaveUp; }};
    };
    qint64 sentAt = 100;
    int tries = 1;
    EXPECT_EQ(awaitAnswer(Heard::Nothing, true, 200, sentAt, tries, wait(false, 0)), WaitResult::Waiting);
    EXPECT_EQ(awaitAnswer(Heard::Answer, true, 150, sentAt, tries, wait(false, 500)), WaitResult::Answered);
    EXPECT_EQ(awaitAnswer(Heard::Nothing, true, 200, sentAt, tries, wait(true, 0)), WaitResult::AskedAgain);
    EXPECT_EQ(sentAt, 200);
    EXPECT_EQ(awaitAnswer(Heard::Nothing, true, 250, sentAt, tries, wait(true, 0)), WaitResult::GaveUp);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(gaveUp, 1);
    EXPECT_EQ(tries, 3);
}

} // namespace
