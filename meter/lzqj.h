#pragma once

// The meter-communication component: one instance talks to one electricity meter at a time
// over a serial port or a TCP connection, signs on by IEC 62056-21, identifies the meter, runs
// its commands and table readouts, and reports by events and debug lines. The session is a
// state machine whose steps run when they are due (`RunMachine`); `MainTimer` is a heartbeat.

#include "meter/answer_pairing.h"
#include "meter/decoder_seams.h"
#include "meter/families/meter_families.h"
#include "meter/iec_frames.h"
#include "meter/lzqj_fields.h"
#include "meter/lzqj_types.h"
#include "meter/paced_writer.h"
#include "meter/profile/profile_planning.h"
#include "meter/receive_parser.h"
#include "meter/session/await_answer.h"

#include "platform/port.h"
#include "platform/time_source.h"

#include <QByteArray>
#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace meter {

// A published property whose setter only stores the value.
#define LZQJ_PROPERTY(Type, Name)                                                                            \
    Type Name() const                                                                                        \
    {                                                                                                        \
        return F##Name;                                                                                      \
    }                                                                                                        \
    void set##Name(Type value)                                                                               \
    {                                                                                                        \
        F##Name = value;                                                                                     \
    }

class TCustomLZQJ : public QObject, public LzqjFields, private ReceiveParser::Hooks
{
    Q_OBJECT
public:
    explicit TCustomLZQJ(QObject *AOwner = nullptr);
    ~TCustomLZQJ() override;

    // ----- published properties
    // The serial port's number (log file names) and device.
    int ComNumber() const { return FComNumber; }
    void setComNumber(int value);
    QString ComDevice() const;
    void setComDevice(const QString &device);
    int ComSpeed() const { return FComSpeed; }
    void setComSpeed(int value);
    QByteArray No485() const { return FNo485; }
    void setNo485(const QByteArray &value) { FNo485 = value; }
    LZQJ_PROPERTY(bool, Check2x)
    int ConnectTries() const { return FConnectTriesSetting; }
    void setConnectTries(int value) { FConnectTriesSetting = value; }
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
    bool Connected() const { return FConnected; }
    QList<QByteArray> CommandList() const { return FCommandList; }
    void setCommandList(const QList<QByteArray> &list) { FCommandList = list; }
    QList<QByteArray> DataList() const { return FDataList; }
    void setDataList(const QList<QByteArray> &list) { FDataList = list; }
    QByteArray SimpleIECRegs() const { return FSimpleIECRegs; }
    void setSimpleIECRegs(const QByteArray &value) { FSimpleIECRegs = value; }
    QByteArray xRUQICanals() const { return FxRUQICanals; }
    void setxRUQICanals(const QByteArray &value) { FxRUQICanals = value; }
    // Always exactly 10 characters once set: padded with blanks or cut.
    QByteArray Password() const { return FPassword; }
    void setPassword(const QByteArray &value);
    LZQJ_PROPERTY(bool, DefaultSpeeds)
    LZQJ_PROPERTY(QDate, DateFrom)
    LZQJ_PROPERTY(QDate, DateTo)
    LZQJ_PROPERTY(int, CyclesBack)
    LZQJ_PROPERTY(TDialType, ModemDialType)
    LZQJ_PROPERTY(bool, ModemTransmission)
    QByteArray ModemInitString() const { return FModemInitString; }
    void setModemInitString(const QByteArray &value) { FModemInitString = value; }
    QByteArray ModemDialNumber() const { return FModemDialNumber; }
    void setModemDialNumber(const QByteArray &value) { FModemDialNumber = value; }
    LZQJ_PROPERTY(bool, NDasmModemTransmission)
    LZQJ_PROPERTY(bool, NDa2smEthTransparent)
    LZQJ_PROPERTY(bool, NDa2smModTransparent)
    LZQJ_PROPERTY(bool, NDasmPacketTransmission)
    LZQJ_PROPERTY(bool, WQTTransmission)
    LZQJ_PROPERTY(quint32, WQTWaitDelay)
    QByteArray WQTPassword() const { return FWQTPassword; }
    void setWQTPassword(const QByteArray &value) { FWQTPassword = value; }
    LZQJ_PROPERTY(bool, PCWithGSMModem)
    LZQJ_PROPERTY(TGSMFrameFormat, GSMFrameFormat)
    LZQJ_PROPERTY(bool, WithTC65)
    // Normalised: an address written with three digits in every octet loses its leading zeros.
    QString EthIP() const { return FEthIP; }
    void setEthIP(const QString &value);
    LZQJ_PROPERTY(int, EthPort)
    LZQJ_PROPERTY(int, EthTimeout)
    LZQJ_PROPERTY(bool, OPTOHigher)
    LZQJ_PROPERTY(bool, WithTransparentETH)
    LZQJ_PROPERTY(bool, WithGPRS)
    LZQJ_PROPERTY(bool, ProcessCycles)
    LZQJ_PROPERTY(bool, ProcessHours)
    LZQJ_PROPERTY(bool, ProcessSummerWinter)
    QByteArray MBusNo() const { return FMBusNo; }
    void setMBusNo(const QByteArray &value) { FMBusNo = value; }
    LZQJ_PROPERTY(TMBusAddr, MBusAddr)
    LZQJ_PROPERTY(bool, WithMBus)
    LZQJ_PROPERTY(bool, ThreadWorkDelay)
    LZQJ_PROPERTY(int, WhatProfile)
    qint64 RxCounter() const { return FRxCounter; }
    qint64 TxCounter() const { return FTxCounter; }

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
    int GetMachineState() const { return MachineState; }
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

