#include "config_session.h"

#include "connection_messages.h"
#include "firmware_image.h"
#include "flag_scope.h"
#include "kxcfg/blocks/block_bytes.h"
#include "modem_dialer.h"
#include "module_frame.h"
#include "session_host.h"

#include "platform/base_folder.h"
#include "platform/delphi_format.h"
#include "platform/dialogs.h"
#include "platform/file_read.h"
#include "platform/win1250.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace kxcfg {

namespace {

constexpr int PasswordWidth = 10;
constexpr int MeterChannelIdleMs = 12000;

// A box's text as a line of the daily log.
QString asLogLine(const QString &text)
{
    return QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QString hexByte(int v)
{
    return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
}

// Why a module read (in this session, or earlier over the same link) does not take a firmware
// update, and which modules do.
QString updateRefusal(const DeviceInfo &d, bool readEarlier)
{
    QString text = QStringLiteral("Opcja aktualizacji Firmware dla tego urządzenia nie jest dostępna.") +
                   QStringLiteral("\n%1: %2. Aktualizację firmware przyjmują tylko moduły "
                                  "ROr-u / KXm-sa z firmware 01.04 lub nowszym.")
                       .arg(readEarlier ? QStringLiteral("Odczytany moduł") : QStringLiteral("Moduł"),
                            moduleDescription(d));
    if (readEarlier)
        text += QStringLiteral("\nJeśli podłączono teraz inny moduł, odczytaj go najpierw w trybie "
                               "„Konfiguracja”.");
    return text;
}

} // namespace

ConfigSession::ConfigSession(SessionHost &host, QObject *parent)
    : QObject(parent), CFGTimer(new platform::Timer(this, 300)), TCPTimeout(new platform::Timer(this, 7000)),
      PassTimer(new platform::Timer(this, 5000)), MachineTimer(new platform::Timer(this, 100)), m_host(host),
      m_dialer(new ModemDialer(m_link, this))
{
    m_link.memo = [this](const QString &line) { memo(line); };
    m_dialer->memo = m_link.memo;
    m_dialer->status = [this](const QString &text) { m_host.showStatus(text); };
    m_dialer->waitStatus = [this](const QString &text, qint64 deadline) {
        m_host.showWaitStatus(text, deadline);
    };
    m_dialer->onConnected = [this]() { modemConnected(); };
    m_dialer->onFailed = [this](int text) { modemFailed(text); };

    connect(CFGTimer, &platform::Timer::timeout, this, &ConfigSession::TCPTimer);
    connect(TCPTimeout, &platform::Timer::timeout, this, &ConfigSession::TCPTimeoutTimer);
    connect(PassTimer, &platform::Timer::timeout, this, &ConfigSession::PassTimerTimer);
    connect(MachineTimer, &platform::Timer::timeout, this, &ConfigSession::MachineTimerTimer);

    connect(&m_link, &ModuleLink::frameReceived, this, &ConfigSession::onFrame);
    connect(&m_link, &ModuleLink::crcError, this, &ConfigSession::onCrcError);
    connect(&m_link, &ModuleLink::headerDamaged, this, &ConfigSession::onHeaderDamaged);
    connect(&m_link, &ModuleLink::modemText, m_dialer, &ModemDialer::onModemText);
    connect(&m_link, &ModuleLink::connected, this, &ConfigSession::CPortWsConnect);
    connect(&m_link, &ModuleLink::disconnected, this, &ConfigSession::CPortWsDisconnect);
    connect(&m_link, &ModuleLink::socketError, this, &ConfigSession::CPortWsError);
}

ConfigSession::~ConfigSession()
{
    // Leave nothing running that would call back into a window being destroyed.
    m_link.disconnect(this);
    m_link.close();
}

// ---------------------------------------------------------------------------------------------
// Small helpers

void ConfigSession::memo(const QString &line)
{
    m_host.memoLine(line);
}

void ConfigSession::notify(const QString &text, platform::MsgKind kind)
{
    platform::dialogs().notify(text, kind);
}

void ConfigSession::notifyLogged(const QString &tag, const QString &text, platform::MsgKind kind)
{
    m_host.writeLog(tag, asLogLine(text));
    notify(text, kind);
}

QString ConfigSession::requestInFlight() const
{
    if (m_lastState == PasswordFrame)
        return QStringLiteral("Hasło dostępu");
    if (m_lastState == WakeUpWord)
        return QStringLiteral("ENTERCONFIG");
    QString name = requestName(m_lastState);
    if (m_lastState == state::WriteFirmware)
        name += QStringLiteral(" (adres %1)").arg(FWAddress);
    return name;
}

void ConfigSession::waitingStatus(qint64 from)
{
    // An idle session only keeps the module awake: nothing to wait for.
    if (lastIsKeepAlive())
        m_host.showStatus(QString());
    else
        m_host.showWaitStatus(requestInFlight() +
                                  QStringLiteral(": czekam na odpowiedź modułu (najwyżej %1 s)"),
                              from + replyWaitMs());
}

void ConfigSession::resendStatus(const QString &why, int attempt, int limit)
{
    if (lastIsKeepAlive())
        return;
    const QString of = limit > 0 ? QStringLiteral(" z %1").arg(limit) : QString();
    m_host.showStatus(
        QStringLiteral("%1: %2, ponawiam (próba %3%4)").arg(requestInFlight(), why).arg(attempt).arg(of));
}

void ConfigSession::refusedStatus()
{
    m_refused = true;
    if (lastIsKeepAlive())
        return;
    const QString name = requestInFlight();
    if (writeBlockOfState(m_lastState) >= 0) {
        // A refused write goes out again at once, up to its limit.
        if (m_writeRefusals + 1 >= MaxSends)
            return;
        m_host.showStatus(QStringLiteral("%1: moduł odrzucił zapis, zapisuję ponownie (próba %2 z %3)")
                              .arg(name)
                              .arg(m_writeRefusals + 2)
                              .arg(MaxSends));
        return;
    }
    const bool last = lastIsEndRequest() || m_link.TryNumber >= MaxSends;
    m_host.showWaitStatus(
        name +
            QStringLiteral(": moduł odrzucił polecenie (próba %1 z %2)").arg(m_link.TryNumber).arg(MaxSends) +
            (last ? QStringLiteral("; koniec za %1 s") : QStringLiteral(", ponowię za %1 s")),
        m_link.Timer + replyWaitMs());
}

void ConfigSession::setProgress(int position, int maximum, bool visible)
{
    m_progress = position;
    m_progressMax = maximum;
    m_progressVisible = visible;
    m_host.showProgress(position, maximum, visible);
}

void ConfigSession::progressStep()
{
    setProgress(std::min(m_progress + 1, m_progressMax), m_progressMax, m_progressVisible);
}

void ConfigSession::setMachineState(int s)
{
    MachineState = s;
    ++m_stateSerial;
}

void ConfigSession::nextState(int s, bool progress)
{
    setMachineState(s);
    if (progress)
        progressStep();
}

bool ConfigSession::pause(int ms)
{
    const quint64 session = m_sessionSerial, machine = m_stateSerial;
    platform::Delay(ms);
    return session == m_sessionSerial && machine == m_stateSerial;
}

void ConfigSession::touchMeterChannel()
{
    Timer2 = platform::tickCount();
}

void ConfigSession::closeLink()
{
    m_link.close();
    m_link.setDialing(false);
    if (m_running) {
        // A write or update that no message has spoken of yet: the technician ended it.
        const QString held =
            interruption(StopRequested ? QStringLiteral("Zakończ") : QStringLiteral("sesja zakończona"));
        m_running = false;
        ++m_sessionSerial;
        emit ended();
        if (!held.isEmpty())
            notify(held, platform::MsgKind::Warning);
    }
}

QString ConfigSession::interruption(const QString &cause)
{
    if (!m_operation.running())
        return {};
    // A question about the operation (whether to break it off) has lost its reason.
    platform::dialogs().closeQuestions();
    const bool write = m_operation.kind() == OperationRecord::Kind::Write;
    // The values the technician entered are kept first: what the end says of them follows.
    const QString held = m_operation.moduleState(write ? m_host.writeInterrupted() : QString());
    m_operation.clear();
    QString line = QStringLiteral("przerwany (%1): %2").arg(cause, held);
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_host.writeLog(write ? QStringLiteral("Write") : QStringLiteral("Update"), line);
    return held;
}

void ConfigSession::notifyEnd(const QString &text, platform::MsgKind kind, const QString &held)
{
    QString told = held.isEmpty() ? text : sentence(text) + QStringLiteral("\n\n") + held;
    if (!held.isEmpty())
        kind = platform::MsgKind::Error;
    // What the end closed unanswered (an offer of kept values) is said with it.
    if (const QString note = m_host.sessionEndNote(); !note.isEmpty())
        told = sentence(told) + QStringLiteral("\n\n") + note;
    notify(told, kind);
}

QString ConfigSession::breakOff()
{
    if (m_running && !m_operation.running())
        logClosedSession();
    const QString held = interruption(QStringLiteral("zamknięcie okna"));
    StopRequested = true;
    FullyConnected = false;
    stopAndClose();
    return held;
}

QString ConfigSession::underWay() const
{
    if (m_lastState == PasswordFrame)
        return QStringLiteral("moduł zapytał o hasło dostępu, czekano na jego odpowiedź na hasło");
    if (m_lastState == WakeUpWord)
        return QStringLiteral("trwało budzenie modułu (ENTERCONFIG wysłano %1, moduł nie odpowiedział)")
            .arg(m_wakeUpSends == 1 ? QStringLiteral("raz") : QStringLiteral("%1 razy").arg(m_wakeUpSends));
    if (!FullyConnected && !MachineTimer->isEnabled())
        return QStringLiteral("trwało łączenie z modułem (%1)").arg(sessionLinkPlace(m_host, m_interface));
    if (InTransparency)
        return QStringLiteral("trwało sprawdzanie licznika przez port licznika modułu");
    if (isIdle()) {
        return m_mode == WorkMode::Configuration
                   ? QStringLiteral("konfigurację odczytano w całości, moduł czekał w trybie konfiguracji")
                   : QStringLiteral("moduł czekał w trybie diagnostyki");
    }
    // The request in flight, or the one the machine sends next.
    const bool inFlight = m_lastState >= 0 && !m_replied;
    QString request = requestName(inFlight ? m_lastState : MachineState);
    if (request.isEmpty())
        request = requestName(m_lastState);
    QString text = QStringLiteral("trwało polecenie „%1”").arg(request);
    if (inFlight)
        text += QStringLiteral(" (próba %1 z %2)").arg(m_link.TryNumber).arg(MaxSends);
    return text;
}

void ConfigSession::logClosedSession()
{
    QString tag = QStringLiteral("Read");
    switch (m_mode) {
    case WorkMode::Diagnostics: tag = QStringLiteral("Diagnostics"); break;
    case WorkMode::Restart: tag = QStringLiteral("Restart"); break;
    case WorkMode::FirmwareUpdate: tag = QStringLiteral("Update"); break;
    case WorkMode::Configuration:
    case WorkMode::TestReadout: break;
    }
    // A restart asked for may have been carried out; anything else only read.
    const bool restartSent = m_lastState == state::Restart || m_lastState == state::SaveAndRestart;
    const QString held =
        restartSent
            ? QStringLiteral("Polecenie restartu wysłano: moduł mógł je przyjąć i uruchomić się ponownie.")
            : readSoFar(m_blocksRead, false);
    m_host.writeLog(
        tag, QStringLiteral("sesję z modułem zakończono zamknięciem okna: %1. %2").arg(underWay(), held));
}

void ConfigSession::stopAndClose()
{
    MachineTimer->stop();
    CFGTimer->stop();
    PassTimer->stop();
    TCPTimeout->stop();
    m_dialer->stop();
    closeLink();
}

QString ConfigSession::linkIdentity(LinkInterface linkInterface) const
{
    switch (linkInterface) {
    case LinkInterface::Gprs:
        return QStringLiteral("tcp %1:%2")
            .arg(m_host.moduleAddress().trimmed(), m_host.configPort().trimmed());
    case LinkInterface::Modem:
        return QStringLiteral("modem %1 %2")
            .arg(platform::serialPortItemDevice(m_host.serialDevice()), m_host.phoneNumber().trimmed());
    case LinkInterface::OptoUsb: break;
    }
    return QStringLiteral("serial %1").arg(platform::serialPortItemDevice(m_host.serialDevice()));
}

// ---------------------------------------------------------------------------------------------
// Session start

void ConfigSession::resetSessionState()
{
    // Whatever a previous session left running or half done goes first.
    stopAndClose();
    m_link.reset();
    m_link.forgetOrder();
    m_link.TryNumber = 0;
    m_link.ChunkedSend = false;
    m_lastState = NoRequest;
    m_replied = false;
    m_writeRefusals = 0;
    m_keepAliveAckDueUntil = 0;
    m_wakeUpSends = 0;
    ++m_sessionSerial;

    // Nothing of the previous module survives: kind, firmware, serial number, report values.
    m_device = DeviceInfo();
    m_blocksRead.clear();
    FWAddress = 0;
    m_firmwareLeft.clear();
    m_firmwareSize = 0;
    FirmwareFile.clear();
    m_params.clear();
}

bool ConfigSession::loadFirmwareImage()
{
    // `ODF`: firmware images, in the program's folder.
    const QString path =
        platform::dialogs().openFileName(QStringLiteral("Wybierz obraz firmware"), platform::baseFolder(),
                                         QStringLiteral("Obrazy firmware (*.img)"));
    if (path.isEmpty())
        return false;
    QString error;
    const std::optional<QByteArray> image = firmware_image::read(path, &error);
    if (!image) {
        // Nothing goes to the module: the session does not start.
        notifyLogged(QStringLiteral("Firmware"), error, platform::MsgKind::Error);
        return false;
    }
    FirmwareFile = path;
    m_firmwareLeft = *image;
    m_firmwareSize = image->size();
    return true;
}

void ConfigSession::btnStartClick()
{
    const int mode = m_host.modeIndex();
    if (mode < itemIndexOf(WorkMode::Configuration) || mode > itemIndexOf(WorkMode::FirmwareUpdate))
        return; // the test readout has its own start button
    // A second press while the first is being carried out (a double click): one press, one
    // session.
    if (InStart)
        return;
    FlagScope starting(InStart);

    const auto linkInterface = fromItemIndex<LinkInterface>(m_host.interfaceIndex());
    // An address that is none is refused before anything changes: never a connection to
    // 0.0.0.0, which is this computer.
    if (linkInterface == LinkInterface::Gprs && !hostAddress(m_host.moduleAddress().trimmed())) {
        notifyLogged(QStringLiteral("Start"), hostAddressRefusal(m_host.text(19), m_host.moduleAddress()),
                     platform::MsgKind::Error);
        return;
    }
    // A module read over this link that takes no update is refused before the image is asked for.
    if (mode == itemIndexOf(WorkMode::FirmwareUpdate) && m_device.Firmware > 0 && !isNewRoru() &&
        m_deviceLink == linkIdentity(linkInterface)) {
        notifyLogged(QStringLiteral("Update"), updateRefusal(m_device, true), platform::MsgKind::Error);
        return;
    }
    m_host.sessionStarting(linkInterface);
    resetSessionState();
    m_interface = linkInterface;
    m_mode = fromItemIndex<WorkMode>(mode);

    bool ok = false;
    const int timeout = m_host.connectTimeout().trimmed().toInt(&ok);
    TCPTimeout->setInterval(ok && timeout > 0 ? timeout : 7000);
    m_host.writeLog(QStringLiteral("SetTimeout"), QString::number(TCPTimeout->interval()));
    m_host.writeLog(QStringLiteral("Mode"), QString::number(itemIndexOf(m_mode)));

    if (m_mode == WorkMode::FirmwareUpdate && !loadFirmwareImage())
        return;
    PacketLength = m_interface == LinkInterface::OptoUsb ? 1019 : 507;
    WriteOrders = static_cast<int>(m_firmwareLeft.size() / PacketLength) + 1;

    m_params.set(323, m_host.text(232));
    if (m_codecs)
        m_codecs->resetForSession();

    InLoop = false;
    setMachineState(state::ReadBlock00);
    StopRequested = false;
    TCPConnected = false;
    InTransparency = false;
    m_link.setInterface(m_interface);
    m_link.setFirmwareMode(m_mode == WorkMode::FirmwareUpdate);
    setProgress(0, 5, true);
    m_host.clearMemo();
    if (m_mode == WorkMode::FirmwareUpdate) {
        // What is about to replace the module's firmware, before anything is erased.
        const QString image = QStringLiteral("Plik firmware: %1 (%2 bajtów)")
                                  .arg(platform::quotedPath(FirmwareFile))
                                  .arg(m_firmwareLeft.size());
        m_host.memoLine(image);
        m_host.writeLog(QStringLiteral("Firmware"), image);
    }

    if (!openLink())
        return;
    m_host.sessionRunning();
}

bool ConfigSession::openLink()
{
    ModuleLink::Settings settings;
    if (m_interface == LinkInterface::Gprs) {
        bool ok = false;
        const uint port = m_host.configPort().trimmed().toUInt(&ok);
        if (!ok || port == 0 || port > 65535) {
            notifyLogged(QStringLiteral("Port"), m_host.text(101), platform::MsgKind::Error);
            SetEnd();
            return false;
        }
        settings = ModuleLink::Settings::tcp(
            hostAddress(m_host.moduleAddress().trimmed()).value_or(QString()), static_cast<quint16>(port));
        TCPTimeout->start();
    } else {
        settings = ModuleLink::serialSettings(platform::serialPortItemDevice(m_host.serialDevice()),
                                              m_interface == LinkInterface::OptoUsb ? 4800 : 9600);
        if (settings.device.isEmpty()) {
            notifyLogged(QStringLiteral("Port"), m_host.text(100), platform::MsgKind::Warning);
            return false;
        }
    }

    m_running = true;
    if (!m_link.open(settings)) {
        const QString why = m_link.errorString();
        notifyLogged(QStringLiteral("Port"),
                     why.isEmpty() ? m_host.text(101)
                                   : sentence(m_host.text(101)) + QStringLiteral("\n") + why,
                     platform::MsgKind::Error);
        SetEnd();
        return false;
    }
    if (m_interface == LinkInterface::Gprs)
        m_host.showWaitStatus(QStringLiteral("Łączenie z modułem ") +
                                  tcpEndpoint(m_host.moduleAddress(), m_host.configPort()) +
                                  QStringLiteral(" (czekam najwyżej %1 s)"),
                              platform::tickCount() + TCPTimeout->interval());
    m_link.setDtr(false);
    if (!pause(500))
        return false;
    m_link.setDtr(true);
    FullyConnected = false;
    m_link.setDialing(m_interface == LinkInterface::Modem);
    m_link.clearReceiveBuffer();

    if (m_interface == LinkInterface::Modem) {
        m_dialer->start({m_host.initString(), m_host.phoneNumber(), m_host.dialingIndex() == 1});
    } else if (m_interface == LinkInterface::OptoUsb) {
        CFGTimer->start(300);
        StartEnterConfig = platform::tickCount();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Link events

void ConfigSession::CPortWsConnect()
{
    if (m_interface != LinkInterface::Gprs || !m_running)
        return;
    m_host.writeLog(QStringLiteral("Connected"), QStringLiteral("TCP"));
    m_host.showStatus(QStringLiteral("Połączono z modułem %1:%2")
                          .arg(m_host.moduleAddress().trimmed(), m_host.configPort().trimmed()));
    CFGTimer->setInterval(300);
    TCPConnected = true;
    TCPTimeout->stop();
    if (!pause(1000))
        return;
    CFGTimer->start();
    m_host.writeLog(QStringLiteral("CFGTimer"), QStringLiteral("Start"));
    StartEnterConfig = platform::tickCount();
}

void ConfigSession::TCPTimeoutTimer()
{
    TCPTimeout->stop();
    if (TCPConnected || !m_running)
        return;
    m_host.writeLog(QStringLiteral("SocketTimeout"), QStringLiteral("!!!"));
    notifyLogged(QStringLiteral("SocketTimeout"),
                 sentence(m_host.text(131)) + QLatin1Char('\n') +
                     connectionTimeout(sessionLinkPlace(m_host, m_interface), TCPTimeout->interval()),
                 platform::MsgKind::Error);
    btnEndClick();
}

void ConfigSession::CPortWsDisconnect()
{
    if (!m_running)
        return;
    if (StopRequested) {
        // Ending anyway: the end request can no longer go out, so there is nothing to wait for.
        MachineTimer->stop();
        FullyConnected = false;
        SetEnd();
        return;
    }
    // The module closed the link: nothing of the session may go on with a dead port. Where it went
    // and why, as the port says it.
    const QString lost = sentence(m_host.text(132)) + QLatin1Char('\n') +
                         connectionFailure(sessionLinkPlace(m_host, m_interface), m_link.dropReason());
    const QString held = interruption(m_host.text(132));
    MachineTimer->stop();
    m_dialer->stop();
    CFGTimer->stop();
    PassTimer->stop();
    TCPTimeout->stop();
    FullyConnected = false;
    m_link.close();
    btnEndClick();
    m_host.writeLog(QStringLiteral("Socket"), QStringLiteral("Disconnect"));
    // What the end says of a write or an update has its own line.
    m_host.writeLog(QStringLiteral("Socket"), asLogLine(lost));
    notifyEnd(lost, platform::MsgKind::Error, held);
}

void ConfigSession::CPortWsError(int code, const QString &text)
{
    m_host.writeLog(QStringLiteral("SocketErr"), QString::number(code));
    // A connection refused (or to an address that does not exist) is known at once: there is
    // nothing left to wait for.
    if (!m_running || m_interface != LinkInterface::Gprs || TCPConnected || m_link.isOpen() ||
        m_link.isConnecting())
        return;
    TCPTimeout->stop();
    notifyLogged(QStringLiteral("SocketErr"),
                 sentence(m_host.text(131)) + QLatin1Char('\n') +
                     connectionFailure(sessionLinkPlace(m_host, m_interface), text),
                 platform::MsgKind::Error);
    btnEndClick();
}

void ConfigSession::modemConnected()
{
    m_host.showWaitStatus(QStringLiteral("Modem połączony: za %1 s budzenie modułu"),
                          platform::tickCount() + 3000);
    if (!pause(3000))
        return;
    // What came during the pause is dropped.
    m_link.discardInput();
    m_link.clearReceiveBuffer();
    CFGTimer->start(300);
    StartEnterConfig = platform::tickCount();
}

void ConfigSession::modemFailed(int textNumber)
{
    btnEndClick();
    notifyLogged(QStringLiteral("Modem"), m_host.text(textNumber), platform::MsgKind::Error);
}

void ConfigSession::TCPTimer()
{
    if (platform::tickCount() - StartEnterConfig >= WakeUpLimitMs) {
        m_host.writeLog(QStringLiteral("CFGTimer"), QStringLiteral("ENTERCONFIG TIMEOUT"));
        btnEndClick();
        notifyLogged(QStringLiteral("CFGTimer"),
                     sentence(m_host.text(264)) + QLatin1Char('\n') +
                         wakeUpTimeout(m_interface, sessionLinkPlace(m_host, m_interface), WakeUpLimitMs),
                     platform::MsgKind::Error);
        return;
    }
    // The word goes again every 8 s over GPRS, every 3 s otherwise; the last interval is cut short
    // so that the wait ends when its limit says, not at the next word's time.
    const qint64 now = platform::tickCount(), deadline = StartEnterConfig + WakeUpLimitMs;
    const qint64 every = m_interface == LinkInterface::Gprs ? 8000 : 3000;
    CFGTimer->setInterval(static_cast<int>(std::clamp<qint64>(deadline - now, 1, every)));
    m_lastState = WakeUpWord;
    m_replied = m_refused = m_damaged = false;
    m_link.clearReceiveBuffer();
    m_link.sendWord(QByteArrayLiteral("ENTERCONFIG"));
    ++m_wakeUpSends;
    m_host.showWaitStatus(
        QStringLiteral("Budzenie modułu: ENTERCONFIG (próba %1), czekam na odpowiedź jeszcze najwyżej ")
                .arg(m_wakeUpSends) +
            QStringLiteral("%1 s"),
        deadline);
    m_host.writeLog(QStringLiteral("CFGTimer"), QStringLiteral("ENTERCONFIG"));
}

void ConfigSession::PassTimerTimer()
{
    PassTimer->stop();
    if (m_lastState != PasswordFrame)
        return;
    m_link.writeDirect();
    memo(QStringLiteral("Ponawianie podawania hasła"));
    memo(QStringLiteral(">") + m_link.shownOrder());
    // The re-send is a try of the password request; its reply wait counts from it.
    ++m_link.TryNumber;
    m_link.Timer = platform::tickCount();
    resendStatus(QStringLiteral("brak odpowiedzi modułu"), m_link.TryNumber);
    MachineTimer->start();
}

// ---------------------------------------------------------------------------------------------
// Stop

void ConfigSession::btnEndClick()
{
    m_host.stopRequested();
    StopRequested = true;
    if (!FullyConnected) {
        MachineTimer->stop();
        if (m_interface == LinkInterface::Modem && m_link.isOpen()) {
            m_link.MyPutString(QByteArrayLiteral("+++\r"));
            const quint64 session = m_sessionSerial;
            platform::Delay(200);
            if (session != m_sessionSerial)
                return; // taken down meanwhile
            m_link.MyPutString(QByteArrayLiteral("ATH\r"));
        }
        SetEnd();
    } else {
        setMachineState(state::EndConfig);
        SetEnd();
    }
}

void ConfigSession::SetEnd()
{
    setProgress(m_progress, m_progressMax, false);
    PassTimer->stop();
    if (!FullyConnected)
        MachineTimer->stop();
    m_dialer->stop();
    CFGTimer->stop();
    TCPTimeout->stop();
    if (!FullyConnected)
        closeLink();
    m_host.sessionEnded();
}

// ---------------------------------------------------------------------------------------------
// Writing

void ConfigSession::startWrite(const std::optional<QString> &reportNumber, platform::WrittenPart earlier)
{
    m_link.ChunkedSend = true;
    // The steps of the write, in order, as the replies lead from one to the next.
    QList<int> steps = {state::WriteBlock01, state::WriteBlock01 + 1, state::WriteBlock03};
    if (isNewRoru()) {
        for (int s = state::WriteBlock04; s <= state::WriteBlock0C; ++s)
            steps << s;
    }
    if (m_host.setClockChecked())
        steps << state::SetDateTime;
    steps << state::SaveAndRestart;
    m_operation.startWrite(steps, earlier);
    // Every step but the save-and-restart advances the bar.
    const int maximum = int(steps.size()) - 1;
    setProgress(0, maximum, true);
    m_writeRefusals = 0;
    // The number the technician gave is the one the report uses.
    if (reportNumber)
        m_params.set(318, *reportNumber);
    else if (m_device.IsKXqm || isNewRoru())
        m_params.set(318, QStringLiteral("%1").arg(m_device.ModuleNumber, 6, 10, QLatin1Char('0')));
    setMachineState(state::WriteBlock01);
}

// ---------------------------------------------------------------------------------------------
// The machine

void ConfigSession::MachineTimerTimer()
{
    if (InLoop)
        return;
    FlagScope guard(InLoop);
    m_host.setClockCaption(m_host.text(56) + QStringLiteral(" ") +
                           platform::formatDateTime(QStringLiteral("dd-mm-yyyy hh:nn:ss"), platform::now()));
    try {
        step();
    } catch (const std::exception &e) {
        failStep(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        failStep(QString());
    }
}

void ConfigSession::failStep(const QString &what)
{
    // A step that cannot be carried out ends the session instead of repeating every tick.
    memo(QStringLiteral("Błąd: ") + what);
    stopOnFault(QStringLiteral("Error"), QStringLiteral("Błąd wewnętrzny podczas wymiany z modułem.") +
                                             (what.isEmpty() ? QString() : QStringLiteral("\n") + what));
}

void ConfigSession::stopOnFault(const QString &tag, const QString &text)
{
    // A write or an update that stops here is logged as it stops, the box's words its cause.
    if (!m_operation.running())
        m_host.writeLog(tag, asLogLine(text));
    const QString held = interruption(text);
    btnEndClick();
    notifyEnd(text, platform::MsgKind::Error, held);
}

void ConfigSession::step()
{
    switch (MachineState) {
    case state::ReadBlock00:
        FullyConnected = true;
        if (!pause(1000))
            return;
        sendState(state::ReadBlock00);
        break;
    case state::MeterChannelOpen: meterChannelTick(); break;
    case state::WaitReply: replyWait(); break;
    default: sendState(MachineState); break;
    }
}

void ConfigSession::sendState(int s)
{
    RequestContents contents;
    if (const int block = writeBlockOfState(s); block > 0) {
        contents.blockContents = m_codecs ? m_codecs->encodeBlock(block) : QByteArray();
        if (contents.blockContents.size() != blockSize(block)) {
            // A block of the wrong size would overwrite the module's configuration with garbage.
            stopOnFault(QStringLiteral("Error"),
                        QStringLiteral("Nie można zapisać bloku %1: jego zawartość jest niepoprawna.")
                            .arg(hexByte(block)));
            return;
        }
    } else if (s == state::SetDateTime) {
        contents.dateTime = m_codecs ? m_codecs->encodeDateTime() : QByteArray();
        if (contents.dateTime.size() != 6) {
            stopOnFault(QStringLiteral("Error"), QStringLiteral("Nie można ustawić daty i czasu modułu."));
            return;
        }
    } else if (s == state::WriteFirmware) {
        contents.firmwareAddress = FWAddress;
        contents.firmwarePiece = m_firmwareLeft.left(PacketLength);
        m_firmwareLeft.remove(0, contents.firmwarePiece.size());
    }
    const std::optional<ModuleRequest> request = requestForState(s, contents);
    if (!request)
        return; // not a sending state: the tick does nothing
    // A keep-alive left unanswered may still be answered: its bare acknowledgement must not
    // pass for the answer to what is sent now.
    if (lastIsKeepAlive() && !m_replied)
        m_keepAliveAckDueUntil = m_link.Timer + replyWaitMs();
    m_lastState = s;
    m_replied = false;
    m_refused = false;
    m_damaged = false;
    m_operation.sent(s);
    // The wait state is taken before sending: a paced send pumps messages, and a stop request
    // made meanwhile must not be overwritten.
    setMachineState(state::WaitReply);
    // Said before the send, which may let the reply (and the end of the session) come first.
    const quint64 waiting = m_stateSerial;
    const qint64 sending = platform::tickCount();
    waitingStatus(sending);
    m_link.sendFrame(request->type, request->data, request->memoPrefix);
    // A paced send takes its time: the wait counts from its end.
    if (m_link.Timer != sending && m_stateSerial == waiting && m_running && !m_replied)
        waitingStatus(m_link.Timer);
}

void ConfigSession::replyWait()
{
    const qint64 elapsed = platform::tickCount() - m_link.Timer;
    if (elapsed <= replyWaitMs())
        return;
    if (lastIsKeepAlive())
        m_link.TryNumber = 1; // an idle session keeps the module awake for as long as it lasts
    if (m_link.TryNumber < MaxSends && !lastIsEndRequest()) {
        // Whatever a lost or damaged reply left behind must not hold up the next one.
        m_link.clearReceiveBuffer();
        m_replied = false;
        resendStatus(std::exchange(m_refused, false) ? QStringLiteral("moduł odrzucił polecenie")
                                                     : QStringLiteral("brak odpowiedzi modułu"),
                     m_link.TryNumber + 1);
        resendRequest(QStringLiteral(">"));
        return;
    }
    giveUp(m_refused ? Unanswered::Refused : m_damaged ? Unanswered::Damaged : Unanswered::NoReply);
}

void ConfigSession::resendRequest(const QString &memoPrefix)
{
    m_operation.sent(m_lastState);
    // Setting the clock sends the time of this send, not that of the first one.
    if (m_lastState == state::SetDateTime && m_codecs) {
        RequestContents contents;
        contents.dateTime = m_codecs->encodeDateTime();
        const std::optional<ModuleRequest> request = requestForState(state::SetDateTime, contents);
        if (contents.dateTime.size() == 6 && request) {
            const int tries = m_link.TryNumber;
            m_link.sendFrame(request->type, request->data,
                             memoPrefix.isEmpty() ? QStringLiteral(">") : memoPrefix);
            m_link.TryNumber = tries + 1;
            return;
        }
    }
    if (!memoPrefix.isEmpty())
        memo(memoPrefix + m_link.shownOrder());
    m_link.resend();
}

void ConfigSession::giveUp(Unanswered how)
{
    QString detail = unansweredRequest(sessionLinkPlace(m_host, m_interface), requestInFlight(), how,
                                       m_link.TryNumber, replyWaitMs());
    if (readBlockOfState(m_lastState) >= 0 || m_lastState == state::ReadDateTime)
        detail += QLatin1Char('\n') + readSoFar(m_blocksRead, m_mode == WorkMode::Configuration);
    // A module that refuses is there: its link needs no check.
    if (how != Unanswered::Refused)
        detail += QLatin1Char('\n') + replyCheck(m_interface);
    const QString text = m_host.text(110) + QLatin1Char('\n') + detail;
    // The box's words, its headline too; what the end says of a write or an update has its own line.
    m_host.writeLog(QStringLiteral("NoReply"), asLogLine(text));
    const QString held = interruption(m_host.text(110));
    FullyConnected = false;
    btnEndClick();
    MachineTimer->stop();
    notifyEnd(text, platform::MsgKind::Error, held);
}

void ConfigSession::meterChannelTick()
{
    if (platform::tickCount() - Timer2 > MeterChannelIdleMs && InTransparency) {
        InTransparency = false;
        m_host.enableDiagnosticButtons();
        SetEnd();
    }
}

// ---------------------------------------------------------------------------------------------
// Replies

void ConfigSession::onCrcError()
{
    if (!m_running)
        return;
    memo(QStringLiteral("CRC ERROR ponawiam >") + m_link.shownOrder());
    if (m_lastState == NoRequest || m_replied || lastIsEndRequest())
        return; // nothing in flight that is not answered yet; the end request is never repeated
    m_damaged = true;
    if (m_lastState == WakeUpWord) {
        m_link.resend(); // the wake-up word has its own limit
        return;
    }
    if (m_link.TryNumber < MaxSends) {
        resendStatus(QStringLiteral("odpowiedź uszkodzona (błąd CRC)"), m_link.TryNumber + 1);
        resendRequest(QString());
    } else {
        giveUp(Unanswered::Damaged);
    }
}

void ConfigSession::onHeaderDamaged(bool typeField)
{
    if (!m_running || m_lastState == NoRequest || m_replied || lastIsEndRequest() ||
        m_link.TryNumber > DamagedFrameLimit)
        return;
    memo((typeField ? QStringLiteral("frType") : QStringLiteral("frLength")) +
         QStringLiteral(" ramka ponawiam >") + m_link.shownOrder());
    m_damaged = true;
    if (m_lastState == WakeUpWord) {
        m_link.resend();
    } else {
        // Asked for again past the limit of sends while the replies keep coming damaged.
        resendStatus(QStringLiteral("odpowiedź uszkodzona"), m_link.TryNumber + 1, 0);
        resendRequest(QString());
    }
    if (m_link.TryNumber > DamagedFrameLimit)
        notifyLogged(QStringLiteral("Frame"), m_host.text(103), platform::MsgKind::Error);
}

void ConfigSession::onFrame(quint8 type, const QByteArray &data)
{
    if (!m_running)
        return;
    try {
        if (m_lastState == WakeUpWord) {
            firstReply(type);
        } else if (m_lastState == PasswordFrame) {
            passwordAnswer(type);
        } else if (m_lastState != NoRequest) {
            // A reply must answer the request in flight, and only once: a late or repeated
            // reply to an earlier request is dropped, never decoded as the current one.
            if (isLateKeepAliveAck(type, data) || m_replied || !replyFits(type, data)) {
                memo(QStringLiteral("Odpowiedź nie pasuje do polecenia, pominięta"));
                return;
            }
            const bool wasEnd = lastIsEndRequest();
            if (type == frame::Accepted)
                m_replied = true;
            else
                refusedStatus();
            dispatch(type, data);
            if (!wasEnd && FullyConnected && StopRequested && m_device.Firmware > 0)
                setMachineState(state::EndConfig);
        }
    } catch (const std::exception &e) {
        failStep(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        failStep(QString());
    }
}

void ConfigSession::firstReply(quint8 type)
{
    if (type == frame::Refused)
        return; // the wake-up word goes on
    if (type != frame::Accepted && type != frame::PasswordRequired)
        return;
    CFGTimer->stop();
    m_host.writeLog(QStringLiteral("AVAIL"), QStringLiteral("FIRST BLOCK RECEIVED"));
    if (type == frame::Accepted) {
        setMachineState(state::ReadBlock00);
        m_lastState = NoRequest;
        MachineTimer->start();
        return;
    }
    PassTimer->start(5000);
    const QByteArray password = fitText(platform::toWin1250(m_host.configPassword()), PasswordWidth);
    memo(QStringLiteral("Przyszło zapytanie o hasło"));
    m_lastState = PasswordFrame;
    m_replied = m_refused = m_damaged = false;
    setMachineState(state::WaitReply);
    m_link.sendFrame(frame::Password, password, QStringLiteral(">"), true);
    m_host.showStatus(QStringLiteral("Moduł pyta o hasło: hasło wysłane, czekam na odpowiedź"));
}

void ConfigSession::passwordAnswer(quint8 type)
{
    if (type == frame::Accepted) {
        setMachineState(state::ReadBlock00);
        m_lastState = NoRequest;
        PassTimer->stop();
        MachineTimer->start();
    } else if (type == frame::Refused) {
        PassTimer->stop();
        memo(QStringLiteral("HASŁO ODRZUCONE"));
        notifyLogged(QStringLiteral("Password"), m_host.text(104), platform::MsgKind::Error);
        btnEndClick();
    }
}

bool ConfigSession::isLateKeepAliveAck(quint8 type, const QByteArray &data)
{
    if (m_keepAliveAckDueUntil == 0 || type != frame::Accepted || !data.isEmpty())
        return false;
    const bool due = platform::tickCount() <= m_keepAliveAckDueUntil;
    m_keepAliveAckDueUntil = 0; // one acknowledgement at most
    // Taking it for the end request's answer does no harm: the link closes either way.
    return due && !lastIsKeepAlive() && !lastIsEndRequest();
}

bool ConfigSession::replyFits(quint8 type, const QByteArray &data)
{
    if (type != frame::Accepted && type != frame::Refused)
        return false;
    if (lastIsKeepAlive())
        return true; // consumed whatever it carries
    const std::optional<ModuleRequest> request = requestForState(m_lastState);
    if (!request || request->data.isEmpty())
        return false;
    const char code = request->data.at(0);
    // A reply names what it answers: the block read or written, or the command.
    if (!data.isEmpty() && data.at(0) != code)
        return false;
    if (type == frame::Refused)
        return true;
    const int readBlock = readBlockOfState(m_lastState);
    if (readBlock == 0)
        return !data.isEmpty();
    if (readBlock > 0)
        return data.size() >= 1 + blockSize(readBlock);
    switch (m_lastState) {
    case state::ReadDateTime: return data.size() >= 7;
    case state::SignalQuality:
    case state::BaseStations: return data.size() >= 2;
    default: return true; // an acknowledgement, with or without the code
    }
}

void ConfigSession::dispatch(quint8 type, const QByteArray &data)
{
    const int s = m_lastState;
    const bool accepted = type == frame::Accepted;
    const bool setClock = m_host.setClockChecked();
    if (accepted)
        m_operation.accepted(s);
    else
        m_operation.refused(s);

    if (const int block = readBlockOfState(s); block >= 0) {
        if (!accepted)
            return; // the reply wait repeats the read
        m_blocksRead << block;
        if (block == 0) {
            afterBlock00(data);
            return;
        }
        if (m_codecs)
            m_codecs->decodeBlock(block, data);
        if (s == state::ReadBlock03)
            nextState(isNewRoru() ? state::ReadBlock04 : state::ReadDateTime);
        else if (s == state::ReadBlock0C)
            nextState(state::ReadDateTime);
        else
            nextState(s + 1);
        return;
    }
    if (const int block = writeBlockOfState(s); block >= 0) {
        if (!accepted) {
            writeRefused(s);
            return;
        }
        m_writeRefusals = 0;
        if (s == state::WriteBlock03 && isNewRoru())
            nextState(state::WriteBlock04);
        else if (s == state::WriteBlock03 || s == state::WriteBlock0C)
            nextState(setClock ? state::SetDateTime : state::SaveAndRestart);
        else
            nextState(s + 1);
        return;
    }
    if (!accepted)
        return; // the reply wait repeats the request, except the end request
    switch (s) {
    case state::ReadDateTime:
        nextState(state::KeepAlive);
        // The last item of a read: its decoder shows the configuration and hides the progress
        // bar, which the idle session does not show again.
        m_progressVisible = false;
        if (m_codecs)
            m_codecs->decodeDateTime(data);
        break;
    case state::SetDateTime: nextState(state::SaveAndRestart); break;
    case state::SaveAndRestart:
    case state::Restart: completeOperation(); break;
    case state::EndConfig:
        MachineTimer->stop();
        FullyConnected = false;
        m_lastState = NoRequest;
        m_host.hideConfiguration(false);
        btnEndClick();
        break;
    case state::EraseFirmware: nextState(state::WriteFirmware); break;
    case state::WriteFirmware:
        if (!m_firmwareLeft.isEmpty()) {
            FWAddress += static_cast<quint32>(PacketLength);
            nextState(state::WriteFirmware);
        } else {
            nextState(state::Restart);
        }
        break;
    case state::BaseStations:
        setMachineState(state::BaseStations);
        if (m_codecs)
            m_codecs->decodeBaseStations(data);
        break;
    case state::SignalQuality:
        if (StopRequested) {
            setMachineState(state::EndConfig);
        } else {
            const quint64 session = m_sessionSerial, machine = m_stateSerial;
            platform::Delay(1000);
            if (session != m_sessionSerial)
                return;
            if (m_codecs)
                m_codecs->decodeSignalQuality(data);
            if (machine == m_stateSerial)
                setMachineState(state::SignalQuality);
        }
        break;
    case state::OpenMeterChannel:
        InTransparency = true;
        touchMeterChannel();
        setMachineState(state::MeterChannelOpen);
        m_link.setReceiving(false); // the meter check reads the port from now on
        m_host.startMeterCheck();
        break;
    default: break; // the keep-alive's acknowledgement: consumed
    }
}

void ConfigSession::writeRefused(int s)
{
    m_replied = true;
    ++m_writeRefusals;
    if (m_writeRefusals < MaxSends) {
        setMachineState(s); // written again at once
        return;
    }
    const int block = writeBlockOfState(s);
    m_writeRefusals = 0;
    stopOnFault(QStringLiteral("Write"),
                m_host.text(110) + QStringLiteral("\n") +
                    QStringLiteral("Moduł odrzucił zapis bloku %1.").arg(hexByte(block)));
}

void ConfigSession::afterBlock00(const QByteArray &data)
{
    m_device = DecodeBlock00(data, [this](int n) { return m_host.text(n); });
    m_deviceLink = linkIdentity(m_interface);
    for (auto it = m_device.params.cbegin(); it != m_device.params.cend(); ++it)
        m_params.set(it.key(), it.value());
    setProgress(m_progress, m_mode == WorkMode::FirmwareUpdate ? WriteOrders + 3 : m_device.progressMax,
                m_progressVisible);
    m_host.applyDeviceInfo(m_device);

    const int f = m_device.Firmware;
    switch (m_mode) {
    case WorkMode::Restart: setMachineState(isNewRoru() ? state::Restart : state::SaveAndRestart); break;
    case WorkMode::Diagnostics:
        setMachineState(state::KeepAlive);
        FullyConnected = true;
        m_host.showDiagnostics(isNewRoru());
        break;
    default:
        if (f >= 3000) {
            btnEndClick();
            notifyLogged(QStringLiteral("Module"), m_host.text(105), platform::MsgKind::Error);
        } else if (m_mode == WorkMode::FirmwareUpdate && isNewRoru()) {
            // The image in pieces of PacketLength; an empty one is one empty piece.
            const qsizetype size = m_firmwareLeft.size();
            m_operation.startUpdate(std::max(1, int((size + PacketLength - 1) / PacketLength)));
            nextState(state::EraseFirmware);
        } else if (m_mode == WorkMode::Configuration) {
            nextState(state::ReadBlock01);
        } else {
            notifyLogged(QStringLiteral("Update"), updateRefusal(m_device, false), platform::MsgKind::Error);
            btnEndClick();
        }
        break;
    }
}

void ConfigSession::completeOperation()
{
    // What the box of a completed update says is its line too (a write's box is the window's, with
    // the report it makes).
    const QString updated = m_mode == WorkMode::FirmwareUpdate ? updateCompleted() : QString();
    if (m_operation.running()) {
        const bool write = m_operation.kind() == OperationRecord::Kind::Write;
        m_host.writeLog(
            write ? QStringLiteral("Write") : QStringLiteral("Update"),
            QStringLiteral("zakończony poprawnie") +
                (write || updated.isEmpty() ? QString() : QStringLiteral(": ") + asLogLine(updated)));
        m_operation.clear();
    } else if (!updated.isEmpty()) {
        m_host.writeLog(QStringLiteral("Update"), asLogLine(updated));
    }
    MachineTimer->stop();
    FullyConnected = false;
    m_lastState = NoRequest;
    m_host.hideConfiguration(true);
    // A question about the operation (whether to break it off) has lost its reason: only the
    // result is shown.
    platform::dialogs().closeQuestions();
    if (m_mode == WorkMode::Configuration) {
        // The report step says that programming is complete, and where the report went.
        m_host.programmingCompleted();
    } else if (m_mode == WorkMode::FirmwareUpdate) {
        notify(updated, platform::MsgKind::Information);
    } else {
        notifyLogged(QStringLiteral("Restart"), m_host.text(107), platform::MsgKind::Information);
    }
    btnEndClick();
}

QString ConfigSession::updateCompleted() const
{
    // The restart's reply says nothing of the new firmware: the version the module reported is
    // the one it had before, and the next read shows the one it has now.
    const int pieces = std::max(1, int((m_firmwareSize + PacketLength - 1) / PacketLength));
    return QStringLiteral("Aktualizacja firmware zakończona poprawnie: moduł przyjął cały nowy firmware "
                          "(plik %1, %2 bajtów w %3 %4).\n")
               .arg(platform::quotedPath(FirmwareFile))
               .arg(m_firmwareSize)
               .arg(pieces)
               .arg(pieces == 1 ? QStringLiteral("części") : QStringLiteral("częściach")) +
           m_host.text(107) +
           QStringLiteral("\nPrzed aktualizacją moduł zgłaszał: %1; wersję, którą zgłasza teraz, pokaże "
                          "odczyt modułu po jego ponownym uruchomieniu.")
               .arg(moduleDescription(m_device));
}

} // namespace kxcfg
