#pragma once

#include "connection_messages.h"
#include "kxcfg/blocks/device_info.h"
#include "kxcfg/report/report_values.h"
#include "module_link.h"
#include "operation_record.h"
#include "session_modes.h"
#include "session_requests.h"

#include "platform/time_source.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

namespace platform {
enum class MsgKind;
}

namespace kxcfg {

class BlockCodecs;
class ModemDialer;
class SessionHost;

// A configuration session with a KX module: opens the link on the chosen interface (serial
// line, dial-up modem or TCP), wakes the module into configuration mode, answers its password
// request, then runs the session machine that sends one request at a time and dispatches each
// reply (read, write, clock, restart, firmware update, diagnostics, keep-alive, end), and takes
// the session down again. The window owns it and binds it to its controls through SessionHost.
class ConfigSession : public QObject
{
    Q_OBJECT
public:
    explicit ConfigSession(SessionHost &host, QObject *parent = nullptr);
    ~ConfigSession() override;

    // The decoders and encoders of blocks 01..0C, the clock and the diagnostics (may be none:
    // replies are then only consumed and nothing can be written).
    void setCodecs(BlockCodecs *codecs) { m_codecs = codecs; }
    ModuleLink &link() { return m_link; }

    // ----- what the technician starts and stops
    // "Rozpocznij": opens the link and wakes the module.
    void btnStartClick();
    // "Zakończ" and the failure paths: in configuration mode the end request goes out first.
    void btnEndClick();
    // Takes the session down and gives the setup controls back.
    void SetEnd();
    // "Programuj", once the window has checked the fields: writes the configuration. The device
    // number for the report (Params 318) is the one the technician gave, or else the module's
    // serial number where it has one. earlier: what the module holds from writes of it that
    // stopped before, for what a stop of this one says.
    void startWrite(const std::optional<QString> &reportNumber = std::nullopt,
                    platform::WrittenPart earlier = platform::WrittenPart::Nothing);
    // Starts an operation: the next tick sends the request of this state.
    void setMachineState(int state);
    // The meter check keeps the open meter channel busy (`Timer2`).
    void touchMeterChannel();
    void setChunkedSend(bool on) { m_link.ChunkedSend = on; }

    // ----- state the window and the other features read
    int machineState() const { return MachineState; }
    bool fullyConnected() const { return FullyConnected; }
    bool stopRequested() const { return StopRequested; }
    bool inTransparency() const { return InTransparency; }
    bool isRunning() const { return m_running; }
    // "Rozpocznij" is being carried out (the link is being opened).
    bool starting() const { return InStart; }
    // The write of the configuration or the firmware update under way (None when none is).
    OperationRecord::Kind operation() const { return m_operation.kind(); }
    // Whether the write or update under way has sent anything to the module yet.
    bool operationBegun() const { return m_operation.begun(); }
    const OperationRecord &operationRecord() const { return m_operation; }
    // The window closes: a write or update under way stops where it is, nothing more is sent and
    // the link closes. Returns what the module then holds (empty when nothing was under way).
    QString breakOff();
    // The module is in configuration mode and the machine only keeps it awake: nothing is being
    // read or written.
    bool isIdle() const
    {
        return FullyConnected &&
               (MachineState == state::KeepAlive || (MachineState == state::WaitReply && lastIsKeepAlive()));
    }
    // What block 00 said of the module of this session (`Firmware`, `IsKXms`, `ModuleNumber`...).
    const DeviceInfo &device() const { return m_device; }
    ReportValues &Params() { return m_params; }
    int progressPosition() const { return m_progress; }
    int progressMaximum() const { return m_progressMax; }
    LinkInterface linkInterface() const { return m_interface; }
    WorkMode workMode() const { return m_mode; }

    // The timers of a session (all stopped when none runs).
    platform::Timer *CFGTimer;
    platform::Timer *TCPTimeout;
    platform::Timer *PassTimer;
    platform::Timer *MachineTimer;
    ModemDialer *dialer() const { return m_dialer; }

    // The reply wait of a request: 10 s, 15 s over TCP; the sends of one request; the wake-up limit.
    static constexpr int ReplyWaitMs = 10000;
    static constexpr int ReplyWaitTcpMs = 15000;
    static constexpr int MaxSends = 5;
    static constexpr int WakeUpLimitMs = 30000;
    // Sends of one request beyond which a reply with a damaged header is no longer asked for
    // again (the technician is told to check the connection; the reply wait decides).
    static constexpr int DamagedFrameLimit = 10;

signals:
    // The session is over (the link is closed).
    void ended();

private:
    // What the request in flight was, beside the machine's sending states.
    static constexpr int WakeUpWord = -1;
    static constexpr int PasswordFrame = -2;
    static constexpr int NoRequest = -3;

    // Steps of the session start: false when it must not go on.
    bool loadFirmwareImage();
    bool openLink();
    void resetSessionState();

    // Link events.
    void CPortWsConnect();
    void CPortWsDisconnect();
    void CPortWsError(int code, const QString &text);
    void TCPTimer();
    void TCPTimeoutTimer();
    void PassTimerTimer();
    void modemConnected();
    void modemFailed(int textNumber);

