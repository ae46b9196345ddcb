#pragma once

// Where the meter component's debug lines and traffic go besides its events: the owner's memo,
// the daily communication log and the daily raw port log, in the folder
// LOGS/<year>/<month>/<day> beside the program. The files are opened and closed for every write
// so another program may read them meanwhile; a failure loses that one write.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace meter {

class MemoLines;

// The link a log is named after.
struct LogLink
{
    bool tcp = false;
    int comNumber = 0;
    QString ethIP;
    int ethPort = 0;
};

QString communicationLogPath(const LogLink &link, const QDateTime &now);
QString portLogPath(const LogLink &link, const QDateTime &now);

// One line of the communication log (UTF-8): the time, the link, the meter number, the line.
void writeCommunicationLine(const LogLink &link, const QDateTime &now, const QByteArray &meterNumber,
                            const QString &line);
// Text sent: ">" + text (with the time before it when addTime); in M-Bus mode the text + CR LF.
void writePortSent(const LogLink &link, const QDateTime &now, const QByteArray &text, bool mbus,
                   bool addTime);
// A block received, as it came (with the time before it when addTime).
void writePortReceived(const LogLink &link, const QDateTime &now, const QByteArray &bytes, bool addTime);

// A debug line in the memo: "." extends the last line with "*" up to 30 characters, then
// starts a new line "*".
void addMemoLine(MemoLines &memo, const QString &line);

} // namespace meter
