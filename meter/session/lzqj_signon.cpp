// Sign-on and identification: line parameters, the debris check, the addressed call with its
// wake-up characters and breaks, the sign-on request, the work-mode acceptance and the switch to
// the agreed speed.
#include "meter/lzqj.h"
#include "meter/session/session.h"

#include "meter/iec_frames.h"
#include "meter/lzqj_errors.h"
#include "meter/meter_identity.h"
#include "meter/meter_kinds.h"
#include "meter/work_mode.h"

namespace meter {

namespace {

// Takes a meter from an open link to an agreed work mode. stConnect sets the answer time, speed
// and frame and sends M-Bus links to their own states, bus lines to the debris check and the
// addressed call, and the others straight to the sign-on request. Each call or request is followed
// by a waiting state that goes on, tries again or gives up. stAcceptWorkMode then settles the
// mode, and the step after it sends the acknowledgement and changes speed. Counter counts the
// tries, DelayCounter the characters and breaks within one try, and Timer has to be restarted
// before each wait measured from it.
const QByteArray BreakCommand("\x01"
                              "B0\x03q");
// The session's end keeps its own copy of both commands, so a change to these bytes has to be made
// there too.
const QByteArray BreakCommandForeign("\x01"
                                     "B0\x02_()\x03-");

bool isForeignFamily(TLZQJLT t)
{
    return meterTypeRow(t).foreign;
}

} // namespace

// Sets up the line once for each meter dialogue; repeated calls and requests do not come back
// here, so what is set here holds for all the tries.
void SignOn::stConnect()
{
    const QString tag = stateTag();
    IsOnlineReaded = IsProfileReaded = WasPartialDataEnd = IsMeterOBIS = IsxRU2 = IsxRU4 = IsxRUWithQI =
        false;
    SPartialBuffer.clear();
    PartialBufSize = 10000;
    PartialCounter = 0;

    const bool slowLink = FWithGPRS || FWithRadio;
    // The answer time grows with the delay of the link. An LZQM meter gets 1500 on a direct line,
    // 5000 through a modem, even with GPRS set, and 7500 over GPRS or radio without one. Other
    // meters get 3000, or on GPRS, radio or a GSM modem at the PC 7500, with 15000 for ABB, EMHXC
    // and APA.
    if (IsLZQM)
        FWatchDogInterval = !slowLink && !FModemTransmission ? 1500 : FModemTransmission ? 5000 : 7500;
    else if (!slowLink && !FPCWithGSMModem)
        FWatchDogInterval = 3000;
    else
        FWatchDogInterval = ABB || EMHXC || APA ? 15000 : 7500;
    // A chained profile has to outlive the new sign-on, as RecievedCounter and DataLimit are kept
    // by this state.
    if (ZMDState != ZmdStep::ChainedProfile)
        ZMDState = ZmdStep::Plain;

    // Through a modem the port's speed and frame belong to the link to the modem and are not
    // touched. On a direct line the start is at 300 with the default speeds, at the set speed
    // otherwise, and at 9600 on the IrDA head.
    if (!FModemTransmission) {
        if (FWithIrda) {
            setPortBaud(9600);
        } else if (!FWith485 && !FWithCLO) {
            setPortBaud(FDefaultSpeeds ? 300 : FComSpeed);
        } else {
            setPortBaud(FComSpeed);
            // On a bus the lines go off here and on again just below, so they really change;
            // elsewhere they are only switched on.
            setPortModemLines(false);
        }
        setPortModemLines(true);
        setPortFrame(FWithMBus ? 8 : 7, true);
        if (!FWithTransparentETH)
            statusLine(QStringLiteral("Prędkość początkowa: %1").arg(portBaud()), tag);
    }

    Counter = 1;
    RefusedHeader.clear();
    // M-Bus is ruled out first because FWith485 or FWithCLO may be set along with it, and its own
    // states must then win.
    if ((FWith485 || FWithCLO) && !FWithMBus) {
        GotAnswer = false;
        AdjustMeterType485(*this);
        Timer = platform::tickCount();
        // Flag and buffer are emptied as the listening begins, so that only what arrives from now
        // on can count as debris.
        IsDebris = false;
        SBuffer.clear();
        MachineState = ms_CheckForDebris;
    } else if (FWithMBus) {
        SBuffer.clear();
        MachineState = FLZQJMode == lcmSynchAll ? ms_MBusSynchronizeAll
                       : FLZQJMode == lcmS      ? ms_MBusSetTelegramTable
                                                : ms_InitMBusConnection;
    } else {
        MachineState = ms_ConnectPalkaZapalka;
    }
}

// Listens to the bus for kDebrisListen before the first call, since bytes from another talker
// would be mixed into the meter's answer. The verdict is given only when the time is over.
void SignOn::stCheckForDebris()
{
    const QString tag = stateTag();
    // On these links the mark is wiped on every turn before it is looked at, so they never fail
    // this check.
    if (FNDasmModemTransmission || FWithElester)
        IsDebris = false;
    if (platform::tickCount() - Timer < timeouts::kDebrisListen) {
        wakeAt(Timer + timeouts::kDebrisListen);
        return;
    }
    if (IsDebris) {
        // On a link by TCP, GPRS, modem or adapter only the meter dialogue is ended and the link
        // is kept; on a direct serial line the whole session ends.
        BreakOnlyMeter = FWithTransparentETH || FWithGPRS || FModemTransmission || FWQTTransmission ||
                         FNDa2smEthTransparent || FNDa2smModTransparent;
        IsDebris = false;
        SBuffer.clear();
        reportError(leDebrisOnLine, tag);
        MachineState = ms_Disconnect;
        statusLine(QStringLiteral("Śmieci na linii"), tag);
        return;
    }
    Timer = platform::tickCount();
    MachineState = ms_AddressCall;
    statusLine(QStringLiteral("Linia czysta"), tag);
}

// Prepares one try of the addressed call. The first goes out with no break, the second after the
// break command of the meter's type, if it has one, and later ones without it. Wake-up characters
// come in between when NullWysylac is set.
void SignOn::stAddressCall()
{
    if (FLZQJMode == lcmSimpleIEC) {
        MachineState = ms_ConnectAddress;
        return;
    }
    if (Counter == 1) {
        DelayCounter = 1;
        MachineState = NullWysylac ? ms_SendNulls : ms_ConnectAddress;
        return;
    }
    // The pause before a repeated call is longer on slow links: a NullDelay of 100 gives 1000 over
    // GPRS or radio and 300 elsewhere.
    tmpDelay = NullDelay * (FWithGPRS || FWithRadio ? 10 : 3);
    DelayCounter = 1;
    if (Counter == 2) {
        const MeterTypeRow &type = meterTypeRow(FMeterType);
        // A maker's meter whose number contains "005 " gets no break here, and stSendNulls leaves
        // out its wake-up characters as well.
        const bool quiet = type.makers && FNo485.contains("005 ");
        QByteArray breakCommand;
        if (type.breakBeforeSecondCall == MeterTypeRow::Break::Makers)
            breakCommand = BreakCommand;
        else if (type.breakBeforeSecondCall == MeterTypeRow::Break::WithData)
            breakCommand = BreakCommandForeign;
        if (!quiet && !breakCommand.isEmpty()) {
            COMPutString(WrapTransparent(breakCommand));
            LastCommand = breakCommand;
        }
    }
    if (NullWysylac) {
        DelayCounter = 1;
        toDelay(ms_SendNulls, tmpDelay);
    } else {
        Timer = platform::tickCount();
        MachineState = ms_ConnectAddress;
    }
}

// Sends one wake-up character per turn, on odd tries only; even tries just make the pauses. With
// NullIle 3 the first try starts at DelayCounter 1 and sends at 1, 2, 3 and 4. The third try comes
// through a delay, starts at 2 and sends three.
void SignOn::stSendNulls()
{
    if (FLZQJMode == lcmSimpleIEC) {
        MachineState = ms_ConnectAddress;
        return;
    }
    const bool odd = Counter % 2 == 1;
    const MeterTypeRow::WakeUp wakeUp = meterTypeRow(FMeterType).wakeUp;
    if (wakeUp == MeterTypeRow::WakeUp::None) {
        // the foreign meters get no wake-up character
    } else if (wakeUp == MeterTypeRow::WakeUp::FF) {
        tmpDelay = FWithGPRS ? NullDelay * 4 : NullDelay;
        if (odd && NullWysylac)
            COMPutString(WrapTransparent(QByteArray(1, char(0xFF))));
    } else { // NUL, with the maker's OBIS timing
        // These values are written to the members, not to locals, so they stay in force for the
        // later tries too.
        if (FNo485.contains("825 ")) {
            NullDelay = 100;
            tmpDelay = 100;
            NullIle = 3;
        }
        if (!FWithGPRS)
            tmpDelay = NullDelay;
        // Without GPRS the pause was set afresh just above, so the factor does not build up from
        // turn to turn: a NullDelay of 100 gives 400 each time.
        if (FWithRadio)
            tmpDelay *= 4;
        if (odd && !FNo485.contains("005 ") && NullWysylac)
            COMPutString(WrapTransparent(QByteArray(1, '\0')));
    }
    if (DelayCounter > NullIle) {
        // The character sent in this turn is not followed by a pause: the call goes out next.
        Timer = platform::tickCount();
        MachineState = ms_ConnectAddress;
        return;
    }
    toDelay(ms_SendNulls, tmpDelay);
}

// Sends the call in the form the meter's type needs: the addressed read in lcmSimpleIEC, the
// standard request with the number for a foreign meter, or the start and end from the type table
// around the number for the rest.
void SignOn::stConnectAddress()
{
    const QString tag = stateTag();
    IsOnlineReaded = IsProfileReaded = false;
    Actual = quint8(Counter);
    statusLine(QStringLiteral("Oczekiwanie na połączenie adresowe"), tag);
    // Cleared before the call goes out, so that an answer to an earlier try is not taken for the
    // answer to this one.
    ClearAnswerFlags();
    VDEWNR.clear();
    // Slow links get six tries whatever the setting says; adapter and modem links keep their own
    // number.
    if ((FWithGPRS || FWithRadio) && !FNDasmModemTransmission && !FModemTransmission)
        FConnectTries = 6;

    const MeterTypeRow &type = meterTypeRow(FMeterType);
    if (FLZQJMode == lcmSimpleIEC) {
        if (type.makers) {
            DelayCounter = 0;
            toDelay(ms_ConnectAddress_Step2, timeouts::kNextTurn);
            AddToDebug(QStringLiteral("Przejście w Delay przed ms_ConnectAddress_Step2 [ms_ConnectAddress]"));
        } else {
            // The addressed read call serves the maker's meters only.
            endWithError(leNoConnect, tag);
        }
        return;
    }
    if (type.foreign) {
        // The third try to an ABB meter goes by way of step 1, which sends break commands first to
        // end a dialogue that may still be open.
        if (FMeterType == mtABB && Counter == 3) {
            DelayCounter = 0;
            toDelay(ms_ConnectAddress_Step1, timeouts::kNextTurn);
        } else {
            COMPutString(WrapTransparent("/?" + FNo485 + "!\r\n"));
            statusLine(QStringLiteral("/?%1!").arg(QString::fromLatin1(FNo485)), tag);
            Timer = platform::tickCount();
            MachineState = ms_WaitForConnectAddress;
        }
        AddToDebug(QStringLiteral("Przejście w Delay przed ms_ConnectAddress_Step1 [ms_ConnectAddress]"));
        return;
    }
    const QByteArray call = type.callStart + FNo485 + type.callEnd;
    COMPutString(WrapTransparent(call));
    AddToDebug(QString::fromLatin1(call));
    Timer = platform::tickCount();
    MachineState = ms_WaitForConnectAddress;
}

void SignOn::stConnectAddressStep1()
{
    const QString tag = stateTag();
    // The counter is 1 on the first turn. Without a NAK breaks go out at 1, 2 and 3, and the call
    // follows at 4. A NAK on the first turn means one longer wait and then the call; a NAK that
    // comes after a break lets the call go at once.
    if (GotNAK) {
        if (DelayCounter < 2) {
            statusLine(QStringLiteral("Czekam"), tag);
            toDelay(ms_ConnectAddress_Step1, timeouts::kAddressedCallBusy);
            return;
        }
    } else if (DelayCounter < 4) {
        COMPutString(WrapTransparent(BreakCommand));
        AddToDebug(QStringLiteral("Status: Czekam %1  [%2]").arg(DelayCounter).arg(tag));
        toDelay(ms_ConnectAddress_Step1, timeouts::kAfterBreakCommand);
        return;
    }
    COMPutString(WrapTransparent("/?" + FNo485 + "!\r\n"));
    statusLine(QStringLiteral("/?%1!").arg(QString::fromLatin1(FNo485)), tag);
    Timer = platform::tickCount();
    MachineState = ms_WaitForConnectAddress;
}

void SignOn::stConnectAddressStep2()
{
    const QString tag = stateTag();
    // The first turn sees 1, so with NullIle 3 four NULs are sent, at 1 to 4, and the read call
    // goes out at 5.
    if (NullWysylac && DelayCounter <= NullIle + 1) {
        if (FNo485.contains("825 ") && !FNo485.contains("005 "))
            NullDelay = FWithRadio || FWithGPRS ? 500 : 100;
        AddToDebug(QStringLiteral("Null Delay [ms_ConnectAddress_Step2]"));
        COMPutString(WrapTransparent(QByteArray(1, '\0')));
        toDelay(ms_ConnectAddress_Step2, FWithGPRS ? NullDelay * 4 : NullDelay);
        return;
    }
    // Number and registers go in one line, so there is no separate sign-on: number 123 with
    // registers 1.8.0 gives "/R123!(1.8.0)". The answer is already the data, hence ms_WaitForData
    // below.
    LastCommand = "/R" + FNo485 + "!(" + FSimpleIECRegs + ")";
    sendCommandText(LastCommand);
    AddToDebug(QString::fromLatin1(LastCommand));
    if (FConnectTries < Counter) {
        FConnected = false;
        statusLine(QStringLiteral("FConnected=False"), tag);
        reportError(leNoConnect, tag);
        breaking = true;
        MachineState = ms_Disconnect;
        return;
    }
    ++Counter;
    Timer = platform::tickCount();
    MachineState = ms_WaitForData;
}

// The common end of both sign-on waits when their tries are used up. The error is reported last,
// when the state and the flags already show the failure.
void SignOn::signOnFailed(const QString &tag)
{
    statusLine(QStringLiteral("NIE ZESTAWIONO POŁĄCZENIA !!!"), tag);
    MachineState = ms_Disconnect;
    ConnectionDangerState = false;
    statusLine(QStringLiteral("ConnectionDangerState=False"), tag);
    applyLinkKeepingRule();
    reportError(leNoConnect, tag);
}

void SignOn::stWaitForConnectAddress()
{
    // The call is made again through its states (breaks, wake-up characters) while tries remain.
    const bool timedOut = platform::tickCount() - Timer >= qint64(FWatchDogInterval);
    // Three things end the wait: an answer, the time, or a stop request. The time counts as over
    // when it is just reached, so the wake-up needs no extra millisecond.
    if (!GotAnswer && !timedOut && !breaking) {
        wakeAt(Timer + qint64(FWatchDogInterval));
        return;
    }
    if (GotAnswer) {
        if (meterTypeRow(FMeterType).busCallIsSignOn && (FWith485 || FWithCLO)) {
            // The call was the sign-on request itself: the identification message is in.
            Timer = platform::tickCount();
            MachineState = ms_AcceptWorkMode;
        } else {
            // The tries are counted anew for the sign-on request, which has its own limit.
            Counter = 1;
            if (FWithGPRS || FWithRadio)
                MachineState = ms_ConnectPalkaZapalka;
            else
                toDelay(ms_ConnectPalkaZapalka, timeouts::kBeforeSignOnRequest);
        }
        return;
    }
    // The stop request has already set the next state; trying again here would overwrite it.
    if (breaking)
        return;
    // The meter answered this call, but not as the family called answers: its identification is
    // kept for the owner to name; the tries go on as for no answer.
    if (GotHeader && !Header.isEmpty() && SBuffer.text().contains(Header))
        RefusedHeader = Header;
    // With FConnectTries 3, misses at 1 and 2 lead to calls 2 and 3, and the miss that makes the
    // counter 4 ends the sign-on.
    ++Counter;
    if (Counter <= FConnectTries) {
        Timer = platform::tickCount();
        MachineState = ms_AddressCall;
        return;
    }
    signOnFailed(QStringLiteral("ms_WaitForConnectAddress"));
}

// Sends the unaddressed request: "/C!" for the modes listed first, "/?!" by default. The adapter
// modes, the simple read and the M-Bus clock send nothing, yet still go to the waiting state.
void SignOn::stConnectPalkaZapalka()
{
    IsOnlineReaded = IsProfileReaded = false;
    Actual = quint8(Counter);
    statusLine(QStringLiteral("Oczekiwanie na połączenie..."), QStringLiteral("ms_ConnectPalkaZapalka"));
    ClearAnswerFlags();
    if ((FWithGPRS || FWithRadio) && !FNDasmModemTransmission)
        FConnectTries = 3;
    switch (FLZQJMode) {
    case lcmCFR:
    case lcmCRU1:
    case lcmCRU2:
    case lcm05CFR:
    case lcmCTabU1:
    case lcmCTabU2:
    case lcmCTabS: COMPutString(WrapTransparent("/C!\r\n")); break;
    case lcmNDaONL:
    case lcmNDaProfile:
    case lcmNDa24:
    case lcmNDaFR:
    case lcmNDaLZQM:
    case lcmSimpleIEC:
    case lcmSynchAll: break;
    default: COMPutString(WrapTransparent("/?!\r\n"));
    }
    Timer = platform::tickCount();
    MachineState = ms_WaitForConnectPalkaZapalka;
    VDEWNR.clear();
}

void SignOn::stWaitForConnectPalkaZapalka()
{
    const QString tag = stateTag();
    // The sign-on request is made again (after a speed change on the last try) while tries remain.
    const bool timedOut = platform::tickCount() - Timer >= qint64(FWatchDogInterval);
    if (!GotHeader && !timedOut && !breaking) {
        wakeAt(Timer + qint64(FWatchDogInterval));
        return;
    }
    if (GotHeader) {
        if (ZMDState != ZmdStep::ChainedProfile)
            DataLimit = 1;
        // Links by GPRS, radio or modem bring enough delay of their own; on a direct line the
        // meter gets a short pause before it is answered.
        if (FWithGPRS || FWithRadio || FModemTransmission) {
            Timer = platform::tickCount();
            MachineState = ms_AcceptWorkMode;
        } else {
            DelayCounter = 0;
            toDelay(ms_AcceptWorkMode, timeouts::kBeforeWorkModeAcceptance);
        }
        return;
    }
    if (breaking)
        return;
    ++Counter;
    const bool onBus = FWith485 || FWithCLO;
    if (Counter <= FConnectTries) {
        // Only a direct line that is still at 300 qualifies. The break ends a dialogue that a
        // meter may still hold at the higher speed, and the port then returns to 300, where the
        // request itself is made.
        if (Counter == FConnectTries && !onBus && !FWithIrda && !FModemTransmission && portBaud() == 300) {
            // The last request at 300 baud goes after a break at the higher speed.
            setPortBaud(FOPTOHigher ? HigherBaud : 9600);
            statusLine(QStringLiteral("B0 on Baud = %1").arg(portBaud()), tag);
            COMPutString(WrapTransparent(BreakCommand));
            setPortBaud(300);
        }
        MachineState = ms_ConnectPalkaZapalka;
    } else if (!FWithIrda && portBaud() == 300 && FCheck2x) {
        // When all tries at 300 have failed, a second round begins at 9600. As the port is then no
        // longer at 300, this branch cannot be taken again, and the next failure ends the sign-on.
        setPortBaud(9600);
        FConnectTriesSetting = FWithGPRS || FWithRadio ? 5 : 3;
        statusLine(QStringLiteral("Próbuję OPTO na 9600"), tag);
        Counter = 1;
        MachineState = ms_ConnectPalkaZapalka;
    } else if (!onBus) {
        signOnFailed(tag);
    }
    // Coming from the addressed call Counter was 1, so on a bus one missed answer is enough:
    // ms_AddressCall replaces the state set above, and the meter is called by its number again.
    if (Counter >= 2 && onBus) {
        // On a bus the addressed call is repeated, its attempts counted afresh.
        GotAnswer = false;
        Counter = 1;
        Timer = platform::tickCount();
        MachineState = ms_AddressCall;
    }
}

void SignOn::stAcceptWorkMode()
{
    // A head that echoes would mix its echo with the acknowledgement, so the step waits for
    // kEchoSettle since Timer. Bus lines and foreign meters go on at once.
    const bool goOn = !IsEcho || FWithCLO || FWith485 || isForeignFamily(FMeterType) ||
                      platform::tickCount() - Timer >= timeouts::kEchoSettle;
    if (!goOn) {
        statusLine(QStringLiteral("Wykryto echo na głowicy jest delay"), QStringLiteral("ms_AcceptWorkMode"));
        wakeAt(Timer + timeouts::kEchoSettle);
        return;
    }
    const WorkModeAcceptance a =
        acceptWorkMode(*this, platform::now(), [this](const QString &l) { AddToDebug(l); });
    // The identification is one message: a repeated copy or anything else behind it is dropped.
    const QByteArray &answer = SBuffer.text();
    // The header is found by its first four characters, and a shorter one is not searched for.
    // With "/XYZ5abc" received twice, the first line ends at 8 and the ten bytes from 10 on are
    // logged. Without a line end nothing is logged.
    const qsizetype headerAt = Header.size() >= 4 ? answer.indexOf(Header.left(4)) : -1;
    const qsizetype headerEnd = headerAt >= 0 ? answer.indexOf("\r\n", headerAt) : -1;
    if (headerEnd >= 0 && headerEnd + 2 < answer.size())
        logDroppedBytes(answer.mid(headerEnd + 2), QStringLiteral("ms_AcceptWorkMode"));
    // The answer flags are cleared for the acknowledgement; the counter stays as decided.
    const qint64 received = RecievedCounter;
    ClearAnswerFlags();
    RecievedCounter = received;
    if (a.pauseBeforeAcknowledgement) {
        toDelay(ms_AcceptWorkMode_Step1, timeouts::kBeforeAcknowledgement);
    } else {
        Timer = platform::tickCount();
        MachineState = ms_AcceptWorkMode_Step1;
    }
}

void SignOn::stAcceptWorkModeStep1()
{
    const QString tag = stateTag();
    // LastCommand must hold the acknowledgement by now. It goes out at the old speed; the port
    // changes only afterwards, because the meter expects the new speed from its own answer on.
    COMPutString(WrapTransparent(LastCommand));
    // Bus, IrDA and modem links stay at the speed they began with, so NextSpeed is not applied to
    // them.
    if (!FWith485 && !FWithCLO && !FWithIrda && !FModemTransmission) {
        setPortBaud(NextSpeed);
        statusLine(QStringLiteral("Zmieniam prędkość: %1").arg(portBaud()), tag);
    }
    const bool foreign = EMHXC || ZMD || ABB || APA;
    if (isReadoutMode(FLZQJMode)) {
        MachineState = ms_WaitForData;
        // The first data may be long in coming over GPRS or a modem, so the wait there is 120000
        // against 6000 on other links.
        FWatchDogInterval = FWithGPRS || FModemTransmission ? 120000 : 6000;
        // For foreign meters and MRV_OBIS the connection is not reported at this point, as the
        // acknowledgement alone does not prove it.
        if (!foreign && !MRV_OBIS)
            reportConnected(tag, QStringLiteral("Connected1"));
    } else if (isProgrammingMode(FLZQJMode)) {
        MachineState = ms_WaitForP0;
        ActualP0 = 0;
        FWatchDogInterval = IsLZQM ? 2500 : 5000;
        // Replaces both values above: over GPRS or radio an OBIS or foreign meter gets 15000, LZQM
        // or not.
        if ((FWithGPRS || FWithRadio) && (IsMeterOBIS || foreign))
            FWatchDogInterval = 15000;
    } else {
        // The adapter modes, the addressed read call and the M-Bus clock run no readout after
        // an acknowledgement: nothing more would come.
        endWithError(leNoConnect, tag);
    }
    Timer = platform::tickCount();
    // For ZMD the count decided in stAcceptWorkMode has to survive into the readout.
    if (!ZMD)
        RecievedCounter = 0;
}

} // namespace meter
