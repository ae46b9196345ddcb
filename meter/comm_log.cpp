/*
 * Turns the meter component's traffic and debug lines into bytes and appends them to one of two
 * daily logs, and keeps a progress line in a memo. Each writer formats its own text and hands it
 * to `append`, which derives the file from the kind of log, the link and the day. The caller's
 * `now` therefore picks both the file and any time written in it. Nothing is remembered between
 * calls.
 */
#include "meter/comm_log.h"

#include "meter/trace_outputs.h"

#include "platform/base_folder.h"
#include "platform/daily_log.h"
#include "platform/delphi_format.h"

namespace meter {

namespace {

QString linkPart(const LogLink &link)
{
    if (link.tcp)
        return QStringLiteral(" PORTIP_%1_%2").arg(link.ethIP).arg(link.ethPort);
    // Padded to two digits: port 3 gives " PORTCOM_03", port 12 " PORTCOM_12".
    return QStringLiteral(" PORTCOM_%1").arg(link.comNumber, 2, 10, QLatin1Char('0'));
}

// The log's file name in the day's folder.
QString logName(const char *kind, const LogLink &link, const QDateTime &now)
{
    return QLatin1String(kind) + platform::formatDateTime(QStringLiteral("dd_mm_yyyy"), now) +
           linkPart(link) + QStringLiteral(".log");
}

// Only names the file; writing goes through `append`, which uses the same `logName`, so both must
// keep getting the same kind, link and time.
QString logPath(const char *kind, const LogLink &link, const QDateTime &now)
{
    const QString folder = platform::dailyLogFolder(platform::baseFolder(), now.date());
    // Without a folder the path stays empty, instead of becoming "/" plus a file name at the root.
    if (folder.isEmpty())
        return {};
    return folder + QLatin1Char('/') + logName(kind, link, now);
}

// Written relative to the day's folder held open, never through a link in the place of one of its
// folders.
void append(const char *kind, const LogLink &link, const QDateTime &now, const QByteArray &bytes)
{
    platform::appendToDailyLog(platform::baseFolder(), now.date(), logName(kind, link, now), bytes);
}

QByteArray timeLine(const QDateTime &now)
{
    // "nn" stands for the minutes, as "mm" is the month in these format strings.
    return platform::formatDateTime(QStringLiteral("hh:nn:ss"), now).toLatin1() + "\r\n";
}

} // namespace

QString communicationLogPath(const LogLink &link, const QDateTime &now)
{
    return logPath("communication", link, now);
}

QString portLogPath(const LogLink &link, const QDateTime &now)
{
    return logPath("port", link, now);
}

void writeCommunicationLine(const LogLink &link, const QDateTime &now, const QByteArray &meterNumber,
                            const QString &line)
{
    const QString time = platform::formatDateTime(QStringLiteral("hh:nn:ss:zzz"), now);
    const QString where = link.tcp ? QStringLiteral(":IP:%1:%2").arg(link.ethIP).arg(link.ethPort)
                                   : QStringLiteral(":COM_%1").arg(link.comNumber, 2, 10, QLatin1Char('0'));
    // Gives for instance "10:15:30:250:COM_03:1234:text"; the number is read as Latin-1 and the
    // whole line then written as UTF-8.
    const QString text =
        time + where + QLatin1Char(':') + QString::fromLatin1(meterNumber) + QLatin1Char(':') + line;
    append("communication", link, now, text.toUtf8() + "\r\n");
}

void writePortSent(const LogLink &link, const QDateTime &now, const QByteArray &text, bool mbus, bool addTime)
{
    QByteArray out;
    // M-Bus text gets neither the ">" nor the time, even with `addTime` set. The other form adds
    // no line end, so the next write continues right behind the text.
    if (mbus)
        out = text + "\r\n";
    else
        out = (addTime ? timeLine(now) : QByteArray()) + '>' + text;
    append("port", link, now, out);
}

void writePortReceived(const LogLink &link, const QDateTime &now, const QByteArray &bytes, bool addTime)
{
    // Nothing is put before the time line, so it starts wherever the previous write stopped,
    // perhaps in the middle of a line.
    append("port", link, now, (addTime ? timeLine(now) : QByteArray()) + bytes);
}

void addMemoLine(MemoLines &memo, const QString &line)
{
    // Only a line that is exactly "." counts as progress; "..", or "." with a blank, is added as
    // ordinary text.
    if (line != QLatin1String(".")) {
        memo.addLine(line);
        return;
    }
    // An empty memo has no last line to extend, so the first star opens one.
    if (memo.isEmpty()) {
        memo.addLine(QStringLiteral("*"));
        return;
    }
    const QString last = memo.lastLine();
    // The last line is extended whatever it holds: "Reading" becomes "Reading*". A line of 29
    // characters still grows to 30, and the next "." then starts a new line.
    if (last.size() >= 30)
        memo.addLine(QStringLiteral("*"));
    else
        memo.replaceLastLine(last + QLatin1Char('*'));
}

} // namespace meter
