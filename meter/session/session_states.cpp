/*
 * Holds one constant table that ties each session state to its log name, its user text and the
 * step that runs it, and answers lookups in it. The compiler checks the order of the rows and
 * builds from them an index by state number, so a lookup takes two array reads and no search. The
 * name, user text and known-state queries all go through findState, and each decides for itself
 * what a missing row means. Nothing here changes at run time, so the pointers and spans handed out
 * stay valid as long as the program runs.
 */
#include "meter/session/session_states.h"

#include "meter/session/session.h"

#include <array>
#include <iterator>
#include <string>

namespace meter {

// The table names the component's steps, which are its own: it is a friend of the component.
struct SessionStates
{
    using L = Session;
// A row starts with the state and its name, both from the one enumerator.
#define STATE(id) id, u"" #id
    // STATE(id) supplies the first two fields of a row: the enumerator, and its name made into a
    // UTF-16 literal by joining an empty u"" to the stringized identifier. STATE(ms_Done) thus
    // gives ms_Done, u"ms_Done", and renaming an enumerator renames its log tag with it. The user
    // text and the step follow, in the field order of StateRow. A new row goes where its number
    // puts it, not simply at the end. Some steps are templates shared by several rows:
    // stRegElesterFrameNo<1>, <2> and <3> are one body told apart by its argument.
    static constexpr StateRow rows[] = {
        {STATE(msInit), u"Inicjalizacja portu", &L::stInit},
        {STATE(ms_Idle), u"Oczekiwanie ...", &L::stIdle},
        {STATE(ms_WaitForData), u"Oczekiwanie na dane", &L::stWaitForData},
        {STATE(ms_SendCommandDelay), u"Oczekiwanie przed wysyłaniem polecenia", &L::stSendCommandDelay},
        {STATE(ms_WaitForAcceptCommand), u"Oczekiwanie na akceptację polecenia", &L::stWaitForAcceptCommand},
        {STATE(ms_InitModem), u"Inicjalizacja modemu", &L::stInitModem},
        {STATE(ms_ConnectByModem), u"Nawiązywanie połączenia modemowego", &L::stConnectByModem},
        {STATE(ms_SendCommand), u"Wysyłanie polecenia", &L::stSendCommand},
        {STATE(ms_WaitForWQT), u"Oczekiwanie na złgoszenie się modułu WQT/NDa-m", &L::stWaitForWQT},
        {STATE(ms_WaitForWQTLogging), u"Oczekiwanie na akcpetację hasła przez WQT/NDa-m",
         &L::stWaitForWQTLogging},
        {STATE(ms_WaitForNDa), u"Oczekiwanie na złgoszenie się modułu NDa-sm", &L::stWaitForNDa},
        {STATE(ms_WaitForNDaLogging), u"Oczekiwanie na akcpetację hasła przez NDa-sm",
         &L::stWaitForNDaLogging},
        {STATE(ms_WaitForETHConnection), u"Nawiązywanie połączenia TCP/IP", &L::stWaitForETHConnection},
        {STATE(ms_ConnectByETH), u"Stabilizacja połączenia TCP/IP", &L::stConnectByETH},
        {STATE(ms_ConnectByETHPacket), nullptr, &L::stConnectByETHPacket},
        {STATE(ms_ConnectByETHStep2), nullptr, &L::stConnectByETHStep2},
        {STATE(ms_Connect), u"Ustawianie parametrów połączenia", &L::stConnect},
        {STATE(ms_CheckForDebris), u"Sprawdzanie linii", &L::stCheckForDebris},
        {STATE(ms_AddressCall), u"Wywołanie adresowe", &L::stAddressCall},
        {STATE(ms_WaitForConnectAddress), u"Oczekiwanie na adres/nagłówek", &L::stWaitForConnectAddress},
        {STATE(ms_SendNulls), nullptr, &L::stSendNulls},
        {STATE(ms_ConnectPalkaZapalka), u"Nawiązywanie połączenia - pytanie o nagłówek",
         &L::stConnectPalkaZapalka},
        {STATE(ms_WaitForConnectPalkaZapalka), u"Oczekiwanie na nagłówek", &L::stWaitForConnectPalkaZapalka},
        {STATE(ms_ConnectAddress), nullptr, &L::stConnectAddress},
        {STATE(ms_AcceptWorkMode), u"Przełączanie trybu pracy", &L::stAcceptWorkMode},
        {STATE(ms_WaitForP0), u"Oczekiwanie na P0", &L::stWaitForP0},
        {STATE(ms_AcceptWorkMode_Step1), u"Przełączanie trybu pracy [1]", &L::stAcceptWorkModeStep1},
        {STATE(ms_SendSetena), u"Wejście w tryb programowania", &L::stSendSetena},
        {STATE(ms_WaitForAcceptSetena), u"Oczekiwanie na zatwierdzenie wejścia w tryb programowania",
         &L::stWaitForAcceptSetena},
        {STATE(ms_sendQuestionLZQM), u"Pobranie informacji wstępnych - odczyt dobowy LZQM",
         &L::stSendQuestionLZQM},
        {STATE(ms_SendTestCommand), u"Wysyłanie poleceń sprawdzajacych LZM", &L::stSendTestCommand},
        {STATE(ms_WaitForAcceptTestCommand), u"Oczekiwanie na akceptację poleceń sprawdzajacych LZM",
         &L::stWaitForAcceptTestCommand},
        {STATE(ms_WaitForAcceptDynamicPass), u"Oczekiwanie na zatwierdzenie hasła D",
         &L::stWaitForAcceptDynamicPass},
        {STATE(ms_WaitForAcceptStaticPass), u"Oczekiwanie na zatwierdzenie hasła S",
         &L::stWaitForAcceptStaticPass},
        {STATE(ms_PrepareRegistryTable), u"Przygotowanie do odczytu tabeli danych rejestrowo",
         &L::stPrepareRegistryTable},
        {STATE(ms_sendQuestionKMO), u"Pobranie informacji wstępnych - odczyt dobowy MRV",
         &L::stSendQuestionKMO},
        {STATE(ms_WaitForMeterNumber), u"Oczekiwanie na numer licznika", &L::stWaitForMeterNumber},
        {STATE(ms_GetZMDBlock), u"Pobranie bloku profilu z Landisa", &L::stGetZMDBlock},
        {STATE(ms_sendQuestionOBIS), u"Pobranie informacji wstępnych - odczyt dobowy MRV OBIS",
         &L::stSendQuestionOBIS},
        {STATE(ms_GetUserTableOBIS), u"Pobranie tabeli użytkownika - MRV OBIS", &L::stGetUserTableOBIS},
        {STATE(ms_RegElesterFrameNo1), u"Rejestrowanie ramki nr 1", &L::stRegElesterFrameNo<1>},
        {STATE(ms_WaitForRegFrameNo1), u"Oczekiwanie na zarejestrowanie ramki nr 1",
         &L::stWaitForRegFrameNo<1>},
        {STATE(ms_RegElesterFrameNo2), u"Rejestrowanie ramki nr 2", &L::stRegElesterFrameNo<2>},
        {STATE(ms_WaitForRegFrameNo2), u"Oczekiwanie na zarejestrowanie ramki nr 2",
         &L::stWaitForRegFrameNo<2>},
        {STATE(ms_RegElesterFrameNo3), u"Rejestrowanie ramki nr 3", &L::stRegElesterFrameNo<3>},
        {STATE(ms_WaitForRegFrameNo3), u"Oczekiwanie na zarejestrowanie ramki nr 3",
         &L::stWaitForRegFrameNo<3>},
        {STATE(ms_ConnectByElester), u"Zestawione połączenie przez Elester/Tetra", &L::stConnectByElester},
        {STATE(ms_WaitForDataLZMWBCC), u"Odbieranie danych z LZM bez sumy", &L::stWaitForDataLZMWBCC},
        {STATE(ms_WaitForRegistryTable), u"Odbieranie danych z tabeli czytanej rjestrowo",
         &L::stWaitForRegistryTable},
        {STATE(ms_WaitForAcceptQuestionOBIS),
         u"Oczekiwanie na odpowiedź po zapytaniu - odczyt dobowy MRV OBIS", &L::stWaitForAcceptQuestionOBIS},
        {STATE(ms_GetMRVOBISBlock), u"Pobranie bloku profilu z MRV OBIS", &L::stGetMRVOBISBlock},
        {STATE(ms_GetFinalInfoOBIS), u"Pobranie informacji końcowych - odczyt dobowy MRV OBIS",
         &L::stGetFinalInfoOBIS},
        {STATE(ms_WaitForUserTableOBIS), u"Odbieranie danych z tabeli użytkownika MRV OBIS",
         &L::stWaitForUserTableOBIS},
        {STATE(ms_GetMRVOBISQualityBlock), u"Pobranie bloku profilu jakościowego z MRV OBIS",
         &L::stGetMRVOBISQualityBlock},
        {STATE(ms_WaitForAcceptQuestionLZQJ), u"Oczekiwanie na odpowiedź po zapytaniu - odczyt dobowy LZQJ",
         &L::stWaitForAcceptQuestionLZQJ},
        {STATE(ms_GetLZQJBlock), u"Pobranie bloku profilu z LZQJ", &L::stGetLZQJBlock},
        {STATE(ms_WaitForDobowyLZQJ), u"Odbieranie bloku profilu z LZQJ", &L::stWaitForDobowyLZQJ},
        {STATE(ms_WaitForAcceptQuestionLZQM), u"Oczekiwanie na odpowiedź po zapytaniu - odczyt dobowy LZQM",
         &L::stWaitForAcceptQuestionLZQM},
        {STATE(ms_CheckTimeLZQM), u"Sprawdzanie czasu - odczyt dobowy LZQM", &L::stCheckTimeLZQM},
        {STATE(ms_GetLZQMBlock), u"Pobranie bloku profilu z LZQM", &L::stGetLZQMBlock},
        {STATE(ms_WaitForDobowyZMD), u"Odbieranie bloku profilu z Landisa", &L::stWaitForDobowyZMD},
        {STATE(ms_GetZMDTime), u"Pobieranie czasu z Landisa", &L::stGetZMDTime},
        {STATE(ms_GetZMDDate), u"Pobieranie daty z Landisa", &L::stGetZMDDate},
        {STATE(ms_WaitForAcceptQuestionKMO), u"Oczekiwanie na odpowiedź po zapytaniu - odczyt dobowy MRV",
         &L::stWaitForAcceptQuestionKMO},
        {STATE(ms_SearchIndexKMO), u"Szukanie indeksu profilu - odczyt dobowy MRV", &L::stSearchIndexKMO},
        {STATE(ms_CheckTimeKMO), u"Sprawdzanie czasu - odczyt dobowy MRV", &L::stCheckTimeKMO},
        {STATE(ms_GetKMOBlock), u"Pobranie bloku profilu z MRV", &L::stGetKMOBlock},
        {STATE(ms_GetFinalInfoKMO), u"Pobranie informacji końcowych - odczyt dobowy MRV",
         &L::stGetFinalInfoKMO},
        {STATE(ms_RecalcIndex), nullptr, &L::stRecalcIndex},
        {STATE(ms_SendSetenaOff), u"Wyjście z trybu programowania", &L::stSendSetenaOff},
        {STATE(ms_GetMeterList), u"Pobieranie listy liczników", &L::stGetMeterList},
        {STATE(ms_WaitForMeterList), u"Oczekiwanie na listę liczników", &L::stWaitForMeterList},
        {STATE(ms_GetNDaNormalData), u"Pobieranie danych w trybie normalnym", &L::stGetNDaNormalData},
        {STATE(ms_SetPacketMode), u"Ustawianie trybu pakietowego", &L::stSetPacketMode},
        {STATE(ms_WaitForPacketMode), u"Oczekiwanie na tryb pakietowy", &L::stWaitForPacketMode},
        {STATE(ms_GetNDaPacketData), u"Pobieranie danych w trybie pakietowym", &L::stGetNDaPacketData},
        {STATE(ms_WaitForNDaPacket), u"Oczekiwanie na pakiet danych z NDa", &L::stWaitForNDaPacket},
        {STATE(ms_GetNDaOnline), u"Pobieranie online z NDa", &L::stGetNDaOnline},
        {STATE(ms_WaitForNDaOnline), u"Oczekiwanie na dane online z NDa", &L::stWaitForNDaOnline},
        {STATE(ms_GetNDaProfile), u"Pobieranie danych profilowych z NDa", &L::stGetNDaProfile},
        {STATE(ms_GetNDaLastCycles), u"Pobieranie danych profilowych z NDa z ostatnich cykli",
         &L::stGetNDaLastCycles},
        {STATE(ms_GetNDaDays), u"Pobieranie danych profilowych z NDa dobowo ", &L::stGetNDaDays},
        {STATE(ms_NDaWaitForDays), u"Oczekiwanie na dane profilowe dobowe", &L::stNDaWaitForDays},
        {STATE(ms_GetLastCyclesNDaLZQM), u"Pobieranie danych profilowych z NDa z ostatnich cykli LZQM",
         &L::stGetLastCyclesNDaLZQM},
        {STATE(ms_NDaTransparentStateR), u"Wysyłanie rozkazu R", &L::stNDaTransparentStateR},
        {STATE(ms_WaitForRAccept), u"Oczekiwanie na akcpetację rozkazu R", &L::stWaitForRAccept},
        {STATE(ms_WaitForStatus3), u"Oczekiwanie na STATUS 3 i wysłanie rozkazu B", &L::stWaitForStatus3},
        {STATE(ms_WaitForBAccept), u"Oczekiwanie na akceptację rozkazu B", &L::stWaitForBAccept},
        {STATE(ms_InitMBusConnection), u"Inicjalizacja połaćzenia MBus", &L::stInitMBusConnection},
        {STATE(ms_WaitForInitMBusAccept1), u"Oczekiwanie na akceptację MBus 1", &L::stWaitForInitMBusAccept1},
        {STATE(ms_WaitForInitMBusAccept2), u"Oczekiwanie na akceptację Mbus2", &L::stWaitForInitMBusAccept2},
        {STATE(ms_WaitForAcceptMBusWorkMode), u"Oczekiwanie na wybró trybu pracy",
         &L::stWaitForAcceptMBusWorkMode},
        {STATE(ms_ReadNextMBusTelegram), u"Odczyt telegramu", &L::stReadNextMBusTelegram},
        {STATE(ms_WaitForMBusTelegram), u"Oczekiwanie na telegram", &L::stWaitForMBusTelegram},
        {STATE(ms_MBusIdle), u"Oczekiwanie MBus ...", &L::stMBusIdle},
        {STATE(ms_WaitForAcceptMBusCommand), u"Oczekiwanie na akceptację rozkazu",
         &L::stWaitForAcceptMBusCommand},
        {STATE(ms_MBusSynchronizeAll), u"Synchronizacja liczników na magistrali MBus",
         &L::stMBusBroadcastIn<ms_MBusSynchronizeAll>},
        {STATE(ms_MBusSetTelegramTable), u"Ustawianie tabeli dla liczników na magistrali MBus",
         &L::stMBusBroadcastIn<ms_MBusSetTelegramTable>},
        {STATE(ms_GetLegalProfile), nullptr, &L::stGetLegalProfile},
        {STATE(ms_WaitForLegalProfile), nullptr, &L::stWaitForLegalProfile},
        {STATE(ms_ConnectAddress_Step1), nullptr, &L::stConnectAddressStep1},
        {STATE(ms_ConnectAddress_Step2), nullptr, &L::stConnectAddressStep2},
        {STATE(ms_Delay), nullptr, &L::stDelay},
        // Counted among the states and their texts, but no transition leads to it: no step.
        {STATE(ms_DelayDisconnect), nullptr, nullptr},
        {STATE(ms_WaitForStabilization), nullptr, &L::stWaitForStabilization},
        {STATE(ms_SendDisconnect), nullptr, &L::stSendDisconnect},
        {STATE(ms_Disconnect), u"Rozłączanie...", &L::stDisconnect},
        {STATE(ms_Done), u"Połączenie zakończone", &L::stDone},
    };
#undef STATE
};

namespace {

// A reference to the array, not a pointer to its first row: the length stays part of the type,
// which std::size, the range loops and the span made in stateRows depend on.
constexpr auto &kRows = SessionStates::rows;

// Every state once, in ascending order, as a number of 0..255.
constexpr bool ascendingBytes()
{
    // Starting below zero lets a first state numbered 0 pass the comparison, while a negative
    // number is still refused.
    int previous = -1;
    for (const StateRow &row : kRows) {
        // The comparison is strict, so both a repeated number and a step back fail: 7 after 7 and
        // 5 after 7 are refused. Gaps are allowed: 9 after 7 passes. The upper limit keeps each
        // number inside the 256 entries of kIndex.
        if (row.state <= previous || row.state > 255)
            return false;
        previous = row.state;
    }
    return true;
}
// Stops the build when a row is misplaced, listed twice or out of range, since a repeated number
// would make the later row silently replace the earlier one in kIndex. It looks at the rows only:
// an enumerator added without a row still compiles, and findState then answers nullptr for it.
static_assert(ascendingBytes(), "the states are listed once each, by ascending number, all below 256");

// The row of each value 0..255, -1 for none.
constexpr std::array<qint16, 256> kIndex = [] {
    // The entries are 16 bits wide and signed because they must hold -1 as well as any row
    // position; with distinct numbers of 0..255 there can be at most 256 rows, so the largest
    // position is 255.
    std::array<qint16, 256> index{};
    // The braces above leave zeros, and 0 is a real position, that of the msInit row. Without this
    // fill, each number that has no row would be taken for msInit.
    index.fill(-1);
    // Turns the table around, from position to number into number to position. If the row at
    // position 10 had number 12 and no row had number 11, entry 12 would become 10 and entry 11
    // would stay -1.
    for (std::size_t i = 0; i < std::size(kRows); ++i)
        index[std::size_t(kRows[i].state)] = qint16(i);
    return index;
}();

} // namespace

// Gives a view of the table itself, without a copy. Since the numbers may have gaps, a position in
// the span must not be used as a state number; findState is the way from a number to its row.
std::span<const StateRow> stateRows()
{
    return kRows;
}

// Takes a plain int, so a number from outside the enumeration can be asked about without a check
// beforehand. The result points into the static table: the caller does not own it, and must test
// it for nullptr before use.
const StateRow *findState(int state)
{
    // The range tests must come first: the cast would turn a negative number into a huge
    // subscript, and 256 would read past the end of kIndex. Only a number of 0..255 reaches the
    // third test, where -1 marks a number without a row.
    if (state < 0 || state >= int(kIndex.size()) || kIndex[std::size_t(state)] < 0)
        return nullptr;
    // The first subscript gives the row's position, the second the row. The position is known to
    // be zero or more here, so the cast to an unsigned type keeps its value.
    return &kRows[std::size_t(kIndex[std::size_t(state)])];
}

// The returned string refers to the literal in the table and allocates nothing for the characters,
// which suits a tag put on many log lines. This works only because the names are never freed; a
// name built at run time could not be handed out this way.
QString stateName(TLZQJState state)
{
    // An enumeration variable can hold a number that is no enumerator, so the row is tested here
    // too, and such a value gives an empty string.
    const StateRow *row = findState(state);
    if (!row)
        return QString();
    // The names are static: the text is not copied.
    return QString::fromRawData(reinterpret_cast<const QChar *>(row->name),
                                qsizetype(std::char_traits<char16_t>::length(row->name)));
}

QString GetMainStatustStr(int state)
{
    const StateRow *row = findState(state);
    return row && row->text ? QString::fromUtf16(row->text) : QStringLiteral("???");
}

// Known means listed, not runnable: ms_DelayDisconnect counts as known although its step is
// nullptr, so a true answer alone does not allow the step to be called.
bool isKnownState(int state)
{
    return findState(state) != nullptr;
}

// Reads MachineState at the moment of the call, so a line logged after a transition carries the
// new state's name. It is defined here, beside the table, although it belongs to SessionCore.
QString SessionCore::stateTag() const
{
    return stateName(MachineState);
}

} // namespace meter