    // The planning fields of the running load-profile readout.
    profile::ProfilePlan Plan;
    // Names of some of them that the steps and the adapter and M-Bus readouts use: the same
    // fields, not copies.
    QDate &FActualDate = Plan.FActualDate;
    bool &NoProfile = Plan.NoProfile;
    bool &WasFound = Plan.WasFound;
    QByteArray &Forg232_0 = Plan.Forg232_0;
    int &IleCykli = Plan.IleCykli;

    // ----- helpers the decoders use
    void AddToDebug(const QString &S);
    QByteArray WrapTransparent(const QByteArray &S);
    // Sends a text; without OrdersAsString one character at a time, a millisecond apart (the
    // call does not wait: the characters go from a queue, see m_sends).
    void COMPutString(const QByteArray &T);
    void COMPutChar(char C);

    // ----- the M-Bus decoder's results
    int _mbusMeterType = -1;
    QByteArray _mbusMeterVer, _mbusExtAddr, _mbusProducent, _mbusMeterNo;
    // The text one record carries to later ones (a storage's time stamp, a date, the status
    // flags); kept across telegrams and readouts.
    QByteArray _mbustemp;
    // The last M-Bus frame built and its user data (C field to the last data byte).
    QByteArray _mbusFrame, _mbusData;
    // The frame count bit of the next telegram request.
    int NextFCB = 1;

    // ----- M-Bus commands to the meter of an idle M-Bus session (false: refused, nothing sent:
    // an address MBusNo that is not 0..250 with atBasic, a new primary address above 250, a
    // secondary address outside 0..99,999,999, a speed other than 300..9600).
    bool SetMBusBasicAddress(quint8 _newaddress);
    bool SetMBusExtendedAddress(qint64 _newaddress);
    bool SetMBusSpeed(int _newspeed);
    bool SetMBusDTByAddr(const QDateTime &_newdt);
    // The broadcasts: the clock, and the telegram table.
    void GetDTFrame(const QDateTime &dt);
    void GetTableFrame(quint8 table);
    // Decodes one M-Bus telegram (C field to the last user-data byte) into `KMObuff`; true when
    // it was the meter's last.
    bool GetData(const QByteArray &Data);

