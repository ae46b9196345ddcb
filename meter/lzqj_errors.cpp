#include "meter/lzqj_errors.h"

#include <algorithm>
#include <iterator>

namespace meter {

namespace {

// One row of a table. The strings are literals, so rows own nothing and pointers to them stay
// valid for the whole run.
struct CodeText
{
    // The search key; the row's position in its table carries no meaning.
    int code;
    // Plain ASCII identifier, converted as Latin-1; nullptr in the progress table, whose names are
    // never asked for.
    const char *name;
    const char16_t *text; // nullptr: no user text
};

const CodeText kErrors[] = {
    {-1, "lePortNoOpen", u"Błąd: Nie można otworzyć wybranego portu szeregowego"},
    {-2, "leModemInitError", u"Błąd: Brak inicjalizacji modemu"},
    {-3, "leNoConnect", u"Błąd: Brak połączenia z licznikiem"},
    {-4, "leIsBusy", u"Błąd: Numer zajęty"},
    {-5, "leIsNoDialTone", u"Błąd: Brak sygnału wybierania"},
    {-6, "leIsNoCarrier", u"Błąd: Brak nośnej"},
    {-7, "leModemConnectingError", u"Błąd: Brak połączenia z drugim modemem"},
    {-9, "leTooManyTries", u"Błąd: dużo prób wysłania polecenia"},
    {-10, "leCommandRejected", u"Błąd: Polecenie odrzucone"},
    {-11, "leDataCRCFailed", u"Błąd: Błąd CRC w odebranych danych"},
    {-12, "leNoResponse", u"Błąd: Brak odpowiedzi na polecenie"},
    {-13, "leWQTNotRespond", u"Błąd: WQT nie zgłasza się"},
    {-14, "leWQTBadPassword", u"Błąd: Odrzucone hasło WQT"},
    {-15, "leNoP0", u"Błąd: Brak przesłania P0"},
    {-17, "leNDANotRespond", u"Błąd: NDa nie zgłasza się"},
    {-18, "leNDABadPassword", u"Błąd: Odrzucone hasło NDa"},
    {-20, "leDisconnect", u"Błąd: Rozłączenie"},
    {-30, "leNoIrda", u"Błąd: Brak Irdy"},
    {-40, "leNoPasswordReq", u"Błąd: Brak żądania hasła"},
    {-41, "lePasswordRejected", u"Błąd: Hasło odrzucone"},
    {-42, "leSPasswordRejected", u"Błąd: Hasło statyczne odrzucone"},
    {-43, "leNoNumber", u"Błąd: Brak numeru"},
    {-44, "leNoProfileData", u"Błąd: Brak danych profilowych"},
    {-45, "leNoMeterOnList", u"Błąd: Brak licznika na liście NDa"},
    {-46, "leNoMeterList", u"Błąd: Brak listy liczników z NDa"},
    {-47, "leNoOnlineFromMeter", u"Błąd: Brak online'a z licznika"},
    {-48, "leNoDataAtNDA", u"Błąd: Brak danych z NDa"},
    {-49, "leNDAActualization", u"Błąd: Aktualizacja danych w NDa"},
    {-51, "leNDATooManyUsers", u"Błąd: Zbyt wielu użytkownikow NDa"},
    {-52, "leNDANoResponseForRCommand", u"Błąd: Brak odpowiedzi na polecenie R"},
    {-53, "leNDACurrentReadBusy", u"Błąd: Odczyt bieżący jest zajęty"},
    {-54, "leNDAStatus3Timeout", u"Błąd: Timeout na STATUS 3"},
    {-55, "leNDANoResponseForBCommand", u"Błąd: Brak odpowiedzi na polecenie B"},
    {-56, "leNDACurrentReadNotInitialized", u"Błąd: Odczyt bieżący nie zainicjalizowany"},
    {-57, "leNoATH", u"Błąd: Brak ATH"},
    {-58, "leNoATA", u"Błąd: Brak ATA"},
    {-59, "leRegisterFrameError", u"Błąd: Błąd rejestracji ramki"},
    {-60, "leFunctionNotAvailable", u"Błąd: Funkcja niedostępna"},
    {-100, "leNoSelectedPort", u"Port szeregowy wybrany w opcjach nie istnieje"},
    {-101, "lePortIsBusy", u"Wybrany port szeregowy jest już otwarty !"},
    {-102, "lePortWatchDogError", u"Błąd WatchDog'a przy otwieraniu portu"},
    {-103, "lePortOpenError", u"Inny błąd przy otwieraniu portu"},
    {-104, "leIdleWatchDog", u"WatchDog w Idle"},
    {-105, "leIdleNAK", u"NAK w IDLE"},
    {-106, "leDebrisOnLine", u"Śmieci na linii"},
    {-107, "leMachineWatchDogError", nullptr},
    {-200, "leSocketError", u"Błąd: Błąd połączenia TCP/IP"},
};
const CodeText kProgress[] = {
    {0, nullptr, u"Zakończenie prawidłowe"},  {1, nullptr, u"Zajętość pętli"},
    {2, nullptr, u"Tryb jałowy modułu ..."},  {3, nullptr, u"Inicjalizacja modułu"},
    {4, nullptr, u"Inicjalizacja modemu"},    {5, nullptr, u"Port szeregowy otwarty"},
    {6, nullptr, u"Wysyłanie polecenia"},     {7, nullptr, u"Połączony z drugim modemem"},
    {8, nullptr, u"Podłączony do WQT"},       {9, nullptr, nullptr},
    {10, nullptr, u"Zakończenie prawidłowe"}, {11, nullptr, u"Podłączony do NDa"},
    {12, nullptr, u"Podłączony przez ETH"},   {13, nullptr, u"Wysyłam rozkaz R"},
    {14, nullptr, u"Wysyłam rozkaz S"},       {15, nullptr, u"Wysyłam rozkaz B"},
    {16, nullptr, u"Rejestrowanie ramek"},    {17, nullptr, u"Podłączony przez Elester"},
    {18, nullptr, u"Inicjalizowanie MBus"},   {19, nullptr, u"Odczyt telegramów MBus"},
};
// The codes are the integer values of TLZQJMode, so a change to the enumerator values must be
// matched here, or modes would show another mode's text. Modes 27, 28 and 30 have a name but no
// user text.
const CodeText kModes[] = {
    {0, "lcmRRW", u"Odczyt/Zapis rejestrowy"},
    {1, "lcmRR", u"Odczyt rejestrowy"},
    {2, "lcmS", u"Serwis"},
    {3, "lcmFR", u"Pełny odczyt bez zamykania okresu"},
    {4, "lcmCFR", u"Pełny odczyt z zamknięciem okresu"},
    {5, "lcmRU1", u"Odczyt 1 tabeli użytkownika (tryb 3) bez zamknięcia okresu obrachunkowego"},
    {6, "lcmRU2", u"Odczyt 2 tabeli użytkownika (tryb 4) bez zamknięcia okresu obrachunkowego"},
    {7, "lcmCRU1", u"Odczyt 1 tabeli użytkownika (tryb 3) z zamknięciem okresu obrachunkowego"},
    {8, "lcmCRU2", u"Odczyt 2 tabeli użytkownika (tryb 4) z zamknięciem okresu obrachunkowego"},
    {9, "lcm05FR", u"Pełny odczyt bez zamykania okresu (tryb 5)"},
    {10, "lcm05CFR", u"Pełny odczyt z zamknięciem okresu (tryb 5)"},
    {11, "lcm24", u"Odczyt dobowy profilu"},
    {12, "lcmTabU1", u"Odczyt 1 tabeli użytkownika (tryb 6) bez zamknięcia okresu obrachunkowego"},
    {13, "lcmTabU2", u"Odczyt 2 tabeli użytkownika (tryb 7) bez zamknięcia okresu obrachunkowego"},
    {14, "lcmTabS", u"Odczyt tabeli serwisowej (tryb 8) bez zamknięcia okresu obrachunkowego"},
    {15, "lcmCTabU1", u"Odczyt 1 tabeli użytkownika (tryb 6) z zamknięciem okresu obrachunkowego"},
    {16, "lcmCTabU2", u"Odczyt 2 tabeli użytkownika (tryb 7) z zamknięciem okresu obrachunkowego"},
    {17, "lcmCTabS", u"Odczyt tabeli serwisowej (tryb 8) z zamknięciem okresu obrachunkowego"},
    {18, "lcmLog", u"Odczyt tabeli loga zdarzeń (tryb 9)"},
    {19, "lcmNDaONL", u"Odczyt online z NDa"},
    {20, "lcmNDaProfile", u"Odczyt profilu z NDa"},
    {21, "lcmNDa24", u"Odczyt dobowy profilu z NDa"},
    {22, "lcmNDaFR", u"Odczyt tabeli danych z NDa"},
    {23, "lcmNDaLZQM", u"Odczyt 100 cykli LZQM"},
    {24, "lcmTabU1OBIS", u"Odczyt 1 tabeli użytkownika (tryb 1) OBIS"},
    {25, "lcmTabU2OBIS", u"Odczyt 2 tabeli użytkownika (tryb 1) OBIS"},
    {26, "lcmTabSOBIS", u"Odczyt tabeli serwisowej (tryb 1) OBIS"},
    {27, "lcmSimpleIEC", nullptr},
    {28, "lcmSynchAll", nullptr},
    {29, "lcmOnlineLGZ", u"Odczyt tabelaryczny danych online z LGZ"},
    {30, "lcmLegalProfile", nullptr},
};

// The array is taken by reference so that its length N is deduced, and a row added to a table is
// searched without any count to update. The scan is linear and the first match wins, so a
// duplicate code further down would never be reached. Gives nullptr for an unknown code, which
// callers must check.
template <std::size_t N> const CodeText *find(const CodeText (&table)[N], int code)
{
    const auto it = std::find_if(std::begin(table), std::end(table),
                                 [code](const CodeText &e) { return e.code == code; });
    return it == std::end(table) ? nullptr : it;
}

QString textOf(const char16_t *text)
{
    // fromUtf16 gets no length and reads up to the terminating zero, which the u"" literals
    // supply.
    return text ? QString::fromUtf16(text) : QStringLiteral("???");
}

QString textOf(const CodeText *e)
{
    return textOf(e ? e->text : nullptr);
}

} // namespace

QString GetMainResultStr(int code)
{
    // The sign picks the table: -4 is looked up among the errors and gives "Błąd: Numer zajęty", 5
    // among the progress states and gives "Port szeregowy otwarty". Zero counts as progress, the
    // normal end.
    return textOf(code < 0 ? find(kErrors, code) : find(kProgress, code));
}

QString errorName(int code)
{
    // Only the error table is searched, so zero and positive codes give an empty string, as do
    // unlisted negative ones.
    const CodeText *e = find(kErrors, code);
    return e ? QString::fromLatin1(e->name) : QString();
}

QString GetModeStr(TLZQJMode mode)
{
    const CodeText *e = find(kModes, int(mode));
    return e && e->text ? QString::fromUtf16(e->text) : QString();
}

QString modeName(TLZQJMode mode)
{
    const CodeText *e = find(kModes, int(mode));
    // Only a missing row needs a check, since the rows of kModes all carry a name; mode 27, which
    // has no text, still gives "lcmSimpleIEC".
    return e ? QString::fromLatin1(e->name) : QString();
}

} // namespace meter
