#pragma once

// The fields of the meter component: the values behind its published properties, its public
// fields (which the owner and the decoders read and set directly) and the session fields that
// the receive parser and the state machine share. The component is built on this record; the
// receive parser works on it alone.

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

struct LzqjFields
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
    bool FConnected = false;
    QList<QByteArray> FCommandList;
    QList<QByteArray> FDataList;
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
    qint64 FRxCounter = 0;
    qint64 FTxCounter = 0;

    // ----- public fields
    int packetLength = 128;
    int packetNumber = 4;
    quint8 MBusTableNo = 0;
    QByteArray NonStandardID;
    QByteArray typek;
    QByteArray trybkmoa;
    bool StaryKMO = false;
    bool DebugOn = false;
    bool PortDebugOn = false;
    bool AddDTToPort = false;
    QByteArray KMOPass;
    QByteArray KMObuff;
    QByteArray ZMDBuff;
    bool breaking = false;
    bool ConnectionDangerState = false;
    bool ModemConnected = false;
    bool BreakOnlyMeter = false;
    bool IsEcho = false;
    bool IsLZQM = false;
    QByteArray PassToU;
    bool FirstOffSetena = false;
    bool IsDebris = false;
    int SendTimeOut = 1;
    quint8 vLZM = 0;
    quint8 Actual = 1;
    bool MRVLatarka = false;
    bool IsMeterOBIS = false;
    bool IsYUT208 = false;
    bool IsxRU2 = false, IsxRU4 = false, IsxRUWithQI = false;
    bool VDEW = false;
    bool ZMD = false, ABB = false, EMHXC = false, APA = false;
    bool MRV_OBIS = false;
    QByteArray ZMDNR, ZMDTIME, ZMDDATE;
    QByteArray VDEWNR;
    bool GotVDEWNumber = false;
    // The answer that holds the meter number came with a wrong block check: the number was not
    // taken.
    bool GotDamagedNumber = false;
    // The password request came with a wrong block check: its seed was not taken.
    bool GotDamagedP0 = false;
    bool NullWysylac = true;
    int NullIle = 1;
    int NullDelay = 500;
    bool IsBuffLogging = false;
    bool IsDeviceLogging = false;
    bool IsPCLogging = false;
    int HigherBaud = 19200;
    int OldTimer = 0;
    QByteArray BuffLog;
    MemoLines *Memo = nullptr;
    TerminalView *Terminal = nullptr;
    bool FUseTerminal = true;

    // ----- the session
    TLZQJState MachineState = msInit;
    TLZQJState NextStateAfterDelay = msInit;
    int tmpDelay = 0;
    qint64 DelayTimer = 0;
    int DelayCounter = 0;
    qint64 Timer = 0;
    int Counter = 1;
    int FConnectTries = 3; // working copy of ConnectTries for the sign-on under way
    quint8 DisconnectState = 0;
    quint8 ZMDState = 0;
    bool CallNoCarrierError = false;
    bool IsOnlineReaded = false;
    bool IsProfileReaded = false;
    qint64 OpenTime = 0;

    // The answer being received and its partial buffering.
    AnswerBuffer SBuffer;
    QByteArray SPartialBuffer;
    int PartialBufSize = 10000;
    qint64 PartialCounter = 0;
    qint64 RecievedCounter = 0;
    bool DataArrived = false;
    QByteArray t_ansiBuf;
    bool WasPartialDataEnd = false;

    // The meter's identification and the flags the parser sets.
    QByteArray Header;
    bool GotHeader = false;
    bool GotAnswer = false;
    bool GotP0 = false;
    bool isbcc = false;
    QByteArray CLOCommand;
    bool GotACK = false, GotNAK = false, GotERR03 = false, GotSTX = false, GotETX = false, GotEOT = false;
    bool GotLN = false, GotPN = false, GotEndData = false, GotNoData = false, GotDataActualization = false;
    bool GotOK = false, jestCONNECT = false, IsNoDialTone = false, IsBusy = false, IsNoCarrier = false;
    bool IsWQT210 = false;
    bool GotGoodTelegram = false, GotBadTelegram = false, WasLastTelegram = false;
    int LastMBusAccess = -1; // the access number of the last telegram taken in this session; -1: none
    bool GotZMDTime = false, GotZMDDate = false;

    // The command loop.
    QByteArray Command;
    QByteArray LastCommand;
    int CommandCounter = 0;
    qint64 IdleStart = 0;
    quint32 IdleTimeout = 60000;
    bool FDoIdle = true;
    QByteArray OnlineBuffer;
    quint8 CycleState = 0;
    int DataLimit = 1;
    bool SetOnConnectEvent = false;
    int NextSpeed = 300;

    // Passwords, the programming mode and the probes.
    quint8 ActualP0 = 0, ActualP1 = 0, ActualP2 = 0, ActualSETENA = 0, ActualVDEWNumber = 0;
    quint8 acttestcom = 0;
    std::array<QByteArray, 6> tc{"R1_REG13()", "E2_SETENA(1)", "R1_sommer()",
                                 "R1_sync()",  "R1_mrtime()",  "R1_tim()"};
    bool FHasQualityProfile = false;
    bool ReadP01 = true, ReadP02 = false;
    QDate FActualDate;
    bool FirstBlock = false;
    bool TransparentActive = false;
    bool NoProfile = false, WasFound = false;
    QByteArray Forg232_0;

    // Links in stages: the modem, the second unit WQT, the adapter NDa, the radio modem.
    bool FWithHandyModem = false;
    bool GotWQTPassword = false, GotWQTOK = false, WQTPassAccepted = false, WQTPassRejected = false;
    bool GotNDaPassword = false, GotNDaOK = false, NDaPassAccepted = false, NDaPassRejected = false;
    bool TooManyUsers = false, GotEND = false;
    bool GotMeterList = false, GotNDaONLINE = false, StartCyclesReading = false;
    bool GotPacketConfirm = false, GotNDAPacket = false;
    bool GotStatus0 = false, GotStatus3 = false, GotStatus6 = false, GotStatus7 = false;
    bool GotError0 = false, GotError1 = false;
    // The adapter readout.
    int NDaMeterIndex = -1;
    quint32 NDaPacketTimeout = 7000;
    quint8 LastPacket = 0;
    QByteArray LastPacketBody;
    int SI = 0, DB = 0, UB = 0, Max = 0;
    qint64 TempTimer = 0;

    // The text of DataList as one text: every item followed by CR LF.
    QByteArray dataListText() const
    {
        QByteArray out;
        for (const QByteArray &line : FDataList)
            out += line + "\r\n";
        return out;
    }
};

} // namespace meter
