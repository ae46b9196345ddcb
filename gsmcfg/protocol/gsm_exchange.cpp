/*
 * Runs a command against the GSM module (read or write the configuration, restore factory
 * settings, read the event log) as a chain of requests and answers over TCP or a serial line. A
 * command sets FState to its first step and opens the link; after a short pause the first request
 * goes out, and a matching answer leads to the next request or to CloseConnection(). FState is
 * both the step in progress and, once the link closes, the result that outcome() turns into a
 * message after a short delay. m_session and m_request change with each new exchange or request,
 * so late callbacks and bytes can be told from current ones. FWait counts watchdog ticks of
 * silence, and m_planned, m_accepted, m_refused and m_inFlight record how far a write got.
 */
#include "gsm_exchange.h"
#include "gsm_log.h"

#include "kept_write.h"

#include "platform/message_text.h"
#include "platform/status_countdown.h"
#include "platform/win1250.h"

namespace gsm {

namespace {

// Headline shared by the two ways a TCP attempt can fail: an error from the port and the connect
// timeout.
const QString kNoConnection = QStringLiteral("Brak połączenia ze zdalnym urządzeniem!");
// What to check when the module's address does not take the connection (refused, unreachable).
const QString kCheckConnection =
    QStringLiteral("Sprawdź, czy adres IP i port TCP to adres modułu i jego port konfiguracyjny (a nie port "
                   "odczytu danych) oraz czy moduł jest włączony i zalogowany do sieci GPRS.");

} // namespace

GsmExchange::GsmExchange(Build build, QObject *parent)
    : QObject(parent), m_build(build), m_trace(build), tmMain(this, watchdogTickMs),
      OnDisconnectModule(this, outcomeDelayMs), OnGPRSConnecting(this, gprsConnectMs)
{
    // Status texts, plain or counting down, come back through this one callback, so m_status and
    // the text sent to the window stay the same.
    m_statusLine = new platform::StatusCountdown(
        [this](const QString &text) {
            m_status = text;
            emit statusChanged(text);
        },
        this);
    // These two fire once per start. tmMain is left out because it has to tick repeatedly:
    // tmMainTimer() counts its ticks up to watchdogTicks.
    OnDisconnectModule.setSingleShot(true);
    OnGPRSConnecting.setSingleShot(true);
    connect(&tmMain, &platform::Timer::timeout, this, &GsmExchange::tmMainTimer);
    connect(&OnDisconnectModule, &platform::Timer::timeout, this, &GsmExchange::OnDisconnectModuleTimer);
    connect(&OnGPRSConnecting, &platform::Timer::timeout, this, &GsmExchange::OnGPRSConnectingTimer);
    // One port per medium, created at first use and kept for later exchanges. "own" refers to the
    // member itself, so the assignment stores the new port there; the port is a child of this
    // object and is deleted with it.
    m_factory = [this](const GsmConnection &c) -> platform::Port * {
        platform::Port *&own = c.gprs ? m_tcp : m_serial;
        if (!own)
            own = platform::createPort(c.link().medium, this);
        return own;
    };
}

// With gprs set, host and tcpPort are used and device is ignored; otherwise it is the other way
// round. For the serial line just the baud rate is set here, the rest keeps the defaults of
// LineSettings.
platform::LinkSettings GsmConnection::link() const
{
    if (gprs)
        return platform::LinkSettings::tcp(host, tcpPort);
    platform::Port::LineSettings line;
    line.baud = GsmExchange::serialBaud;
    return platform::LinkSettings::serial(device, line);
}

// The target as messages and the log name it: host "modul" with port 1000 gives "modul:1000", a
// serial line gives its normalized device name.
QString GsmConnection::place() const
{
    if (gprs)
        return host.trimmed() + u':' + QString::number(tcpPort);
    return platform::normalizeSerialDevice(device);
}

// Signals are cut and the port closed while the members still exist. The port objects are
// children, deleted later by the QObject base, when a signal reaching a slot here would find the
// timers and records gone.
GsmExchange::~GsmExchange()
{
    detachPort();
}

// ---------------------------------------------------------------------------------------------
// Commands

void GsmExchange::tellPendingOutcome()
{
    // An outcome still waiting to be told belongs to the previous exchange: tell it first,
    // before the new command changes what it is about.
    if (OnDisconnectModule.isEnabled())
        OnDisconnectModuleTimer();
}

// Clears what the previous exchange left behind. It has to come after tellPendingOutcome(),
// because outcome() reads the refusal, the lost link and the accepted steps wiped here.
// m_formModule is kept on purpose: it tells whose values the form shows and outlives a command.
void GsmExchange::beginCommand()
{
    // A pause callback posted by the earlier exchange compares this number and then does nothing.
    ++m_session;
    m_planned.clear();
    m_accepted.clear();
    m_inFlight = msNone;
    m_refused = msNone;
    // busyChanged is sent on the change alone, so a command begun while another is still running
    // does not announce "busy" twice.
    if (!m_busy) {
        m_busy = true;
        emit busyChanged(true);
    }
    detachPort();
    tmMain.stop();
    OnGPRSConnecting.stop();
    m_receiver.clear();
    FWait = 0;
    m_connected = false;
    m_closing = false;
    m_linkLost = false;
    m_awaiting = false;
    m_refusal.clear();
    m_moduleKnown = false;
    m_readShown = false;
    m_unanswered = msNone;
    m_dropReason.clear();
}

// Over GPRS the login comes first, on a serial line the version record is asked for at once. The
// form is not touched until the whole chain has ended and readOutcome() hands the records over.
void GsmExchange::readDevice(const GsmConnection &c)
{
    tellPendingOutcome();
    m_operation = QStringLiteral("Odczyt konfiguracji");
    // Record sizes depend on the firmware version, and blockSize() is asked for one even for the
    // version record itself. This value serves until that answer replaces it; in the same notation
    // 102 means version 1.02.
    FWVersion = 102;
    emit infoCleared();
    IsReadingLog = false;
    IsWritingConfig = false;
    beginCommand();
    FState = c.gprs ? msReadRemoteAuthorization : msReadVersion;
    // One step for each record from 00 to 0F, that is from the version to the serial number; the
    // login does not move the bar.
    setProgress(0, 16);
    OpenConnection(c);
}

// The steps to write are not known yet. FStates stays empty until the module has told its version
// and serial number and startWrites() lets the form fill it, so up to then a stop leaves the
// module unchanged.
void GsmExchange::writeDevice(const GsmConnection &c)
{
    tellPendingOutcome();
    m_operation = QStringLiteral("Zapis konfiguracji");
    emit infoCleared();
    FStates.clear();
    IsReadingLog = false;
    IsWritingConfig = true;
    beginCommand();
    // the version and serial-number reads, the records and the save (the clearing of the log adds
    // no room)
    setProgress(0, static_cast<int>(writableBlocks.size()) + 3);
    FState = c.gprs ? msWriteRemoteAuthorization : msReadVersion;
    OpenConnection(c);
}

// A single request on either kind of link, with no version read before it. IsWritingConfig is
// false, so the step is not added to m_accepted and a failure brings no report about partly
// written records.
void GsmExchange::factorySettings(const GsmConnection &c)
{
    tellPendingOutcome();
    m_operation = QStringLiteral("Ustawienia domyślne");
    IsReadingLog = false;
    IsWritingConfig = false;
    beginCommand();
    FStates.clear();
    FState = msFactorySettings;
    setProgress(0, 1);
    OpenConnection(c);
}

// howManyEvents is the length of the bar and also the limit: handleLogAnswer() stops asking once
// that many entries are in. Entries come in whole batches, so a few more than asked for may be
// delivered.
void GsmExchange::readLog(const GsmConnection &c, int howManyEvents)
{
    tellPendingOutcome();
    m_operation = QStringLiteral("Odczyt loga zdarzeń");
    emit infoCleared();
    IsReadingLog = true;
    IsWritingConfig = false;
    gotLogEntry = false;
    m_logEntries.clear();
    emit logCleared();
    beginCommand();
    FState = msReadLog;
    setProgress(0, howManyEvents);
    OpenConnection(c);
}

// Ends the exchange at once, without the outcome delay, for a window that is closing. The message
// is returned instead of shown, and it is empty when there is nothing to tell.
GsmExchange::Outcome GsmExchange::abort()
{
    Outcome told;
    // The texts are made before anything below is reset, since they are built from FState,
    // m_accepted and m_inFlight. An outcome already waiting goes before the "stopped on request"
    // report, because that exchange is over.
    if (OnDisconnectModule.isEnabled())
        told = outcome(); // over, and due to be told in a moment
    else if (isWriting())
        told = {stoppedWriteReport(
                    QStringLiteral("Zapis konfiguracji do urządzenia został przerwany na żądanie."), true),
                platform::MsgKind::Warning};
    // Shown by the window that closes.
    if (!told.text.isEmpty())
        logBox(told.text);
    else if (m_busy && !OnDisconnectModule.isEnabled())
        logBox(closedWhileRunning()); // nothing is shown of it: the daily log alone tells it
    // From here a pause callback still under way belongs to an old session and sends no request.
    ++m_session;
    detachPort();
    tmMain.stop();
    OnGPRSConnecting.stop();
    OnDisconnectModule.stop();
    m_receiver.clear();
    m_awaiting = false;
    if (m_busy) {
        setStatus(QStringLiteral("Rozłączony."));
        endExchange();
    }
    FState = msNone;
    return told;
}

// Tells three situations apart: no link yet, a link with no request outstanding (such as the pause
// after connecting), and a request waiting for its answer, which is then named. For an unanswered
// factory reset it does not claim that the module is unchanged.
QString GsmExchange::closedWhileRunning() const
{
    QString what = QStringLiteral("trwało łączenie z modułem");
    if (m_connected) {
        const QString request = requestName(FState);
        what = request.isEmpty() || !m_awaiting
                   ? QStringLiteral("trwała wymiana z modułem")
                   : QStringLiteral("moduł nie odpowiedział jeszcze na żądanie „%1”").arg(request);
    }
    // Restoring the factory settings may have been done by a module that took the request.
    const QString held =
        FState == msFactorySettings && m_awaiting
            ? QStringLiteral("Moduł mógł przyjąć polecenie i przywrócić ustawienia domyślne.")
            : QStringLiteral("W module nic się nie zmieniło.");
    return QStringLiteral("przerwano zamknięciem programu (%1: %2). %3")
        .arg(m_connection.place(), what, held);
}

// The common last step of every ending. The state is cleared before the signals go out, so a slot
// of finished() finds the object idle and can start the next command; busyChanged(false) comes
// before finished().
void GsmExchange::endExchange()
{
    // A question about the operation (closing the window during a write) has lost its reason:
    // only the outcome is shown.
    platform::dialogs().closeQuestions();
    FState = msNone;
    m_closing = false;
    m_connected = false;
    m_linkLost = false;
    m_refusal.clear();
    if (m_busy) {
        m_busy = false;
        emit busyChanged(false);
    }
    emit finished();
}

// ---------------------------------------------------------------------------------------------
// The link

void GsmExchange::OpenConnection(const GsmConnection &c)
{
    // Kept for the whole exchange: the login needs the password after the connect pause, and the
    // messages name the place.
    m_connection = c;
    if (c.gprs) {
        // The wait for the connection counts down, naming where it goes.
        OnGPRSConnecting.start();
        // Without a wait text showWait() does nothing, so it cannot replace the connect countdown.
        m_waitText.clear();
        // arg() with two values replaces both markers in one pass, so the inserted "%1" survives
        // as text. For "modul:1000" the result is "Łączenie... (modul:1000, czekam najwyżej %1
        // s)", and the countdown puts the seconds into that marker.
        m_statusLine->countDown(
            QStringLiteral("Łączenie... (%1, czekam najwyżej %2 s)").arg(c.place(), QStringLiteral("%1")),
            platform::tickCount() + OnGPRSConnecting.interval());
    } else {
        setStatus(QStringLiteral("Łączenie..."));
    }
    platform::Port *port = m_factory ? m_factory(c) : nullptr;
    // With no port there is no link to close, so the message is shown at once and the exchange
    // ends without the outcome delay. The bar is emptied but keeps its length.
    if (!port) {
        setStatus(QStringLiteral("Port zamknięty."));
        notify(QStringLiteral("Błąd otwarcia portu!"), platform::MsgKind::Error);
        OnGPRSConnecting.stop();
        setProgress(0, m_progressMax);
        endExchange();
        return;
    }
    // m_port and the signals are in place before the port is opened, so that an event raised
    // during the opening is already heard.
    m_port = port;
    connect(port, &platform::Port::readyRead, this, &GsmExchange::WsPortTriggerAvail);
    connect(port, &platform::Port::connected, this, &GsmExchange::WsPortWsConnect);
    connect(port, &platform::Port::disconnected, this, &GsmExchange::onPortDropped);
    connect(port, &platform::Port::errorOccurred, this, &GsmExchange::onPortError);
    if (!platform::openPort(*port, c.link())) {
        // The reason is taken before detachPort() closes the port and lets go of it.
        const QString why = port->errorString();
        detachPort();
        OnGPRSConnecting.stop();
        setStatus(QStringLiteral("Port zamknięty."));
        notify(why.isEmpty() ? QStringLiteral("Błąd otwarcia portu!")
                             : QStringLiteral("Błąd otwarcia portu!\n%1").arg(platform::sentence(why)),
               platform::MsgKind::Error);
        setProgress(0, m_progressMax);
        endExchange();
        return;
    }
    // A serial line has no connect event: it is up as soon as it is open.
    if (port->kind() != platform::Port::Kind::Tcp)
        WsPortWsConnect();
}

// The signals are cut before close(), or our own closing could come back as disconnected() and be
// taken for a lost link. The port object itself stays in m_tcp or m_serial for the next exchange.
// With no port attached the call does nothing.
void GsmExchange::detachPort()
{
    if (!m_port)
        return;
    m_port->disconnect(this);
    m_port->close();
    m_port = nullptr;
}

// Closes the link but does not end the exchange. FState stays as it is, because outcome() reads
// the result from it when the delay is over; a caller reporting a failure therefore sets FState
// first.
void GsmExchange::CloseConnection()
{
    setStatus(QStringLiteral("Rozłączanie..."));
    m_closing = true;
    m_awaiting = false;
    detachPort();
    // Called by hand, because detachPort() has just cut the signals and no event of the port will
    // arrive.
    WsPortWsDisconnect();
}

// Reached by the connected signal for TCP and by a direct call from OpenConnection() for a serial
// line.
void GsmExchange::WsPortWsConnect()
{
    OnGPRSConnecting.stop();
    // From now on a port error that closes the link counts as a dropped connection and no longer
    // as a failed attempt.
    m_connected = true;
    setStatus(QStringLiteral("Połączony."));
    // The module wants a moment after the link comes up before the first request.
    const quint64 session = m_session;
    // The session is captured by value: if the exchange is aborted or replaced during the pause,
    // the numbers differ and the first request is not sent.
    platform::post(
        this,
        [this, session]() {
            if (session == m_session && !m_closing)
                afterConnectPause();
        },
        connectPauseMs);
}

// Sends the first request of the exchange, chosen by the FState the command has set. If the port
// has closed during the pause, nothing is sent.
void GsmExchange::afterConnectPause()
{
    if (!m_port || !m_port->isOpen())
        return;
    // The login field has a fixed length of 21 bytes in Windows-1250. A password of 5 characters
    // gives 5 bytes and 16 zero bytes; one of 25 is cut to its first 21 and then has no closing
    // zero.
    QByteArray login = platform::toWin1250(m_connection.loginPassword).left(21);
    login.append(21 - login.size(), '\0');
    switch (FState) {
    case msReadRemoteAuthorization:
    case msWriteRemoteAuthorization:
        setWaitStatus(QStringLiteral("Logowanie do modułu ..."));
        SendModuleCommand(FState, cmdLogin, blkNone, login);
        break;
    case msReadVersion:
        setWaitStatus(IsWritingConfig ? QStringLiteral("Zapis konfiguracji ...")
                                      : QStringLiteral("Odczyt konfiguracji ..."));
        SendModuleCommand(msReadVersion, cmdRead, blkVersion);
        break;
    case msFactorySettings:
        setWaitStatus(QStringLiteral("Przywracanie ustawień fabrycznych ..."));
        SendModuleCommand(msFactorySettings, cmdWrite, blkFactorySettings);
        break;
    case msReadLog:
        setWaitStatus(QStringLiteral("Odczyt loga zdarzeń ..."));
        SendModuleCommand(msReadLog, cmdLogRequest, lbFirst);
        break;
    default: break;
    }
}

// The watchdog has to stop here: a later tick could reach its limit and overwrite the result in
// FState with a timeout. The single-shot delay then leads to OnDisconnectModuleTimer().
void GsmExchange::WsPortWsDisconnect()
{
    FWait = 0;
    tmMain.stop();
    setStatus(QStringLiteral("Rozłączanie..."));
    OnDisconnectModule.start();
}

// Handles a link that went down by itself. While m_closing is set the end is already under way,
// and with no step in progress there is nothing to report, so the port is just released.
void GsmExchange::onPortDropped()
{
    if (m_closing)
        return;
    if (FState == msNone) {
        detachPort();
        return;
    }
    // outcome() looks at this flag before FState, so the loss of the link is reported whatever
    // step was running.
    m_linkLost = true;
    // Read now, because CloseConnection() detaches the port and m_port is null when the message is
    // made.
    if (m_port)
        m_dropReason = m_port->errorString();
    CloseConnection();
}

// The meaning depends on the moment: after the link is up an error matters if it closed the port,
// before that it means that the TCP connection failed. The second case ends the exchange here,
// without the outcome delay, as no request has been sent.
void GsmExchange::onPortError(int, const QString &text)
{
    if (m_closing || !m_port)
        return;
    if (m_connected) {
        // An error that took the link down is a drop; others (a refused line setting) are not.
        if (!m_port->isOpen())
            onPortDropped();
        return;
    }
    // A serial port that does not open is reported by OpenConnection() from the result of
    // openPort(); a message here would tell it twice.
    if (m_port->kind() != platform::Port::Kind::Tcp)
        return;
    // The connection could not be made (refused, no route, unknown host): where it went and why.
    ++m_session;
    detachPort();
    OnGPRSConnecting.stop();
    tmMain.stop();
    setStatus(QStringLiteral("Rozłączony."));
    // The four values go in with one arg() call, so a percent sign in the system's error text is
    // not taken for a marker.
    notify(QStringLiteral("%1\n%2: %3\n%4")
               .arg(kNoConnection, m_connection.place(), platform::sentence(text), kCheckConnection),
           platform::MsgKind::Error);
    setProgress(0, m_progressMax);
    endExchange();
}

// ---------------------------------------------------------------------------------------------
// Requests

void GsmExchange::SendModuleCommand(TMachineState state, quint8 command, quint8 block, const QByteArray &data)
{
    // Set before the request leaves, because the answer is interpreted by FState alone.
    FState = state;
    // The payload is the command byte, the block byte if there is one, then the data. The login
    // has no block, so it is 1 + 21 = 22 bytes long; a read is 2 bytes.
    QByteArray payload(1, char(command));
    if (block != blkNone)
        payload += char(block);
    payload += data;
    // Log requests travel on their own channel of the frame, all others on the configuration
    // channel.
    const bool log = state == msReadLog || state == msReadLogNext;
    Data = EncodeFrame(payload, log ? chLog : chConfig);
    if (m_port && m_port->isOpen()) {
        // Whatever came before this request (a late answer of an earlier exchange or of an
        // earlier link, line noise, a partial frame) answers nothing of it.
        dropStaleInput(m_port->readAll());
        m_receiver.clear();
        // The new number tells WsPortTriggerAvail() that frames left in the chunk it is working on
        // came before this request.
        ++m_request;
        m_awaiting = true;
        // The watchdog counts the time without received bytes: its end is due from now.
        if (!tmMain.isEnabled()) {
            tmMain.start();
            m_answerDeadline = platform::tickCount() + qint64{watchdogTicks - FWait} * watchdogTickMs;
        }
        m_port->write(Data);
        m_trace.sent(Data);
        showWait();
    }
}

// Sends one step of a write. Record steps carry the image of their block from m_records; saving
// and clearing the log are bare commands without data. Any other state is ignored.
void GsmExchange::SendBlockWrite(TMachineState state)
{
    const bool record = state >= msWriteConfig && state <= msWriteSerial;
    if (!record && state != msSaveConfig && state != msClearLog)
        return;
    // From here the module may hold what this request writes, answered or not.
    if (m_port && m_port->isOpen())
        m_inFlight = state;
    const quint8 block = blockOfState(state);
    SendModuleCommand(state, cmdWrite, block,
                      record ? m_records.blockImage(block, m_build, FWVersion) : QByteArray());
}

void GsmExchange::sendRead(TMachineState state)
{
    SendModuleCommand(state, cmdRead, blockOfState(state));
}

// Looks for the first byte equal to code, checks that the block byte follows if one is expected,
// and returns the next size bytes. For size 1 the payload code, block, 01 gives 01. Bytes before
// the code and after the data are ignored. A wrong block or too little data gives nullopt, so a
// caller that gets a result can index it up to size.
std::optional<QByteArray> GsmExchange::ExtractResponse(quint8 code, quint8 block, const QByteArray &payload,
                                                       int size)
{
    const qsizetype at = payload.indexOf(char(code));
    if (at < 0)
        return std::nullopt;
    qsizetype start = at + 1;
    if (block != blkNone) {
        if (start >= payload.size() || static_cast<quint8>(payload[start]) != block)
            return std::nullopt;
        ++start;
    }
    if (payload.size() - start < size)
        return std::nullopt;
    return payload.mid(start, size);
}

// ---------------------------------------------------------------------------------------------
// Answers

void GsmExchange::WsPortTriggerAvail()
{
    if (!m_port)
        return;
    const QByteArray bytes = m_port->readAll();
    if (bytes.isEmpty())
        return;
    // Any received byte counts as a sign of life, even one that turns out to be noise: the
    // watchdog measures silence, not the time of the whole request.
    FWait = 0;
    // The watchdog's nine seconds begin again with these bytes.
    if (tmMain.isEnabled()) {
        tmMain.start();
        m_answerDeadline = platform::tickCount() + qint64{watchdogTicks} * watchdogTickMs;
        showWait();
    }
    // Nothing has been asked yet (the pause after the link came up) or the answer is in.
    if (!m_awaiting) {
        dropStaleInput(bytes);
        return;
    }
    // Remembered before the loop because handleFrame() may send the next request or close the
    // link. The comparisons below then show that the remaining items belong to something already
    // finished.
    const quint64 session = m_session;
    const quint64 request = m_request;
    const QList<FrameReceiver::Item> items = m_receiver.feed(bytes);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (session != m_session)
            return;
        const FrameReceiver::Item &item = items[i];
        if (request != m_request || !m_awaiting) {
            // A frame of this chunk was the answer and the next request has gone out (or the
            // link is closing): the rest of the chunk came before it.
            dropStaleInput(item.raw);
            continue;
        }
        // Bytes that the receiver did not take as a frame go to the trace and do not disturb the
        // wait for the answer.
        if (item.kind == FrameReceiver::Item::Kind::Skipped) {
            m_trace.skipped(item.raw);
            continue;
        }
        m_trace.received(item.raw);
        handleFrame(item.check);
    }
}

