/*
 * Gives the session tests their texts and block contents without the real window or codecs.
 * TestHost::text looks numbers up in a fixed Polish table, which the expected messages of the
 * tests repeat word for word. TestCodecs counts the encodings and answers with contents that show
 * which block they belong to.
 */
#include "session_test_host.h"

#include "kxcfg/link/session_requests.h"

#include "platform/dialogs.h"

namespace {

// The texts of the text table these tests meet (Polish).
const QMap<int, QString> &texts()
{
    // Built on the first call and shared by all hosts afterwards. A text that a new test expects
    // has to be added here.
    static const QMap<int, QString> t = {
        {19, QStringLiteral("Adres IP")},
        {56, QStringLiteral("Ustaw datę i czas na:")},
        {100, QStringLiteral("Proszę wybrać port szeregowy")},
        {101, QStringLiteral("Błąd otwarcia portu")},
        {104, QStringLiteral("Niepoprawne hasło dostępu do urządzenia. Przerywam łączność.")},
        {105, QStringLiteral("To nie jest moduł KX. Przerywam konfigurację.")},
        {106, QStringLiteral("Programowanie zakończono poprawnie.")},
        {107, QStringLiteral("Urządzenie zrestartowane poprawnie.")},
        {110, QStringLiteral("Zbyt wiele prób wysłania polecenia.")},
        {111, QStringLiteral("Wersja firmware")},
        {112, QStringLiteral("Urządzenie")},
        {113, QStringLiteral("Wy. imp.")},
        {114, QStringLiteral("Interfejs do YUT")},
        {115, QStringLiteral("Pamięć RAM")},
        {116, QStringLiteral("Data kompilacji")},
        {117, QStringLiteral("Czas kompilacji")},
        {119, QStringLiteral("Błąd inicjalizacji modemu.")},
        {120, QStringLiteral("Otrzymano sygnał zajętości.")},
        {121, QStringLiteral("Brak sygnału wybierania.")},
        {122, QStringLiteral("Brak nośnej.")},
        {123, QStringLiteral("Brak połączenia ze zdalnym modemem.")},
        {131, QStringLiteral("Brak połączenia TCP z modułem")},
        {132, QStringLiteral("Nastąpiło rozłączenie z modułem")},
        {181, QStringLiteral("Numer seryjny:")},
        {184, QStringLiteral("IMEI modemu:")},
        {232, QStringLiteral("nie programowano")},
        {261, QStringLiteral("FW modemu:")},
        {264, QStringLiteral("Brak odpowiedzi z modułu")},
    };
    return t;
}

} // namespace

QString TestHost::text(int number) const
{
    // An unknown number comes back as itself, so 133 gives "#133" and a text missing from the
    // table is easy to spot in a failed comparison.
    return texts().value(number, QStringLiteral("#%1").arg(number));
}

void TestHost::programmingCompleted()
{
    ++completions;
    platform::dialogs().notify(text(106), platform::MsgKind::Information);
}

QByteArray TestCodecs::encodeBlock(int block)
{
    // Counted on each call, whether or not contents were set for the block.
    ++encodes;
    // Without set contents each byte is the block number: block 2 gives blockSize(2) bytes of 02.
    // Contents set to an empty array are returned empty, as contains() decides and not the length.
    return contents.contains(block) ? contents.value(block)
                                    : QByteArray(kxcfg::blockSize(block), char(block));
}

// Keeps the order of decoding and any repeats, so a test can check the sequence of reads; the
// clock and the diagnostics appear under their own numbers.
QList<int> TestCodecs::blocks() const
{
    QList<int> out;
    for (const auto &d : decoded)
        out << d.first;
    return out;
}
