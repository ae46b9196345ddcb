// The start and the end of a session: the start and stop operations, the start state with the
// opening of the link, the TCP link to a transparent module, the delay state and the session's
// end.
#include "meter/session/lzqj_session.h"

#include "meter/lzqj.h"
#include "meter/lzqj_errors.h"
#include "meter/meter_kinds.h"
#include "meter/service_conf.h"
#include "meter/session/session.h"
#include "meter/session/session_states.h"
#include "platform/open_port.h"

#include <QFileInfo>
#include <QScopeGuard>

namespace meter {

namespace {

// Runs a session from the opening of the link to its close, as states taken one turn at a time.
// The public operations only set flags, MachineState and timers and wake the machine; the st*
// steps do the work. stInit opens the port or socket and initLinkOpen picks the first state for
// the kind of link. The end starts in stDisconnect, which chooses a break command, goes on through
// repeated turns of stSendDisconnect, guided by DisconnectState, and closes in stDone or, when the
// link is kept, in idleReturn. Pauses go through stDelay, which adds one to DelayCounter at every
// handover, so steps that count their sendings depend on the value it was given before.
const QByteArray BreakCommand("\x01"
                              "B0\x03q");
// The length is given because the command ends in a NUL: without it the constructor would stop at
// that byte and keep five of the six.
const QByteArray BreakCommandNul("\x01"
                                 "B0\x03q\x00",
                                 6);
// The literals are split after \x01 because B and 0 are hex digits and would be read into the
// escape. The last character is the XOR of the bytes after \x01, so a changed command needs a new
// one: 42^30^02^5F^28^29^03 gives 2D, the "-" here, and 42^30^03 gives 71, the "q" above.
const QByteArray BreakCommandForeign("\x01"
                                     "B0\x02_()\x03-");

} // namespace

// ----------------------------------------------------------------------------------------------
// Starting and stopping

void SessionStartEnd::Connect()
{
    // Nothing is opened here. The fields of the last session are put back and msInit is set, so
    // that stInit opens the link on the machine's next turn.
    AddToDebug(QStringLiteral("Connect >"));
    changedFromOutside();
    m_connectReported = false;
    DisconnectState = DisconnectStep::None;
    Forg232_0.clear();
    TransparentActive = GotP0 = NoProfile = WasFound = false;
    LastCommand.clear();
    Counter = 1;
    MachineState = msInit;
    // The count of received data runs on through a chained profile, so it is cleared only when
    // this session does not continue one.
    if (ZMDState != ZmdStep::ChainedProfile)
        RecievedCounter = 0;
    MTEnabled = true;
    m_mainTimer->setEnabled(true);
    m_machineWatchDog->setEnabled(true);
    wakeIn(0);
    AddToDebug(QStringLiteral("Connect <"));
}

// Enters at ms_AddressCall, past msInit and ms_Connect. The resets that stInit would make are
// therefore repeated here, and the speed and frame that stConnect would choose are not set on this
// way.
void SessionStartEnd::TestConnect(platform::Port *Port, QObject *AOwner)
{
    Q_UNUSED(AOwner) // the owner assigns `Memo` and `Terminal` itself
    changedFromOutside();
    m_connectReported = false;
    usePort(Port, true);
    InitClear();
    RefusedHeader.clear();
    IsOnlineReaded = IsProfileReaded = IsWQT210 = TransparentActive = GotP0 = NoProfile = WasFound = false;
    LastCommand.clear();
    FDoIdle = true;
    CommandCounter = 0;
    // The tries are fixed at three here, whatever FConnectTriesSetting holds, because stInit,
    // which copies that setting, is not run.
    FConnectTries = 3;
    // With Counter at 1 stAddressCall takes its first-call branch, which sends no break command
    // before the call.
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

// Chooses the start by the kind of link: a transparent adapter has its own state, another adapter
// is first asked for its meter list, and a plain link goes to ms_Connect, over GPRS after a pause.
void SessionStartEnd::ReadByModem()
{
    const QString tag = QStringLiteral("ReadByModem");
    changedFromOutside();
    DisconnectState = DisconnectStep::None;
    Forg232_0.clear();
    // Logged before FConnected is cleared further down, so the line shows the state in which the
    // call arrived.
    statusLine(FConnected ? QStringLiteral("JestConnected") : QStringLiteral("NotConnected"), tag);
    IsOnlineReaded = IsProfileReaded = GotP0 = CallNoCarrierError = SetOnConnectEvent = TransparentActive =
        false;
    if (FNDasmModemTransmission || FNDa2smEthTransparent) {
        // This branch leaves the buffers, the header and the tries as they are; only the meter
        // list branch below clears them.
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
        // stConnect leaves speed and frame alone under FModemTransmission, so on such a link the
        // frame chosen here stays in force: ff7E1 gives 7 and true, any other format 8 and false.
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
    // The early turn does no harm to the GPRS pause: stDelay compares the clock with DelayTimer
    // and asks for its own wake-up time.
    wakeIn(0);
}

// Asks for the full end. With BreakOnlyMeter false, stSendDisconnect goes on past the break
// command to the modem, the adapter and the closing of the link, and stDone then fires
// OnDisconnect.
void SessionStartEnd::Disconnect()
{
    const QString tag = QStringLiteral("Disconnect");
    statusLine(QStringLiteral("Dostałem Disconnect"), tag);
    changedFromOutside();
    TransparentActive = BreakOnlyMeter = false;
    // The sign-on waits look at this flag: it ends their waiting and keeps them from starting
    // another try.
    breaking = true;
    MachineState = ms_Disconnect;
    Actual = 1;
    statusLine(QStringLiteral("Poustawiałem stany do Disconnect"), tag);
    wakeIn(0);
}

// Takes the same way as Disconnect, but BreakOnlyMeter turns it back after the break command:
// idleReturn leaves the machine in ms_Idle and fires OnMeterDisconnect, and the link stays open.
void SessionStartEnd::DisconnectFromMeter()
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

void SessionStartEnd::stInit()
{
    const QString tag = stateTag();
    InitClear();
    IsOnlineReaded = IsProfileReaded = IsWQT210 = false;
    FDoIdle = true;
    CommandCounter = 0;
    ClearAnswerFlags();
    // A timeout of exactly 5000 counts as not chosen and is replaced by the service
    // configuration's value; any other value stays.
    if (FEthTimeout == 5000)
        FEthTimeout = TServiceConf::GetTCPTimeout();
    AddToDebug(QStringLiteral("Component v.: 4.39"));
    FConnectTries = FConnectTriesSetting;
    OpenTime = platform::tickCount();

    const bool tcp = FWithTransparentETH || FNDa2smEthTransparent;
    platform::Port *port = tcp ? socketPort() : serialPort();
    // With no port there is nothing to break off or close, so the machine skips ms_Disconnect.
    // stDone still stops the timers and fires OnDisconnect.
    if (!port) {
        reportError(lePortNoOpen, QStringLiteral("ms_Init"));
        MachineState = ms_Done;
        return;
    }
    // Port set-up.
    usePort(port, false);
    // Both flags are dropped for a bus line because later steps act on them: FWithIrda would start
    // the search for the head below, and FCheck2x allows the second sign-on round at 9600.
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
    // The watchdog covers only the opening call and is stopped right after it, whether the port
    // opened or not.
    StartWatchDog();
    ConnectionDangerState = true;
    statusLine(QStringLiteral("ConnectionDangerState=True"), tag);
    ModemConnected = false;
    statusLine(QStringLiteral("ModemConnected=False"), tag);
    // LinkError has to be empty before the opening starts, since stWaitForETHConnection takes any
    // text in it as a refusal and gives up at once.
    SocketError = false;
    LinkError.clear();
    // A connection already asked for is waited for, not asked for again.
    const bool opened = port->isOpen() || port->isConnecting() || port->open();
    StopWatchDog();
    if (!opened) {
        // The tests go from the plainest cause to the least certain. Existence comes before the
        // access rights, because a missing file is not readable either and would be reported as
        // the wrong fault. A port that names no device file falls through to the last branch.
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
        // Bytes left in the serial port from before the opening must not be taken for an answer of
        // this session.
        if (!tcp)
            port->discardInput();
        if (FWithIrda) {
            // The head is looked for first: the rest of the start follows once that is over.
            self().detectIrdaHead([this, tcp](bool found) { initLinkOpen(tcp, found); });
            return;
        }
        initLinkOpen(tcp, true);
        return;
    }
    // Reached only when the opening failed; on the other ways initLinkOpen attaches the terminal
    // itself.
    if (!tcp && !FModemTransmission)
        AttachTerminal();
}

// Chooses the next state in layers, where a later test replaces the state set by an earlier one. A
// serial link with a modem and no GPRS first gets ms_Connect and then ms_InitModem; with
// FNDa2smEthTransparent the last block wins and the result is ms_WaitForNDa. Without a head the
// layers are skipped and ms_Disconnect stays.
void SessionStartEnd::initLinkOpen(bool tcp, bool headFound)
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
            // stWaitForETHConnection measures its timeout from this moment.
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

void SessionStartEnd::stWaitForETHConnection()
{
    // This state handles only the waiting and the failure. When the link comes up, MachineState
    // must have been moved on before the time is over, or the session ends here.
    const qint64 elapsed = platform::tickCount() - Timer;
    // A connection refused is not waited for.
    if (LinkError.isEmpty() && FEthTimeout >= 0 && elapsed <= FEthTimeout) {
        // The extra millisecond matches the "<=" above: with a timeout of 8000 an elapsed time of
        // 8000 still waits, and the turn at 8001 gives up. A negative timeout does not wait at
        // all.
        wakeAt(Timer + FEthTimeout + 1);
        return;
    }
    // Cleared so that ms_Disconnect runs through to the end of the link and does not return to
    // idle over a connection that never came up.
    BreakOnlyMeter = false;
    reportError(leModemConnectingError, QStringLiteral("ms_WaitForETHConnection"));
    closeLink();
    MachineState = ms_Disconnect;
}

void SessionStartEnd::stWaitForStabilization()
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

void SessionStartEnd::stConnectByETH()
{
    IsOnlineReaded = IsProfileReaded = false;
    // Over GPRS the synchronizing packets go first; a plain TCP link skips them. With
    // FNDasmModemTransmission neither branch applies and the state is left as it is.
    if (FWithGPRS && !FNDasmModemTransmission) {
        DelayCounter = 0;
        toDelay(ms_ConnectByETHPacket, timeouts::kSyncPacketsStart);
    } else if (!FNDasmModemTransmission && !breaking) {
        Timer = platform::tickCount();
        statusLine(QStringLiteral("Good ETH Connection Established"), QStringLiteral("ms_ConnectByETH"));
        MachineState = ms_ConnectByETHStep2;
    }
}

void SessionStartEnd::stConnectByETHPacket()
{
    FConnectTries = 6;
    // stDelay has already counted, so the first turn sees 1. With packetNumber 3, packets go out
    // at 1, 2 and 3, and the turn at 4 moves on.
    if (packetNumber < DelayCounter) {
        MachineState = ms_ConnectByETHStep2;
        return;
    }
    // After a stop request the turns are still counted to the end but send nothing;
    // stConnectByETHStep2 then returns without reporting a connection.
    if (!breaking) {
        statusLine(QStringLiteral("Wysyłam %1 pakiet synchronizujący").arg(DelayCounter),
                   QStringLiteral("ms_ConnectByETHPacket"));
        COMPutString(WrapTransparent(QByteArray(std::max(0, packetLength), '\0')));
    }
    toDelay(ms_ConnectByETHPacket, tmpDelay);
}

void SessionStartEnd::stConnectByETHStep2()
{
    if (breaking)
        return;
    const QString tag = stateTag();
    Timer = platform::tickCount();
    statusLine(QStringLiteral("Good ETH Connection Established"), tag);
    // With FWithElester the registration frames come first, so the connection is not reported from
    // here.
    if (FWithElester) {
        MachineState = ms_RegElesterFrameNo1;
        return;
    }
    // The machine goes idle before OnModemConnect is fired. The answer to that event is
    // ReadByModem, which sets the next state; going idle afterwards would overwrite it.
    toIdle(QString());
    statusLine(QStringLiteral("Good ETH Connection Established"), tag);
    fireNotify(owner()->OnModemConnect);
    ModemConnected = true;
    statusLine(QStringLiteral("ModemConnected=True"), tag);
    ConnectionDangerState = false;
    statusLine(QStringLiteral("ConnectionDangerState=False"), tag);
}

void SessionStartEnd::stDelay()
{
    // A short pause that hands over to another state only lets the line settle: no step runs
    // before the line has been silent for the shortest reaction time, longer than such a pause.
    const qint64 now = platform::tickCount();
    const bool settled = m_settlePause && now - m_lastReceivedTick > tmpDelay;
    // A negative delay is over at once. Otherwise the time must be exceeded, not just reached: a
    // pause of 100 begun at 1000 ends at 1101, which is the wake-up asked for below.
    if (tmpDelay < 0 || now - DelayTimer > tmpDelay || settled) {
        MachineState = NextStateAfterDelay;
        // The steps that repeat a sending rely on this count: they set DelayCounter before the
        // first pause and compare it on each return.
        ++DelayCounter;
        return;
    }
    if (!m_lookPause)
        wakeAt(DelayTimer + tmpDelay + 1);
}

// ----------------------------------------------------------------------------------------------
// The end of a session

void SessionStartEnd::stDisconnect()
{
    const QString tag = stateTag();
    // After the profile in lcm24 the session is not ended yet: the mode changes to lcmRR and the
    // machine goes idle with the link still up. As the mode is changed, the next ms_Disconnect
    // passes this test.
    if (FLZQJMode == lcm24 && IsProfileReaded && FConnected) {
        FLZQJMode = lcmRR;
        IsProfileReaded = false;
        MachineState = ms_Idle;
        return;
    }
    // The end is put off until ms_SendSetenaOff has run. The flag is not cleared here, so it must
    // be false when ms_Disconnect is entered again, or the same command is sent once more.
    if (FirstOffSetena) {
        sendCommandText("E2_SETENA(0)");
        MachineState = ms_SendSetenaOff;
        return;
    }
    // With the carrier lost there is no link to keep, so BreakOnlyMeter is dropped and the whole
    // end is run.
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
    // Outside the programming modes only ZMD gets a break command; the others leave it empty or
    // are on M-Bus. Inside them the order of the tests decides: M-Bus beats the break command for
    // a maker's type, while ZMD, ABB and EMHXC are tested before M-Bus. What is left gets the
    // foreign form.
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
        // Without a break command the steps up to the closing of the link are passed over, the
        // modem and adapter steps among them.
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

// Brings the machine back to idle over an open link, ready for the next meter dialogue.
void SessionStartEnd::idleReturn(bool fromSendDisconnect)
{
    InitClear();
    ClearAnswerFlags();
    MachineState = ms_Idle;
    AddToDebug(QStringLiteral("*** KONIEC LICZNIK ***"));
    IdleStart = platform::tickCount();
    if (fromSendDisconnect)
        AddToDebug(QStringLiteral("IdleStart 51"));
    // Fired last, so that a handler that starts the next dialogue does not have its state
    // overwritten by the resets above.
    fireNotify(owner()->OnMeterDisconnect);
}

// Does one part of the end per turn. After the break command ChooseLinkEnd picks the way: on a
// modem link an optional farewell to the module, then the escape and the hang-up; otherwise
// straight to the adapter's QUIT. Both ways meet there and go on to CloseLink and Finish.
void SessionStartEnd::stSendDisconnect()
{
    AddToDebug(QStringLiteral("DS: %1 [ms_SendDisconnect]").arg(int(DisconnectState)));
    // Sends LastCommand n times, waiting after each; true once all are sent.
    auto sendRepeated = [&](int n, const std::function<int()> &waitMs) {
        // For n = 2 the command goes out at DelayCounter 0 and 1; the turn at 2 sets the counter
        // back for the next part and returns true. The counter must therefore be 0 when a part
        // begins.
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
        // stDisconnect starts the counter at 0 and stDelay makes it 1 before the first turn, so
        // the command is sent three times, with pauses of 100, 200 and 300 ms. An empty command
        // starts at 100 and passes straight through.
        if (DelayCounter < 4) {
            COMPutString(WrapTransparent(LastCommand));
            toDelay(ms_SendDisconnect, qint64(DelayCounter) * 100);
            return;
        }
        // The link is kept: the adapter is told only that the meter dialogue is over. Both flags
        // are cleared, because breaking left on would cut short the waits of the next sign-on.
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
            // WQT is tested before NDasm, so it wins when both are set. Either farewell is
            // followed by the modem escape.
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
        // Only the first "+" is held back; the next ones must follow closely to count as one
        // escape.
        if (DelayCounter == 0 && platform::tickCount() - m_lastSentTick < EscapeGuardMs) {
            // The modem takes "+" for its escape only after a silence from this side.
            wakeAt(m_lastSentTick + EscapeGuardMs);
            return;
        }
        LastCommand = "+";
        // The pause is read before the count goes up: 200 ms after the first and second "+", 3000
        // ms after the third, which gives the modem its silence before ATH.
        if (sendRepeated(3, [this] { return DelayCounter < 2 ? 200 : 3000; }))
            DisconnectState = DisconnectStep::ModemHangUp;
        break;
    case DisconnectStep::ModemHangUp:
        LastCommand = "ATH\r\n";
        if (sendRepeated(2, [] { return int(timeouts::kHangUpRepeat); }))
            DisconnectState = DisconnectStep::AdapterQuit;
        break;
    case DisconnectStep::AdapterQuit:
        // The counter is 0 on entry, so QUIT is sent once, and the turn after the pause goes on.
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
            // Coming from AdapterQuit the counter is 0 and one pause is made before closing.
            // Coming from the M-Bus way stDelay has already made it 1, and the link is closed
            // without that pause.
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
        // Ends a chained profile too: unless it is set again, the next Connect starts
        // RecievedCounter from 0.
        ZMDState = ZmdStep::Plain;
        MachineState = ms_Done;
        break;
    // With no step to run the wake-up below is left out as well, so the machine does not turn over
    // for nothing.
    default: return;
    }
    // A part that began a pause has left this state and is woken by stDelay instead; Finish has
    // moved to ms_Done.
    if (MachineState == ms_SendDisconnect)
        wakeIn(0); // the next part of the end follows at once
}

// The last state of a session, reached after the full end or directly when no port was found.
void SessionStartEnd::stDone()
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
    // Timers and flags are put down before the event, so that a handler may call Connect, which
    // turns the timers on again, without this step undoing it.
    fireNotify(owner()->OnDisconnect);
    AddToDebug(QStringLiteral("*** DONE ***"));
}

} // namespace meter
