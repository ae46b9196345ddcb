/*
 * Looks up interface texts by number in Polish or English. The constant entries are copied once
 * into two arrays of strings, one per language, and lookups read the array of the current
 * language. Callers can replace a text at run time, which changes only the arrays, and restoreText
 * brings the built-in wording back from the constant entries. The language and the arrays are
 * shared by the whole program and nothing here locks them, so changes must not overlap with other
 * calls. Returned strings are copies: after a change of language or text, captions already handed
 * out must be fetched again.
 */
#include "text_table.h"

#include <array>

namespace kxcfg {

namespace {

// One built-in text in both languages. The pointers refer to string literals, which live as long
// as the program, so nothing here is owned or freed.
struct Entry
{
    // The number itself is the key, not the position in the list: after 144 the next entry is 150,
    // so text 150 stands at index 144. It is used unchecked as an array index when the tables are
    // filled, so a new entry must lie within 0..kLastText.
    short number;
    const char *polish;
    const char *english;
};

// Texts 145..149 and 267..300 are empty in both languages.
const Entry kEntries[] = {
    {1, "Interfejs:", "Interface:"},
    {2, "OPTO/USB", "OPTO/USB"},
    {3, "Modem", "Modem"},
    {4, "GPRS", "GPRS"},
    {5, "Tryb pracy:", "Work mode:"},
    {6, "Konfiguracja", "Configuration"},
    {7, "Diagnostyka", "Diagnostics"},
    {8, "Restart", "Restart"},
    {9, "Port szeregowy", "Serial port"},
    {10, "Odśwież", "Refresh"},
    {11, "Wybieranie", "Dialling"},
    {12, "Tonowe", "Tone"},
    {13, "Impulsowe", "Pulse"},
    {14, "Hasło dostępu", "Access password"},
    {15, "InitString", "InitString"},
    {16, "Nr telefonu", "Phone number"},
    {17, "Zakończ", "Stop"},
    {18, "Rozpocznij", "Start"},
    {19, "Adres IP", "IP address"},
    {20, "Port TCP", "TCP port"},
    {21, "Konfiguracja urządzenia", "Device configuration"},
    {22, "Tryb pracy", "Work mode"},
    {23, "GPRS - praca ciągła", "GPRS - continuous"},
    {24, "GPRS + CSD (MUX)", "GPRS + CSD (MUX)"},
    {25, "GPRS + CSD (MUX) w oknie", "GPRS + CSD (MUX) in window"},
    {26, "CSD - praca ciągła", "CSD - continuous"},
    {27, "Konfiguracja GSM/GPRS", "GSM/GPRS configuration"},
    {28, "Parametry SIM:", "SIM parameters:"},
    {29, "PIN:", "PIN:"},
    {30, "Parametry APN:", "APN parameters:"},
    {31, "APN:", "APN:"},
    {32, "Użytkownik:", "User:"},
    {33, "Hasło:", "Password:"},
    {34, "Okno czasowe CSD:", "CSD time window:"},
    {35, "Godzina rozpoczęcia:", "Start hour:"},
    {36, "Minuta rozpoczęcia:", "Start minute:"},
    {37, "Godzina zakończenia:", "End hour:"},
    {38, "Minuta zakończenia:", "End minute:"},
    {39, "Kontrola sieci:", "Network control:"},
    {40, "Aktywacja funkcji kontroli sieci:", "Enable network control:"},
    {41, "IP dla PING:", "IP for PING:"},
    {42, "Aktywacja rezerwowego IP:", "Enable reserve IP:"},
    {43, "IP rezerwowy:", "Reserve IP:"},
    {44, "Interwał kontroli [s]:", "Control interval [s]:"},
    {45, "Przedawnienie PING [ms]:", "PING timeout [ms]:"},
    {46, "Ilość prób PING:", "PING tries:"},
    {47, "Logowanie GPRS:", "GPRS login:"},
    {48, "Czas ponowienia [ms]:", "Retry time [ms]:"},
    {49, "Ilość prób ponowień:", "Retry count:"},
    {50, "Funkcje związane z czasem", "Time functions"},
    {51, "Pobieranie czasu:", "Time download:"},
    {52, "Synchronizacja czasu z serwera:", "Time synchronisation from server:"},
    {53, "IP serwera:", "Server IP:"},
    {54, "Port TCP serwera:", "Server TCP port:"},
    {55, "Interwał pobierania [godz.]", "Download interval [h]"},
    {56, "Ustaw datę i czas na:", "Set date and time to:"},
    {57, "Impulsy synch:", "Synch pulses:"},
    {58, "Aktywność impulsów synchronizacji:", "Synchronisation pulses active:"},
    {59, "Czas trwania impulsu [ms]:", "Pulse length [ms]:"},
    {60, "Polaryzacja impulsu:", "Pulse polarity:"},
    {61, "negatywny", "negative"},
    {62, "pozytywny", "positive"},
    {63, "Tryb pracy:", "Work mode:"},
    {64, "raz na dobę", "once a day"},
    {65, "w interwałach", "in intervals"},
    {66, "Godzina impulsu:", "Pulse hour:"},
    {67, "Interwał powtarzania [m]:", "Repeat interval [m]:"},
    {68, "Pobieranie czasu z:", "Take time from:"},
    {69, "serwera HTTP", "HTTP server"},
    {70, "serwera NTP", "NTP server"},
    {71, "licznika", "meter"},
    {72, "Pobieranie czasu z serwera:", "Time download from server:"},
    {73, "IP serwera:", "Server IP:"},
    {74, "Port TCP serwera:", "Server TCP port:"},
    {75, "Interwał pobierania [godz.]", "Download interval [h]"},
    {76, "Ustawianie czasu w liczniku:", "Setting the meter clock:"},
    {77, "Ustawiaj czas w liczniku:", "Set the meter clock:"},
    {78, "Godzina ustawiania:", "Setting hour:"},
    {79, "Port\r\nTCP", "TCP\r\nPort"},
    {80, "Prędkość\r\n[Baud]", "Speed\r\n[Baud]"},
    {81, "Format\r\nramki", "Frame\r\nformat"},
    {82, "Rozmiar\r\npakietu [B]", "Packet\r\nsize [B]"},
    {83, "Przedawnienie\r\npakietyzacji [ms]", "Packet\r\ntimeout [ms]"},
    {84, "Włączony", "Enabled"},
    {85, "Aktywny w CSD", "Active in CSD"},
    {86, "KONFIGURACJA", "CONFIGURATION"},
    {87, "Konfiguracja portów", "Port configuration"},
    {88, "Użytkowe", "User settings"},
    {89, "Autoryzacja:", "Authorisation:"},
    {90, "Autoryzacja konfiguracji zdalnej:", "Remote configuration authorisation:"},
    {91, "Hasło:", "Password:"},
    {92, "Restart:", "Restart:"},
    {93, "Wykonuj codzienny restart modułu:", "Daily module restart:"},
    {94, "Godzina wykonywania restartu:", "Restart hour:"},
    {95, "Minuta wykonywania restartu:", "Restart minute:"},
    {96, "Informacje o urządzeniu:", "Device information:"},
    {97, "Programuj", "Programm"},
    {98, "Wczytaj konfigurację", "Load configuration"},
    {99, "Zapisz konfigurację", "Save configuration"},
    {100, "Proszę wybrać port szeregowy", "Please choose a serial port"},
    {101, "Błąd otwarcia portu", "Port open error"},
    {102, "ZRESTARTUJ URZĄDZENIE !!!", "RESTART THE DEVICE !!!"},
    {103, "Zbyt dużo błędnych ramek. Proszę sprawdzić poprawność podłączenia do ROr-u",
     "Too many bad frames. Please check the connection to the ROr-u"},
    {104, "Niepoprawne hasło dostępu do urządzenia. Przerywam łączność.",
     "Wrong device access password. Connection aborted."},
    {105, "To nie jest moduł KX. Przerywam konfigurację.", "This is not a KX module. Configuration aborted."},
    {106, "Programowanie zakończono poprawnie.", "Device programmed correctly."},
    {107, "Urządzenie zrestartowane poprawnie.", "Device restarted correctly."},
    {108, "Numery portów TCP dla interfejsów nie mogą być takie same.",
     "TCP port numbers of the interfaces must not be the same."},
    {109, "Numery portów TCP dla interfejsu i konfiguracji nie mogą być takie same.",
     "TCP port numbers of an interface and of the configuration must not be the same."},
    {110, "Zbyt wiele prób wysłania polecenia.", "Too many attempts to send the command."},
    {111, "Wersja firmware", "Firmware version"},
    {112, "Urządzenie", "Device"},
    {113, "Wy. imp.", "Pulse out."},
    {114, "Interfejs do YUT", "YUT interface"},
    {115, "Pamięć RAM", "RAM"},
    {116, "Data kompilacji", "Build date"},
    {117, "Czas kompilacji", "Build time"},
    {118, "Czas odczytany", "Time read"},
    {119, "Błąd inicjalizacji modemu.", "Modem initialisation error."},
    {120, "Otrzymano sygnał zajętości.", "Busy signal received."},
    {121, "Brak sygnału wybierania.", "No dial tone."},
    {122, "Brak nośnej.", "No carrier."},
    {123, "Brak połączenia ze zdalnym modemem.", "No connection with the remote modem."},
    {124, "Połączono pomyślnie z licznikiem", "Connected successfully to meter"},
    {125, "nr", "no."},
    {126, "Nie udało się zestawić połączenia z licznikiem.", "Could not connect to the meter."},
    {127, "Odebrano bajtów", "Bytes received"},
    {128, "z", "from"},
    {129, "czas", "time"},
    {130, "* WYSTĄPIŁ BŁĄD POŁACZENIA Z PODANYM HOSTEM *", "* CONNECTION ERROR WITH GIVEN HOST          *"},
    {131, "Brak połączenia TCP z modułem", "No TCP connection with the module"},
    {132, "Nastąpiło rozłączenie z modułem", "The module disconnected"},
    {133, "Monitoruj poziom sygnału", "Monitor signal level"},
    {134, "Zakończ monitorowanie", "Stop monitoring"},
    {135, "Sprawdź podłączenie licznika", "Check meter connection"},
    {136, "Sprawdź stacje bazowe", "Check base stations"},
    {137, "Numer licznika:", "Meter number:"},
    {138, "nieaktywne", "inactive"},
    {139, "aktywne", "active"},
    {140, "serwer HTTP", "serwer HTTP"},
    {141, "serwer NTP", "serwer NTP"},
    {142, "Port TCP", "TCP port"},
    {143, "aktywny w CSD", "active in CSD"},
    {144, "nieaktywny w CSD", "inactive in CSD"},
    {150, "RAPORT Z KONFIGURACJI URZĄDZENIA", "DEVICE CONFIGURATION REPORT"},
    {151, "Wykonano dnia:", "Made on:"},
    {152, "Typ urządzenia:", "Device type:"},
    {153, "Data i czas kompilacji:", "Build date and time:"},
    {154, "Numer urządzenia:", "Device number:"},
    {155, "Ustawienia SIM/APN:", "SIM/APN settings:"},
    {156, "PIN karty SIM:", "SIM card PIN:"},
    {157, "Nazwa APN:", "APN name:"},
    {158, "Użytkownik APN:", "APN user:"},
    {159, "Hasło APN:", "APN password:"},
    {160, "Okno CSD:", "CSD window:"},
    {161, "Czas rozpoczęcia:", "Start time:"},
    {162, "Czas zakończenia:", "End time:"},
    {163, "Źródło czasu:", "Time source:"},
    {164, "Ustawianie czasu:", "Time setting:"},
    {165, "Zaprogramowany czas:", "Programmed time:"},
    {166, "Impulsy synchronizacji:", "Synchronisation pulses:"},
    {167, "Porty komunikacyjne:", "Communication ports:"},
    {168, "Rozmiar pakietu [B]:", "Packet size [B]:"},
    {169, "Przedawnienie pakietu [ms]:", "Packet timeout [ms]:"},
    {170, "Port konfiguracyjny:", "Configuration port:"},
    {171, "Autoryzacja zdalna:", "Remote authorisation:"},
    {172, "Codzienny restart:", "Daily restart:"},
    {173, "Czas wykonania:", "Execution time:"},
    {174, "Twórz raport z programowania:", "Create programming report:"},
    {175, "Podaj numer urządzenia:", "Enter the device number:"},
    {176, "Wprowadź numer:", "Enter number:"},
    {177, "Ustawianie czasu w liczniku:", "Setting the meter clock:"},
    {178, "Ustawianie czasu:", "Time setting:"},
    {179, "licznik", "meter"},
    {180, "Interfejs:", "Interface:"},
    {181, "Numer seryjny:", "Serial number:"},
    {182, "Programuj numer seryjny:", "Program serial number:"},
    {183, "Nie wprowadzono numeru seryjnego.", "No serial number entered."},
    {184, "IMEI modemu:", "Modem IMEI:"},
    {185, "Harmonogram", "Scheduler"},
    {186, "Aktywność harmonogramu", "Scheduler activity"},
    {187, "Dni miesiąca:", "Days of month:"},
    {188, "Dni tygodnia:", "Days of week:"},
    {189, "Poniedziałek", "Monday"},
    {190, "Wtorek", "Tuesday"},
    {191, "Środa", "Wednesday"},
    {192, "Czwartek", "Thursday"},
    {193, "Piątek", "Friday"},
    {194, "Sobota", "Saturday"},
    {195, "Niedziela", "Sunday"},
    {196, "Interwał powtarzania [m]:", "Repeat interval [m]:"},
    {197, "Aktualizacja", "Update"},
    {198, "Konfiguracja aktywna", "Configuration active"},
    {199, "Nr licznika", "Meter no."},
    {200, "Interfejs", "Interface"},
    {201, "Wzorzec odczytu", "Reading template"},
    {202, "Nazwa pliku", "File name"},
    {203, "Dołączaj datę do nazwy pliku", "Add date to file name"},
    {204, "Kompresuj plik", "Compress file"},
    {205, "Adres", "Address"},
    {206, "Port", "Port"},
    {207, "Katalog", "Directory"},
    {208, "Użytkownik", "User"},
    {209, "Hasło", "Password"},
    {210, "Wzorce odczytów", "Reading templates"},
    {211, "Wybierz wzorzec odczytu", "Choose a reading template"},
    {212, "Typ licznika:", "Meter type:"},
    {213, "Typ odczytu:", "Reading type:"},
    {214, "Wzorzec:", "Template:"},
    {215, "Doczytywanie profilu", "Profile read-back"},
    {216, "Ilość dni profilu wstecz:", "Profile days back:"},
    {217, "Zatwierdź", "Confirm"},
    {218, "Anuluj", "Cancel"},
    {219, "Codzienny restart 2:", "Daily restart 2:"},
    {220, "Czas wykonania 2:", "Execution time 2:"},
    {221, "Adres FTP", "FTP address"},
    {222, "Port FTP", "FTP port"},
    {223, "Katalog FTP", "FTP directory"},
    {224, "Użytkownik FTP", "FTP user"},
    {225, "Hasło FTP", "FTP password"},
    {226, "Konfiguracja", "Configuration"},
    {227, "Aktywna", "Active"},
    {228, "Nieaktywna", "Inactive"},
    {229, "Tak", "Yes"},
    {230, "Nie", "No"},
    {231, "dni", "days"},
    {232, "nie programowano", "not programmed"},
    {233, "Dozwolony restart z numeru (CLIP)", "Restart allowed from number (CLIP)"},
    {234, "Zezwalaj na restart z numeru:", "Allow restart from number:"},
    {235, "Prefiks lokalny:", "Local prefix:"},
    {236, "Codzienny restart 1/2:", "Daily restart 1/2:"},
    {237, "Czas wykonania 1/2:", "Execution time 1/2:"},
    {238, "Dozwolone numery:", "Allowed numbers:"},
    {239, "Odczyt testowy licznika w protokole IEC 62056-21", "Meter test readout in IEC 62056-21 protocol"},
    {240, "Producent licznika", "Meter producer"},
    {241, "Numer licznika", "Meter number"},
    {242, "Status: Rozpoczynanie połączenia ...", "Status: Starting connection ..."},
    {243, "Status: Połączono z licznikiem", "Status: Connected to meter"},
    {244, "Rozłączenie ...", "Disconnecting ..."},
    {245, "-1 Błąd portu ...", "-1 Port error ..."},
    {246, "-3 Brak połączenia z licznikiem ...", "-3 No connection with the meter ..."},
    {247, "-7 Brak połączenia z modułem ...", "-7 No connection with the module ..."},
    {248, "-9 Zbyt wiele prób ...", "-9 Too many tries ..."},
    {249, "-10 Polecenie odrzucone ...", "-10 Command refused ..."},
    {250, "-11 Błąd CRC ...", "-11 CRC error ..."},
    {251, "-102 Błąd portu ...", "-102 Port error ..."},
    {252, "-103 Błąd portu ...", "-103 Port error ..."},
    {253, "-104 Błąd stanu Idle ...", "-104 Idle state error ..."},
    {254, "-106 Śmieci na linii ...", "-106 Garbage on the line ..."},
    {255, "-107 Błąd maszyny stanu ...", "-107 State machine error ..."},
    {256, "Status: Zakończono odczyt danych", "Status: Data readout finished"},
    {257, "Suma kontrolna: ZGODNA", "Checksum: CORRECT"},
    {258, "Suma kontrolna: NIEZGODNA", "Checksum: INCORRECT"},
    {259, "Status: Połączono z modułem ...", "Status: Connected to module ..."},
    {260, "Status: Rozpoczynam odczyt licznika", "Status: Starting meter readout"},
    {261, "FW modemu:", "Modem FW:"},
    {262, "Odczyt testowy", "Test readout"},
    {263, "Firmware H350", "Firmware H350"},
    {264, "Brak odpowiedzi z modułu", "No answer from the module"},
    {265, "Błąd. Brak dostępu do portu.", "Error. No access to the port."},
    {266, "Brak interfejsu", "No interface"},
};

// The working copy of the texts, which may be changed while the program runs. The entries it was
// filled from stay constant, and that is what makes restoring a single text possible.
struct Tables
{
    // One slot more than the highest number lets a text number serve directly as the index, with
    // no subtraction. Both arrays must keep the same size, since one range check covers them both.
    std::array<QString, kLastText + 1> polish;
    std::array<QString, kLastText + 1> english;

