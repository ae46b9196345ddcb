#pragma once

// The meter-communication component: one instance talks to one electricity meter at a time
// over a serial port or a TCP connection, signs on by IEC 62056-21, identifies the meter, runs
// its commands and table readouts, and reports by events and debug lines.
//
// This class is the component as its users see it: the published properties, the events, the
// public methods and the public fields. Everything else is the session it owns
// (meter/session/session.h): a state machine whose steps run when they are due; `MainTimer` is
// a heartbeat. The published values and the public fields are the session's own, reached here by
// name.

#include "meter/lzqj_fields.h"
#include "meter/lzqj_types.h"

#include "platform/port.h"
#include "platform/time_source.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>

namespace meter {

// A published property whose setter only stores the value.
#define LZQJ_PROPERTY(Type, Name)                                                                            \
    Type Name() const                                                                                        \
    {                                                                                                        \
        return m_f.F##Name;                                                                                  \
    }                                                                                                        \
    void set##Name(Type value)                                                                               \
    {                                                                                                        \
        m_f.F##Name = value;                                                                                 \
    }

class OnlineReadout;
class Session;

class TCustomLZQJ : public QObject
{
    Q_OBJECT
public:
    explicit TCustomLZQJ(QObject *AOwner = nullptr);
    ~TCustomLZQJ() override;

    // ----- published events (called only when assigned)
    TOnCommandCompleted OnCommandCompleted;
    TOnLZQJError OnError;
    TNotifyEvent OnConnect;
    TNotifyEvent OnModemConnect;
    TNotifyEvent OnMeterDisconnect;
    TNotifyEvent OnDisconnect;
    TNotifyEvent OnChangeState;
    TOnDebugEvent OnDebug;
    TMeterReading OnOnMeterReading;
    TOnMeterReaded OnMeterReaded;
    TOnOnlineReaded OnOnlineReaded;
    TOnProfileProcessed OnProfileProcessed;

private:
    // The tests of the session's own steps reach the session through this one seam.
    friend struct SessionAccess;
    // The session this component is the face of; its fields behind the properties and the
    // public fields.
    std::unique_ptr<Session> m_s;
    LzqjFields &m_f;

public:
    // ----- published properties
    // The serial port's number (log file names) and device.
    int ComNumber() const { return m_f.FComNumber; }
    void setComNumber(int value);
    QString ComDevice() const;
    void setComDevice(const QString &device);
    int ComSpeed() const { return m_f.FComSpeed; }
    void setComSpeed(int value);
    QByteArray No485() const { return m_f.FNo485; }
    void setNo485(const QByteArray &value) { m_f.FNo485 = value; }
    LZQJ_PROPERTY(bool, Check2x)
    int ConnectTries() const { return m_f.FConnectTriesSetting; }
    void setConnectTries(int value) { m_f.FConnectTriesSetting = value; }
    LZQJ_PROPERTY(int, MaxTries)
    LZQJ_PROPERTY(TLZQJMode, LZQJMode)
    LZQJ_PROPERTY(TLZQJLT, MeterType)
    LZQJ_PROPERTY(bool, OrdersAsString)
    LZQJ_PROPERTY(bool, WithCLO)
    LZQJ_PROPERTY(bool, With485)
    LZQJ_PROPERTY(bool, WithIrda)
    LZQJ_PROPERTY(bool, WithElester)
    LZQJ_PROPERTY(bool, WithRadio)
    LZQJ_PROPERTY(quint16, ElesterObjectNo)
    LZQJ_PROPERTY(quint32, WatchDogInterval)
    bool Connected() const { return m_f.FConnected; }
    QList<QByteArray> CommandList() const { return m_f.FCommandList; }
    void setCommandList(const QList<QByteArray> &list) { m_f.FCommandList = list; }
    QList<QByteArray> DataList() const { return m_f.FDataList; }
    void setDataList(const QList<QByteArray> &list) { m_f.FDataList = list; }
    QByteArray SimpleIECRegs() const { return m_f.FSimpleIECRegs; }
    void setSimpleIECRegs(const QByteArray &value) { m_f.FSimpleIECRegs = value; }
    QByteArray xRUQICanals() const { return m_f.FxRUQICanals; }
    void setxRUQICanals(const QByteArray &value) { m_f.FxRUQICanals = value; }
    // Always exactly 10 characters once set: padded with blanks or cut.
    QByteArray Password() const { return m_f.FPassword; }
    void setPassword(const QByteArray &value);
    LZQJ_PROPERTY(bool, DefaultSpeeds)
    LZQJ_PROPERTY(QDate, DateFrom)
    LZQJ_PROPERTY(QDate, DateTo)
    LZQJ_PROPERTY(int, CyclesBack)
    LZQJ_PROPERTY(TDialType, ModemDialType)
    LZQJ_PROPERTY(bool, ModemTransmission)
    QByteArray ModemInitString() const { return m_f.FModemInitString; }
    void setModemInitString(const QByteArray &value) { m_f.FModemInitString = value; }
    QByteArray ModemDialNumber() const { return m_f.FModemDialNumber; }
    void setModemDialNumber(const QByteArray &value) { m_f.FModemDialNumber = value; }
    LZQJ_PROPERTY(bool, NDasmModemTransmission)
    LZQJ_PROPERTY(bool, NDa2smEthTransparent)
    LZQJ_PROPERTY(bool, NDa2smModTransparent)
    LZQJ_PROPERTY(bool, NDasmPacketTransmission)
    LZQJ_PROPERTY(bool, WQTTransmission)
    LZQJ_PROPERTY(quint32, WQTWaitDelay)
    QByteArray WQTPassword() const { return m_f.FWQTPassword; }
    void setWQTPassword(const QByteArray &value) { m_f.FWQTPassword = value; }
    LZQJ_PROPERTY(bool, PCWithGSMModem)
    LZQJ_PROPERTY(TGSMFrameFormat, GSMFrameFormat)
    LZQJ_PROPERTY(bool, WithTC65)
    // Normalised: an address written with three digits in every octet loses its leading zeros.
    QString EthIP() const { return m_f.FEthIP; }
    void setEthIP(const QString &value);
    LZQJ_PROPERTY(int, EthPort)
    LZQJ_PROPERTY(int, EthTimeout)
    LZQJ_PROPERTY(bool, OPTOHigher)
    LZQJ_PROPERTY(bool, WithTransparentETH)
    LZQJ_PROPERTY(bool, WithGPRS)
    LZQJ_PROPERTY(bool, ProcessCycles)
    LZQJ_PROPERTY(bool, ProcessHours)
    LZQJ_PROPERTY(bool, ProcessSummerWinter)
    QByteArray MBusNo() const { return m_f.FMBusNo; }
    void setMBusNo(const QByteArray &value) { m_f.FMBusNo = value; }
    LZQJ_PROPERTY(TMBusAddr, MBusAddr)
    LZQJ_PROPERTY(bool, WithMBus)
    LZQJ_PROPERTY(bool, ThreadWorkDelay)
    LZQJ_PROPERTY(int, WhatProfile)
    qint64 RxCounter() const { return m_f.FRxCounter; }
    qint64 TxCounter() const { return m_f.FTxCounter; }

