// Links in stages before the meter: the dial-up modem (states 5 and 6), the log-on to the
// communication unit WQT behind it (8, 9) and to the adapter NDa behind a modem or over TCP
// (11, 12); and the IrDA head detection of the session start.
#include "meter/lzqj.h"
#include "meter/session/session.h"

#include "meter/irda.h"
#include "meter/lzqj_errors.h"

#include "platform/dialogs.h"

#include <memory>
#include <optional>
#include <stdexcept>

namespace meter {

namespace {

// The greeting of the adapter over GPRS is asked for (CONNECT) up to this count of tries in all,
// the tries of a reconnection after "too many users" included.
constexpr int kGreetingTries = 4;
// The log-on password is sent up to this count of times when the device refuses it.
constexpr int kLogonPasswordTries = 3;

const QString HandDialText =
    QStringLiteral("Proszę ręcznie wybrać numer dostępowy do przystawki komunikacyjnej.\r\n"
                   "Po uzyskaniu połączenia i usłyszenia sygnału modemu w słuchawce \r\n"
                   "proszę wcisnąć przycisk OK, a następnie odłożyć słuchawkę.");

} // namespace

void LinkStages::detectIrdaHead(std::function<void(bool found)> then)
{
    setPortBaud(9600);
    // The detection runs on its own timers; the rest of the step waits for it, and owns it: a
    // stop meanwhile drops both, and the port is put back as it was.
    auto irda = std::make_shared<TIRDA>();
    irda->setComPort(FComPort());
    irda->setComNumber(FComNumber);
    irda->setMaxTries(3);
    irda->onLog = [this](const QString &line) { AddToDebug(line); };
    irda->onDetected = [this](bool) { wakeIn(0); };
    irda->CheckIRDA();
    resumeWhen([irda] { return !irda->detecting(); }, -1,
               [this, irda, then = std::move(then)] {
                   if (irda->Exists())
                       statusLine(QStringLiteral("Irda zainicjalizowana"), QStringLiteral("msInit"));
                   then(irda->Exists());
               });
}

void LinkStages::modemWait(qint64 ms, std::function<void()> then)
{
    // The initialisation's commands are not asked again and give nothing up one by one: each
    // answer only shortens the pause before what follows, and only the last one is looked at
    // (AnswerWait does not serve).
    resumeWhen([this] { return GotOK || breaking; }, ms, std::move(then));
}

void LinkStages::linkUp(const QString &tag, int idleNumber)
{
    toIdle(QStringLiteral("IdleStart %1").arg(idleNumber));
    fireNotify(owner()->OnModemConnect);
    ModemConnected = true;
    statusLine(QStringLiteral("ModemConnected=True"), tag);
    ConnectionDangerState = false;
    statusLine(QStringLiteral("ConnectionDangerState=False"), tag);
}

void LinkStages::linkFailed(int code, const QString &status, const QString &tag)
{
    if (!status.isEmpty())
        statusLine(status, tag);
    reportError(code, tag);
    MachineState = ms_Disconnect;
}

// ----------------------------------------------------------------------------------------------
// The modem

void LinkStages::stInitModem()
{
    const QString tag = stateTag();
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
    modemWait(timeouts::kModemDtrDrop, [this, tag] {
        // 4.
        StartWatchDog();
        SocketError = false;
        const bool opened = FComPort() && FComPort()->open();
        StopWatchDog();
        if (!opened)
            throw std::runtime_error("nie udało się ponownie otworzyć portu dla modemu");
        if (FComPort())
            FComPort()->setDataTerminalReady(false);
        Timer = platform::tickCount();
        GotOK = false;
        SBuffer.clear();
        modemWait(timeouts::kModemDtrDrop, [this, tag] {
            if (FComPort())
                FComPort()->setDataTerminalReady(true);
            // 5, 6. Factory settings, on hook; 7. the initialisation string.
            modemCommand("AT&F\r\n", timeouts::kModemCommand, [this, tag] {
                modemCommand("ATH\r\n", timeouts::kModemCommand, [this, tag] {
                    statusLine(QStringLiteral("Modem Was Set"), tag);
                    if (FModemInitString.isEmpty())
                        FModemInitString = "AT";
                    modemCommand(FModemInitString + "\r\n", timeouts::kModemInitString,
                                 [this, tag] { dialModem(tag); });
                    AddToDebug(QStringLiteral("Status: InitString:%1\r\n [ms_InitModem]")
                                   .arg(QString::fromLatin1(FModemInitString)));
                });
            });
        });
    });
}

void LinkStages::modemCommand(const QByteArray &command, qint64 ms, std::function<void()> then)
{
    Timer = platform::tickCount();
    GotOK = false;
    SBuffer.clear();
    sendLinkText(command);
    modemWait(ms, std::move(then));
}

void LinkStages::dialModem(const QString &tag)
{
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
        MachineState = ms_ConnectByModem;
        return;
    }
    // The technician dials by hand: the dialog opens after this step, never inside it, and the
    // rest of the step waits for its answer.
    const auto answer = std::make_shared<std::optional<int>>();
    platform::post(context(), [this, answer] {
        // Return, Escape and the box's close go on with the readout; only "Abort" breaks it off.
        *answer = platform::dialogs().message(HandDialText, platform::MsgKind::Information,
                                              platform::mbOK | platform::mbAbort, {}, platform::mbOK);
        wakeIn(0);
    });
    resumeWhen([answer] { return answer->has_value(); }, -1,
               [this, answer] {
                   if (**answer != platform::mrOk) {
                       MachineState = ms_Disconnect;
                       return;
                   }
                   Timer = platform::tickCount();
                   sendLinkText("ATD\r\n");
                   MachineState = ms_ConnectByModem;
               });
}

