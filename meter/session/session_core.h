#pragma once

// What every part of a meter session shares: the session's fields, the rhythm of its machine
// (a step runs when it is due), the waits for answers, the receive parser and what it hands
// over, the pairing of answers with requests; on the session's events and debug lines
// (session_events.h). The parts of the session (session.h) build on it, each with the steps of
// one concern and the state only it keeps; a part reaches another part only through self(), and
// only what that part offers in its public section.

#include "meter/answer_pairing.h"
#include "meter/families/meter_families.h"
#include "meter/iec_frames.h"
#include "meter/lzqj_fields.h"
#include "meter/lzqj_types.h"
#include "meter/profile/profile_planning.h"
#include "meter/radio_frame.h"
#include "meter/receive_parser.h"
#include "meter/session/await_answer.h"
#include "meter/session/session_events.h"

#include "platform/time_source.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class Port;
class Timer;
} // namespace platform

namespace meter {

class OnlineReadout;
class Session;
class TCustomLZQJ;

class SessionCore : public SessionEvents, private ReceiveParser::Hooks
{
public:
    // The rhythm of the machine. A step runs when it is due: at once after a step that changed
    // the state, when bytes came and the line has fallen silent, when the owner starts
    // something, when a wake asked for by wakeAt() comes. No step runs sooner than the shortest
    // reaction time after the last byte received, so no request leaves sooner either. The main
    // timer is only a heartbeat for the steps that look at their own time-outs without saying
    // when they are due (and for the machine's watchdog).
    static constexpr int HeartbeatMs = 100;
    // Steps run back to back at most, before the machine lets the event loop go on.
    static constexpr int MaxStepsAtOnce = 32;
    // The shortest time between the last byte of an answer and the next request.
    static constexpr int ShortestReactionMs = 20;
    // The longest pause after which a waiting step looks at its own state again.
    static constexpr int LookAgainMs = 10;
    // The pause after each character of a text sent a character at a time (without
    // OrdersAsString), and after each character of a time write to a meter that takes one only
    // so (a family with SlowTimeWrite).
    static constexpr int CharacterPauseMs = 1;
    static constexpr int SlowWriterPauseMs = 5;
    // The longest the machine waits for a line that goes on bringing bytes to fall silent.
    static constexpr int BusyLineLimitMs = 1000;

    // owner is the component whose events the session fires (nullptr only in the parts' own
    // constructors, which never build a whole session).
    explicit SessionCore(TCustomLZQJ *owner = nullptr, Session *self = nullptr);
    ~SessionCore() override;
    SessionCore(const SessionCore &) = delete;
    SessionCore &operator=(const SessionCore &) = delete;

    // The online readout's decoder (not owned).
    void setOnlineReadout(OnlineReadout *readout) { m_onlineReadout = readout; }
    int GetMachineState() const { return MachineState; }
    platform::Timer *MainTimer() const { return m_mainTimer; }
    platform::Timer *MachineWatchDog() const { return m_machineWatchDog; }
    // The planning fields of the running load-profile readout.
    profile::ProfilePlan Plan;
    // Names of some of them that the steps and the adapter and M-Bus readouts use: the same
    // fields, not copies.
    QDate &FActualDate = Plan.FActualDate;
    bool &NoProfile = Plan.NoProfile;
    bool &WasFound = Plan.WasFound;
    QByteArray &Forg232_0 = Plan.Forg232_0;
    int &IleCykli = Plan.IleCykli;

protected:
    // The machine runs once ms have passed.
    void wakeIn(qint64 ms) { wakeAt(platform::tickCount() + ms); }
    // The session is going: nothing of it runs any more (a step that waits is dropped, no wake
    // comes).
    void stopForGood();

    // ----- the end of a session
    void applyLinkKeepingRule();
    // Reports the error and ends the session (the link kept as the rule above says).
    void endWithError(int code, const QString &tag, const QString &name = QString());
    void toDelay(TLZQJState nextState, qint64 ms);
    void toIdle(const QString &idleLine);
    // Whether the session is stopped or already on its way to the end (a lost link is then no
    // news for the owner).
    bool sessionIsEnding() const;
    // The session is changed from outside a step: counted, and what is queued to be sent dropped.
    void changedFromOutside();
    void InitClear();
    void ClearAnswerFlags();
    void BusyPort();
    void BadPort();
    void OtherBadPort();

