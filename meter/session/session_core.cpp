// The session's core: its creation, the machine's rhythm and resets, and what the receive parser
// hands over.
#include "meter/session/session_core.h"

#include "meter/comm_log.h"
#include "meter/lzqj.h"
#include "meter/meter_identity.h"
#include "meter/service_conf.h"
#include "meter/session/session.h"
#include "meter/session/session_states.h"

#include <QScopeGuard>

namespace meter {

SessionCore::SessionCore(TCustomLZQJ *owner, Session *self) : SessionEvents(owner, self)
{
    DebugOn = TServiceConf::ServiceDebug();
    PortDebugOn = TServiceConf::PortServiceDebug();
    m_mainTimer = new platform::Timer(context(), HeartbeatMs);
    m_machineWatchDog = new platform::Timer(context(), 15000);
    QObject::connect(m_mainTimer, &platform::Timer::timeout, context(), [this] { OnMainTimer(); });
    QObject::connect(m_machineWatchDog, &platform::Timer::timeout, context(),
                     [this] { OnMachineWatchDogTimer(); });
}

SessionCore::~SessionCore()
{
    stopForGood();
}

void SessionCore::stopForGood()
{
    *m_alive = false;
    m_resume.reset(); // what a waiting step holds (an IrDA detection) ends while the port is here
    m_mainTimer->setEnabled(false);
    cancelWake();
}

void SessionCore::rawReceived(const QByteArray &block)
{
    const LogLink link{self().linkIsTcp(), FComNumber, FEthIP, FEthPort};
    writePortReceived(link, platform::now(), block, AddDTToPort);
}

// ----------------------------------------------------------------------------------------------
// What the receive parser found that changes the session

void SessionCore::take(const ReceiveParser::Received &received)
{
    received.into(*this);
}

bool SessionCore::takeFindings(const ParserFindings &found)
{
    take(ReceiveParser::Received{found});
    return true;
}

void SessionCore::mbusBytesCame()
{
    // The time-out of the M-Bus wait starts again.
    Timer = platform::tickCount();
}

void SessionCore::trafficReceived(const QByteArray &bytes)
{
    BuffLog.append(bytes);
}

void SessionCore::carrierLost()
{
    // The session is broken off and ends.
    breaking = true;
    MachineState = ms_Disconnect;
}

void SessionCore::meterTypeFound(TLZQJLT type)
{
    FMeterType = type;
}

void SessionCore::identificationReceived()
{
    // The meter behind the adapter is identified by the message it relayed.
    SetMeterTypek(*this, [this](const QString &line) { AddToDebug(line); });
}

void SessionCore::changedFromOutside()
{
    ++m_outsideChanges;
    self().dropQueuedSends();
}

bool SessionCore::sessionIsEnding() const
{
    if (!MTEnabled || breaking)
        return true; // stopped, or a stop is already on its way with its own report
    switch (MachineState) {
    case ms_SendSetenaOff:
    case ms_SendDisconnect:
    case ms_Disconnect:
    case ms_Done: return true;
    case ms_Delay: return NextStateAfterDelay == ms_SendDisconnect || NextStateAfterDelay == ms_SendSetenaOff;
    default: return false;
    }
}

// ----------------------------------------------------------------------------------------------
// The machine: its rhythm, its waits, the delay and the idle state, the resets

void SessionCore::OnMainTimer()
{
    if (MTEnabled) {
        RunMachine();
        return;
    }
    m_mainTimer->setEnabled(false);
    AddToDebug(QStringLiteral("MainTimer Disabled 2"));
    m_machineWatchDog->setEnabled(false);
    AddToDebug(QStringLiteral("MachineWatchDog Disabled 2"));
}

void SessionCore::RunMachine()
{
    MachineAlive = true;
    if (InMainLoop) {
        m_runAgain = true; // a step is on the stack (an owner's handler let the event loop run)
        return;
    }
    if (!lineIsQuiet())
        return;
    if (self().sendsQueued()) {
        m_machineWaitsForSends = true; // the characters still queued go out first
        return;
    }
    if (m_resume && !resumeDue())
        return;
    const qint64 receivedBefore = m_lastReceivedTick;
    InMainLoop = true;
    const std::shared_ptr<bool> alive = m_alive;
    auto release = qScopeGuard([&] {
        if (*alive)
            InMainLoop = false;
    });
    QString failure;
    try {
        // A step that changed the state, or asked to run again now, is followed by the next one
        // at once; a bounded number of them, so that states handing over to each other without
        // end leave the rest to the heartbeat.
        for (int step = 0; step < MaxStepsAtOnce; ++step) {
            // The rest of a step that waited inside itself ends that step: it is measured against
            // the state the step began in.
            const bool resuming = m_resume.has_value();
            const TLZQJState state = resuming ? m_stepState : MachineState;
            if (resuming) {
                const std::function<void()> rest = std::move(m_resume->rest);
                m_resume.reset();
                if (rest)
                    rest();
                if (!*alive)
                    return;
            } else if (!isKnownState(state)) {
                MachineState = msInit;
            } else {
                m_stepState = state;
                m_stepTx = FTxCounter;
                m_runAgain = false;
                runState(state);
                if (!*alive)
                    return;
            }
            if (m_resume) {
                // The step waits inside itself: the rest of it, and the common end, come later.
                if (m_resume->due >= 0)
                    wakeAt(m_resume->due);
                return;
            }
            if (resuming || isKnownState(state)) {
                // The common end of every state but the end states: a stop leads into the end.
                const bool endState =
                    state == ms_SendDisconnect || state == ms_Disconnect || state == ms_Done;
                const bool delayToEnd = state == ms_Delay && (NextStateAfterDelay == ms_SendDisconnect ||
                                                              NextStateAfterDelay == ms_Disconnect);
                if (breaking && !endState && !delayToEnd)
                    MachineState = ms_Disconnect;
            }
            if (owner()->OnChangeState)
                owner()->OnChangeState(owner());
            if (!*alive || !MTEnabled || !m_mainTimer->isEnabled())
                return;
            if (self().sendsQueued()) {
                m_machineWaitsForSends = true;
                return;
            }
            if (m_lastReceivedTick != receivedBefore && !m_lineBusy) {
                wakeAt(requestDueTick()); // bytes came meanwhile: the next step waits for silence
                return;
            }
            const bool again = std::exchange(m_runAgain, false) || takeDueWake();
            if (MachineState == state && !again)
                return;
        }
        takeDueWake(); // what is still due waits for the heartbeat
        return;
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failure = QStringLiteral("nieznany błąd");
    }
    if (!*alive)
        return;
    m_resume.reset();
    AddToDebug(QStringLiteral("Main Exception %1").arg(failure));
    InMainLoop = false;
    MachineAlive = false;
    AddToDebug(QStringLiteral("Wywołuję błąd watchdoga maszyny stanów"));
    OnMachineWatchDogTimer();
}

bool SessionCore::resumeDue()
{
    if (!m_resume)
        return true;
    if (m_resume->changes != m_outsideChanges) {
        // The session was changed from outside while the step waited: what the step meant to do
        // after its wait no longer holds.
        m_resume.reset();
        return true;
    }
    const bool timeUp = m_resume->due >= 0 && platform::tickCount() >= m_resume->due;
    if (timeUp || (m_resume->ready && m_resume->ready()))
        return true;
    m_runAgain = true; // the machine was due meanwhile: it looks again right after the rest
    if (m_resume->due >= 0)
        wakeAt(m_resume->due);
    return false;
}

void SessionCore::resumeIn(qint64 ms, std::function<void()> rest)
{
    AddToDebug(QStringLiteral("DELAY(%1)").arg(ms));
    resumeWhen({}, std::max<qint64>(0, ms), std::move(rest));
}

void SessionCore::resumeWhen(std::function<bool()> ready, qint64 ms, std::function<void()> rest)
{
    const qint64 due = ms < 0 ? -1 : platform::tickCount() + ms;
    m_resume = Resume{std::move(rest), std::move(ready), due, m_outsideChanges};
}

bool SessionCore::lineIsQuiet()
{
    const qint64 now = platform::tickCount();
    if (now >= requestDueTick()) {
        m_silenceWaitSince = 0;
        m_lineBusy = false;
        return true;
    }
    // Bytes came a moment ago: the machine runs when the line has been silent for the shortest
    // reaction time; on a line that does not fall silent for a second, as if it had.
    if (m_silenceWaitSince == 0)
        m_silenceWaitSince = now;
    if (now - m_silenceWaitSince >= BusyLineLimitMs)
        m_lineBusy = true;
    if (m_lineBusy)
        return true;
    wakeAt(requestDueTick());
    return false;
}

void SessionCore::wakeAt(qint64 tick)
{
    platform::TimeSource &source = platform::timeSource();
    if (m_wakeCall && m_wakeSource == &source) {
        // The earlier of the two is armed; the later is kept for after it.
        const qint64 later = std::max(tick, m_wakeTick);
        if (later > std::min(tick, m_wakeTick) && (m_nextWake == 0 || later < m_nextWake))
            m_nextWake = later;
        if (m_wakeTick <= tick)
            return;
        source.cancel(m_wakeCall);
        m_wakeCall = 0;
    } else {
        cancelWake();
    }
    armWake(tick);
}

void SessionCore::armWake(qint64 tick)
{
    platform::TimeSource &source = platform::timeSource();
    m_wakeSource = &source;
    m_wakeTick = tick;
    m_wakeCall = source.schedule(std::max<qint64>(0, tick - source.tickCount()), [this] {
        m_wakeCall = 0;
        m_wakeSource = nullptr;
        armNextWake();
        onWake();
    });
}

void SessionCore::armNextWake()
{
    if (const qint64 next = std::exchange(m_nextWake, 0); next != 0)
        armWake(next);
}

void SessionCore::cancelWake()
{
    if (m_wakeCall && m_wakeSource)
        m_wakeSource->cancel(m_wakeCall);
    m_wakeCall = 0;
    m_wakeSource = nullptr;
    m_nextWake = 0;
}

bool SessionCore::takeDueWake()
{
    if (!m_wakeCall || m_wakeTick > platform::tickCount())
        return false;
    m_wakeSource->cancel(m_wakeCall);
    m_wakeCall = 0;
    m_wakeSource = nullptr;
    armNextWake();
    return true;
}

void SessionCore::onWake()
{
    // A machine that was stopped (its main timer off) is not run by a wake asked for before.
    if (MTEnabled && m_mainTimer->isEnabled())
        RunMachine();
}

void SessionCore::runState(TLZQJState state)
{
    const StateRow *row = findState(state);
    if (!row || !row->step)
        return;
    (self().*row->step)();
}

void SessionCore::OnMachineWatchDogTimer()
{
    try {
        if (MachineAlive) {
            MachineAlive = false;
            return;
        }
        changedFromOutside();
        const QString tag = QStringLiteral("OnMachineWatchDogTimer");
        statusLine(QStringLiteral("Machine WatchDog"), tag);
        m_machineWatchDog->setEnabled(false);
        reportError(leMachineWatchDogError, tag);
        m_mainTimer->setEnabled(false);
        MTEnabled = FConnected = ModemConnected = ConnectionDangerState = false;
        AddToDebug(QStringLiteral("Status: FConnected=False  [OnMachineWatchDogTimer]"));
        fireNotify(owner()->OnDisconnect);
        AddToDebug(QStringLiteral("Status: OnDisconnect 003  [OnMachineWatchDogTimer]"));
    } catch (...) {
        AddToDebug(QStringLiteral("Status: Except w MachineWatchdog  [OnMachineWatchDogTimer]"));
    }
}

void SessionCore::toDelay(TLZQJState nextState, qint64 ms)
{
    NextStateAfterDelay = nextState;
    tmpDelay = int(ms);
    DelayTimer = platform::tickCount();
    MachineState = ms_Delay;
    // A waiting step that only looks again after a short pause (it sent nothing and comes
    // back to itself) is due when bytes come or its time-out falls, which wake it on their
    // own; every other pause wakes the machine when it ends.
    const bool quietShort = FTxCounter == m_stepTx && ms <= LookAgainMs;
    m_lookPause = quietShort && nextState == m_stepState;
    m_settlePause = quietShort && nextState != m_stepState;
    if (ms >= 0 && !m_lookPause)
        wakeAt(DelayTimer + ms + 1);
}

void SessionCore::toIdle(const QString &idleLine)
{
    MachineState = ms_Idle;
    IdleStart = platform::tickCount();
    if (!idleLine.isEmpty())
        AddToDebug(idleLine);
}

void SessionCore::applyLinkKeepingRule()
{
    if (FModemTransmission || FWithTransparentETH || FNDa2smEthTransparent || FNDa2smModTransparent)
        BreakOnlyMeter = true;
}

void SessionCore::endWithError(int code, const QString &tag, const QString &name)
{
    applyLinkKeepingRule();
    reportError(code, tag, name);
    MachineState = ms_Disconnect;
}

void SessionCore::InitClear()
{
    clearIdentification();
    LastCommand.clear();
    FirstOffSetena = MRVLatarka = breaking = BreakOnlyMeter = false;
    SendTimeOut = 1;
    StaryKMO = false;
    vLZM = 0;
    PassToU.clear();
    KMObuff.clear();
    typek.clear();
    trybkmoa.clear();
    acttestcom = 0;
    Actual = 1;
    VDEW = MRV_OBIS = FConnected = false;
    statusLine(QStringLiteral("FConnected=False"), QStringLiteral("InitClear"));
    FDataList.clear();
    m_passwordAsked = false;
}

void SessionCore::ClearAnswerFlags()
{
    clearAnswerFlags();
    if (StaryKMO && !hasTrait(families::OldNumbering)) {
        DataArrived = false;
        if (ZMDState != ZmdStep::ChainedProfile)
            RecievedCounter = 0;
    }
}

void SessionCore::BusyPort()
{
    reportError(lePortIsBusy, QStringLiteral("BusyPort"));
    MachineState = ms_Done;
}

void SessionCore::BadPort()
{
    reportError(leNoSelectedPort, QStringLiteral("BadPort"));
    MachineState = ms_Done;
}

void SessionCore::OtherBadPort()
{
    reportError(lePortOpenError, QStringLiteral("OtherBadPort"));
    MachineState = ms_Done;
}

// ----------------------------------------------------------------------------------------------
// The whole session

Session::Session(TCustomLZQJ &owner) : SessionLink(&owner, this) {}

Session::~Session()
{
    // Before the parts go: the link closes after this.
    stopForGood();
}

} // namespace meter
