// The session frame: steps run when they are due, the start and stop operations, the start
// state with the opening of the link, the TCP link to a transparent module, the delay state and
// the end of a session.
#include "meter/lzqj.h"

#include "meter/lzqj_errors.h"
#include "meter/meter_kinds.h"
#include "meter/service_conf.h"
#include "meter/session/session_states.h"
#include "platform/open_port.h"

#include <QFileInfo>
#include <QScopeGuard>

namespace meter {

namespace {

const QByteArray BreakCommand("\x01"
                              "B0\x03q");
const QByteArray BreakCommandNul("\x01"
                                 "B0\x03q\x00",
                                 6);
const QByteArray BreakCommandForeign("\x01"
                                     "B0\x02_()\x03-");

} // namespace

// ----------------------------------------------------------------------------------------------
// The frame

void TCustomLZQJ::OnMainTimer()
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

void TCustomLZQJ::RunMachine()
{
    MachineAlive = true;
    if (InMainLoop) {
        m_runAgain = true; // a step is on the stack (an owner's handler let the event loop run)
        return;
    }
    if (!lineIsQuiet())
        return;
    if (m_sends->busy()) {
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
            if (OnChangeState)
                OnChangeState(this);
            if (!*alive || !MTEnabled || !m_mainTimer->isEnabled())
                return;
            if (m_sends->busy()) {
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

bool TCustomLZQJ::resumeDue()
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

void TCustomLZQJ::resumeIn(qint64 ms, std::function<void()> rest)
{
    AddToDebug(QStringLiteral("DELAY(%1)").arg(ms));
    resumeWhen({}, std::max<qint64>(0, ms), std::move(rest));
}

void TCustomLZQJ::resumeWhen(std::function<bool()> ready, qint64 ms, std::function<void()> rest)
{
    const qint64 due = ms < 0 ? -1 : platform::tickCount() + ms;
    m_resume = Resume{std::move(rest), std::move(ready), due, m_outsideChanges};
}

bool TCustomLZQJ::lineIsQuiet()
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

void TCustomLZQJ::wakeAt(qint64 tick)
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

void TCustomLZQJ::armWake(qint64 tick)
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

void TCustomLZQJ::armNextWake()
{
    if (const qint64 next = std::exchange(m_nextWake, 0); next != 0)
        armWake(next);
}

void TCustomLZQJ::cancelWake()
{
    if (m_wakeCall && m_wakeSource)
        m_wakeSource->cancel(m_wakeCall);
    m_wakeCall = 0;
    m_wakeSource = nullptr;
    m_nextWake = 0;
}

bool TCustomLZQJ::takeDueWake()
{
    if (!m_wakeCall || m_wakeTick > platform::tickCount())
        return false;
    m_wakeSource->cancel(m_wakeCall);
    m_wakeCall = 0;
    m_wakeSource = nullptr;
    armNextWake();
    return true;
}

void TCustomLZQJ::onWake()
{
    // A machine that was stopped (its main timer off) is not run by a wake asked for before.
    if (MTEnabled && m_mainTimer->isEnabled())
        RunMachine();
}

void TCustomLZQJ::runState(TLZQJState state)
{
    const StateRow *row = findState(state);
    if (!row || !row->step)
        return;
    (this->*row->step)();
}

void TCustomLZQJ::OnMachineWatchDogTimer()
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
        fireNotify(OnDisconnect);
        AddToDebug(QStringLiteral("Status: OnDisconnect 003  [OnMachineWatchDogTimer]"));
    } catch (...) {
        AddToDebug(QStringLiteral("Status: Except w MachineWatchdog  [OnMachineWatchDogTimer]"));
    }
}

void TCustomLZQJ::toDelay(TLZQJState nextState, qint64 ms)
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

void TCustomLZQJ::toIdle(const QString &idleLine)
{
    MachineState = ms_Idle;
    IdleStart = platform::tickCount();
    if (!idleLine.isEmpty())
        AddToDebug(idleLine);
}

void TCustomLZQJ::applyLinkKeepingRule()
{
    if (FModemTransmission || FWithTransparentETH || FNDa2smEthTransparent || FNDa2smModTransparent)
        BreakOnlyMeter = true;
}

void TCustomLZQJ::endWithError(int code, const QString &tag, const QString &name)
{
    applyLinkKeepingRule();
    reportError(code, tag, name);
    MachineState = ms_Disconnect;
}

// ----------------------------------------------------------------------------------------------
// Reset routines

void TCustomLZQJ::InitClear()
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

void TCustomLZQJ::ClearAnswerFlags()
{
    clearAnswerFlags();
    if (StaryKMO && !hasTrait(families::OldNumbering)) {
        DataArrived = false;
        if (ZMDState != ZmdStep::ChainedProfile)
            RecievedCounter = 0;
    }
}

// ----------------------------------------------------------------------------------------------
// Starting and stopping

void TCustomLZQJ::Connect()
{
    AddToDebug(QStringLiteral("Connect >"));
    changedFromOutside();
    m_connectReported = false;
    DisconnectState = DisconnectStep::None;
    Forg232_0.clear();
    TransparentActive = GotP0 = NoProfile = WasFound = false;
    LastCommand.clear();
    Counter = 1;
    MachineState = msInit;
    if (ZMDState != ZmdStep::ChainedProfile)
        RecievedCounter = 0;
    MTEnabled = true;
    m_mainTimer->setEnabled(true);
    m_machineWatchDog->setEnabled(true);
    wakeIn(0);
    AddToDebug(QStringLiteral("Connect <"));
}

void TCustomLZQJ::TestConnect(platform::Port *Port, QObject *AOwner)
{
    Q_UNUSED(AOwner) // the owner assigns `Memo` and `Terminal` itself
    changedFromOutside();
    m_connectReported = false;
    usePort(Port, true);
    InitClear();
    IsOnlineReaded = IsProfileReaded = IsWQT210 = TransparentActive = GotP0 = NoProfile = WasFound = false;
    LastCommand.clear();
    FDoIdle = true;
    CommandCounter = 0;
    FConnectTries = 3;
    Counter = 1;
    ClearAnswerFlags();
    breaking = false;
    DisconnectState = DisconnectStep::None;
    Timer = platform::tickCount();
    MachineState = ms_AddressCall;
    if (ZMDState != ZmdStep::ChainedProfile)
        RecievedCounter = 0;
    MTEnabled = true;
    m_mainTimer->setEnabled(true);
    m_machineWatchDog->setEnabled(true);
    wakeIn(0);
}

void TCustomLZQJ::ReadByModem()
{
    const QString tag = QStringLiteral("ReadByModem");
    changedFromOutside();
    DisconnectState = DisconnectStep::None;
    Forg232_0.clear();
    statusLine(FConnected ? QStringLiteral("JestConnected") : QStringLiteral("NotConnected"), tag);
    IsOnlineReaded = IsProfileReaded = GotP0 = CallNoCarrierError = SetOnConnectEvent = TransparentActive =
        false;
    if (FNDasmModemTransmission || FNDa2smEthTransparent) {
        if (FNDa2smEthTransparent || FNDa2smModTransparent) {
            MachineState = ms_NDaTransparentStateR;
        } else {
            NDaMeterIndex = -1;
            GotHeader = GotVDEWNumber = GotNoData = GotDataActualization = false;
            Header.clear();
            VDEWNR.clear();
            SBuffer.clear();
            FConnectTriesSetting = 3;
            FWatchDogInterval = 10000;
            MachineState = ms_GetMeterList;
        }
    } else {
        if (FWithGPRS)
            FConnectTriesSetting = 5;
        if (FPCWithGSMModem)
            setPortFrame(FGSMFrameFormat == ff7E1 ? 7 : 8, FGSMFrameFormat == ff7E1);
        BreakOnlyMeter = NoProfile = WasFound = false;
        FCommandList.clear();
        Command.clear();
        GotHeader = GotVDEWNumber = FConnected = false;
        VDEWNR.clear();
        Header.clear();
        SBuffer.clear();
        statusLine(QStringLiteral("FConnected=False"), tag);
        if (FWithGPRS) {
            DelayCounter = 0;
            toDelay(ms_Connect, timeouts::kGprsReconnect);
        } else {
            MachineState = ms_Connect;
        }
    }
    ConnectionDangerState = true;
    statusLine(QStringLiteral("ConnectionDangerState=True"), tag);
    wakeIn(0);
}

void TCustomLZQJ::Disconnect()
{
    const QString tag = QStringLiteral("Disconnect");
    statusLine(QStringLiteral("Dostałem Disconnect"), tag);
    changedFromOutside();
    TransparentActive = BreakOnlyMeter = false;
    breaking = true;
    MachineState = ms_Disconnect;
    Actual = 1;
    statusLine(QStringLiteral("Poustawiałem stany do Disconnect"), tag);
    wakeIn(0);
}

void TCustomLZQJ::DisconnectFromMeter()
{
    const QString tag = QStringLiteral("DisconnectFromMeter");
    statusLine(QStringLiteral("Dostałem DisconnectFromMeter"), tag);
    changedFromOutside();
    m_connectReported = false; // the next meter dialogue reports its own connection
    BreakOnlyMeter = breaking = true;
    MachineState = ms_Disconnect;
    Actual = 1;
    statusLine(QStringLiteral("Poustawiałem stany do DisconnectFromMeter"), tag);
    wakeIn(0);
}

// ----------------------------------------------------------------------------------------------
// msInit: the link is opened

void TCustomLZQJ::BusyPort()
{
    reportError(lePortIsBusy, QStringLiteral("BusyPort"));
    MachineState = ms_Done;
}

void TCustomLZQJ::BadPort()
{
    reportError(leNoSelectedPort, QStringLiteral("BadPort"));
    MachineState = ms_Done;
}

void TCustomLZQJ::OtherBadPort()
{
    reportError(lePortOpenError, QStringLiteral("OtherBadPort"));
    MachineState = ms_Done;
}

void TCustomLZQJ::stInit()
{
    const QString tag = stateTag();
    InitClear();
    IsOnlineReaded = IsProfileReaded = IsWQT210 = false;
    FDoIdle = true;
    CommandCounter = 0;
    ClearAnswerFlags();
    if (FEthTimeout == 5000)
        FEthTimeout = TServiceConf::GetTCPTimeout();
    AddToDebug(QStringLiteral("Component v.: 4.39"));
    FConnectTries = FConnectTriesSetting;
    OpenTime = platform::tickCount();

    const bool tcp = FWithTransparentETH || FNDa2smEthTransparent;
    platform::Port *port = tcp ? socketPort() : serialPort();
    if (!port) {
        reportError(lePortNoOpen, QStringLiteral("ms_Init"));
        MachineState = ms_Done;
        return;
    }
    // Port set-up.
    usePort(port, false);
    if (FWith485 || FWithCLO) {
        setPortBaud(FComSpeed);
        FWithIrda = FCheck2x = false;
    }
    // The speed and frame are the protocol's (set above and as it goes on): only the device or
    // the address is set here.
    if (tcp)
        TooManyUsers = GotEND = false;
    platform::configurePort(*port, tcp ? platform::LinkSettings::tcp(FEthIP, quint16(FEthPort))
                                       : platform::LinkSettings::serial(ComDevice()));

    // Open.
    statusLine(QStringLiteral("Otwieranie portu"), tag);
    StartWatchDog();
    ConnectionDangerState = true;
    statusLine(QStringLiteral("ConnectionDangerState=True"), tag);
    ModemConnected = false;
    statusLine(QStringLiteral("ModemConnected=False"), tag);
    SocketError = false;
    // A connection already asked for is waited for, not asked for again.
    const bool opened = port->isOpen() || port->isConnecting() || port->open();
    StopWatchDog();
    if (!opened) {
        const std::optional<QString> device = port->deviceFile();
        const QFileInfo info(device.value_or(QString()));
        if (device && (device->isEmpty() || !info.exists())) {
            statusLine(QStringLiteral("Brak wybranego portu EBadId"), tag);
            BadPort();
        } else if (device && (!info.isReadable() || !info.isWritable())) {
            AddToDebug(
                QStringLiteral("Status: Nieznany błąd przy otwieraniu [msInit] %1").arg(port->errorString()));
            OtherBadPort();
        } else {
            statusLine(QStringLiteral("Port jest zajęty EAlreadyOpen"), tag);
            BusyPort();
        }
    } else {
        if (!tcp)
            port->discardInput();
        if (FWithIrda) {
            // The head is looked for first: the rest of the start follows once that is over.
            detectIrdaHead([this, tcp](bool found) { initLinkOpen(tcp, found); });
            return;
        }
        initLinkOpen(tcp, true);
        return;
    }
    if (!tcp && !FModemTransmission)
        AttachTerminal();
}

void TCustomLZQJ::initLinkOpen(bool tcp, bool headFound)
{
    const QString tag = stateTag();
    bool started = true;
    if (!headFound) {
        reportError(leNoIrda, QStringLiteral("ms_Init"));
        statusLine(QStringLiteral("Brak IrDY"), tag);
        MachineState = ms_Disconnect;
        started = false;
    }
    if (started) {
        AddToDebug(QStringLiteral("\r\n*** START ***\r\n"));
        if (tcp)
            statusLine(QStringLiteral("Otwieram połączenie IP: %1 Port: %2").arg(FEthIP).arg(FEthPort), tag);
        else
            statusLine(QStringLiteral("Otwieram port szeregowy COM%1").arg(FComNumber), tag);
        if (FWithTransparentETH) {
            Timer = platform::tickCount();
            MachineState = ms_WaitForETHConnection;
        } else {
            MachineState = ms_Connect;
        }
    }
    if (!tcp && !FModemTransmission)
        AttachTerminal();
    if (started) {
        if (FModemTransmission) {
            Counter = 1;
            if (FWithGPRS) {
                Timer = platform::tickCount();
                MachineState = ms_WaitForETHConnection;
            } else {
                MachineState = ms_InitModem;
            }
        }
        if (FNDa2smEthTransparent) {
            FWQTWaitDelay = 2000;
            Counter = 1;
            Timer = platform::tickCount();
            SBuffer.clear();
            // What the adapter said in an earlier session answers nothing in this one.
            GotNDaOK = GotNDaPassword = false;
            jestCONNECT = false;
            MachineState = ms_WaitForNDa;
        }
    }
}

// ----------------------------------------------------------------------------------------------
// The TCP link to a transparent module

void TCustomLZQJ::stWaitForETHConnection()
{
    const qint64 elapsed = platform::tickCount() - Timer;
    if (FEthTimeout >= 0 && elapsed <= FEthTimeout) {
        wakeAt(Timer + FEthTimeout + 1);
        return;
    }
    BreakOnlyMeter = false;
    reportError(leModemConnectingError, QStringLiteral("ms_WaitForETHConnection"));
    closeLink();
    MachineState = ms_Disconnect;
}

void TCustomLZQJ::stWaitForStabilization()
{
    if (platform::tickCount() - Timer <= timeouts::kTcpLinkSettle) {
        wakeAt(Timer + timeouts::kTcpLinkSettle + 1);
        return;
    }
    statusLine(QStringLiteral("Zestawiono połączenie IP ETH Transparent"),
               QStringLiteral("ApdComPortWsConnect"));
    Counter = 1;
    Timer = platform::tickCount();
    SBuffer.clear();
    jestCONNECT = true;
    MachineState = ms_ConnectByETH;
}

void TCustomLZQJ::stConnectByETH()
{
    IsOnlineReaded = IsProfileReaded = false;
    if (FWithGPRS && !FNDasmModemTransmission) {
        DelayCounter = 0;
        toDelay(ms_ConnectByETHPacket, timeouts::kSyncPacketsStart);
    } else if (!FNDasmModemTransmission && !breaking) {
        Timer = platform::tickCount();
        statusLine(QStringLiteral("Good ETH Connection Established"), QStringLiteral("ms_ConnectByETH"));
        MachineState = ms_ConnectByETHStep2;
    }
}

void TCustomLZQJ::stConnectByETHPacket()
{
    FConnectTries = 6;
    if (packetNumber < DelayCounter) {
        MachineState = ms_ConnectByETHStep2;
        return;
    }
    if (!breaking) {
        statusLine(QStringLiteral("Wysyłam %1 pakiet synchronizujący").arg(DelayCounter),
                   QStringLiteral("ms_ConnectByETHPacket"));
        COMPutString(WrapTransparent(QByteArray(std::max(0, packetLength), '\0')));
    }
    toDelay(ms_ConnectByETHPacket, tmpDelay);
}

void TCustomLZQJ::stConnectByETHStep2()
{
    if (breaking)
        return;
    const QString tag = stateTag();
    Timer = platform::tickCount();
    statusLine(QStringLiteral("Good ETH Connection Established"), tag);
    if (FWithElester) {
        MachineState = ms_RegElesterFrameNo1;
        return;
    }
    toIdle(QString());
    statusLine(QStringLiteral("Good ETH Connection Established"), tag);
    fireNotify(OnModemConnect);
    ModemConnected = true;
    statusLine(QStringLiteral("ModemConnected=True"), tag);
    ConnectionDangerState = false;
    statusLine(QStringLiteral("ConnectionDangerState=False"), tag);
}

void TCustomLZQJ::stDelay()
{
    // A short pause that hands over to another state only lets the line settle: no step runs
    // before the line has been silent for the shortest reaction time, longer than such a pause.
    const qint64 now = platform::tickCount();
    const bool settled = m_settlePause && now - m_lastReceivedTick > tmpDelay;
    if (tmpDelay < 0 || now - DelayTimer > tmpDelay || settled) {
        MachineState = NextStateAfterDelay;
        ++DelayCounter;
        return;
    }
    if (!m_lookPause)
        wakeAt(DelayTimer + tmpDelay + 1);
}

// ----------------------------------------------------------------------------------------------
// The end of a session

void TCustomLZQJ::stDisconnect()
{
    const QString tag = stateTag();
    if (FLZQJMode == lcm24 && IsProfileReaded && FConnected) {
        FLZQJMode = lcmRR;
        IsProfileReaded = false;
        MachineState = ms_Idle;
        return;
    }
    if (FirstOffSetena) {
        sendCommandText("E2_SETENA(0)");
        MachineState = ms_SendSetenaOff;
        return;
    }
    if (CallNoCarrierError) {
        statusLine(QStringLiteral("No Carrier Error in Disconnect"), tag);
        SBuffer.clear();
        BreakOnlyMeter = false;
        reportError(leIsNoCarrier, tag);
    }
    AddToDebug(QStringLiteral("*** KONIEC ***"));
    FCommandList.clear();
    DisconnectState = DisconnectStep::BreakCommand;
    Timer = platform::tickCount();

    // The break command that ends the meter dialogue; on M-Bus none.
    bool mbus = false;
    QByteArray command;
    if (!isProgrammingMode(FLZQJMode)) {
        if (ZMD)
            command = BreakCommandNul;
        else
            mbus = FWithMBus;
    } else if (isMakersCode(typek)) {
        if (FWithMBus)
            mbus = true;
        else
            command = BreakCommand;
    } else if (ZMD) {
        command = BreakCommandNul;
    } else if (ABB || EMHXC) {
        command = BreakCommand;
    } else if (FWithMBus) {
        mbus = true;
    } else {
        command = BreakCommandForeign;
    }
    if (mbus) {
        if (BreakOnlyMeter) {
            idleReturn(false);
            return;
        }
        DisconnectState = DisconnectStep::CloseLink;
        LastCommand.clear();
        DelayCounter = 0;
        toDelay(ms_SendDisconnect, timeouts::kNextTurn);
        return;
    }
    LastCommand = command;
    // Without a break command nothing is sent: the sending round is over at once.
    DelayCounter = command.isEmpty() ? 100 : 0;
    toDelay(ms_SendDisconnect, timeouts::kNextTurn);
}

void TCustomLZQJ::idleReturn(bool fromSendDisconnect)
{
    InitClear();
    ClearAnswerFlags();
    MachineState = ms_Idle;
    AddToDebug(QStringLiteral("*** KONIEC LICZNIK ***"));
    IdleStart = platform::tickCount();
    if (fromSendDisconnect)
        AddToDebug(QStringLiteral("IdleStart 51"));
    fireNotify(OnMeterDisconnect);
}

void TCustomLZQJ::stSendDisconnect()
{
    AddToDebug(QStringLiteral("DS: %1 [ms_SendDisconnect]").arg(int(DisconnectState)));
    // Sends LastCommand n times, waiting after each; true once all are sent.
    auto sendRepeated = [&](int n, const std::function<int()> &waitMs) {
        if (DelayCounter < n) {
            COMPutString(WrapTransparent(LastCommand));
            toDelay(ms_SendDisconnect, waitMs());
            return false;
        }
        DelayCounter = 0;
        return true;
    };
    switch (DisconnectState) {
    case DisconnectStep::BreakCommand:
        if (DelayCounter < 4) {
            COMPutString(WrapTransparent(LastCommand));
            toDelay(ms_SendDisconnect, qint64(DelayCounter) * 100);
            return;
        }
        if (BreakOnlyMeter) {
            if (FNDa2smEthTransparent)
                COMPutString("/K\r\n");
            if (FNDa2smModTransparent)
                COMPutString("EXTK\r\n");
            BreakOnlyMeter = breaking = false;
            idleReturn(true);
            return;
        }
        deactivateTerminal();
        DisconnectState = DisconnectStep::ChooseLinkEnd;
        break;
    case DisconnectStep::ChooseLinkEnd:
        if (FModemTransmission) {
            statusLine(QStringLiteral("Rozłączam modem"), QStringLiteral("ms_SendDisconnect"));
            DisconnectState = FWQTTransmission          ? DisconnectStep::WqtEnd
                              : FNDasmModemTransmission ? DisconnectStep::NDasmQuit
                                                        : DisconnectStep::ModemEscape;
        } else {
            DisconnectState = DisconnectStep::AdapterQuit;
        }
        DelayCounter = 0;
        break;
    case DisconnectStep::WqtEnd:
        LastCommand = QByteArray("\x01"
                                 "0100K\x04");
        if (sendRepeated(2, [] { return 100; }))
            DisconnectState = DisconnectStep::ModemEscape;
        break;
    case DisconnectStep::NDasmQuit:
        LastCommand = "QUIT\r\n";
        if (sendRepeated(2, [] { return 100; }))
            DisconnectState = DisconnectStep::ModemEscape;
        break;
    case DisconnectStep::ModemEscape:
        if (DelayCounter == 0 && platform::tickCount() - m_lastSentTick < EscapeGuardMs) {
            // The modem takes "+" for its escape only after a silence from this side.
            wakeAt(m_lastSentTick + EscapeGuardMs);
            return;
        }
        LastCommand = "+";
        if (sendRepeated(3, [this] { return DelayCounter < 2 ? 200 : 3000; }))
            DisconnectState = DisconnectStep::ModemHangUp;
        break;
    case DisconnectStep::ModemHangUp:
        LastCommand = "ATH\r\n";
        if (sendRepeated(2, [] { return int(timeouts::kHangUpRepeat); }))
            DisconnectState = DisconnectStep::AdapterQuit;
        break;
    case DisconnectStep::AdapterQuit:
        if ((FNDa2smEthTransparent || FNDa2smModTransparent) && DelayCounter < 1) {
            COMPutString("QUIT\r\n");
            toDelay(ms_SendDisconnect, timeouts::kAdapterQuit);
            return;
        }
        DelayCounter = 0;
        DisconnectState = DisconnectStep::CloseLink;
        break;
    case DisconnectStep::CloseLink:
        if (linkIsOpen()) {
            if (DelayCounter < 1) {
                toDelay(ms_SendDisconnect, timeouts::kBeforeClose);
                return;
            }
            closeLink();
        }
        DelayCounter = 0;
        DisconnectState = DisconnectStep::Finish;
        break;
    case DisconnectStep::Finish:
        FConnected = false;
        statusLine(QStringLiteral("FConnected=False"), QStringLiteral("ms_Disconnect"));
        ZMDState = ZmdStep::Plain;
        MachineState = ms_Done;
        break;
    default: return;
    }
    if (MachineState == ms_SendDisconnect)
        wakeIn(0); // the next part of the end follows at once
}

void TCustomLZQJ::stDone()
{
    const QString tag = stateTag();
    m_mainTimer->setEnabled(false);
    AddToDebug(QStringLiteral("MainTimer Disabled 5"));
    m_machineWatchDog->setEnabled(false);
    AddToDebug(QStringLiteral("MachineWatchDog Disabled 5"));
    MTEnabled = false;
    FConnected = ModemConnected = ConnectionDangerState = false;
    statusLine(QStringLiteral("FConnected=False"), tag);
    statusLine(QStringLiteral("ModemConnected=False"), tag);
    statusLine(QStringLiteral("ConnectionDangerState=False"), tag);
    statusLine(QStringLiteral("OnDisconnect 005"), tag);
    fireNotify(OnDisconnect);
    AddToDebug(QStringLiteral("*** DONE ***"));
}

} // namespace meter
