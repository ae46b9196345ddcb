// The command loop: idle with its keep-alive and time-outs, sending one command, waiting for its
// acknowledgement or its data, and collecting and reporting the answers.
#include "meter/lzqj.h"
#include "meter/session/session.h"

#include "meter/decoder_seams.h"
#include "meter/iec_frames.h"
#include "meter/lzqj_errors.h"
#include "meter/meter_identity.h"
#include "meter/meter_kinds.h"
#include "meter/online/online_decoder.h"
#include "meter/online/online_number.h"
#include "meter/online/online_request.h"
#include "meter/online/online_sample.h"

namespace meter {

// Moves the pause before a command one rung up the ladder 1, 110, 220, 495, in the ticks
// stSendCommandDelay adds to Timer. The else-if chain allows a single rung per call; without
// allSteps only 1 becomes 110. A value off the ladder, such as a negative one, stays as it is, and
// so does 495.
void CommandLoop::raiseSendTimeOut(bool allSteps)
{
    if (SendTimeOut == 1)
        SendTimeOut = 110;
    else if (allSteps && SendTimeOut == 110)
        SendTimeOut = 220;
    else if (allSteps && SendTimeOut == 220)
        SendTimeOut = 495;
}

// Two clocks run here. IdleStart is measured against IdleTimeout and ends the link; Timer only
// paces the keep-alive, so restarting it below does not put off the idle time-out.
void CommandLoop::stIdle()
{
    const QString tag = stateTag();
    const qint64 now = platform::tickCount();
    bool timedOut = false;
    // The lcmRRW mode is exempt from this test, but not from the second one inside the keep-alive
    // branch, which applies to bus meters and relayed links.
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
    // The extra tick matters because the test below is strict: a wake-up at exactly Timer +
    // kKeepAlive would find the period not yet exceeded and send nothing.
    wakeAt(Timer + timeouts::kKeepAlive + 1);
    if (now - Timer > timeouts::kKeepAlive) {
        const bool busMeter = (FWithCLO || FWith485) && (isOwnSpeedCode(typek) || EMHXC);
        const bool relayedLink = FNDasmModemTransmission || FModemTransmission || FWithTransparentETH ||
                                 FNDa2smEthTransparent || FNDa2smModTransparent;
        // On these links nothing is sent as a keep-alive; the period only serves to look at the
        // idle time-out again.
        if (busMeter || relayedLink) {
            // The same idle time-out is reported once, even when both tests see it.
            if (!timedOut && now - IdleStart > qint64(IdleTimeout)) {
                AddToDebug(QStringLiteral("Idle Timoeut: %1  --  %2").arg(now - IdleStart).arg(IdleTimeout));
                reportError(leIdleWatchDog, tag, QStringLiteral("leIdleWatchDog2"));
                MachineState = ms_Disconnect;
            }
        } else if (VDEW) {
            // Queued rather than written to the line, so it goes through the normal send and
            // acknowledgement steps. This pass returns below, and a later pass picks it up.
            FCommandList.append("E2F101()");
        } else if (FDoIdle) {
            // A bare NUL byte that expects no answer, so the state does not change. Sending a
            // command that contains E2TS() clears FDoIdle and stops these bytes.
            COMPutChar('\0');
        }
        Timer = now;
        AddToDebug(QStringLiteral("."));
        // A NAK received while idle is acted on only here, once a keep-alive period has run out,
        // and it ends the link.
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
        // A command already in Command goes ahead of the queue; the list is touched only when that
        // slot is free.
        if (Command.isEmpty())
            Command = FCommandList.takeFirst();
        // The count belongs to one command. Repeats go straight to ms_SendCommandDelay without
        // passing through idle, so they keep counting towards FMaxTries.
        CommandCounter = 0;
        Timer = now;
        statusLine(QStringLiteral("> GoTo Send"), tag);
        MachineState = ms_SendCommandDelay;
    }
}

void CommandLoop::stSendCommandDelay()
{
    // The pause before a command, and never less than the meter's shortest reaction time
    // after the last byte it sent (on a line that never falls silent, what the frame allows).
    const qint64 pause = SendTimeOut < 0 ? Timer : Timer + SendTimeOut;
    // The later of the two moments wins. With Timer at 10000, SendTimeOut at 110 and a request due
    // at 10200, the command goes out at 10200; on a busy line it goes at 10110. A negative
    // SendTimeOut adds no pause of its own.
    const qint64 due = std::max(pause, m_lineBusy ? 0 : requestDueTick());
    if (platform::tickCount() >= due)
        MachineState = ms_SendCommand;
    else
        wakeAt(due);
}

// Sends Command once and picks the waiting state from its prefix, the readout mode and the meter
// family. The state is assigned several times on the way down and the last assignment wins, so the
// order of the tests near the end is part of the logic.
void CommandLoop::stSendCommand()
{
    const QString tag = stateTag();
    // Tested before the count is raised: with FMaxTries at 3 the command is sent three times and
    // the fourth visit gives up. Command is cleared there so that it is not sent again later.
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
    // Cleared before sending, so that an answer left over from earlier is not taken for the answer
    // to this command.
    ClearAnswerFlags();
    // Looks at the command sent before this one: after the break message SOH B0 nothing more is
    // sent and the link is closed. The literal is split because B and 0 are hex digits and would
    // otherwise be read as part of the \x01 escape.
    if (LastCommand.contains(QByteArray("\x01"
                                        "B0"))) {
        MachineState = ms_Disconnect;
        applyLinkKeepingRule();
        return;
    }

    // The codes that answer the register questions which do not name their register, for the
    // meter signed on to.
    if (m_answerCodesFor != typek) {
        // Remembering typek means the codes are worked out once per meter type instead of at each
        // send; they are kept until typek changes.
        m_answerCodesFor = typek;
        m_pairing.setRegisterCodes(
            online::OnlineAnswerCodes(typek, meter::GetMRVSoft(*this), meter::GetMeterSoftByte(*this)));
    }

    const bool slowWriter = hasTrait(families::SlowTimeWrite);
    // This path does not go through sendCommandText, so the framing, the kept echo, the log line
    // and the notice to m_pairing are all done here.
    if (slowWriter && Command.contains("W1Z(") && !MRV_OBIS) {
        // These meters take a time write one character at a time.
        const IecFrame framed = MakeIECFrame(Command, frameRules());
        if (framed.keepAsEcho)
            CLOCommand = framed.frame;
        AddToDebug(QString::fromLatin1(framed.frame));
        m_pairing.asked(Command);
        putCharsPaced(framed.frame, SlowWriterPauseMs);
    } else {
        // Offset 4 is the place between the brackets: with PassToU "abc", W1U() becomes W1U(abc).
        // LastCommand is stored after the insertion, so a repeat already carries the text and no
        // longer matches W1U(), which keeps it from being inserted twice.
        if (hasTrait(families::PasswordInU) && Command.contains("W1U()"))
            Command.insert(Command.indexOf("W1U()") + 4, PassToU);
        sendCommandText(Command);
    }
    statusLine(QStringLiteral("Wysyłam polecenie...%1").arg(QString::fromLatin1(Command)), tag);
    // The waiting steps know the request by LastCommand and copy it back into Command for a
    // repeat. Command itself is emptied so that idle does not send it again.
    LastCommand = Command;
    Command.clear();
    Timer = platform::tickCount();

    const QByteArray code = LastCommand.left(2);
    const bool dataCommand = startsWithAny(LastCommand, {"R1", "R2", "R3", "R5", "E2MOD", "==G"});
    // The prefixes ==S and ==G are not in this list either, so they pass through toIdle as well,
    // but the tests below then give them their waiting state.
    if (!startsWithAny(LastCommand, {"W1", "W2", "R1", "R2", "R3", "E2", "R5", "W5"}))
        toIdle(QStringLiteral("IdleStart 2"));
    // These commands are answered by a bare ACK or NAK. E2MOD is left out of the E2 group because
    // it brings data back and is handled as a data command.
    if (startsWithAny(LastCommand, {"W1", "W2", "W5", "==S"}) ||
        (code == "E2" && !LastCommand.startsWith("E2MOD")))
        MachineState = ms_WaitForAcceptCommand;
    if (!dataCommand)
        return;
    if (isbcc) {
        if (FLZQJMode == lcm24 || FLZQJMode == lcmLegalProfile) {
            if (hasTrait(families::LzqmProfile)) {
                MachineState = ms_WaitForAcceptQuestionLZQM;
            } else {
                Timer = platform::tickCount();
                // For this family CycleState separates the two stages of the profile readout: the
                // opening question has its own wait, and after it the data is awaited.
                if (hasTrait(families::LzqjProfile))
                    MachineState = CycleState == CycleStep::Opening ? ms_WaitForAcceptQuestionLZQJ
                                                                    : ms_WaitForDobowyLZQJ;
                else if (!MRV_OBIS)
                    MachineState = ms_WaitForAcceptQuestionKMO;
                else
                    MachineState = FLZQJMode == lcm24 ? ms_WaitForAcceptQuestionOBIS : ms_WaitForLegalProfile;
            }
        } else if (isObisTableMode(FLZQJMode)) {
            MachineState = ms_WaitForUserTableOBIS;
        } else if (hasTrait(families::OldNumbering) && !trybkmoa.isEmpty()) {
            MachineState = ms_WaitForRegistryTable;
        } else {
            MachineState = ms_WaitForData;
        }
    } else {
        MachineState = ms_WaitForData;
    }
    // Replaces whatever was chosen above: for these four kinds the lcm24 mode has one waiting
    // state, whatever their traits say.
    if ((ZMD || ABB || EMHXC || APA) && FLZQJMode == lcm24)
        MachineState = ms_WaitForDobowyZMD;
    // Runs last and so overrides the line above as well. Without isbcc an EMHXC meter in lcm24
    // ends in ms_WaitForDataLZMWBCC, while a ZMD meter keeps ms_WaitForDobowyZMD, or
    // ms_WaitForData in other modes.
    if (!isbcc && !ZMD)
        MachineState = ms_WaitForDataLZMWBCC;
}

void CommandLoop::stWaitForAcceptCommand()
{
    if (breaking)
        return;
    const QString tag = stateTag();
    // Not counted here: a command asked again goes through the command loop, which gives up after
    // FMaxTries sends; the acknowledgement is looked at even when the time-out is past.
    const qint64 timeout = LastCommand == "W1Y05()"
                               ? timeouts::kClearMemoryAccept
                               : std::min<qint64>(FWatchDogInterval, timeouts::kCommandAcceptCap);
    wakeAt(Timer + timeout + 1);
    if (platform::tickCount() - Timer > timeout) {
        // Each silent time-out also lengthens the pause before the repeat, with the whole ladder
        // open. A NAK below repeats the command without lengthening it.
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
        // Set after toIdle, because an acknowledged break message must lead to the disconnect and
        // not back to idle.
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
    // Otherwise the next step would meet the same answer again; idle, for one, disconnects on
    // GotNAK.
    ClearAnswerFlags();
}

// Each pass first handles new bytes, then the adapter's own rules, then the time-outs, and only
// then a finished answer. The branches that time out or restart return early, so handleDataAnswer
// is reached only while the wait is still valid.
void CommandLoop::stWaitForData()
{
    const QString tag = stateTag();
    if (SetOnConnectEvent && FNDasmModemTransmission) {
        // Cleared before the event is fired, so it goes out once per request for it.
        SetOnConnectEvent = false;
        fireConnectOnce();
        statusLine(QStringLiteral("SetOnConnectConnect"), tag);
    }
    if (!FConnected && (EMHXC || ZMD || MRV_OBIS || ABB || APA) && GotVDEWNumber)
        reportConnected(tag, QStringLiteral("Connected11"));
    if (DataArrived) {
        DataArrived = false;
        // Restarted by each arrival, so the time-outs below measure silence and not the length of
        // the whole readout.
        Timer = platform::tickCount();
        fireReading();
    }
    if (self().adapterWaitRules(tag))
        return;
    const qint64 elapsed = platform::tickCount() - Timer;
    // Until an STX is seen this branch returns in every case, so on these links the watchdog and
    // the NAK test below do not apply to a readout that has not started.
    if (!GotSTX && (FWithGPRS || FWithRadio || FModemTransmission) && !isInteractiveMode(FLZQJMode)) {
        // On slow links a readout that does not start is asked for again by a new sign-on.
        const qint64 start =
            FModemTransmission ? timeouts::kModemReadoutStart : timeouts::kSlowLinkReadoutStart;
        wakeAt(Timer + start + 1);
        if (elapsed > start) {
            statusLine(QStringLiteral("Autoponowienie"), tag);
            GotAnswer = false;
            if (FLZQJMode == lcmSimpleIEC) {
                Timer = platform::tickCount();
                MachineState = ms_AddressCall;
            } else {
                Counter = 1;
                self().ReadByModem();
            }
        }
        return;
    }
    // Asked again through the command loop (which counts the sends); a table readout that never
    // starts is signed on again a few times.
    const bool rejected =
        !FNDasmModemTransmission && FLZQJMode != lcm24 && FLZQJMode != lcmLegalProfile && GotNAK;
    wakeAt(Timer + qint64(FWatchDogInterval) + 1);
    // A NAK repeats the command at once, without waiting for the watchdog. It does not count for
    // the adapter's modem transmission or for the lcm24 and lcmLegalProfile modes, where only
    // silence does.
    if (elapsed > qint64(FWatchDogInterval) || rejected) {
        // On modem, GPRS and radio links the pause goes no further than the first rung, from 1 to
        // 110.
        raiseSendTimeOut(!FModemTransmission && !FWithGPRS && !FWithRadio);
        Timer = platform::tickCount();
        AddToDebug(QStringLiteral("Status: Brak odpowiedzi na polecenie %1 %2 [ms_WaitForData]")
                       .arg(QString::fromLatin1(LastCommand))
                       .arg(FWatchDogInterval));
        AddToDebug(QString::fromLatin1(SBuffer.text()));
        Command = LastCommand;
        if (FNDasmModemTransmission) {
            if (self().adapterAskedTooOften(tag))
                return;
            // The adapter gets the question again directly, wrapped for its transparent link, and
            // the state stays the same. These repeats bypass stSendCommand and its FMaxTries, so
            // adapterAskedTooOften is what limits them.
            COMPutString(WrapTransparent(LastCommand));
            Timer = platform::tickCount();
        } else {
            Timer = platform::tickCount();
            MachineState = ms_SendCommandDelay;
        }
        // A table readout replaces the repeat chosen above by a new sign-on. If CommandCounter
        // stands at 1 and nothing else changes it, two time-outs raise it to 3 and the next one
        // gives up with leNoConnect.
        if (isTableMode(FLZQJMode)) {
            if (CommandCounter >= 3) {
                CommandCounter = 0;
                reportError(leNoConnect, tag);
                MachineState = ms_Disconnect;
            } else {
                ++CommandCounter;
                if (FModemTransmission) {
                    self().ReadByModem();
                    statusLine(QStringLiteral("Ponowienie dane nie idą (1)"), tag);
                } else {
                    InitClear();
                    // Drops the copy of LastCommand made above, which would otherwise be sent
                    // again after the new sign-on.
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
        // Data that ended with no ETX in the buffer is handed to the step for readouts without a
        // block check.
        if (hasTrait(families::LzmModel) && GotEndData && !SBuffer.contains(QByteArray(1, ETX))) {
            MachineState = ms_WaitForDataLZMWBCC;
            return;
        }
    }
    if (GotETX || GotEOT)
        handleDataAnswer();
}

bool CommandLoop::answersAnotherRequest(const QByteArray &block)
{
    // The register questions of a dialogue with the meter are paired with their answers; a
    // table readout and the adapter's answers are one answer to one request.
    if (!isInteractiveMode(FLZQJMode) || FNDasmModemTransmission ||
        m_pairing.pending().command != LastCommand)
        return false;
    const qsizetype etx = block.indexOf(ETX);
    // Takes what lies between the STX and the ETX. For STX, 1.8.0(5), ETX the ETX is at index 9,
    // so 8 characters are taken from index 1. With no ETX the body runs to the end of the block.
    const QByteArray body = block.mid(1, (etx < 0 ? block.size() : etx) - 1);
    return m_pairing.take(body) == AnswerPairing::Verdict::Stale;
}

// Brings the buffer to one block that starts with STX, checks it, and then stores and reports it,
// asks again, or drops it as stale. Answers to ==G skip both the framing and the check.
void CommandLoop::handleDataAnswer()
{
    const QString tag = QStringLiteral("ms_WaitForData");
    QByteArray text = SBuffer.text();
    if (!LastCommand.contains("==G")) {
        if (GotSTX) {
            const qsizetype stx = text.indexOf(STX);
            if (stx > 0 && !FNDasmModemTransmission)
                logDroppedBytes(text.left(stx), tag);
            // Removes the STX together with what came before it, so that the prepend below leaves
            // exactly one at the front, also when none was received.
            if (stx >= 0)
                text.remove(0, stx + 1);
        }
        text.prepend(STX);
        if (!FNDasmModemTransmission) {
            // An answer is one block: what follows its block check (a repeated copy, a stray
            // answer) answers nothing that was asked.
            const qsizetype length = firstBlockLength(text);
            // A negative length leaves the text whole, and the check below decides on it.
            if (length >= 0 && length < text.size()) {
                logDroppedBytes(text.mid(length), tag);
                text.truncate(length);
            }
        }
    }
    const bool good = LastCommand.contains("==G") ||
                      CheckCRC(text, FNDasmModemTransmission, [this](const QString &l) { AddToDebug(l); });
    // The check comes first, so a damaged block does not reach the pairing and cannot use up a
    // pending request.
    if (good && answersAnotherRequest(text)) {
        // An answer to a request given up on (late, or sent twice): the wait goes on.
        discardStaleAnswer(tag);
        return;
    }
    // In these modes a single answer is the whole readout, so it ends the session whether its
    // check is good or bad.
    const bool tableEnd = isTableMode(FLZQJMode) || FLZQJMode == lcmNDaProfile || FLZQJMode == lcmNDaFR ||
                          (FLZQJMode == lcmNDa24 && FNDasmModemTransmission);
    if (good) {
        QByteArray stored = text;
        if (FNDasmModemTransmission) {
            // Starts again from the raw buffer and keeps only the meter's part: ab/MRV...!endm.xy
            // is stored as /MRV...!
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
        if (ZMDState == ZmdStep::TableThenProfile) {
            // Drops the leading character, then cuts at the closing exclamation mark, so that only
            // the data lines of the table are kept for the profile step.
            ZMDBuff = stored.mid(1);
            const qsizetype end = ZMDBuff.indexOf("!\r\n\x03");
            if (end >= 0)
                ZMDBuff.truncate(end);
        }
        AddToDebug(QStringLiteral("Status: Odpowiedź: %1 [ms_WaitForData]").arg(QString::fromLatin1(stored)));
        if (tableEnd) {
            MachineState = ms_Disconnect;
            // A ZMD family meter in any step but Plain is not reported here, as its table is only
            // part of the result.
            if (!(ZMDState != ZmdStep::Plain && isZmdFamilyCode(typek))) {
                if (FLZQJMode == lcmOnlineLGZ)
                    DecodeOnline(dataListText());
                else if (owner()->OnMeterReaded)
                    owner()->OnMeterReaded(owner(), dataListText(), true);
            }
            applyLinkKeepingRule();
        }
        if (isInteractiveMode(FLZQJMode))
            toIdle(QStringLiteral("IdleStart 1"));
        fireCommandCompleted(LastCommand);
        if (!FNDasmModemTransmission && IsOnlineReaded) {
            OnlineBuffer += stored;
            // Idle takes each command off the list before it is sent, so an empty list means this
            // was the answer to the last one. With three commands queued, the third answer starts
            // the decoding.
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
            // The damaged table is still handed over, with false as the mark that its check
            // failed.
            if (owner()->OnMeterReaded)
                owner()->OnMeterReaded(owner(), dataListText(), false);
            MachineState = ms_Disconnect;
        } else if (isInteractiveMode(FLZQJMode)) {
            Timer = platform::tickCount();
            // Goes back through the command loop, so the repeat counts towards FMaxTries.
            Command = LastCommand;
            MachineState = ms_SendCommandDelay;
        }
    }
    Timer = platform::tickCount();
    ClearAnswerFlags();
}

bool CommandLoop::SendCommand(const QByteArray &S)
{
    FCommandList.append(S);
    // Wakes the loop at once; otherwise the command could lie in the queue until the next
    // keep-alive wake-up.
    wakeIn(0);
    return true;
}
void CommandLoop::ReadOnline(quint32 co_online, quint32 co_stany)
{
    AddToDebug(
        QStringLiteral("Status: Wejście w ReadOnline %1 %2 [ReadOnline]").arg(co_online).arg(co_stany));
    // A primary M-Bus address that is no number is refused before the readout starts.
    if (FWithMBus && FMBusAddr == atBasic &&
        !online::parseInteger(std::string_view(FMBusNo.constData(), FMBusNo.size()))) {
        AddToDebug(
            QStringLiteral("Status: Błędny adres MBus: %1 [ReadOnline]").arg(QString::fromLatin1(FMBusNo)));
        return;
    }
    // Back to the first rung, so pauses lengthened by earlier time-outs do not slow this readout.
    SendTimeOut = 1;
    // True while the readout is running, in spite of the name: handleDataAnswer gathers answers as
    // long as it is set, and DecodeOnline clears it.
    IsOnlineReaded = true;
    wakeIn(0);
    OnlineBuffer.clear();
    // Commands still waiting in the queue are dropped, so that their answers do not mix with the
    // online ones.
    FCommandList.clear();
    if (FWithMBus) {
        self().readOnlineMBus(co_stany);
        return;
    }
    // A readout object, when one is set, supplies both the commands here and the decoding in
    // DecodeOnline, so the two stay matched.
    FCommandList = m_onlineReadout
                       ? m_onlineReadout->commands(*owner(), co_online, co_stany)
                       : online::OnlineRequestCommands(typek, meter::GetMRVSoft(*this),
                                                       meter::GetMeterSoftByte(*this), co_online, co_stany);
    FLZQJMode = lcmRR;
    if (FCommandList.isEmpty()) {
        // Nothing to ask this model: the owner gets the record with nothing read at once
        // instead of waiting for a readout that never comes.
        AddToDebug(QStringLiteral("Status: Brak poleceń odczytu online dla %1 [ReadOnline]")
                       .arg(QString::fromLatin1(typek)));
        DecodeOnline(QByteArray());
    }
}
// Decodes with the readout object or with the built-in decoder; both paths end in rec and
// abandoned. The owner's event fires in either case, so a failed decoding arrives as a blank
// record and not as silence.
void CommandLoop::DecodeOnline(const QByteArray &s)
{
    AddToDebug(QStringLiteral("Status: Wejście w DecodeOnline [Decode Online]"));
    TOnlineRec rec;
    bool abandoned = false;
    if (m_onlineReadout) {
        try {
            rec = m_onlineReadout->decode(*owner(), s);
        } catch (...) {
            // An exception from the decoder stops here and becomes the same outcome as an
            // abandoned decoding.
            abandoned = true;
        }
    } else {
        online::OnlineDecodeInput in;
        in.text = s;
        in.typek = typek;
        in.mrvSoft = meter::GetMRVSoft(*this);
        in.softByte = meter::GetMeterSoftByte(*this);
        in.meterNumber = meter::GetMeterNumber(*this);
        const online::OnlineDecodeResult r = online::DecodeOnlineText(in);
        rec = r.record;
        abandoned = r.abandoned;
    }
    if (abandoned) {
        AddToDebug(QStringLiteral("Status: Except w DecodeOnline [DecodeOnline]"));
        // Throws away fields filled in before the decoding was given up, so the owner does not get
        // a half-read record.
        rec = TOnlineRec();
    }
    AddToDebug(QStringLiteral("Status: Koniec DecodeOnline [DecodeOnline]"));
    IsOnlineReaded = false;
    // The parameter s can be a reference to OnlineBuffer itself, as in the call from
    // handleDataAnswer, so it must not be read after this line.
    OnlineBuffer.clear();
    AddToDebug(QStringLiteral("Status: Koniec Online zgaszony [DecodeOnline]"));
    if (owner()->OnOnlineReaded) {
        AddToDebug(QStringLiteral("Status: Przed OnOnlineCompleted [DecodeOnline]"));
        // Called after the flag and buffer are reset, and only logging follows, so a handler that
        // starts another ReadOnline does not have its new state wiped.
        owner()->OnOnlineReaded(owner(), rec);
        AddToDebug(QStringLiteral("Status: Po OnOnlineCompleted [DecodeOnline]"));
    }
}
void CommandLoop::Test()
{
    // Must come before the call, because the built-in decoder takes the meter type from this
    // member. The value stays changed afterwards.
    typek = online::OnlineSampleTypek;
    DecodeOnline(online::OnlineSampleReadout());
}

} // namespace meter