    // ----- wiring
    // The online readout's decoder (not owned).
    void setOnlineReadout(OnlineReadout *readout) { m_onlineReadout = readout; }
    // Ports to use instead of the component's own serial port and TCP client (not owned), for
    // simulators and tests; nullptr: the own one again.
    void setSerialPort(platform::Port *port);
    void setSocketPort(platform::Port *port);
    // The port in use (the serial port, the TCP client or a borrowed port).
    platform::Port *FComPort() const { return m_port; }
    // Gives a port borrowed by TestConnect back: its received bytes no longer come here.
    void releasePort();
    // The line speed the component last set on its serial port.
    int portBaud() const { return m_portBaud; }
    // The receive entry: one block of bytes from the port or the socket.
    void ApdComPortTriggerAvail(const TACArray &block);

    platform::Timer *MainTimer() const { return m_mainTimer; }
    platform::Timer *MachineWatchDog() const { return m_machineWatchDog; }

    // The rhythm of the machine. A step runs when it is due: at once after a step that changed
    // the state, when bytes came and the line has fallen silent, when the owner starts
    // something, when a wake asked for by wakeAt() comes. No step runs sooner than the shortest
    // reaction time after the last byte received, so no request leaves sooner either. The main
    // timer is only a heartbeat for the steps that look at their own time-outs without saying
    // when they are due (and for the machine's watchdog).
    static constexpr int HeartbeatMs = 100;
    // Steps run back to back at most, before the machine lets the event loop go on.
    static constexpr int MaxStepsAtOnce = 32;
    // The shortest time between the last byte of an answer and the next request.
    static constexpr int ShortestReactionMs = 20;
    // The longest pause after which a waiting step looks at its own state again.
    static constexpr int LookAgainMs = 10;
    // The pause after each character of a text sent a character at a time (without
    // OrdersAsString), and after each character of a time write to a meter that takes one only
    // so (a family with SlowTimeWrite).
    static constexpr int CharacterPauseMs = 1;
    static constexpr int SlowWriterPauseMs = 5;
    // The longest the machine waits for a line that goes on bringing bytes to fall silent.
    static constexpr int BusyLineLimitMs = 1000;

private:
    // ----- ReceiveParser::Hooks
    void debugLine(const QString &line) override { AddToDebug(line); }
    void rawReceived(const QByteArray &block) override;
    bool mbusTelegram(const QByteArray &userData, int lastIndex) override;

    // ----- transport
    void usePort(platform::Port *port, bool borrowed);
    void detachPort();
    void onReadyRead();
    void onConnected();
    void onDisconnected();
    void onPortError(int code, const QString &text);
    void onLineError(int kind);
    void CSDisconnect();
    // Whether the session is stopped or already on its way to the end (a lost link is then no
    // news for the owner).
    bool sessionIsEnding() const;
    void ApdComPortWsDisconnect();
    void CSError(int code);
    void OnWSErrorDelayed();
    void StartWatchDog();
    void StopWatchDog();
    void OnWatchDogTimer();
    void AttachTerminal();
    void deactivateTerminal();
    bool linkIsTcp() const;
    bool linkIsOpen() const;
    // Closes the link; what is still queued to be sent is dropped.
    void closeLink();
    // Writes to the port at once, or behind the characters still queued (m_sends).
    void writeBytes(const QByteArray &bytes);
    // Sends characters as COMPutChar does, one at a time pauseMs after each (see m_sends).
    void putCharsPaced(const QByteArray &chars, int pauseMs);
    // Writes to the port now.
    void writeToPort(const QByteArray &bytes);
    void setPortBaud(int baud);
    void setPortFrame(int dataBits, bool evenParity);
    void setPortModemLines(bool on);
    platform::Port *serialPort() const;
    platform::Port *socketPort() const;
    platform::Port *newOwnSocket();

