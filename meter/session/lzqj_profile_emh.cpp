// EMH meters: LZQJ day blocks asked by date after the memory bounds, and the ring of 3360
// records of LZQM and LZQJ(s) read record by record while the meter's clock is watched.
#include "meter/lzqj.h"
#include "meter/session/session.h"

#include "meter/iec_frames.h"
#include "meter/lzqj_errors.h"
#include "meter/profile/value_parsers.h"

namespace meter {

using namespace profile;

namespace {

// Before a record of an LZQM meter whose clock is near a period boundary: these NUL characters,
// this pause times the seconds to the boundary (and one) between two of them.
constexpr int kBoundaryNuls = 5;
// Five NULs leave four gaps, and 4 x 250 ms makes 1000 ms for each second to wait: for 3 seconds
// the pause is 750 ms and the gaps add up to 3000 ms.
constexpr qint64 kBoundaryNulPause = 250;

Stamp pcNow()
{
    return stampOf(platform::now());
}

// The answer from "P.P" up to, not including, ETX; empty when there is no day block.
QByteArray lzqjBlock(const QByteArray &received)
{
    const qsizetype from = received.indexOf("P.P");
    if (from < 0)
        return {};
    const qsizetype etx = received.indexOf(ETX, from);
    return received.mid(from, etx < 0 ? -1 : etx - from);
}

} // namespace

// Opens both EMH readouts: LZQJ asks five registers, LZQM three. The wait step sets a Got flag as
// the answers come in and asks for no profile data until the flags cleared here are set again.
void EmhProfile::stSendQuestionLZQM()
{
    beginProfilePlan();
    Plan.GotDT = Plan.GotDT2 = Plan.GotCzu = false;
    CycleState = CycleStep::Opening;
    m_pairing.setOrderedRecords(false);
    FCommandList.clear();
    FCommandList.append(hasTrait(families::LzqjProfile) ? "R1_lp()" : "R1_REG04()");
    // The date is queued ahead of the time because the time answer is added to Plan.ActDate to
    // make Plan.ActTime.
    FCommandList.append("R1_REG03()");
    FCommandList.append("R1_REG02()");
    if (hasTrait(families::LzqjProfile)) {
        Plan.GotDB = Plan.GotUB = false;
        FCommandList.append("R29001(980101980101)");
        FCommandList.append("R29001(500101500101)");
        SendTimeOut = 495;
    }
    // The scale of the progress display. For LZQJ a count back needs one day block after the five
    // opening answers, hence 6. A range starts a day early: from the 1st to the 10th, 9 + 7 = 16
    // covers five answers and eleven blocks.
    Plan.MaxCycles = Plan.CyclesBack != 0 ? 6 : int(Plan.DateFrom.daysTo(Plan.DateTo)) + 7;
    KMObuff.clear();
    toIdle(QStringLiteral("IdleStart 12"));
}

// Takes one opening answer per pass and keeps its parts in Plan until all five are there. Then it
// lays out the window and hands over to stGetLZQJBlock, which alternates with stWaitForDobowyLZQJ
// for the day blocks. An unreadable answer ends the readout at once.
void EmhProfile::stWaitForAcceptQuestionLZQJ()
{
    const QString tag = stateTag();
    if (commandAnswerTimedOut(tag))
        return;
    QByteArray received, answer;
    const Intake intake = profileIntake(tag, 46, &received, &answer);
    if (intake == Intake::Bad)
        return;
    if (intake == Intake::Good && CycleState == CycleStep::Opening) {
        bool unreadable = false;
        if (answer.contains("29.")) {
            const auto d = DecodeDateDMY(answer);
            unreadable = !d;
            Plan.GotDT = d.has_value();
            Plan.ActDate = d.value_or(QDate());
            ZMDDATE = answer;
            reportProgress(2, Plan.MaxCycles);
        }
        if (answer.contains("28.")) {
            const auto t = DecodeTimeHMS(answer);
            unreadable = unreadable || !t || !Plan.ActDate.isValid();
            Plan.GotDT2 = t.has_value();
            Plan.ActTime = stampOf(Plan.ActDate) + t.value_or(0);
            Plan.DiffTime = pcNow() - Plan.ActTime;
            ZMDTIME = answer;
            reportProgress(3, Plan.MaxCycles);
        }
        if (LastCommand.contains("R1_lp()")) {
            Plan.GotCzu = true;
            Plan.Czu = DecodeCzuDigit(answer);
            statusLine(QStringLiteral("CZU: %1").arg(Plan.Czu), tag);
            reportProgress(1, Plan.MaxCycles);
        }
        const bool lower = LastCommand.contains("R29001(980101980101)");
        if (lower || LastCommand.contains("R29001(500101500101)")) {
            const auto bound = DecodeTimeDate(answer);
            unreadable = unreadable || !bound;
            (lower ? Plan.GotDB : Plan.GotUB) = bound.has_value();
            (lower ? Plan.MemStart : Plan.MemEnd) = bound.value_or(0);
            if (!lower && Plan.CyclesBack != 0 && bound)
                Plan.DateTo = dateOf(*bound);
            statusLine(QStringLiteral("PPHeader:%1").arg(QString::fromLatin1(answer)), tag);
            reportProgress(lower ? 4 : 5, Plan.MaxCycles);
        }
        if (unreadable) {
            statusLine(QStringLiteral("Nieczytelna odpowiedź: %1").arg(QString::fromLatin1(answer)), tag);
            endWithError(leNoProfileData, tag);
        } else if (Plan.GotDT && Plan.GotDT2 && Plan.GotCzu && Plan.GotDB && Plan.GotUB) {
            Plan.IleCykli = 0;
            Plan.LastCycle = RoundToPeriod(Plan.Czu, Plan.ActTime);
            Plan.NextCycle = Plan.LastCycle + Plan.periodSeconds();
            // A range starts one day before DateFrom. Both count-back cases end after a single
            // block: with CyclesBack 1 the wait step stops whatever the date, otherwise the first
            // day asked is already DateTo.
            if (Plan.CyclesBack == 0)
                Plan.FActualDate = Plan.DateFrom.addDays(-1);
            else if (Plan.CyclesBack == 1)
                Plan.FActualDate = dateOf(Plan.MemEnd).addDays(5000);
            else
                Plan.FActualDate = Plan.DateTo;
            if (Plan.NoProfile || !InitProfileWindow4228(Plan)) {
                endWithError(leNoProfileData, tag);
            } else {
                CycleState = CycleStep::LzqjDays;
                FWatchDogInterval = 5000;
                MachineState = ms_GetLZQJBlock;
            }
        } else {
            toIdle(QStringLiteral("IdleStart 37"));
        }
        Timer = platform::tickCount();
        ClearAnswerFlags();
    }
    resumeIn(timeouts::kAnswerPause);
}

void EmhProfile::stGetLZQJBlock()
{
    FCommandList.clear();
    const QByteArray d = yymmdd(Plan.FActualDate);
    // One day per request, its date written twice: 5 March 2024 gives R29040(240305240305).
    FCommandList.append("R29040(" + d + d + ")");
    toIdle(QStringLiteral("IdleStart 38"));
}

void EmhProfile::stWaitForDobowyLZQJ()
{
    const QString tag = stateTag();
    if (GotNAK) {
        // A refusal counts as no answer.
        GotNAK = false;
        // Moves Timer back by one more than the interval, 5001 for 5000, so that the check below
        // finds the wait already over.
        Timer = platform::tickCount() - qint64(FWatchDogInterval) - 1;
    }
    if (commandAnswerTimedOut(tag))
        return;
    QByteArray received, answer;
    const Intake intake = profileIntake(tag, 38, &received, &answer);
    if (intake == Intake::Bad)
        return;
    if (intake == Intake::Good) {
        ++Plan.IleCykli;
        reportProgress(Plan.IleCykli + 5, Plan.MaxCycles);
        // Empty for a day without a block; the day then adds nothing and the readout moves on.
        const QByteArray block = lzqjBlock(received);
        // The days run up to DateTo: a day past it (a range given backwards) ends the readout too.
        if (Plan.FActualDate < Plan.DateTo && Plan.CyclesBack != 1) {
            KMObuff += block;
            statusLine(QStringLiteral("Odbieram i inkrementuje"), tag);
            Plan.FActualDate = Plan.FActualDate.addDays(1);
            MachineState = ms_GetLZQJBlock;
        } else {
            KMObuff += block;
            applyLinkKeepingRule();
            if (KMObuff.isEmpty()) {
                endWithError(leNoProfileData, tag); // not one day of the range had data
            } else {
                deliverProfile(ZMDTIME + ZMDDATE + KMObuff);
                MachineState = ms_Disconnect;
            }
        }
        Timer = platform::tickCount();
        ClearAnswerFlags();
    }
    resumeIn(timeouts::kAnswerPause);
}

// One wait step serves the whole LZQM readout, and CycleState says what is awaited. After Opening
// the path for each record is: estimate the clock; near a boundary ask the meter through
// stCheckTimeLZQM; request the record in stGetLZQMBlock; take it here; then estimate again.
void EmhProfile::stWaitForAcceptQuestionLZQM()
{
    const QString tag = stateTag();
    QByteArray received, answer;
    Intake intake = Intake::None;
    // The estimate works from the PC's clock alone: no question is outstanding, so there is
    // nothing to time out or to take in.
    if (CycleState != CycleStep::LzqmEstimateClock) {
        if (commandAnswerTimedOut(tag))
            return;
        intake = profileIntake(tag, 46, &received, &answer);
        if (intake == Intake::Bad)
            return;
        if (intake == Intake::None) {
            resumeIn(timeouts::kAnswerPause);
            return;
        }
    }
    bool unreadable = false;
    if (CycleState == CycleStep::Opening) {
        if (answer.contains("29.")) {
            const auto d = DecodeDateDMY(answer);
            unreadable = !d;
            Plan.GotDT = d.has_value();
            Plan.ActDate = d.value_or(QDate());
        }
        if (answer.contains("28.")) {
            const auto t = DecodeTimeHMS(answer);
            unreadable = unreadable || !t;
            Plan.GotDT2 = t.has_value();
            Plan.ActTime = stampOf(Plan.ActDate) + t.value_or(0);
            // PC time minus meter time, so that pcNow() - DiffTime later gives the meter's clock
            // unasked: with the PC 10 seconds ahead, 12:14:50 here means 12:14:40 there.
            Plan.DiffTime = pcNow() - Plan.ActTime;
        }
        if (answer.contains("0.43")) {
            const auto czu = DecodeIntValue(answer);
            unreadable = unreadable || !czu || !validPeriod(*czu);
            Plan.GotCzu = czu.has_value();
            // The 15 only fills the field: a missing value is also unreadable, and lzqmAnswerTaken
            // then ends the readout.
            Plan.Czu = czu.value_or(15);
            statusLine(QStringLiteral("CZU: %1").arg(Plan.Czu), tag);
        }
        if (Plan.GotDT && Plan.GotDT2 && Plan.GotCzu && !unreadable) {
            Plan.LastCycle = RoundToPeriod(Plan.Czu, Plan.ActTime);
            Plan.NextCycle = Plan.LastCycle + Plan.periodSeconds();
            if (!InitProfileWindow3360(Plan))
                Plan.NoProfile = true;
            KMObuff.clear();
        }
    } else if (CycleState == CycleStep::LzqmEstimateClock) {
        // The PC's estimate of the meter's clock: a record may be stored any moment.
        CycleState = pcNow() - Plan.DiffTime + 5 > Plan.NextCycle ? CycleStep::LzqmEstimateClock
                                                                  : CycleStep::LzqmClockClear;
    } else if (CycleState == CycleStep::LzqmCheckClock) {
        const bool dateAsked = LastCommand == "R1_REG03()" || answer.contains("29.");
        if (answer.contains("29.")) {
            const auto d = DecodeDateDMY(answer);
            unreadable = !d;
            Plan.GotDT = d.has_value();
            if (d)
                Plan.ActDate = *d;
        }
        if (answer.contains("28.")) {
            const auto t = DecodeTimeHMS(answer);
            unreadable = unreadable || !t;
            Plan.GotDT2 = t.has_value();
            Stamp time = stampOf(Plan.ActDate) + t.value_or(0);
            // The meter passed midnight since its date was last read: the time belongs to the
            // next day, not to the morning of the day before.
            if (!dateAsked && time + 12 * kHour < Plan.ActTime) {
                // Say ActTime was 23:50 and the answer is 00:00:05. On the old date that plus 12
                // hours is still before 23:50, so date and time both move on a day. ActDate must
                // follow because the next time answer is built on it.
                Plan.ActDate = Plan.ActDate.addDays(1);
                time += kDay;
            }
            Plan.ActTime = time;
        }
        if (Plan.GotDT && Plan.GotDT2 && !unreadable) {
            if (Plan.ActTime + 5 > Plan.NextCycle) {
                // Wait out the boundary with five NUL characters spread over the seconds to it
                // (and one more), then count the records the meter stored meanwhile (one, or
                // more when its clock is further on); the rest of the step follows after that.
                const qint64 toBoundary = qMax<qint64>(0, Plan.NextCycle - Plan.ActTime + 1);
                sendSpaced(QByteArray(1, '\0'), kBoundaryNuls, toBoundary * kBoundaryNulPause,
                           [this, tag, received, answer] {
                               const qint64 passed =
                                   qMax<qint64>(0, Plan.ActTime + 5 - Plan.NextCycle) / Plan.periodSeconds() +
                                   1;
                               // With a 15-minute period, NextCycle 12:15:00 and ActTime 12:31:00,
                               // passed is 965 / 900 + 1 = 2, which leaves LastCycle at 12:30 and
                               // NextCycle at 12:45.
                               for (qint64 k = 0; k < passed; ++k) {
                                   Plan.LastCycle = Plan.NextCycle;
                                   Plan.NextCycle += Plan.periodSeconds();
                                   // The newest record keeps the number Max, so each record stored
                                   // moves the wanted one down by a number.
                                   --Plan.SI;
                                   // Number 1 is the oldest record left. A wanted one that would
                                   // fall below it is gone, so there is one fewer to read: SI 1
                                   // with 100 to go becomes SI 1 with 99.
                                   if (Plan.SI < 1) {
                                       Plan.SI = 1;
                                       --Plan.IleCykli;
                                   }
                               }
                               CycleState = CycleStep::LzqmClockClear;
                               lzqmAnswerTaken(tag, received, answer, false);
                           });
                // The callback ends this step. Going on here would handle the same answer twice
                // and ask for the record before the boundary has passed.
                return;
            }
            CycleState = CycleStep::LzqmClockClear;
        }
    } else if (CycleState == CycleStep::LzqmRecord) {
        // Keeps the first bracketed group with its brackets; an answer without a closed pair adds
        // nothing to the buffer.
        const qsizetype open = received.indexOf('(');
        const qsizetype close = open < 0 ? -1 : received.indexOf(')', open);
        if (open >= 0 && close > open)
            KMObuff += received.mid(open, close - open + 1) + "\r\n";
    }
    lzqmAnswerTaken(tag, received, answer, unreadable);
}

// Shared by the wait step and its boundary callback: picks the next state from CycleState and from
// what Plan has gathered, or ends the readout when NoProfile is set.
void EmhProfile::lzqmAnswerTaken(const QString &tag, const QByteArray &received, const QByteArray &answer,
                                 bool unreadable)
{
    if (unreadable) {
        statusLine(QStringLiteral("Nieczytelna odpowiedź: %1").arg(QString::fromLatin1(answer)), tag);
        Plan.NoProfile = true;
    }
    RecievedCounter += received.size();
    if (Plan.GotDT && Plan.GotDT2 && Plan.GotCzu)
        reportProgress(Plan.MaxCycles - Plan.IleCykli, Plan.MaxCycles);
    // Kept from the start, since the branches below change CycleState and the last test needs the
    // state the answer came in.
    const CycleStep cs = CycleState;
    // NOLINTBEGIN(bugprone-branch-clone): one branch per cycle state; states 1 and 5 go on alike
    if (Plan.NoProfile) {
        endWithError(leNoProfileData, tag);
    } else if (cs == CycleStep::Opening && Plan.GotDT && Plan.GotDT2 && Plan.GotCzu) {
        CycleState = CycleStep::LzqmEstimateClock;
    } else if (cs == CycleStep::LzqmEstimateClock) {
        // The estimate was less than 5 seconds before NextCycle, or past it, so the meter itself
        // is asked. A clear estimate skips that question and goes straight to the record.
        MachineState = ms_CheckTimeLZQM;
    } else if (cs == CycleStep::LzqmClockClear) {
        MachineState = ms_GetLZQMBlock;
    } else if (cs == CycleStep::LzqmRecord && !Plan.IndexFound) {
        CycleState = CycleStep::LzqmEstimateClock;
    } else if (cs == CycleStep::LzqmRecord) {
        deliverProfile("28.(" + formatStamp(Plan.LZQMREGDT, "hh:mm:ss") + ")\r\n29.(" +
                       formatStamp(Plan.LZQMREGDT, "dd-MM-yy") + ")\r\n0.43(" + QByteArray::number(Plan.Czu) +
                       ")\r\n" + Plan.Forg232_0 + "0.4.0.1" + KMObuff);
        applyLinkKeepingRule();
        MachineState = ms_Disconnect;
    } else {
        toIdle(QStringLiteral("IdleStart 39"));
    }
    // NOLINTEND(bugprone-branch-clone)
    if (cs != CycleStep::LzqmEstimateClock) {
        Timer = platform::tickCount();
        ClearAnswerFlags();
    }
    resumeIn(timeouts::kAnswerPause);
}

// Asks the meter for its time, and first for its date when the last known time is after 23:53:00.
// Otherwise the known date stands, and a passed midnight is put right when the time arrives.
void EmhProfile::stCheckTimeLZQM()
{
    CycleState = CycleStep::LzqmCheckClock;
    Plan.GotDT2 = false;
    FCommandList.clear();
    // Near midnight the date may change before the time is read.
    if (secondsOfDay(Plan.ActTime) > 23 * 3600 + 53 * 60) {
        Plan.GotDT = false;
        FCommandList.append("R1_REG03()");
    } else {
        Plan.GotDT = true;
    }
    FCommandList.append("R1_REG02()");
    statusLine(QStringLiteral("checktimelzqm"), stateTag());
    toIdle(QStringLiteral("IdleStart 40"));
}

void EmhProfile::stGetLZQMBlock()
{
    // IndexFound here means that the last record has been asked for; lzqmAnswerTaken then delivers
    // after its answer instead of going round again.
    Plan.IndexFound = false;
    CycleState = CycleStep::LzqmRecord;
    m_pairing.setOrderedRecords(true); // record after record, the oldest first
    const QByteArray request = "R1_REG84(" + QByteArray::number(Plan.SI) + ")";
    // With Max 3360, SI 3358, LastCycle 12:00 and 15-minute periods, the record is stamped 2 x 900
    // seconds earlier, 11:30. This must come before SI is raised below.
    FCommandList = {request};
    // The newest record (number Max) is stamped LastCycle; record SI lies Max - SI places before it.
    m_pairing.expectRecords(
        request, {Plan.LastCycle - qint64(Plan.Max - Plan.SI) * Plan.periodSeconds(), Plan.periodSeconds()});
    // SI and IleCykli move on with the request, not with the answer. Between two records SI is
    // therefore the next one to ask, and that is the number the boundary correction shifts.
    ++Plan.SI;
    --Plan.IleCykli;
    if (Plan.IleCykli < 1 || Plan.SI > Plan.Max)
        Plan.IndexFound = true;
    toIdle(QStringLiteral("IdleStart 41"));
}

} // namespace meter
