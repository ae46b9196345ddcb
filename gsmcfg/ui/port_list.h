#pragma once

#include "platform/port.h"

#include <QList>

#include <functional>

namespace gsm {

// The items of the port list: with detection the serial devices present (the usual names when
// none is found), without it the usual device names.
QList<platform::SerialPortItem> portItems(bool detect);
// Replaces the detection (tests); nullptr restores it.
void setSerialPortDetector(std::function<QList<platform::SerialPortItem>()> detector);

} // namespace gsm
