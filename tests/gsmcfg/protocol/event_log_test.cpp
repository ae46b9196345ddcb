// The event log: entries turned into texts, their colours and the event-log files.
#include "tests/gsmcfg/support/log_entries.h"

#include "gsmcfg/protocol/event_log.h"
#include "platform/win1250.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace gsm;

namespace {

EventLogRow row(const char *id, const char *time, const char *event, const char *description,
                const char *type, const char *code)
{
    EventLogRow r;
    int i = 0;
    for (const char *t : {id, time, event, description, type, code})
        r[i++] = QString::fromUtf8(t);
    return r;
}

} // namespace

TEST(GsmEventLog, TextsOfEveryKindOfEntry)
{
    using S = EventSeverity;
    struct Case
    {
        TGSMLogEntry e;
        const char *event;
        const char *description;
        S severity;
    };
    const Case cases[] = {
        {entry(1, 0, 0, "READY"), "Poprawne logowanie GSM", "PIN (READY)", S::Normal},
        {entry(2, 0, 1, "internet"), "Poprawne logowanie GPRS - sieć 2G", "APN (internet)", S::Normal},
        {entry(2, 0, 2, "internet"), "Poprawne logowanie GPRS", "APN (internet)", S::Normal},
        {entry(3, 0, 4, "600100200"), "Wysłanie danych SMS (na żądanie)",
         "Nr tel. 600100200 poz. książki telefonicznej 4", S::Normal},
        {entry(3, 0, 255, "600100200"), "Wysłanie danych SMS (na żądanie)", "Nr tel. 600100200", S::Normal},
        {entry(4, 0, 0, "600100200"), "Wysłanie danych SMS (z harmonogramu)",
         "Nr tel. 600100200 (brak uprawnień)", S::Warning},
        {entry(5, 0, 2, "600 1"), "Odebranie SMS sterującego wyłącznikiem latch",
         "Nr tel. i żądany stan wyłącznika 600 1 poz. książki telefonicznej 2", S::Normal},
        {entry(6, 0, 0x50, "600100200"), "Odesłanie wyniku sterowania wyłącznikiem latch",
         "Nr tel. 600100200 Wynik: P - sterowanie nieudane - licznik znajduje się w trybie przedpłatowym",
         S::Normal},
        {entry(6, 0, '1', "6"), "Odesłanie wyniku sterowania wyłącznikiem latch",
         "Nr tel. 6 Wynik: 1 - sterowanie udane - stan latch: zwarty", S::Normal},
        {entry(6, 0, 0x0130, "6"), "Odesłanie wyniku sterowania wyłącznikiem latch",
         "Nr tel. 6 Wynik: 0 - sterowanie udane - stan latch: rozwarty", S::Normal},
        {entry(7, 0, 0, "600"), "Odebranie SMS doładowania energii", "Nr tel. 600", S::Normal},
        {entry(8, 0, 'O', "1234-5678"), "Odesłanie wyniku doładowania energii",
         "Kod doładowania: 1234-5678 Wynik: O - kod przyjęty", S::Normal},
        {entry(8, 0, 'X', "1"), "Odesłanie wyniku doładowania energii", "Kod doładowania: 1 Wynik: X",
         S::Normal},
        {entry(9, 0, 11, "10.0.0.1"), "Funkcja kontroli sieci", "Adres podstawowy 10.0.0.1 nie odpowiada",
         S::Warning},
        {entry(9, 0, 2, "10.0.0.2"), "Funkcja kontroli sieci", "Adres rezerwowy 10.0.0.2 odpowiada",
         S::Normal},
        {entry(9, 0, 7, "10.0.0.1"), "Funkcja kontroli sieci", "7", S::Normal},
        {entry(10, 0, 12, "pool"), "Synchronizacja z NTP",
         "Nieudana synchronizacja o zadanej godzinie, serwer NTP pool", S::Warning},
        {entry(10, 0, 1, "pool"), "Synchronizacja z NTP",
         "Synchronizacja prawidłowa po restarcie, serwer NTP pool", S::Normal},
        {entry(11, 0, 2, "x"), "Ustawianie daty i czasu w liczniku", "Nie udało się ustawić (x)", S::Warning},
        {entry(11, 0, 1, "21-03-05"), "Ustawianie daty i czasu w liczniku", "Ustawione na 21-03-05",
         S::Normal},
        {entry(12, 0, 11, "a"), "Wysyłanie danych na serwer NUR", "Adres podstawowy a - błąd operacji",
         S::Warning},
        {entry(12, 0, 2, "b"), "Wysyłanie danych na serwer NUR", "Prawidłowe dla adresu rezerwowego b",
         S::Normal},
        {entry(20, 0, 0, "1.2.3.4"), "Połączenie TCP/IP na porcie danych",
         "Adres IP 1.2.3.4 (brak uprawnień)", S::Warning},
        {entry(21, 0, 3, "1.2.3.4"), "Połączenie TCP/IP na porcie konfiguracji",
         "Adres IP 1.2.3.4 poz. książki adresów 3", S::Normal},
        {entry(22, 0, 1, "1.2.3.4"), "Rozłączenie TCP/IP na porcie danych",
         "Adres IP 1.2.3.4 poz. książki adresów 1", S::Normal},
        {entry(23, 0, 255, "1.2.3.4"), "Rozłączenie TCP/IP na porcie konfiguracji", "Adres IP 1.2.3.4",
         S::Normal},
        {entry(30, 0, 0, "10.1.1.1"), "Uzyskano adres IP w APN", "Adres IP 10.1.1.1", S::Normal},
        {entry(40, 2, 4), "Restart modułu", "Po konfiguracji", S::Normal},
        {entry(40, 2, 5), "Restart modułu", "Po braku odpowiedzi PING", S::Error},
        {entry(40, 1, 5), "Restart modułu", "", S::Error},
        {entry(40, 2, 10, "E7"), "Restart modułu", "Po błędzie (E7)", S::Warning},
        {entry(40, 2, 99), "Restart modułu", "", S::Normal},
        {entry(100, 60, 0, "-101"), "Wystąpił błąd", "Słaby sygnał GSM (-101)", S::Error},
        {entry(100, 5, 7, "t"), "Wystąpił błąd", "Typ=5 Kod=7 Tekst=t", S::Error},
        {entry(101, 1, 10, "1234"), "Błąd logowania GSM", "Błąd +CMEE = 10  \"Brak karty SIM\" PIN (1234)",
         S::Error},
        {entry(101, 10, 3), "Błąd logowania GSM", "Błąd inicjalizacji modemu = 3  PIN ()", S::Error},
        {entry(101, 11, 2, "0000"), "Błąd logowania GSM",
         "Błąd logowania do sieci GSM (wymagany kod PUK) PIN (0000)", S::Error},
        // no description starts with a blank, also where its lead text is empty
        {entry(101, 5, 3, "x"), "Błąd logowania GSM", "PIN (x)", S::Error},
        {entry(102, 1, 1551, "apn"), "Błąd logowania GPRS",
         "Błąd +CMEE = 1551  \"Niepoprawny APN\" APN (apn)", S::Error},
        {entry(102, 1, 99, "apn"), "Błąd logowania GPRS", "Błąd +CMEE = 99  APN (apn)", S::Error},
        {entry(102, 2, 133, "apn"), "Błąd logowania GPRS", "APN (apn)", S::Error},
        {entry(200, 61, 0, "12345"), "Informacja", "Numer licznika:  12345", S::Normal},
        {entry(200, 1, 0, "x"), "Informacja", "x", S::Normal},
        {entry(77, 0, 0, "  abc\0"), "Nieznany ID loga 77", "abc", S::Normal},
    };
    for (const Case &c : cases) {
        const EventLogRow r = eventLogRow(c.e);
        EXPECT_EQ(r[EventLogRow::Event], QString::fromUtf8(c.event))
            << int(c.e.EventId) << " " << c.e.EventCode;
        EXPECT_EQ(r[EventLogRow::Description], QString::fromUtf8(c.description))
            << int(c.e.EventId) << " " << c.e.EventCode;
        EXPECT_EQ(r[EventLogRow::Id], QString::number(c.e.EventId));
        EXPECT_EQ(r[EventLogRow::Type], QString::number(c.e.EventType));
        EXPECT_EQ(r[EventLogRow::Code], QString::number(c.e.EventCode));
        EXPECT_EQ(eventSeverity(r[EventLogRow::Id], r[EventLogRow::Code]), c.severity)
            << int(c.e.EventId) << " " << c.e.EventCode;
    }
    EXPECT_EQ(eventSeverity(QStringLiteral("x"), QStringLiteral("5")), EventSeverity::Normal);
    EXPECT_EQ(eventSeverity(QStringLiteral("40"), QString()), EventSeverity::Normal);
}