// Unwanted input is not lost without a mark: the trace records it as skipped.
void GsmExchange::dropStaleInput(const QByteArray &bytes)
{
    if (!bytes.isEmpty())
        m_trace.skipped(bytes);
}

void GsmExchange::handleFrame(const FrameCheck &check)
{
    // Nothing is awaited once the exchange has ended or is being closed.
    if (FState == msNone || m_closing || FState == msWriteError || FState == msTimeOutError ||
        FState == msAuthError)
        return;
    // A faulty frame is shown to the user, but FState and the watchdog stay as they are. A good
    // answer may still follow, and if none does the watchdog ends the exchange.
    const FrameError error = frameErrorOn(check, IsReadingLog);
    if (error != FrameError::None) {
        notify(frameErrorText(error), platform::MsgKind::Error);
        return;
    }
    if (IsReadingLog)
        handleLogAnswer(check.payload);
    else
        handleConfigAnswer(check.payload);
}

// Leaves the wait for the right answer running, as after a faulty frame, but adds a line to the
// information list instead of opening a message.
void GsmExchange::reportUnmatched()
{
    emit infoAdded(QStringLiteral("Pominięto nieoczekiwaną odpowiedź urządzenia."));
}

void GsmExchange::handleLogAnswer(const QByteArray &payload)
{
    if (FState != msReadLog && FState != msReadLogNext)
        return;
    // The answer has to repeat the kind of request, first or next entries, or it is reported as
    // unexpected.
    const quint8 block = FState == msReadLog ? lbFirst : lbNext;
    const auto data = ExtractResponse(cmdLogResponse, block, payload, recordSize<TGSMLogEntries>(m_build));
    if (!data) {
        reportUnmatched();
        return;
    }
    decodeRecord(FGSMLogEntries, *data, m_build);
    tmMain.stop();
    // Set by any valid answer, also one without entries, so an empty log ends as a successful
    // read. The message about a missing log is left for the case that no valid answer came.
    gotLogEntry = true;
    QList<TGSMLogEntry> added;
    const int result = DecodeLogEntries(FGSMLogEntries, &added);
    // At 10 of 100 a batch of 5 entries gives 15 and the next batch is requested. At 98 it gives
    // 103, which reaches the limit and ends the read, as does the end mark returned as a negative
    // result.
    const int position = m_progress + static_cast<int>(added.size()); // one step per entry
    const bool more = result >= 0 && position < m_progressMax;
    // The module gets its next request before the window shows these entries.
    if (more)
        SendModuleCommand(msReadLogNext, cmdLogRequest, lbNext);
    // The whole log is in, or as much as was asked for: the bar ends full.
    setProgress(more ? position : m_progressMax, m_progressMax);
    m_logEntries += added;
    emit logEntriesAdded(added);
    if (!more)
        CloseConnection();
}