    // ----- events and errors
    void reportError(int code, const QString &tag, const QString &name = QString());
    void fireNotify(const TNotifyEvent &event);
    void fireCommandCompleted(const QByteArray &command);
    void fireReading();
    void reportConnected(const QString &tag, const QString &lastLine);
    // `OnConnect`, once a session.
    void fireConnectOnce();
    void applyLinkKeepingRule();
    // Reports the error and ends the session (the link kept as the rule above says).
    void endWithError(int code, const QString &tag, const QString &name = QString());
    void toDelay(TLZQJState nextState, qint64 ms);
    void toIdle(const QString &idleLine);
    // The step that just ran waits for something that ends at the given tick (a time-out, a
    // wait between requests): the machine runs again by then at the latest.
    void wakeAt(qint64 tick);
    void wakeIn(qint64 ms) { wakeAt(platform::tickCount() + ms); }
    // The step waits inside itself: it ends here, and rest (the rest of the step; none: a pause
    // after the step) runs in place of the state's step once ms have passed. Until then the
    // machine runs no step (a wake that comes meanwhile finds the step waiting). The rest is
    // dropped when the session is changed from outside meanwhile (a stop, a lost link, a new
    // session; the state's step then runs as that change left it) or the component is gone.
    void resumeIn(qint64 ms, std::function<void()> rest = {});
    // The same, due once ready() holds (looked at whenever the machine runs: bytes came, the
    // heartbeat, a wake) or ms have passed (ms < 0: only when ready() holds).
    void resumeWhen(std::function<bool()> ready, qint64 ms, std::function<void()> rest);
    // Whether the identified meter's family has a trait (meter/families).
    bool hasTrait(families::Trait trait) const { return families::familyHas(typek, trait); }
    // One look at the wait for the answer to the request out (sent at Timer): see
    // session/await_answer.h. tries is the step's own counter of tries.
    WaitResult awaitAnswer(Heard heard, const AnswerWait &w, int &tries);
    WaitResult awaitAnswer(Heard heard, const AnswerWait &w, quint8 &tries);
    // The wait for the answer to the request the command loop sent (LastCommand): a new try goes
    // through the loop, which counts the sends in CommandCounter, up to FMaxTries. report writes
    // why the request goes again, or is given up; giveUp then runs when the tries are out.
    AnswerWait commandLoopWait(qint64 timeout, std::function<void()> report, std::function<void()> giveUp);
    WaitResult awaitCommandAnswer(Heard heard, const AnswerWait &w);
    // The wake armed by wakeAt() has come: the machine runs when it is running at all.
    void onWake();
    // Whether the rest of a waiting step is due; one the session was changed under is dropped
    // (and true returned: the state's step is due instead).
    bool resumeDue();
    // The wake is due by now: it is taken (cancelled; the next one armed) and true returned.
    bool takeDueWake();
    // Cancels every wake asked for.
    void cancelWake();
    // Arms the wake at tick (none must be armed).
    void armWake(qint64 tick);
    // The armed wake is over (come or taken): the next one asked for is armed.
    void armNextWake();
    // Whether the line has been silent long enough for a step to run; when not, the machine is
    // woken when it has.
    bool lineIsQuiet();
    // The earliest tick a request may leave: the shortest reaction time after the last byte
    // received.
    qint64 requestDueTick() const { return m_lastReceivedTick + ShortestReactionMs; }
    // What the framing of a command depends on, as the session stands.
    FrameRules frameRules() const;
    // Frames, wraps and sends a command text.
    void sendCommandText(const QByteArray &command);
    void statusLine(const QString &text, const QString &tag);
    // Received bytes that answer no request: they are left out and only written to the log.
    void logDroppedBytes(const QByteArray &bytes, const QString &tag);

    // ----- the session frame
    void OnMainTimer();
    void RunMachine();
    // Runs the step of a state, as the table of states (session/session_states.cpp) names it.
    void runState(TLZQJState state);
    friend struct SessionStates;
    // The name of the current state, as the log lines carry it ("ms_WaitForP0").
    QString stateTag() const;
    // The states that share a step with a parameter, as the table names them.
    template <int Frame> void stRegElesterFrameNo() { stRegElesterFrame(Frame); }
    template <int Frame> void stWaitForRegFrameNo() { stWaitForRegFrame(Frame); }
    template <TLZQJState State> void stMBusBroadcastIn() { stMBusBroadcast(State); }
    void OnMachineWatchDogTimer();
    void InitClear();
    void ClearAnswerFlags();
    void BusyPort();
    void BadPort();
    void OtherBadPort();

