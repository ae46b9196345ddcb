// The component's life, properties, public queries, debug lines and transport.
#include "meter/lzqj.h"

#include "meter/comm_log.h"
#include "meter/iec_frames.h"
#include "meter/lzqj_errors.h"
#include "meter/meter_identity.h"
#include "meter/online/online_decoder.h"
#include "meter/online/online_number.h"
#include "meter/online/online_request.h"
#include "meter/online/online_sample.h"
#include "meter/secret_mask.h"
#include "meter/service_conf.h"
#include "meter/session/session_states.h"
#include "meter/trace_outputs.h"

#include "platform/ini_file.h"
#include "platform/open_port.h"

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>

namespace meter {

TCustomLZQJ::TCustomLZQJ(QObject *AOwner) : QObject(AOwner)
{
    DebugOn = TServiceConf::ServiceDebug();
    PortDebugOn = TServiceConf::PortServiceDebug();

    m_mainTimer = new platform::Timer(this, HeartbeatMs);
    m_wsErrorDelayed = new platform::Timer(this, 1000);
    m_watchDogTimer = new platform::Timer(this, 250);
    m_machineWatchDog = new platform::Timer(this, 15000);
    connect(m_mainTimer, &platform::Timer::timeout, this, &TCustomLZQJ::OnMainTimer);
    connect(m_wsErrorDelayed, &platform::Timer::timeout, this, &TCustomLZQJ::OnWSErrorDelayed);
    connect(m_watchDogTimer, &platform::Timer::timeout, this, &TCustomLZQJ::OnWatchDogTimer);
    connect(m_machineWatchDog, &platform::Timer::timeout, this, &TCustomLZQJ::OnMachineWatchDogTimer);
    m_sends = new PacedWriter([this](const QByteArray &bytes) { writeToPort(bytes); }, this);
    m_sends->onIdle = [this] {
        if (std::exchange(m_machineWaitsForSends, false))
            wakeIn(0);
    };

    m_ownSerial = platform::createPort(platform::LinkSettings::Medium::Serial, this);
    m_ownSocket = newOwnSocket();
    usePort(m_ownSerial, false);
}

TCustomLZQJ::~TCustomLZQJ()
{
    *m_alive = false;
    m_resume.reset(); // what a waiting step holds (an IrDA detection) ends while the port is here
    m_mainTimer->setEnabled(false);
    cancelWake();
    if (m_port && !m_portBorrowed && m_port->isOpen())
        m_port->close();
    detachPort();
}

// ----------------------------------------------------------------------------------------------
// Properties

void TCustomLZQJ::setComNumber(int value)
{
    FComNumber = value;
}

QString TCustomLZQJ::ComDevice() const
{
    if (!FComDevice.isEmpty())
        return FComDevice;
    return FComNumber > 0 ? QStringLiteral("/dev/ttyS%1").arg(FComNumber - 1) : QString();
}

void TCustomLZQJ::setComDevice(const QString &device)
{
    FComDevice = device;
}

void TCustomLZQJ::setComSpeed(int value)
{
    FComSpeed = value;
    if (m_port && !linkIsTcp() && m_portBaud != value)
        setPortBaud(value);
}

void TCustomLZQJ::setPassword(const QByteArray &value)
{
    FPassword = value.left(10);
    FPassword.append(QByteArray(10 - FPassword.size(), ' '));
}

void TCustomLZQJ::setEthIP(const QString &value)
{
    FEthIP = value;
    QStringList octets;
    for (int at : {0, 4, 8, 12}) {
        int n = 0;
        if (!platform::strToIntOk(value.mid(at, 3).trimmed(), &n))
            return;
        octets << QString::number(n);
    }
    FEthIP = octets.join(QLatin1Char('.'));
}

// ----------------------------------------------------------------------------------------------
// Public queries

bool TCustomLZQJ::SendCommand(const QByteArray &S)
{
    FCommandList.append(S);
    wakeIn(0);
    return true;
}

QString TCustomLZQJ::GetMainResultStr(int code)
{
    return meter::GetMainResultStr(code);
}

QString TCustomLZQJ::GetMainStatustStr(int state)
{
    return meter::GetMainStatustStr(state);
}

QByteArray TCustomLZQJ::GetMeterNumber() const
{
    return meter::GetMeterNumber(*this);
}

QByteArray TCustomLZQJ::GetMeterSoftStr() const
{
    return meter::GetMeterSoftStr(*this);
}

quint8 TCustomLZQJ::GetMeterSoftByte() const
{
    return meter::GetMeterSoftByte(*this);
}

int TCustomLZQJ::GetMRVSoft() const
{
    return meter::GetMRVSoft(*this);
}

QByteArray TCustomLZQJ::GetMeterType() const
{
    return meter::GetMeterType(*this);
}

QString TCustomLZQJ::GetMBusData() const
{
    const QString kind = _mbusMeterType == 0   ? QStringLiteral("xRU")
                         : _mbusMeterType == 1 ? QStringLiteral("xGUN")
                                               : QString();
    return QStringLiteral("Typ: %1 %2 %3; Adres rozszerzony: %4")
        .arg(QString::fromLatin1(_mbusProducent), kind, QString::fromLatin1(_mbusMeterVer),
             QString::fromLatin1(_mbusExtAddr));
}

void TCustomLZQJ::SetNullDelay(bool Wysylac, int Ile, int Delay)
{
    NullWysylac = Wysylac;
    NullIle = Ile;
    NullDelay = Delay;
    AddToDebug(QStringLiteral(" W:%1 I:%2 D:%3").arg(Wysylac ? -1 : 0).arg(Ile).arg(Delay));
}

QByteArray TCustomLZQJ::GetBufferForLogging()
{
    if (!IsBuffLogging)
        return {};
    QByteArray out;
    out.swap(BuffLog);
    return out;
}

// ----------------------------------------------------------------------------------------------
// The online readout and the M-Bus decoder

void TCustomLZQJ::ReadOnline(quint32 co_online, quint32 co_stany)
{
    AddToDebug(
        QStringLiteral("Status: Wejście w ReadOnline %1 %2 [ReadOnline]").arg(co_online).arg(co_stany));
    // A primary M-Bus address that is no number is refused before the readout starts.
    if (FWithMBus && FMBusAddr == atBasic &&
        !online::parseInteger(std::string_view(FMBusNo.constData(), FMBusNo.size()))) {
        AddToDebug(
            QStringLiteral("Status: Błędny adres MBus: %1 [ReadOnline]").arg(QString::fromLatin1(FMBusNo)));
        return;
    }
    SendTimeOut = 1;
    IsOnlineReaded = true;
    wakeIn(0);
    OnlineBuffer.clear();
    FCommandList.clear();
    if (FWithMBus) {
        readOnlineMBus(co_stany);
        return;
    }
    FCommandList = m_onlineReadout ? m_onlineReadout->commands(*this, co_online, co_stany)
                                   : online::OnlineRequestCommands(typek, GetMRVSoft(), GetMeterSoftByte(),
                                                                   co_online, co_stany);
    FLZQJMode = lcmRR;
    if (FCommandList.isEmpty()) {
        // Nothing to ask this model: the owner gets the record with nothing read at once
        // instead of waiting for a readout that never comes.
        AddToDebug(QStringLiteral("Status: Brak poleceń odczytu online dla %1 [ReadOnline]")
                       .arg(QString::fromLatin1(typek)));
        DecodeOnline(QByteArray());
    }
}

double TCustomLZQJ::GetUnitMultiplier(quint8 Kind, const QByteArray &UnitText)
{
    return online::GetUnitMultiplier(Kind, std::string_view(UnitText.constData(), UnitText.size()));
}

void TCustomLZQJ::DecodeOnline(const QByteArray &s)
{
    AddToDebug(QStringLiteral("Status: Wejście w DecodeOnline [Decode Online]"));
    TOnlineRec rec;
    bool abandoned = false;
    if (m_onlineReadout) {
        try {
            rec = m_onlineReadout->decode(*this, s);
        } catch (...) {
            abandoned = true;
        }
    } else {
        online::OnlineDecodeInput in;
        in.text = s;
        in.typek = typek;
        in.mrvSoft = GetMRVSoft();
        in.softByte = GetMeterSoftByte();
        in.meterNumber = GetMeterNumber();
        const online::OnlineDecodeResult r = online::DecodeOnlineText(in);
        rec = r.record;
        abandoned = r.abandoned;
    }
    if (abandoned) {
        AddToDebug(QStringLiteral("Status: Except w DecodeOnline [DecodeOnline]"));
        rec = TOnlineRec();
    }
    AddToDebug(QStringLiteral("Status: Koniec DecodeOnline [DecodeOnline]"));
    IsOnlineReaded = false;
    OnlineBuffer.clear();
    AddToDebug(QStringLiteral("Status: Koniec Online zgaszony [DecodeOnline]"));
    if (OnOnlineReaded) {
        AddToDebug(QStringLiteral("Status: Przed OnOnlineCompleted [DecodeOnline]"));
        OnOnlineReaded(this, rec);
        AddToDebug(QStringLiteral("Status: Po OnOnlineCompleted [DecodeOnline]"));
    }
}

void TCustomLZQJ::Test()
{
    typek = online::OnlineSampleTypek;
    DecodeOnline(online::OnlineSampleReadout());
}

bool TCustomLZQJ::mbusTelegram(const QByteArray &userData, int lastIndex)
{
    return GetData(userData.left(lastIndex + 1));
}

// ----------------------------------------------------------------------------------------------
// Debug lines and logs

void TCustomLZQJ::AddToDebug(const QString &S)
{
    try {
        const QString line = maskSecrets(S);
        if (Memo && !QCoreApplication::closingDown() && Memo->isVisible())
            addMemoLine(*Memo, line);
        if (OnDebug)
            OnDebug(this, line);
        if (DebugOn) {
            const LogLink link{linkIsTcp(), FComNumber, FEthIP, FEthPort};
            writeCommunicationLine(link, platform::now(), GetMeterNumber(), line);
        }
    } catch (...) {
        // A debug line that cannot be shown or written goes no further.
    }
}

void TCustomLZQJ::statusLine(const QString &text, const QString &tag)
{
    AddToDebug(QStringLiteral("Status: %1 [%2]").arg(text, tag));
}

void TCustomLZQJ::logDroppedBytes(const QByteArray &bytes, const QString &tag)
{
    statusLine(QStringLiteral("Pominięto %1 znaków spoza odpowiedzi: %2")
                   .arg(bytes.size())
                   .arg(QString::fromLatin1(bytes)),
               tag);
}

void TCustomLZQJ::rawReceived(const QByteArray &block)
{
    const LogLink link{linkIsTcp(), FComNumber, FEthIP, FEthPort};
    writePortReceived(link, platform::now(), block, AddDTToPort);
}

// ----------------------------------------------------------------------------------------------
// Events

void TCustomLZQJ::reportError(int code, const QString &tag, const QString &name)
{
    if (OnError) {
        try {
            OnError(this, QString(), code);
        } catch (...) {
            // An exception of the owner's handler goes no further: the session goes on.
        }
    }
    AddToDebug(QStringLiteral("Error: %1 [%2]").arg(name.isEmpty() ? errorName(code) : name, tag));
}

void TCustomLZQJ::fireNotify(const TNotifyEvent &event)
{
    if (!event)
        return;
    try {
        event(this);
    } catch (...) {
        // An exception of the owner's handler goes no further: the session goes on.
    }
}

void TCustomLZQJ::fireCommandCompleted(const QByteArray &command)
{
    if (!OnCommandCompleted)
        return;
    try {
        OnCommandCompleted(this, command);
    } catch (...) {
        // An exception of the owner's handler goes no further: the session goes on.
    }
}

void TCustomLZQJ::fireReading()
{
    if (!OnOnMeterReading)
        return;
    try {
        OnOnMeterReading(this, int(RecievedCounter), DataLimit);
    } catch (...) {
        // An exception of the owner's handler goes no further: the session goes on.
    }
}

void TCustomLZQJ::fireConnectOnce()
{
    // A session that signs on again (a readout asked for anew, a repeated attempt) is still one
    // connection for the owner.
    if (m_connectReported)
        return;
    m_connectReported = true;
    fireNotify(OnConnect);
}

void TCustomLZQJ::reportConnected(const QString &tag, const QString &lastLine)
{
    fireConnectOnce();
    FConnected = true;
    statusLine(QStringLiteral("FConnected=True"), tag);
    ConnectionDangerState = false;
    statusLine(QStringLiteral("ConnectionDangerState=False"), tag);
    if (!lastLine.isEmpty())
        statusLine(lastLine, tag);
}

// ----------------------------------------------------------------------------------------------
// Transport

platform::Port *TCustomLZQJ::serialPort() const
{
    return m_serialOverride ? m_serialOverride.data() : m_ownSerial;
}

platform::Port *TCustomLZQJ::socketPort() const
{
    return m_socketOverride ? m_socketOverride.data() : m_ownSocket;
}

platform::Port *TCustomLZQJ::newOwnSocket()
{
    // The module's usual port until a session sets the address.
    platform::Port *socket = platform::createPort(platform::LinkSettings::Medium::Tcp, this);
    platform::configurePort(*socket, platform::LinkSettings::tcp(QString(), 1034));
    return socket;
}

void TCustomLZQJ::setSerialPort(platform::Port *port)
{
    m_serialOverride = port;
    if (!m_portBorrowed && !linkIsTcp())
        usePort(serialPort(), false);
}

void TCustomLZQJ::setSocketPort(platform::Port *port)
{
    m_socketOverride = port;
    if (!m_portBorrowed && linkIsTcp())
        usePort(socketPort(), false);
}

void TCustomLZQJ::usePort(platform::Port *port, bool borrowed)
{
    if (port == m_port && borrowed == m_portBorrowed && !m_portConnections.isEmpty())
        return;
    detachPort();
    m_port = port;
    m_portBorrowed = borrowed;
    if (!port)
        return;
    m_portConnections << connect(port, &platform::Port::readyRead, this, &TCustomLZQJ::onReadyRead)
                      << connect(port, &platform::Port::connected, this, &TCustomLZQJ::onConnected)
                      << connect(port, &platform::Port::disconnected, this, &TCustomLZQJ::onDisconnected)
                      << connect(port, &platform::Port::errorOccurred, this, &TCustomLZQJ::onPortError)
                      << connect(port, &platform::Port::lineError, this, &TCustomLZQJ::onLineError)
                      << connect(port, &platform::Port::logLine, this,
                                 [this](const QString &text) { AddToDebug(text); });
    if (port->kind() != platform::Port::Kind::Tcp)
        m_portBaud = port->baudRate();
}

void TCustomLZQJ::detachPort()
{
    for (const QMetaObject::Connection &c : std::as_const(m_portConnections))
        disconnect(c);
    m_portConnections.clear();
}

void TCustomLZQJ::releasePort()
{
    if (!m_portBorrowed)
        return;
    detachPort();
    m_port = nullptr;
    m_portBorrowed = false;
    usePort(serialPort(), false);
}

bool TCustomLZQJ::linkIsTcp() const
{
    return m_port && m_port->kind() == platform::Port::Kind::Tcp;
}

bool TCustomLZQJ::linkIsOpen() const
{
    return m_port && m_port->isOpen();
}

void TCustomLZQJ::closeLink()
{
    m_sends->drop();
    if (m_port)
        m_port->close();
}

void TCustomLZQJ::writeBytes(const QByteArray &bytes)
{
    m_sends->write(bytes);
}

void TCustomLZQJ::writeToPort(const QByteArray &bytes)
{
    if (m_port && m_port->isOpen()) {
        m_port->write(bytes);
        m_lastSentTick = platform::tickCount();
        m_sentSinceReceived = true;
    }
}

void TCustomLZQJ::changedFromOutside()
{
    ++m_outsideChanges;
    m_sends->drop();
}

void TCustomLZQJ::setPortBaud(int baud)
{
    m_portBaud = baud;
    m_sends->afterQueued([this, baud] {
        if (m_port)
            m_port->setBaudRate(baud);
    });
}

void TCustomLZQJ::setPortFrame(int dataBits, bool evenParity)
{
    m_sends->afterQueued([this, dataBits, evenParity] {
        if (m_port)
            m_port->setFrame(dataBits, evenParity ? 1 : 0, 1);
    });
}

void TCustomLZQJ::setPortModemLines(bool on)
{
    m_sends->afterQueued([this, on] {
        if (m_port) {
            m_port->setDataTerminalReady(on);
            m_port->setRequestToSend(on);
        }
    });
}

void TCustomLZQJ::onReadyRead()
{
    if (!m_port)
        return;
    const QByteArray bytes = m_port->readAll();
    if (bytes.isEmpty())
        return;
    m_lastReceivedTick = platform::tickCount();
    if (std::exchange(m_sentSinceReceived, false))
        m_answerStartTick = m_lastReceivedTick;
    if (FUseTerminal && Terminal && Terminal->isActive())
        Terminal->writeReceived(bytes);
    ApdComPortTriggerAvail(bytes);
    // The step waiting for them runs from the event loop, not inside the port's signal, once
    // the line has fallen silent.
    wakeAt(requestDueTick());
}

void TCustomLZQJ::ApdComPortTriggerAvail(const TACArray &block)
{
    m_parser.feed(block);
}

void TCustomLZQJ::onLineError(int kind)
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

void TCustomLZQJ::onConnected()
{
    const QString tag = linkIsTcp() ? QStringLiteral("CSConnect") : QStringLiteral("ApdComPortWsConnect");
    AddToDebug(tag);
    SocketErrorCounter = 0;
    AttachTerminal();
    if (FWithTransparentETH) {
        OpenTime = Timer = platform::tickCount();
        MachineState = ms_WaitForStabilization;
        changedFromOutside();
        wakeIn(0);
        statusLine(QStringLiteral("Oczekiwanie na stabilizację"), tag);
    }
}

void TCustomLZQJ::onDisconnected()
{
    if (linkIsTcp())
        CSDisconnect();
    else
        ApdComPortWsDisconnect();
}

void TCustomLZQJ::onPortError(int code, const QString &text)
{
    if (!linkIsTcp())
        return; // a serial line that is lost reports disconnected() as well
    CSError(code == QAbstractSocket::ConnectionRefusedError ? 10061 : code);
    Q_UNUSED(text)
}

void TCustomLZQJ::deactivateTerminal()
{
    try {
        if (FUseTerminal && Terminal && !QCoreApplication::closingDown())
            Terminal->setActive(false);
    } catch (...) {
        // The terminal's failure goes no further: the session goes on.
    }
}

void TCustomLZQJ::CSDisconnect()
{
    try {
        AddToDebug(QStringLiteral("CSDisconnect"));
        if (SocketError)
            return;
        deactivateTerminal();
        if (MachineState == ms_WaitForNDa)
            return;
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
        fireNotify(OnDisconnect);
    } catch (...) {
        AddToDebug(QStringLiteral("!!!CSDisconnect Exception!!!"));
    }
}

bool TCustomLZQJ::sessionIsEnding() const
{
    if (!MTEnabled || breaking)
        return true; // stopped, or a stop is already on its way with its own report
    switch (MachineState) {
    case ms_SendSetenaOff:
    case ms_SendDisconnect:
    case ms_Disconnect:
    case ms_Done: return true;
    case ms_Delay: return NextStateAfterDelay == ms_SendDisconnect || NextStateAfterDelay == ms_SendSetenaOff;
    default: return false;
    }
}

void TCustomLZQJ::ApdComPortWsDisconnect()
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
        fireNotify(OnDisconnect);
        statusLine(QStringLiteral("OnDisconnect 001"), tag);
        MachineState = ms_Done;
    } catch (...) {
        AddToDebug(QStringLiteral("!!!ApdComPortWsDisconnect Exception!!!"));
    }
}

