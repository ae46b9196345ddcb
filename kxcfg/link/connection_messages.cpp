#include "connection_messages.h"

#include "session_host.h"

#include "platform/port.h"

namespace kxcfg {

namespace {

QString seconds(qint64 ms)
{
    return QStringLiteral("%1 s").arg((ms + 999) / 1000);
}

} // namespace

QString tcpEndpoint(const QString &address, const QString &port)
{
    return address.trimmed() + QLatin1Char(':') + port.trimmed();
}

QString connectionFailure(const QString &where, const QString &reason)
{
    QString why = reason.trimmed();
    if (!why.endsWith(QLatin1Char('.')))
        why += QLatin1Char('.');
    return where + QStringLiteral(": ") + why;
}

QString connectionTimeout(const QString &where, qint64 ms)
{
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
    case LinkInterface::OptoUsb: break;
    }
    return head + QStringLiteral("Sprawdź podłączenie głowicy optycznej lub kabla USB i zasilanie modułu.");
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
