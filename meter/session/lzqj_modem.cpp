// Links in stages before the meter: the dial-up modem (states 5 and 6), the log-on to the
// communication unit WQT behind it (8, 9) and to the adapter NDa behind a modem or over TCP
// (11, 12); and the IrDA head detection of the session start.
#include "meter/lzqj.h"

#include "meter/irda.h"
#include "meter/lzqj_errors.h"

#include "platform/dialogs.h"

#include <stdexcept>

namespace meter {

namespace {

const QString HandDialText =
    QStringLiteral("Proszę ręcznie wybrać numer dostępowy do przystawki komunikacyjnej.\r\n"
                   "Po uzyskaniu połączenia i usłyszenia sygnału modemu w słuchawce \r\n"
                   "proszę wcisnąć przycisk OK, a następnie odłożyć słuchawkę.");

} // namespace

bool TCustomLZQJ::irdaHeadFound()
{
    setPortBaud(9600);
    const std::shared_ptr<bool> alive = m_alive;
    TIRDA irda; // on the stack: no owner that could free it while it waits
    irda.setComPort(m_port);
    irda.setComNumber(FComNumber);
    irda.setMaxTries(3);
    irda.onLog = [this, alive](const QString &line) {
        if (*alive)
            AddToDebug(line);
    };
    irda.CheckIRDA();
    if (!*alive)
        return false;
    if (irda.Exists())
        statusLine(QStringLiteral("Irda zainicjalizowana"), QStringLiteral("msInit"));
    return irda.Exists();
}

bool TCustomLZQJ::modemWait(int ms)
{
    const std::shared_ptr<bool> alive = m_alive;
    const quint64 changes = m_outsideChanges;
    const qint64 start = platform::tickCount();
    while (!GotOK && !breaking) {
        const qint64 left = ms - (platform::tickCount() - start);
        if (left <= 0)
            break;
        platform::Delay(int(std::min<qint64>(left, 10)));
        if (!*alive || changes != m_outsideChanges)
            return false;
    }
    return true;
}

void TCustomLZQJ::sendLinkText(const QByteArray &text)
{
    COMPutString(WrapTransparent(text));
}

void TCustomLZQJ::linkUp(const QString &tag, int idleNumber)
{
    toIdle(QStringLiteral("IdleStart %1").arg(idleNumber));
    fireNotify(OnModemConnect);
    ModemConnected = true;
    statusLine(QStringLiteral("ModemConnected=True"), tag);
    ConnectionDangerState = false;
    statusLine(QStringLiteral("ConnectionDangerState=False"), tag);
}

void TCustomLZQJ::linkFailed(int code, const QString &status, const QString &tag)
{
    if (!status.isEmpty())
        statusLine(status, tag);
    reportError(code, tag);
    MachineState = ms_Disconnect;
}

// ----------------------------------------------------------------------------------------------
// The modem

void TCustomLZQJ::stInitModem()
{
    const QString tag = QStringLiteral("ms_InitModem");
    // 1. The line for the modem.
    AddToDebug(QStringLiteral("Inicjalizacja portu pod modem [ms_InitModem]"));
    setPortBaud(FComSpeed);
    const bool eightBits = FWQTTransmission || FNDasmModemTransmission || FPCWithGSMModem;
    setPortFrame(eightBits ? 8 : 7, !eightBits);
    // 2.
    GotOK = false;
    ConnectionDangerState = true;
    statusLine(QStringLiteral("ConnectionDangerState=True"), tag);
    // 3. The port closed for a moment: the modem sees DTR drop.
    closeLink();
    GotOK = false;
    SBuffer.clear();
    Timer = platform::tickCount();
    if (!modemWait(500))
        return;
    // 4.
    StartWatchDog();
    SocketError = false;
    const bool opened = m_port && m_port->open();
    StopWatchDog();
    if (!opened)
        throw std::runtime_error("nie udało się ponownie otworzyć portu dla modemu");
    if (m_port)
        m_port->setDataTerminalReady(false);
    Timer = platform::tickCount();
    GotOK = false;
    SBuffer.clear();
    if (!modemWait(500))
        return;
    if (m_port)
        m_port->setDataTerminalReady(true);
    // 5, 6. Factory settings, on hook.
    for (const char *command : {"AT&F\r\n", "ATH\r\n"}) {
        Timer = platform::tickCount();
        GotOK = false;
        SBuffer.clear();
        sendLinkText(command);
        if (!modemWait(1500))
            return;
    }
    // 7. The initialisation string.
    statusLine(QStringLiteral("Modem Was Set"), tag);
    SBuffer.clear();
    Timer = platform::tickCount();
    GotOK = false;
    if (FModemInitString.isEmpty())
        FModemInitString = "AT";
    sendLinkText(FModemInitString + "\r\n");
    AddToDebug(QStringLiteral("Status: InitString:%1\r\n [ms_InitModem]")
                   .arg(QString::fromLatin1(FModemInitString)));
    if (!modemWait(2000))
        return;

    if (!GotOK) {
        // 9. No answer: the whole sequence again at the next tick, or the modem is dead.
        statusLine(QStringLiteral("Nie ma Inicjalizacji z modemu"), tag);
        if (FConnectTries < Counter) {
            statusLine(QStringLiteral("Modem is Dead"), tag);
            reportError(leModemInitError, tag);
            MachineState = ms_Disconnect;
        } else {
            ++Counter;
            Timer = platform::tickCount();
        }
        return;
    }
    // 8. Dialling.
    statusLine(QStringLiteral("Wywołanie numeru: %1").arg(QString::fromLatin1(FModemDialNumber)), tag);
    AttachTerminal();
    SBuffer.clear();
    jestCONNECT = IsBusy = IsNoDialTone = IsNoCarrier = false;
    FWithHandyModem = FModemDialNumber.toUpper().contains("CENTRALA");
    if (!FWithHandyModem) {
        Timer = platform::tickCount();
        sendLinkText((FModemDialType == dtImpulsowe ? "ATDP" : "ATDT") + FModemDialNumber + "\r\n");
    } else {
        const std::shared_ptr<bool> alive = m_alive;
        const int answer = platform::dialogs().message(HandDialText, platform::MsgKind::Information,
                                                       platform::mbOK | platform::mbAbort);
        if (!*alive)
            return;
        if (answer != platform::mrOk) {
            MachineState = ms_Disconnect;
            return;
        }
        Timer = platform::tickCount();
        sendLinkText("ATD\r\n");
    }
    MachineState = ms_ConnectByModem;
}

void TCustomLZQJ::stConnectByModem()
{
    const QString tag = QStringLiteral("ms_ConnectByModem");
    IsOnlineReaded = IsProfileReaded = false;
    const bool answered = jestCONNECT || IsBusy || IsNoDialTone || IsNoCarrier;
    if (!answered && platform::tickCount() - Timer < 70000 && !breaking) {
        wakeAt(Timer + 70000);
        return;
    }
    if (jestCONNECT) {
        Timer = platform::tickCount();
        FMaxTries = 10;
        if (FWQTTransmission) {
            GotWQTPassword = GotWQTOK = false;
            MachineState = ms_WaitForWQT;
        } else if (FNDasmModemTransmission) {
            GotNDaPassword = GotNDaOK = false;
            MachineState = ms_WaitForNDa;
        } else {
            linkUp(tag, 4);
            return;
        }
        // The unit's or adapter's greeting may have come in the same block as "CONNECT": the
        // answer so far is looked at again with the rules of the new state.
        m_parser.feed(QByteArray());
        return;
    }
    const int code = IsBusy         ? leIsBusy
                     : IsNoDialTone ? leIsNoDialTone
                     : IsNoCarrier  ? leIsNoCarrier
                                    : leModemConnectingError;
    linkFailed(code, QStringLiteral("Brak połączenia z drugim modemem"), tag);
}

// ----------------------------------------------------------------------------------------------
// The communication unit WQT

void TCustomLZQJ::sendWQTPassword()
{
    Timer = platform::tickCount();
    SBuffer.clear();
    GotWQTOK = GotWQTPassword = WQTPassAccepted = WQTPassRejected = false;
    sendLinkText("\x01"
                 "0100PI" +
                 FWQTPassword + "\x04");
}

void TCustomLZQJ::stWaitForWQT()
{
    const QString tag = QStringLiteral("ms_WaitForWQT");
    if (!GotWQTPassword && !GotWQTOK && platform::tickCount() - Timer <= qint64(FWQTWaitDelay) && !breaking) {
        wakeAt(Timer + qint64(FWQTWaitDelay) + 1);
        return;
    }
    // A prompt that asks for the password is a password prompt even when it also shows ">":
    // the link is not reported up before the log-on.
    if (GotWQTPassword) {
        statusLine(QStringLiteral("Chcemy hasełka! No to masz"), tag);
        Counter = 1;
        sendWQTPassword();
        MachineState = ms_WaitForWQTLogging;
        return;
    }
    if (GotWQTOK) {
        statusLine(QStringLiteral("WQT Says READY"), tag);
        Timer = platform::tickCount();
        linkUp(tag, 5);
        return;
    }
    linkFailed(leWQTNotRespond, QStringLiteral("Brak połączenia z przystawką WQT"), tag);
}

void TCustomLZQJ::stWaitForWQTLogging()
{
    const QString tag = QStringLiteral("ms_WaitForWQTLogging");
    const bool answered = GotWQTPassword || GotWQTOK || WQTPassRejected || WQTPassAccepted;
    if (!answered && platform::tickCount() - Timer <= 10000 && !breaking) {
        wakeAt(Timer + 10000 + 1);
        return;
    }
    if (!answered) {
        linkFailed(leWQTNotRespond, QStringLiteral("Brak połączenia z przystawką WQT"), tag);
        return;
    }
    if (WQTPassRejected || GotWQTPassword) {
        if (Counter >= 3) {
            linkFailed(leWQTBadPassword, QStringLiteral("Brak połączenia z przystawką WQT"), tag);
            return;
        }
        ++Counter;
        statusLine(QStringLiteral("Nie podobało się hasełko więc powtórka"), tag);
        sendWQTPassword();
        return;
    }
    statusLine(QStringLiteral("WQT Says READY"), tag);
    Timer = platform::tickCount();
    linkUp(tag, 6);
}

// ----------------------------------------------------------------------------------------------
// The adapter NDa

void TCustomLZQJ::sendNDaPassword()
{
    Timer = platform::tickCount();
    SBuffer.clear();
    GotNDaOK = GotNDaPassword = NDaPassAccepted = NDaPassRejected = false;
    sendSecretLinkText(FWQTPassword, "\r\n");
}

void TCustomLZQJ::stWaitForNDa()
{
    const QString tag = QStringLiteral("ms_WaitForNDa");
    // 1. The adapter refused the connection (too many users) or ended it: connect again.
    if (FNDa2smEthTransparent && !FModemTransmission && (TooManyUsers || GotEND)) {
        if (Counter >= 5) {
            BreakOnlyMeter = false;
            reportError(leNDATooManyUsers, tag);
            MachineState = ms_Disconnect;
            return;
        }
        if (!waitInStep(TooManyUsers ? 5000 : 500))
            return;
        statusLine(QStringLiteral("Ponowna próba połączenia z przystawką"), tag);
        SBuffer.clear();
        TooManyUsers = GotEND = false;
        StartWatchDog();
        ConnectionDangerState = true;
        statusLine(QStringLiteral("ConnectionDangerState=True"), tag);
        SocketError = false;
        if (m_port && !m_port->isOpen() && !m_port->isConnecting())
            m_port->open();
        StopWatchDog();
        ++Counter;
        Timer = platform::tickCount();
    }
    // 2.
    if (!GotNDaPassword && !GotNDaOK && platform::tickCount() - Timer <= qint64(FWQTWaitDelay) && !breaking) {
        wakeAt(Timer + qint64(FWQTWaitDelay) + 1);
        return;
    }
    if (GotNDaPassword) {
        statusLine(QStringLiteral("Chcemy hasełka! No to masz"), tag);
        Counter = 1;
        sendNDaPassword();
        MachineState = ms_WaitForNDaLogging;
        return;
    }
    if (GotNDaOK) {
        statusLine(QStringLiteral("NDa Says READY"), tag);
        Timer = platform::tickCount();
        linkUp(tag, 7);
        return;
    }
    if (FWithGPRS && Counter < 4 && !breaking) {
        statusLine(QStringLiteral("Wysylam ponowienie CONNECT"), tag);
        sendLinkText("CONNECT\r\n");
        ++Counter;
        // The adapter gets the whole wait to answer each request.
        Timer = platform::tickCount();
        return;
    }
    linkFailed(leNDANotRespond, QStringLiteral("Brak połączenia z przystawką NDa"), tag);
}

void TCustomLZQJ::stWaitForNDaLogging()
{
    const QString tag = QStringLiteral("ms_WaitForNDaLogging");
    const bool answered = GotNDaPassword || GotNDaOK || NDaPassRejected || NDaPassAccepted;
    if (!answered && platform::tickCount() - Timer <= 10000 && !breaking) {
        wakeAt(Timer + 10000 + 1);
        return;
    }
    if (!answered) {
        linkFailed(leNDANotRespond, QStringLiteral("Brak połączenia z przystawką NDA"), tag);
        return;
    }
    if (NDaPassRejected || GotNDaPassword) {
        if (Counter >= 3) {
            linkFailed(leNDABadPassword, QStringLiteral("Brak połączenia z przystawką NDa"), tag);
            return;
        }
        ++Counter;
        statusLine(QStringLiteral("Nie podobało się hasełko więc powtórka"), tag);
        sendNDaPassword();
        return;
    }
    statusLine(QStringLiteral("NDA Says READY"), tag);
    Timer = platform::tickCount();
    linkUp(tag, 8);
}

} // namespace meter
