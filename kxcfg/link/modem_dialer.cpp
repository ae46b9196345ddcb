/*
 * Brings up a modem connection from a 500 ms timer: resets the modem, repeats the init string
 * until OK comes, then dials. Received text enters through onModemText, which sets flags that a
 * later tick acts on; CONNECT ends the dialling there at once. onConnected or onFailed reports the
 * outcome, while stop ends it with neither. start must come first, as it supplies the settings and
 * rewinds the state.
 */
#include "modem_dialer.h"

#include "flag_scope.h"
#include "module_link.h"
#include "session_requests.h"

namespace kxcfg {

namespace {

constexpr int InitAnswerMs = 2000;
constexpr int ConnectMs = 70000;
constexpr int InitSends = 4;

} // namespace

ModemDialer::ModemDialer(ModuleLink &link, QObject *parent)
    : QObject(parent), ModemTimer(new platform::Timer(this, 500)), m_link(link)
{
    connect(ModemTimer, &platform::Timer::timeout, this, &ModemDialer::ModemTimerTimer);
}

void ModemDialer::start(const Settings &settings)
{
    m_settings = settings;
    ModemState = 0;
    GotOK = GotNoCarrier = GotBusy = GotNoDialTone = false;
    ModemTimer->start(500);
}

void ModemDialer::stop()
{
    ModemTimer->stop();
}

void ModemDialer::send(const QString &command)
{
    m_link.MyPutString(command.toLatin1() + '\r');
}

void ModemDialer::sendInit()
{
    const QString init = m_settings.initString.trimmed();
    send(init.isEmpty() ? QStringLiteral("AT") : init);
    say(QStringLiteral("Modem: wysłano %1, czekam na OK (próba %2 z %3)")
            .arg(init.isEmpty() ? QStringLiteral("AT") : init)
            .arg(TryNumber)
            .arg(InitSends));
}

void ModemDialer::fail(int textNumber)
{
    // Stopped before the callback, so a callback that calls start again keeps its running timer.
    ModemTimer->stop();
    if (onFailed)
        onFailed(textNumber);
}

void ModemDialer::say(const QString &text)
{
    if (status)
        status(text);
}

void ModemDialer::sayWait(const QString &text, qint64 deadline)
{
    if (waitStatus)
        waitStatus(text, deadline);
}

void ModemDialer::onModemText(const QByteArray &text)
{
    // The four flags are recomputed from this text alone, so a word missing from it clears its
    // flag.
    GotOK = text.contains("OK\r");
    GotNoCarrier = text.contains("NO CARRIER");
    GotNoDialTone = text.contains("NO DIALTONE");
    GotBusy = text.contains("BUSY");
    if (text.contains("CONNECT")) {
        ModemTimer->stop();
        m_link.setDialing(false);
        if (onConnected)
            onConnected();
    }
}

void ModemDialer::ModemTimerTimer()
{
    if (InModemLoop)
        return;
    FlagScope guard(InModemLoop);
    const qint64 elapsed = platform::tickCount() - Timer;
    switch (ModemState) {
    case 0:
        say(QStringLiteral("Modem: przywracanie ustawień fabrycznych (AT&F, ATH)"));
        send(QStringLiteral("AT&F"));
        platform::Delay(100);
        send(QStringLiteral("ATH"));
        platform::Delay(100);
        if (!ModemTimer->isEnabled())
            return; // the session ended meanwhile
        m_link.clearReceiveBuffer();
        TryNumber = 1;
        sendInit();
        Timer = platform::tickCount();
        // An OK to AT&F or ATH may have set the flag during the delays; left set, it would pass
        // for the answer to the init string.
        GotOK = false;
        ModemState = 1;
        break;
    case 1:
        if (!GotOK && elapsed <= InitAnswerMs)
            return;
        if (GotOK) {
            if (memo)
                memo(QStringLiteral("InitString przyjęty"));
            GotOK = GotNoCarrier = GotBusy = GotNoDialTone = false;
            send((m_settings.pulse ? QStringLiteral("ATDP") : QStringLiteral("ATDT")) +
                 m_settings.phoneNumber);
            m_link.clearReceiveBuffer();
            ModemState = 2;
            // Timer still holds the moment of the last init send, so the 70 s limit and the
            // deadline shown count from there, not from the dial command.
            sayWait(QStringLiteral("Modem: wybieranie numeru ") + m_settings.phoneNumber +
                        QStringLiteral(", czekam na połączenie najwyżej %1 s"),
                    Timer + ConnectMs);
        } else if (TryNumber >= InitSends) {
            // Four sends, each awaited for more than 2 s, put this failure at 8 s or later.
            fail(119);
        } else {
            if (memo)
                memo(QStringLiteral("Ponawiam podawanie InitString"));
            Timer = platform::tickCount();
            GotOK = false;
            m_link.clearReceiveBuffer();
            ++TryNumber;
            sendInit();
        }
        break;
    case 2:
        if (!GotNoCarrier && !GotBusy && !GotNoDialTone && elapsed <= ConnectMs)
            return;
        // Busy wins over no dial tone, and that over no carrier; 123 is left for a wait that ran
        // past the limit with none of them.
        fail(GotBusy ? 120 : GotNoDialTone ? 121 : GotNoCarrier ? 122 : 123);
        break;
    default: break;
    }
}

} // namespace kxcfg
