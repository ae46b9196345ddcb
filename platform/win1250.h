#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// Windows-1250 (Central European) text, the code page of the module's text fields and of the
// programs' ini, configuration and event-log files. Characters without a Windows-1250 form become '?'.
// The five byte values the code page leaves undefined decode to the C1 control of the same
// value, so that any byte string survives a decode and encode round trip unchanged.
QByteArray toWin1250(const QString &text);
QString fromWin1250(const QByteArray &bytes);

// The Windows-1250 byte of one character, or '?' when it has none.
char win1250Byte(QChar c);

// The bytes of a text file the programs read, in Windows-1250. A file that begins with the UTF-8
// byte-order mark (as Windows' editors save one) is UTF-8 text after it: the mark is skipped and the
// text comes back in Windows-1250. Any other file is taken as it is. Nothing, with the reason in
// Polish, when what follows the mark is no UTF-8 text or holds a character Windows-1250 does not
// have (it would be read as another).
std::optional<QByteArray> win1250FileText(const QByteArray &bytes, QString *why = nullptr);

} // namespace platform
