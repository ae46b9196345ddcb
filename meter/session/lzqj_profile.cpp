// What the load-profile readouts share: the public entry ReadProfile, the answer intake with its
// block check and time-out, and the delivery of the text.
#include "meter/lzqj.h"
#include "meter/session/session.h"

#include "meter/iec_frames.h"
#include "meter/lzqj_errors.h"
#include "meter/meter_identity.h"
#include "meter/meter_kinds.h"
#include "meter/profile_readout.h"

namespace meter {

using namespace profile;

void ProfileSteps::ReadProfile(int CycBack, QDate DFrom, QDate DTo)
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
    // The machine's heartbeat stays as it is (steps run when they are due); the published field
    // still tells what it was when the readout began.
    OldTimer = m_mainTimer->interval();
    FCyclesBack = CycBack;
    FDateFrom = DFrom;
    FDateTo = DTo;
    NoProfile = false;
    FLZQJMode = lcm24;
    IsProfileReaded = true;
    if (families::withoutProfile(*this))
        NoProfile = true;
    switch (families::profileReadoutOf(*this)) {
    case families::ProfileReadout::Obis: MachineState = ms_sendQuestionOBIS; break;
    case families::ProfileReadout::Lzqm: MachineState = ms_sendQuestionLZQM; break;
    case families::ProfileReadout::Kmo: MachineState = ms_sendQuestionKMO; break;
    case families::ProfileReadout::ClockFirst:
        KMObuff.clear();
        FActualDate = FDateFrom;
        MachineState = ms_GetZMDTime;
        sendZMDTimeQuestion();
        break;
    }
    wakeIn(0);
}

void ProfileSteps::sendZMDTimeQuestion()
{
    Timer = platform::tickCount();
    SBuffer.clear();
    ZMDTIME.clear();
    ZMDDATE.clear();
    GotZMDTime = GotZMDDate = false;
    ActualVDEWNumber = 1;
    if (ABB || EMHXC || APA)
        LastCommand = "R50.9.1()";
    else if (hasTrait(families::LgzModel))
        LastCommand = "R2C001()";
    else
        return;
    sendCommandText(LastCommand);
}

void ProfileSteps::beginProfilePlan()
{
    ProfilePlan p;
    p.DateFrom = FDateFrom;
    p.DateTo = FDateTo;
    p.CyclesBack = FCyclesBack;
    p.ReadP01 = ReadP01;
    p.ReadP02 = ReadP02;
    p.FHasQualityProfile = FHasQualityProfile;
    p.FActualDate = FDateFrom;
    // What ReadProfile and the session start decided stays.
    p.WasFound = Plan.WasFound;
    p.NoProfile = Plan.NoProfile;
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

ProfileSteps::Intake ProfileSteps::profileIntake(const QString &tag, int stars, QByteArray *received,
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
    // A damaged answer asks for the request again.
    const QString line(stars, QLatin1Char('*'));
    AddToDebug(line);
    AddToDebug(QStringLiteral("*  CRC ERROR  [%1] *").arg(tag));
    AddToDebug(line);
    awaitCommandAnswer(Heard::AskAgain,
                       commandLoopWait(
                           qint64(FWatchDogInterval), [] {}, [&] { endWithError(leDataCRCFailed, tag); }));
    ClearAnswerFlags();
    return Intake::Bad;
}

void SessionCore::discardStaleAnswer(const QString &tag)
{
    // The stale block runs from its STX through its block check.
    const QByteArray &text = SBuffer.text();
    const qsizetype from = std::max<qsizetype>(0, text.indexOf(STX));
    const qsizetype length = firstBlockLength(text.mid(from));
    const QByteArray rest = length < 0 ? QByteArray() : text.mid(from + length);
    statusLine(QStringLiteral("Odpowiedź nie na polecenie %1 - pominięta")
                   .arg(QString::fromLatin1(m_pairing.pending().command)),
               tag);
    ClearAnswerFlags();
    take(m_parser.refeed(rest));
}

bool ProfileSteps::commandAnswerTimedOut(const QString &tag, Heard heard, const QString &errorName,
                                         bool stars)
{
    // A long answer may take long: the time-out runs again from each byte received.
    if (DataArrived) {
        DataArrived = false;
        Timer = platform::tickCount();
    }
    const auto noAnswerLine = [&] {
        const QString line = QString(85, QLatin1Char('*'));
        if (stars)
            AddToDebug(line);
        statusLine(QStringLiteral("Brak odpowiedzi na polecenie %1").arg(QString::fromLatin1(LastCommand)),
                   tag);
        if (stars)
            AddToDebug(line);
    };
    const AnswerWait wait = commandLoopWait(qint64(FWatchDogInterval), noAnswerLine,
                                            [&] { endWithError(leNoResponse, tag, errorName); });
    return awaitCommandAnswer(heard, wait) != WaitResult::Waiting;
}

void ProfileSteps::deliverProfile(const QByteArray &body)
{
    KMObuff = Header + MakeBCCFrame(body + "!\r\n");
    FDataList = {KMObuff};
    if (owner()->OnMeterReaded)
        owner()->OnMeterReaded(owner(), dataListText(), true);
}

void ProfileSteps::reportProgress(int progress, int limit)
{
    if (!owner()->OnOnMeterReading)
        return;
    try {
        owner()->OnOnMeterReading(owner(), progress, limit);
    } catch (...) {
        // An exception of the owner's handler goes no further: the session goes on.
    }
}

bool ProfileSteps::profileInDailyCycles() const
{
    return families::obisProfileInDailyCycles(*this);
}

void ProfileSteps::advanceActualDate()
{
    if (FWithElester && ++Plan.ActualPart < 4)
        return;
    Plan.ActualPart = 0;
    Plan.FActualDate = Plan.FActualDate.addDays(1);
}

bool ProfileSteps::actualDateAtEnd() const
{
    // Read in quarters, the last day ends with its last quarter.
    if (Plan.FActualDate > Plan.DateTo)
        return true;
    return Plan.FActualDate == Plan.DateTo && (!FWithElester || Plan.ActualPart >= 3);
}

} // namespace meter
