/*
 * Builds the choices for the port list from a replaceable detector or the platform's own listing,
 * falling back to the usual device names.
 */
#include "port_list.h"

#include <QFileInfo>

namespace gsm {

namespace {

std::function<QList<platform::SerialPortItem>()> &detector()
{
    static std::function<QList<platform::SerialPortItem>()> d;
    return d;
}

} // namespace

void setSerialPortDetector(std::function<QList<platform::SerialPortItem>()> d)
{
    detector() = std::move(d);
}

QList<platform::SerialPortItem> portItems(bool detect)
{
    QList<platform::SerialPortItem> out;
    if (detect)
        out = detector() ? detector()() : platform::listSerialPorts();
    // Covers both detection switched off and detection that found nothing.
    if (out.isEmpty()) {
        for (const QString &d : platform::usualSerialDevices())
            out.append({d, QFileInfo(d).fileName(), {}});
    }
    return out;
}

} // namespace gsm