    // The machine.
    void MachineTimerTimer();
    void step();
    void sendState(int s);
    void replyWait();
    // Sends the request in flight again, counting the try (memo line: the prefix and the frame).
    void resendRequest(const QString &memoPrefix);
    // The request in flight is given up on: the session ends with where, what and how, and what
    // has been read (a read) or what the module holds (a write or an update).
    void giveUp(Unanswered how);
    void failStep(const QString &what);
    // A fault ends the session, said in a box of text: a write or an update under way is logged as
    // it stops, with text as its cause; else text is a line of the daily log under tag.
    void stopOnFault(const QString &tag, const QString &text);
    // The write or update under way stops before its end (`cause` says why, for the daily log):
    // its end is logged, the window told of a write, and what the module holds is returned
    // (empty when nothing was under way). Taken before the link closes, so it is said once.
    QString interruption(const QString &cause);
    // The session ends with the window while no write or update is under way: its line in the daily
    // log says what it was doing (the request in flight and its try, the blocks read) and what the
    // module holds now.
    void logClosedSession();
    // What the session was doing, as a clause: the link being made, the module woken, a request
    // in flight, the module waiting.
    QString underWay() const;
    // The message of what ended the session, followed by what the module holds when a write or
    // an update stopped before its end (then as an error).
    void notifyEnd(const QString &text, platform::MsgKind kind, const QString &held);
    void onFrame(quint8 type, const QByteArray &data);
    void onCrcError();
    void onHeaderDamaged(bool typeField);
    void firstReply(quint8 type);
    void passwordAnswer(quint8 type);
    bool replyFits(quint8 type, const QByteArray &data);
    // The bare acknowledgement of a keep-alive that was left unanswered for another request.
    bool isLateKeepAliveAck(quint8 type, const QByteArray &data);
    int replyWaitMs() const { return m_interface == LinkInterface::Gprs ? ReplyWaitTcpMs : ReplyWaitMs; }
    void dispatch(quint8 type, const QByteArray &data);
    void afterBlock00(const QByteArray &data);
    void writeRefused(int s);
    void completeOperation();
    // What a completed firmware update says.
    QString updateCompleted() const;
    // Where a link of this kind goes now (the port, the address, the number): a module read over
    // the same link is taken to be the one there.
    QString linkIdentity(LinkInterface linkInterface) const;
    void meterChannelTick();
    void nextState(int s, bool progress = true);
    bool lastIsEndRequest() const { return m_lastState == state::EndConfig; }
    bool lastIsKeepAlive() const { return m_lastState == state::KeepAlive; }
    bool isNewRoru() const { return m_device.IsKXms && m_device.Firmware >= 104; }

    // A message-pumping wait that tells whether the session and the machine state stayed as
    // they were (a step that resumes after it must not overwrite what happened meanwhile).
    bool pause(int ms);
    void progressStep();
    void setProgress(int position, int maximum, bool visible);
    void memo(const QString &line);
    void notify(const QString &text, platform::MsgKind kind);
    // The same for a box no other line of the daily log tells of: its text is a line of it too.
    void notifyLogged(const QString &tag, const QString &text, platform::MsgKind kind);
    // The status line: what the request in flight is, and what became of it.
    QString requestInFlight() const;
    // The wait for the reply to the request in flight, counted down from `from` (a tick count).
    void waitingStatus(qint64 from);
    // A re-send: the attempt it is and the most there will be (0: not said).
    void resendStatus(const QString &why, int attempt, int limit = MaxSends);
    void refusedStatus();
    void closeLink();
    // Every timer of the session stopped, the dialler too, and the link closed.
    void stopAndClose();

    SessionHost &m_host;
    BlockCodecs *m_codecs = nullptr;
    ModuleLink m_link;
    ModemDialer *m_dialer;

    int MachineState = 0;
    bool FullyConnected = false;
    bool TCPConnected = false;
    bool InLoop = false;
    bool InTransparency = false;
    bool StopRequested = false;
    bool InStart = false; // "Rozpocznij" is being carried out
    qint64 StartEnterConfig = 0;
    qint64 Timer2 = 0;

    bool m_running = false;
    LinkInterface m_interface = LinkInterface::OptoUsb;
    WorkMode m_mode = WorkMode::Configuration;
    int m_lastState = NoRequest;       // the state whose request is in flight
    bool m_replied = false;            // the request in flight has had its reply
    bool m_refused = false;            // the module refused the request in flight
    bool m_damaged = false;            // a damaged reply came to the request in flight
    int m_writeRefusals = 0;           // refusals of the write in flight
    qint64 m_keepAliveAckDueUntil = 0; // an unanswered keep-alive's acknowledgement may come until then
    quint64 m_sessionSerial = 0;       // bumps when a session starts or its link closes
    quint64 m_stateSerial = 0;         // bumps on every change of MachineState
    int m_wakeUpSends = 0;             // the wake-up words of this session

    DeviceInfo m_device;
    QList<int> m_blocksRead; // the blocks read in this session, in order
    QString m_deviceLink;    // the link over which m_device was read
    ReportValues m_params;
    OperationRecord m_operation; // the write or update under way
    int m_progress = 0;
    int m_progressMax = 5;
    bool m_progressVisible = false;

    // Firmware update: the image's bytes not sent yet, the next piece's address, bytes a piece.
    QString FirmwareFile;
    QByteArray m_firmwareLeft;
    qsizetype m_firmwareSize = 0;
    quint32 FWAddress = 0;
    int PacketLength = 1019;
    int WriteOrders = 1;
};

} // namespace kxcfg