TEST(GsmEventLog, TimeStampsAndParameterTexts)
{
    TGSMLogEntry e = entry(1, 0, 0);
    EXPECT_EQ(eventTimeText(e), QStringLiteral("05-03-2021 14:07:33"));
    e.Time = {0, 0, 0, 31, 12, 99};
    EXPECT_EQ(eventTimeText(e), QStringLiteral("31-12-2099 00:00:00"));
    // a stamp that is no date and time keeps its numbers
    e.Time = {33, 7, 14, 5, 0, 21};
    EXPECT_EQ(eventTimeText(e), QStringLiteral("05-00-2021 14:07:33"));
    e.Time = {60, 7, 25, 30, 2, 24};
    EXPECT_EQ(eventTimeText(e), QStringLiteral("30-02-2024 25:07:60"));

    EXPECT_EQ(eventParameterText(QByteArray("\0\0 ab c \0\0", 11)), QStringLiteral("ab c"));
    EXPECT_EQ(eventParameterText(QByteArray("ab\0cd", 5)), QStringLiteral("ab"));
    EXPECT_EQ(eventParameterText(QByteArray(31, 'z')), QString(31, u'z'));
    EXPECT_EQ(eventParameterText(QByteArray("\xB3\xF3\xBF", 3)), QStringLiteral("łóż"));
}

