#include "unfinished_write_file.h"

#include "platform/base_folder.h"
#include "platform/ini_file.h"

namespace kxcfg {

namespace {

const QString ModuleSection = QStringLiteral("MODULE");
const QString ControlsSection = QStringLiteral("CONTROLS");
const QString ScriptsSection = QStringLiteral("SCRIPTS");

// The source of a template is a few kilobytes; nothing near this.
constexpr qsizetype MaxTemplateSize = qsizetype{64} * 1024;
constexpr int MaxDays = 9999;

QString entryKey(int n, const char *what)
{
    return QStringLiteral("S%1").arg(n) + QLatin1String(what);
}

// A value the ini reader gives back as it was written: inside a pair of quotes, which the reader
// removes (blanks and quotes of the text itself stay).
QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

std::optional<QByteArray> hexBytes(const QString &text, qsizetype limit)
{
    if (text.size() % 2 != 0 || text.size() / 2 > limit)
        return std::nullopt;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f')))
            return std::nullopt;
    }
    return QByteArray::fromHex(text.toLatin1());
}

} // namespace

QString unfinishedWriteFileName()
{
    return platform::besideProgram(QStringLiteral("kxcfg_przerwany_zapis.ini"));
}

DeviceInfo unfinishedWriteModule(const UnfinishedWriteRecord &record)
{
    // Block 00's first two bytes are the firmware; its decoder tells the kind from them.
    QByteArray block00(3, '\0');
    block00[1] = char(record.firmware / 100);
    block00[2] = char(record.firmware % 100);
    DeviceInfo d = DecodeBlock00(block00, [](int) { return QString(); });
    d.ModuleNumber = record.moduleNumber;
    d.moduleNumberRead = record.moduleNumber != 0;
    return d;
}

QByteArray composeUnfinishedWrite(const UnfinishedWriteRecord &record)
{
    platform::IniFile ini;
    ini.setBytes(composeConfigFile(record.values));
    ini.writeInteger(ModuleSection, QStringLiteral("FIRMWARE"), record.firmware);
    ini.writeString(ModuleSection, QStringLiteral("SERIAL"), QString::number(record.moduleNumber));
    for (const auto &[name, value] : record.controls)
        ini.writeString(ControlsSection, name, quoted(value));
    for (int n = 1; n <= 8; ++n) {
        const TKXMSScript &s = record.scripts[static_cast<std::size_t>(n - 1)];
        ini.writeInteger(ScriptsSection, entryKey(n, "DAYS"), s.dni);
        ini.writeString(ScriptsSection, entryKey(n, "TEMPLATE"),
                        QString::fromLatin1(s.templateoriginal.toHex().toUpper()));
        ini.writeString(ScriptsSection, entryKey(n, "FROMMODULE"),
                        QString::fromLatin1(s.templatefromdevice.toHex().toUpper()));
    }
    return ini.toBytes();
}

std::optional<UnfinishedWriteRecord> parseUnfinishedWrite(const QByteArray &bytes, QString *error)
{
    const auto fail = [error](const QString &why) -> std::optional<UnfinishedWriteRecord> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    UnfinishedWriteRecord record;
    std::optional<ConfigValues> values = parseConfigFile(bytes, error);
    if (!values)
        return std::nullopt;
    record.values = std::move(*values);

    platform::IniFile ini;
    ini.setBytes(bytes);
    if (!ini.sectionExists(ModuleSection))
        return fail(
            QStringLiteral("brak sekcji [%1]: nie wiadomo, do którego modułu był zapis").arg(ModuleSection));
    const QString firmware = ini.readString(ModuleSection, QStringLiteral("FIRMWARE"));
    bool ok = false;
    record.firmware = firmware.toInt(&ok);
    if (!ok || record.firmware < 0 || record.firmware > 9999 ||
        deviceKindOf(record.firmware) == DeviceKind::Unknown)
        return fail(QStringLiteral("firmware modułu „%1” nie jest firmware modułu KX").arg(firmware));
    const QString serial = ini.readString(ModuleSection, QStringLiteral("SERIAL"), QStringLiteral("0"));
    record.moduleNumber = serial.toUInt(&ok);
    if (!ok)
        return fail(QStringLiteral("numer modułu „%1” nie jest liczbą").arg(serial));

    for (const QString &name : ini.keys(ControlsSection))
        record.controls.append({name, ini.readString(ControlsSection, name)});

    for (int n = 1; n <= 8; ++n) {
        TKXMSScript &s = record.scripts[static_cast<std::size_t>(n - 1)];
        const QString days = ini.readString(ScriptsSection, entryKey(n, "DAYS"), QStringLiteral("-1"));
        s.dni = days.toInt(&ok);
        if (!ok || s.dni < -1 || s.dni > MaxDays)
            return fail(
                QStringLiteral("wartość „%1” klucza %2 nie jest liczbą dni").arg(days, entryKey(n, "DAYS")));
        const std::optional<QByteArray> original =
            hexBytes(ini.readString(ScriptsSection, entryKey(n, "TEMPLATE")), MaxTemplateSize);
        const std::optional<QByteArray> fromModule =
            hexBytes(ini.readString(ScriptsSection, entryKey(n, "FROMMODULE")), ScriptFieldSize);
        if (!original || !fromModule)
            return fail(QStringLiteral("skrypt odczytu wpisu %1 jest uszkodzony").arg(n));
        s.templateoriginal = *original;
        s.templatefromdevice = *fromModule;
        if (!fromModule->isEmpty())
            s.templatereaded = decodeScript(*fromModule);
    }
    return record;
}

} // namespace kxcfg