    // ----- public fields (the session's own, by name)
    int &packetLength = m_f.packetLength;
    int &packetNumber = m_f.packetNumber;
    quint8 &MBusTableNo = m_f.MBusTableNo;
    QByteArray &NonStandardID = m_f.NonStandardID;
    QByteArray &typek = m_f.typek;
    QByteArray &trybkmoa = m_f.trybkmoa;
    bool &StaryKMO = m_f.StaryKMO;
    bool &DebugOn = m_f.DebugOn;
    bool &PortDebugOn = m_f.PortDebugOn;
    bool &AddDTToPort = m_f.AddDTToPort;
    QByteArray &KMOPass = m_f.KMOPass;
    QByteArray &KMObuff = m_f.KMObuff;
    QByteArray &ZMDBuff = m_f.ZMDBuff;
    bool &breaking = m_f.breaking;
    bool &ConnectionDangerState = m_f.ConnectionDangerState;
    bool &ModemConnected = m_f.ModemConnected;
    bool &BreakOnlyMeter = m_f.BreakOnlyMeter;
    bool &IsEcho = m_f.IsEcho;
    bool &IsLZQM = m_f.IsLZQM;
    QByteArray &PassToU = m_f.PassToU;
    bool &FirstOffSetena = m_f.FirstOffSetena;
    bool &IsDebris = m_f.IsDebris;
    int &SendTimeOut = m_f.SendTimeOut;
    quint8 &vLZM = m_f.vLZM;
    quint8 &Actual = m_f.Actual;
    bool &MRVLatarka = m_f.MRVLatarka;
    bool &IsMeterOBIS = m_f.IsMeterOBIS;
    bool &IsYUT208 = m_f.IsYUT208;
    bool &IsxRU2 = m_f.IsxRU2;
    bool &IsxRU4 = m_f.IsxRU4;
    bool &IsxRUWithQI = m_f.IsxRUWithQI;
    bool &VDEW = m_f.VDEW;
    bool &ZMD = m_f.ZMD;
    bool &ABB = m_f.ABB;
    bool &EMHXC = m_f.EMHXC;
    bool &APA = m_f.APA;
    bool &MRV_OBIS = m_f.MRV_OBIS;
    QByteArray &ZMDNR = m_f.ZMDNR;
    QByteArray &ZMDTIME = m_f.ZMDTIME;
    QByteArray &ZMDDATE = m_f.ZMDDATE;
    QByteArray &VDEWNR = m_f.VDEWNR;
    bool &GotVDEWNumber = m_f.GotVDEWNumber;
    bool &NullWysylac = m_f.NullWysylac;
    int &NullIle = m_f.NullIle;
    int &NullDelay = m_f.NullDelay;
    bool &IsBuffLogging = m_f.IsBuffLogging;
    bool &IsDeviceLogging = m_f.IsDeviceLogging;
    bool &IsPCLogging = m_f.IsPCLogging;
    int &HigherBaud = m_f.HigherBaud;
    int &OldTimer = m_f.OldTimer;
    QByteArray &BuffLog = m_f.BuffLog;
    MemoLines *&Memo = m_f.Memo;
    TerminalView *&Terminal = m_f.Terminal;
    bool &FUseTerminal = m_f.FUseTerminal;
    // The meter's identification message as the sign-on took it (read only): the meter check
    // names it when the component can tell no firmware version.
    const QByteArray &Header = m_f.Header;
    // Why the TCP connection of the last session could not be made (refused, no route, ...), in
    // Polish; empty when it was made or its wait ran out unanswered (read only): the owner names
    // the reason beside the error the session reported.
    const QString &LinkError = m_f.LinkError;
    // The identification a meter answered the addressed call with that the family called does not
    // take, a meter of another maker (read only): its message as it came, CR LF included; empty
    // when none came in the last sign-on. The owner names it beside the error the session
    // reported, which is the one of a meter that does not answer.
    const QByteArray &RefusedHeader = m_f.RefusedHeader;
    // The idle session's keep-alive time-out, set at creation.
    quint32 &IdleTimeout = m_f.IdleTimeout;

