// The maker's OBIS meters: the load profile P.01 and the quality profile P.02 day by day (or
// the newest periods) closed by the final information, the user tables and the service table,
// and the legal profile.
#include "meter/lzqj.h"
#include "meter/session/session.h"

#include "meter/iec_frames.h"
#include "meter/lzqj_errors.h"
#include "meter/meter_kinds.h"
#include "meter/profile/value_parsers.h"

namespace meter {

using namespace profile;

namespace {

// A profile block of the received text: from "P.01(" (or "P.02(") to the ")" that begins the
// first ending found, followed by CR LF; CR LF alone when there is no such block.
QByteArray vdewBlock(const QByteArray &received, const char *code)
{
    // Only the first occurrence of the code counts, and anything received before it is dropped. A
    // caller therefore gets either a block that starts with the code or the bare CR LF that stands
    // for no data.
    const qsizetype from = received.indexOf(code);
    if (from < 0)
        return "\r\n";
    const QByteArray rest = received.mid(from);
    // The endings are tried in this order, not by their place in the text. The cut keeps the ")"
    // but drops the "!" and ETX, so that blocks of several days can be joined: "P.01(5)", CR LF,
    // "!", CR LF, ETX becomes "P.01(5)" and CR LF.
    for (const QByteArray &ending :
         {QByteArray(")!\r\n\x03"), QByteArray(")\r\n!\r\n\x03"), QByteArray(")\r\n\x03")}) {
        const qsizetype at = rest.indexOf(ending);
        if (at >= 0)
            return rest.left(at + 1) + "\r\n";
    }
    // A block that begins but has none of the three endings is treated like a missing one, so a
    // cut-off answer adds no partial data.
    return "\r\n";
}

// An answer put in front of the collected text stands on its own lines.
QByteArray asLines(const QByteArray &answer)
{
    // The condition covers both tests: text that already ends in CR LF, and empty text, come back
    // unchanged. An empty answer thus adds no blank line.
    return answer.endsWith("\r\n") || answer.isEmpty() ? answer : answer + "\r\n";
}

// A question the meter refuses (NAK) is asked again at once up to this count of tries; refused
// as often as that, a day of the profile has no data.
constexpr int kObisRefusals = 3;

QByteArray showStamp(Stamp t)
{
    return formatStamp(t, "hh:mm:ss dd-MM-yyyy");
}

} // namespace

// Starts the readout by queueing the clock and period questions. Their answers reach obisTakeClock
// as long as CycleState is Opening, and obisNextAfterAnswer begins the profile once both GotDT and
// GotCzu are set, so both must start out false.
void ObisProfile::stSendQuestionOBIS()
{
    beginProfilePlan();
    Plan.GotDT = Plan.GotCzu = false;
    CycleState = CycleStep::Opening;
    Plan.IleCykli = 0;
    FCommandList.clear();
    if (hasTrait(families::ProfileTimeFirst))
        FCommandList.append("R1TP(0)");
    // Meters read in daily cycles are not asked for a period: obisTakeClock gives them 15 as soon
    // as the clock answer comes.
    if (!profileInDailyCycles()) {
        if (hasTrait(families::ProfileC92)) {
            FCommandList.append("R1C92()");
        } else {
            FCommandList.append("R1C0()");
            if (FHasQualityProfile)
                FCommandList.append("R1C3()");
        }
    }
    FCommandList.append("R1T()");
    // The readout counts as empty until obisTakeDay finds a real block; obisTakeFinalInfo later
    // turns this flag into the final verdict.
    Plan.NoOBISProfile = true;
    toIdle(QStringLiteral("IdleStart 28"));
}

// Chooses the state after a day that the meter refused, where obisTakeDay does the same for a day
// that was answered. Load days come first, then the quality days if ReadP02 is set, then the final
// information.
TLZQJState ObisProfile::obisDayDone(bool quality)
{
    // With CyclesBack set, one question covers the newest periods, so there are no further days to
    // step through.
    const bool atEnd = Plan.CyclesBack != 0 || actualDateAtEnd();
    if (quality) {
        if (atEnd) {
            CycleState = CycleStep::ObisFinalDue;
            return ms_GetFinalInfoOBIS;
        }
        advanceActualDate();
        return ms_GetMRVOBISQualityBlock;
    }
    if (!atEnd) {
        advanceActualDate();
        return ms_GetMRVOBISBlock;
    }
    if (ReadP02) {
        // InitDailyCycles must stand on the left of the "or": with the operands swapped it would
        // be skipped whenever NoOBISProfile is already true, and the second pass would start
        // without its plan being set up.
        Plan.NoOBISProfile = InitDailyCycles(Plan, profileInDailyCycles()) || Plan.NoOBISProfile;
        return ms_GetMRVOBISQualityBlock;
    }
    CycleState = CycleStep::ObisFinalDue;
    return ms_GetFinalInfoOBIS;
}

// Called once for each opening answer. The tests are independent because one answer may hold
// several registers, and what was found stays in Plan until clock and period are both known.
bool ObisProfile::obisTakeClock(const QByteArray &answer, const QString &tag)
{
    bool unreadable = false;
    if (answer.contains("0.9.1") && answer.contains("0.9.2")) {
        const auto t = DecodeOBISDateTime(answer);
        unreadable = !t;
        if (t) {
            Plan.GotDT = true;
            Plan.ActTime = *t;
            AddToDebug(QString::fromLatin1(formatStamp(*t, "dd-MM-yyyy hh:mm:ss")));
        }
        if (profileInDailyCycles()) {
            Plan.GotCzu = true;
            Plan.Czu = 15;
        }
    }
    auto czuLine = [&] { statusLine(QStringLiteral("CZU: %1").arg(Plan.Czu), tag); };
    if (answer.contains("C.51.2")) {
        Plan.GotCzu = true;
        Plan.Czu = DecodeCzuValue(answer);
        czuLine();
        // With a quality profile the load period alone is not enough: GotCzu is taken back so that
        // the readout waits for the 133.0.3 answer, which sets CzuQuality.
        if (FHasQualityProfile)
            Plan.GotCzu = false;
    }
    if (answer.contains("133.0.0")) {
        const auto czu = DecodeCzuFlags(answer);
        unreadable = unreadable || !czu;
        Plan.GotCzu = czu.has_value();
        Plan.Czu = czu.value_or(15);
        czuLine();
        if (FHasQualityProfile)
            Plan.GotCzu = false;
    }
    if (answer.contains("133.0.3")) {
        const auto czu = DecodeCzuMask(answer);
        // An earlier failure in the same answer is kept. The fallback of 15 only fills the field,
        // since an unreadable answer makes the caller set NoProfile.
        unreadable = unreadable || !czu;
        Plan.GotCzu = czu.has_value();
        Plan.CzuQuality = czu.value_or(15);
        statusLine(QStringLiteral("CZUQuality: %1").arg(Plan.CzuQuality), tag);
    }
    // The cycle bounds need both the time and the period, so they are worked out only when the
    // second of the two arrives. The collected text is emptied here, before the first profile
    // block is added.
    if (Plan.GotDT && Plan.GotCzu) {
        Plan.LastCycle = RoundToPeriod(Plan.Czu, Plan.ActTime);
        Plan.NextCycle = Plan.LastCycle + Plan.periodSeconds();
        SetMaxCycles(Plan, Plan.Czu, profileInDailyCycles());
        KMObuff.clear();
    }
    return unreadable;
}

void ObisProfile::obisTakeDay(const QByteArray &received)
{
    const bool quality = CycleState == CycleStep::ObisQualityDay;
    const QByteArray block = vdewBlock(received, quality ? "P.02(" : "P.01(");
    // Only a real profile block counts as data; an empty answer is no data for the day.
    if (block != "\r\n")
        Plan.NoOBISProfile = false;
    // An answered day counts as progress even when it holds no data, just as a refused day does in
    // stWaitForAcceptQuestionOBIS.
    ++Plan.IleCykli;
    // An empty load day adds nothing to the text, while an empty quality day still adds its CR LF.
    if (quality || !block.trimmed().isEmpty())
        KMObuff += block;
    // A YUT 208 gets its whole range in one question (see obisDayQuestion), so its first answer
    // already ends the pass.
    const bool atEnd = IsYUT208 || Plan.CyclesBack != 0 || actualDateAtEnd();
    if (!quality) {
        if (atEnd) {
            if (ReadP02) {
                Plan.NoOBISProfile = InitDailyCycles(Plan, profileInDailyCycles()) || Plan.NoOBISProfile;
                CycleState = CycleStep::ObisQualityDay;
            } else {
                CycleState = CycleStep::ObisFinalDue;
            }
        } else {
            advanceActualDate();
        }
    } else if (atEnd) {
        CycleState = CycleStep::ObisFinalDue;
    } else {
        advanceActualDate();
    }
    // The waiting state does not treat ERR03 from a YUT 208 as an empty day. It is handled here
    // instead: NoProfile makes obisNextAfterAnswer end the readout with leNoProfileData.
    if (GotERR03 && IsYUT208)
        Plan.NoProfile = true;
}

void ObisProfile::obisTakeFinalInfo(const QByteArray &answer)
{
    // Each answer goes in front of the text, so the order is reversed: if R1L() is answered before
    // R1T(), the R1T() answer stands above it, and both stand above the profile blocks.
    KMObuff = asLines(answer) + KMObuff;
    ++Plan.IleCykli;
    if (answer.contains("0.9.1") && answer.contains("0.9.2"))
        Plan.GotDT = true;
    if (answer.contains("133.0.0") || answer.contains("C.51.2"))
        Plan.GotCzu = !FHasQualityProfile;
    if (answer.contains("133.0.3"))
        Plan.GotCzu = true;
    if (answer.contains("0.6.0") && answer.contains("0.6.128"))
        Plan.GotVI = true;
    if (answer.contains("C.1.0"))
        GotVDEWNumber = true;
    // In daily cycles stGetFinalInfoOBIS asks neither for the period nor R1VI(), so these flags
    // are set here; otherwise the delivery condition would never be met.
    if (profileInDailyCycles())
        Plan.GotVI = Plan.GotCzu = true;
    // When no day brought a block, the first final answer already ends the readout with an error,
    // and nothing is delivered.
    Plan.NoProfile = Plan.NoOBISProfile;
}

// The order of the tests matters: NoProfile overrides every step. When no test applies, as when
// the clock is known but the period is not, the session goes back to idle with the rest of the
// questions still to be answered.
TLZQJState ObisProfile::obisNextAfterAnswer(const QString &tag)
{
    if (Plan.NoProfile) {
        endWithError(leNoProfileData, tag);
        return ms_Disconnect;
    }
    if (CycleState == CycleStep::Opening && Plan.GotDT && Plan.GotCzu) {
        if (ReadP01)
            return ms_GetMRVOBISBlock;
        if (ReadP02) {
            // No load pass came before, so there is no earlier result to keep and the flag is
            // simply replaced, unlike in obisTakeDay.
            Plan.NoOBISProfile = InitDailyCycles(Plan, profileInDailyCycles());
            return ms_GetMRVOBISQualityBlock;
        }
        CycleState = CycleStep::ObisFinalDue;
        return ms_GetFinalInfoOBIS;
    }
    if (CycleState == CycleStep::ObisLoadDay)
        return ms_GetMRVOBISBlock;
    if (CycleState == CycleStep::ObisQualityDay)
        return ms_GetMRVOBISQualityBlock;
    if (CycleState == CycleStep::ObisFinalDue)
        return ms_GetFinalInfoOBIS;
    if (CycleState == CycleStep::ObisFinalInfo && Plan.GotDT && Plan.GotCzu && Plan.GotVI && GotVDEWNumber) {
        deliverProfile(KMObuff);
        applyLinkKeepingRule();
        return ms_Disconnect;
    }
    IdleStart = platform::tickCount();
    AddToDebug(QStringLiteral("IdleStart 33"));
    return ms_Idle;
}

void ObisProfile::stWaitForAcceptQuestionOBIS()
{
    const QString tag = stateTag();
    if (commandAnswerTimedOut(tag, Heard::Nothing, QStringLiteral("leNoReponse")))
        return;
    TLZQJState next = ms_WaitForAcceptQuestionOBIS;
    // A third refusal, or ERR03 from a meter other than a YUT 208, closes only the current day and
    // the readout goes on. Outside the day steps this branch changes nothing.
    if ((GotNAK && CommandCounter == kObisRefusals) || (GotERR03 && !IsYUT208)) {
        if (CycleState == CycleStep::ObisLoadDay || CycleState == CycleStep::ObisQualityDay) {
            // The meter has nothing for this day.
            ++Plan.IleCykli;
            statusLine(QStringLiteral("Brak danych z doby"), tag);
            ClearAnswerFlags();
            next = obisDayDone(CycleState == CycleStep::ObisQualityDay);
            reportProgress(Plan.IleCykli, Plan.MaxCycles);
        }
    }
    if (GotNAK && CommandCounter < kObisRefusals) {
        // A refused question is asked again at once; refused as often as that, a day has no data.
        const AnswerWait refused{
            .timeout = qint64(FWatchDogInterval), .limit = kObisRefusals, .askAgain = [&] {
                GotNAK = false;
                sendCommandText(LastCommand);
                statusLine(QStringLiteral("Ponowienie: %1").arg(QString::fromLatin1(LastCommand)), tag);
            }};
        awaitAnswer(Heard::AskAgain, refused, CommandCounter);
    }
    QByteArray received, answer;
    const Intake intake = profileIntake(tag, 46, &received, &answer);
    if (intake == Intake::Bad)
        return;
    if (intake == Intake::Good) {
        // Only the opening answers can be reported as unreadable. NoProfile has to be set before
        // obisNextAfterAnswer is called, as that is where the readout is ended.
        bool unreadable = false;
        switch (CycleState) {
        case CycleStep::Opening: unreadable = obisTakeClock(answer, tag); break;
        case CycleStep::ObisLoadDay:
        case CycleStep::ObisQualityDay: obisTakeDay(received); break;
        case CycleStep::ObisFinalInfo: obisTakeFinalInfo(answer); break;
        default: break;
        }
        if (unreadable) {
            statusLine(QStringLiteral("Nieczytelna odpowiedź: %1").arg(QString::fromLatin1(answer)), tag);
            Plan.NoProfile = true;
        }
        reportProgress(Plan.IleCykli, Plan.MaxCycles);
        next = obisNextAfterAnswer(tag);
        Timer = platform::tickCount();
        ClearAnswerFlags();
    }
    // If a step above has already moved MachineState, that state stands. Otherwise next applies,
    // which is this same waiting state while no full answer has come.
    if (MachineState == ms_WaitForAcceptQuestionOBIS)
        toDelay(next, timeouts::kAnswerPause);
}

// The question for the profile of the day (or its quarter over the radio link) being read, or
// of the whole range for a YUT 208: from its start to a minute before its end, in winter time.
QByteArray ObisProfile::obisDayQuestion(const QByteArray &code) const
{
    Stamp from, to;
    if (IsYUT208) {
        from = stampOf(Plan.DateFrom);
        to = stampOf(Plan.DateTo.addDays(1));
    } else {
        // Over the radio link ActualPart picks a quarter of the day: part 2 begins at 12:00 and
        // ends at 18:00, asked for as 17:59. Without the link the part is the whole day.
        const qint64 part = FWithElester ? kDay / 4 : kDay;
        from = stampOf(Plan.FActualDate) + Plan.ActualPart * part;
        to = from + part;
    }
    // The end is exclusive until the minute is taken off, so neighbouring days or quarters do not
    // ask for the same minute twice.
    return code + yymmddhhnn(ToWinterTime(from)) + ";" + yymmddhhnn(ToWinterTime(to) - kMinute) + ")";
}

void ObisProfile::stGetMRVOBISBlock()
{
    const QString tag = stateTag();
    CycleState = CycleStep::ObisLoadDay;
    FCommandList.clear();
    auto noProfile = [&] {
        Plan.NoProfile = true;
        endWithError(leNoProfileData, tag);
    };
    if (Plan.CyclesBack != 0) {
        AddToDebug(QString::fromLatin1(showStamp(Plan.LastCycle)));
        AddToDebug(QString::fromLatin1(showStamp(Plan.NextCycle)));
        if (profileInDailyCycles()) {
            // The smallest readout that covers the count is chosen: 105 periods use R1R(81), 106
            // use R1R(82), 211 use R1R(83), and 841 or more end with no profile.
            if (Plan.CyclesBack < 106) {
                FCommandList.append("R1R(81)");
                statusLine(QStringLiteral("105 cykli"), tag);
            } else if (Plan.CyclesBack < 211) {
                FCommandList.append("R1R(82)");
                statusLine(QStringLiteral("210 cykli"), tag);
            } else if (Plan.CyclesBack < 841) {
                FCommandList.append("R1R(83)");
                statusLine(QStringLiteral("840 cykli"), tag);
            } else {
                noProfile();
            }
        } else {
            FCommandList.append("R3P.01(" + yymmddhhnn(Plan.LastCycle) + ";" + yymmddhhnn(Plan.NextCycle) +
                                ")");
        }
    } else if (profileInDailyCycles()) {
        Plan.LastCycle = RoundToPeriod(Plan.Czu, stampOf(Plan.DateTo.addDays(1)));
        // DateTo is inclusive, so the span is measured to the following midnight: equal dates give
        // 1 and R1R(81), three dates give 3 and R1R(83), nine dates give 9 and are refused.
        const double d = double(Plan.LastCycle - stampOf(Plan.DateFrom)) / kDay;
        if (d > 8) {
            noProfile();
        } else {
            // One answer covers the whole range, so the current day is put on the last one at
            // once.
            Plan.FActualDate = Plan.DateTo;
            if (d <= 1) {
                FCommandList.append("R1R(81)");
                statusLine(QStringLiteral("1 dzień"), tag);
            } else if (d <= 2) {
                FCommandList.append("R1R(82)");
                statusLine(QStringLiteral("2 dni"), tag);
            } else {
                FCommandList.append("R1R(83)");
                statusLine(QStringLiteral("8 dni"), tag);
            }
        }
    } else {
        FCommandList.append(obisDayQuestion("R3P.01("));
    }
    Timer = platform::tickCount();
    // After noProfile() there is no question to send, and going idle would override the ending
    // begun by endWithError.
    if (!Plan.NoProfile)
        toIdle(QStringLiteral("IdleStart 34"));
}

void ObisProfile::stGetMRVOBISQualityBlock()
{
    CycleState = CycleStep::ObisQualityDay;
    FCommandList.clear();
    if (Plan.CyclesBack != 0) {
        AddToDebug(QString::fromLatin1(showStamp(Plan.LastCycle)));
        AddToDebug(QString::fromLatin1(showStamp(Plan.NextCycle)));
        FCommandList.append("R3P.02(" + yymmddhhnn(Plan.LastCycle) + ";" + yymmddhhnn(Plan.NextCycle) + ")");
    } else {
        FCommandList.append(obisDayQuestion("R3P.02("));
    }
    Timer = platform::tickCount();
    if (!Plan.NoProfile)
        toIdle(QStringLiteral("IdleStart 35"));
}

void ObisProfile::stGetFinalInfoOBIS()
{
    // The opening set some of these flags. They are cleared so that the text is delivered only
    // after the final questions have been answered anew.
    Plan.GotDT = Plan.GotCzu = Plan.GotVI = GotVDEWNumber = false;
    ActualVDEWNumber = 1;
    CycleState = CycleStep::ObisFinalInfo;
    FCommandList.clear();
    if (!profileInDailyCycles()) {
        if (hasTrait(families::ProfileC92)) {
            FCommandList.append("R1C92()");
        } else {
            FCommandList.append("R1C0()");
            if (FHasQualityProfile)
                FCommandList.append("R1C3()");
        }
    }
    FCommandList.append("R1L()");
    if (!profileInDailyCycles())
        FCommandList.append("R1VI()");
    FCommandList.append("R1T()");
    toIdle(QStringLiteral("IdleStart 36"));
}

void ObisProfile::stGetUserTableOBIS()
{
    CycleState = CycleStep::ObisTable;
    KMObuff.clear();
    FCommandList.clear();
    if (FLZQJMode == lcmTabU1OBIS)
        FCommandList.append("R3TAB(0)");
    else if (FLZQJMode == lcmTabU2OBIS)
        FCommandList.append("R3TAB(1)");
    else
        FCommandList.append("R3TAB(2)");
    toIdle(QStringLiteral("IdleStart 29"));
}

void ObisProfile::stWaitForUserTableOBIS()
{
    const QString tag = stateTag();
    // Arriving data restarts the timer, so a long table is not given up while bytes still come in.
    if (DataArrived) {
        DataArrived = false;
        Timer = platform::tickCount();
        reportProgress(int(RecievedCounter), DataLimit);
    }
    if (commandAnswerTimedOut(tag))
        return;
    if (!(GotEndData && GotETX))
        return;
    QByteArray received, answer;
    if (profileIntake(tag, 41, &received, &answer) != Intake::Good)
        return;
    if (CycleState == CycleStep::ObisTable) {
        KMObuff = answer + KMObuff;
        // The table's own end is dropped: the delivered text ends with one "!".
        if (KMObuff.endsWith("!\r\n"))
            KMObuff.chop(3);
        deliverProfile(KMObuff);
        applyLinkKeepingRule();
        MachineState = ms_Disconnect;
    }
    Timer = platform::tickCount();
    ClearAnswerFlags();
}

void ObisProfile::stGetLegalProfile()
{
    Plan.GotDT = Plan.GotVI = Plan.GotCzu = false;
    GotVDEWNumber = false;
    KMObuff.clear();
    RecievedCounter = 0;
    FCommandList = {"R1L()", "R1T()", "R1VI()"};
    if (FCyclesBack < 1) {
        FCommandList.append("R3P.130()");
        DataLimit = 8640100;
    } else {
        FCommandList.append("R3P.130(" + QByteArray::number(FCyclesBack) + ")");
        // DataLimit is the full scale for the progress report: 96 periods give 96 * 75 * 1.2 =
        // 8640, plus 100, so 8740.
        DataLimit = int(qRound64(FCyclesBack * 75 * 1.2)) + 100;
    }
    MachineState = ms_Idle;
    IdleStart = platform::tickCount();
}

void ObisProfile::stWaitForLegalProfile()
{
    const QString tag = stateTag();
    if (commandAnswerTimedOut(tag, Heard::Nothing, QStringLiteral("leNoReponse")))
        return;
    reportProgress(int(RecievedCounter), DataLimit);
    // A step left from a day readout before (this readout sets none).
    if (GotNAK && CycleState == CycleStep::ObisLoadDay) {
        statusLine(QStringLiteral("Brak danych"), tag);
        ClearAnswerFlags();
    }
    TLZQJState next = ms_WaitForLegalProfile;
    QByteArray received, answer;
    const Intake intake = profileIntake(tag, 46, &received, &answer);
    if (intake == Intake::Bad)
        return;
    if (intake == Intake::Good) {
        // Here answers are added at the end, so the text keeps the order of arrival, unlike the
        // final information of the day readout.
        KMObuff += asLines(answer);
        if (answer.contains("0.9.1") && answer.contains("0.9.2"))
            Plan.GotDT = true;
        if (answer.contains("0.6.0") && answer.contains("0.6.128"))
            Plan.GotVI = true;
        if (answer.contains("C.1.0"))
            GotVDEWNumber = true;
        // GotCzu is reused in this readout: it means that the P.130 block has come, not that a
        // period is known.
        if (answer.contains("P.130"))
            Plan.GotCzu = true;
        if (Plan.GotDT && Plan.GotVI && Plan.GotCzu) {
            deliverProfile(KMObuff);
            applyLinkKeepingRule();
            next = ms_Disconnect;
        } else {
            IdleStart = platform::tickCount();
            next = ms_Idle;
        }
        Timer = platform::tickCount();
        ClearAnswerFlags();
    }
    toDelay(next, timeouts::kAnswerPause);
}

} // namespace meter
