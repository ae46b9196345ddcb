// The readouts that follow the password phase for particular meters: the firmware probe of LZM
// meters, the meter number of foreign and OBIS meters, the register table of older KMO and TVR
// meters, and the answers of meters that send no block check.
#include "meter/lzqj.h"
#include "meter/session/session.h"

#include "meter/iec_frames.h"
#include "meter/lzqj_errors.h"
#include "meter/meter_kinds.h"

namespace meter {

namespace {

// The decimal text of a number, at least 5 digits.
QByteArray IntToStr5(int n)
{
    return QByteArray::number(n).rightJustified(5, '0');
}

// The meter number is asked for until the raised count of tries passes this (the count begins
// at 0, or at 1 for the maker's OBIS meters: 5 or 4 questions in all).
constexpr int kMeterNumberTries = 4;

struct Probe
{
    const char *command;
    quint8 vLZM;
    const char *firmware;
    const char *connected;
};

const Probe probes[] = {
    {"R1_REG13()", 6, "LZM v. 1.21 - 1.22", "Connected5"},
    {"E2_SETENA(1)", 5, "LZM v. 1.18 - 1.20", "Connected6"},
    {"R1_sommer()", 4, "LZM v. 1.14 - 1.17", "Connected7"},
    {"R1_sync()", 3, "LZM v. 1.12 - 1.13", "Connected8"},
    {"R1_mrtime()", 2, "LZM v. 1.09 - 1.11", "Connected9"},
    {"R1_tim()", 1, "LZM v. 1.00 - 1.08", "Connected10"},
};

} // namespace

void RegisterSteps::stSendTestCommand()
{
    ++acttestcom;
    // The line rests a moment before each probe and after it.
    resumeIn(timeouts::kLzmProbePause, [this] {
        ClearAnswerFlags();
        const int index = std::clamp(int(acttestcom), 1, int(tc.size())) - 1;
        LastCommand = tc[std::size_t(index)];
        sendCommandText(LastCommand);
        Timer = platform::tickCount();
        MachineState = ms_WaitForAcceptTestCommand;
        resumeIn(timeouts::kLzmProbePause);
    });
}

void RegisterSteps::stWaitForAcceptTestCommand()
{
    // The probe's answer is looked at once, when its time is over (an answer that comes sooner
    // may not be whole), and whatever it holds the next probe or the end follows: there is no
    // asking again and no giving up of one request here, so AnswerWait does not serve.
    resumeIn(timeouts::kLzmProbeAnswer, [this] { lzmProbeAnswered(); });
}

void RegisterSteps::lzmProbeAnswered()
{
    const QString tag = stateTag();
    bool answered = (GotLN && GotPN) || (GotACK && LastCommand == "E2_SETENA(1)");
    if (answered && LastCommand == "R1_sync()") {
        const QByteArray &b = SBuffer.text();
        const qsizetype open = b.indexOf('(');
        const qsizetype close = open < 0 ? -1 : b.indexOf(')', open);
        answered = close >= 0 && close - open - 1 == 14;
    }
    MachineState = ms_SendTestCommand;
    if (answered) {
        AddToDebug(QStringLiteral("Status: Polecenie przyjęte \"%1\" [%2]")
                       .arg(QString::fromLatin1(LastCommand), tag));
        for (const Probe &p : probes) {
            if (LastCommand != p.command)
                continue;
            vLZM = p.vLZM;
            reportConnected(tag, QString::fromLatin1(p.connected));
            const TLZQJMode m = FLZQJMode;
            const int idleLine = 19 - p.vLZM; // "IdleStart 13" for 6 ... "IdleStart 18" for 1
            if (p.vLZM >= 5 && (m == lcmRRW || m == lcmS))
                MachineState = ms_SendSetena;
            else if (isInteractiveMode(m))
                toIdle(QStringLiteral("IdleStart %1").arg(idleLine));
            AddToDebug(QString::fromLatin1(p.firmware));
        }
    }
    ClearAnswerFlags();
    if (acttestcom >= 6 && vLZM == 0) {
        MachineState = ms_Disconnect;
        applyLinkKeepingRule();
    }
}

void RegisterSteps::stWaitForMeterNumber()
{
    const QString tag = stateTag();
    if (GotVDEWNumber && answerBeganTooSoon()) {
        logDroppedBytes(SBuffer.text(), tag); // the answer to the question asked before
        ClearAnswerFlags();
        GotVDEWNumber = false;
    }
    // The number is taken by the receive parser only from the register the question names (and
    // only from a block with a right block check). A damaged answer is asked for again at once,
    // a missing one after the time-out; each counts.
    const bool damaged = GotDamagedNumber;
    const AnswerWait w{.timeout = timeouts::kMeterNumber,
                       .limit = kMeterNumberTries,
                       .askAgain =
                           [&] {
                               if (damaged)
                                   statusLine(QStringLiteral("Błąd CRC numeru licznika"), tag);
                               // What came before (a damaged answer, stray bytes) must not be
                               // taken for the new answer.
                               ClearAnswerFlags();
                               sendCommandText(LastCommand);
                           },
                       .giveUp =
                           [&] {
                               if (damaged)
                                   statusLine(QStringLiteral("Błąd CRC numeru licznika"), tag);
                               endWithError(damaged ? leDataCRCFailed : leNoNumber, tag);
                           }};
    const Heard heard = GotVDEWNumber ? Heard::Answer : damaged ? Heard::AskAgain : Heard::Nothing;
    if (awaitAnswer(heard, w, ActualVDEWNumber) == WaitResult::Answered) {
        if ((ZMD || ABB || EMHXC || APA) && FLZQJMode == lcm24) {
            // The daily profile of these meters follows, after their time question.
            FActualDate = FDateFrom;
            MachineState = ZMDState == ZmdStep::ChainedProfile ? ms_GetZMDBlock : ms_GetZMDTime;
            if (ZMDState != ZmdStep::ChainedProfile) {
                KMObuff.clear();
                self().sendZMDTimeQuestion();
            }
            return;
        }
        if (!MRV_OBIS) {
            reportConnected(tag, QStringLiteral("Connected17"));
            Timer = platform::tickCount();
            toIdle(QStringLiteral("IdleStart 25"));
            return;
        }
        reportConnected(tag, QStringLiteral("Connected18"));
        Timer = platform::tickCount();
        if (FLZQJMode == lcm24)
            MachineState = ms_sendQuestionOBIS;
        else if (FLZQJMode == lcmLegalProfile)
            MachineState = ms_GetLegalProfile;
        else if (isObisTableMode(FLZQJMode))
            MachineState = ms_GetUserTableOBIS;
        else
            toIdle(QStringLiteral("IdleStart 26"));
    }
}

void RegisterSteps::stPrepareRegistryTable()
{
    const bool full = trybkmoa == "lcmFR" || trybkmoa == "lcmCFR";
    if (full || trybkmoa == "lcmRU1" || trybkmoa == "lcmCRU1") {
        FCommandList.clear();
        FCommandList << "R1T()"
                     << "R1K()";
        for (int i = 0; i <= 4; ++i)
            FCommandList << "R1E" + QByteArray::number(i) + "()";
        FCommandList << "R1P()";
        for (int bank = 0; bank <= 1; ++bank) {
            for (int i = 1; i <= 12; ++i)
                FCommandList << "R1Z(" + QByteArray::number(bank) + ";" +
                                    QByteArray::number(i, 16).toUpper() + ")";
        }
        FCommandList << "R1S0()"
                     << "R1S1()";
        for (int i = 0; i <= 3; ++i)
            FCommandList << "R1C" + QByteArray::number(i) + "()";
        FCommandList << "R1W()"
                     << "R1R()";
        if (full) {
            FMaxTries = 10;
            for (int i = 0; i <= 223; ++i)
                FCommandList << "R1QI(" + IntToStr5(15 * i) + ";F)";
        }
    }
    toIdle(QStringLiteral("IdleStart 23"));
}

void RegisterSteps::stWaitForRegistryTable()
{
    const QString tag = stateTag();
    // A meter that stopped answering ends the readout: waiting on would never end.
    if (self().commandAnswerTimedOut(tag, GotNAK ? Heard::AskAgain : Heard::Nothing))
        return;
    if (GotSTX && GotETX) {
        QByteArray text = SBuffer.text();
        const qsizetype stx = text.indexOf(STX);
        text = STX + (stx >= 0 ? text.mid(stx + 1) : text);
        if (CheckCRC(text, FNDasmModemTransmission, [this](const QString &l) { AddToDebug(l); })) {
            auto between = [&](qsizetype from, qsizetype to) {
                return from >= 0 && to > from ? text.mid(from, to - from) : QByteArray();
            };
            const qsizetype bang = text.indexOf('!');
            const qsizetype etx = text.indexOf(ETX);
            QByteArray data;
            if (bang >= 0) {
                const qsizetype obis = text.indexOf("0.4.0.1");
                // NOLINTBEGIN(bugprone-branch-clone): the answer's forms in the order they are told
                // apart; two of them are cut alike
                if (LastCommand.contains("00000;F"))
                    data = between(1, bang);
                else if (obis >= 0)
                    data = between(obis, bang);
                else if (!text.contains(QByteArray(1, ETX) + '!'))
                    data = between(1, bang);
                else
                    data = between(1, etx);
                // NOLINTEND(bugprone-branch-clone)
            } else {
                data = between(1, etx);
            }
            RecievedCounter += data.size();
            fireReading();
            KMObuff += data;
            const bool full = trybkmoa == "lcmFR" || trybkmoa == "lcmCFR";
            const bool user = trybkmoa == "lcmRU1" || trybkmoa == "lcmCRU1";
            if ((full && LastCommand.contains("03345;F")) || (user && LastCommand.contains("R()"))) {
                FDataList.append(KMObuff);
                AddToDebug(QString::fromLatin1(KMObuff));
                FinishKMOReadout();
            } else if (isInteractiveMode(FLZQJMode)) {
                toIdle(QStringLiteral("IdleStart 32"));
            }
        } else {
            AddToDebug(QStringLiteral("****************************************"));
            AddToDebug(QStringLiteral("*  CRC ERROR [ms_WaitForRegistryTable] *"));
            AddToDebug(QStringLiteral("****************************************"));
            awaitCommandAnswer(Heard::AskAgain, commandLoopWait(
                                                    qint64(FWatchDogInterval), [] {},
                                                    [&] {
                                                        MachineState = ms_Disconnect;
                                                        applyLinkKeepingRule();
                                                        reportError(leDataCRCFailed, tag);
                                                    }));
        }
        Timer = platform::tickCount();
        ClearAnswerFlags();
    }
    resumeIn(timeouts::kAnswerPause);
}

void RegisterSteps::FinishKMOReadout()
{
    KMObuff += "!\r\n";
    const QByteArray framed = MakeBCCFrame(KMObuff);
    const QByteArray identification = FDataList.isEmpty() ? QByteArray() : FDataList.first();
    FDataList = {identification + "\r\n" + framed};
    if (owner()->OnMeterReaded)
        owner()->OnMeterReaded(owner(), dataListText(), true);
    MachineState = ms_Disconnect;
    applyLinkKeepingRule();
}

void RegisterSteps::stWaitForDataLZMWBCC()
{
    const QString tag = stateTag();
    if (DataArrived) {
        DataArrived = false;
        Timer = platform::tickCount();
        fireReading();
    }
    if (isPlainTableMode(FLZQJMode)) {
        if (GotEndData) {
            FDataList.append(SBuffer.text());
            if (owner()->OnMeterReaded)
                owner()->OnMeterReaded(owner(), dataListText(), true);
            AddToDebug(QString::fromLatin1(SBuffer.text()));
            AddToDebug(QString::fromLatin1(SBuffer.text()));
            MachineState = ms_Disconnect;
            applyLinkKeepingRule();
            fireCommandCompleted(LastCommand);
        }
    } else if (isInteractiveMode(FLZQJMode)) {
        // Not an AnswerWait: the time-out is looked at before the answer (one complete only after
        // it is asked for again), every time-out is reported, and the tries are ended by the
        // command loop's own count as it sends, not here.
        if (platform::tickCount() - Timer > qint64(FWatchDogInterval) || GotNAK) {
            Timer = platform::tickCount();
            self().raiseSendTimeOut(true);
            statusLine(
                QStringLiteral("Brak odpowiedzi na polecenie %1").arg(QString::fromLatin1(LastCommand)), tag);
            COMPutString(LastCommand);
            Command = LastCommand;
            Timer = platform::tickCount();
            MachineState = ms_SendCommandDelay;
            reportError(leNoResponse, tag);
        } else if (GotLN && GotPN) {
            FDataList.append(SBuffer.text());
            AddToDebug(QString::fromLatin1(SBuffer.text()));
            toIdle(QStringLiteral("IdleStart 31"));
            fireCommandCompleted(LastCommand);
        } else {
            wakeAt(Timer + qint64(FWatchDogInterval) + 1);
        }
    }
    resumeIn(timeouts::kNoBlockCheckPause);
}

} // namespace meter
