// Event-log entries as the module sends them (five to an answer, any bytes) turned into the rows a
// technician sees. Checked: id, type and code are the entry's numbers; a time stamp that is a
// date and time reads "dd-mm-yyyy hh:nn:ss"; the parameter text has no blank, control or zero
// byte at either end and stands in the description where the event shows it; errors are marked
// as errors; and the rows written to an event-log file are read back as the same rows.
#include "gsmcfg/protocol/event_log.h"
#include "gsmcfg/protocol/gsm_records.h"

#include <QDate>
#include <QTime>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// After every other header: the macro is named check.
#include "fuzz/fuzz_check.h"

using namespace gsm;

namespace {

void checkRow(const TGSMLogEntry &e, const EventLogRow &row)
{
    check(row[EventLogRow::Id] == QString::number(e.EventId));
    check(row[EventLogRow::Type] == QString::number(e.EventType));
    check(row[EventLogRow::Code] == QString::number(e.EventCode));
    check(!row[EventLogRow::Event].isEmpty());

    const QDate date(2000 + e.Time[5], e.Time[4], e.Time[3]);
    const QTime time(e.Time[2], e.Time[1], e.Time[0]);
    const QString stamp = row[EventLogRow::Time];
    if (date.isValid() && time.isValid()) {
        check(stamp.size() == 19);
        const QString expected = QStringLiteral("%1-%2-%3 %4:%5:%6")
                                     .arg(e.Time[3], 2, 10, QLatin1Char('0'))
                                     .arg(e.Time[4], 2, 10, QLatin1Char('0'))
                                     .arg(2000 + e.Time[5])
                                     .arg(e.Time[2], 2, 10, QLatin1Char('0'))
                                     .arg(e.Time[1], 2, 10, QLatin1Char('0'))
                                     .arg(e.Time[0], 2, 10, QLatin1Char('0'));
        check(stamp == expected);
    } else {
        check(stamp.contains(QString::number(2000 + e.Time[5])));
    }

    const QString t = eventParameterText(e.EventTxt);
    check(!t.contains(QChar(0)));
    if (!t.isEmpty())
        check(t.front().unicode() > 0x20 && t.back().unicode() > 0x20);
    // Every event but the network, time and restart ones (9 to 12, 40) quotes the parameter text.
    const bool quoted = !(e.EventId >= 9 && e.EventId <= 12) && e.EventId != 40;
    if (quoted)
        check(row[EventLogRow::Description].contains(t));

    const EventSeverity severity = eventSeverity(row[EventLogRow::Id], row[EventLogRow::Code]);
    const bool error =
        e.EventId == 100 || e.EventId == 101 || e.EventId == 102 || (e.EventId == 40 && e.EventCode == 5);
    check((severity == EventSeverity::Error) == error);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const Build build = (data[0] & 1) ? Build::KX : Build::XJ;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const int answerSize = recordSize<TGSMLogEntries>(build);

    QList<EventLogRow> rows;
    for (qsizetype at = 0; at + answerSize <= bytes.size() && rows.size() < 200; at += answerSize) {
        TGSMLogEntries answer;
        check(decodeRecord(answer, bytes.mid(at, answerSize), build));
        for (const TGSMLogEntry &e : answer.Entries) {
            if (e.Stat == 0xFF)
                break; // the end of the log
            const EventLogRow row = eventLogRow(e);
            checkRow(e, row);
            rows.append(row);
        }
    }
    // A trailing piece shorter than an answer is one entry as far as it goes.
    const qsizetype rest = bytes.size() % answerSize;
    if (rest >= recordSize<TGSMLogEntry>(build)) {
        TGSMLogEntry e;
        check(decodeRecord(e, bytes.right(rest), build));
        const EventLogRow row = eventLogRow(e);
        checkRow(e, row);
        rows.append(row);
    }

    // Saved and loaded: the same rows (a control character inside a text, a line break above
    // all, is saved as a blank); a file of no rows is refused.
    QList<EventLogRow> expected = rows;
    for (EventLogRow &row : expected) {
        for (QString &text : row.texts)
            for (QChar &c : text)
                if (c.unicode() < 0x20 && c != u'\t')
                    c = u' ';
    }
    QString error;
    const auto loaded = parseEventLogFile(eventLogFileText(rows), &error);
    check(loaded.has_value() == !rows.isEmpty());
    check(!loaded || *loaded == expected);
    return 0;
}
