#pragma once

// The fields of the meter component, in three records by who writes them:
// - OwnerSettings: what the owner sets (the values behind the published properties, the public
//   fields); the session reads them.
// - SessionState: what the session's frame and steps keep (the state, timers, counters, the
//   command loop, the meter's identification as the session settled it, passwords under way).
// - ParserReport: the bytes received as the receive parser stores them (ReceivedBytes: the
//   answer buffer, its counters) and what it found in them (ParserFindings: the Got*/Is*/Was*
//   flags, the texts it takes out of answers), which the parser hands back as a value and the
//   session takes; the session reads both and clears them before a new question.
// The session's core is built on all three (`LzqjFields`); the component reaches the published
// names there. The receive parser stores the bytes and only reads the rest; what it found it
// hands back, and what its findings call for the session does, told through the parser's hooks.

#include "meter/answer_buffer.h"
#include "meter/lzqj_types.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <array>

namespace meter {

class MemoLines;
class TerminalView;

// Written by the owner (published properties, public fields, the public methods that take
// arguments: ReadProfile, SetNullDelay). The session adjusts a few for the link or the meter it
// finds: FLZQJMode, FMeterType (also on the receive parser's word), FWatchDogInterval,
// FConnectTriesSetting, FMaxTries, FCheck2x, FWithIrda, FModemInitString, FMBusNo, FEthTimeout,
// FWQTWaitDelay, NullIle, NullDelay and NonStandardID (a default).
struct OwnerSettings
{
    // ----- behind the published properties
    int FComNumber = 0;
    QString FComDevice; // the serial device (/dev/ttyUSB0); empty: /dev/ttyS<ComNumber - 1>
    int FComSpeed = 0;
    QByteArray FNo485;
    bool FCheck2x = false;
    int FConnectTriesSetting = 3; // property ConnectTries
    int FMaxTries = 3;
    TLZQJMode FLZQJMode = lcmRRW;
    TLZQJLT FMeterType = mtMRV;
    bool FOrdersAsString = true;
    bool FWithCLO = false;
    bool FWith485 = false;
    bool FWithIrda = false;
    bool FWithElester = false;
    bool FWithRadio = false;
    quint16 FElesterObjectNo = 0;
    quint32 FWatchDogInterval = 3000;
    QByteArray FSimpleIECRegs;
    QByteArray FxRUQICanals = "11110000";
    QByteArray FPassword;
    bool FDefaultSpeeds = true;
    QDate FDateFrom;
    QDate FDateTo;
    int FCyclesBack = 0;
    TDialType FModemDialType = dtTonowe;
    bool FModemTransmission = false;
    QByteArray FModemInitString;
    QByteArray FModemDialNumber;
    bool FNDasmModemTransmission = false;
    bool FNDa2smEthTransparent = false;
    bool FNDa2smModTransparent = false;
    bool FNDasmPacketTransmission = false;
    bool FWQTTransmission = false;
    quint32 FWQTWaitDelay = 30000;
    QByteArray FWQTPassword;
    bool FPCWithGSMModem = false;
    TGSMFrameFormat FGSMFrameFormat = ff7E1;
    bool FWithTC65 = false;
    QString FEthIP;
    int FEthPort = 0;
    int FEthTimeout = 5000;
    bool FOPTOHigher = false;
    bool FWithTransparentETH = false;
    bool FWithGPRS = false;
    bool FProcessCycles = false;
    bool FProcessHours = false;
    bool FProcessSummerWinter = false;
    QByteArray FMBusNo;
    TMBusAddr FMBusAddr = atExtended;
    bool FWithMBus = false;
    bool FThreadWorkDelay = false;
    int FWhatProfile = 1;

