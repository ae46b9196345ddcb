// The ask-and-wait step of the session: one look at a wait with the session's clock (Timer, when
// the request last went out), its stop, and its wake-up at the wait's deadline.
#include "meter/session/await_answer.h"

#include "meter/lzqj.h"

namespace meter {

WaitResult TCustomLZQJ::awaitAnswer(Heard heard, const AnswerWait &w, int &tries)
{
    const WaitResult r = meter::awaitAnswer(heard, breaking, platform::tickCount(), Timer, tries, w);
    if (r == WaitResult::Waiting || r == WaitResult::AskedAgain)
        wakeAt(waitDeadline(Timer, w));
    return r;
}

WaitResult TCustomLZQJ::awaitAnswer(Heard heard, const AnswerWait &w, quint8 &tries)
{
    int count = tries;
    const WaitResult r = awaitAnswer(heard, w, count);
    tries = quint8(count);
    return r;
}

} // namespace meter
