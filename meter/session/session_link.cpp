// The session's link: the port or the socket, writing to it and what it reports.
#include "meter/session/session_link.h"

#include "meter/comm_log.h"
#include "meter/iec_frames.h"
#include "meter/lzqj.h"
#include "meter/secret_mask.h"
#include "meter/trace_outputs.h"

#include "platform/open_port.h"

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QScopeGuard>

namespace meter {

// Carries a session's bytes between its state machine and the port in use: its own serial line,
// its own socket, or a port handed in from outside. Command text is wrapped by WrapTransparent,
// counted and logged by COMPutString and queued in m_sends, which hands the bytes back to
// writeToPort. Received bytes go from onReadyRead into the parser, and the machine is then woken
// when the request is due. usePort and detachPort move the signal handlers, so that one port at a
// time is heard. Losses and errors change shared state such as MachineState, SocketError and
// breaking, then wake the machine or fire the owner's OnDisconnect.
SessionLink::SessionLink(TCustomLZQJ *owner, Session *self) : SessionCore(owner, self)
{
    m_wsErrorDelayed = new platform::Timer(context(), 1000);
    m_watchDogTimer = new platform::Timer(context(), 250);
    QObject::connect(m_wsErrorDelayed, &platform::Timer::timeout, context(), [this] { OnWSErrorDelayed(); });
    QObject::connect(m_watchDogTimer, &platform::Timer::timeout, context(), [this] { OnWatchDogTimer(); });
    m_sends = new PacedWriter([this](const QByteArray &bytes) { writeToPort(bytes); }, context());
    // The exchange clears the flag, so an emptied queue wakes the machine once for each time it
    // asked to wait.
    m_sends->onIdle = [this] {
        if (std::exchange(m_machineWaitsForSends, false))
            wakeIn(0);
    };
    // Both own ports are made whatever the medium, so a later switch to TCP finds its socket
    // ready; the session starts on the serial one.
    m_ownSerial = platform::createPort(platform::LinkSettings::Medium::Serial, context());
    m_ownSocket = newOwnSocket();
    usePort(m_ownSerial, false);
}

// A borrowed port is left open. The handlers must be cut here: they capture this, while their
// context object lives in a base class and is destroyed later than this part.
SessionLink::~SessionLink()
{
    if (m_port && !m_portBorrowed && m_port->isOpen())
        m_port->close();
    detachPort();
}

// Compares with the speed last asked for, even if that change still waits behind queued bytes, so
// a repeated request adds nothing to the queue.
void SessionLink::comSpeedSet(int value)
{
    if (m_port && !linkIsTcp() && m_portBaud != value)
        setPortBaud(value);
}

// An explicit device name wins. Otherwise ports are numbered from 1 while the system counts from
// 0: number 3 gives /dev/ttyS2. Zero or a negative number gives an empty string.
QString SessionLink::ComDevice() const
{
    if (!FComDevice.isEmpty())
        return FComDevice;
    return FComNumber > 0 ? QStringLiteral("/dev/ttyS%1").arg(FComNumber - 1) : QString();
}

void SessionLink::dropQueuedSends()
{
    m_sends->drop();
}

bool SessionLink::sendsQueued() const
{
    return m_sends->busy();
}

platform::Port *SessionLink::serialPort() const
{
    return m_serialOverride ? m_serialOverride.data() : m_ownSerial;
}

platform::Port *SessionLink::socketPort() const
{
    return m_socketOverride ? m_socketOverride.data() : m_ownSocket;
}

platform::Port *SessionLink::newOwnSocket()
{
    // The module's usual port until a session sets the address.
    platform::Port *socket = platform::createPort(platform::LinkSettings::Medium::Tcp, context());
    platform::configurePort(*socket, platform::LinkSettings::tcp(QString(), 1034));
    return socket;
}

// The override is remembered at once, but the session switches to it only when it is on a serial
// line of its own. During a borrowed or TCP link it stays unused until something asks for
// serialPort() again, as releasePort does.
void SessionLink::setSerialPort(platform::Port *port)
{
    m_serialOverride = port;
    if (!m_portBorrowed && !linkIsTcp())
        usePort(serialPort(), false);
}

void SessionLink::setSocketPort(platform::Port *port)
{
    m_socketOverride = port;
    if (!m_portBorrowed && linkIsTcp())
        usePort(socketPort(), false);
}

// Moves the handlers from the old port to the new one. It neither closes the old port nor opens
// the new one; that is left to the callers.
void SessionLink::usePort(platform::Port *port, bool borrowed)
{
    // Connecting the same port twice would handle each block of bytes twice. The list is checked
    // too, because after detachPort the pointer can be unchanged while no handler is left.
    if (port == m_port && borrowed == m_portBorrowed && !m_portConnections.isEmpty())
        return;
    detachPort();
    m_port = port;
    m_portBorrowed = borrowed;
    if (!port)
        return;
    m_portConnections << QObject::connect(port, &platform::Port::readyRead, context(), [this](auto... a) {
        onReadyRead(a...);
    }) << QObject::connect(port, &platform::Port::connected, context(), [this](auto... a) {
        onConnected(a...);
    }) << QObject::connect(port, &platform::Port::disconnected, context(), [this](auto... a) {
        onDisconnected(a...);
    }) << QObject::connect(port, &platform::Port::errorOccurred, context(), [this](auto... a) {
        onPortError(a...);
    }) << QObject::connect(port, &platform::Port::lineError, context(), [this](auto... a) {
        onLineError(a...);
    }) << QObject::connect(port, &platform::Port::logLine, context(), [this](const QString &text) {
        AddToDebug(text);
    });
    // Taken from the port itself, so that comSpeedSet compares with the speed the line really has.
    // A TCP port leaves the earlier value alone.
    if (port->kind() != platform::Port::Kind::Tcp)
        m_portBaud = port->baudRate();
}

void SessionLink::detachPort()
{
    for (const QMetaObject::Connection &c : std::as_const(m_portConnections))
        QObject::disconnect(c);
    m_portConnections.clear();
}

// Ends the loan without closing the port, and goes back to the serial port, whichever of the own
// one and the override applies. Does nothing when no port is borrowed.
void SessionLink::releasePort()
{
    if (!m_portBorrowed)
        return;
    detachPort();
    m_port = nullptr;
    m_portBorrowed = false;
    usePort(serialPort(), false);
}

bool SessionLink::linkIsTcp() const
{
    return m_port && m_port->kind() == platform::Port::Kind::Tcp;
}

bool SessionLink::linkIsOpen() const
{
    return m_port && m_port->isOpen();
}

// The queue is emptied first, so that text meant for this connection is not left waiting for the
// next one. A borrowed port is closed as well.
void SessionLink::closeLink()
{
    m_sends->drop();
    if (m_port)
        m_port->close();
}

void SessionLink::writeBytes(const QByteArray &bytes)
{
    m_sends->write(bytes);
}

// Called by m_sends when bytes are due. If the port is closed by then they are dropped without an
// error, and the tick and the flag stay as they were, so the timing reflects only bytes handed to
// an open port.
void SessionLink::writeToPort(const QByteArray &bytes)
{
    if (m_port && m_port->isOpen()) {
        m_port->write(bytes);
        m_lastSentTick = platform::tickCount();
        m_sentSinceReceived = true;
    }
}

// The new speed is noted at once but reaches the port only after the bytes already queued. With a
// request queued at 300 baud and 9600 asked for, the request still leaves at 300. The port is
// looked up when the change runs, as it may have been replaced or removed meanwhile.
void SessionLink::setPortBaud(int baud)
{
    m_portBaud = baud;
    m_sends->afterQueued([this, baud] {
        if (m_port)
            m_port->setBaudRate(baud);
    });
}

void SessionLink::setPortFrame(int dataBits, bool evenParity)
{
    m_sends->afterQueued([this, dataBits, evenParity] {
        if (m_port)
            m_port->setFrame(dataBits, evenParity ? 1 : 0, 1);
    });
}

// Waits behind the queue like a speed change, so the lines do not switch in the middle of a text.
void SessionLink::setPortModemLines(bool on)
{
    m_sends->afterQueued([this, on] {
        if (m_port) {
            m_port->setDataTerminalReady(on);
            m_port->setRequestToSend(on);
        }
    });
}

void SessionLink::onReadyRead()
{
    if (!m_port)
        return;
    const QByteArray bytes = m_port->readAll();
    if (bytes.isEmpty())
        return;
    m_lastReceivedTick = platform::tickCount();
    // Only the first block after a send marks the start of the answer. With blocks at ticks 1000
    // and 1040 the answer starts at 1000, while m_lastReceivedTick moves on to 1040.
    if (std::exchange(m_sentSinceReceived, false))
        m_answerStartTick = m_lastReceivedTick;
    if (FUseTerminal && Terminal && Terminal->isActive())
        Terminal->writeReceived(bytes);
    ApdComPortTriggerAvail(bytes);
    // The step waiting for them runs from the event loop, not inside the port's signal, once
    // the line has fallen silent.
    wakeAt(requestDueTick());
}

void SessionLink::ApdComPortTriggerAvail(const TACArray &block)
{
    take(m_parser.feed(block));
}

void SessionLink::onLineError(int kind)
{
    // Logged only: the damaged answer fails its own checks and is asked for again.
    const char *name = nullptr;
    switch (kind) {
    case platform::Port::LineBuffer: name = "BUFFER"; break;
    case platform::Port::LineOverrun: name = "OVERRUN"; break;
    case platform::Port::LineParity: name = "PARITY"; break;
    case platform::Port::LineFraming: name = "FRAMING"; break;
    default: return;
    }
    AddToDebug(
        QStringLiteral("Status: Line Error: %1 [ApdComPortTriggerLineError]").arg(QLatin1String(name)));
}

void SessionLink::onConnected()
{
    const QString tag = linkIsTcp() ? QStringLiteral("CSConnect") : QStringLiteral("ApdComPortWsConnect");
    AddToDebug(tag);
    // A connection that comes about ends the run of errors, so CSError starts again with its five
    // delayed recoveries.
    SocketErrorCounter = 0;
    AttachTerminal();
    if (FWithTransparentETH) {
        // OpenTime is also the moment from which CSDisconnect measures how long the connection
        // lasted.
        OpenTime = Timer = platform::tickCount();
        MachineState = ms_WaitForStabilization;
        changedFromOutside();
        wakeIn(0);
        statusLine(QStringLiteral("Oczekiwanie na stabilizację"), tag);
    }
}

void SessionLink::onDisconnected()
{
    if (linkIsTcp())
        CSDisconnect();
    else
        ApdComPortWsDisconnect();
}

void SessionLink::onPortError(int code, const QString &text)
{
    if (!linkIsTcp())
        return; // a serial line that is lost reports disconnected() as well
    // Why the connection waited for did not come about, for the owner to say.
    if (MachineState == ms_WaitForETHConnection)
        LinkError = text;
    // A refused connection is turned into 10061, the one code CSError does not count as a socket
    // error. LinkError is already set by now, before CSError wakes the machine that may need it.
    CSError(code == QAbstractSocket::ConnectionRefusedError ? 10061 : code);
}

void SessionLink::deactivateTerminal()
{
    try {
        if (FUseTerminal && Terminal && !QCoreApplication::closingDown())
            Terminal->setActive(false);
    } catch (...) {
        // The terminal's failure goes no further: the session goes on.
    }
}

// Handles a lost TCP connection by its age. Opened at tick 10000 and lost at 15000, it has lasted
// 5000 ms: the error is reported, unless the session was ending anyway, and the rest is left to
// the woken machine. Lost at 14000, it gets leSocketError and OnDisconnect from here.
void SessionLink::CSDisconnect()
{
    try {
        AddToDebug(QStringLiteral("CSDisconnect"));
        // Once CSError has recorded an error, its own path tells the owner, so the loss is not
        // reported a second time.
        if (SocketError)
            return;
        deactivateTerminal();
        if (MachineState == ms_WaitForNDa)
            return;
        // Asked before breaking and MachineState change below, so that the answer describes the
        // session as the loss found it.
        const bool ending = sessionIsEnding();
        if (FWithTransparentETH)
            breaking = true;
        BreakOnlyMeter = false;
        MachineState = ms_Disconnect;
        changedFromOutside();
        wakeIn(0);
        if (platform::tickCount() - OpenTime >= 5000) {
            // The peer went away in the middle of the dialogue: whatever was asked for did not
            // finish, and the owner is told so before the session ends.
            if (!ending)
                reportError(leDisconnect, QStringLiteral("CSDisconnect"));
            return;
        }
        AddToDebug(QStringLiteral("Delay disconnect [CSDisconnect]"));
        reportError(leSocketError, QStringLiteral("CSDisconnect"));
        fireNotify(owner()->OnDisconnect);
    } catch (...) {
        AddToDebug(QStringLiteral("!!!CSDisconnect Exception!!!"));
    }
}

// The counterpart of CSDisconnect for a port that is not TCP. It does not wake the machine but
// finishes the session here: timers off, flags cleared, owner told.
void SessionLink::ApdComPortWsDisconnect()
{
    try {
        AddToDebug(QStringLiteral("ApdComPortWsDisconnect"));
        if (SocketError)
            return;
        deactivateTerminal();
        if (MachineState == ms_WaitForNDa)
            return;
        const QString tag = QStringLiteral("ApdComPortWsDisconnect");
        if (FWithTransparentETH)
            breaking = true;
        BreakOnlyMeter = false;
        MachineState = ms_Disconnect;
        changedFromOutside();
        // The timers stop before the owner's handlers run, so that no timed step of the machine
        // comes in between if a handler spins the event loop.
        m_mainTimer->setEnabled(false);
        AddToDebug(QStringLiteral("MainTimer Disabled"));
        m_machineWatchDog->setEnabled(false);
        AddToDebug(QStringLiteral("MachineWatchDog Disabled"));
        MTEnabled = false;
        reportError(leDisconnect, tag);
        FConnected = false;
        statusLine(QStringLiteral("FConnected=False"), tag);
        ModemConnected = false;
        statusLine(QStringLiteral("ModemConnected=False"), tag);
        ConnectionDangerState = false;
        statusLine(QStringLiteral("ConnectionDangerState=False"), tag);
        fireNotify(owner()->OnDisconnect);
        statusLine(QStringLiteral("OnDisconnect 001"), tag);
        MachineState = ms_Done;
    } catch (...) {
        AddToDebug(QStringLiteral("!!!ApdComPortWsDisconnect Exception!!!"));
    }
}

// Sorts errors three ways: a refusal only wakes a machine waiting for the connection, the first
// five other errors lead to a delayed recovery, and later ones are reported at once.
void SessionLink::CSError(int code)
{
    AddToDebug(QStringLiteral("CSError"));
    AddToDebug(QStringLiteral("Socket error: %1[CSError]").arg(code));
    if (socketPort())
        socketPort()->close();
    if (code == 10061) {
        // Nothing will answer: a wait for the transparent link ends now, as its time-out would.
        if (MachineState == ms_WaitForETHConnection) {
            changedFromOutside();
            wakeIn(0);
        }
        return;
    }
    SocketError = true;
    ++SocketErrorCounter;
    changedFromOutside();
    // The counter is raised before the test, so errors 1 to 5 take this branch and the sixth falls
    // through to leSocketError and OnDisconnect.
    if (SocketErrorCounter <= 5) {
        breaking = true;
        BreakOnlyMeter = false;
        m_mainTimer->setEnabled(false);
        AddToDebug(QStringLiteral("MainTimer Disabled CSError"));
        m_machineWatchDog->setEnabled(false);
        m_watchDogTimer->setEnabled(false);
        WatchDogTrying = false;
        AddToDebug(QStringLiteral("MachineWatchDog Disabled CSError"));
        MTEnabled = false;
        FConnected = ModemConnected = ConnectionDangerState = false;
        // The socket may be in the middle of emitting the very signal that led here, so replacing
        // it is left to a timer.
        m_wsErrorDelayed->setEnabled(true);
        AddToDebug(QStringLiteral("Start WSErrorDelayed"));
        return;
    }
    reportError(leSocketError, QStringLiteral("CSError"));
    fireNotify(owner()->OnDisconnect);
}

void SessionLink::OnWSErrorDelayed()
{
    AddToDebug(QStringLiteral("*** WS ERROR DELAYED ***"));
    // The timer is stopped first, which makes it fire once for each start.
    m_wsErrorDelayed->setEnabled(false);
    try {
        // Only the session's own socket is replaced. One set from outside belongs to someone else
        // and is just closed.
        if (!m_socketOverride) {
            const bool inUse = m_port == m_ownSocket;
            // The handlers are cut before the close, so that closing the old socket is not taken
            // for a lost connection.
            if (inUse)
                detachPort();
            m_ownSocket->close();
            // Deleted from the event loop, since calls to the old socket may still be on their
            // way.
            m_ownSocket->deleteLater();
            AddToDebug(QStringLiteral("*** WS ERROR 1 ***"));
            m_ownSocket = newOwnSocket();
            AddToDebug(QStringLiteral("*** WS ERROR 2 ***"));
            AddToDebug(QStringLiteral("*** WS ERROR 3 ***"));
            if (inUse) {
                m_port = nullptr;
                usePort(m_ownSocket, false);
            }
        } else {
            m_socketOverride->close();
            AddToDebug(QStringLiteral("*** WS ERROR 1 ***"));
        }
        AddToDebug(QStringLiteral("*** WS ERROR 4 ***"));
        AddToDebug(QStringLiteral("*** WS ERROR 5 ***"));
    } catch (...) {
        AddToDebug(QStringLiteral("*** WS ERROR EXCEPTION ***"));
    }
    // Outside the try block, so the watchdog stops and the owner is told even if the replacement
    // failed. OnDisconnect comes last: a handler that connects again at once finds the new socket
    // in place.
    StopWatchDog();
    AddToDebug(QStringLiteral("*** WS ERROR 6 ***"));
    AttachTerminal();
    AddToDebug(QStringLiteral("*** WS ERROR DONE ***"));
    fireNotify(owner()->OnDisconnect);
}

// Replaces the interval given in the constructor. The flag and the timer go together: unless
// StopWatchDog is called within 5000 ms, OnWatchDogTimer ends the session with
// lePortWatchDogError.
void SessionLink::StartWatchDog()
{
    WatchDogTrying = true;
    m_watchDogTimer->setInterval(5000);
    m_watchDogTimer->setEnabled(true);
}

void SessionLink::StopWatchDog()
{
    WatchDogTrying = false;
    m_watchDogTimer->setEnabled(false);
    AddToDebug(QStringLiteral("WatchDogTimer Disabled 2"));
}

void SessionLink::OnWatchDogTimer()
{
    try {
        m_watchDogTimer->setEnabled(false);
        AddToDebug(QStringLiteral("WatchDogTimer Disabled"));
        // A tick that finds no attempt under way only leaves its debug line.
        if (!WatchDogTrying)
            return;
        WatchDogTrying = false;
        changedFromOutside();
        const QString tag = QStringLiteral("OnWatchDogTimer");
        statusLine(QStringLiteral("WatchDog"), tag);
        reportError(lePortWatchDogError, tag);
        m_mainTimer->setEnabled(false);
        AddToDebug(QStringLiteral("MainTimer Disabled 3"));
        m_machineWatchDog->setEnabled(false);
        AddToDebug(QStringLiteral("MachineWatchDog Disabled 3"));
        MTEnabled = FConnected = ConnectionDangerState = false;
        statusLine(QStringLiteral("FConnected=False"), tag);
        fireNotify(owner()->OnDisconnect);
        statusLine(QStringLiteral("OnDisconnect 002"), tag);
    } catch (...) {
        // A failure while ending goes no further: the session is over either way.
    }
}

// Only a visible terminal is made active, and only an active one is shown received bytes and the
// characters of putCharsPaced.
void SessionLink::AttachTerminal()
{
    try {
        if (FUseTerminal && Terminal && !QCoreApplication::closingDown() && Terminal->isVisible())
            Terminal->setActive(true);
    } catch (...) {
        // The terminal's failure goes no further: the session goes on.
    }
}

// Returns the text the caller has to send. An empty result means that the radio path has already
// dealt with it, so callers can pass the result on to COMPutString unchecked.
QByteArray SessionLink::WrapTransparent(const QByteArray &S)
{
    const QByteArray wrapped =
        WrapTransparentText(S, FNDa2smEthTransparent, FNDa2smModTransparent, TransparentActive);
    if (FWithElester && FWithTransparentETH) {
        // On the radio link the text goes inside a data frame, sent here; nothing is left for
        // the caller to send (the bare text would only confuse the radio modem).
        sendRadioData(S);
        return {};
    }
    // The log buffer keeps the bare text with its secrets masked, not the wrapped form that goes
    // out.
    if (IsBuffLogging && IsPCLogging)
        BuffLog.append(maskedSent(S));
    return wrapped;
}

// Adds to the general masking the exact secret now being sent, which may stand in a text where
// maskSecrets does not recognise it. With "abc" as that secret, "xabcx" becomes "x***x".
QByteArray SessionLink::maskedSent(const QByteArray &text) const
{
    QByteArray masked = maskSecrets(text);
    if (!m_secretSent.isEmpty())
        masked.replace(m_secretSent, "***");
    return masked;
}

void SessionLink::sendSecretLinkText(const QByteArray &secret, const QByteArray &end)
{
    m_secretSent = secret;
    // Clears the secret on every way out, exceptions included. It has to last until sendLinkText
    // returns, because the logs are written during that call.
    const auto done = qScopeGuard([this] { m_secretSent.clear(); });
    // The parser is told before anything is sent, so that it knows the secret by the time an echo
    // can arrive.
    m_parser.expectSecretEcho(secret);
    sendLinkText(secret + end);
}

void SessionLink::COMPutString(const QByteArray &T)
{
    FTxCounter += T.size();
    try {
        if (FOrdersAsString) {
            writeBytes(T);
        } else {
            m_sends->writePaced(T, CharacterPauseMs);
            // This loop only logs; the pauses themselves are made by m_sends. Five characters at
            // 20 ms give five DELAY(20) lines.
            for (qsizetype i = 0; i < T.size(); ++i)
                AddToDebug(QStringLiteral("DELAY(%1)").arg(CharacterPauseMs));
        }
    } catch (const std::exception &e) {
        AddToDebug(QStringLiteral("Except w COMPutString %1").arg(QString::fromLocal8Bit(e.what())));
    }
    // Stands after the try block, so the text is logged even when writing it threw.
    if (PortDebugOn) {
        const LogLink link{linkIsTcp(), FComNumber, FEthIP, FEthPort};
        writePortSent(link, platform::now(), maskedSent(T), FWithMBus, AddDTToPort);
    }
}

void SessionLink::COMPutChar(char C)
{
    putCharsPaced(QByteArray(1, C), 0);
}

// Unlike COMPutString, this shows the characters in the terminal and does not write them to the
// port log.
void SessionLink::putCharsPaced(const QByteArray &chars, int pauseMs)
{
    FTxCounter += chars.size();
    // On a TCP link the characters go through the connection like every other text.
    if (pauseMs > 0)
        m_sends->writePaced(chars, pauseMs);
    else
        writeBytes(chars);
    if (FUseTerminal && Terminal && Terminal->isActive())
        Terminal->writeSent(chars);
}

// Built anew for each command, so a flag that changes during the session takes effect from the
// next frame.
FrameRules SessionLink::frameRules() const
{
    FrameRules rules;
    rules.typek = typek;
    rules.IsMeterOBIS = IsMeterOBIS;
    rules.ABB = ABB;
    rules.EMHXC = EMHXC;
    rules.APA = APA;
    rules.WithCLO = FWithCLO;
    rules.With485 = FWith485;
    rules.IsEcho = IsEcho;
    return rules;
}

void SessionLink::sendCommandText(const QByteArray &command)
{
    const IecFrame framed = MakeIECFrame(command, frameRules());
    if (framed.keepAsEcho)
        CLOCommand = framed.frame;
    AddToDebug(QString::fromLatin1(framed.frame));
    // The question is recorded before it is sent, so that an answer finds it already there.
    m_pairing.asked(command);
    COMPutString(WrapTransparent(framed.frame));
}

void SessionLink::sendLinkText(const QByteArray &text)
{
    COMPutString(WrapTransparent(text));
}

// Sends the text count times and then calls then once. With a count of 3 and a pause of 200 ms it
// sends at about 0, 200 and 400 ms and calls then right after the third, without a last pause. A
// count of zero or less still sends once. Without a pause, the repeats follow directly.
void SessionLink::sendSpaced(const QByteArray &text, int count, qint64 pauseMs, std::function<void()> then)
{
    sendLinkText(text);
    if (count > 1 && pauseMs > 0) {
        // The lambda is mutable so that it can move then on to the next round instead of copying
        // it.
        resumeIn(pauseMs, [this, text, count, pauseMs, then = std::move(then)]() mutable {
            sendSpaced(text, count - 1, pauseMs, std::move(then));
        });
        return;
    }
    if (count > 1) {
        sendSpaced(text, count - 1, pauseMs, std::move(then));
        return;
    }
    if (then)
        then();
}

// A text that does not fit a frame is logged and not sent at all. The frame goes straight to the
// queue, past COMPutString, so it is neither added to FTxCounter nor paced by character.
bool SessionLink::sendRadioData(const QByteArray &text)
{
    if (!FElesterObj.MakeDataFrame(eftData, FElesterObjectNo, text, 0)) {
        AddToDebug(QStringLiteral("Status: Ramka ELESTER za długa: %1 [WrapTransparent]").arg(text.size()));
        return false;
    }
    writeBytes(FElesterObj.frameBytes());
    return true;
}

} // namespace meter
