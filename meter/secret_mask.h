#pragma once

#include <QByteArray>
#include <QString>

namespace meter {

// Meter passwords never reach a log in the clear: the value of a password command ("P1(...)",
// "P2(...)", framed or not) and of a key write ("W1U(...)") is replaced by "***" wherever the
// component writes a text to a debug line, a log file or the traffic buffer.
QByteArray maskSecrets(const QByteArray &text);
QString maskSecrets(const QString &text);

} // namespace meter