    // ----- states
    void stInit();
    // The rest of the start once the link is open (and the IrDA head looked for).
    void initLinkOpen(bool tcp, bool headFound);
    void stWaitForETHConnection();
    void stWaitForStabilization();
    void stConnectByETH();
    void stConnectByETHPacket();
    void stConnectByETHStep2();
    void stDelay();
    void stDisconnect();
    void stSendDisconnect();
    void stDone();
    void idleReturn(bool fromSendDisconnect);

    void stConnect();
    void stCheckForDebris();
    void stAddressCall();
    void stSendNulls();
    void stConnectAddress();
    void stConnectAddressStep1();
    void stConnectAddressStep2();
    void stWaitForConnectAddress();
    void stConnectPalkaZapalka();
    void stWaitForConnectPalkaZapalka();
    void stAcceptWorkMode();
    void stAcceptWorkModeStep1();
    void signOnFailed(const QString &tag);

    void stIdle();
    void stSendCommandDelay();
    void stSendCommand();
    void stWaitForAcceptCommand();
    void stWaitForData();
    void handleDataAnswer();
    // Whether a whole answer block of the command loop answers a request other than the one out.
    bool answersAnotherRequest(const QByteArray &block);
    void raiseSendTimeOut(bool allSteps);

    void stWaitForP0();
    void stWaitForAcceptDynamicPass();
    void stWaitForAcceptStaticPass();
    void stSendSetena();
    void stWaitForAcceptSetena();
    void stSendSetenaOff();
    QByteArray CalcDynamicPassword(const QByteArray &seed);
    void AskMeterPassword();
    void sendPassword(const QByteArray &command);
    void askSetena();

    void stSendTestCommand();
    void stWaitForAcceptTestCommand();
    // The probe's answer, looked at when its time is over.
    void lzmProbeAnswered();
    void stWaitForMeterNumber();
    void stPrepareRegistryTable();
    void stWaitForRegistryTable();
    void stWaitForDataLZMWBCC();
    void FinishKMOReadout();

    // ----- M-Bus
    bool mbusAddress(const QString &tag, quint8 *address);
    void sendMBusFrame(const QByteArray &frame);
    bool sendMBusCommand(const std::optional<QByteArray> &frame, const QString &tag);
    void mbusGiveUp(const QString &tag, const QString &line, const QString &dangerLine, int code);
    void mbusConnectTimedOut(const QString &tag, const QString &retryLine, const QString &dangerLine);
    // The wait for the answer to an M-Bus frame (FWatchDogInterval, limit tries): retryLine is
    // written at each time-out, askAgain sends again, the give-up ends the session with code.
    AnswerWait mbusWait(int limit, const QString &tag, const QString &retryLine, const QString &giveUpLine,
                        const QString &dangerLine, int code, std::function<void()> askAgain);
    // The frame out sent again after a pause.
    void resendMBusFrame(qint64 pauseMs);
    bool readOnlineMBus(quint32 co_stany);
    void stInitMBusConnection();
    void stWaitForInitMBusAccept1();
    void stWaitForInitMBusAccept2();
    void stWaitForAcceptMBusWorkMode();
    void stReadNextMBusTelegram();
    void stWaitForMBusTelegram();
    void stMBusIdle();
    void stWaitForAcceptMBusCommand();
    void stMBusBroadcast(int state);
    // ----- load-profile, user-table and legal-profile readouts
    void beginProfilePlan();
    enum class Intake { None, Good, Bad };
    Intake profileIntake(const QString &tag, int stars, QByteArray *received, QByteArray *answer);
    // The wait for the answer to a question of the command loop in a readout (the time-out runs
    // again from each byte received): true once it is over, asked again or given up (no answer,
    // the error named errorName). stars frames the line on a missing answer in the debug log.
    bool commandAnswerTimedOut(const QString &tag, Heard heard = Heard::Nothing,
                               const QString &errorName = QString(), bool stars = false);
    void deliverProfile(const QByteArray &body);
    void reportProgress(int progress, int limit);
    // Whether this meter's OBIS profile is read in daily cycles (a rule of its family).
    bool profileInDailyCycles() const;
    // The wait for the time and date registers of foreign meters.
    AnswerWait clockWait(const QString &tag);
    void advanceActualDate();
    bool actualDateAtEnd() const;
    void sendZMDTimeQuestion();

