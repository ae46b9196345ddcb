#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Windows-1250 (Central European) text, the code page of the module's text fields and of the
// programs' ini, configuration and event-log files. Characters without a Windows-1250 form become '?'.
// The five byte values the code page leaves undefined decode to the C1 control of the same
// value, so that any byte string survives a decode and encode round trip unchanged.
QByteArray toWin1250(const QString &text);
QString fromWin1250(const QByteArray &bytes);

// The Windows-1250 byte of one character, or '?' when it has none.
char win1250Byte(QChar c);

} // namespace platform