TEST(GsmEventLog, FileLinesAndTheirReading)
{
    const EventLogRow restart = eventLogRow(entry(40, 2, 4));
    EXPECT_EQ(eventLogFileText({restart}),
              platform::toWin1250(
                  QStringLiteral("40;05-03-2021 14:07:33;Restart modułu;Po konfiguracji;2;4;\r\n")));

    struct Case
    {
        QByteArray text;
        QList<EventLogRow> rows;
    };
    const Case cases[] = {
        {"1;a;b;c;2;3;\r\n", {row("1", "a", "b", "c", "2", "3")}},
        {"1;a;b;c;2;3;", {row("1", "a", "b", "c", "2", "3")}},
        {"1;a;b;c;2;3;\n4;d;e;f;5;6;\n",
         {row("1", "a", "b", "c", "2", "3"), row("4", "d", "e", "f", "5", "6")}},
        {"1;a;b;c;2;3; \r\n", {row("1", "a", "b", "c", "2", "3")}},
        {";;;;;;\r\n", {row("", "", "", "", "", "")}},
        // A text in quotation marks as the writer quotes it (one holding ";" or beginning with a
        // quotation mark), the last one of a line too; any other is read as it stands.
        {"1;a;b;\"c;d\";2;3;\r\n", {row("1", "a", "b", "c;d", "2", "3")}},
        {"1;a;b;\"\"\"x\"\";y\";2;3;\r\n", {row("1", "a", "b", "\"x\";y", "2", "3")}},
        {"1;a;b;\"\"\"x\";2;\"3;\";\r\n", {row("1", "a", "b", "\"x", "2", "3;")}},
        {"1;a;b;\"c\";2;3;\r\n", {row("1", "a", "b", "\"c\"", "2", "3")}},
        {"1;a;b;\"c;2;3;\r\n", {row("1", "a", "b", "\"c", "2", "3")}},
        {"1;a;b;\"c\"d;2;3;\r\n", {row("1", "a", "b", "\"c\"d", "2", "3")}},
        {"101;a;b;Blad +CMEE = 10  \"Brak karty SIM\" PIN (1);1;10;\r\n",
         {row("101", "a", "b", "Blad +CMEE = 10  \"Brak karty SIM\" PIN (1)", "1", "10")}},
        {"\r\n1;a;b;c;2;3;\r\n\r\n", {row("1", "a", "b", "c", "2", "3")}},
        {"1;a;\xB3\xF3\xBF;c;2;3;\r\n", {row("1", "a", "łóż", "c", "2", "3")}},
        // files of earlier versions, whose descriptions could start with a blank
        {"102;a;b; APN (apn);2;133;\r\n", {row("102", "a", "b", "APN (apn)", "2", "133")}},
    };
    for (const Case &c : cases) {
        QString why;
        const auto rows = parseEventLogFile(c.text, &why);
        ASSERT_TRUE(rows) << c.text.constData() << ": " << why.toStdString();
        EXPECT_EQ(*rows, c.rows) << c.text.constData();
    }

    struct Bad
    {
        QByteArray text;
        const char *why;
    };
    const Bad bad[] = {
        // The fields a line holds, the last one too when no ";" closes it.
        {"a;b;c", "wiersz 1 jest niepełny: ma 3 z 6 pól"},
        {"hello;world\r\n", "wiersz 1 jest niepełny: ma 2 z 6 pól"},
        {"a;b;c;\r\n", "wiersz 1 jest niepełny: ma 3 z 6 pól"},
        {"zwykły tekst\r\n", "wiersz 1 jest niepełny: ma 1 z 6 pól"},
        {"1;a;b;c;2;3;\r\n1;a;b;c;2;", "wiersz 2 jest niepełny: ma 5 z 6 pól"},
        // More fields than six: no row of the viewer, whatever would be taken for its description.
        {"1;05-03-2021 14:07:00;Poprawne;X;Y;2;0;7;\r\n", "wiersz 1 ma za dużo pól: 8 zamiast 6"},
        {"1;a;b;c;2;3;\r\n1;a;b;c;d;2;3;\r\n", "wiersz 2 ma za dużo pól: 7 zamiast 6"},
        {"1;a;b;c;2;3;reszta\r\n", "wiersz 1 ma za dużo pól: 7 zamiast 6"},
        {"1;a;b;c;2;3;;\r\n", "wiersz 1 ma za dużo pól: 7 zamiast 6"},
        {"1;a;b;\"c\";d;2;3;\r\n", "wiersz 1 ma za dużo pól: 7 zamiast 6"},
        {"1;a;b;\"c;d\"e;2;3;\r\n", "wiersz 1 ma za dużo pól: 7 zamiast 6"},
        // Six fields, the last left open: the file may have been cut inside it.
        {"1;a;b;c;2;3;\r\n1;a;b;c;2;3",
         "wiersz 2 jest niepełny: jego ostatnie pole nie kończy się znakiem „;”"},
        {QByteArray("1;a;b;c;2;3;\0\r\n", 15), "to nie jest plik tekstowy loga zdarzeń"},
        {QByteArray(maxEventLogFileBytes + 1, ';'), "plik jest za duży na plik loga zdarzeń (8388609 B"},
        {"", "plik jest pusty"},
        {"\r\n \r\n", "plik nie zawiera żadnego wpisu loga zdarzeń"},
    };
    for (const Bad &b : bad) {
        QString why;
        EXPECT_FALSE(parseEventLogFile(b.text, &why)) << b.why;
        EXPECT_TRUE(why.startsWith(QString::fromUtf8(b.why))) << why.toStdString();
    }

    // Whatever the module wrote comes back as it was shown; a line break or another control
    // character inside a text cannot be kept in a text file and becomes a blank.
    QList<EventLogRow> rows;
    for (const TGSMLogEntry &e :
         {entry(9, 0, 11, "10.0.0.1"), entry(101, 1, 10, "a;b"), entry(200, 62, 0, "x\r\ny"),
          entry(77, 1, 2,
                "a\x01\x1b"
                "b"),
          entry(77, 1, 2, "\"x\";y;"), entry(77, 1, 2, "\"q\""), entry(1, 0, 0, ";")})
        rows.append(eventLogRow(e));
    const QByteArray text = eventLogFileText(rows);
    EXPECT_FALSE(std::any_of(text.begin(), text.end(),
                             [](char c) { return c > 0 && c < 0x20 && c != '\r' && c != '\n'; }));
    const auto back = parseEventLogFile(text);
    ASSERT_TRUE(back);
    rows[2][EventLogRow::Description] = QStringLiteral("Informacje sieciowe:  x  y");
    rows[3][EventLogRow::Description] = QStringLiteral("a  b");
    EXPECT_EQ(*back, rows);
}