    void stSendQuestionOBIS();
    void stWaitForAcceptQuestionOBIS();
    // The answers of the OBIS readout: the clock and period (true when unreadable), a day of a
    // profile, the final information; and the state that follows an answer.
    bool obisTakeClock(const QByteArray &answer, const QString &tag);
    void obisTakeDay(const QByteArray &received);
    void obisTakeFinalInfo(const QByteArray &answer);
    TLZQJState obisNextAfterAnswer(const QString &tag);
    TLZQJState obisDayDone(bool quality);
    QByteArray obisDayQuestion(const QByteArray &code) const;
    void stGetMRVOBISBlock();
    void stGetMRVOBISQualityBlock();
    void stGetFinalInfoOBIS();
    void stGetUserTableOBIS();
    void stWaitForUserTableOBIS();
    void stGetLegalProfile();
    void stWaitForLegalProfile();

    void stSendQuestionLZQM();
    void stWaitForAcceptQuestionLZQJ();
    void stGetLZQJBlock();
    void stWaitForDobowyLZQJ();
    void stWaitForAcceptQuestionLZQM();
    // The end of that step, once an answer (or the clock's estimate) has been taken.
    void lzqmAnswerTaken(const QString &tag, const QByteArray &received, const QByteArray &answer,
                         bool unreadable);
    void stCheckTimeLZQM();
    void stGetLZQMBlock();

    void stGetZMDTime();
    void stGetZMDDate();
    void stGetZMDBlock();
    void stWaitForDobowyZMD();
    void finishZMDProfile();

