#pragma once

#include "platform/port.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kxcfg {

// The items of the serial port list `cbCOM`: each present serial device (/dev/ttyS*,
// /dev/ttyUSB*, /dev/ttyACM*), sorted by kind and number, as its path, followed by " - " and
// the device's description when it has one.
QStringList GetComPorts();
QStringList comPortItems(const QList<platform::SerialPortItem> &ports);

// The device an item or a typed text names: the text before the first " - ", with "/dev/"
// put in front of a bare name ("ttyUSB0"). Empty when no port is chosen.
QString comPortDevice(const QString &itemText);

} // namespace kxcfg
