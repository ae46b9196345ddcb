#pragma once

#include "gsm_frame.h"
#include "gsm_records.h"
#include "gsm_trace.h"
#include "platform/dialogs.h"
#include "platform/open_port.h"
#include "platform/port.h"
#include "platform/time_source.h"
#include "platform/written_part.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace platform {
class StatusCountdown;
}

namespace gsm {

// Where an exchange goes: the module's USB virtual serial port or its address over GPRS.
struct GsmConnection
{
    bool gprs = false;
    QString device;          // serial device path (USB)
    QString host;            // module address (GPRS)
    quint16 tcpPort = 10080; // module TCP port (GPRS)
    QString loginPassword;   // remote configuration password (GPRS)

    // The link: the serial line at 115200 baud, 8N1, or the module's TCP address.
    platform::LinkSettings link() const;
    // Where the module is awaited, as messages name it: "address:port", or the serial device.
    QString place() const;
};

// One request exchange at a time with a GSM module: read the configuration, write it, restore
// the factory settings, read the event log. It opens the link, logs in over GPRS, sends one
// request at a time and the next only when the answer to the previous one has been matched,
// closes the link and, one second later, tells the outcome. A 150 ms watchdog ends an exchange
// after 9 s without a received byte; a GPRS connection not made within 10 s is given up.
class GsmExchange : public QObject
{
    Q_OBJECT
public:
    // Returns the port to use for a connection (the exchange sets it up and opens it); the
    // factory keeps it alive.
    using PortFactory = std::function<platform::Port *(const GsmConnection &)>;

    static constexpr int watchdogTickMs = 150;
    static constexpr int watchdogTicks = 60;
    static constexpr int gprsConnectMs = 10000;
    static constexpr int outcomeDelayMs = 1000;
    static constexpr int connectPauseMs = 1000;
    static constexpr int serialBaud = 115200;
    static constexpr int logEntriesPerAnswer = 5;

    explicit GsmExchange(Build build, QObject *parent = nullptr);
    ~GsmExchange() override;

    Build build() const { return m_build; }
    // The caption of every message box (the application's title).
    void setTitle(const QString &title)
    {
        m_title = title;
        m_trace.setTitle(title);
    }
    QString title() const { return m_title; }
    void setPortFactory(PortFactory factory) { m_factory = std::move(factory); }
    GsmTrace &trace() { return m_trace; }

    // Fills the records from the form and queues the write steps into pendingWrites(); false
    // when the form fails its checks (after its own message).
    std::function<bool()> formToConfig;
    // Shows the records on the form; false, with the reason, when they cannot be shown.
    std::function<bool(QString *error)> configToForm;
    // How a configuration write stopped, for keeping its values.
    struct StoppedWrite
    {
        // The module told its serial number and the records it was being written (records(), in
        // the layout of fwVersion()); else nothing has reached it and the values are the form's.
        bool moduleKnown = false;
        bool partlyWritten = false;  // the module took some of them
        bool perhapsWritten = false; // one left without the module's answer: it may have taken it
        bool closing = false;        // broken off because the window closes: the form goes away
    };
    // A configuration write stopped part-way once the module had told its serial number, or was
    // broken off because the window closes: its values are to be kept for the module. Returns a
    // line for the report of the stopped write (where they are kept, or why not), or nothing.
    std::function<QString(const StoppedWrite &stop)> keepStoppedWrite;
    // A configuration write completed: what was kept for that module (records().FGSMSerial) is done.
    std::function<void()> writeCompleted;
    // What the module of the write (records(), once it has told its serial number) holds from writes
    // of it that stopped before, for what a stop of this one and the question before it say.
    std::function<platform::WrittenPart()> earlierWrite;

    // The commands; confirmations and the choice of the link are the window's.
    void readDevice(const GsmConnection &connection);
    void writeDevice(const GsmConnection &connection);
    void factorySettings(const GsmConnection &connection);
    void readLog(const GsmConnection &connection, int howManyEvents);
    // What an exchange tells when it ends: a text (empty for nothing) and its kind.
    struct Outcome
    {
        QString text;
        platform::MsgKind kind = platform::MsgKind::Information;
    };
    // Ends whatever runs, with no message of its own (the window is closing), and returns what
    // the caller is to tell: what the module now holds when a configuration write was broken off
    // (see writeInterrupted()), the outcome of an exchange that has ended but not yet told it,
    // else nothing.
    Outcome abort();