    void stSendQuestionKMO();
    void stWaitForAcceptQuestionKMO();
    // The answers of the older numbering's readout: the meter's clock, the configuration
    // (clock, period, ring size); and the state that follows an answer, with the pause before it.
    profile::Stamp kmoMeterTime(const QByteArray &received);
    void kmoTakeConfiguration(const QByteArray &received, const QByteArray &answer, const QString &tag);
    TLZQJState kmoNextAfterAnswer(const QString &tag, int *delay);
    void stSearchIndexKMO();
    void stCheckTimeKMO();
    void stGetKMOBlock();
    void stRecalcIndex();
    void stGetFinalInfoKMO();
    void finishKMOBlocks();
    // ----- links in stages (lzqj_modem.cpp, lzqj_radio.cpp, lzqj_adapter.cpp)
    // Looks for the IrDA head on the port (waiting inside the step), then runs then.
    void detectIrdaHead(std::function<void(bool found)> then);
    // A wait inside the modem initialisation: then runs once "OK" came or ms have passed.
    void modemWait(qint64 ms, std::function<void()> then);
    // Sends a command to the modem and waits for its "OK" at most ms.
    void modemCommand(const QByteArray &command, qint64 ms, std::function<void()> then);
    // The end of the initialisation: the dial, or the sequence again, or the modem is dead.
    void dialModem(const QString &tag);
    void sendLinkText(const QByteArray &text);
    // Sends a text count times, pauseMs apart (waiting inside the step), then runs then.
    void sendSpaced(const QByteArray &text, int count, qint64 pauseMs, std::function<void()> then);
    // Sends a secret that carries no mark of its own (the adapter's log-on password) followed by
    // end: the logs and the traffic buffer show it, and an echo of it, as "***".
    void sendSecretLinkText(const QByteArray &secret, const QByteArray &end);
    // A text sent, as the logs and the traffic buffer show it.
    QByteArray maskedSent(const QByteArray &text) const;
    void linkUp(const QString &tag, int idleNumber);
    void linkFailed(int code, const QString &status, const QString &tag);
    void stInitModem();
    void stConnectByModem();
    // The log-on to the unit WQT or to the adapter NDa: the device's flags and texts.
    struct Logon;
    Logon logonTo(bool wqt);
    void awaitLogonGreeting(const Logon &l, const QString &tag);
    void awaitLogonPassword(const Logon &l, const QString &tag);
    void sendWQTPassword();
    void stWaitForWQT();
    void stWaitForWQTLogging();
    void sendNDaPassword();
    void stWaitForNDa();
    void stWaitForNDaLogging();
    void sendRadioFrame(const QByteArray &frame) override;
    // Sends a text inside a radio data frame; false when it does not fit in one.
    bool sendRadioData(const QByteArray &text);
    void sendRegisterFrame(int frame);
    void stRegElesterFrame(int frame);
    void stWaitForRegFrame(int frame);
    void stConnectByElester();
    QByteArray adapterQuestion(const char *code) const;
    void askAdapter(const QByteArray &question, const QString &tag);
    void adapterReadoutEnds(int code, const QString &status, const QString &tag, bool keepLink);
    void fireSetOnConnect(const QString &tag);
    void adapterDailyWindow();
    void adapterUpdating(const QString &tag, const QString &errorTag, bool &answerFlag);
    // A wait for the adapter's answer, asked FConnectTries times in all.
    AnswerWait adapterWait(qint64 timeout, std::function<void()> askAgain,
                           std::function<void()> giveUp) const;
    void askMeterList(const QString &tag);
    void stGetMeterList();
    void stWaitForMeterList();
    void stGetNDaThroughCommandLoop(const QByteArray &question, const QString &tag);
    void stGetNDaNormalData();
    void stGetNDaProfile();
    void stGetNDaLastCycles();
    void stSetPacketMode();
    void stWaitForPacketMode();
    void stGetNDaPacketData();
    void stWaitForNDaPacket();
    void stGetNDaOnline();
    void stGetLastCyclesNDaLZQM();
    void stAskOnline(const QByteArray &question, const QString &tag);
    void stWaitForNDaOnline();
    void stGetNDaDays();
    void stNDaWaitForDays();
    void sendTransparentCommand(char letter);
    void transparentStartFails(int code, const QString &status, const QString &tag);
    void stNDaTransparentStateR();
    void stWaitForRAccept();
    void stWaitForStatus3();
    void stWaitForBAccept();
    // A question to the adapter through the command loop that stays unanswered: true when it
    // was asked often enough and the readout has ended.
    bool adapterAskedTooOften(const QString &tag);
    // The adapter's answers to a question through the command loop that end or repeat it (no
    // data, data being updated, no answer at all); true when the step is over.
    bool adapterWaitRules(const QString &tag);
    int m_adapterRestarts = 0;

    // Discards the first whole block of the answer buffer (an answer to a request given up on)
    // and looks at what followed it as the start of the answer.
    void discardStaleAnswer(const QString &tag);

    // ----- members
    // The receive parser writes its report and reads the session and the settings.
    ReceiveParser m_parser{*this, *this};
    // The secret being sent by sendSecretLinkText(), empty otherwise.
    QByteArray m_secretSent;
    // The request out and what answers it: noted by every send, asked by every state that waits.
    AnswerPairing m_pairing;
    QByteArray m_answerCodesFor; // the model code the pairing's register codes are of
    // Builds the radio frames this component sends.
    TFrameObject_ELESTER FElesterObj;
    platform::Timer *m_mainTimer;
    platform::Timer *m_wsErrorDelayed;
    platform::Timer *m_watchDogTimer;
    platform::Timer *m_machineWatchDog;
    platform::Port *m_ownSerial;
    platform::Port *m_ownSocket;
    QPointer<platform::Port> m_serialOverride;
    QPointer<platform::Port> m_socketOverride;
    QPointer<platform::Port> m_port;
    bool m_portBorrowed = false;
    QList<QMetaObject::Connection> m_portConnections;
    int m_portBaud = 0;
    OnlineReadout *m_onlineReadout = nullptr;