    // ----- public fields
    int packetLength = 128;
    int packetNumber = 4;
    quint8 MBusTableNo = 0;
    QByteArray NonStandardID;
    bool DebugOn = false;
    bool PortDebugOn = false;
    bool AddDTToPort = false;
    bool NullWysylac = true;
    int NullIle = 1;
    int NullDelay = 500;
    bool IsBuffLogging = false;
    bool IsDeviceLogging = false;
    bool IsPCLogging = false;
    int HigherBaud = 19200;
    quint32 IdleTimeout = 60000;
    MemoLines *Memo = nullptr;
    TerminalView *Terminal = nullptr;
    bool FUseTerminal = true;
};

// Written by the session: its frame, its steps and the identification it runs (acceptWorkMode,
// SetMeterTypek). The receive parser only reads it.
struct SessionState
{
    // ----- behind the published read-only properties
    bool FConnected = false;
    qint64 FTxCounter = 0;
    // The command loop: the owner queues commands (CommandList, SendCommand), the steps run and
    // add to them and leave the answers in DataList.
    QList<QByteArray> FCommandList;
    QList<QByteArray> FDataList;

    // ----- the meter as the session identified it, and the session's public fields
    QByteArray typek;
    QByteArray trybkmoa;
    bool StaryKMO = false;
    QByteArray KMObuff;
    QByteArray ZMDBuff;
    bool breaking = false;
    bool ConnectionDangerState = false;
    bool ModemConnected = false;
    bool BreakOnlyMeter = false;
    bool IsLZQM = false;
    QByteArray PassToU;
    bool FirstOffSetena = false;
    int SendTimeOut = 1;
    quint8 vLZM = 0;
    quint8 Actual = 1;
    bool MRVLatarka = false;
    bool IsMeterOBIS = false;
    bool IsYUT208 = false;
    bool IsxRU2 = false, IsxRU4 = false, IsxRUWithQI = false;
    bool VDEW = false;
    bool MRV_OBIS = false;
    int OldTimer = 0;
    // The traffic both ways, for the owner's log (GetBufferForLogging).
    QByteArray BuffLog;

    // ----- the session
    TLZQJState MachineState = msInit;
    TLZQJState NextStateAfterDelay = msInit;
    int tmpDelay = 0;
    qint64 DelayTimer = 0;
    int DelayCounter = 0;
    qint64 Timer = 0;
    int Counter = 1;
    int FConnectTries = 3; // working copy of ConnectTries for the sign-on under way
    ZmdStep ZMDState = ZmdStep::Plain;
    bool IsOnlineReaded = false;
    bool IsProfileReaded = false;
    qint64 OpenTime = 0;
    // Above this many characters of a long table answer its front is moved aside.
    int PartialBufSize = 10000;
    // The command just sent, whose echo the receive parser removes.
    QByteArray CLOCommand;

    // The command loop.
    QByteArray Command;
    QByteArray LastCommand;
    int CommandCounter = 0;
    qint64 IdleStart = 0;
    bool FDoIdle = true;
    CycleStep CycleState = CycleStep::None;
    int DataLimit = 1;
    bool SetOnConnectEvent = false;
    int NextSpeed = 300;

    // Passwords, the programming mode and the probes.
    quint8 ActualP0 = 0, ActualVDEWNumber = 0;
    quint8 acttestcom = 0;
    std::array<QByteArray, 6> tc{"R1_REG13()", "E2_SETENA(1)", "R1_sommer()",
                                 "R1_sync()",  "R1_mrtime()",  "R1_tim()"};
    bool FHasQualityProfile = false;
    bool ReadP01 = true, ReadP02 = false;
    bool TransparentActive = false;

    // Why the TCP connection of the session could not be made, in the port's words (Polish);
    // empty while nothing has gone wrong. A session clears it when it opens its link.
    QString LinkError;
    // The identification message the meter answered the addressed call with, when the family
    // called does not take it (a meter of another maker): the last of the sign-on; empty while none
    // came. Cleared as a sign-on starts.
    QByteArray RefusedHeader;

    // Links in stages, and the adapter readout.
    int NDaMeterIndex = -1;
    int SI = 0, DB = 0, UB = 0, Max = 0;

    // The text of DataList as one text: every item followed by CR LF.
    QByteArray dataListText() const
    {
        QByteArray out;
        for (const QByteArray &line : FDataList)
            out += line + "\r\n";
        return out;
    }
};

// The bytes received, as the receive parser stores them: the answer buffer and its partial
// buffering, the M-Bus answer, the counters. The session takes answers out of SBuffer and clears
// it before a new question.
struct ReceivedBytes
{
    qint64 FRxCounter = 0; // behind the published property RxCounter

