// The readout of the meters behind the communication adapter NDa (states 100 to 118): the
// adapter's meter list, a meter's data table (plain or in packets), its online values, load
// profile, last cycles and daily data; and the adapter's transparent mode, in which the session
// signs on to the meter itself through the adapter.
#include "meter/lzqj.h"
#include "meter/session/session.h"

#include "meter/iec_frames.h"
#include "meter/lzqj_errors.h"
#include "meter/meter_kinds.h"

#include <algorithm>
#include <limits>

namespace meter {

namespace {

// Each marker found cuts away what stands before it, and the next one is looked for in what is
// left. With "ab/EMH5" the result is "/EMH5"; a text without a marker comes back whole.
QByteArray fromFirstMarker(QByteArray text)
{
    for (const char *mark : {"/MRV", "/EMH", "/LGZ", "/ABB"}) {
        const qsizetype at = text.indexOf(mark);
        if (at >= 0)
            text = text.mid(at);
    }
    return text;
}

QString clockText()
{
    return platform::now().time().toString(QStringLiteral("hh:mm:ss:zzz"));
}

} // namespace

// The index follows the code directly, without a separator: "DAT" for index 12 becomes
// "DAT12\r\n". It relies on NDaMeterIndex as stWaitForMeterList read it from the adapter's list,
// so no question may be built before that step.
QByteArray AdapterReadout::adapterQuestion(const char *code) const
{
    return QByteArray(code) + QByteArray::number(NDaMeterIndex) + "\r\n";
}

// The question is kept in LastCommand because the waiting steps and adapterUpdating send it again
// from there. A question sent past this method has to set LastCommand itself.
void AdapterReadout::askAdapter(const QByteArray &question, const QString &tag)
{
    LastCommand = question;
    sendLinkText(question);
    statusLine(QStringLiteral("Wysylam: %1").arg(QString::fromLatin1(question.trimmed())), tag);
}

// The common end of an adapter readout. keepLink goes into BreakOnlyMeter, and a code of 0 ends
// without an error. The state is already ms_Disconnect when the error is reported.
void AdapterReadout::adapterReadoutEnds(int code, const QString &status, const QString &tag, bool keepLink)
{
    m_adapterRestarts = 0;
    if (!status.isEmpty())
        statusLine(status, tag);
    MachineState = ms_Disconnect;
    BreakOnlyMeter = keepLink;
    if (code != 0)
        reportError(code, tag);
}

// The waiting steps call this at each run. The flag is cleared before the callback, so the owner
// hears of the connection once, even if its handler leads back here.
void AdapterReadout::fireSetOnConnect(const QString &tag)
{
    if (SetOnConnectEvent && FNDasmModemTransmission) {
        SetOnConnectEvent = false;
        if (owner()->OnConnect)
            owner()->OnConnect(owner());
        statusLine(QStringLiteral("SetOnConnectConnect"), tag);
    }
}

// Turns the two dates into day numbers counted back from today, where today is 1. On the 10th, a
// range from the 8th to the 9th gives DB = 3 and UB = 2, and SI then runs from 3 down to 2, oldest
// day first. A missing date counts as today.
void AdapterReadout::adapterDailyWindow()
{
    const QDate today = platform::now().date();
    // Day counts stay within int however far the dates lie.
    constexpr qint64 intMin = std::numeric_limits<int>::min(), intMax = std::numeric_limits<int>::max();
    // A start further back than 35 days is pulled in to 35. The sum is made in 64 bits and clamped
    // before the cast, so a far-off date cannot wrap around.
    DB = int(std::clamp<qint64>(FDateFrom.isValid() ? FDateFrom.daysTo(today) + 1 : 1, intMin, 35));
    UB = int(std::clamp<qint64>(FDateTo.isValid() ? FDateTo.daysTo(today) + 1 : 1, 1, intMax));
    SI = DB;
    Max = DB;
    IleCykli = 0;
    KMObuff.clear();
}

// Returns true when the readout has been ended here, and the caller must then send nothing more.
// The mode test is a range, so it depends on the order of the mode values from lcmNDaONL to
// lcmNDaLZQM.
bool AdapterReadout::adapterAskedTooOften(const QString &tag)
{
    // A question through the command loop that the adapter leaves unanswered is asked again
    // a bounded number of times.
    if (!FNDasmModemTransmission || !(FLZQJMode >= lcmNDaONL && FLZQJMode <= lcmNDaLZQM))
        return false;
    // stGetNDaThroughCommandLoop sets the counter to 0. With FConnectTries = 3 the first three
    // calls let the question go again and the fourth ends the readout.
    if (++CommandCounter <= FConnectTries)
        return false;
    adapterReadoutEnds(leNoConnect, QStringLiteral("Przystawka nie odpowiada"), tag, true);
    return true;
}

// The adapter's own rules for the wait in the command loop. True means that the outcome is settled
// here (readout ended, or question sent again); false leaves the wait to the caller.
bool AdapterReadout::adapterWaitRules(const QString &tag)
{
    if (!FNDasmModemTransmission)
        return false;
    if (GotNoData) {
        statusLine(QStringLiteral("Przystawka zwróciła brak danych"), tag);
        adapterReadoutEnds(leNoDataAtNDA, QString(), tag, true);
        return true;
    }
    // This wait has no answer flag of its own to hand over for clearing, so a local one takes its
    // place.
    if (GotDataActualization) {
        bool unused = false;
        adapterUpdating(tag, tag, unused);
        return true;
    }
    // The answer has begun, so the restarts counted for earlier silences no longer matter.
    if (GotSTX) {
        m_adapterRestarts = 0;
        return false;
    }
    // Over a modem an answer that does not begin restarts the readout (a new meter list and
    // question); only a few times, then the readout ends.
    if (FModemTransmission && !isInteractiveMode(FLZQJMode) &&
        platform::tickCount() - Timer > timeouts::kAdapterAnswerStart &&
        ++m_adapterRestarts > FConnectTries) {
        // The counter stands last in the condition, so it rises only at a look that finds the time
        // passed without a start. With FConnectTries = 3 the fourth such look ends the readout.
        adapterReadoutEnds(leNoConnect, QStringLiteral("Przystawka nie odpowiada"), tag, true);
        return true;
    }
    return false;
}

// ----------------------------------------------------------------------------------------------
// The meter list

AnswerWait AdapterReadout::adapterWait(qint64 timeout, std::function<void()> askAgain,
                                       std::function<void()> giveUp) const
{
    // The steps set Counter to 1 for the first send, so FConnectTries is the number of sends in
    // all: with 3, two time-outs each send again (Counter 2 and 3) and the third gives up (4).
    // settle stays 0, so an answer is taken at the first look.
    return {.timeout = timeout,
            .limit = FConnectTries,
            .endsWhenStopping = true,
            .askAgain = std::move(askAgain),
            .giveUp = std::move(giveUp)};
}

// Serves the first request and each repetition. The buffer is emptied before the send, so the list
// read later holds no piece of an earlier answer.
void AdapterReadout::askMeterList(const QString &tag)
{
    SBuffer.clear();
    sendLinkText("LIST\r\n");
    statusLine(QStringLiteral("Wysylam: LIST"), tag);
}

void AdapterReadout::stGetMeterList()
{
    const QString tag = stateTag();
    Counter = 1;
    // Cleared before the request goes out; a flag left from an earlier list would end the wait at
    // once with an empty buffer.
    GotMeterList = false;
    Timer = platform::tickCount();
    askMeterList(tag);
    MachineState = ms_WaitForMeterList;
}

void AdapterReadout::stWaitForMeterList()
{
    const QString tag = stateTag();
    // The actions capture locals by reference. That holds because they run inside the awaitAnswer
    // call below and are not kept beyond this step.
    const AnswerWait w = adapterWait(
        timeouts::kAdapterList, [&] { askMeterList(tag); },
        [&] { adapterReadoutEnds(leNoConnect, QStringLiteral("NIE ZWRACA LISTY"), tag, false); });
    if (awaitAnswer(GotMeterList ? Heard::Answer : Heard::Nothing, w, Counter) != WaitResult::Answered)
        return;
    statusLine(QStringLiteral("Lista przyszła"), tag);
    const QByteArray list = SBuffer.text();
    // An empty number would be found at position 0 of any list and pick the first meter, so it
    // counts as not found.
    const qsizetype at = FNo485.isEmpty() ? -1 : list.indexOf(FNo485);
    NDaMeterIndex = -1;
    if (at >= 0) {
        const qsizetype end = list.indexOf("\r\n", at);
        // The line is taken from the meter number onwards, so a bracket before the number is not
        // considered. A last line without a line end is taken to the end of the text.
        const QByteArray line = list.mid(at, end < 0 ? -1 : end - at);
        const qsizetype open = line.indexOf('[');
        // The whole number in the brackets: a meter from the tenth on has two digits.
        qsizetype i = open >= 0 ? open + 1 : 0;
        // -1 stands for no digit read. "[12]" gives 1, then 12, and stops at the bracket; "[]"
        // leaves -1. The bound ends the loop once the value has reached 100000, so a long run of
        // digits cannot overflow the int.
        int index = -1;
        while (i < line.size() && line.at(i) >= '0' && line.at(i) <= '9' && index < 100000) {
            index = (index < 0 ? 0 : index * 10) + (line.at(i) - '0');
            ++i;
        }
        NDaMeterIndex = index;
        statusLine(QStringLiteral("MeterIndex: %1").arg(NDaMeterIndex), tag);
    }
    if (NDaMeterIndex < 0) {
        // Not in the list, or in a line that gives no index: nothing is asked of another meter.
        adapterReadoutEnds(leNoMeterOnList, QStringLiteral("Nie ma takiego licznika"), tag, true);
        return;
    }
    // The index is known from here on, and the mode chooses the question that uses it.
    switch (FLZQJMode) {
    case lcmNDaFR: MachineState = FNDasmPacketTransmission ? ms_SetPacketMode : ms_GetNDaNormalData; break;
    case lcmNDaONL: MachineState = ms_GetNDaOnline; break;
    case lcmNDaProfile: MachineState = ms_GetNDaProfile; break;
    case lcmNDa24:
        if (FCyclesBack > 0) {
            MachineState = ms_GetNDaLastCycles;
        } else {
            // The window is set here and not in ms_GetNDaDays, because that state is entered again
            // for each day and would otherwise start over at the first one.
            adapterDailyWindow();
            MachineState = ms_GetNDaDays;
        }
        break;
    case lcmNDaLZQM: MachineState = ms_GetLastCyclesNDaLZQM; break;
    default:
        adapterReadoutEnds(leNoConnect, QStringLiteral("Tryb bez odczytu z przystawki"), tag, true);
        break;
    }
}

// ----------------------------------------------------------------------------------------------
// Questions answered through the command loop: the plain table, the profile, the last cycles

void AdapterReadout::stGetNDaThroughCommandLoop(const QByteArray &question, const QString &tag)
{
    // Everything an answer can set is cleared before the question goes out. Clearing it after the
    // send could wipe out an answer that is already coming in.
    Counter = 1;
    CommandCounter = 0;
    SBuffer.clear();
    Timer = platform::tickCount();
    RecievedCounter = 0;
    GotNoData = GotDataActualization = false;
    // The answer is awaited from scratch: nothing of an earlier answer counts.
    GotSTX = GotETX = GotEOT = GotEndData = GotHeader = false;
    DataArrived = false;
    askAdapter(question, tag);
    MachineState = ms_WaitForData;
}

void AdapterReadout::stGetNDaNormalData()
{
    stGetNDaThroughCommandLoop(adapterQuestion("DAT"), QStringLiteral("ms_GetNDaNormalData"));
}

void AdapterReadout::stGetNDaProfile()
{
    // The command loop waits by this setting, so it has to be in place before the question is
    // sent: the profile gets 15 seconds.
    FWatchDogInterval = 15000;
    stGetNDaThroughCommandLoop(adapterQuestion("DAP"), QStringLiteral("ms_GetNDaProfile"));
}

void AdapterReadout::stGetNDaLastCycles()
{
    // The number of cycles goes out twice: subtracted from 3361 in decimal, then as upper-case hex
    // of at least two digits. For 10 cycles of meter index 2 the question is "DAI", "3351", "0A",
    // "2". The step is chosen only for FCyclesBack above 0.
    QByteArray hex = QByteArray::number(FCyclesBack, 16).toUpper();
    if (hex.size() < 2)
        hex.prepend('0');
    const QByteArray question =
        "DAI" + QByteArray::number(3361 - FCyclesBack) + hex + QByteArray::number(NDaMeterIndex) + "\r\n";
    stGetNDaThroughCommandLoop(question, QStringLiteral("ms_GetNDaLastCycles"));
}

// ----------------------------------------------------------------------------------------------
// The data table in packets

void AdapterReadout::stSetPacketMode()
{
    // The table is asked for only once the adapter has confirmed PACK, so this step sends nothing
    // else. Counter = 1 stands for this first send.
    Counter = 1;
    SBuffer.clear();
    GotPacketConfirm = false;
    Timer = platform::tickCount();
    sendLinkText("PACK\r\n");
    statusLine(QStringLiteral("Wysylam: PACK"), QStringLiteral("ms_SetPacketMode"));
    MachineState = ms_WaitForPacketMode;
}

void AdapterReadout::stWaitForPacketMode()
{
    const QString tag = stateTag();
    const AnswerWait w = adapterWait(
        timeouts::kAdapterPacketMode,
        [&] {
            SBuffer.clear();
            sendLinkText("PACK\r\n");
        },
        [&] { adapterReadoutEnds(leTooManyTries, QStringLiteral("Nie wchodzi w pakietówkę"), tag, true); });
    if (awaitAnswer(GotPacketConfirm ? Heard::Answer : Heard::Nothing, w, Counter) != WaitResult::Answered)
        return;
    statusLine(QStringLiteral("Pakietówka potwierdzona"), tag);
    // The time allowed for one packet. Without a modem, or at a modem speed not named below, it
    // stays at 7 seconds; up to 2400 baud it is 13 seconds, at 4800 and 9600 it is 9.
    NDaPacketTimeout = 7000;
    if (FModemTransmission) {
        const int baud = portBaud();
        if (baud == 300 || baud == 600 || baud == 1200 || baud == 2400)
            NDaPacketTimeout = 13000;
        else if (baud == 4800 || baud == 9600)
            NDaPacketTimeout = 9000;
    }
    MachineState = ms_GetNDaPacketData;
}

void AdapterReadout::stGetNDaPacketData()
{
    Counter = 1;
    SBuffer.clear();
    GotNDAPacket = GotEndData = false;
    Timer = platform::tickCount();
    RecievedCounter = 0;
    FConnectTriesSetting = 10;
    // The table is put together here packet by packet, so what an earlier readout left has to go
    // first.
    KMObuff.clear();
    LastPacketBody.clear();
    // What came last: 0 no packet yet, 1 a damaged one, 2 a good one. The waiting step chooses by
    // it between repeating the question and asking for the packet again.
    LastPacket = 0;
    GotNoData = GotDataActualization = false;
    // Set by hand because this step does not go through askAdapter; both the repeated question and
    // adapterUpdating read it.
    LastCommand = adapterQuestion("DAT");
    sendLinkText(LastCommand);
    MachineState = ms_WaitForNDaPacket;
}

void AdapterReadout::stWaitForNDaPacket()
{
    const QString tag = stateTag();
    const QString errorTag = QStringLiteral("ms_WaitForNDAPacket");
    fireSetOnConnect(tag);
    // A lost carrier, "no data" and "updating" end the wait as a packet does, so they are acted on
    // at once and not after the packet time-out. They are told apart below, before the buffer is
    // taken for a packet.
    const bool answered = GotNDAPacket || IsNoCarrier || GotNoData || GotDataActualization;
    const auto tooManyTries = [&] {
        statusLine(QStringLiteral("Zbyt wiele prób odbioru pakietu"), tag);
        adapterReadoutEnds(leTooManyTries, QString(), errorTag, true);
    };
    // No packet: the question again before the first packet, the packet again (ISER) after it.
    const AnswerWait missing = adapterWait(
        qint64(NDaPacketTimeout),
        [&] {
            SBuffer.clear();
            GotNDAPacket = false;
            if (LastPacket == 0) {
                sendLinkText(LastCommand);
            } else {
                sendLinkText("ISER\r\n");
                statusLine(LastPacket == 1 ? QStringLiteral("ISER") : QStringLiteral("Powtarzany ISER"), tag);
            }
        },
        tooManyTries);
    if (awaitAnswer(answered ? Heard::Answer : Heard::Nothing, missing, Counter) != WaitResult::Answered)
        return;
    if (IsNoCarrier) {
        statusLine(QStringLiteral("Połączenie zerwane NO CARRIER"), tag);
        // The carrier is gone, so there is no link to keep for another readout.
        BreakOnlyMeter = false;
        reportError(leIsNoCarrier, errorTag);
        MachineState = ms_Disconnect;
        return;
    }
    if (GotNoData) {
        statusLine(QStringLiteral("Brak danych w przystawce"), tag);
        adapterReadoutEnds(leNoDataAtNDA, QString(), errorTag, true);
        return;
    }
    if (GotDataActualization) {
        // The packet flag goes by reference, so that it is cleared before the question is
        // repeated; left set, it would make the next look take an empty buffer for a packet.
        adapterUpdating(tag, errorTag, GotNDAPacket);
        return;
    }
    // A packet.
    statusLine(QStringLiteral("Incoming Packet"), tag);
    statusLine(QStringLiteral("Jest pakiet"), tag);
    statusLine(GotEndData ? QStringLiteral("Jest ENDDATA") : QStringLiteral("NIE MA ENDDATA"), tag);
    Timer = platform::tickCount();
    QByteArray packet = SBuffer.text();
    const bool good = CheckPacketCRC(packet, [this](const QString &l) { AddToDebug(l); });
    if (!good) {
        // A packet that keeps coming damaged is asked for a bounded number of times.
        const AnswerWait damaged = adapterWait(
            qint64(NDaPacketTimeout),
            [&] {
                GotNDAPacket = false;
                SBuffer.clear();
                // From now on a silence is answered with ISER too, even if no good packet has come
                // yet.
                LastPacket = 1;
                sendLinkText("ISER\r\n");
                statusLine(QStringLiteral("ISER:%1").arg(clockText()), tag);
            },
            tooManyTries);
        // AskAgain acts at once, whatever the time-out. Damaged and missing packets raise the same
        // Counter, and only a good packet that is not the last sets it back, so a mixture of both
        // is bounded as well.
        awaitAnswer(Heard::AskAgain, damaged, Counter);
        return;
    }
    // The same packet comes twice when the adapter did not get the ISOK. It is not added a second
    // time, but it is acknowledged again below, else the adapter would stay on it.
    if (packet == LastPacketBody) {
        statusLine(QStringLiteral("Repeat pakietu"), tag);
    } else {
        LastPacketBody = packet;
        KMObuff += packet;
        if (owner()->OnOnMeterReading)
            owner()->OnOnMeterReading(owner(), int(KMObuff.size()), DataLimit);
    }
    Timer = platform::tickCount();
    GotNDAPacket = false;
    const bool last = GotEndData;
    SBuffer.clear();
    LastPacket = 2;
    if (!last) {
        // Each good packet gives the next one the full number of tries, so the limit holds per
        // packet and not for the whole table. ISOK asks for the next packet and the state stays as
        // it is.
        Counter = 1;
        sendLinkText("ISOK\r\n");
        statusLine(QStringLiteral("ISOK:%1").arg(clockText()), tag);
        return;
    }
    statusLine(QStringLiteral("CorrectPacket"), tag);
    // The check of the whole table begins at "#02" if that is present; the data list still gets
    // everything, including what stands before it.
    const qsizetype mark = KMObuff.indexOf("#02");
    const QByteArray all = mark >= 0 ? KMObuff.mid(mark) : KMObuff;
    AddToDebug(QStringLiteral("Status: AllData:%1 [ms_WaitForNDaPacket]").arg(QString::fromLatin1(all)));
    FDataList.append(KMObuff);
    const bool crc = CheckCRC(all, FNDasmModemTransmission, [this](const QString &l) { AddToDebug(l); });
    MachineState = ms_Disconnect;
    BreakOnlyMeter = true;
    // The table is delivered even if its check failed; the result goes along as the last argument,
    // and nothing is asked again at this point.
    if (owner()->OnMeterReaded)
        owner()->OnMeterReaded(owner(), dataListText(), crc);
}

// The adapter is busy renewing its data, so the same question goes again. answerFlag is the flag
// the calling wait looks at, which differs from step to step.
void AdapterReadout::adapterUpdating(const QString &tag, const QString &errorTag, bool &answerFlag)
{
    // Starting from 1, the question is repeated 49 times and the 50th such answer ends the
    // readout. Counter is also the one the time-outs raise: once it is past FConnectTries, the
    // next silence gives up at once.
    if (++Counter > 50) {
        statusLine(QStringLiteral("TRWA AKTUALIZACJA DANYCH W PRZYSTAWCE"), tag);
        MachineState = ms_Disconnect;
        BreakOnlyMeter = true;
        // Done here because this end does not pass through adapterReadoutEnds.
        m_adapterRestarts = 0;
        // The command loop's line spells the code its own way.
        reportError(leNDAActualization, errorTag,
                    tag == QLatin1String("ms_WaitForData") ? QStringLiteral("leNDaActualization")
                                                           : QString());
        return;
    }
    // The buffer and both flags are cleared before the send, so the repeated question is judged by
    // its own answer.
    SBuffer.clear();
    answerFlag = false;
    GotDataActualization = false;
    Timer = platform::tickCount();
    sendLinkText(LastCommand);
    statusLine(QStringLiteral("Wysylam: %1").arg(QString::fromLatin1(LastCommand.trimmed())), tag);
}

// ----------------------------------------------------------------------------------------------
// Online values and the LZQM cycles

void AdapterReadout::stGetNDaOnline()
{
    stAskOnline(adapterQuestion("ONL"), QStringLiteral("ms_GetNDaOnline"));
}

void AdapterReadout::stGetLastCyclesNDaLZQM()
{
    stAskOnline(adapterQuestion("ONC"), QStringLiteral("ms_GetLastCyclesNDaLZQM"));
}

// Both questions share one waiting step, which does not know which of them was asked; it repeats
// whatever askAdapter left in LastCommand.
void AdapterReadout::stAskOnline(const QByteArray &question, const QString &tag)
{
    Counter = 1;
    SBuffer.clear();
    // A complete answer of an earlier question never passes for this one's.
    GotNDaONLINE = GotNoData = GotDataActualization = false;
    Timer = platform::tickCount();
    askAdapter(question, tag);
    RecievedCounter = 0;
    MachineState = ms_WaitForNDaOnline;
}

void AdapterReadout::stWaitForNDaOnline()
{
    const QString tag = stateTag();
    fireSetOnConnect(tag);
    if (owner()->OnOnMeterReading)
        owner()->OnOnMeterReading(owner(), int(RecievedCounter), DataLimit);
    // Shared by the missing and the damaged answer, which differ only in what they log and in how
    // many tries they allow.
    auto askAgain = [&] {
        SBuffer.clear();
        GotNDaONLINE = false;
        sendLinkText(LastCommand);
    };
    const AnswerWait missing = adapterWait(
        timeouts::kAdapterOnline,
        [&] {
            askAgain();
            statusLine(QStringLiteral("Wysylam: %1").arg(QString::fromLatin1(LastCommand.trimmed())), tag);
        },
        [&] { adapterReadoutEnds(leNoConnect, QStringLiteral("NIE ZWRACA Online"), tag, true); });
    if (awaitAnswer(GotNDaONLINE ? Heard::Answer : Heard::Nothing, missing, Counter) != WaitResult::Answered)
        return;
    statusLine(QStringLiteral("Online przyszedł"), tag);
    QByteArray text = SBuffer.text();
    // The adapter answered, but with question marks where values belong. Asking again is not
    // tried; the readout ends with an error of its own.
    if (text.contains("???")) {
        adapterReadoutEnds(leNoOnlineFromMeter, QStringLiteral("Pusty online w przystawce"), tag, true);
        return;
    }
    // The closing "endm." and the two characters before it are not part of the checked text. If it
    // stands at position 40, 38 characters remain; at 0 or 1 the length is held at 0.
    const qsizetype end = text.indexOf("endm.");
    if (end >= 0)
        text.truncate(std::max<qsizetype>(0, end - 2));
    // Must come before the check, which would otherwise include what precedes the meter's
    // identification.
    text = fromFirstMarker(text);
    statusLine(QStringLiteral("ONLINE: %1").arg(QString::fromLatin1(text)), tag);
    if (CheckCRC(text, FNDasmModemTransmission, [this](const QString &l) { AddToDebug(l); })) {
        FDataList.append(text);
        MachineState = ms_Disconnect;
        BreakOnlyMeter = true;
        if (owner()->OnMeterReaded)
            owner()->OnMeterReaded(owner(), dataListText(), true);
        return;
    }
    // A damaged answer is asked for again, and counts as an attempt (one more than for a
    // missing answer).
    AnswerWait damaged = adapterWait(
        timeouts::kAdapterOnline,
        [&] {
            statusLine(QStringLiteral("CRC BAD"), tag);
            askAgain();
        },
        [&] {
            adapterReadoutEnds(leDataCRCFailed, QStringLiteral("Ponawialny błąd CRC Online"), tag, true);
        });
    // With FConnectTries = 3 a damaged answer is asked for again three times (Counter 2, 3 and 4)
    // and the next one gives up, where a missing answer gives up one send earlier.
    ++damaged.limit;
    awaitAnswer(Heard::AskAgain, damaged, Counter);
}

// ----------------------------------------------------------------------------------------------
// Daily data

void AdapterReadout::stGetNDaDays()
{
    // This state is entered once per day, so each day has its full number of tries.
    Counter = 1;
    // The pause first: what arrives during it belongs to the day asked before.
    resumeIn(timeouts::kAdapterDayPause, [this] {
        // Cleared after the pause and not before it, else late bytes of the previous day would
        // stand in front of this day's answer. The action runs after this method has returned, so
        // it captures nothing but this.
        SBuffer.clear();
        GotNDaONLINE = GotNoData = GotDataActualization = StartCyclesReading = false;
        DataArrived = false;
        Timer = platform::tickCount();
        // Two digits are needed for the day, as the meter index follows without a separator: day 7
        // of index 2 is "DAD072".
        const QByteArray day = QByteArray::number(SI).rightJustified(2, '0');
        LastCommand = "DAD" + day + QByteArray::number(NDaMeterIndex) + "\r\n";
        sendLinkText(LastCommand);
        statusLine(QStringLiteral("Wysylam: %1").arg(QString::fromLatin1(LastCommand.trimmed())),
                   QStringLiteral("ms_GetNDaLastCycles"));
        MachineState = ms_NDaWaitForDays;
    });
}

void AdapterReadout::stNDaWaitForDays()
{
    const QString tag = stateTag();
    fireSetOnConnect(tag);
    // A day answer that is still arriving keeps the wait alive; one that stops is asked again.
    if (DataArrived) {
        // Taken back at each look, so only bytes that arrive after this one move the time-out on
        // again.
        DataArrived = false;
        Timer = platform::tickCount();
    }
    // Both flags are needed: an end without a seen start is not taken for a day.
    const bool complete = StartCyclesReading && GotNDaONLINE;
    const bool other = GotNoData || GotDataActualization || IsNoCarrier;
    auto askAgain = [&] {
        SBuffer.clear();
        GotNDaONLINE = StartCyclesReading = false;
        sendLinkText(LastCommand);
    };
    const AnswerWait missing = adapterWait(
        timeouts::kAdapterDay,
        [&] {
            statusLine(QStringLiteral("Timeout"), tag);
            askAgain();
            statusLine(QStringLiteral("Wysylam: %1").arg(QString::fromLatin1(LastCommand.trimmed())), tag);
        },
        [&] {
            statusLine(QStringLiteral("Timeout"), tag);
            adapterReadoutEnds(leTooManyTries, QStringLiteral("NIE ZWRACA DOBY"), tag, true);
        });
    if (awaitAnswer(complete || other ? Heard::Answer : Heard::Nothing, missing, Counter) !=
        WaitResult::Answered)
        return;
    if (IsNoCarrier) {
        MachineState = ms_Disconnect;
        BreakOnlyMeter = false;
        reportError(leIsNoCarrier, tag);
        // Besides ending the readout, a lost carrier marks the session as stopping.
        breaking = true;
        statusLine(QStringLiteral("Brak nośnej"), tag);
        return;
    }
    if (GotDataActualization) {
        adapterUpdating(tag, tag, GotNDaONLINE);
        return;
    }
    if (GotNoData) {
        Timer = platform::tickCount();
        statusLine(QStringLiteral("BRAK DANYCH DLA DOBY"), tag);
        // A day without data is passed over and the next newer one is asked. If it was the last
        // day, the code goes on with an empty day, so that the days collected so far are still
        // delivered.
        if (SI > UB) {
            --SI;
            StartCyclesReading = false;
            MachineState = ms_GetNDaDays;
            return;
        }
        StartCyclesReading = GotNDaONLINE = true;
    }
    // The day answer is complete.
    QByteArray day;
    if (!GotNoData) {
        const QByteArray &text = SBuffer.text();
        const qsizetype etx = text.indexOf(ETX);
        // Keeps the ETX and the one byte after it, the block check character, and drops whatever
        // follows.
        day = etx >= 0 ? text.left(etx + 2) : text;
    }
    const qsizetype stx = day.indexOf(STX);
    // The check runs from the STX on. An empty day has nothing to check and counts as good, which
    // the last day without data depends on.
    const bool good = day.isEmpty() || CheckCRC(stx >= 0 ? day.mid(stx) : day, FNDasmModemTransmission,
                                                [this](const QString &l) { AddToDebug(l); });
    if (!good) {
        // Asked again as a damaged online answer is.
        AnswerWait damaged = adapterWait(
            timeouts::kAdapterDay,
            [&] {
                statusLine(QStringLiteral("CRC BAD"), tag);
                askAgain();
            },
            [&] { adapterReadoutEnds(leDataCRCFailed, QStringLiteral("Ponawialny błąd CRC"), tag, true); });
        ++damaged.limit;
        awaitAnswer(Heard::AskAgain, damaged, Counter);
        return;
    }
    if (stx >= 0)
        day.remove(stx, 1);
    // Looked up anew, since removing the STX has moved everything after it by one. The check
    // character goes together with the ETX.
    const qsizetype etx = day.indexOf(ETX);
    if (etx >= 0)
        day.remove(etx, 2);
    // With Max = 5 the oldest day (SI = 5) is reported as 1 of 5, the next as 2 of 5.
    if (owner()->OnOnMeterReading)
        owner()->OnOnMeterReading(owner(), Max - SI + 1, Max);
    if (SI >= UB) {
        // The first day that brings data is kept whole, with its head. Later days add only their
        // values, so the result reads as one profile; a day without the expected register code
        // adds nothing.
        if (KMObuff.isEmpty()) {
            KMObuff = day;
        } else if (!IsMeterOBIS) {
            const qsizetype at = day.indexOf(".4.0.1(");
            // The offset 6 skips ".4.0.1" and starts at the opening bracket, so the register code
            // is not repeated within the profile.
            if (at >= 0)
                KMObuff += day.mid(at + 6);
        } else {
            const qsizetype at = day.indexOf("P.01(");
            if (at >= 0)
                KMObuff += day.mid(at);
        }
        // The next day is asked unless the window is used up, in which case the block below
        // replaces the state. With DB = 3 and UB = 2, SI goes from 3 to 2 and asks again, then to
        // 1 and delivers.
        --SI;
        MachineState = ms_GetNDaDays;
    }
    if (SI < UB) {
        KMObuff = fromFirstMarker(KMObuff);
        if (!KMObuff.contains('!'))
            KMObuff += "!";
        FDataList = {KMObuff};
        // If no day brought data, only the "!" added above is in the buffer, and that is reported
        // as an error and not delivered as a profile.
        if (!KMObuff.isEmpty() && KMObuff != "!") {
            MachineState = ms_Disconnect;
            BreakOnlyMeter = true;
            if (owner()->OnMeterReaded)
                owner()->OnMeterReaded(owner(), dataListText(), true);
            statusLine(QStringLiteral("Koniec dobowego"), tag);
        } else {
            adapterReadoutEnds(leNoProfileData, QStringLiteral("Brak danych profilowych"), tag, true);
        }
    }
}

// ----------------------------------------------------------------------------------------------
// The transparent mode

void AdapterReadout::sendTransparentCommand(char letter)
{
    // The same letter goes out as "/R" over Ethernet and as "EXTR" over a modem. With neither flag
    // set nothing is sent, and the calling step runs into its time-out.
    if (FNDa2smEthTransparent)
        sendLinkText(QByteArray("/") + letter + "\r\n");
    if (FNDa2smModTransparent)
        sendLinkText(QByteArray("EXT") + letter + "\r\n");
}

// Unlike adapterReadoutEnds this leads to idle and not to ms_Disconnect. BreakOnlyMeter is set
// after toIdle, so its value here is the one that stands when the error is reported.
void AdapterReadout::transparentStartFails(int code, const QString &status, const QString &tag)
{
    if (!status.isEmpty())
        statusLine(status, tag);
    toIdle(QString());
    BreakOnlyMeter = true;
    reportError(code, tag);
}

void AdapterReadout::stNDaTransparentStateR()
{
    GotStatus0 = GotStatus7 = GotError0 = false;
    SBuffer.clear();
    Counter = 1;
    Timer = platform::tickCount();
    sendTransparentCommand('R');
    statusLine(QStringLiteral("Sending /R"), QStringLiteral("ms_NDaTransparentStateR"));
    MachineState = ms_WaitForRAccept;
}

void AdapterReadout::stWaitForRAccept()
{
    const QString tag = stateTag();
    const AnswerWait w = adapterWait(
        timeouts::kTransparentState,
        [&] {
            SBuffer.clear();
            GotStatus0 = GotStatus7 = GotError0 = false;
            sendTransparentCommand('R');
            statusLine(QStringLiteral("Sending /R"), tag);
        },
        [&] { transparentStartFails(leNDANoResponseForRCommand, QStringLiteral("MILCZY NA R"), tag); });
    // An error outranks a status heard in the same look and sends /R again at once. Status 7 also
    // counts as an answer, since repeating the request would not help; it is turned into "busy"
    // below.
    const Heard heard = GotError0                  ? Heard::AskAgain
                        : GotStatus0 || GotStatus7 ? Heard::Answer
                                                   : Heard::Nothing;
    if (awaitAnswer(heard, w, Counter) != WaitResult::Answered)
        return;
    if (GotStatus7) {
        transparentStartFails(leNDACurrentReadBusy, QString(), tag);
        return;
    }
    // Two clocks start together: Timer measures the whole wait for the ready state, TempTimer the
    // time since the last /S.
    Timer = TempTimer = platform::tickCount();
    GotStatus0 = GotStatus7 = GotStatus3 = false;
    SBuffer.clear();
    sendTransparentCommand('S');
    statusLine(QStringLiteral("Sending /S"), tag);
    MachineState = ms_WaitForStatus3;
}

void AdapterReadout::stWaitForStatus3()
{
    const QString tag = stateTag();
    if (!GotStatus3) {
        // Not one request and its answer: the state is asked for (/S) every few seconds until
        // the adapter reports the meter ready or the whole wait is over.
        if (breaking)
            return;
        // Looked at before the interval, so that when both fall due together the wait ends and no
        // further /S is sent.
        if (platform::tickCount() - Timer >= timeouts::kTransparentReady) {
            transparentStartFails(leNDAStatus3Timeout, QString(), tag);
            return;
        }
        if (platform::tickCount() - TempTimer < timeouts::kTransparentReadyAsk) {
            // The machine has to wake for whichever comes first, the next /S or the end of the
            // whole wait.
            wakeAt(std::min(Timer + timeouts::kTransparentReady, TempTimer + timeouts::kTransparentReadyAsk));
            return;
        }
        SBuffer.clear();
        sendTransparentCommand('S');
        // Only this clock starts again. Setting Timer as well would push the end of the wait
        // forward with each /S, and it would never come.
        TempTimer = platform::tickCount();
        statusLine(QStringLiteral("Sending /S"), tag);
        return;
    }
    // A new request with its own tries. The flags that /B can set are cleared before it goes out,
    // as the status answers to /S may have set some of them.
    Counter = 1;
    GotStatus0 = GotStatus6 = GotStatus7 = GotError1 = false;
    SBuffer.clear();
    Timer = platform::tickCount();
    sendTransparentCommand('B');
    statusLine(QStringLiteral("Sending /B"), tag);
    MachineState = ms_WaitForBAccept;
}

void AdapterReadout::stWaitForBAccept()
{
    const QString tag = stateTag();
    const bool answered = GotStatus0 || GotStatus6 || GotStatus7 || GotError1;
    const AnswerWait w = adapterWait(
        timeouts::kTransparentStart,
        [&] {
            SBuffer.clear();
            GotStatus0 = GotStatus7 = false;
            sendTransparentCommand('B');
            statusLine(QStringLiteral("Sending /B"), tag);
        },
        [&] { transparentStartFails(leNDANoResponseForBCommand, QStringLiteral("MILCZY NA B"), tag); });
    if (awaitAnswer(answered ? Heard::Answer : Heard::Nothing, w, Counter) != WaitResult::Answered)
        return;
    // Either status means that the adapter now passes everything through, and the session signs on
    // again from ms_Connect, this time to the meter. The header, the meter number and the commands
    // gathered so far are dropped, so that nothing from before is taken for the meter's own
    // answer.
    if (GotStatus0 || GotStatus6) {
        Timer = platform::tickCount();
        BreakOnlyMeter = true;
        NoProfile = WasFound = false;
        FCommandList.clear();
        GotHeader = GotVDEWNumber = false;
        Header.clear();
        VDEWNR.clear();
        SBuffer.clear();
        FConnected = false;
        statusLine(QStringLiteral("Transparent Active & FConnected=False"), tag);
        TransparentActive = true;
        MachineState = ms_Connect;
        return;
    }
    // What is left here is status 7, reported as busy, or error 1, reported as not initialised.
    transparentStartFails(GotStatus7 ? leNDACurrentReadBusy : leNDACurrentReadNotInitialized, QString(), tag);
}

} // namespace meter