void LinkStages::stConnectByModem()
{
    const QString tag = stateTag();
    IsOnlineReaded = IsProfileReaded = false;
    const bool answered = jestCONNECT || IsBusy || IsNoDialTone || IsNoCarrier;
    if (!answered && platform::tickCount() - Timer < timeouts::kModemDial && !breaking) {
        wakeAt(Timer + timeouts::kModemDial);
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
        take(m_parser.feed(QByteArray()));
        return;
    }
    const int code = IsBusy         ? leIsBusy
                     : IsNoDialTone ? leIsNoDialTone
                     : IsNoCarrier  ? leIsNoCarrier
                                    : leModemConnectingError;
    linkFailed(code, QStringLiteral("Brak połączenia z drugim modemem"), tag);
}

// ----------------------------------------------------------------------------------------------
// The log-on to the communication unit WQT and to the adapter NDa: one step each for the
// greeting and for the password, the same for both devices but for their flags and texts.

struct LinkStages::Logon
{
    // The device's answers, as the receive parser reports them.
    bool &prompt, &ready, &rejected, &accepted;
    // The greeting is asked for again (CONNECT) when it does not come: the adapter over GPRS.
    bool asksGreetingAgain;
    void (LinkStages::*sendPassword)();
    TLZQJState passwordState;
    int notResponding, badPassword;
    QString readyLine, passwordReadyLine, noLinkLine, passwordNoLinkLine, passwordBadLine;
    int idleGreeting, idlePassword;
};

LinkStages::Logon LinkStages::logonTo(bool wqt)
{
    if (wqt)
        return {GotWQTPassword,
                GotWQTOK,
                WQTPassRejected,
                WQTPassAccepted,
                false,
                &LinkStages::sendWQTPassword,
                ms_WaitForWQTLogging,
                leWQTNotRespond,
                leWQTBadPassword,
                QStringLiteral("WQT Says READY"),
                QStringLiteral("WQT Says READY"),
                QStringLiteral("Brak połączenia z przystawką WQT"),
                QStringLiteral("Brak połączenia z przystawką WQT"),
                QStringLiteral("Brak połączenia z przystawką WQT"),
                5,
                6};
    return {GotNDaPassword,
            GotNDaOK,
            NDaPassRejected,
            NDaPassAccepted,
            FWithGPRS,
            &LinkStages::sendNDaPassword,
            ms_WaitForNDaLogging,
            leNDANotRespond,
            leNDABadPassword,
            QStringLiteral("NDa Says READY"),
            QStringLiteral("NDA Says READY"),
            QStringLiteral("Brak połączenia z przystawką NDa"),
            QStringLiteral("Brak połączenia z przystawką NDA"),
            QStringLiteral("Brak połączenia z przystawką NDa"),
            7,
            8};
}

void LinkStages::sendWQTPassword()
{
    Timer = platform::tickCount();
    SBuffer.clear();
    GotWQTOK = GotWQTPassword = WQTPassAccepted = WQTPassRejected = false;
    sendLinkText("\x01"
                 "0100PI" +
                 FWQTPassword + "\x04");
}

void LinkStages::sendNDaPassword()
{
    Timer = platform::tickCount();
    SBuffer.clear();
    GotNDaOK = GotNDaPassword = NDaPassAccepted = NDaPassRejected = false;
    sendSecretLinkText(FWQTPassword, "\r\n");
}

