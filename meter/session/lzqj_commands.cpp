// The command loop: idle with its keep-alive and time-outs, sending one command, waiting for its
// acknowledgement or its data, and collecting and reporting the answers.
#include "meter/lzqj.h"

#include "meter/iec_frames.h"
#include "meter/lzqj_errors.h"
#include "meter/meter_kinds.h"

namespace meter {

void TCustomLZQJ::raiseSendTimeOut(bool allSteps)
{
    if (SendTimeOut == 1)
        SendTimeOut = 110;
    else if (allSteps && SendTimeOut == 110)
        SendTimeOut = 220;
    else if (allSteps && SendTimeOut == 220)
        SendTimeOut = 495;
}

void TCustomLZQJ::stIdle()
{
    const QString tag = QStringLiteral("ms_Idle");
    const qint64 now = platform::tickCount();
    bool timedOut = false;
    if (FLZQJMode != lcmRRW && now - IdleStart > qint64(IdleTimeout)) {
        timedOut = true;
        BreakOnlyMeter = false;
        AddToDebug(QStringLiteral("Status: Connection Timeout: %1 [ms] [ms_Idle]").arg(IdleTimeout));
        FConnected = ModemConnected = ConnectionDangerState = false;
        statusLine(QStringLiteral("FConnected=False"), tag);
        statusLine(QStringLiteral("ModemConnected=False"), tag);
        statusLine(QStringLiteral("ConnectionDangerModemConnected=False"), tag);
        reportError(leIdleWatchDog, tag);
        MachineState = ms_Disconnect;
    }
    if (now - Timer > 4000) {
        const bool busMeter = (FWithCLO || FWith485) && (isOwnSpeedCode(typek) || EMHXC);
        const bool relayedLink = FNDasmModemTransmission || FModemTransmission || FWithTransparentETH ||
                                 FNDa2smEthTransparent || FNDa2smModTransparent;
        if (busMeter || relayedLink) {
            // The same idle time-out is reported once, even when both tests see it.
            if (!timedOut && now - IdleStart > qint64(IdleTimeout)) {
                AddToDebug(QStringLiteral("Idle Timoeut: %1  --  %2").arg(now - IdleStart).arg(IdleTimeout));
                reportError(leIdleWatchDog, tag, QStringLiteral("leIdleWatchDog2"));
                MachineState = ms_Disconnect;
            }
        } else if (VDEW) {
            FCommandList.append("E2F101()");
        } else if (FDoIdle) {
            COMPutChar('\0');
        }
        Timer = now;
        AddToDebug(QStringLiteral("."));
        if (GotNAK) {
            FConnected = false;
            statusLine(QStringLiteral("FConnected=False"), tag);
            MachineState = ms_Disconnect;
            applyLinkKeepingRule();
            reportError(leIdleNAK, tag);
            statusLine(QStringLiteral("ROZŁĄCZENIE!!!"), tag);
        }
        return;
    }
    if (!Command.isEmpty() || !FCommandList.isEmpty()) {
        if (Command.isEmpty())
            Command = FCommandList.takeFirst();
        CommandCounter = 0;
        Timer = now;
        statusLine(QStringLiteral("> GoTo Send"), tag);
        MachineState = ms_SendCommandDelay;
    }
}

void TCustomLZQJ::stSendCommandDelay()
{
    // The pause before a command, and never less than the meter's shortest reaction time
    // after the last byte it sent (on a line that never falls silent, what the frame allows).
    const qint64 pause = SendTimeOut < 0 ? Timer : Timer + SendTimeOut;
    const qint64 due = std::max(pause, m_lineBusy ? 0 : requestDueTick());
    if (platform::tickCount() >= due)
        MachineState = ms_SendCommand;
    else
        wakeAt(due);
}

void TCustomLZQJ::stSendCommand()
{
    const QString tag = QStringLiteral("ms_SendCommand");
    if (CommandCounter >= FMaxTries) {
        statusLine(
            QStringLiteral("Zbyt wiele prób wysłania polecenia: %1").arg(QString::fromLatin1(LastCommand)),
            tag);
        Command.clear();
        MachineState = ms_Disconnect;
        applyLinkKeepingRule();
        Timer = platform::tickCount();
        reportError(leTooManyTries, QStringLiteral("ms_SendCommandDelay"));
        reportError(leDisconnect, QStringLiteral("ms_SendCommandDelay"));
        return;
    }
    if (Command.contains("E2TS()"))
        FDoIdle = false;
    ++CommandCounter;
    ClearAnswerFlags();
    if (LastCommand.contains(QByteArray("\x01"
                                        "B0"))) {
        MachineState = ms_Disconnect;
        applyLinkKeepingRule();
        return;
    }

    static const char *const slowWriters[] = {"KMO", "ZUH", "TVR", "GWD", "HN8", "RX2"};
    const bool slowWriter = std::any_of(std::begin(slowWriters), std::end(slowWriters),
                                        [&](const char *c) { return typek == c; });
    if (slowWriter && Command.contains("W1Z(") && !MRV_OBIS) {
        // These meters take a time write one character at a time.
        const IecFrame framed = MakeIECFrame(Command, frameRules());
        if (framed.keepAsEcho)
            CLOCommand = framed.frame;
        AddToDebug(QString::fromLatin1(framed.frame));
        m_pairing.asked(Command);
        const std::shared_ptr<bool> alive = m_alive;
        const quint64 changes = m_outsideChanges;
        for (char c : framed.frame) {
            COMPutChar(c);
            platform::Delay(5);
            if (!*alive || changes != m_outsideChanges)
                return;
        }
    } else {
        if (typek == "KMO" && Command.contains("W1U()"))
            Command.insert(Command.indexOf("W1U()") + 4, PassToU);
        sendCommandText(Command);
    }
    statusLine(QStringLiteral("Wysyłam polecenie...%1").arg(QString::fromLatin1(Command)), tag);
    LastCommand = Command;
    Command.clear();
    Timer = platform::tickCount();

    const QByteArray code = LastCommand.left(2);
    const bool dataCommand = startsWithAny(LastCommand, {"R1", "R2", "R3", "R5", "E2MOD", "==G"});
    if (!startsWithAny(LastCommand, {"W1", "W2", "R1", "R2", "R3", "E2", "R5", "W5"}))
        toIdle(QStringLiteral("IdleStart 2"));
    if (startsWithAny(LastCommand, {"W1", "W2", "W5", "==S"}) ||
        (code == "E2" && !LastCommand.startsWith("E2MOD")))
        MachineState = ms_WaitForAcceptCommand;
    if (!dataCommand)
        return;
    if (isbcc) {
        if (FLZQJMode == lcm24 || FLZQJMode == lcmLegalProfile) {
            if (typek == "LZQM" || typek == "LZQJ(s)") {
                MachineState = ms_WaitForAcceptQuestionLZQM;
            } else {
                Timer = platform::tickCount();
                if (typek == "LZQJ")
                    MachineState = CycleState == 1 ? ms_WaitForAcceptQuestionLZQJ : ms_WaitForDobowyLZQJ;
                else if (!MRV_OBIS)
                    MachineState = ms_WaitForAcceptQuestionKMO;
                else
                    MachineState = FLZQJMode == lcm24 ? ms_WaitForAcceptQuestionOBIS : ms_WaitForLegalProfile;
            }
        } else if (isObisTableMode(FLZQJMode)) {
            MachineState = ms_WaitForUserTableOBIS;
        } else if ((typek == "KMO" || typek == "TVR") && !trybkmoa.isEmpty()) {
            MachineState = ms_WaitForRegistryTable;
        } else {
            MachineState = ms_WaitForData;
        }
    } else {
        MachineState = ms_WaitForData;
    }
    if ((ZMD || ABB || EMHXC || APA) && FLZQJMode == lcm24)
        MachineState = ms_WaitForDobowyZMD;
    if (!isbcc && !ZMD)
        MachineState = ms_WaitForDataLZMWBCC;
}

void TCustomLZQJ::stWaitForAcceptCommand()
{
    if (breaking)
        return;
    const QString tag = QStringLiteral("ms_WaitForAcceptCommand");
    const qint64 timeout = LastCommand == "W1Y05()" ? 30000 : std::min<qint64>(FWatchDogInterval, 6000);
    if (platform::tickCount() - Timer > timeout) {
        raiseSendTimeOut(true);
        Command = LastCommand;
        Timer = platform::tickCount();
        MachineState = ms_SendCommandDelay;
    }
    if (LastCommand == "SETENA(0)") {
        MachineState = ms_Disconnect;
        return;
    }
    if (!GotACK && !GotNAK)
        return;
    if (GotACK) {
        AddToDebug(QStringLiteral("Status: Polecenie przyjęte \"%1\" [%2]")
                       .arg(QString::fromLatin1(LastCommand), tag));
        toIdle(QStringLiteral("IdleStart 3"));
        if (LastCommand.contains(QByteArray("\x01"
                                            "B0")))
            MachineState = ms_Disconnect;
        fireCommandCompleted(LastCommand);
    } else {
        AddToDebug(QStringLiteral("Status: Polecenie odrzucone \"%1\" [%2]")
                       .arg(QString::fromLatin1(LastCommand), tag));
        Command = LastCommand;
        Timer = platform::tickCount();
        MachineState = ms_SendCommandDelay;
    }
    Timer = platform::tickCount();
    ClearAnswerFlags();
}

void TCustomLZQJ::stWaitForData()
{
    const QString tag = QStringLiteral("ms_WaitForData");
    if (SetOnConnectEvent && FNDasmModemTransmission) {
        SetOnConnectEvent = false;
        fireConnectOnce();
        statusLine(QStringLiteral("SetOnConnectConnect"), tag);
    }
    if (!FConnected && (EMHXC || ZMD || MRV_OBIS || ABB || APA) && GotVDEWNumber)
        reportConnected(tag, QStringLiteral("Connected11"));
    if (DataArrived) {
        DataArrived = false;
        Timer = platform::tickCount();
        fireReading();
    }
    if (adapterWaitRules(tag))
        return;
    const qint64 elapsed = platform::tickCount() - Timer;
    if (!GotSTX && (FWithGPRS || FWithRadio || FModemTransmission) && !isInteractiveMode(FLZQJMode)) {
        // On slow links a readout that does not start is asked for again by a new sign-on.
        if (((FWithGPRS || FWithRadio) && elapsed > 10000) || (FModemTransmission && elapsed > 6000)) {
            statusLine(QStringLiteral("Autoponowienie"), tag);
            GotAnswer = false;
            if (FLZQJMode == lcmSimpleIEC) {
                Timer = platform::tickCount();
                MachineState = ms_AddressCall;
            } else {
                Counter = 1;
                ReadByModem();
            }
        }
        return;
    }
    const bool rejected =
        !FNDasmModemTransmission && FLZQJMode != lcm24 && FLZQJMode != lcmLegalProfile && GotNAK;
    if (elapsed > qint64(FWatchDogInterval) || rejected) {
        raiseSendTimeOut(!FModemTransmission && !FWithGPRS && !FWithRadio);
        Timer = platform::tickCount();
        AddToDebug(QStringLiteral("Status: Brak odpowiedzi na polecenie %1 %2 [ms_WaitForData]")
                       .arg(QString::fromLatin1(LastCommand))
                       .arg(FWatchDogInterval));
        AddToDebug(QString::fromLatin1(SBuffer.text()));
        Command = LastCommand;
        if (FNDasmModemTransmission) {
            if (adapterAskedTooOften(tag))
                return;
            COMPutString(WrapTransparent(LastCommand));
            Timer = platform::tickCount();
        } else {
            Timer = platform::tickCount();
            MachineState = ms_SendCommandDelay;
        }
        if (isTableMode(FLZQJMode)) {
            if (CommandCounter >= 3) {
                CommandCounter = 0;
                reportError(leNoConnect, tag);
                MachineState = ms_Disconnect;
            } else {
                ++CommandCounter;
                if (FModemTransmission) {
                    ReadByModem();
                    statusLine(QStringLiteral("Ponowienie dane nie idą (1)"), tag);
                } else {
                    InitClear();
                    Command.clear();
                    FCommandList.clear();
                    MachineState = ms_Connect;
                    statusLine(QStringLiteral("Ponowienie dane nie idą (2)"), tag);
                }
            }
            applyLinkKeepingRule();
        }
        return;
    }
    if (isTableMode(FLZQJMode) || isAdapterTableMode(FLZQJMode)) {
        if (typek == "LZM" && GotEndData && !SBuffer.contains(QByteArray(1, ETX))) {
            MachineState = ms_WaitForDataLZMWBCC;
            return;
        }
    }
    if (GotETX || GotEOT)
        handleDataAnswer();
}

void TCustomLZQJ::handleDataAnswer()
{
    const QString tag = QStringLiteral("ms_WaitForData");
    QByteArray text = SBuffer.text();
    if (!LastCommand.contains("==G")) {
        if (GotSTX) {
            const qsizetype stx = text.indexOf(STX);
            if (stx > 0 && !FNDasmModemTransmission)
                logDroppedBytes(text.left(stx), tag);
            if (stx >= 0)
                text.remove(0, stx + 1);
        }
        text.prepend(STX);
        if (!FNDasmModemTransmission) {
            // An answer is one block: what follows its block check (a repeated copy, a stray
            // answer) answers nothing that was asked.
            const qsizetype length = firstBlockLength(text);
            if (length >= 0 && length < text.size()) {
                logDroppedBytes(text.mid(length), tag);
                text.truncate(length);
            }
        }
    }
    const bool good = LastCommand.contains("==G") ||
                      CheckCRC(text, FNDasmModemTransmission, [this](const QString &l) { AddToDebug(l); });
    const bool tableEnd = isTableMode(FLZQJMode) || FLZQJMode == lcmNDaProfile || FLZQJMode == lcmNDaFR ||
                          (FLZQJMode == lcmNDa24 && FNDasmModemTransmission);
    if (good) {
        QByteArray stored = text;
        if (FNDasmModemTransmission) {
            stored = SBuffer.text();
            for (const char *mark : {"/MRV", "/EMH", "/LGZ", "/ABB"}) {
                const qsizetype at = stored.indexOf(mark);
                if (at >= 0)
                    stored = stored.mid(at);
            }
            const qsizetype end = stored.indexOf("endm.");
            if (end >= 0)
                stored.truncate(end);
        } else if (ABB || EMHXC || APA) {
            stored += "\r\n";
        }
        FDataList.append(stored);
        if (ZMDState == 1) {
            ZMDBuff = stored.mid(1);
            const qsizetype end = ZMDBuff.indexOf("!\r\n\x03");
            if (end >= 0)
                ZMDBuff.truncate(end);
        }
        AddToDebug(QStringLiteral("Status: Odpowiedź: %1 [ms_WaitForData]").arg(QString::fromLatin1(stored)));
        if (tableEnd) {
            MachineState = ms_Disconnect;
            if (!(ZMDState != 0 && isZmdFamilyCode(typek))) {
                if (FLZQJMode == lcmOnlineLGZ)
                    DecodeOnline(dataListText());
                else if (OnMeterReaded)
                    OnMeterReaded(this, dataListText(), true);
            }
            applyLinkKeepingRule();
        }
        if (isInteractiveMode(FLZQJMode))
            toIdle(QStringLiteral("IdleStart 1"));
        fireCommandCompleted(LastCommand);
        if (!FNDasmModemTransmission && IsOnlineReaded) {
            OnlineBuffer += stored;
            if (FCommandList.isEmpty())
                DecodeOnline(OnlineBuffer);
        }
    } else {
        AddToDebug(QStringLiteral("*******************************"));
        AddToDebug(QStringLiteral("*  CRC ERROR [ms_WaitForData] *"));
        AddToDebug(QStringLiteral("*******************************"));
        if (tableEnd) {
            FDataList.append(text);
            applyLinkKeepingRule();
            reportError(leDataCRCFailed, tag);
            if (OnMeterReaded)
                OnMeterReaded(this, dataListText(), false);
            MachineState = ms_Disconnect;
        } else if (isInteractiveMode(FLZQJMode)) {
            Timer = platform::tickCount();
            Command = LastCommand;
            MachineState = ms_SendCommandDelay;
        }
    }
    Timer = platform::tickCount();
    ClearAnswerFlags();
}

} // namespace meter