    // ----- the machine
    void OnMainTimer();
    void RunMachine();
    void OnMachineWatchDogTimer();
    // Runs the step of a state, as the table of states (session_states.cpp) names it.
    void runState(TLZQJState state);
    // The name of the current state, as the log lines carry it ("ms_WaitForP0").
    QString stateTag() const;
    // The step that just ran waits for something that ends at the given tick (a time-out, a
    // wait between requests): the machine runs again by then at the latest.
    void wakeAt(qint64 tick);
    // The step waits inside itself: it ends here, and rest (the rest of the step; none: a pause
    // after the step) runs in place of the state's step once ms have passed. Until then the
    // machine runs no step (a wake that comes meanwhile finds the step waiting). The rest is
    // dropped when the session is changed from outside meanwhile (a stop, a lost link, a new
    // session; the state's step then runs as that change left it) or the component is gone.
    void resumeIn(qint64 ms, std::function<void()> rest = {});
    // The same, due once ready() holds (looked at whenever the machine runs: bytes came, the
    // heartbeat, a wake) or ms have passed (ms < 0: only when ready() holds).
    void resumeWhen(std::function<bool()> ready, qint64 ms, std::function<void()> rest);
    // Whether the identified meter's family has a trait (meter/families).
    bool hasTrait(families::Trait trait) const { return families::familyHas(typek, trait); }
    // One look at the wait for the answer to the request out (sent at Timer): see
    // await_answer.h. tries is the step's own counter of tries.
    WaitResult awaitAnswer(Heard heard, const AnswerWait &w, int &tries);
    WaitResult awaitAnswer(Heard heard, const AnswerWait &w, quint8 &tries);
    // The wait for the answer to the request the command loop sent (LastCommand): a new try goes
    // through the loop, which counts the sends in CommandCounter, up to FMaxTries. report writes
    // why the request goes again, or is given up; giveUp then runs when the tries are out.
    AnswerWait commandLoopWait(qint64 timeout, std::function<void()> report, std::function<void()> giveUp);
    WaitResult awaitCommandAnswer(Heard heard, const AnswerWait &w);
    // The earliest tick a request may leave: the shortest reaction time after the last byte
    // received.
    qint64 requestDueTick() const { return m_lastReceivedTick + ShortestReactionMs; }
    // The bytes now in came sooner after the last request than a meter can answer (and the
    // head echoes nothing): they are the end of an earlier answer, not the answer to it.
    bool answerBeganTooSoon() const
    {
        return !IsEcho && !FWithCLO && m_answerStartTick - m_lastSentTick < ShortestReactionMs;
    }
    // The session takes what the parser found in a block of bytes: its record of what has been
    // heard becomes the parser's.
    void take(const ReceiveParser::Received &received);
    // Discards the first whole block of the answer buffer (an answer to a request given up on)
    // and looks at what followed it as the start of the answer.
    void discardStaleAnswer(const QString &tag);

    // ----- members
    // The receive parser: it stores the bytes received, reads the session and the settings, and
    // hands back what it found (take()).
    ReceiveParser m_parser{*this, *this};
    // The request out and what answers it: noted by every send, asked by every state that waits.
    AnswerPairing m_pairing;
    QByteArray m_answerCodesFor; // the model code the pairing's register codes are of
    OnlineReadout *m_onlineReadout = nullptr;
    platform::Timer *m_mainTimer = nullptr;
    platform::Timer *m_machineWatchDog = nullptr;
    // When the last bytes were sent, and when the first bytes after them came.
    qint64 m_lastSentTick = 0;
    qint64 m_answerStartTick = 0;
    bool m_sentSinceReceived = false;
    // When the last byte came in.
    qint64 m_lastReceivedTick = 0;
    bool InMainLoop = false;
    bool MachineAlive = false;
    bool MTEnabled = false;
    // The pause in ms_Delay is a waiting step's pause before it looks again; or one that hands
    // over to another state after a step that sent nothing, to let the line settle.
    bool m_lookPause = false;
    bool m_settlePause = false;
    // Since when the machine has waited for the line to fall silent (0: it does not).
    qint64 m_silenceWaitSince = 0;
    // The line has not fallen silent for a whole BusyLineLimitMs: the steps do not wait for its
    // silence any more, until it falls silent.
    bool m_lineBusy = false;
    // The machine waits for the queued characters to be sent.
    bool m_machineWaitsForSends = false;
    // Cleared when the session is destroyed (an owner's handler that a step calls may destroy
    // the component and its session).
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // The password dialog is asked for and the seed's answer waits for it.
    bool m_passwordAsked = false;

private:
    friend class Session;
    // ----- ReceiveParser::Hooks
    void debugLine(const QString &line) override { AddToDebug(line); }
    void rawReceived(const QByteArray &block) override;
    bool takeFindings(const ParserFindings &found) override;
    // What the parser found that changes the session.
    void mbusBytesCame() override;
    void trafficReceived(const QByteArray &bytes) override;
    void carrierLost() override;
    void meterTypeFound(TLZQJLT type) override;
    void identificationReceived() override;

    // The wake armed by wakeAt() has come: the machine runs when it is running at all.
    void onWake();
    // Whether the rest of a waiting step is due; one the session was changed under is dropped
    // (and true returned: the state's step is due instead).
    bool resumeDue();
    // The wake is due by now: it is taken (cancelled; the next one armed) and true returned.
    bool takeDueWake();
    // Cancels every wake asked for.
    void cancelWake();
    // Arms the wake at tick (none must be armed).
    void armWake(qint64 tick);
    // The armed wake is over (come or taken): the next one asked for is armed.
    void armNextWake();
    // Whether the line has been silent long enough for a step to run; when not, the machine is
    // woken when it has.
    bool lineIsQuiet();

    platform::TimeSource *m_wakeSource = nullptr;
    platform::TimeSource::CallId m_wakeCall = 0;
    qint64 m_wakeTick = 0;
    // The earliest wake asked for after the armed one (0: none): armed when that one is over, so
    // that no wake asked for is lost to an earlier one.
    qint64 m_nextWake = 0;
    // The state of the step running and the bytes sent before it: a step that goes on looking
    // at its own state after a short pause, having sent nothing, waits for bytes or its
    // time-out, not for the pause.
    TLZQJState m_stepState = msInit;
    qint64 m_stepTx = 0;
    // The machine was due while a step was on the stack or waited inside itself (resumeIn): it
    // runs again right after that step.
    bool m_runAgain = false;
    // The rest of the step that waits (resumeIn, resumeWhen): when it is due, and the count of
    // outside changes it was asked under.
    struct Resume
    {
        std::function<void()> rest;
        std::function<bool()> ready;
        qint64 due = -1; // -1: only when ready() holds
        quint64 changes = 0;
    };
    std::optional<Resume> m_resume;
    // Counts the changes made to the session from outside a step (stops, lost links,
    // watchdogs): the rest of a step that waits is dropped when one came meanwhile.
    quint64 m_outsideChanges = 0;
};

} // namespace meter
