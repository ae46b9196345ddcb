/*
 * Turns a LinkSettings value into a port that is set up and told to open. The medium chooses the
 * class createPort() makes, configurePort() copies the matching fields into it, and only then is
 * open() called. The overload that makes the port itself also deletes it on failure.
 */
#include "open_port.h"

namespace platform {

LinkSettings LinkSettings::serial(const QString &device, std::optional<Port::LineSettings> line)
{
    LinkSettings s;
    s.medium = Medium::Serial;
    s.device = device;
    s.line = line;
    return s;
}

LinkSettings LinkSettings::tcp(const QString &host, quint16 port)
{
    LinkSettings s;
    s.medium = Medium::Tcp;
    s.host = host;
    s.tcpPort = port;
    return s;
}

Port *createPort(LinkSettings::Medium medium, QObject *parent)
{
    if (medium == LinkSettings::Medium::Tcp)
        return new TcpClientPort(parent);
    return new SerialLinePort(parent);
}

void configurePort(Port &port, const LinkSettings &settings)
{
    if (settings.isTcp()) {
        // The cast gives null for a port of another class, which then keeps its own set-up.
        if (auto *tcp = qobject_cast<TcpClientPort *>(&port)) {
            tcp->setHost(settings.host);
            tcp->setPort(settings.tcpPort);
        }
        return;
    }
    if (auto *serial = qobject_cast<SerialLinePort *>(&port)) {
        serial->setDevice(settings.device);
        if (settings.line)
            serial->setLineSettings(*settings.line);
    }
}

bool openPort(Port &port, const LinkSettings &settings)
{
    configurePort(port, settings);
    return port.open();
}

OpenedPort openPort(const LinkSettings &settings, QObject *parent)
{
    OpenedPort out;
    // Checked before a port is made: a blank device would otherwise reach open() as an empty name.
    if (!settings.isTcp() && settings.device.trimmed().isEmpty()) {
        out.error = QStringLiteral("Nie wybrano portu szeregowego.");
        return out;
    }
    Port *port = createPort(settings.medium, parent);
    if (openPort(*port, settings)) {
        out.port = port;
        return out;
    }
    // Copied before the delete, since the port is the source of the text.
    out.error = port->errorString();
    if (out.error.isEmpty())
        out.error =
            QStringLiteral("Nie można otworzyć portu %1.").arg(normalizeSerialDevice(settings.device));
    delete port;
    return out;
}

} // namespace platform