    // The silence before a modem's escape "+++" (its guard time).
    static constexpr int EscapeGuardMs = 1000;
    // When the last bytes were sent, and when the first bytes after them came.
    qint64 m_lastSentTick = 0;
    qint64 m_answerStartTick = 0;
    bool m_sentSinceReceived = false;
    // The bytes now in came sooner after the last request than a meter can answer (and the
    // head echoes nothing): they are the end of an earlier answer, not the answer to it.
    bool answerBeganTooSoon() const
    {
        return !IsEcho && !FWithCLO && m_answerStartTick - m_lastSentTick < ShortestReactionMs;
    }
    // Since when the machine has waited for the line to fall silent (0: it does not).
    qint64 m_silenceWaitSince = 0;
    // The line has not fallen silent for a whole BusyLineLimitMs: the steps do not wait for its
    // silence any more, until it falls silent.
    bool m_lineBusy = false;
    // The pause in ms_Delay is a waiting step's pause before it looks again; or one that hands
    // over to another state after a step that sent nothing, to let the line settle.
    bool m_lookPause = false;
    bool m_settlePause = false;
    platform::TimeSource *m_wakeSource = nullptr;
    platform::TimeSource::CallId m_wakeCall = 0;
    qint64 m_wakeTick = 0;
    // The earliest wake asked for after the armed one (0: none): armed when that one is over, so
    // that no wake asked for is lost to an earlier one.
    qint64 m_nextWake = 0;
    // When the last byte came in.
    qint64 m_lastReceivedTick = 0;
    // The state of the step running and the bytes sent before it: a step that goes on looking
    // at its own state after a short pause, having sent nothing, waits for bytes or its
    // time-out, not for the pause.
    TLZQJState m_stepState = msInit;
    qint64 m_stepTx = 0;
    // The machine was due while a step was on the stack or waited inside itself (resumeIn): it
    // runs again right after that step.
    bool m_runAgain = false;
    // The rest of the step that waits (resumeIn, resumeWhen): when it is due, and the count of
    // outside changes it was asked under.
    struct Resume
    {
        std::function<void()> rest;
        std::function<bool()> ready;
        qint64 due = -1; // -1: only when ready() holds
        quint64 changes = 0;
    };
    std::optional<Resume> m_resume;
    bool InMainLoop = false;
    bool MachineAlive = false;
    bool MTEnabled = false;
    bool WatchDogTrying = false;
    int SocketErrorCounter = 0;
    bool SocketError = false;
    // Counts the changes made to the session from outside a step (stops, lost links,
    // watchdogs): the rest of a step that waits is dropped when one came meanwhile.
    quint64 m_outsideChanges = 0;
    // The session is changed from outside a step: counted, and what is queued to be sent dropped.
    void changedFromOutside();
    // Texts sent a character at a time go from this queue, a pause after each: the step that
    // sends goes on at once, and the machine's next step runs once the last character and its
    // pause are over. A change of the line (speed, frame, modem lines) asked for meanwhile
    // waits behind them; a close, a stop, a lost link or a new session drops what is queued.
    PacedWriter *m_sends;
    // The machine waits for the queued characters to be sent.
    bool m_machineWaitsForSends = false;
    // Cleared when the component is destroyed (an owner's handler that a step calls may destroy
    // it).
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // The password dialog is asked for and the seed's answer waits for it.
    bool m_passwordAsked = false;
    // `OnConnect` was fired in this session.
    bool m_connectReported = false;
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