void TCustomLZQJ::CSError(int code)
{
    AddToDebug(QStringLiteral("CSError"));
    AddToDebug(QStringLiteral("Socket error: %1[CSError]").arg(code));
    if (socketPort())
        socketPort()->close();
    if (code == 10061)
        return; // the session's own time-out ends the wait
    SocketError = true;
    ++SocketErrorCounter;
    changedFromOutside();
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
        m_wsErrorDelayed->setEnabled(true);
        AddToDebug(QStringLiteral("Start WSErrorDelayed"));
        return;
    }
    reportError(leSocketError, QStringLiteral("CSError"));
    fireNotify(OnDisconnect);
}

void TCustomLZQJ::OnWSErrorDelayed()
{
    AddToDebug(QStringLiteral("*** WS ERROR DELAYED ***"));
    m_wsErrorDelayed->setEnabled(false);
    try {
        if (!m_socketOverride) {
            const bool inUse = m_port == m_ownSocket;
            if (inUse)
                detachPort();
            m_ownSocket->close();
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
    StopWatchDog();
    AddToDebug(QStringLiteral("*** WS ERROR 6 ***"));
    AttachTerminal();
    AddToDebug(QStringLiteral("*** WS ERROR DONE ***"));
    fireNotify(OnDisconnect);
}

void TCustomLZQJ::StartWatchDog()
{
    WatchDogTrying = true;
    m_watchDogTimer->setInterval(5000);
    m_watchDogTimer->setEnabled(true);
}

void TCustomLZQJ::StopWatchDog()
{
    WatchDogTrying = false;
    m_watchDogTimer->setEnabled(false);
    AddToDebug(QStringLiteral("WatchDogTimer Disabled 2"));
}

void TCustomLZQJ::OnWatchDogTimer()
{
    try {
        m_watchDogTimer->setEnabled(false);
        AddToDebug(QStringLiteral("WatchDogTimer Disabled"));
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
        fireNotify(OnDisconnect);
        statusLine(QStringLiteral("OnDisconnect 002"), tag);
    } catch (...) {
        // A failure while ending goes no further: the session is over either way.
    }
}

void TCustomLZQJ::AttachTerminal()
{
    try {
        if (FUseTerminal && Terminal && !QCoreApplication::closingDown() && Terminal->isVisible())
            Terminal->setActive(true);
    } catch (...) {
        // The terminal's failure goes no further: the session goes on.
    }
}

// ----------------------------------------------------------------------------------------------
// The send path

QByteArray TCustomLZQJ::WrapTransparent(const QByteArray &S)
{
    const QByteArray wrapped =
        WrapTransparentText(S, FNDa2smEthTransparent, FNDa2smModTransparent, TransparentActive);
    if (FWithElester && FWithTransparentETH) {
        // On the radio link the text goes inside a data frame, sent here; nothing is left for
        // the caller to send (the bare text would only confuse the radio modem).
        sendRadioData(S);
        return {};
    }
    if (IsBuffLogging && IsPCLogging)
        BuffLog.append(maskedSent(S));
    return wrapped;
}

QByteArray TCustomLZQJ::maskedSent(const QByteArray &text) const
{
    QByteArray masked = maskSecrets(text);
    if (!m_secretSent.isEmpty())
        masked.replace(m_secretSent, "***");
    return masked;
}

void TCustomLZQJ::sendSecretLinkText(const QByteArray &secret, const QByteArray &end)
{
    m_secretSent = secret;
    const auto done = qScopeGuard([this] { m_secretSent.clear(); });
    m_parser.expectSecretEcho(secret);
    sendLinkText(secret + end);
}

void TCustomLZQJ::COMPutString(const QByteArray &T)
{
    FTxCounter += T.size();
    try {
        if (FOrdersAsString) {
            writeBytes(T);
        } else {
            m_sends->writePaced(T, CharacterPauseMs);
            for (qsizetype i = 0; i < T.size(); ++i)
                AddToDebug(QStringLiteral("DELAY(%1)").arg(CharacterPauseMs));
        }
    } catch (const std::exception &e) {
        AddToDebug(QStringLiteral("Except w COMPutString %1").arg(QString::fromLocal8Bit(e.what())));
    }
    if (PortDebugOn) {
        const LogLink link{linkIsTcp(), FComNumber, FEthIP, FEthPort};
        writePortSent(link, platform::now(), maskedSent(T), FWithMBus, AddDTToPort);
    }
}

void TCustomLZQJ::COMPutChar(char C)
{
    putCharsPaced(QByteArray(1, C), 0);
}

void TCustomLZQJ::putCharsPaced(const QByteArray &chars, int pauseMs)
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

FrameRules TCustomLZQJ::frameRules() const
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

void TCustomLZQJ::sendCommandText(const QByteArray &command)
{
    const IecFrame framed = MakeIECFrame(command, frameRules());
    if (framed.keepAsEcho)
        CLOCommand = framed.frame;
    AddToDebug(QString::fromLatin1(framed.frame));
    m_pairing.asked(command);
    COMPutString(WrapTransparent(framed.frame));
}

} // namespace meter