// An entry with Stat 0xFF marks the end of the log; it and everything after it are left out. With
// the mark in the third entry two entries are added and -1 is returned. A batch without the mark
// returns 0, so more may follow.
int GsmExchange::DecodeLogEntries(const TGSMLogEntries &entries, QList<TGSMLogEntry> *added)
{
    for (const TGSMLogEntry &e : entries.Entries) {
        if (e.Stat == 0xFF)
            return -1;
        added->append(e);
    }
    return 0;
}

// Handles the answers in three groups by FState: login, record reads, and write steps together
// with the factory reset. An answer that does not fit is reported and the step stays open; a
// fitting one stops the watchdog, which the next request starts again.
void GsmExchange::handleConfigAnswer(const QByteArray &payload)
{
    switch (FState) {
    case msReadRemoteAuthorization:
    case msWriteRemoteAuthorization: {
        // The login answer has no block byte, just one result byte, where 1 means accepted.
        const auto result = ExtractResponse(cmdResponse, blkNone, payload, 1);
        if (!result) {
            reportUnmatched();
            return;
        }
        tmMain.stop();
        if (result->at(0) != 1) {
            FState = msAuthError;
            CloseConnection();
            return;
        }
        setWaitStatus(FState == msReadRemoteAuthorization ? QStringLiteral("Odczyt konfiguracji ...")
                                                          : QStringLiteral("Zapis konfiguracji ..."));
        sendRead(msReadVersion);
        return;
    }
    default: break;
    }

    // The comparison relies on the read states standing together in TMachineState, from the
    // version to the serial number.
    if (FState >= msReadVersion && FState <= msReadSerial) {
        const quint8 block = blockOfState(FState);
        const auto data = ExtractResponse(cmdResponse, block, payload, blockSize(block, m_build, FWVersion));
        if (!data) {
            reportUnmatched();
            return;
        }
        tmMain.stop();
        // Stored before handleReadAnswer(), which takes its values from m_records and not from the
        // raw bytes.
        m_records.setBlockImage(block, *data, m_build, FWVersion);
        // The next request first, then the bar (which may repaint at once).
        handleReadAnswer(*data);
        advanceProgress();
        return;
    }

    const bool writeStep = (FState >= msWriteConfig && FState <= msWriteSerial) || FState == msClearLog ||
                           FState == msSaveConfig || FState == msFactorySettings;
    if (!writeStep)
        return;
    const auto result = ExtractResponse(cmdResponse, blockOfState(FState), payload, 1);
    if (!result) {
        reportUnmatched();
        return;
    }
    tmMain.stop();
    // Accepted or refused, the module has answered, so the step no longer counts as "perhaps
    // written".
    m_inFlight = msNone;
    if (result->at(0) != 1) {
        // The refused step is saved before FState is overwritten by the error; the report names it
        // from here.
        m_refused = FState;
        FState = msWriteError;
        CloseConnection();
        return;
    }
    if (IsWritingConfig)
        m_accepted.append(FState);
    advanceProgress();
    // Both steps end the exchange, and FState keeps the step itself, which outcome() reads as
    // success.
    if (FState == msSaveConfig || FState == msFactorySettings) {
        CloseConnection();
        return;
    }
    // FStates shrinks with each confirmed step and its head is the next one to send; m_planned
    // keeps the full list for the report.
    FStates.removeOne(FState);
    if (FStates.isEmpty())
        CloseConnection();
    else
        SendBlockWrite(FStates.constFirst());
}

