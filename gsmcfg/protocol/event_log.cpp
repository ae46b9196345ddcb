/*
 * Turns the module's event-log records into table rows of Polish text, ranks a row by severity,
 * and stores rows as Windows-1250 text lines and reads them back. A record goes through
 * eventLogRow(), which decodes its time and parameter bytes and picks the wording by event id,
 * then by code or type. Severity is judged from the id and code texts, so a row built from a
 * record and one read from a file rank alike. The writer and the reader share needsQuotes(), and
 * the reader takes a leading quotation mark as quoting only where the writer would have quoted. No
 * state is kept between calls.
 */
#include "event_log.h"

#include "platform/win1250.h"

#include <QDate>
#include <QTime>

namespace gsm {

namespace {

// The width is a minimum: 7 gives "07", while 123 stays "123".
QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Lead + T + the phone-book position in C (255: no position, 0: no permission).
QString phoneRule(const QString &lead, const QString &t, const QString &c)
{
    // c is the decimal text of the whole code, so only exactly "255" and "0" are special; any
    // other number is shown as a position.
    if (c == QLatin1String("255"))
        return lead + t;
    if (c == QLatin1String("0"))
        return lead + t + QStringLiteral(" (brak uprawnień)");
    return lead + t + QStringLiteral(" poz. książki telefonicznej ") + c;
}

// The same code values as in phoneRule(), for the address book: "255" leaves the address alone,
// "0" adds the missing permission, and "3" adds " poz. książki adresów 3".
QString addressRule(const QString &t, const QString &c)
{
    const QString lead = QStringLiteral("Adres IP ") + t;
    if (c == QLatin1String("255"))
        return lead;
    if (c == QLatin1String("0"))
        return lead + QStringLiteral(" (brak uprawnień)");
    return lead + QStringLiteral(" poz. książki adresów ") + c;
}

// The meaning of a +CMEE error code, as a blank and the words in double quotation marks.
QString cmeeText(const QString &c)
{
    // The texts hold Polish letters as UTF-8, hence fromUtf8() below. A code not listed gives an
    // empty text, and the caller then shows just the number.
    static const std::pair<const char *, const char *> texts[] = {
        {"10", "Brak karty SIM"},
        {"12", "Wymagany PUK"},
        {"16", "Błąd PIN"},
        {"133", "Odrzucony APN"},
        {"148", "Nieokreślony błąd GPRS"},
        {"1551", "Niepoprawny APN"},
    };
    for (const auto &[code, text] : texts) {
        if (c == QLatin1String(code))
            return QStringLiteral(" \"%1\"").arg(QString::fromUtf8(text));
    }
    return {};
}

// The character whose code is the low byte of the event code, or its meaning where it has one.
QString resultText(quint16 code, std::initializer_list<std::pair<char, const char *>> meanings)
{
    // Only the low byte counts: a code of 0x0146 gives 0x46, the letter F.
    const char r = static_cast<char>(code & 0xFF);
    for (const auto &[letter, meaning] : meanings) {
        if (r == letter)
            return QString::fromUtf8(meaning);
    }
    // The cast to quint8 matters where char is signed: a byte from 0x80 up would be negative
    // there, pass for a control byte and lose its text.
    if (static_cast<quint8>(r) < 0x20)
        return {}; // a control byte has no text
    return platform::fromWin1250(QByteArray(1, r));
}

// By the decimal text of a code: the text of the first matching case, else the fallback.
QString byCode(const QString &c, std::initializer_list<std::pair<const char *, QString>> cases,
               const QString &fallback)
{
    // The comparison is on the whole text, so "1" does not match "11". The callers build the text
    // of every case before the call, whichever one is chosen.
    for (const auto &[code, text] : cases) {
        if (c == QLatin1String(code))
            return text;
    }
    return fallback;
}

// Compared unsigned, because Polish letters in Windows-1250 lie above 0x7F and as negative chars
// would be trimmed away as blanks. The zero byte counts as a control character too.
bool isBlankOrControl(char c)
{
    return static_cast<quint8>(c) <= 0x20;
}

// A description whose lead text is empty (an error of an unknown type, say) starts with the blank
// that joined it to the rest; files written so are read the same way.
QString withoutLeadingBlanks(const QString &text)
{
    // Only the space character is dropped, not a tab. A text of nothing but spaces becomes empty.
    qsizetype from = 0;
    while (from < text.size() && text[from] == u' ')
        ++from;
    return text.mid(from);
}

// Text that is no number, the empty one included, becomes -1, a value that none of the sets in
// eventSeverity() contains.
int numberOrMinusOne(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : -1;
}

} // namespace

QString eventTimeText(const TGSMLogEntry &e)
{
    // The bytes run from the smallest unit to the largest: second, minute, hour, day, month, then
    // the years since 2000.
    const int second = e.Time[0], minute = e.Time[1], hour = e.Time[2], day = e.Time[3], month = e.Time[4];
    const int year = 2000 + e.Time[5];
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (date.isValid() && time.isValid())
        return date.toString(QStringLiteral("dd-MM-yyyy")) + u' ' + time.toString(QStringLiteral("HH:mm:ss"));
    // Reached when the bytes form no real date or time, for which Qt would give an empty text. The
    // raw numbers are shown instead: six zero bytes read "00-00-2000 00:00:00".
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(two(day), two(month), QString::number(year), two(hour), two(minute), two(second));
}

QString eventParameterText(const QByteArray &eventTxt)
{
    // Leading blanks and control bytes, zeros among them, go first; only then does a zero byte end
    // the text. The other way round, a leading zero would empty it. The bytes 00 20 41 42 00 43
    // give "AB".
    qsizetype from = 0, to = eventTxt.size();
    while (from < to && isBlankOrControl(eventTxt[from]))
        ++from;
    QByteArray t = eventTxt.mid(from, to - from);
    const qsizetype zero = t.indexOf('\0');
    if (zero >= 0)
        t.truncate(zero);
    // Trimmed after the cut, so that blanks standing just before the ending zero go as well.
    while (!t.isEmpty() && isBlankOrControl(t.back()))
        t.chop(1);
    return platform::fromWin1250(t);
}

EventLogRow eventLogRow(const TGSMLogEntry &e)
{
    const QString T = eventParameterText(e.EventTxt);
    // The decimal texts of code and type serve twice: they select the wording below and fill the
    // Code and Type columns unchanged.
    const QString C = QString::number(e.EventCode);
    const QString Y = QString::number(e.EventType);
    QString event, description;
    switch (e.EventId) {
    case 1:
        event = QStringLiteral("Poprawne logowanie GSM");
        description = QStringLiteral("PIN (") + T + u')';
        break;
    case 2:
        event = QStringLiteral("Poprawne logowanie GPRS");
        if (C == QLatin1String("1"))
            event += QStringLiteral(" - sieć 2G");
        description = QStringLiteral("APN (") + T + u')';
        break;
    case 3:
        event = QStringLiteral("Wysłanie danych SMS (na żądanie)");
        description = phoneRule(QStringLiteral("Nr tel. "), T, C);
        break;
    case 4:
        event = QStringLiteral("Wysłanie danych SMS (z harmonogramu)");
        description = phoneRule(QStringLiteral("Nr tel. "), T, C);
        break;
    case 5:
        event = QStringLiteral("Odebranie SMS sterującego wyłącznikiem latch");
        description = phoneRule(QStringLiteral("Nr tel. i żądany stan wyłącznika "), T, C);
        break;
    case 6:
        event = QStringLiteral("Odesłanie wyniku sterowania wyłącznikiem latch");
        // Here the code is a character, not a number: 49 is the digit "1" and selects the closed
        // latch, whereas a code of 1 is a control byte and leaves the result empty.
        description =
            QStringLiteral("Nr tel. ") + T + QStringLiteral(" Wynik: ") +
            resultText(e.EventCode,
                       {{'F', "F - sterowanie nieudane"},
                        {'P', "P - sterowanie nieudane - licznik znajduje się w trybie przedpłatowym"},
                        {'0', "0 - sterowanie udane - stan latch: rozwarty"},
                        {'1', "1 - sterowanie udane - stan latch: zwarty"}});
        break;
    case 7:
        event = QStringLiteral("Odebranie SMS doładowania energii");
        description = QStringLiteral("Nr tel. ") + T;
        break;
    case 8:
        event = QStringLiteral("Odesłanie wyniku doładowania energii");
        // The accepted result is the letter O (79), unlike the digit 0 (48) of event 6.
        description = QStringLiteral("Kod doładowania: ") + T + QStringLiteral(" Wynik: ") +
                      resultText(e.EventCode, {{'F', "F - kod odrzucony"}, {'O', "O - kod przyjęty"}});
        break;
    case 9:
        event = QStringLiteral("Funkcja kontroli sieci");
        // 1 and 2 are the main and the reserve address answering, 11 and 12 the same two failing;
        // eventSeverity() relies on 11 and 12 as failures. An unlisted code is shown as its bare
        // number, without the parameter text.
        description =
            byCode(C,
                   {{"1", QStringLiteral("Adres podstawowy ") + T + QStringLiteral(" odpowiada")},
                    {"2", QStringLiteral("Adres rezerwowy ") + T + QStringLiteral(" odpowiada")},
                    {"11", QStringLiteral("Adres podstawowy ") + T + QStringLiteral(" nie odpowiada")},
                    {"12", QStringLiteral("Adres rezerwowy ") + T + QStringLiteral(" nie odpowiada")}},
                   C);
        break;
    case 10:
        event = QStringLiteral("Synchronizacja z NTP");
        description =
            byCode(C,
                   {{"1", QStringLiteral("Synchronizacja prawidłowa po restarcie, serwer NTP ") + T},
                    {"2", QStringLiteral("Synchronizacja prawidłowa o zadanej godzinie, serwer NTP ") + T},
                    {"11", QStringLiteral("Nieudana synchronizacja po restarcie, serwer NTP ") + T},
                    {"12", QStringLiteral("Nieudana synchronizacja o zadanej godzinie, serwer NTP ") + T}},
                   C);
        break;
    case 11:
        event = QStringLiteral("Ustawianie daty i czasu w liczniku");
        // Failure is code 2 here, not 11 or 12, so eventSeverity() has a condition of its own for
        // this event.
        description = byCode(C,
                             {{"1", QStringLiteral("Ustawione na ") + T},
                              {"2", QStringLiteral("Nie udało się ustawić (") + T + u')'}},
                             C);
        break;
    case 12:
        event = QStringLiteral("Wysyłanie danych na serwer NUR");
        description =
            byCode(C,
                   {{"1", QStringLiteral("Prawidłowe dla adresu podstawowego ") + T},
                    {"2", QStringLiteral("Prawidłowe dla adresu rezerwowego ") + T},
                    {"11", QStringLiteral("Adres podstawowy ") + T + QStringLiteral(" - błąd operacji")},
                    {"12", QStringLiteral("Adres rezerwowy ") + T + QStringLiteral(" - błąd operacji")}},
                   C);
        break;
    case 20:
    case 21:
    case 22:
    case 23: {
        // The order must follow the case labels, since the id less 20 is the index: 20 takes the
        // first text, 23 the last. A further label without its text would read past the end of the
        // array.
        static const char *const texts[] = {
            "Połączenie TCP/IP na porcie danych", "Połączenie TCP/IP na porcie konfiguracji",
            "Rozłączenie TCP/IP na porcie danych", "Rozłączenie TCP/IP na porcie konfiguracji"};
        event = QString::fromUtf8(texts[e.EventId - 20]);
        description = addressRule(T, C);
        break;
    }
    case 30:
        event = QStringLiteral("Uzyskano adres IP w APN");
        description = QStringLiteral("Adres IP ") + T;
        break;
    case 40:
        event = QStringLiteral("Restart modułu");
        // The restart reason is read only for type 2. With another type, or a code not listed, the
        // description stays empty, and the code can still be seen in its own column.
        if (Y == QLatin1String("2")) {
            description = byCode(C,
                                 {{"1", QStringLiteral("Napięciowy")},
                                  {"2", QStringLiteral("Na żądanie CLIP")},
                                  {"3", QStringLiteral("Codzienny o zadanej godzinie")},
                                  {"4", QStringLiteral("Po konfiguracji")},
                                  {"5", QStringLiteral("Po braku odpowiedzi PING")},
                                  {"6", QStringLiteral("Po braku logowania CREG")},
                                  {"10", QStringLiteral("Po błędzie (") + T + u')'}},
                                 QString());
        }
        break;
    case 100:
        event = QStringLiteral("Wystąpił błąd");
        // For type 60 the code is left out of the description; any other type is shown raw with
        // its type, code and text.
        description = Y == QLatin1String("60") ? QStringLiteral("Słaby sygnał GSM (") + T + u')'
                                               : QStringLiteral("Typ=") + Y + QStringLiteral(" Kod=") + C +
                                                     QStringLiteral(" Tekst=") + T;
        break;
    case 101: {
        event = QStringLiteral("Błąd logowania GSM");
        QString s;
        // The blank added here and the one cmeeText() begins with make two in a row before the
        // quoted words. A type matching none of the branches leaves s empty, so the description
        // starts with the blank of " PIN (", which is removed when the row is filled.
        if (Y == QLatin1String("1"))
            s = QStringLiteral("Błąd +CMEE = ") + C + u' ' + cmeeText(C);
        else if (Y == QLatin1String("10"))
            s = QStringLiteral("Błąd inicjalizacji modemu = ") + C + u' ';
        else if (Y == QLatin1String("11"))
            s = QStringLiteral("Błąd logowania do sieci GSM") +
                byCode(C,
                       {{"1", QStringLiteral(" (brak PIN w konfiguracji)")},
                        {"2", QStringLiteral(" (wymagany kod PUK)")},
                        {"3", QStringLiteral(" (nieudana rejestracja w sieci)")}},
                       QString());
        description = s + QStringLiteral(" PIN (") + T + u')';
        break;
    }
    case 102: {
        event = QStringLiteral("Błąd logowania GPRS");
        const QString s =
            Y == QLatin1String("1") ? QStringLiteral("Błąd +CMEE = ") + C + u' ' + cmeeText(C) : QString();
        description = s + QStringLiteral(" APN (") + T + u')';
        break;
    }
    case 200: {
        event = QStringLiteral("Informacja");
        // The type, not the code, chooses the lead. An unknown type gives an empty lead, and the
        // joining blank is stripped below, leaving just the parameter text.
        const QString s = byCode(Y,
                                 {{"60", QStringLiteral("Poziom sygnału GSM: ")},
                                  {"61", QStringLiteral("Numer licznika: ")},
                                  {"62", QStringLiteral("Informacje sieciowe: ")}},
                                 QString());
        description = s + u' ' + T;
        break;
    }
    // An unknown id still yields a complete row, so no record is lost from the list.
    default:
        event = QStringLiteral("Nieznany ID loga ") + QString::number(e.EventId);
        description = T;
        break;
    }
    EventLogRow row;
    row[EventLogRow::Id] = QString::number(e.EventId);
    row[EventLogRow::Time] = eventTimeText(e);
    row[EventLogRow::Event] = event;
    // parseEventLogFile() strips the same way, so a description is the same whether it comes from
    // a record or from a file.
    row[EventLogRow::Description] = withoutLeadingBlanks(description);
    row[EventLogRow::Type] = Y;
    row[EventLogRow::Code] = C;
    return row;
}

// Errors are tested before warnings, and whatever matches neither is Normal. An unreadable code
// does not hide an error that depends on the id alone: id 100 with an empty code is still Error.
EventSeverity eventSeverity(const QString &idText, const QString &codeText)
{
    const int id = numberOrMinusOne(idText);
    const int code = numberOrMinusOne(codeText);
    const auto in = [](int v, std::initializer_list<int> set) {
        return std::find(set.begin(), set.end(), v) != set.end();
    };
    if (in(id, {100, 101, 102}) || (id == 40 && code == 5))
        return EventSeverity::Error;
    // For ids 4, 5 and 20 to 23, code 0 is the one described as "(brak uprawnień)". The other
    // pairs are the failures worded in eventLogRow() and, for a restart, the reasons CLIP, lost
    // CREG registration and an error. A new code there needs its rank here.
    if ((in(id, {4, 5, 6, 20, 21, 22, 23}) && code == 0) || (id == 11 && code == 2) ||
        (in(id, {9, 10, 12}) && in(code, {11, 12})) || (id == 40 && in(code, {2, 6, 10})))
        return EventSeverity::Warning;
    return EventSeverity::Normal;
}

namespace {

// A text of an event-log line is written in quotation marks (those inside it doubled) only where
// it would otherwise not read back: when it holds ";" or begins with a quotation mark. A line of
// files written before, whose texts hold no ";", thus reads as it always did, quotation marks
// and all ("Błąd +CMEE = 10  "Brak karty SIM"").
bool needsQuotes(const QString &text)
{
    // A quotation mark further inside needs no quoting, because the reader looks for one only at
    // the start of a field.
    return text.contains(u';') || text.startsWith(u'"');
}

QString fieldText(const QString &text)
{
    if (!needsQuotes(text))
        return text;
    // Works on a copy, since replace() changes the string in place. The text a;"b" is written as
    // "a;""b""".
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// The texts of a line, each up to the ";" that closes it; lastOpen when the last is closed by none.
struct LineFields
{
    QStringList texts;
    bool lastOpen = false;
};

// The text in quotation marks at from, and where the field ends, when what stands there is a text
// the writer quoted (fieldText()): closed by a quotation mark that the line's end or ";" follows.
std::optional<std::pair<QString, qsizetype>> quotedField(const QString &line, qsizetype from)
{
    // nullopt is no error: the caller then takes the field as plain text up to the next ";", marks
    // included.
    if (from >= line.size() || line[from] != u'"')
        return std::nullopt;
    QString text;
    for (qsizetype at = from + 1; at < line.size();) {
        const qsizetype mark = line.indexOf(u'"', at);
        if (mark < 0)
            return std::nullopt;
        text += QStringView(line).sliced(at, mark - at);
        // A doubled mark must be tested before a closing one, or the field would end at the first
        // mark inside it. In "a;""b""" the marks after ; and after b are pairs, each read as one,
        // and the last one closes, giving a;"b".
        if (mark + 1 < line.size() && line[mark + 1] == u'"') {
            text += u'"';
            at = mark + 2;
            continue;
        }
        const qsizetype end = mark + 1;
        // A text that would not have needed quoting was not quoted by the writer, so its marks
        // belong to it: the field "abc" keeps both.
        if ((end < line.size() && line[end] != u';') || !needsQuotes(text))
            return std::nullopt;
        return std::pair{text, end};
    }
    // Reached when the line ends right after a doubled mark, or holds nothing after the opening
    // one: no closing mark was found.
    return std::nullopt;
}

LineFields lineFields(const QString &line)
{
    LineFields fields;
    qsizetype at = 0;
    while (at < line.size()) {
        qsizetype end = 0;
        // Tried before the plain search, which would split a quoted text at a ";" inside it.
        if (auto quoted = quotedField(line, at)) {
            fields.texts << quoted->first;
            end = quoted->second;
        } else {
            end = line.indexOf(u';', at);
            if (end < 0)
                end = line.size();
            fields.texts << line.mid(at, end - at);
        }
        // No ";" was found before the line's end. "a;b" stops here with b open, while "a;b;"
        // leaves the loop by its condition, with two closed texts.
        if (end == line.size()) {
            // Set only after a text has been added, so a caller that sees it true may take the
            // last text.
            fields.lastOpen = true;
            break;
        }
        at = end + 1;
    }
    return fields;
}

} // namespace

QByteArray eventLogFileText(const QList<EventLogRow> &rows)
{
    QString text;
    for (const EventLogRow &row : rows) {
        // Taken by value, so that replacing characters leaves the caller's rows untouched.
        for (QString t : row.texts) {
            // A control character (a line break above all) cannot be kept in a line of text.
            for (QChar &c : t) {
                // A line break would split the row in two on reading, and a zero byte would make
                // parseEventLogFile() refuse the whole file. Tabs are kept.
                if (c.unicode() < 0x20 && c != u'\t')
                    c = u' ';
            }
            // The last field gets its ";" too; the reader treats a line without it as cut short.
            text += fieldText(t) + u';';
        }
        text += QStringLiteral("\r\n");
    }
    return platform::toWin1250(text);
}

QString eventLogTooLarge(qint64 fileSize)
{
    return QStringLiteral("plik jest za duży na plik loga zdarzeń (%1 B, najwyżej %2 B)")
        .arg(fileSize)
        .arg(maxEventLogFileBytes);
}

std::optional<QList<EventLogRow>> parseEventLogFile(const QByteArray &bytes, QString *error)
{
    // Leaves the reason when the caller wants one; error may be null. It is not touched on
    // success.
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Checked before the bytes are split and converted; a file of exactly the limit is accepted.
    if (bytes.size() > maxEventLogFileBytes)
        return fail(eventLogTooLarge(bytes.size()));
    if (bytes.contains('\0'))
        return fail(QStringLiteral("to nie jest plik tekstowy loga zdarzeń"));
    QList<EventLogRow> rows;
    // Lines end in "\r\n" or "\n". The empty piece after the final line break is skipped below,
    // and skipped lines still count in the numbers the messages give.
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        // Six fields, each closed by ";": no more, no fewer.
        const LineFields fields = lineFields(platform::fromWin1250(line));
        // Text after the last ";" is one more field, left open (a file cut short, or one not
        // written by the viewer); blanks there are no field.
        const bool open = fields.lastOpen && !fields.texts.constLast().trimmed().isEmpty();
        // Blanks after the last ";" are taken off the count: six closed fields and two spaces make
        // seven texts but six fields. In "a;b;c;d;e;f" the count is also six, so the missing ";"
        // is caught only by the check of open further down.
        const qsizetype held = fields.texts.size() - (fields.lastOpen && !open ? 1 : 0);
        // One bad line refuses the whole file; the rows read before it are not returned.
        if (held < EventLogRow::ColumnCount)
            return fail(QStringLiteral("wiersz %1 jest niepełny: ma %2 z 6 pól").arg(i + 1).arg(held));
        if (held > EventLogRow::ColumnCount)
            return fail(QStringLiteral("wiersz %1 ma za dużo pól: %2 zamiast 6").arg(i + 1).arg(held));
        if (open)
            return fail(
                QStringLiteral("wiersz %1 jest niepełny: jego ostatnie pole nie kończy się znakiem „;”")
                    .arg(i + 1));
        EventLogRow row;
        // Copies just the columns, so a blank remainder after the sixth ";" is left behind.
        for (int column = 0; column < EventLogRow::ColumnCount; ++column)
            row[column] = fields.texts[column];
        row[EventLogRow::Description] = withoutLeadingBlanks(row[EventLogRow::Description]);
        rows.append(row);
    }
    // A file of blank lines only gets here as well, and is told apart from one of zero bytes in
    // the message.
    if (rows.isEmpty())
        return fail(bytes.isEmpty() ? QStringLiteral("plik jest pusty")
                                    : QStringLiteral("plik nie zawiera żadnego wpisu loga zdarzeń"));
    return rows;
}

} // namespace gsm
