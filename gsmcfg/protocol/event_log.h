#pragma once

#include "gsm_records.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

// The module's event log as a technician reads it: each entry turned into a row of six texts
// (id, time, event, description, type, code), the colour that marks errors and warnings, and the
// event-log files, semicolon-separated text in Windows-1250 with CR LF line ends.
namespace gsm {

struct EventLogRow
{
    enum Column { Id, Time, Event, Description, Type, Code, ColumnCount };
    std::array<QString, ColumnCount> texts;

    const QString &operator[](int column) const { return texts[static_cast<size_t>(column)]; }
    QString &operator[](int column) { return texts[static_cast<size_t>(column)]; }
    bool operator==(const EventLogRow &) const = default;
};

// "dd-mm-yyyy hh:nn:ss" of an entry's time stamp (year 2000 + its last byte). A stamp that is
// no date and time is shown with the same pattern from its numbers as they stand.
QString eventTimeText(const TGSMLogEntry &entry);
// The entry's parameter text: its bytes with blanks, control bytes and zero bytes trimmed at
// both ends, up to an inner zero byte.
QString eventParameterText(const QByteArray &eventTxt);
// The event text and the description of an entry.
EventLogRow eventLogRow(const TGSMLogEntry &entry);

enum class EventSeverity { Normal, Warning, Error };
// From a row's id and code texts (a text that is no number counts as -1).
EventSeverity eventSeverity(const QString &idText, const QString &codeText);

// The text of an event-log file: for every row its six texts each followed by ";", the line
// ended by CR LF; no header. Line breaks and other control characters inside a text become
// blanks. A text that holds ";" or begins with a quotation mark is written in quotation marks,
// those inside it doubled ("a;""b""" for a;"b"), so that it reads back as it was.
QByteArray eventLogFileText(const QList<EventLogRow> &rows);

// Files above this size are not event-log files.
constexpr qsizetype maxEventLogFileBytes = qsizetype{8} * 1024 * 1024;
// The refusal of an event-log file of that size (larger than maxEventLogFileBytes).
QString eventLogTooLarge(qint64 fileSize);
// The rows of an event-log file: each line holds the six texts of a row, each closed by ";" (a
// text in quotation marks as eventLogFileText() writes it, and only such, read without them). A
// line with fewer than six fields (a file cut short) or more (no row of the viewer: its extra
// fields would be shown as another text), a zero byte, an oversized file or one without any row
// is refused with the reason, naming the line and the fields it holds (in lower case, to follow
// the file's name).
std::optional<QList<EventLogRow>> parseEventLogFile(const QByteArray &bytes, QString *error = nullptr);

} // namespace gsm