// Shows what the record just stored tells and asks for the next one. A read runs through all
// records up to the serial number; a write takes the version and the serial number and then turns
// to startWrites().
void GsmExchange::handleReadAnswer(const QByteArray &)
{
    const GsmRecords &r = m_records;
    switch (FState) {
    case msReadVersion: {
        const TGSMVersion &v = r.FGSMVersion;
        // Version 1.02 becomes 1 * 100 + 2 = 102. The sizes and images of the records that follow
        // are worked out with this number.
        FWVersion = v.Major * 100 + v.Minor;
        emit infoAdded(QStringLiteral("Moduł: %1 Wersja firmware: %2.%3, %4 %5")
                           .arg(fieldText(v.ModuleName))
                           .arg(v.Major, 2, 10, QLatin1Char('0'))
                           .arg(v.Minor, 2, 10, QLatin1Char('0'))
                           .arg(fieldText(v.CompilationDate), fieldText(v.CompilationTime)));
        if (refuseOtherFamily())
            return;
        // A write asks which module it is, by its serial number, so that values it leaves
        // unwritten are kept for that module.
        sendRead(IsWritingConfig ? msReadSerial : msReadStatus);
        return;
    }
    case msReadStatus: {
        const TGSMStatus &s = r.FGSMStatus;
        if (s.Error != 0)
            emit infoAdded(QStringLiteral("Wystąpił błąd: %1.").arg(fieldText(s.ErrorTxt)));
        emit infoAdded(QStringLiteral("Status połączenia: %1.").arg(fieldText(s.StatusTxt)));
        emit infoAdded(QStringLiteral("Siła sygnału: %1.").arg(fieldText(s.Signal)));
        emit infoAdded(QStringLiteral("IP: %1.%2.%3.%4")
                           .arg(s.AssignedIP[0])
                           .arg(s.AssignedIP[1])
                           .arg(s.AssignedIP[2])
                           .arg(s.AssignedIP[3]));
        sendRead(msReadToken);
        return;
    }
    case msReadToken:
        emit infoAdded(QStringLiteral("Token licznika: %1.").arg(fieldText(r.FGSMToken.Token)));
        sendRead(msReadConfig);
        return;
    case msReadSerial:
        // The serial number is the last record of a read. FState stays msReadSerial, and outcome()
        // takes that as the sign that all records are in.
        if (!IsWritingConfig) {
            CloseConnection();
            return;
        }
        if (refuseOtherModule())
            return;
        // From here the module's identity is established: values of a stopped write can be kept
        // for it and an earlier stopped write looked up. The form now counts as belonging to this
        // module, also when it belonged to none before.
        m_moduleKnown = true;
        m_formModule = FormModule{r.FGSMVersion, r.FGSMSerial, FWVersion};
        startWrites();
        return;
    // The remaining reads follow the order of TMachineState, so inserting or moving a state there
    // changes the sequence of requests.
    default: sendRead(static_cast<TMachineState>(FState + 1)); return;
    }
}