    // ----- public methods
    // Starts a session: opens the port or the TCP connection, signs on.
    void Connect();
    // Signs on over a port its caller has open (and keeps: it is never freed here). The port's
    // received bytes come to this component until releasePort() or the next session.
    void TestConnect(platform::Port *Port, QObject *AOwner = nullptr);
    // Ends the session and the link.
    void Disconnect();
    // Ends the meter dialogue and keeps the link.
    void DisconnectFromMeter();
    // Starts the meter dialogue over a link that is up (the answer to `OnModemConnect`).
    void ReadByModem();
    // Queues a command; always true.
    bool SendCommand(const QByteArray &S);
    int GetMachineState() const;
    static QString GetMainResultStr(int code);
    static QString GetMainStatustStr(int state);
    QByteArray GetMeterNumber() const;
    QByteArray GetMBusExtAddr() const { return _mbusExtAddr; }
    QByteArray GetMeterSoftStr() const;
    quint8 GetMeterSoftByte() const;
    int GetMRVSoft() const;
    QByteArray GetMeterType() const;
    QString GetMBusData() const;
    void ReadOnline(quint32 co_online, quint32 co_stany);
    void DecodeOnline(const QByteArray &s);
    // Decodes the built-in EC9 sample readout as if a meter had sent it; sets `typek` to "EC9".
    void Test();
    // The unit factor of the online decoder's unit-scaled rows.
    static double GetUnitMultiplier(quint8 Kind, const QByteArray &UnitText);
    void SetNullDelay(bool Wysylac, int Ile, int Delay);
    QByteArray GetBufferForLogging();
    // Starts a load-profile readout on a session that is signed on.
    void ReadProfile(int CycBack, QDate DFrom, QDate DTo);

    // ----- helpers the decoders use
    void AddToDebug(const QString &S);
    QByteArray WrapTransparent(const QByteArray &S);
    // Sends a text; without OrdersAsString one character at a time, a millisecond apart (the
    // call does not wait: the characters go from a queue).
    void COMPutString(const QByteArray &T);
    void COMPutChar(char C);

    // ----- the M-Bus commands and decoder (meter/session/lzqj_mbus.h says what each does)
    bool SetMBusBasicAddress(quint8 _newaddress);
    bool SetMBusExtendedAddress(qint64 _newaddress);
    bool SetMBusSpeed(int _newspeed);
    bool SetMBusDTByAddr(const QDateTime &_newdt);
    void GetDTFrame(const QDateTime &dt);
    void GetTableFrame(quint8 table);
    bool GetData(const QByteArray &Data);
    // The decoder's results.
    int &_mbusMeterType;
    QByteArray &_mbusMeterVer, &_mbusExtAddr, &_mbusProducent, &_mbusMeterNo;
    QByteArray &_mbustemp;
    QByteArray &_mbusFrame, &_mbusData;
    int &NextFCB;

    // ----- wiring
    // The online readout's decoder (not owned).
    void setOnlineReadout(OnlineReadout *readout);
    // Ports to use instead of the component's own serial port and TCP client (not owned), for
    // simulators and tests; nullptr: the own one again.
    void setSerialPort(platform::Port *port);
    void setSocketPort(platform::Port *port);
    // The port in use (the serial port, the TCP client or a borrowed port).
    platform::Port *FComPort() const;
    // Gives a port borrowed by TestConnect back: its received bytes no longer come here.
    void releasePort();
    // The line speed the component last set on its serial port.
    int portBaud() const;
    // The receive entry: one block of bytes from the port or the socket.
    void ApdComPortTriggerAvail(const TACArray &block);

    platform::Timer *MainTimer() const;
    platform::Timer *MachineWatchDog() const;
};

#undef LZQJ_PROPERTY

// The published component, as forms place it.
class TLZQJ : public TCustomLZQJ
{
    Q_OBJECT
public:
    using TCustomLZQJ::TCustomLZQJ;
};

} // namespace meter