    TMachineState state() const { return FState; }
    bool isIdle() const { return FState == msNone && !m_port && !OnDisconnectModule.isEnabled(); }
    // An operation runs, from its command until its outcome has been told.
    bool isBusy() const { return m_busy; }
    // A configuration write runs (and has not yet ended).
    bool isWriting() const { return m_busy && IsWritingConfig && !OnDisconnectModule.isEnabled(); }
    // The report of a write that stopped part-way: the headline, then what the module now holds,
    // naming the records written, those sent without an answer and those not written; then, while
    // the form stays, that it holds the values.
    QString writeInterrupted(const QString &headline, bool formStays = true) const;
    // A write step by what it writes: "rekord 04 (APN)", "zapamiętanie konfiguracji (polecenie 10)".
    static QString writeStepName(TMachineState step);
    // A request by what it asks: "Logowanie do modułu (polecenie 05)", "Odczyt rekordu 04 (APN)";
    // empty for a state that sends none.
    static QString requestName(TMachineState request);
    QList<TMachineState> &pendingWrites() { return FStates; }
    GsmRecords &records() { return m_records; }
    const GsmRecords &records() const { return m_records; }
    int fwVersion() const { return FWVersion; }
    void setFwVersion(int v) { FWVersion = v; }
    QString statusText() const { return m_status; }
    int progress() const { return m_progress; }
    int progressMaximum() const { return m_progressMax; }
    // The entries of the last event-log read, in order.
    const QList<TGSMLogEntry> &logEntries() const { return m_logEntries; }
    // The last request frame sent.
    QByteArray lastRequest() const { return Data; }

    // The module a configuration write goes to has told its version and serial number.
    bool writeModuleKnown() const { return m_moduleKnown; }
    // What breaking off the configuration write under way leaves in the module, for the question
    // before it is broken off: before the module has told its serial number nothing has been
    // written; after, the records it has taken and the one on its way.
    QString writeProgress() const;
    // How much of the write under way (or stopped) the module may hold.
    platform::WrittenPart writtenPart() const;

    // The module whose configuration the form holds: its version and serial-number records and its
    // firmware number, as the last completed read found them (or a write to it, which told them).
    struct FormModule
    {
        TGSMVersion version;
        TGSMSerial serial;
        int fwVersion = 0;
    };
    const std::optional<FormModule> &formModule() const { return m_formModule; }
    // The form holds a configuration of no module (loaded from a file): a write may go to any.
    void forgetFormModule() { m_formModule.reset(); }

    // The family of modules a version answer tells: firmware 01.xx is a QV-1/JQ-3 module
    // (XJGSMCfg), 12.xx a VA-1/ZO-3 module (KX1KX3Cfg); nullopt for any other firmware.
    static std::optional<Build> moduleFamily(const TGSMVersion &version);
    // The caption of the configurator a family of modules needs.
    static QString configuratorOf(Build family);

    // The data of an answer: the first answer code in the payload, directly followed by the block
    // identifier (unless block is blkNone), then `size` bytes taken (more are ignored); nullopt
    // when the code is missing, the block does not follow it directly or fewer bytes follow.
    static std::optional<QByteArray> ExtractResponse(quint8 code, quint8 block, const QByteArray &payload,
                                                     int size);

signals:
    void statusChanged(const QString &text);
    void infoCleared();
    void infoAdded(const QString &line);
    void progressChanged(int position, int maximum);
    void logCleared();
    void logEntriesAdded(const QList<gsm::TGSMLogEntry> &entries);
    // The exchange is over and its outcome told.
    void finished();
    // An operation began (true) or ended (false).
    void busyChanged(bool busy);
    // A read of the whole configuration completed and was shown (after its message).
    void readCompleted();

private:
    void tellPendingOutcome();
    // What the ended exchange tells (the records shown first, after a whole read).
    Outcome outcome();
    Outcome readOutcome();
    void beginCommand();
    // The writes that FormToConfig queued, sent once the module has told its serial number.
    void startWrites();
    // The report of a write that stopped part-way, with where its values are kept.
    QString stoppedWriteReport(const QString &headline, bool closing = false);
    // A write goes to another module than the one whose configuration the form holds: refused
    // before anything is written, naming both.
    bool refuseOtherModule();
    // The end of every exchange, whatever ended it.
    void endExchange();
    void OpenConnection(const GsmConnection &connection);
    void CloseConnection();
    void detachPort();
    void SendModuleCommand(TMachineState state, quint8 command, quint8 block, const QByteArray &data = {});
    void SendBlockWrite(TMachineState state);
    void sendRead(TMachineState state);
    // The entries of one answer up to its end mark; -1 when the end mark came, else 0.
    static int DecodeLogEntries(const TGSMLogEntries &entries, QList<TGSMLogEntry> *added);