// Lets the form fill the records and the list of steps. When the form refuses, or there is nothing
// to write, the link is closed with FState still msReadSerial, for which outcome() gives no
// message in a write.
void GsmExchange::startWrites()
{
    FStates.clear();
    if (!formToConfig || !formToConfig()) {
        // The form's own message said why; nothing is written and the link is closed.
        CloseConnection();
        return;
    }
    if (FStates.isEmpty()) {
        CloseConnection();
        return;
    }
    // Copied while the list is complete, because confirmed steps are taken out of FStates.
    m_planned = FStates;
    setWaitStatus(QStringLiteral("Zapis konfiguracji ..."));
    SendBlockWrite(FStates.constFirst());
}

// The major version decides: 1 is the XJ family, 12 the KX family. Any other number gives nullopt,
// which refuseOtherFamily() lets pass.
std::optional<Build> GsmExchange::moduleFamily(const TGSMVersion &version)
{
    switch (version.Major) {
    case 1: return Build::XJ;
    case 12: return Build::KX;
    default: return std::nullopt;
    }
}

QString GsmExchange::configuratorOf(Build family)
{
    return configuratorName(family);
}

// A module of the other family has other record layouts: reading or writing them would show
// garbage or send this build's records into it. Stops before any record but the version.
bool GsmExchange::refuseOtherFamily()
{
    const TGSMVersion &v = m_records.FGSMVersion;
    const std::optional<Build> family = moduleFamily(v);
    if (!family || *family == m_build)
        return false;
    // outcome() puts this text before everything else, and as m_refusal is set it adds no report
    // of a stopped write.
    m_refusal = QStringLiteral("Moduł %1 z oprogramowaniem %2.%3 nie jest obsługiwany przez ten program.\n"
                               "Do tego modułu należy użyć programu „%4”.")
                    .arg(fieldText(v.ModuleName))
                    .arg(v.Major, 2, 10, QLatin1Char('0'))
                    .arg(v.Minor, 2, 10, QLatin1Char('0'))
                    .arg(configuratorOf(*family));
    emit infoAdded(QStringLiteral("Moduł wymaga programu „%1”.").arg(configuratorOf(*family)));
    if (IsWritingConfig) {
        m_refusal += QStringLiteral("\nNic nie zostało zapisane.");
    } else {
        const QString nothingRead =
            QStringLiteral("Nic nie odczytano: formularz nie pokazuje niczego z tego modułu.");
        m_refusal += u'\n' + nothingRead;
        emit infoAdded(nothingRead);
    }
    CloseConnection();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Timers

void GsmExchange::tmMainTimer()
{
    // WsPortTriggerAvail() sets FWait back to 0 with every chunk, so the limit is reached after
    // watchdogTicks ticks in a row without a byte.
    if (++FWait < watchdogTicks)
        return;
    tmMain.stop();
    // noAnswer() names the request from this copy, since FState now holds the timeout. m_inFlight
    // is left set: an unanswered write may have been carried out.
    m_unanswered = FState;
    FState = msTimeOutError;
    CloseConnection();
}

void GsmExchange::OnGPRSConnectingTimer()
{
    OnGPRSConnecting.stop();
    // The attempt is given up: a connection completing later must start nothing.
    ++m_session;
    detachPort();
    tmMain.stop();
    setStatus(QStringLiteral("Rozłączony."));
    notify(
        QStringLiteral("%1\n%2: moduł nie przyjął połączenia w ciągu %3 s.\n"
                       "Sprawdź adres IP i port TCP modułu oraz to, czy moduł jest zalogowany do sieci GPRS.")
            .arg(kNoConnection, m_connection.place())
            .arg(gprsConnectMs / 1000),
        platform::MsgKind::Error);
    setProgress(0, m_progressMax);
    endExchange();
}

// Ends an exchange whose link is closed: by the timer after the delay, or called directly by
// tellPendingOutcome() when a new command comes sooner. The timer is stopped first so that the
// outcome is not told twice.
void GsmExchange::OnDisconnectModuleTimer()
{
    OnDisconnectModule.stop();
    setStatus(QStringLiteral("Rozłączony."));
    m_receiver.clear();
    // A question still open about this operation is closed first: only the outcome shows.
    platform::dialogs().closeQuestions();
    // Made before endExchange(), which clears FState, the refusal and the lost-link flag that it
    // is built from.
    const Outcome told = outcome();
    if (!told.text.isEmpty()) {
        if (told.kind == platform::MsgKind::Error)
            setProgress(0, m_progressMax);
        notify(told.text, told.kind);
    }
    // Copied because a slot of the signals sent by endExchange() may start a new command, and
    // beginCommand() resets the flag.
    const bool read = m_readShown;
    endExchange();
    if (read)
        emit readCompleted();
}

// Turns the final state into a message, looking first at a refusal, then at a lost link, then at
// FState. It is more than a query: it can fill the form, call writeCompleted() and keep the values
// of a stopped write, so it is to be called once per exchange. An empty text means that nothing is
// shown.
GsmExchange::Outcome GsmExchange::outcome()
{
    using platform::MsgKind;
    QString text;
    MsgKind kind = MsgKind::Error;
    if (!m_refusal.isEmpty()) {
        text = m_refusal;
    } else if (m_linkLost) {
        text = QStringLiteral("Połączenie z urządzeniem zostało przerwane!\n%1: %2")
                   .arg(m_connection.place(),
                        platform::sentence(m_dropReason.isEmpty() ? QStringLiteral("łącze zostało zamknięte")
                                                                  : m_dropReason));
    } else {
        switch (FState) {
        case msReadSerial:
            // In a write, the serial number was read and the form then refused: it said why.
            if (!IsWritingConfig)
                return readOutcome();
            break;
        case msSaveConfig:
            text = QStringLiteral("Zapis konfiguracji do urządzenia zakończony powodzeniem.");
            kind = MsgKind::Information;
            if (writeCompleted)
                writeCompleted();
            break;
        case msFactorySettings:
            // The form does not follow the module: a write from it would put its values back.
            text =
                QStringLiteral("Przywracanie ustawień domyślnych urządzenia zakończone powodzeniem.\n"
                               "Formularz pokazuje nadal wartości sprzed przywrócenia ustawień domyślnych: "
                               "zapis konfiguracji do urządzenia zapisałby je w module w miejsce ustawień "
                               "domyślnych.\nAby zobaczyć ustawienia domyślne modułu, odczytaj jego "
                               "konfigurację przyciskiem „Odczyt konf. z urządzenia”.");
            kind = MsgKind::Information;
            break;
        case msWriteError: text = QStringLiteral("Błąd zapisu konfiguracji do urządzenia!"); break;
        case msTimeOutError: text = noAnswer(); break;
        case msAuthError: text = QStringLiteral("Hasło autoryzacji zdalnej odrzucone!"); break;
        default:
            if (IsReadingLog) {
                if (gotLogEntry) {
                    text = QStringLiteral("Odczyt loga zdarzeń z urządzenia zakończony powodzeniem.");
                    kind = MsgKind::Information;
                } else {
                    text = QStringLiteral("Urządzenie nie przesłało loga zdarzeń.");
                }
            }
            break;
        }
    }
    // A write that stopped once it had begun: what the module now holds.
    const bool writeStopped = IsWritingConfig && m_refusal.isEmpty() &&
                              (m_linkLost || FState == msWriteError || FState == msTimeOutError);
    if (writeStopped)
        text = stoppedWriteReport(text);
    return {text, kind};
}

// The form has the last word: if configToForm() fails, its reason becomes the error, m_formModule
// keeps the module shown before and readCompleted() is not sent.
GsmExchange::Outcome GsmExchange::readOutcome()
{
    QString why;
    if (configToForm && !configToForm(&why))
        return {why, platform::MsgKind::Error};
    m_readShown = true;
    m_formModule = FormModule{m_records.FGSMVersion, m_records.FGSMSerial, FWVersion};
    return {QStringLiteral("Odczyt konfiguracji z urządzenia zakończony powodzeniem."),
            platform::MsgKind::Information};
}

// Joins the account of what was written with a line from keepStoppedWrite() about values kept, if
// it returns one. When the window closes, the sentences about the form keeping its values are left
// out.
QString GsmExchange::stoppedWriteReport(const QString &headline, bool closing)
{
    QString report = writeInterrupted(headline, !closing);
    // Values are kept for a module that told who it is, once the writes have begun; when the window
    // closes, whatever the write had reached.
    StoppedWrite stop;
    // A module that has given its serial number but has no planned steps does not count here,
    // since no write to it has begun.
    stop.moduleKnown = m_moduleKnown && !m_planned.isEmpty();
    stop.partlyWritten = !m_accepted.isEmpty();
    stop.perhapsWritten = m_inFlight != msNone;
    stop.closing = closing;
    if ((stop.moduleKnown || closing) && keepStoppedWrite) {
        const QString kept = keepStoppedWrite(stop);
        if (!kept.isEmpty())
            report += u'\n' + kept;
    }
    return report;
}

// Compares the module that answered with the one whose configuration the form shows. If the form
// belongs to no module yet, any module is accepted.
bool GsmExchange::refuseOtherModule()
{
    if (!m_formModule)
        return false;
    // sameModule() and moduleName() work on whole records, so the remembered version and serial
    // number are put into an otherwise untouched set.
    GsmRecords read;
    read.FGSMVersion = m_formModule->version;
    read.FGSMSerial = m_formModule->serial;
    if (sameModule(read, m_records))
        return false;
    const QString before = moduleName(read);
    const QString now = moduleName(m_records);
    m_refusal =
        QStringLiteral(
            "Nie zapisano konfiguracji: zgłosił się inny moduł niż ten, którego konfigurację pokazuje "
            "formularz.\nFormularz pokazuje konfigurację odczytaną z modułu %1, a zgłosił się moduł "
            "%2.\nNic nie zostało zapisane; formularz zachował wpisane wartości.\nAby zapisać je do "
            "modułu %1, podłącz go i zapisz ponownie. Aby zapisać je do modułu %2, zapisz je do pliku "
            "konfiguracji, odczytaj konfigurację z modułu %2 i wczytaj ten plik.")
            .arg(before, now);
    emit infoAdded(QStringLiteral("Zgłosił się inny moduł: %1.").arg(now));
    CloseConnection();
    return true;
}

namespace {

// A configuration record by its block: "04 (APN)"; empty for a block without a record.
QString recordTitle(quint8 block)
{
    static const char *const records[] = {
        "wersja",
        "status",
        "token licznika",
        "tryb pracy, nazwa obiektu, PIN i centrum SMS",
        "APN",
        "porty TCP",
        "autoryzacje",
        "harmonogram wysyłania SMS",
        "funkcje kontroli sieci",
        "książka telefoniczna",
        "książka adresowa",
        "odczyt danych",
        "serwer NTP",
        "serwer danych",
        "restart modułu",
        "numer seryjny",
    };
    // Keeps the index inside the table, which has one title for each block from 00 to the serial
    // number.
    if (block > blkSerial)
        return {};
    // The block number is written as two upper-case hexadecimal digits: block 10 gives "0A
    // (książka adresowa)".
    return QStringLiteral("%1 (%2)").arg(QStringLiteral("%1").arg(block, 2, 16, QLatin1Char('0')).toUpper(),
                                         QString::fromUtf8(records[block]));
}

} // namespace

// Names a step in lower case, for use inside the lists of a write report. States that are no part
// of a configuration write give an empty text.
QString GsmExchange::writeStepName(TMachineState step)
{
    switch (step) {
    case msSaveConfig: return QStringLiteral("zapamiętanie konfiguracji (polecenie 10)");
    case msClearLog: return QStringLiteral("wyczyszczenie loga zdarzeń (polecenie 12)");
    default: break;
    }
    if (step < msWriteConfig || step > msWriteSerial)
        return {};
    return QStringLiteral("rekord ") + recordTitle(blockOfState(step));
}

// Names any request, reads and login included, with a capital letter for use in quotation marks.
// Result states such as msTimeOutError give an empty text, which the callers check for.
QString GsmExchange::requestName(TMachineState request)
{
    if (request >= msReadVersion && request <= msReadSerial)
        return QStringLiteral("Odczyt rekordu ") + recordTitle(blockOfState(request));
    if (request >= msWriteConfig && request <= msWriteSerial)
        return QStringLiteral("Zapis rekordu ") + recordTitle(blockOfState(request));
    switch (request) {
    case msReadRemoteAuthorization:
    case msWriteRemoteAuthorization: return QStringLiteral("Logowanie do modułu (polecenie 05)");
    case msSaveConfig: return QStringLiteral("Zapamiętanie konfiguracji (polecenie 10)");
    case msFactorySettings: return QStringLiteral("Przywracanie ustawień domyślnych (polecenie 11)");
    case msClearLog: return QStringLiteral("Wyczyszczenie loga zdarzeń (polecenie 12)");
    case msReadLog: return QStringLiteral("Odczyt loga zdarzeń (pierwsze wpisy)");
    case msReadLogNext: return QStringLiteral("Odczyt loga zdarzeń (kolejne wpisy)");
    default: return {};
    }
}

QString GsmExchange::noAnswer() const
{
    const QString check =
        m_connection.gprs
            ? QStringLiteral(
                  "Sprawdź, czy to port konfiguracyjny modułu (a nie port odczytu danych) i czy moduł "
                  "jest zalogowany do sieci GPRS.")
            : QStringLiteral(
                  "Sprawdź, czy to port USB modułu, oraz podłączenie kabla USB i zasilanie modułu.");
    // Without a known request the phrase "na żądanie ..." drops out and the sentence still reads
    // correctly.
    QString request = requestName(m_unanswered);
    request = request.isEmpty() ? QString() : QStringLiteral(" na żądanie „%1”").arg(request);
    return QStringLiteral(
               "Urządzenie nie odpowiada!\n%1: brak odpowiedzi%2; moduł nic nie przesłał przez %3 s.\n%4")
        .arg(m_connection.place(), request)
        .arg(watchdogTicks * watchdogTickMs / 1000)
        .arg(check);
}

// One confirmed step outweighs an unanswered one. If the first step is refused, nothing is
// accepted and nothing is in flight, so the answer is Nothing.
platform::WrittenPart GsmExchange::writtenPart() const
{
    if (!m_accepted.isEmpty())
        return platform::WrittenPart::Some;
    return m_inFlight != msNone ? platform::WrittenPart::Perhaps : platform::WrittenPart::Nothing;
}

platform::WrittenPart GsmExchange::earlierPart() const
{
    // Known of the module that has told who it is.
    return m_moduleKnown && earlierWrite ? earlierWrite() : platform::WrittenPart::Nothing;
}

// Describes a write still in progress, for the question whether to stop it. It changes no state,
// so the exchange can go on after it.
QString GsmExchange::writeProgress() const
{
    if (!m_moduleKnown)
        return QStringLiteral("Moduł nie podał jeszcze numeru seryjnego, więc nic nie zostało do niego "
                              "zapisane: przerwany teraz zapis nie zmieni jego konfiguracji.");
    const platform::WrittenPart part = writtenPart();
    const platform::WrittenPart earlier = earlierPart();
    if (part == platform::WrittenPart::Nothing)
        // What an earlier stopped write of the module left stays so.
        return QStringLiteral("Nic nie zostało jeszcze zapisane, więc przerwany teraz zapis nie zmieni "
                              "konfiguracji modułu%1.")
            .arg(platform::holdsMore(earlier, part)
                     ? QStringLiteral(", ale ") + platform::earlierWriteClause(earlier)
                     : QString());
    // In the terms of the stop that follows "Tak" (see writeInterrupted()).
    QStringList lines{QStringLiteral("Przerwany teraz zapis nie zostanie dokończony: %1.")
                          .arg(platform::moduleHoldsClause(part, earlier))};
    if (!m_accepted.isEmpty()) {
        QStringList written;
        for (const TMachineState s : m_accepted)
            written.append(writeStepName(s));
        lines.append(QStringLiteral("Zapisano: %1.").arg(written.join(QStringLiteral("; "))));
    }
    if (m_inFlight != msNone)
        lines.append(QStringLiteral("Wysłano bez potwierdzenia (moduł mógł to przyjąć): %1.")
                         .arg(writeStepName(m_inFlight)));
    return lines.join(u'\n');
}

QString GsmExchange::writeInterrupted(const QString &headline, bool formStays) const
{
    const auto names = [](const QList<TMachineState> &steps) {
        QStringList out;
        for (const TMachineState s : steps)
            out.append(writeStepName(s));
        return out.join(QStringLiteral("; "));
    };
    QStringList lines{headline};
    if (m_refused != msNone)
        lines.append(QStringLiteral("Moduł nie przyjął: %1.").arg(writeStepName(m_refused)));
    // With A, B and C planned, A accepted and B unanswered, the report lists A as written, B as
    // sent without confirmation and C as not written. A refused step is no longer in flight, so it
    // appears here as well as in the line above.
    QList<TMachineState> notWritten;
    for (const TMachineState s : m_planned) {
        if (!m_accepted.contains(s) && s != m_inFlight)
            notWritten.append(s);
    }
    const platform::WrittenPart part = writtenPart();
    const platform::WrittenPart earlier = earlierPart();
    if (part == platform::WrittenPart::Nothing) {
        // What an earlier stopped write of the module left stays so.
        lines.append(
            QStringLiteral("Nic nie zostało zapisane: %1.").arg(platform::moduleHoldsClause(part, earlier)));
        if (formStays)
            lines.append(QStringLiteral("Formularz zachował wszystkie wpisane wartości."));
        return lines.join(u'\n');
    }
    // Nothing confirmed: the module may have taken what left last, or not.
    lines.append(
        QStringLiteral("Zapis nie został dokończony: %1.").arg(platform::moduleHoldsClause(part, earlier)));
    if (!m_accepted.isEmpty())
        lines.append(QStringLiteral("Zapisano: %1.").arg(names(m_accepted)));
    if (m_inFlight != msNone)
        lines.append(QStringLiteral("Wysłano bez potwierdzenia (moduł mógł to przyjąć): %1.")
                         .arg(writeStepName(m_inFlight)));
    if (!notWritten.isEmpty())
        lines.append(QStringLiteral("Nie zapisano: %1.").arg(names(notWritten)));
    if (formStays)
        lines.append(
            QStringLiteral("Formularz zachował wszystkie wpisane wartości: ponowny zapis przyciskiem „Zapis "
                           "konf. do urządzenia” dokończy konfigurację."));
    return lines.join(u'\n');
}

// ---------------------------------------------------------------------------------------------

void GsmExchange::setStatus(const QString &text)
{
    // Dropping the wait text keeps a later showWait() from putting an old countdown over this
    // status.
    m_waitText.clear();
    m_statusLine->show(text);
}

// Shown without seconds while the watchdog is stopped; SendModuleCommand() starts it and calls
// showWait() again, which adds the countdown.
void GsmExchange::setWaitStatus(const QString &text)
{
    m_waitText = text;
    showWait();
}

void GsmExchange::showWait()
{
    if (m_waitText.isEmpty())
        return;
    // While an answer is awaited the seconds the watchdog still gives it count down.
    if (tmMain.isEnabled())
        m_statusLine->countDown(m_waitText + QStringLiteral(" (czekam na odpowiedź najwyżej %1 s)"),
                                m_answerDeadline);
    else
        m_statusLine->show(m_waitText);
}

void GsmExchange::setProgress(int position, int maximum)
{
    // The maximum is settled first, because std::clamp needs an upper bound not below the lower
    // one. A position of 103 with a maximum of 100 becomes 100, and a negative maximum becomes 0.
    m_progressMax = std::max(0, maximum);
    m_progress = std::clamp(position, 0, m_progressMax);
    emit progressChanged(m_progress, m_progressMax);
}

void GsmExchange::notify(const QString &text, platform::MsgKind kind)
{
    // Logged before the message is shown, so the entry does not depend on what happens to the box.
    logBox(text);
    platform::dialogs().notify(text, kind, m_title);
}

void GsmExchange::logBox(const QString &text) const
{
    writeGsmLog(m_build, m_operation, logLine(text));
}

} // namespace gsm
