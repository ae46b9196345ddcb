#include "meter/lzqj_errors.h"

#include <algorithm>
#include <iterator>

namespace meter {

namespace {

struct CodeText
{
    int code;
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
const CodeText kStates[] = {
    {0, "msInit", u"Inicjalizacja portu"},
    {1, "ms_Idle", u"Oczekiwanie ..."},
    {2, "ms_WaitForData", u"Oczekiwanie na dane"},
    {3, "ms_SendCommandDelay", u"Oczekiwanie przed wysyłaniem polecenia"},
    {4, "ms_WaitForAcceptCommand", u"Oczekiwanie na akceptację polecenia"},
    {5, "ms_InitModem", u"Inicjalizacja modemu"},
    {6, "ms_ConnectByModem", u"Nawiązywanie połączenia modemowego"},
    {7, "ms_SendCommand", u"Wysyłanie polecenia"},
    {8, "ms_WaitForWQT", u"Oczekiwanie na złgoszenie się modułu WQT/NDa-m"},
    {9, "ms_WaitForWQTLogging", u"Oczekiwanie na akcpetację hasła przez WQT/NDa-m"},
    {11, "ms_WaitForNDa", u"Oczekiwanie na złgoszenie się modułu NDa-sm"},
    {12, "ms_WaitForNDaLogging", u"Oczekiwanie na akcpetację hasła przez NDa-sm"},
    {14, "ms_WaitForETHConnection", u"Nawiązywanie połączenia TCP/IP"},
    {15, "ms_ConnectByETH", u"Stabilizacja połączenia TCP/IP"},
    {16, "ms_ConnectByETHPacket", nullptr},
    {21, "ms_ConnectByETHStep2", nullptr},
    {22, "ms_Connect", u"Ustawianie parametrów połączenia"},
    {23, "ms_CheckForDebris", u"Sprawdzanie linii"},
    {25, "ms_AddressCall", u"Wywołanie adresowe"},
    {26, "ms_WaitForConnectAddress", u"Oczekiwanie na adres/nagłówek"},
    {27, "ms_SendNulls", nullptr},
    {28, "ms_ConnectPalkaZapalka", u"Nawiązywanie połączenia - pytanie o nagłówek"},
    {29, "ms_WaitForConnectPalkaZapalka", u"Oczekiwanie na nagłówek"},
    {30, "ms_ConnectAddress", nullptr},
    {31, "ms_AcceptWorkMode", u"Przełączanie trybu pracy"},
    {32, "ms_WaitForP0", u"Oczekiwanie na P0"},
    {33, "ms_AcceptWorkMode_Step1", u"Przełączanie trybu pracy [1]"},
    {34, "ms_SendSetena", u"Wejście w tryb programowania"},
    {35, "ms_WaitForAcceptSetena", u"Oczekiwanie na zatwierdzenie wejścia w tryb programowania"},
    {37, "ms_sendQuestionLZQM", u"Pobranie informacji wstępnych - odczyt dobowy LZQM"},
    {39, "ms_SendTestCommand", u"Wysyłanie poleceń sprawdzajacych LZM"},
    {40, "ms_WaitForAcceptTestCommand", u"Oczekiwanie na akceptację poleceń sprawdzajacych LZM"},
    {42, "ms_WaitForAcceptDynamicPass", u"Oczekiwanie na zatwierdzenie hasła D"},
    {43, "ms_WaitForAcceptStaticPass", u"Oczekiwanie na zatwierdzenie hasła S"},
    {45, "ms_PrepareRegistryTable", u"Przygotowanie do odczytu tabeli danych rejestrowo"},
    {47, "ms_sendQuestionKMO", u"Pobranie informacji wstępnych - odczyt dobowy MRV"},
    {49, "ms_WaitForMeterNumber", u"Oczekiwanie na numer licznika"},
    {51, "ms_GetZMDBlock", u"Pobranie bloku profilu z Landisa"},
    {53, "ms_sendQuestionOBIS", u"Pobranie informacji wstępnych - odczyt dobowy MRV OBIS"},
    {55, "ms_GetUserTableOBIS", u"Pobranie tabeli użytkownika - MRV OBIS"},
    {57, "ms_RegElesterFrameNo1", u"Rejestrowanie ramki nr 1"},
    {58, "ms_WaitForRegFrameNo1", u"Oczekiwanie na zarejestrowanie ramki nr 1"},
    {59, "ms_RegElesterFrameNo2", u"Rejestrowanie ramki nr 2"},
    {60, "ms_WaitForRegFrameNo2", u"Oczekiwanie na zarejestrowanie ramki nr 2"},
    {61, "ms_RegElesterFrameNo3", u"Rejestrowanie ramki nr 3"},
    {62, "ms_WaitForRegFrameNo3", u"Oczekiwanie na zarejestrowanie ramki nr 3"},
    {63, "ms_ConnectByElester", u"Zestawione połączenie przez Elester/Tetra"},
    {65, "ms_WaitForDataLZMWBCC", u"Odbieranie danych z LZM bez sumy"},
    {67, "ms_WaitForRegistryTable", u"Odbieranie danych z tabeli czytanej rjestrowo"},
    {69, "ms_WaitForAcceptQuestionOBIS", u"Oczekiwanie na odpowiedź po zapytaniu - odczyt dobowy MRV OBIS"},
    {70, "ms_GetMRVOBISBlock", u"Pobranie bloku profilu z MRV OBIS"},
    {71, "ms_GetFinalInfoOBIS", u"Pobranie informacji końcowych - odczyt dobowy MRV OBIS"},
    {72, "ms_WaitForUserTableOBIS", u"Odbieranie danych z tabeli użytkownika MRV OBIS"},
    {73, "ms_GetMRVOBISQualityBlock", u"Pobranie bloku profilu jakościowego z MRV OBIS"},
    {74, "ms_WaitForAcceptQuestionLZQJ", u"Oczekiwanie na odpowiedź po zapytaniu - odczyt dobowy LZQJ"},
    {75, "ms_GetLZQJBlock", u"Pobranie bloku profilu z LZQJ"},
    {76, "ms_WaitForDobowyLZQJ", u"Odbieranie bloku profilu z LZQJ"},
    {78, "ms_WaitForAcceptQuestionLZQM", u"Oczekiwanie na odpowiedź po zapytaniu - odczyt dobowy LZQM"},
    {79, "ms_CheckTimeLZQM", u"Sprawdzanie czasu - odczyt dobowy LZQM"},
    {80, "ms_GetLZQMBlock", u"Pobranie bloku profilu z LZQM"},
    {82, "ms_WaitForDobowyZMD", u"Odbieranie bloku profilu z Landisa"},
    {83, "ms_GetZMDTime", u"Pobieranie czasu z Landisa"},
    {84, "ms_GetZMDDate", u"Pobieranie daty z Landisa"},
    {86, "ms_WaitForAcceptQuestionKMO", u"Oczekiwanie na odpowiedź po zapytaniu - odczyt dobowy MRV"},
    {87, "ms_SearchIndexKMO", u"Szukanie indeksu profilu - odczyt dobowy MRV"},
    {88, "ms_CheckTimeKMO", u"Sprawdzanie czasu - odczyt dobowy MRV"},
    {89, "ms_GetKMOBlock", u"Pobranie bloku profilu z MRV"},
    {90, "ms_GetFinalInfoKMO", u"Pobranie informacji końcowych - odczyt dobowy MRV"},
    {91, "ms_RecalcIndex", nullptr},
    {92, "ms_SendSetenaOff", u"Wyjście z trybu programowania"},
    {100, "ms_GetMeterList", u"Pobieranie listy liczników"},
    {101, "ms_WaitForMeterList", u"Oczekiwanie na listę liczników"},
    {102, "ms_GetNDaNormalData", u"Pobieranie danych w trybie normalnym"},
    {103, "ms_SetPacketMode", u"Ustawianie trybu pakietowego"},
    {104, "ms_WaitForPacketMode", u"Oczekiwanie na tryb pakietowy"},
    {105, "ms_GetNDaPacketData", u"Pobieranie danych w trybie pakietowym"},
    {106, "ms_WaitForNDaPacket", u"Oczekiwanie na pakiet danych z NDa"},
    {107, "ms_GetNDaOnline", u"Pobieranie online z NDa"},
    {108, "ms_WaitForNDaOnline", u"Oczekiwanie na dane online z NDa"},
    {109, "ms_GetNDaProfile", u"Pobieranie danych profilowych z NDa"},
    {110, "ms_GetNDaLastCycles", u"Pobieranie danych profilowych z NDa z ostatnich cykli"},
    {111, "ms_GetNDaDays", u"Pobieranie danych profilowych z NDa dobowo "},
    {112, "ms_NDaWaitForDays", u"Oczekiwanie na dane profilowe dobowe"},
    {113, "ms_GetLastCyclesNDaLZQM", u"Pobieranie danych profilowych z NDa z ostatnich cykli LZQM"},
    {115, "ms_NDaTransparentStateR", u"Wysyłanie rozkazu R"},
    {116, "ms_WaitForRAccept", u"Oczekiwanie na akcpetację rozkazu R"},
    {117, "ms_WaitForStatus3", u"Oczekiwanie na STATUS 3 i wysłanie rozkazu B"},
    {118, "ms_WaitForBAccept", u"Oczekiwanie na akceptację rozkazu B"},
    {130, "ms_InitMBusConnection", u"Inicjalizacja połaćzenia MBus"},
    {131, "ms_WaitForInitMBusAccept1", u"Oczekiwanie na akceptację MBus 1"},
    {132, "ms_WaitForInitMBusAccept2", u"Oczekiwanie na akceptację Mbus2"},
    {133, "ms_WaitForAcceptMBusWorkMode", u"Oczekiwanie na wybró trybu pracy"},
    {134, "ms_ReadNextMBusTelegram", u"Odczyt telegramu"},
    {135, "ms_WaitForMBusTelegram", u"Oczekiwanie na telegram"},
    {136, "ms_MBusIdle", u"Oczekiwanie MBus ..."},
    {137, "ms_WaitForAcceptMBusCommand", u"Oczekiwanie na akceptację rozkazu"},
    {138, "ms_MBusSynchronizeAll", u"Synchronizacja liczników na magistrali MBus"},
    {139, "ms_MBusSetTelegramTable", u"Ustawianie tabeli dla liczników na magistrali MBus"},
    {150, "ms_GetLegalProfile", nullptr},
    {151, "ms_WaitForLegalProfile", nullptr},
    {231, "ms_ConnectAddress_Step1", nullptr},
    {232, "ms_ConnectAddress_Step2", nullptr},
    {250, "ms_Delay", nullptr},
    {251, "ms_DelayDisconnect", nullptr},
    {252, "ms_WaitForStabilization", nullptr},
    {253, "ms_SendDisconnect", nullptr},
    {254, "ms_Disconnect", u"Rozłączanie..."},
    {255, "ms_Done", u"Połączenie zakończone"},
};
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

template <std::size_t N> const CodeText *find(const CodeText (&table)[N], int code)
{
    const auto it = std::find_if(std::begin(table), std::end(table),
                                 [code](const CodeText &e) { return e.code == code; });
    return it == std::end(table) ? nullptr : it;
}

QString textOf(const CodeText *e)
{
    return e && e->text ? QString::fromUtf16(e->text) : QStringLiteral("???");
}

} // namespace

QString GetMainResultStr(int code)
{
    return textOf(code < 0 ? find(kErrors, code) : find(kProgress, code));
}

QString GetMainStatustStr(int state)
{
    return textOf(find(kStates, state));
}

QString errorName(int code)
{
    const CodeText *e = find(kErrors, code);
    return e ? QString::fromLatin1(e->name) : QString();
}

bool isKnownState(int state)
{
    return find(kStates, state) != nullptr;
}

QString GetModeStr(TLZQJMode mode)
{
    const CodeText *e = find(kModes, int(mode));
    return e && e->text ? QString::fromUtf16(e->text) : QString();
}

QString modeName(TLZQJMode mode)
{
    const CodeText *e = find(kModes, int(mode));
    return e ? QString::fromLatin1(e->name) : QString();
}

} // namespace meter
