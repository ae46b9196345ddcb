#pragma once

#include "port.h"

#include <QObject>
#include <QString>

#include <optional>

namespace platform {

// Where a link goes: a serial device with its line settings, or a TCP host and port.
struct LinkSettings
{
    enum class Medium { Serial, Tcp };

    Medium medium = Medium::Serial;
    // Serial: a device path (/dev/ttyUSB0) or a name below /dev (ttyUSB0).
    QString device;
    // Serial: the line settings to apply; none keeps those the port has (a caller that sets the
    // speed and frame itself as the protocol goes on).
    std::optional<Port::LineSettings> line;
    // TCP.
    QString host;
    quint16 tcpPort = 0;

    static LinkSettings serial(const QString &device, std::optional<Port::LineSettings> line = {});
    static LinkSettings tcp(const QString &host, quint16 port);
    bool isTcp() const { return medium == Medium::Tcp; }
};

// A new port for the medium (a serial line or a TCP client), owned by parent and not yet set up.
Port *createPort(LinkSettings::Medium medium, QObject *parent);

// Sets a serial line or TCP client up for the settings: the device and line settings, or the
// host and port. A port of the other medium, and a fake port (tests set it up themselves), are
// left as they are.
void configurePort(Port &port, const LinkSettings &settings);

// Sets the port up for the settings and opens it. Serial: false when the line does not open,
// and the port's errorString() says why in Polish. TCP: starts connecting (connected() or
// errorOccurred() follows) and returns true.
bool openPort(Port &port, const LinkSettings &settings);

// A new port of the settings' medium, set up and opened (TCP: connecting), owned by parent.
// When it does not open, port is null and error says why in Polish.
struct OpenedPort
{
    Port *port = nullptr;
    QString error;
    explicit operator bool() const { return port != nullptr; }
};
OpenedPort openPort(const LinkSettings &settings, QObject *parent = nullptr);

} // namespace platform