void LinkStages::awaitLogonGreeting(const Logon &l, const QString &tag)
{
    // The adapter over a modem with GPRS is asked again for its greeting (CONNECT), a few times
    // in all; the unit and the adapter elsewhere greet once.
    const bool askAgain = l.asksGreetingAgain && !breaking;
    const AnswerWait w{.timeout = qint64(FWQTWaitDelay),
                       .limit = askAgain ? kGreetingTries : 0,
                       .endsWhenStopping = true,
                       .askAgain =
                           [&] {
                               statusLine(QStringLiteral("Wysylam ponowienie CONNECT"), tag);
                               sendLinkText("CONNECT\r\n");
                           },
                       .giveUp = [&] { linkFailed(l.notResponding, l.noLinkLine, tag); }};
    if (awaitAnswer(l.prompt || l.ready ? Heard::Answer : Heard::Nothing, w, Counter) != WaitResult::Answered)
        return;
    // A prompt that asks for the password is a password prompt even when it also shows ">":
    // the link is not reported up before the log-on.
    if (l.prompt) {
        statusLine(QStringLiteral("Chcemy hasełka! No to masz"), tag);
        Counter = 1;
        (this->*l.sendPassword)();
        MachineState = l.passwordState;
        return;
    }
    statusLine(l.readyLine, tag);
    Timer = platform::tickCount();
    linkUp(tag, l.idleGreeting);
}

void LinkStages::awaitLogonPassword(const Logon &l, const QString &tag)
{
    const bool answered = l.prompt || l.ready || l.rejected || l.accepted;
    // No answer at all ends the log-on; a refused password is sent again a few times.
    const AnswerWait silent{.timeout = timeouts::kLogonPassword, .endsWhenStopping = true, .giveUp = [&] {
                                linkFailed(l.notResponding, l.passwordNoLinkLine, tag);
                            }};
    if (awaitAnswer(answered ? Heard::Answer : Heard::Nothing, silent, Counter) != WaitResult::Answered)
        return;
    if (l.rejected || l.prompt) {
        const AnswerWait again{.timeout = timeouts::kLogonPassword,
                               .limit = kLogonPasswordTries,
                               .endsWhenStopping = true,
                               .askAgain =
                                   [&] {
                                       statusLine(QStringLiteral("Nie podobało się hasełko więc powtórka"),
                                                  tag);
                                       (this->*l.sendPassword)();
                                   },
                               .giveUp = [&] { linkFailed(l.badPassword, l.passwordBadLine, tag); }};
        awaitAnswer(Heard::AskAgain, again, Counter);
        return;
    }
    statusLine(l.passwordReadyLine, tag);
    Timer = platform::tickCount();
    linkUp(tag, l.idlePassword);
}

void LinkStages::stWaitForWQT()
{
    const QString tag = stateTag();
    awaitLogonGreeting(logonTo(true), tag);
}

void LinkStages::stWaitForWQTLogging()
{
    const QString tag = stateTag();
    awaitLogonPassword(logonTo(true), tag);
}

void LinkStages::stWaitForNDa()
{
    const QString tag = stateTag();
    // 1. The adapter refused the connection (too many users) or ended it: connect again.
    if (FNDa2smEthTransparent && !FModemTransmission && (TooManyUsers || GotEND)) {
        if (Counter >= 5) {
            BreakOnlyMeter = false;
            reportError(leNDATooManyUsers, tag);
            MachineState = ms_Disconnect;
            return;
        }
        resumeIn(TooManyUsers ? timeouts::kAdapterFullPause : timeouts::kAdapterEndedPause, [this, tag] {
            statusLine(QStringLiteral("Ponowna próba połączenia z przystawką"), tag);
            SBuffer.clear();
            TooManyUsers = GotEND = false;
            StartWatchDog();
            ConnectionDangerState = true;
            statusLine(QStringLiteral("ConnectionDangerState=True"), tag);
            SocketError = false;
            LinkError.clear();
            if (FComPort() && !FComPort()->isOpen() && !FComPort()->isConnecting())
                FComPort()->open();
            StopWatchDog();
            ++Counter;
            Timer = platform::tickCount();
            awaitLogonGreeting(logonTo(false), tag);
        });
        return;
    }
    // 2.
    awaitLogonGreeting(logonTo(false), tag);
}

void LinkStages::stWaitForNDaLogging()
{
    const QString tag = stateTag();
    awaitLogonPassword(logonTo(false), tag);
}

} // namespace meter