    // The answer being received and its partial buffering.
    AnswerBuffer SBuffer;
    QByteArray SPartialBuffer;
    qint64 PartialCounter = 0;
    qint64 RecievedCounter = 0;
    bool DataArrived = false;
    QByteArray t_ansiBuf; // the M-Bus answer
    bool WasPartialDataEnd = false;
};

// What the receive parser found in the bytes received: the session's record of what the meter,
// the modem and the units have answered. The parser never writes the session's record: it
// works on a copy and hands the record as it found it back (`ReceiveParser::feed` returns it),
// and the session takes it. A few steps also stand in for an answer the link cannot give
// (GotACK, GotHeader and Header of M-Bus, GotVDEWNumber, jestCONNECT, GotNDaONLINE,
// StartCyclesReading, GotBadTelegram, ZMDTIME/ZMDDATE of the /EMH readout), and the
// identification refines ZMD, ABB, EMHXC, APA and VDEWNR.
struct ParserFindings
{
    // The meter's identification message, its family and number, its clock.
    QByteArray Header;
    bool GotHeader = false;
    bool GotAnswer = false;
    bool IsEcho = false;
    bool IsDebris = false;
    bool ZMD = false, ABB = false, EMHXC = false, APA = false;
    QByteArray ZMDNR, ZMDTIME, ZMDDATE;
    QByteArray VDEWNR;
    bool GotVDEWNumber = false;
    // The answer that holds the meter number came with a wrong block check: the number was not
    // taken.
    bool GotDamagedNumber = false;
    bool GotZMDTime = false, GotZMDDate = false;

    // The password seed.
    bool GotP0 = false;
    // The password request came with a wrong block check: its seed was not taken.
    bool GotDamagedP0 = false;
    // The block check of the last whole block looked at was right.
    bool isbcc = false;
    QByteArray KMOPass;

    // Control characters, ends and keyword answers.
    bool GotACK = false, GotNAK = false, GotERR03 = false, GotSTX = false, GotETX = false, GotEOT = false;
    bool GotLN = false, GotPN = false, GotEndData = false, GotNoData = false, GotDataActualization = false;
    bool GotOK = false, jestCONNECT = false, IsNoDialTone = false, IsBusy = false, IsNoCarrier = false;
    // The lost carrier was reported (once a session).
    bool CallNoCarrierError = false;
    bool IsWQT210 = false;
    bool GotGoodTelegram = false, GotBadTelegram = false, WasLastTelegram = false;
    int LastMBusAccess = -1; // the access number of the last telegram taken in this session; -1: none

    // Links in stages: the second unit WQT, the adapter NDa.
    bool GotWQTPassword = false, GotWQTOK = false, WQTPassAccepted = false, WQTPassRejected = false;
    bool GotNDaPassword = false, GotNDaOK = false, NDaPassAccepted = false, NDaPassRejected = false;
    bool TooManyUsers = false, GotEND = false;
    bool GotMeterList = false, GotNDaONLINE = false, StartCyclesReading = false;
    bool GotPacketConfirm = false, GotNDAPacket = false;
    bool GotStatus0 = false, GotStatus3 = false, GotStatus6 = false, GotStatus7 = false;
    bool GotError0 = false, GotError1 = false;
};

// What the receive parser keeps of the bytes received and found in them.
struct ParserReport : ReceivedBytes, ParserFindings
{
    // Before a new question: the answer flags of the meter and the modem, and the answer buffer.
    void clearAnswerFlags()
    {
        GotACK = GotNAK = GotERR03 = GotEndData = GotEOT = GotSTX = GotETX = GotPN = GotLN = false;
        GotOK = jestCONNECT = IsBusy = IsNoDialTone = IsNoCarrier = false;
        GotDamagedNumber = GotDamagedP0 = false;
        SBuffer.clear();
        SPartialBuffer.clear();
    }
    // Before a new sign-on: the identification, the echo, the password seed's text and the lost
    // carrier, and the answer buffer.
    void clearIdentification()
    {
        GotHeader = false;
        SBuffer.clear();
        Header.clear();
        IsEcho = CallNoCarrierError = false;
        KMOPass.clear();
        GotVDEWNumber = false;
    }
};

struct LzqjFields : OwnerSettings, SessionState, ParserReport
{
};

} // namespace meter
