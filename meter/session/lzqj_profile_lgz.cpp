// The daily profile of /LGZ-family and other foreign OBIS meters: the time and date registers,
// then one "R5P.01(" request per day, joined into one text (after the table text in a chained
// readout).
#include "meter/lzqj.h"
#include "meter/session/session.h"

#include "meter/iec_frames.h"
#include "meter/lzqj_errors.h"

namespace meter {

namespace {

// The clock registers are asked for until the raised count of tries passes this (the count
// begins at 1: 4 questions in all).
constexpr int kClockTries = 4;

// "0" + yymmdd + hhnn.
QByteArray vdewStamp(QDate day, const char *hhnn)
{
    return "0" + day.toString(QStringLiteral("yyMMdd")).toLatin1() + hhnn;
}

} // namespace

AnswerWait LgzProfile::clockWait(const QString &tag)
{
    return {.timeout = 0,
            .settle = timeouts::kForeignClock,
            .limit = kClockTries,
            .endsWhenStopping = true,
            .askAgain = [this] { sendCommandText(LastCommand); },
            .giveUp = [this, tag] { endWithError(leNoNumber, tag); }};
}

void LgzProfile::stGetZMDTime()
{
    const QString tag = stateTag();
    // The receive parser takes the registers from the answer (the time, or for the /LGZ family
    // the "C001(" register with time and date): they name themselves, so nothing else is taken
    // for them.
    const bool lgzModel = hasTrait(families::LgzModel);
    const bool answered = GotZMDTime && (!lgzModel || GotZMDDate);
    if (awaitAnswer(answered ? Heard::Answer : Heard::Nothing, clockWait(tag), ActualVDEWNumber) ==
        WaitResult::Answered) {
        if (!lgzModel) {
            MachineState = ms_GetZMDDate;
            Timer = platform::tickCount();
            SBuffer.clear();
            ZMDDATE.clear();
            GotZMDDate = false;
            LastCommand = "R50.9.2()";
            sendCommandText(LastCommand);
        } else {
            reportConnected(tag, QStringLiteral("Connected19A"));
            Timer = platform::tickCount();
            FirstBlock = true;
            MachineState = ms_GetZMDBlock;
        }
    }
}

void LgzProfile::stGetZMDDate()
{
    const QString tag = stateTag();
    if (awaitAnswer(GotZMDDate ? Heard::Answer : Heard::Nothing, clockWait(tag), ActualVDEWNumber) ==
        WaitResult::Answered) {
        if (!FConnected)
            reportConnected(tag, QStringLiteral("Connected19B"));
        Timer = platform::tickCount();
        FirstBlock = true;
        MachineState = ms_GetZMDBlock;
    }
}

void LgzProfile::stGetZMDBlock()
{
    FCommandList.clear();
    if (!FActualDate.isValid() || !FDateTo.isValid() || FActualDate > FDateTo) {
        endWithError(leNoProfileData, stateTag());
        return;
    }
    QByteArray from;
    if (FirstBlock) {
        from = vdewStamp(FActualDate.addDays(-1), "2359");
        FirstBlock = false;
    } else {
        from = vdewStamp(FActualDate, "0014");
    }
    FCommandList.append("R5P.01(" + from + ";" + vdewStamp(FActualDate.addDays(1), "0001") + ")");
    toIdle(QStringLiteral("IdleStart 27"));
}

void LgzProfile::finishZMDProfile()
{
    const QString tag = QStringLiteral("ms_WaitForDobowyZMD");
    applyLinkKeepingRule();
    if (ZMDState == ZmdStep::ChainedProfile) {
        deliverProfile(ZMDBuff);
        ZMDState = ZmdStep::Plain;
    } else if (KMObuff.isEmpty()) {
        // Not one day of the range had data: that is no readout, not an empty one.
        endWithError(leNoProfileData, tag);
        return;
    } else {
        deliverProfile(ZMDNR + "\r\n" + ZMDTIME + "\r\n" + ZMDDATE + "\r\n" + KMObuff);
    }
    MachineState = ms_Disconnect;
}

void LgzProfile::stWaitForDobowyZMD()
{
    const QString tag = stateTag();
    if (DataArrived) {
        DataArrived = false;
        Timer = platform::tickCount();
        reportProgress(int(RecievedCounter), DataLimit);
    }
    const bool error = SBuffer.text().contains("ERROR");
    TLZQJState next = ms_WaitForDobowyZMD;
    if (error) {
        // The meter's "no data" for the day: the day is skipped.
        Timer = platform::tickCount();
        statusLine(QStringLiteral("Brak odpowiedzi na polecenie %1").arg(QString::fromLatin1(LastCommand)),
                   tag);
        ClearAnswerFlags();
        if (FDateTo > FActualDate) {
            statusLine(QStringLiteral("Inkrementuję o 1"), tag);
            FActualDate = FActualDate.addDays(1);
            next = ms_GetZMDBlock;
        } else {
            finishZMDProfile();
            return;
        }
    } else if (commandAnswerTimedOut(tag, GotNAK ? Heard::AskAgain : Heard::Nothing)) {
        return;
    } else {
        QByteArray received, answer;
        const Intake intake = profileIntake(tag, 37, &received, &answer);
        if (intake == Intake::Bad)
            return;
        if (intake == Intake::Good) {
            const qsizetype from = received.indexOf("P.01");
            const qsizetype etx = received.indexOf(ETX);
            const QByteArray block =
                from < 0 ? QByteArray() : received.mid(from, etx < from ? -1 : etx - from);
            QByteArray &buffer = ZMDState == ZmdStep::ChainedProfile ? ZMDBuff : KMObuff;
            buffer += block;
            if (FActualDate < FDateTo) {
                statusLine(ZMDState == ZmdStep::ChainedProfile
                               ? QStringLiteral("Doczytuję odbieram i inkrementuję")
                               : QStringLiteral("Odbieram i inkrementuje"),
                           tag);
                FActualDate = FActualDate.addDays(1);
                next = ms_GetZMDBlock;
            } else {
                Timer = platform::tickCount();
                ClearAnswerFlags();
                finishZMDProfile();
                return;
            }
            Timer = platform::tickCount();
            ClearAnswerFlags();
        }
    }
    toDelay(next, timeouts::kAnswerPause);
}

} // namespace meter
