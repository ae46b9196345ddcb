/*
 * Builds the Polish sentences shown when a link to a module cannot be made or stops answering.
 * Most functions take the place the link went to as ready text and add what happened, how long it
 * was awaited or what to check for the interface. sessionLinkPlace and tcpEndpoint supply that
 * place, and seconds the durations. Nothing is kept between calls, so their order does not matter.
 */
#include "connection_messages.h"

#include "session_host.h"

#include "platform/port.h"

#include <QStringList>

namespace kxcfg {

namespace {

QString seconds(qint64 ms)
{
    // Rounds up, so a wait is not stated shorter than it was: 10000 ms gives 10 s, 10001 ms gives
    // 11 s, and 1 ms gives 1 s rather than 0.
    return QStringLiteral("%1 s").arg((ms + 999) / 1000);
}

} // namespace

QString tcpEndpoint(const QString &address, const QString &port)
{
    return address.trimmed() + QLatin1Char(':') + port.trimmed();
}

QString connectionFailure(const QString &where, const QString &reason)
{
    return where + QStringLiteral(": ") + sentence(reason);
}

QString connectionTimeout(const QString &where, qint64 ms)
{
    // Both values go into one arg call, so a "%2" inside where is not taken for a placeholder.
    return QStringLiteral("%1: moduł nie przyjął połączenia w ciągu %2.\n"
                          "Sprawdź adres IP i port TCP modułu oraz to, czy moduł jest zalogowany do sieci "
                          "GPRS.")
        .arg(where, seconds(ms));
}

QString wakeUpTimeout(LinkInterface linkInterface, const QString &where, qint64 ms)
{
    const QString head =
        QStringLiteral("%1: moduł nie odpowiedział na ENTERCONFIG w ciągu %2.\n").arg(where, seconds(ms));
    switch (linkInterface) {
    case LinkInterface::Gprs:
        return head + QStringLiteral("Sprawdź, czy to port konfiguracyjny modułu (a nie port licznika).");
    case LinkInterface::Modem: return head + QStringLiteral("Sprawdź, czy to numer telefonu modułu.");
    // OptoUsb leaves the switch for the return below it, which also serves a value outside the
    // enum, so every path returns text. With no default, a compiler can warn of an interface added
    // without a case.
    case LinkInterface::OptoUsb: break;
    }
    return head + QStringLiteral("Sprawdź podłączenie głowicy optycznej lub kabla USB i zasilanie modułu.");
}

QString unansweredRequest(const QString &where, const QString &request, Unanswered how, int sends,
                          qint64 replyWaitMs)
{
    const QString times = sends == 1 ? QStringLiteral("raz") : QStringLiteral("%1 razy").arg(sends);
    switch (how) {
    case Unanswered::Refused:
        return QStringLiteral("%1: moduł odrzucił polecenie „%2” (wysłane %3).").arg(where, request, times);
    case Unanswered::Damaged:
        return QStringLiteral("%1: odpowiedzi modułu na polecenie „%2” przychodziły uszkodzone (polecenie "
                              "wysłane %3).")
            .arg(where, request, times);
    case Unanswered::NoReply: break;
    }
    if (sends == 1)
        return QStringLiteral(
                   "%1: moduł nie odpowiedział na polecenie „%2” (wysłane raz, odpowiedzi czekano %3).")
            .arg(where, request, seconds(replyWaitMs));
    // Only the no-reply texts use replyWaitMs, and it is the wait after one send, not the total: 3
    // sends at 15000 ms read "wysłane 3 razy" and "15 s".
    return QStringLiteral("%1: moduł nie odpowiedział na polecenie „%2” (wysłane %3, na każdą odpowiedź "
                          "czekano %4).")
        .arg(where, request, times, seconds(replyWaitMs));
}

QString readSoFar(const QList<int> &blocksRead, bool configuration)
{
    // With no blocks the text is the same in either mode, since configuration is looked at only
    // further down.
    if (blocksRead.isEmpty())
        return QStringLiteral("Z modułu nic nie odczytano; w module nic się nie zmieniło.");
    QStringList blocks;
    for (const int block : blocksRead) {
        // Two upper-case hexadecimal digits: 12 becomes "0C", 5 becomes "05". The suffix for block
        // 0 is added after toUpper, which would otherwise capitalise it too.
        QString name = QStringLiteral("%1").arg(block, 2, 16, QLatin1Char('0')).toUpper();
        if (block == 0)
            name += QStringLiteral(" (informacje o urządzeniu)");
        blocks << name;
    }
    const QString read =
        (blocks.size() == 1 ? QStringLiteral("Odczytano blok ") : QStringLiteral("Odczytano bloki ")) +
        blocks.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (!configuration)
        return read + QStringLiteral(" W module nic się nie zmieniło.");
    return read + QStringLiteral(" Konfiguracja nie została odczytana do końca, więc nie jest pokazana i nie "
                                 "można jej zapisać; w module nic się nie zmieniło.");
}

QString replyCheck(LinkInterface linkInterface)
{
    switch (linkInterface) {
    case LinkInterface::Gprs:
        return QStringLiteral("Sprawdź zasilanie modułu i poziom sygnału GPRS w miejscu, gdzie jest "
                              "zainstalowany.");
    case LinkInterface::Modem:
        return QStringLiteral("Sprawdź połączenie modemowe (zasięg, linia telefoniczna) i zasilanie modułu.");
    case LinkInterface::OptoUsb: break;
    }
    return QStringLiteral("Sprawdź podłączenie głowicy optycznej lub kabla USB i zasilanie modułu.");
}

QString sessionLinkPlace(const SessionHost &host, LinkInterface linkInterface)
{
    switch (linkInterface) {
    case LinkInterface::Gprs: return tcpEndpoint(host.moduleAddress(), host.configPort());
    case LinkInterface::Modem:
        return QStringLiteral("modem %1, numer %2")
            .arg(platform::serialPortItemDevice(host.serialDevice()), host.phoneNumber().trimmed());
    case LinkInterface::OptoUsb: break;
    }
    return platform::serialPortItemDevice(host.serialDevice());
}

} // namespace kxcfg