    void WsPortTriggerAvail();
    void WsPortWsConnect();
    void afterConnectPause();
    void WsPortWsDisconnect();
    void onPortDropped();
    void onPortError(int code, const QString &text);
    void tmMainTimer();
    void OnDisconnectModuleTimer();
    void OnGPRSConnectingTimer();

    void handleFrame(const FrameCheck &check);
    void handleConfigAnswer(const QByteArray &payload);
    void handleLogAnswer(const QByteArray &payload);
    void handleReadAnswer(const QByteArray &data);
    void reportUnmatched();
    void dropStaleInput(const QByteArray &bytes);
    bool refuseOtherFamily();
    // A status as it is; one that waits for an answer shows the seconds the watchdog still gives it,
    // counting down.
    void setStatus(const QString &text);
    void setWaitStatus(const QString &text);
    void showWait();
    // "Urządzenie nie odpowiada!", with where the module was awaited, which request got no answer
    // and what to check.
    QString noAnswer() const;
    // The line of the daily log of an exchange the window's close ends (no write: that says what
    // the module holds): what it was doing, where, and what the module may now hold.
    QString closedWhileRunning() const;
    // What the module of the write holds from writes of it that stopped before (earlierWrite).
    platform::WrittenPart earlierPart() const;
    void setProgress(int position, int maximum);
    void advanceProgress() { setProgress(m_progress + 1, m_progressMax); }
    // Shows a box, and writes its line to the program's daily log under the operation's name.
    void notify(const QString &text, platform::MsgKind kind);
    void logBox(const QString &text) const;

    const Build m_build;
    QString m_operation; // what the exchange does, as the log names it: "Odczyt konfiguracji", ...
    QString m_title;
    PortFactory m_factory;
    GsmTrace m_trace;
    GsmRecords m_records;
    FrameReceiver m_receiver;

    // the default ports
    platform::Port *m_serial = nullptr;
    platform::Port *m_tcp = nullptr;
    QPointer<platform::Port> m_port; // the port of the running exchange
    GsmConnection m_connection;

    TMachineState FState = msNone;
    QList<TMachineState> FStates;
    QByteArray Data;
    bool IsReadingLog = false;
    bool IsWritingConfig = false;
    bool gotLogEntry = false;
    int FWait = 0;
    int FWVersion = 102;
    TGSMLogEntries FGSMLogEntries;
    QList<TGSMLogEntry> m_logEntries;

    bool m_connected = false;   // the link is up (after the connect event)
    bool m_closing = false;     // we are closing the link ourselves
    bool m_linkLost = false;    // the link went away in the middle of the exchange
    bool m_awaiting = false;    // a request has been sent and its answer may come
    quint64 m_request = 0;      // bumps on every request sent: earlier bytes answer none of them
    QString m_refusal;          // why the exchange was stopped on purpose, told as its outcome
    bool m_busy = false;        // an operation runs (see isBusy())
    bool m_moduleKnown = false; // the module of the write has told its serial number
    bool m_readShown = false;   // the read completed and its records are on the form
    std::optional<FormModule> m_formModule;
    // The write in progress: the steps planned, those the module accepted, the one sent and not
    // yet answered, the one it refused.
    QList<TMachineState> m_planned;
    QList<TMachineState> m_accepted;
    TMachineState m_inFlight = msNone;
    TMachineState m_refused = msNone;
    quint64 m_session = 0; // bumps on every command: stale continuations are dropped
    QString m_status;
    platform::StatusCountdown *m_statusLine = nullptr;
    QString m_waitText;                  // the status of the wait for an answer (see showWait())
    qint64 m_answerDeadline = 0;         // when the watchdog ends the wait, unless bytes come first
    TMachineState m_unanswered = msNone; // the request the watchdog gave up on
    QString m_dropReason;                // why the link went away in the middle of the exchange
    int m_progress = 0;
    int m_progressMax = 0;

    platform::Timer tmMain;
    platform::Timer OnDisconnectModule;
    platform::Timer OnGPRSConnecting;
};

} // namespace gsm