    // The strings start out empty, so a number without an entry, such as 145, reads as an empty
    // text. If a number were listed twice, the later entry would win.
    Tables()
    {
        for (const Entry &e : kEntries)
            fill(e);
    }
    // Writes both languages of one entry, replacing whatever the slots held. The constructor and
    // restoreText share it, so a restored text is converted exactly as it was at the first fill.
    void fill(const Entry &e)
    {
        // The Polish letters take two bytes each in UTF-8, so the source must be stored and
        // compiled as UTF-8. A Latin-1 conversion would turn the one letter "ł" into two wrong
        // characters.
        polish[e.number] = QString::fromUtf8(e.polish);
        english[e.number] = QString::fromUtf8(e.english);
    }
};

// Filled on first use, before any window asks for a caption.
Tables &tables()
{
    // A local static is built at the first call, so even a global object elsewhere that asks for a
    // text during its own start-up gets filled tables. It is built once, so a later call cannot
    // refill the arrays and undo a replaced text.
    static Tables t;
    return t;
}

// Polish applies until setLanguage is called. The value chooses an array at each lookup and is not
// stored with the texts, so switching languages needs no reloading.
quint8 g_language = LangPolish;

// Guards the array accesses of the lookup, replace and restore functions, as std::array's
// operator[] does not check its index. It says only that a slot exists: 145 can pass and still
// have an empty text.
bool inRange(int n)
{
    return n >= kFirstText && n <= kLastText;
}

} // namespace

// Gives back the value last set, even when it is neither of the two languages that GetText knows.
quint8 currentLanguage()
{
    return g_language;
}

// Stores the value without checking it; GetText tests it at each lookup. Replaced texts survive
// the switch, because they were written to both arrays.
void setLanguage(quint8 language)
{
    g_language = language;
}

// The result goes into the caller's string, and what happens to that string depends on the
// failure: an unknown language leaves it as it was, while a number out of range empties it. A
// caller that reuses one string for several lookups must allow for both.
void GetText(int n, QString &s)
{
    // This test comes before the range test, so with an unknown language even a number out of
    // range leaves the string untouched. It also means that below, anything not Polish must be
    // English.
    if (g_language != LangPolish && g_language != LangEnglish)
        return;
    if (!inRange(n)) {
        s.clear();
        return;
    }
    // Assigning a QString gives the caller its own value. A later setTextInBothLanguages or
    // restoreText changes the table but not the string handed out here.
    s = g_language == LangPolish ? tables().polish[n] : tables().english[n];
}

// Starts from an empty string, so both failures of the two-argument form, an unknown language and
// a number out of range, come back as an empty text. The caller cannot tell them from a text that
// is really empty.
QString GetText(int n)
{
    QString s;
    GetText(n, s);
    return s;
}

// Gives a text with single line feeds as line breaks, while GetText keeps the CR LF of the table.
// Text 79 in Polish is "Port\r\nTCP" from GetText and "Port\nTCP" from here.
QString captionText(int n)
{
    QString s = GetText(n);
    // Only the whole pair is replaced, so a lone CR or LF in a replaced text passes through. The
    // change is made on the local copy and the table keeps its CR LF.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

// Replaces a text until restoreText is called for its number or the program ends. An empty text is
// accepted and blanks the caption; a number out of range is ignored without notice.
void setTextInBothLanguages(int n, const QString &text)
{
    if (!inRange(n))
        return;
    // The first call of tables() fills the arrays before this assignment, so a text replaced
    // before any lookup is not overwritten by the built-in one. Writing both languages keeps the
    // replacement visible after a switch.
    tables().polish[n] = text;
    tables().english[n] = text;
}

// Undoes setTextInBothLanguages for one number and leaves other replacements alone. Calling it for
// a text that was never replaced leaves the same wording.
void restoreText(int n)
{
    if (!inRange(n))
        return;
    // The slots are emptied first because some numbers have no entry. If text 145 had been
    // replaced, the loop below would find nothing to write, and without this step the replacement
    // would remain.
    tables().polish[n].clear();
    tables().english[n].clear();
    // The list has gaps, so the entry is searched for by number instead of being indexed. The loop
    // does not stop at a match, so a repeated number would end with its last entry, just as in the
    // constructor.
    for (const Entry &e : kEntries) {
        if (e.number == n)
            tables().fill(e);
    }
}

} // namespace kxcfg
