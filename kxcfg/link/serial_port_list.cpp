/*
 * Builds the entries of the serial port list and turns an entry back into a device, sharing one
 * separator for both directions.
 */
#include "serial_port_list.h"

namespace kxcfg {

namespace {
const QString Separator = QStringLiteral(" - ");
}

QStringList comPortItems(const QList<platform::SerialPortItem> &ports)
{
    QStringList items;
    for (const platform::SerialPortItem &p : ports)
        items << (p.description.trimmed().isEmpty() ? p.device : p.device + Separator + p.description.trimmed());
    return items;
}

QStringList GetComPorts() { return comPortItems(platform::listSerialPorts()); }

QString comPortDevice(const QString &itemText)
{
    // Cutting at the first separator keeps a description that contains " - " itself out of the
    // device.
    const qsizetype cut = itemText.indexOf(Separator);
    return platform::normalizeSerialDevice(cut >= 0 ? itemText.left(cut) : itemText);
}

} // namespace kxcfg
