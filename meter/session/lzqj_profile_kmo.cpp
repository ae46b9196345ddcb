// The maker's meters with the older numbering: records in a ring of blocks × 3360 asked by
// block and index ("R1QI("), found by bisection, read in blocks while the meter's clock is
// watched, closed by the final questions.
#include "meter/lzqj.h"
#include "meter/meter_identity.h"
#include "meter/session/session.h"

#include "meter/iec_frames.h"
#include "meter/lzqj_errors.h"
#include "meter/profile/value_parsers.h"

namespace meter {

using namespace profile;

namespace {

// Clock checks in a row that may find the meter's clock at a period boundary before the
// readout goes on regardless (a clock that stands still never passes the boundary).
constexpr int kMaxClockChecks = 10;

} // namespace

// Opens the readout with the ring setup, the period and the clock, which kmoTakeConfiguration
// accepts in any order. The clock is queued last, so little time passes between its reading and
// the window laid from it.
void KmoProfile::stSendQuestionKMO()
{
    beginProfilePlan();
    Plan.GotDT = Plan.GotCzu = Plan.GotC4 = Plan.GotVI = false;
    CycleState = CycleStep::Opening;
    m_pairing.setOrderedRecords(false);
    FCommandList.clear();
    FCommandList.append(hasTrait(families::ProfileTariffC1) ? "R1C1()" : "R1C4()");
    FCommandList.append(IsxRU2 ? "R1C1()" : "R1C0()");
    FCommandList.append("R1T()");
    toIdle(QStringLiteral("IdleStart 24"));
    AddToDebug(QStringLiteral("ms_sendQuestionKMO"));
}

// Puts the header in front of the gathered records. It may run only once per readout, since each
// call adds a header: it is reached after the last block's answer, or from stGetKMOBlock when no
// further block can be asked.
void KmoProfile::finishKMOBlocks()
{
    const bool own = hasTrait(families::ProfileMark0401);
    KMObuff = Plan.Forg232_0 + (own ? "0.4.0.1" : "3.4.0.1") + KMObuff;
    MachineState = ms_GetFinalInfoKMO;
}

Stamp KmoProfile::kmoMeterTime(const QByteArray &received)
{
    const auto t = GetDTKMO(received);
    if (t)
        return *t;
    AddToDebug(QStringLiteral("Status: Wywaliło GETDTKMO:%1[GetDTKMO]").arg(QString::fromLatin1(received)));
    // The PC's time stands in for an unreadable clock, so the caller gets a stamp either way.
    return stampOf(platform::now());
}

// Takes one opening answer per pass. Once clock, period and C4 are in, it derives the period
// boundaries and the window. A failure is only marked in NoProfile, which kmoNextAfterAnswer turns
// into the end of the readout.
void KmoProfile::kmoTakeConfiguration(const QByteArray &received, const QByteArray &answer,
                                      const QString &tag)
{
    bool unreadable = false;
    if (answer.contains("28.") && answer.contains("29.")) {
        Plan.GotDT = true;
        Plan.ActTime = kmoMeterTime(received);
        AddToDebug(QString::fromLatin1(formatStamp(Plan.ActTime, "dd-MM-yyyy hh:mm:ss")));
    }
    const bool yut = hasTrait(families::ProfileTariffC1);
    std::optional<quint8> czu;
    bool czuAnswer = false;
    if (answer.contains("110.0") && !IsxRU2) {
        czuAnswer = true;
        czu = DecodeCzuFlags0(answer);
    } else if (answer.contains("110.1") && IsxRU2) {
        czuAnswer = true;
        czu = DecodeCzuFlags1(answer, IsxRU4);
    }
    if (czuAnswer) {
        unreadable = !czu;
        Plan.GotCzu = czu.has_value();
        Plan.Czu = czu.value_or(15);
        AddToDebug(QStringLiteral("CZU: %1").arg(Plan.Czu));
    }
    // With both the ProfileTariffC1 trait and IsxRU2, one 110.1 answer gives the period above and
    // C4 here.
    if (answer.contains(yut ? "110.1" : "110.4")) {
        const auto c4 = DecodeHexValue(answer);
        unreadable = unreadable || !c4;
        Plan.GotC4 = c4.has_value();
        Plan.C4 = c4.value_or(0);
        AddToDebug(QStringLiteral("C4: %1").arg(Plan.C4));
        ReadBlocksInput in;
        in.typek = typek;
        in.firmware = meter::GetMRVSoft(*this);
        in.C4 = Plan.C4;
        in.IsxRUWithQI = IsxRUWithQI;
        in.WithGPRS = FWithGPRS;
        in.WithRadio = FWithRadio;
        // Comes before InitProfileWindowBlocks whatever the order of the answers, as GotC4 is set
        // only in this branch.
        SetReadBlocks(Plan, in);
    }
    if (unreadable) {
        statusLine(QStringLiteral("Nieczytelna odpowiedź: %1").arg(QString::fromLatin1(answer)), tag);
        Plan.NoProfile = true;
    } else if (Plan.GotDT && Plan.GotCzu && Plan.GotC4) {
        Plan.LastCycle = RoundToPeriod(Plan.Czu, Plan.ActTime);
        Plan.NextCycle = Plan.LastCycle + Plan.periodSeconds();
        if (!InitProfileWindowBlocks(Plan))
            Plan.NoProfile = true;
        KMObuff.clear();
    }
}

// Picks the state that follows an answer, and a longer pause where one is needed. A range goes
// through the bisection until the index is found, then clock check and block in turn, then the
// final questions. NoProfile is tested first so that a failure in any state ends the readout.
TLZQJState KmoProfile::kmoNextAfterAnswer(const QString &tag, int *delay)
{
    TLZQJState next = ms_WaitForAcceptQuestionKMO;
    const CycleStep cs = CycleState;
    // NOLINTBEGIN(bugprone-branch-clone): one branch per cycle state; some states go on alike
    if (Plan.NoProfile) {
        endWithError(leNoProfileData, tag);
        next = ms_Disconnect;
    } else if (cs == CycleStep::Opening && Plan.GotDT && Plan.GotCzu && Plan.GotC4) {
        next = ms_SearchIndexKMO;
    } else if (cs == CycleStep::KmoSearchIndex && !Plan.IndexFound) {
        next = ms_SearchIndexKMO;
    } else if (cs == CycleStep::KmoIndexFound || (cs == CycleStep::KmoCheckClock && Plan.GoFurther)) {
        next = ms_CheckTimeKMO;
    } else if (cs == CycleStep::KmoCheckClock) {
        // The clock was found at the boundary, so it is asked again, after a pause of 1000 instead
        // of the usual 10.
        next = ms_CheckTimeKMO;
        *delay = 1000;
    } else if (cs == CycleStep::KmoClockChecked && Plan.GoFurther) {
        next = ms_GetKMOBlock;
    } else if (cs == CycleStep::KmoClockChecked) {
        // The clock has passed NextCycle, so the ring has taken new records and the numbers must
        // be shifted before the next block.
        next = ms_RecalcIndex;
        *delay = 1500;
    } else if (cs == CycleStep::KmoBlock && !Plan.IndexFound) {
        next = ms_CheckTimeKMO;
    } else if (cs == CycleStep::KmoBlock) {
        finishKMOBlocks();
        // Has to match the state finishKMOBlocks sets, since this value is the one the caller
        // passes to toDelay.
        next = ms_GetFinalInfoKMO;
    } else if (cs == CycleStep::KmoFinalInfo && Plan.GotDT && Plan.GotCzu &&
               (Plan.GotVI || !Plan.MustGetVI)) {
        deliverProfile(KMObuff);
        applyLinkKeepingRule();
        next = ms_Disconnect;
    } else {
        IdleStart = platform::tickCount();
        AddToDebug(QStringLiteral("IdleStart 42"));
        next = ms_Idle;
    }
    // NOLINTEND(bugprone-branch-clone)
    return next;
}

void KmoProfile::stWaitForAcceptQuestionKMO()
{
    const QString tag = stateTag();
    if (commandAnswerTimedOut(tag, Heard::Nothing, QString(), true))
        return;
    TLZQJState next = ms_WaitForAcceptQuestionKMO;
    int delay = 10;
    QByteArray received, answer;
    const Intake intake = profileIntake(tag, 45, &received, &answer);
    if (intake == Intake::Bad)
        return;
    if (intake == Intake::Good) {
        AddToDebug(QStringLiteral("CycleState = %1").arg(int(CycleState)));
        switch (CycleState) {
        case CycleStep::Opening: kmoTakeConfiguration(received, answer, tag); break;
        case CycleStep::KmoSearchIndex:
            SearchProfileIndex(Plan, answer);
            if (Plan.IndexFound)
                CycleState = CycleStep::KmoIndexFound;
            break;
        case CycleStep::KmoCheckClock: {
            Plan.ActTime = kmoMeterTime(received);
            AddToDebug(QStringLiteral("AT: %1 NC: %2")
                           .arg(QString::fromLatin1(formatStamp(Plan.ActTime, "hh:mm:ss")),
                                QString::fromLatin1(formatStamp(Plan.NextCycle, "hh:mm:ss"))));
            // With NextCycle 12:15:00 this holds from 12:14:56 to 12:15:00. ClockChecks rises only
            // inside that span, so ten checks in a row repeat the question and the eleventh goes
            // on.
            if (Plan.NextCycle - 5 < Plan.ActTime && Plan.ActTime < Plan.NextCycle + 1 &&
                ++Plan.ClockChecks <= kMaxClockChecks) {
                AddToDebug(QStringLiteral("Inside AT: %1 NC: %2")
                               .arg(QString::fromLatin1(formatStamp(Plan.ActTime, "hh:mm:ss")),
                                    QString::fromLatin1(formatStamp(Plan.NextCycle, "hh:mm:ss"))));
                Plan.GoFurther = false;
            } else {
                if (Plan.ClockChecks > kMaxClockChecks)
                    statusLine(QStringLiteral("Zegar licznika stoi"), tag);
                Plan.ClockChecks = 0;
                Plan.ClockChecked = true;
                Plan.GoFurther = Plan.NextCycle >= Plan.ActTime;
                CycleState = CycleStep::KmoClockChecked;
            }
            break;
        }
        case CycleStep::KmoBlock: {
            const QByteArray rest = takeForg232(Plan, received);
            const qsizetype open = rest.indexOf('(');
            // The closing bracket is looked for together with ETX, so that one ending an earlier
            // record is not taken for the end; the form with "!" is tried first.
            qsizetype end = rest.indexOf(QByteArray(")\r\n!\r\n") + ETX);
            if (end < 0)
                end = rest.indexOf(QByteArray(")\r\n") + ETX);
            if (open >= 0 && end >= open)
                KMObuff += FilterProfileLines(Plan, rest.mid(open, end + 1 - open) + "\r\n");
            break;
        }
        case CycleStep::KmoFinalInfo:
            // Each answer goes in front, so the text ends up in the reverse order of asking:
            // clock, period, the R1VI() answer if asked, then the records.
            KMObuff = answer + KMObuff;
            if (answer.contains("28.") && answer.contains("29."))
                Plan.GotDT = true;
            if ((answer.contains("110.0") && !IsxRU2) || (answer.contains("110.1") && IsxRU2))
                Plan.GotCzu = true;
            if (answer.contains("27."))
                Plan.GotVI = true;
            break;
        default: break;
        }
        RecievedCounter += received.size();
        reportProgress(Plan.MaxCycles - Plan.IleCykli, Plan.MaxCycles);
        next = kmoNextAfterAnswer(tag, &delay);
        Timer = platform::tickCount();
        ClearAnswerFlags();
    }
    toDelay(next, delay);
}

// For a range, asks one question of the bisection per call, and SearchProfileIndex works on Plan
// between the calls. A count back needs no search, as its records are the last ones in the ring.
void KmoProfile::stSearchIndexKMO()
{
    if (Plan.CyclesBack != 0) {
        // With Max 3359 and CyclesBack 96, SI is 3264, and 3264 to 3359 are 96 records. 4000
        // periods would give -640, which is cut to the whole ring below.
        Plan.SI = Plan.Max - Plan.CyclesBack + 1;
        if (Plan.SI < 0) {
            // More periods than the ring holds: the whole ring.
            Plan.IleCykli = Plan.MaxCycles = Plan.Max + 1;
            Plan.SI = 0;
        }
        Plan.UB = Plan.Max;
        Plan.DB = Plan.SI;
        CycleState = CycleStep::KmoClockChecked;
        Plan.IndexFound = true;
        MachineState = ms_GetKMOBlock;
        return;
    }
    Plan.IndexFound = false;
    CycleState = CycleStep::KmoSearchIndex;
    m_pairing.setOrderedRecords(false); // the search asks records in any order
    const QByteArray question = MakeProfileQuestion(Plan, Plan.SI);
    if (question.isEmpty()) {
        Plan.NoProfile = true;
        endWithError(leNoProfileData, stateTag());
        return;
    }
    FCommandList = {question};
    toIdle(QStringLiteral("IdleStart 43"));
}

void KmoProfile::stCheckTimeKMO()
{
    CycleState = CycleStep::KmoCheckClock;
    FCommandList = {"R1T()"};
    toIdle(QStringLiteral("IdleStart 44"));
}

void KmoProfile::stRecalcIndex()
{
    AddToDebug(QStringLiteral("DELAY PRZEINDEKSOWANIE [ms_RecalcIndex]"));
    // One record per period the meter's clock has passed since NextCycle.
    const qint64 passed = qMax<qint64>(0, Plan.ActTime - Plan.NextCycle) / Plan.periodSeconds() + 1;
    // With NextCycle 12:15, a clock of 12:31 and 15-minute periods, passed is 960 / 900 + 1 = 2:
    // LastCycle becomes 12:30 and NextCycle 12:45.
    Plan.LastCycle = Plan.NextCycle + (passed - 1) * Plan.periodSeconds();
    Plan.NextCycle = Plan.LastCycle + Plan.periodSeconds();
    // The newest record keeps the number Max, so the older ones slide down by as many places as
    // were stored.
    Plan.SI -= int(passed);
    if (Plan.SI < 0) {
        // Records that slid below 0 are gone from the ring: SI -2 with 50 left becomes SI 0 with
        // 48.
        Plan.IleCykli += Plan.SI;
        Plan.SI = 0;
    }
    MachineState = ms_GetKMOBlock;
    IdleStart = platform::tickCount();
}

// Asks for the next block and counts it off at once. IndexFound then tells kmoNextAfterAnswer
// whether this was the last block or the clock is to be checked and another one asked.
void KmoProfile::stGetKMOBlock()
{
    Plan.IndexFound = false;
    CycleState = CycleStep::KmoBlock;
    m_pairing.setOrderedRecords(true); // blocks from the oldest on
    FCommandList.clear();
    int block = 0, index = 0;
    SplitRecordNumber(Plan, Plan.SI, &block, &index);
    AddToDebug(QStringLiteral("4:  BLOK = %1 INDEX %2").arg(block).arg(index));
    int n = 0;
    const QByteArray request = MakeBlockQuestion(Plan, &n);
    if (request.isEmpty()) {
        // Nothing left that can be asked: the records read so far are the readout.
        Plan.IndexFound = true;
        finishKMOBlocks();
        return;
    }
    Plan.UB = n;
    FCommandList = {request};
    if (Plan.ClockChecked) {
        // The clock was read just before: the newest record is stamped LastCycle, and the block's
        // last record lies Max - (SI + n - 1) places before it.
        const int last = Plan.SI + n - 1;
        // With Max 3359, SI 3340 and n 10, the last record is 3349, ten places before the newest:
        // LastCycle 12:00 and 15-minute periods give 09:30.
        m_pairing.expectRecords(
            request, {Plan.LastCycle - qint64(Plan.Max - last) * Plan.periodSeconds(), Plan.periodSeconds()});
    }
    // One clock reading serves one block; without a new check the next block gets no expected
    // stamps.
    Plan.ClockChecked = false;
    Plan.SI += n;
    Plan.IleCykli -= n;
    if (Plan.IleCykli < 1 || Plan.SI > Plan.Max)
        Plan.IndexFound = true;
    toIdle(QStringLiteral("IdleStart 45"));
}

void KmoProfile::stGetFinalInfoKMO()
{
    // The opening left flags set; without this reset the first final answer would end the readout
    // before the others came.
    Plan.GotDT = Plan.GotCzu = Plan.GotVI = false;
    CycleState = CycleStep::KmoFinalInfo;
    FCommandList.clear();
    if (Plan.MustGetVI)
        FCommandList.append("R1VI()");
    FCommandList.append(IsxRU2 ? "R1C1()" : "R1C0()");
    FCommandList.append("R1T()");
    toIdle(QStringLiteral("IdleStart 46"));
}

} // namespace meter
