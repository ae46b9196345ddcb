// What the load-profile readouts share: the public entry ReadProfile, the dispatch of their
// states, the answer intake with its block check and time-out, and the delivery of the text.
#include "meter/lzqj.h"

#include "meter/iec_frames.h"
#include "meter/lzqj_errors.h"
#include "meter/meter_identity.h"
#include "meter/meter_kinds.h"

namespace meter {

using namespace profile;

void TCustomLZQJ::ReadProfile(int CycBack, QDate DFrom, QDate DTo)
{
    AddToDebug(QStringLiteral("Status: Wejście w ReadProfile [ReadProfile]"));
    Forg232_0.clear();
    switch (FWhatProfile) {
    case 2:
        ReadP01 = false;
        ReadP02 = true;
        break;
    case 3: ReadP01 = ReadP02 = true; break;
    default: ReadP01 = true; ReadP02 = false;
    }
    SendTimeOut = 1;
    FCyclesBack = CycBack;
    FDateFrom = DFrom;
    FDateTo = DTo;
    NoProfile = false;
    FLZQJMode = lcm24;
    IsProfileReaded = true;
    if (typek == "TVR" && GetMRVSoft() >= 500 && GetMRVSoft() <= 599)
        NoProfile = true;
    if (MRV_OBIS) {
        MachineState = ms_sendQuestionOBIS;
    } else if (typek == "LZQM" || typek == "LZQJ" || typek == "LZQJ(s)" || typek == "LZM") {
        MachineState = ms_sendQuestionLZQM;
    } else if (!ABB && !ZMD && !EMHXC && !APA) {
        MachineState = ms_sendQuestionKMO;
    } else {
        KMObuff.clear();
        FActualDate = FDateFrom;
        MachineState = ms_GetZMDTime;
        sendZMDTimeQuestion();
    }
    wakeIn(0);
}

void TCustomLZQJ::sendZMDTimeQuestion()
{
    Timer = platform::tickCount();
    SBuffer.clear();
    ZMDTIME.clear();
    ZMDDATE.clear();
    GotZMDTime = GotZMDDate = false;
    ActualVDEWNumber = 1;
    if (ABB || EMHXC || APA)
        LastCommand = "R50.9.1()";
    else if (typek == "ZMG" || typek == "ZFG" || typek == "ZMD" || typek == "ZFD")
        LastCommand = "R2C001()";
    else
        return;
    sendCommandText(LastCommand);
}

void TCustomLZQJ::runProfileState(TLZQJState state)
{
    switch (state) {
    case ms_sendQuestionOBIS: stSendQuestionOBIS(); break;
    case ms_WaitForAcceptQuestionOBIS: stWaitForAcceptQuestionOBIS(); break;
    case ms_GetMRVOBISBlock: stGetMRVOBISBlock(); break;
    case ms_GetMRVOBISQualityBlock: stGetMRVOBISQualityBlock(); break;
    case ms_GetFinalInfoOBIS: stGetFinalInfoOBIS(); break;
    case ms_GetUserTableOBIS: stGetUserTableOBIS(); break;
    case ms_WaitForUserTableOBIS: stWaitForUserTableOBIS(); break;
    case ms_GetLegalProfile: stGetLegalProfile(); break;
    case ms_WaitForLegalProfile: stWaitForLegalProfile(); break;
    case ms_sendQuestionLZQM: stSendQuestionLZQM(); break;
    case ms_WaitForAcceptQuestionLZQJ: stWaitForAcceptQuestionLZQJ(); break;
    case ms_GetLZQJBlock: stGetLZQJBlock(); break;
    case ms_WaitForDobowyLZQJ: stWaitForDobowyLZQJ(); break;
    case ms_WaitForAcceptQuestionLZQM: stWaitForAcceptQuestionLZQM(); break;
    case ms_CheckTimeLZQM: stCheckTimeLZQM(); break;
    case ms_GetLZQMBlock: stGetLZQMBlock(); break;
    case ms_GetZMDTime: stGetZMDTime(); break;
    case ms_GetZMDDate: stGetZMDDate(); break;
    case ms_GetZMDBlock: stGetZMDBlock(); break;
    case ms_WaitForDobowyZMD: stWaitForDobowyZMD(); break;
    case ms_sendQuestionKMO: stSendQuestionKMO(); break;
    case ms_WaitForAcceptQuestionKMO: stWaitForAcceptQuestionKMO(); break;
    case ms_SearchIndexKMO: stSearchIndexKMO(); break;
    case ms_CheckTimeKMO: stCheckTimeKMO(); break;
    case ms_GetKMOBlock: stGetKMOBlock(); break;
    case ms_RecalcIndex: stRecalcIndex(); break;
    case ms_GetFinalInfoKMO: stGetFinalInfoKMO(); break;
    default: return;
    }
    // The /LGZ-family, user-table and legal-profile readouts work on the component's fields.
    const bool planned = state != ms_GetUserTableOBIS && state != ms_WaitForUserTableOBIS &&
                         state != ms_GetLegalProfile && state != ms_WaitForLegalProfile &&
                         state != ms_GetZMDTime && state != ms_GetZMDDate && state != ms_GetZMDBlock &&
                         state != ms_WaitForDobowyZMD;
    if (planned)
        syncProfileFields();
}

void TCustomLZQJ::beginProfilePlan()
{
    ProfilePlan p;
    p.DateFrom = FDateFrom;
    p.DateTo = FDateTo;
    p.CyclesBack = FCyclesBack;
    p.ReadP01 = ReadP01;
    p.ReadP02 = ReadP02;
    p.FHasQualityProfile = FHasQualityProfile;
    p.FActualDate = FDateFrom;
    p.WasFound = WasFound;
    p.NoProfile = NoProfile;
    p.IsxRU4 = IsxRU4;
    p.IsxRUWithQI = IsxRUWithQI;
    p.xRUQICanals = FxRUQICanals;
    // Blocks and request sizes stay from an earlier readout until the configuration word comes.
    p.Blocks = Plan.Blocks;
    p.MaxRead = Plan.MaxRead;
    p.MaxReadG = Plan.MaxReadG;
    // A range that is not one (no dates, or the first after the last) has no data to read.
    if (p.CyclesBack == 0 && (!p.DateFrom.isValid() || !p.DateTo.isValid() || p.DateFrom > p.DateTo))
        p.NoProfile = true;
    Plan = p;
}

void TCustomLZQJ::syncProfileFields()
{
    FActualDate = Plan.FActualDate;
    NoProfile = Plan.NoProfile;
    WasFound = Plan.WasFound;
    Forg232_0 = Plan.Forg232_0;
    IleCykli = Plan.IleCykli;
}

TCustomLZQJ::Intake TCustomLZQJ::profileIntake(const QString &tag, int stars, QByteArray *received,
                                               QByteArray *answer)
{
    if (!(GotSTX && GotETX))
        return Intake::None;
    QByteArray text = SBuffer.text();
    const qsizetype stx = text.indexOf(STX);
    text = STX + (stx >= 0 ? text.mid(stx + 1) : text);
    if (CheckCRC(text, FNDasmModemTransmission, [this](const QString &l) { AddToDebug(l); })) {
        const qsizetype etx = text.indexOf(ETX);
        const QByteArray body = text.mid(1, (etx < 0 ? text.size() : etx) - 1);
        if (m_pairing.take(body) == AnswerPairing::Verdict::Stale) {
            // An answer to a request given up on (late, or sent twice): not this one's.
            discardStaleAnswer(tag);
            return Intake::None;
        }
        *received = text;
        *answer = body;
        return Intake::Good;
    }
    const QString line(stars, QLatin1Char('*'));
    AddToDebug(line);
    AddToDebug(QStringLiteral("*  CRC ERROR  [%1] *").arg(tag));
    AddToDebug(line);
    if (CommandCounter >= FMaxTries) {
        endProfile(leDataCRCFailed, tag);
    } else {
        Command = LastCommand;
        MachineState = ms_SendCommandDelay;
    }
    Timer = platform::tickCount();
    ClearAnswerFlags();
    return Intake::Bad;
}

void TCustomLZQJ::discardStaleAnswer(const QString &tag)
{
    const QByteArray &text = SBuffer.text();
    const qsizetype stx = text.indexOf(STX);
    const qsizetype etx = text.indexOf(ETX, stx < 0 ? 0 : stx);
    const QByteArray rest = etx < 0 ? QByteArray() : text.mid(etx + 2);
    statusLine(QStringLiteral("Odpowiedź nie na polecenie %1 - pominięta")
                   .arg(QString::fromLatin1(m_pairing.pending().command)),
               tag);
    ClearAnswerFlags();
    m_parser.refeed(rest);
}

bool TCustomLZQJ::profileTimedOut(const QString &tag, const QString &errorName, bool stars)
{
    if (DataArrived) {
        DataArrived = false;
        Timer = platform::tickCount();
    }
    if (platform::tickCount() - Timer <= qint64(FWatchDogInterval)) {
        wakeAt(Timer + qint64(FWatchDogInterval) + 1);
        return false;
    }
    Timer = platform::tickCount();
    const QString line = QString(85, QLatin1Char('*'));
    if (stars)
        AddToDebug(line);
    statusLine(QStringLiteral("Brak odpowiedzi na polecenie %1").arg(QString::fromLatin1(LastCommand)), tag);
    if (stars)
        AddToDebug(line);
    if (CommandCounter >= FMaxTries) {
        applyLinkKeepingRule();
        reportError(leNoResponse, tag, errorName);
        MachineState = ms_Disconnect;
    } else {
        Command = LastCommand;
        Timer = platform::tickCount();
        MachineState = ms_SendCommandDelay;
    }
    return true;
}

void TCustomLZQJ::endProfile(int code, const QString &tag)
{
    applyLinkKeepingRule();
    reportError(code, tag);
    MachineState = ms_Disconnect;
}

void TCustomLZQJ::deliverProfile(const QByteArray &body)
{
    KMObuff = Header + MakeBCCFrame(body + "!\r\n");
    FDataList = {KMObuff};
    if (OnMeterReaded)
        OnMeterReaded(this, dataListText(), true);
}

void TCustomLZQJ::reportProgress(int progress, int limit)
{
    if (!OnOnMeterReading)
        return;
    try {
        OnOnMeterReading(this, progress, limit);
    } catch (...) {
    }
}

bool TCustomLZQJ::isTvr600() const
{
    return typek == "TVR" && GetMRVSoft() >= 600;
}

void TCustomLZQJ::advanceActualDate()
{
    if (FWithElester && ++Plan.ActualPart < 4)
        return;
    Plan.ActualPart = 0;
    Plan.FActualDate = Plan.FActualDate.addDays(1);
}

bool TCustomLZQJ::actualDateAtEnd() const
{
    // Read in quarters, the last day ends with its last quarter.
    if (Plan.FActualDate > Plan.DateTo)
        return true;
    return Plan.FActualDate == Plan.DateTo && (!FWithElester || Plan.ActualPart >= 3);
}

} // namespace meter
