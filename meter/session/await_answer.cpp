// The ask-and-wait step of the session: one look at a wait with the session's clock (Timer, when
// the request last went out), its stop, and its wake-up at the wait's deadline.
#include "meter/session/await_answer.h"

#include "meter/lzqj.h"
#include "meter/session/session.h"

namespace meter {

WaitResult SessionCore::awaitAnswer(Heard heard, const AnswerWait &w, int &tries)
{
    const qint64 now = platform::tickCount();
    const WaitResult r = meter::awaitAnswer(heard, breaking, now, Timer, tries, w);
    // The deadline counts from the clock as asking again left it.
    if (r == WaitResult::Waiting || r == WaitResult::AskedAgain)
        wakeAt(waitDeadline(Timer, platform::tickCount(), w));
    return r;
}

WaitResult SessionCore::awaitAnswer(Heard heard, const AnswerWait &w, quint8 &tries)
{
    int count = tries;
    const WaitResult r = awaitAnswer(heard, w, count);
    tries = quint8(count);
    return r;
}

AnswerWait SessionCore::commandLoopWait(qint64 timeout, std::function<void()> report,
                                        std::function<void()> giveUp)
{
    return {.timeout = timeout,
            .limit = FMaxTries,
            .askAgain =
                [this, report] {
                    report();
                    Command = LastCommand;
                    MachineState = ms_SendCommandDelay;
                },
            .giveUp =
                [this, report, giveUp = std::move(giveUp)] {
                    Timer = platform::tickCount();
                    report();
                    giveUp();
                }};
}

WaitResult SessionCore::awaitCommandAnswer(Heard heard, const AnswerWait &w)
{
    int tries = CommandCounter; // counted by the command loop as it sends
    return awaitAnswer(heard, w, tries);
}

} // namespace meter
