#include "unfinished_write_file.h"

#include "platform/base_folder.h"
#include "platform/ini_file.h"
#include "platform/win1250.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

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

// A kind's part of a file name: its name with nothing a file name may not hold.
QString kindToken(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::ROru: return QStringLiteral("ROr-u");
    case DeviceKind::VA1ZO3: return QStringLiteral("VA-1_ZO-3");
    case DeviceKind::KXqm: return QStringLiteral("KXqm");
    case DeviceKind::Unknown: break;
    }
    return QStringLiteral("nieznany");
}

const QString NoNumber = QStringLiteral("bez-numeru");

// One section as lines, each key once, in the order given.
void appendSection(QByteArray &out, const QString &section, const QList<QPair<QString, QString>> &values)
{
    if (!out.isEmpty() && !out.endsWith('\n') && !out.endsWith('\r'))
        out += "\r\n";
    out += '[' + platform::toWin1250(section) + "]\r\n";
    QSet<QString> seen;
    for (const auto &[key, value] : values) {
        const QString folded = key.toCaseFolded();
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        out += platform::toWin1250(key) + '=' + platform::toWin1250(value) + "\r\n";
    }
}

// A section's values by key, without regard to case.
QHash<QString, QString> valuesByKey(const platform::IniFile &ini, const QString &section)
{
    QHash<QString, QString> out;
    for (const auto &[key, value] : ini.values(section))
        out.insert(key.toCaseFolded(), value);
    return out;
}

// A field whose key the configuration section of an earlier version did not have was kept among the
// other controls (the time-sync interval of a VA-1/ZO-3 or KXqm): its value is taken from there, not
// from the key's default.
void takeFieldsKeptAmongTheControls(UnfinishedWriteRecord &record)
{
    const QList<ConfigKey> &keys = configFileKeys();
    QHash<QString, QString> controls;
    for (const auto &[name, value] : std::as_const(record.controls))
        controls.insert(name.toCaseFolded(), value);
    ConfigValues &values = record.values;
    for (auto it = values.defaulted.begin(); it != values.defaulted.end();) {
        const ConfigKey &k = keys[*it];
        const auto kept = controls.constFind(k.control.toCaseFolded());
        int number = 0;
        if (kept == controls.cend() ||
            (k.kind != ConfigKind::Text && !platform::strToIntOk(*kept, &number))) {
            ++it;
            continue;
        }
        values.texts[*it] = *kept;
        values.numbers[*it] = number;
        it = values.defaulted.erase(it);
    }
}

} // namespace

QString unfinishedWriteFolder()
{
    return platform::besideProgram(QStringLiteral("kxcfg_przerwane_zapisy"));
}

QString unfinishedWriteFileName(DeviceKind kind, quint32 moduleNumber)
{
    const QString number =
        moduleNumber == 0 ? NoNumber : QStringLiteral("%1").arg(moduleNumber, 6, 10, QLatin1Char('0'));
    return QDir(unfinishedWriteFolder())
        .filePath(kindToken(kind) + QLatin1Char('-') + number + QStringLiteral(".ini"));
}

std::optional<UnfinishedWriteKey> unfinishedWriteFileKey(const QString &fileName)
{
    for (const DeviceKind kind : {DeviceKind::ROru, DeviceKind::VA1ZO3, DeviceKind::KXqm}) {
        const QString head = kindToken(kind) + QLatin1Char('-');
        if (!fileName.startsWith(head) || !fileName.endsWith(QStringLiteral(".ini")))
            continue;
        const QString number = fileName.mid(head.size(), fileName.size() - head.size() - 4);
        if (number == NoNumber)
            return UnfinishedWriteKey{kind, 0};
        bool ok = false;
        const quint32 n = number.toUInt(&ok);
        // Only the name the program gives that module's file.
        if (ok && n != 0 && QFileInfo(unfinishedWriteFileName(kind, n)).fileName() == fileName)
            return UnfinishedWriteKey{kind, n};
    }
    return std::nullopt;
}

QString legacyUnfinishedWriteFileName()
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
    // The sections after the configuration's are written as lines, once each: a file of many
    // controls takes as long as its size.
    QByteArray out = composeConfigFile(record.values);
    appendSection(out, ModuleSection,
                  {{QStringLiteral("FIRMWARE"), QString::number(record.firmware)},
                   {QStringLiteral("SERIAL"), QString::number(record.moduleNumber)}});
    QList<QPair<QString, QString>> controls;
    controls.reserve(record.controls.size());
    for (const auto &[name, value] : record.controls)
        controls.append({name, quoted(value)});
    appendSection(out, ControlsSection, controls);
    QList<QPair<QString, QString>> scripts;
    for (int n = 1; n <= 8; ++n) {
        const TKXMSScript &s = record.scripts[static_cast<std::size_t>(n - 1)];
        scripts.append({entryKey(n, "DAYS"), QString::number(s.dni)});
        scripts.append({entryKey(n, "TEMPLATE"), QString::fromLatin1(s.templateoriginal.toHex().toUpper())});
        scripts.append(
            {entryKey(n, "FROMMODULE"), QString::fromLatin1(s.templatefromdevice.toHex().toUpper())});
    }
    appendSection(out, ScriptsSection, scripts);
    return out;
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

    // Each section is read in one pass: a file of many keys takes as long as its size.
    platform::IniFile ini;
    ini.setBytes(bytes);
    if (!ini.sectionExists(ModuleSection))
        return fail(
            QStringLiteral("brak sekcji [%1]: nie wiadomo, do którego modułu był zapis").arg(ModuleSection));
    const QHash<QString, QString> module = valuesByKey(ini, ModuleSection);
    const QHash<QString, QString> scripts = valuesByKey(ini, ScriptsSection);
    const auto scriptValue = [&scripts](int n, const char *what, const QString &def = {}) {
        return scripts.value(entryKey(n, what).toCaseFolded(), def);
    };
    const QString firmware = module.value(QStringLiteral("firmware"));
    bool ok = false;
    record.firmware = firmware.toInt(&ok);
    if (!ok || record.firmware < 0 || record.firmware > 9999 ||
        deviceKindOf(record.firmware) == DeviceKind::Unknown)
        return fail(QStringLiteral("firmware modułu „%1” nie jest firmware modułu KX").arg(firmware));
    // The speed lists of the configuration are the module's: a section kept before it said so gets
    // its firmware.
    if (record.values.firmware == 0)
        record.values.firmware = record.firmware;
    const QString serial = module.value(QStringLiteral("serial"), QStringLiteral("0"));
    record.moduleNumber = serial.toUInt(&ok);
    if (!ok)
        return fail(QStringLiteral("numer modułu „%1” nie jest liczbą").arg(serial));

    record.controls = ini.values(ControlsSection);
    takeFieldsKeptAmongTheControls(record);

    for (int n = 1; n <= 8; ++n) {
        TKXMSScript &s = record.scripts[static_cast<std::size_t>(n - 1)];
        const QString days = scriptValue(n, "DAYS", QStringLiteral("-1"));
        s.dni = days.toInt(&ok);
        if (!ok || s.dni < -1 || s.dni > MaxDays)
            return fail(
                QStringLiteral("wartość „%1” klucza %2 nie jest liczbą dni").arg(days, entryKey(n, "DAYS")));
        const std::optional<QByteArray> original = hexBytes(scriptValue(n, "TEMPLATE"), MaxTemplateSize);
        const std::optional<QByteArray> fromModule = hexBytes(scriptValue(n, "FROMMODULE"), ScriptFieldSize);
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
