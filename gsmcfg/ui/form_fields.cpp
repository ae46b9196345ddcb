/*
 * Describes the fields of the configuration form in one table and gives the means to find a field,
 * name it in a message and reach its value in the records. The table is built at the first call of
 * formFields() and never changes; formField() indexes it by name and returns pointers into it. The
 * helpers at the end work on a FieldRef, a variant of pointers to the stored value: numbers go
 * through numberOf() and setNumber(), texts through textOf().
 */
#include "form_fields.h"

#include <QHash>

namespace gsm {

namespace {

// The captions of cbGMTHours, from "-12" to "+13". The item at index i stands for the hour i - 12,
// so index 0 is -12, index 12 is 0 and index 13 is +1, the field's preset. The loop's first hour
// and the field's offset of -12 have to stay equal, or the captions would no longer match the
// values stored.
QStringList utcHours()
{
    QStringList out;
    // Both ends are included, which makes 26 items. Negative numbers bring their own sign and 0
    // has none, so just the positive ones need a "+" added.
    for (int h = -12; h <= 13; ++h)
        out << (h > 0 ? QStringLiteral("+%1").arg(h) : QString::number(h));
    return out;
}

// Builds the table, grouped by the record block that holds the value. The initialisers name their
// members, which C++ accepts only in the order the members are declared; a member left out takes
// its default. A setting that both configuration layouts hold is located with inConfig, which
// names the member in each of them. One located with inConfig103, such as rgNetworkMode, has a
// place in the 103 layout alone. A time is kept as two numbers, so its entry gives minuteAt for
// the minutes beside at for the hours.
std::vector<FormField> describe()
{
    using C = Control;
    using H = Handling;
    using R = GsmRecords;
    // Names have to be unique, as formField() finds an entry by its name and a repeated one would
    // hide the earlier. Where a caption does not say enough outside its group, reportedAs supplies
    // the text for messages: "Port:" becomes "Serwer NTP, port", and the two daily restart fields,
    // which share a caption, get different texts. The limits are those of the control and need not
    // cover every stored value: speRESTInterval starts at 10, while a stored 0 means that sending
    // is off.
    return {
        // 0x03 the configuration
        {.name = "rgWorkMode",
         .caption = "Tryb pracy:",
         .place = "modes",
         .control = C::Radio,
         .block = blkConfig,
         .at = inConfig<&TGSMConfig::WorkMode, &TGSMConfig103::WorkMode>,
         .preset = GsmWorkMode::GprsSms,
         .presetKX = GsmWorkMode::Gprs,
         .items = {"GPRS + SMS", "GPRS", "SMS"}},
        {.name = "rgNetworkMode",
         .caption = "Tryb pracy sieci:",
         .place = "modes",
         .control = C::Radio,
         .block = blkConfig,
         .at = inConfig103<&TGSMConfig103::RadioMode>,
         .items = {"Auto (2G/3G)", "2G", "3G"},
         .hint = "Parametr uwzględniany od wersji 01.03 modułu"},
        {.name = "cbAllowDataSMSToAnyNumber",
         .caption = "Zezwól na odsyłanie SMS z danymi na numery spoza książki",
         .place = "tsGSM",
         .control = C::Check,
         .block = blkConfig,
         .at = inConfig<&TGSMConfig::SMSMode, &TGSMConfig103::SMSMode>},
        {.name = "cbBaudSpeed",
         .caption = "Prędkość:",
         .place = "grpMeterInterface",
         .control = C::Numbers,
         .block = blkConfig,
         .at = inConfig103<&TGSMConfig103::MeterBaudSpeed>,
         .preset = 2,
         .items = {"1200", "2400", "4800", "9600"},
         .kxOnly = true,
         .reportedAs = "Interfejs licznika, prędkość"},
        {.name = "edObjectName",
         .caption = "Nazwa obiektu:",
         .place = "top",
         .control = C::Text,
         .block = blkConfig,
         .at = inConfig<&TGSMConfig::ObjectName, &TGSMConfig103::ObjectName>,
         .width = 30},
        {.name = "edPIN",
         .caption = "PIN:",
         .place = "grpSIM",
         .control = C::Digits,
         .block = blkConfig,
         .at = inConfig<&TGSMConfig::PIN, &TGSMConfig103::PIN>,
         .width = 8},
        {.name = "edSMSCenterPrefix",
         .caption = "prefix",
         .place = "grpSMSCenter",
         .control = C::Digits,
         .block = blkConfig,
         .at = inSmsCentre<&TGSMPhone::Area>,
         .width = 4},
        {.name = "edSMSCenterNumber",
         .caption = "nr telefonu",
         .place = "grpSMSCenter",
         .control = C::Digits,
         .block = blkConfig,
         .at = inSmsCentre<&TGSMPhone::Number>,
         .width = 10},

        // 0x04 APN
        {.name = "edAPN",
         .caption = "APN:",
         .place = "grpSIM",
         .control = C::Text,
         .block = blkAPN,
         .at = in<&R::FGSMAPN, &TGSMAPN::APNName>,
         .width = 30},
        {.name = "edAPNUser",
         .caption = "Użytkownik:",
         .place = "grpSIM",
         .control = C::Text,
         .block = blkAPN,
         .at = in<&R::FGSMAPN, &TGSMAPN::APNUser>,
         .width = 20},
        {.name = "edAPNPassword",
         .caption = "Hasło:",
         .place = "grpSIM",
         .control = C::Text,
         .block = blkAPN,
         .at = in<&R::FGSMAPN, &TGSMAPN::APNPass>,
         .width = 20},

        // 0x05 TCP ports
        {.name = "seReadTCPPort",
         .caption = "Port TCP odczytu danych:",
         .place = "grpTCPPorts",
         .control = C::Spin,
         .block = blkTCPPort,
         .at = in<&R::FGSMTCPPort, &TGSMTCPPort::ReadPort>,
         .minimum = 1,
         .maximum = 65535,
         .preset = 2222},
        {.name = "seConfigTCPPort",
         .caption = "Port TCP konfiguracji:",
         .place = "grpTCPPorts",
         .control = C::Spin,
         .block = blkTCPPort,
         .at = in<&R::FGSMTCPPort, &TGSMTCPPort::ConfigPort>,
         .minimum = 1,
         .maximum = 65535,
         .preset = 10080},
        {.name = "sePacketSize",
         .caption = "Rozmiar pakietu [B]:",
         .place = "grpTCPPorts",
         .control = C::Spin,
         .block = blkTCPPort,
         .at = in<&R::FGSMTCPPort, &TGSMTCPPort::PacketSize>,
         .minimum = 1,
         .maximum = 512,
         .preset = 512},
        {.name = "sePacketTimeout",
         .caption = "Przedawnienie [ms]:",
         .place = "grpTCPPorts",
         .control = C::Spin,
         .block = blkTCPPort,
         .at = in<&R::FGSMTCPPort, &TGSMTCPPort::PacketTimeout>,
         .minimum = 10,
         .maximum = 500,
         .preset = 100},

        // 0x06 authorisations
        {.name = "edMeterPassword",
         .caption = "Hasło licznika:",
         .place = "grpAuthorizations",
         .control = C::Password,
         .block = blkSecurity,
         .at = in<&R::FGSMSecurity, &TGSMSecurity::MeterPassword>,
         .width = 10,
         .presetText = "          ", // a meter without a password
         .padding = ' '},
        // Its preset comes from the settings (FormPresets).
        {.name = "edSMSPIN",
         .caption = "Kod autoryzacyjny:",
         .place = "grpAuthorizations",
         .control = C::Password,
         .block = blkSecurity,
         .at = in<&R::FGSMSecurity, &TGSMSecurity::AuthorizationPIN>,
         .width = 4,
         .padding = '0',
         .digitsOnly = true},
        {.name = "edRemoteConfigPassword",
         .caption = "Hasło konfiguracji zdalnej:",
         .place = "grpAuthorizations",
         .control = C::Password,
         .block = blkSecurity,
         .at = in<&R::FGSMSecurity, &TGSMSecurity::RemoteConfigPassword>,
         .width = 20},

        // 0x07 the SMS schedule: its mode is the check box and the two radio buttons
        {.name = "seSchedulerDay",
         .caption = "dnia: ",
         .place = "grpSMSScheduler",
         .control = C::Spin,
         .block = blkHarm,
         .at = in<&R::FGSMHarm, &TGSMHarm::Day>,
         .minimum = 1,
         .maximum = 31,
         .preset = 1,
         .handling = H::Own,
         .reportedAs = "Harmonogram wysyłania SMS, dnia"},
        {.name = "dtpSchedulerTime",
         .caption = "o godz.:",
         .place = "grpSMSScheduler",
         .control = C::Time,
         .block = blkHarm,
         .at = in<&R::FGSMHarm, &TGSMHarm::Hour>,
         .minuteAt = in<&R::FGSMHarm, &TGSMHarm::Minute>,
         .presetTime = QTime(12, 0),
         .handling = H::Own,
         .reportedAs = "Harmonogram wysyłania SMS, o godz."},

        // 0x08 network control
        {.name = "cbActiveNetworkControl1",
         .caption = "Aktywna funkcja kontroli sieci",
         .place = "grpNetworkControl",
         .control = C::Check,
         .block = blkPING,
         .at = in<&R::FGSMPING, &TGSMPING::Enabled>,
         .handling = H::OwnMapping},
        // The interval field of the module holds at most 65535 seconds.
        {.name = "seNetworkControlInterval",
         .caption = "Interwał kontroli [s]:",
         .place = "grpNetworkControl",
         .control = C::Spin,
         .block = blkPING,
         .at = in<&R::FGSMPING, &TGSMPING::Interval>,
         .minimum = 60,
         .maximum = 65535,
         .preset = 600},
        {.name = "seNetworkControlTries",
         .caption = "Ilość prób ponowień:",
         .place = "grpNetworkControl",
         .control = C::Spin,
         .block = blkPING,
         .at = in<&R::FGSMPING, &TGSMPING::Tries>,
         .minimum = 1,
         .maximum = 10,
         .preset = 3},
        {.name = "edIPNetworkControl1",
         .caption = "Adres dla PING:",
         .place = "grpNetworkControl",
         .control = C::Text,
         .block = blkPING,
         .at = in<&R::FGSMPING, &TGSMPING::PrimaryIP>,
         .width = 64,
         .handling = H::OwnMapping},
        {.name = "edIPNetworkControl2",
         .caption = "Adres dla PING:",
         .place = "grpNetworkControl",
         .control = C::Text,
         .block = blkPING,
         .at = in<&R::FGSMPING, &TGSMPING::SecondaryIP>,
         .width = 64,
         .handling = H::OwnMapping},

        // 0x09 the phone book: rows of controls of their own

        // 0x0A the address book: the switch here, the rows of their own
        {.name = "cbEnableFirewall",
         .caption = "Włącz ograniczenie połączeń przez GPRS",
         .place = "grpAddressBook",
         .control = C::Check,
         .block = blkIPBook,
         .at = in<&R::FGSMIPBook, &TGSMIPBook::Enabled>},

        // 0x0B reading intervals
        {.name = "speDataInterval",
         .caption = "Interwał odczytów (SMS + NUR) [s]:",
         .place = "jvgbDataReading",
         .control = C::Spin,
         .block = blkPeriod,
         .at = in<&R::FGSMPeriod, &TGSMPeriod::DataInterval>,
         .minimum = 5,
         .maximum = 600,
         .preset = 10,
         .presetKX = 30},
        // 0 switches the sending off: the check box chbRESTInterval shows it.
        {.name = "speRESTInterval",
         .caption = "Wysyłanie na serwer NUR [s]:",
         .place = "restInterval",
         .control = C::Spin,
         .block = blkPeriod,
         .at = in<&R::FGSMPeriod, &TGSMPeriod::RESTInterval>,
         .minimum = 10,
         .maximum = 3600,
         .preset = 30,
         .presetKX = 60,
         .handling = H::Own},

        // 0x0C the time server
        {.name = "cbSyncAfterSave",
         .caption = "Wymuś ustawienie czasu po zapisie konfiguracji",
         .place = "jvgbNTPServer",
         .control = C::Check,
         .block = blkNTP,
         .at = in<&R::FGSMNTP, &TGSMNTP::SyncAfterSave>,
         .kxOnly = true},
        // Its preset comes from the settings (FormPresets).
        {.name = "edtNTPAddress",
         .caption = "Adres:",
         .place = "jvgbNTPServer",
         .control = C::Text,
         .block = blkNTP,
         .at = in<&R::FGSMNTP, &TGSMNTP::Address>,
         .width = 64},
        {.name = "speNTPPort",
         .caption = "Port:",
         .place = "jvgbNTPServer",
         .control = C::Spin,
         .block = blkNTP,
         .at = in<&R::FGSMNTP, &TGSMNTP::Port>,
         .minimum = 1,
         .maximum = 65535,
         .preset = 123,
         .reportedAs = "Serwer NTP, port"},
        {.name = "dtpSyncTime",
         .caption = "Godz. synchronizacji:",
         .place = "jvgbNTPServer",
         .control = C::Time,
         .block = blkNTP,
         .at = in<&R::FGSMNTP, &TGSMNTP::SyncHour>,
         .minuteAt = in<&R::FGSMNTP, &TGSMNTP::SyncMinute>,
         .presetTime = QTime(2, 0)},
        {.name = "cbGMTHours",
         .caption = "[godz.]",
         .place = "utcOffset",
         .control = C::Steps,
         .block = blkNTP,
         .at = in<&R::FGSMNTP, &TGSMNTP::GMTHours>,
         .preset = 13, // +1
         .items = utcHours(),
         .offset = -12,
         .kxOnly = true,
         .reportedAs = "Przesunięcie w stosunku do UTC [godz.]"},
        {.name = "cbGMTMinutes",
         .caption = "[min.]",
         .place = "utcOffset",
         .control = C::Steps,
         .block = blkNTP,
         .at = in<&R::FGSMNTP, &TGSMNTP::GMTMinutes>,
         .items = {"00", "15", "30", "45"},
         .step = 15,
         .kxOnly = true,
         .reportedAs = "Przesunięcie w stosunku do UTC [min.]"},

        // 0x0D the data server; the addresses' presets come from the settings (FormPresets)
        {.name = "edtAddr1",
         .caption = "Adres podstawowy:",
         .place = "jvgbDataServer",
         .control = C::Text,
         .block = blkREST,
         .at = in<&R::FGSMREST, &TGSMREST::Address1>,
         .width = 64},
        {.name = "spePort1",
         .caption = "Port podstawowy:",
         .place = "jvgbDataServer",
         .control = C::Spin,
         .block = blkREST,
         .at = in<&R::FGSMREST, &TGSMREST::Port1>,
         .minimum = 1,
         .maximum = 65535,
         .preset = 5056,
         .reportedAs = "Serwer danych, port podstawowy"},
        {.name = "edtAddr2",
         .caption = "Adres rezerwowy:",
         .place = "jvgbDataServer",
         .control = C::Text,
         .block = blkREST,
         .at = in<&R::FGSMREST, &TGSMREST::Address2>,
         .width = 64},
        {.name = "spePort2",
         .caption = "Port rezerwowy:",
         .place = "jvgbDataServer",
         .control = C::Spin,
         .block = blkREST,
         .at = in<&R::FGSMREST, &TGSMREST::Port2>,
         .minimum = 1,
         .maximum = 65535,
         .preset = 5056,
         .reportedAs = "Serwer danych, port rezerwowy"},
        {.name = "edtAddrNUR",
         .caption = "Adres NUR:",
         .place = "jvgbDataServer",
         .control = C::Text,
         .block = blkREST,
         .at = in<&R::FGSMREST, &TGSMREST::NURAddress>,
         .width = 64},
        {.name = "edtKey",
         .caption = "Klucz API:",
         .place = "jvgbDataServer",
         .control = C::Text,
         .block = blkREST,
         .at = in<&R::FGSMREST, &TGSMREST::Key>,
         .width = 40},

        // 0x0E restart
        {.name = "cbDailyRestart",
         .caption = "Wykonuj codzienny restart modułu o godzinie:",
         .place = "grpRestart",
         .control = C::Check,
         .block = blkRestart,
         .at = in<&R::FGSMRestart, &TGSMRestart::Enabled>,
         .preset = 1,
         .reportedAs = "Wykonuj codzienny restart modułu"},
        {.name = "dtpDailyRestart",
         .caption = "Wykonuj codzienny restart modułu o godzinie:",
         .place = "grpRestart",
         .control = C::Time,
         .block = blkRestart,
         .at = in<&R::FGSMRestart, &TGSMRestart::RestartHour>,
         .minuteAt = in<&R::FGSMRestart, &TGSMRestart::RestartMinute>,
         .presetTime = QTime(0, 0),
         .reportedAs = "Restart modułu o godzinie"},

        // 0x0F the serial number
        {.name = "edSerialNumber",
         .caption = "Nr seryjny:",
         .place = "top",
         .control = C::Digits,
         .block = blkSerial,
         .at = in<&R::FGSMSerial, &TGSMSerial::SerialNo>,
         .width = 8,
         .presetText = "00000000",
         .readOnly = true},
    };
}

} // namespace

// Callers share this one table. It is const and lives until the program ends, so a reference to
// it, or a pointer to one of its entries, can be kept without copying.
const std::vector<FormField> &formFields()
{
    // A local static is initialised once, at the first call, even when several threads arrive
    // together. Calling describe() anew would give entries at other addresses than those
    // formField() returns.
    static const std::vector<FormField> fields = describe();
    return fields;
}

// Finds an entry by its exact name, letter case included: "edPIN" is found, "edpin" is not. The
// entry belongs to the table and must not be deleted.
const FormField *formField(const QString &name)
{
    // The index is filled at the first lookup. It gets the table through formFields(), so the
    // table exists by then, whichever of the two functions is called first.
    static const QHash<QString, const FormField *> byName = []() {
        QHash<QString, const FormField *> out;
        // Taken by reference, because the address is what the index stores; the address of a copy
        // would be invalid after its turn of the loop.
        for (const FormField &f : formFields())
            out.insert(QString::fromLatin1(f.name), &f);
        return out;
    }();
    // An unknown name gives a null pointer, the default value() returns, so a caller whose name
    // may be missing has to check.
    return byName.value(name);
}

// The name of the field for a message. The caption serves where the entry has no text of its own,
// without the colon that leads to the control: "Interwał kontroli [s]:" gives "Interwał kontroli
// [s]".
QString FormField::reportedName() const
{
    // Used as it stands, so a closing dot or bracket in it is kept. The table's texts hold Polish
    // letters, hence the conversion from UTF-8.
    if (reportedAs)
        return QString::fromUtf8(reportedAs);
    // Trimmed before the colon is looked for: in a caption such as "dnia: " a blank follows the
    // colon and would hide it from endsWith().
    QString name = QString::fromUtf8(caption).trimmed();
    if (name.endsWith(u':'))
        name.chop(1);
    return name;
}

// Turns a stored value into the index of the item that shows it, or -1 when no item does. With
// offset 0, step 15 and the items 00, 15, 30 and 45, the value 30 gives index 2 and 60 gives index
// 4, which is past the end and so becomes -1. With offset -12 and step 1, the value 1 gives index
// 13. The step must not be 0.
int FormField::stepIndex(int value) const
{
    // Needed before the division, which rounds towards zero: with offset 0 and step 15, a value of
    // -5 would otherwise give index 0 and pass for the first item.
    if (value < offset)
        return -1;
    // A value between two steps takes the lower item: with offset 0 and step 15, 40 gives index 2,
    // the item "30".
    const int index = (value - offset) / step;
    return index < items.size() ? index : -1;
}

// Reads the number a field points to, widened to int. The type in the variant decides how a byte
// is read: 0xF4 is -12 as a qint8 and 244 as a quint8. The FieldRef holds a bare pointer, so the
// object it points into must still exist.
int numberOf(const FieldRef &field)
{
    // get_if() returns null when the variant holds another type, so the tests can follow one
    // another until one matches. The first star gives the pointer stored in the variant, the
    // second the number itself.
    if (const auto p = std::get_if<quint8 *>(&field))
        return **p;
    if (const auto p = std::get_if<qint8 *>(&field))
        return **p;
    if (const auto p = std::get_if<quint16 *>(&field))
        return **p;
    // A text field ends up here. The result cannot be told from a stored 0, so the caller has to
    // know that the field is a number.
    return 0;
}

// Stores the value in the width of the field and leaves a text field untouched. The reference is
// const, yet the record changes: const covers the pointer in the variant, not the number it points
// to.
void setNumber(const FieldRef &field, int value)
{
    // The casts keep the low bits without a check: 300 becomes 44 in a quint8, and 70000 becomes
    // 4464 in a quint16. The range has to be ensured before the call, as the maximum of 65535 does
    // for the port fields.
    if (const auto p = std::get_if<quint8 *>(&field))
        **p = static_cast<quint8>(value);
    else if (const auto p = std::get_if<qint8 *>(&field))
        **p = static_cast<qint8>(value);
    else if (const auto p = std::get_if<quint16 *>(&field))
        **p = static_cast<quint16>(value);
}

// Gives access to the stored bytes themselves, not a copy, so a change through the pointer changes
// the record. The record keeps ownership. A number field gives null, which also lets a caller tell
// the two kinds apart.
QByteArray *textOf(const FieldRef &field)
{
    const auto p = std::get_if<QByteArray *>(&field);
    return p ? *p : nullptr;
}

} // namespace gsm
