#pragma once

// The enumerations, records and event types of the meter-communication component.

#include "meter/online/online_record.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cmath>
#include <functional>
#include <limits>

namespace meter {

class TCustomLZQJ;

// The readout mode of a session (property `LZQJMode`).
enum TLZQJMode : int {
    lcmRRW = 0,
    lcmRR,
    lcmS,
    lcmFR,
    lcmCFR,
    lcmRU1,
    lcmRU2,
    lcmCRU1,
    lcmCRU2,
    lcm05FR,
    lcm05CFR,
    lcm24,
    lcmTabU1,
    lcmTabU2,
    lcmTabS,
    lcmCTabU1,
    lcmCTabU2,
    lcmCTabS,
    lcmLog,
    lcmNDaONL,
    lcmNDaProfile,
    lcmNDa24,
    lcmNDaFR,
    lcmNDaLZQM,
    lcmTabU1OBIS,
    lcmTabU2OBIS,
    lcmTabSOBIS,
    lcmSimpleIEC,
    lcmSynchAll,
    lcmOnlineLGZ,
    lcmLegalProfile,
};
constexpr int LZQJModeCount = lcmLegalProfile + 1;

// The meter family the component addresses (property `MeterType`).
enum TLZQJLT : int { mtMRV = 0, mtEMH, mtLGZ, mtMRVOBIS, mtABB, mtAPA };

// The serial frame towards a GSM modem on the PC side.
enum TGSMFrameFormat : int { ff7E1 = 0, ff8N1 };
enum TDialType : int { dtTonowe = 0, dtImpulsowe };
enum TMBusAddr : int { atBasic = 0, atExtended };

// The codes passed to `OnError`.
enum TLZQJErrorCode : int {
    lePortNoOpen = -1,
    leModemInitError = -2,
    leNoConnect = -3,
    leIsBusy = -4,
    leIsNoDialTone = -5,
    leIsNoCarrier = -6,
    leModemConnectingError = -7,
    leTooManyTries = -9,
    leCommandRejected = -10,
    leDataCRCFailed = -11,
    leNoResponse = -12,
    leWQTNotRespond = -13,
    leWQTBadPassword = -14,
    leNoP0 = -15,
    leNDANotRespond = -17,
    leNDABadPassword = -18,
    leDisconnect = -20,
    leNoIrda = -30,
    leNoPasswordReq = -40,
    lePasswordRejected = -41,
    leSPasswordRejected = -42,
    leNoNumber = -43,
    leNoProfileData = -44,
    leNoMeterOnList = -45,
    leNoMeterList = -46,
    leNoOnlineFromMeter = -47,
    leNoDataAtNDA = -48,
    leNDAActualization = -49,
    leNDATooManyUsers = -51,
    leNDANoResponseForRCommand = -52,
    leNDACurrentReadBusy = -53,
    leNDAStatus3Timeout = -54,
    leNDANoResponseForBCommand = -55,
    leNDACurrentReadNotInitialized = -56,
    leNoATH = -57,
    leNoATA = -58,
    leRegisterFrameError = -59,
    // A link, interface or readout this build of the component does not offer yet.
    leFunctionNotAvailable = -60,
    leNoSelectedPort = -100,
    lePortIsBusy = -101,
    lePortWatchDogError = -102,
    lePortOpenError = -103,
    leIdleWatchDog = -104,
    leIdleNAK = -105,
    leDebrisOnLine = -106,
    leMachineWatchDogError = -107,
    leSocketError = -200,
};

// The session states (`MachineState`). Each has its row in the table of states
// (session/session_states.cpp): its name, user text and step.
enum TLZQJState : int {
    msInit = 0,
    ms_Idle = 1,
    ms_WaitForData = 2,
    ms_SendCommandDelay = 3,
    ms_WaitForAcceptCommand = 4,
    ms_InitModem = 5,
    ms_ConnectByModem = 6,
    ms_SendCommand = 7,
    ms_WaitForWQT = 8,
    ms_WaitForWQTLogging = 9,
    ms_WaitForNDa = 11,
    ms_WaitForNDaLogging = 12,
    ms_WaitForETHConnection = 14,
    ms_ConnectByETH = 15,
    ms_ConnectByETHPacket = 16,
    ms_ConnectByETHStep2 = 21,
    ms_Connect = 22,
    ms_CheckForDebris = 23,
    ms_AddressCall = 25,
    ms_WaitForConnectAddress = 26,
    ms_SendNulls = 27,
    ms_ConnectPalkaZapalka = 28,
    ms_WaitForConnectPalkaZapalka = 29,
    ms_ConnectAddress = 30,
    ms_AcceptWorkMode = 31,
    ms_WaitForP0 = 32,
    ms_AcceptWorkMode_Step1 = 33,
    ms_SendSetena = 34,
    ms_WaitForAcceptSetena = 35,
    ms_sendQuestionLZQM = 37,
    ms_SendTestCommand = 39,
    ms_WaitForAcceptTestCommand = 40,
    ms_WaitForAcceptDynamicPass = 42,
    ms_WaitForAcceptStaticPass = 43,
    ms_PrepareRegistryTable = 45,
    ms_sendQuestionKMO = 47,
    ms_WaitForMeterNumber = 49,
    ms_GetZMDBlock = 51,
    ms_sendQuestionOBIS = 53,
    ms_GetUserTableOBIS = 55,
    ms_RegElesterFrameNo1 = 57,
    ms_WaitForRegFrameNo1 = 58,
    ms_RegElesterFrameNo2 = 59,
    ms_WaitForRegFrameNo2 = 60,
    ms_RegElesterFrameNo3 = 61,
    ms_WaitForRegFrameNo3 = 62,
    ms_ConnectByElester = 63,
    ms_WaitForDataLZMWBCC = 65,
    ms_WaitForRegistryTable = 67,
    ms_WaitForAcceptQuestionOBIS = 69,
    ms_GetMRVOBISBlock = 70,
    ms_GetFinalInfoOBIS = 71,
    ms_WaitForUserTableOBIS = 72,
    ms_GetMRVOBISQualityBlock = 73,
    ms_WaitForAcceptQuestionLZQJ = 74,
    ms_GetLZQJBlock = 75,
    ms_WaitForDobowyLZQJ = 76,
    ms_WaitForAcceptQuestionLZQM = 78,
    ms_CheckTimeLZQM = 79,
    ms_GetLZQMBlock = 80,
    ms_WaitForDobowyZMD = 82,
    ms_GetZMDTime = 83,
    ms_GetZMDDate = 84,
    ms_WaitForAcceptQuestionKMO = 86,
    ms_SearchIndexKMO = 87,
    ms_CheckTimeKMO = 88,
    ms_GetKMOBlock = 89,
    ms_GetFinalInfoKMO = 90,
    ms_RecalcIndex = 91,
    ms_SendSetenaOff = 92,
    ms_GetMeterList = 100,
    ms_WaitForMeterList = 101,
    ms_GetNDaNormalData = 102,
    ms_SetPacketMode = 103,
    ms_WaitForPacketMode = 104,
    ms_GetNDaPacketData = 105,
    ms_WaitForNDaPacket = 106,
    ms_GetNDaOnline = 107,
    ms_WaitForNDaOnline = 108,
    ms_GetNDaProfile = 109,
    ms_GetNDaLastCycles = 110,
    ms_GetNDaDays = 111,
    ms_NDaWaitForDays = 112,
    ms_GetLastCyclesNDaLZQM = 113,
    ms_NDaTransparentStateR = 115,
    ms_WaitForRAccept = 116,
    ms_WaitForStatus3 = 117,
    ms_WaitForBAccept = 118,
    ms_InitMBusConnection = 130,
    ms_WaitForInitMBusAccept1 = 131,
    ms_WaitForInitMBusAccept2 = 132,
    ms_WaitForAcceptMBusWorkMode = 133,
    ms_ReadNextMBusTelegram = 134,
    ms_WaitForMBusTelegram = 135,
    ms_MBusIdle = 136,
    ms_WaitForAcceptMBusCommand = 137,
    ms_MBusSynchronizeAll = 138,
    ms_MBusSetTelegramTable = 139,
    ms_GetLegalProfile = 150,
    ms_WaitForLegalProfile = 151,
    ms_ConnectAddress_Step1 = 231,
    ms_ConnectAddress_Step2 = 232,
    ms_Delay = 250,
    ms_DelayDisconnect = 251, // a state of the table that no transition enters; it has no step
    ms_WaitForStabilization = 252,
    ms_SendDisconnect = 253,
    ms_Disconnect = 254,
    ms_Done = 255,
};

// The sub-states of a session: each names where the session stands inside a state or a run of
// states; the number each stands for is what the debug lines show.

// The step of a load-profile readout (`CycleState`): what the family's wait state takes from the
// next answer and where the readout goes on. 1 opens every readout; after it each family numbers
// its steps its own way, so those names carry the family.
enum class CycleStep : quint8 {
    None = 0,    // no readout has set a step
    Opening = 1, // the opening questions: the meter's clock, its period, its configuration
    // OBIS meters; their user-table readout has the one step `ObisTable`.
    ObisTable = 1,       // the user table asked
    ObisLoadDay = 2,     // a day (or the newest periods) of the load profile P.01 asked
    ObisFinalDue = 3,    // the days are read: the final information comes next
    ObisFinalInfo = 4,   // the final information asked
    ObisQualityDay = 20, // a day (or the newest periods) of the quality profile P.02 asked
    // The maker's meters with the older numbering: a ring of records asked by block and index.
    KmoSearchIndex = 2,  // a record asked in the search for the first wanted one
    KmoIndexFound = 3,   // the first wanted record found: the clock check comes next
    KmoCheckClock = 4,   // the meter's clock asked, to keep off a period boundary
    KmoClockChecked = 5, // the clock read: a block, or the index moved on, comes next
    KmoBlock = 6,        // a block of records asked
    KmoFinalInfo = 7,    // the closing questions asked
    // EMH LZQJ meters: day blocks asked by date.
    LzqjDays = 2, // the day blocks
    // EMH LZQM and LZQJ(s) meters: a ring of records read record by record.
    LzqmEstimateClock = 2, // before a record: is the meter's clock, as reckoned here, near a boundary?
    LzqmCheckClock = 3,    // the meter's clock asked
    LzqmClockClear = 4,    // the meter is clear of the boundary: the record comes next
    LzqmRecord = 5,        // a record asked
};

// The step of the session's end in `ms_SendDisconnect` (`DisconnectState`).
enum class DisconnectStep : quint8 {
    None = 0,          // the session is not ending
    BreakCommand = 1,  // the break command that ends the meter dialogue, sent three times
    ChooseLinkEnd = 2, // how the link ends: through its modem or at once
    WqtEnd = 3,        // the WQT modem's end frame, twice
    NDasmQuit = 4,     // "QUIT" to the NDasm modem, twice
    ModemEscape = 5,   // "+" three times: the modem takes its commands again
    ModemHangUp = 6,   // "ATH", twice
    AdapterQuit = 7,   // "QUIT" to a transparent NDa2sm adapter, when there is one
    CloseLink = 8,     // the port or socket closed
    Finish = 9,        // no longer connected: the session is done
};

// A table readout of a ZMD-family meter chained with its daily profile (`ZMDState`).
enum class ZmdStep : quint8 {
    Plain = 0,            // a readout of its own
    TableThenProfile = 1, // a table readout that the meter's daily profile is to follow
    ChainedProfile = 2,   // the daily profile read after the table, delivered with the table text
};

// The registration of Elester frame `frame` (1..3): the state that sends it and the state that
// waits for its acknowledgement.
constexpr TLZQJState regElesterFrameState(int frame)
{
    return TLZQJState(ms_RegElesterFrameNo1 + 2 * (frame - 1));
}
constexpr TLZQJState waitForRegFrameState(int frame)
{
    return TLZQJState(ms_WaitForRegFrameNo1 + 2 * (frame - 1));
}

// A load-profile entry and the post-processed cycles (declared for `OnProfileProcessed`, which
// is never fired).
struct TProfileRec
{
    double DT = 0;
    double Values[4] = {0, 0, 0, 0};
    int Period = 0;
};
struct TProcessedCycles
{
    QList<TProfileRec> Cycles;
    QList<TProfileRec> Hours;
};

// A block of received bytes as the port and socket events hand it to the receive parser.
using TACArray = QByteArray;

// Event types; the first parameter is the component that fires the event.
using TNotifyEvent = std::function<void(TCustomLZQJ *Sender)>;
using TOnLZQJError = std::function<void(TCustomLZQJ *Sender, const QString &Command, int ErrorCode)>;
using TOnCommandCompleted = std::function<void(TCustomLZQJ *Sender, const QByteArray &Command)>;
using TOnDebugEvent = std::function<void(TCustomLZQJ *Sender, const QString &DebugString)>;
using TOnMeterReaded = std::function<void(TCustomLZQJ *Sender, const QByteArray &Dane, bool CRC)>;
using TOnOnlineReaded = std::function<void(TCustomLZQJ *Sender, TOnlineRec Dane)>;
using TMeterReading = std::function<void(TCustomLZQJ *Sender, int Counter, int Limit)>;
using TOnProfileProcessed = std::function<void(TCustomLZQJ *Sender, const TProcessedCycles &Dane)>;

} // namespace meter
