#include "config_file_format.h"

#include "device_info.h"

#include "platform/base_folder.h"
#include "platform/ini_file.h"
#include "platform/win1250.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPair>

#include <algorithm>

namespace kxcfg {

namespace {

const QString Section = QStringLiteral("CFG");
// The key that says which kind of module a file was saved for (not a control's).
const QString KindKey = QStringLiteral("DEVICEKIND");
// The key that says on which firmware's speed lists the file's positions were taken (not a
// control's either).
const QString FirmwareKey = QStringLiteral("FIRMWARE");

// A configuration file holds about ten kilobytes; anything this large is not one.
constexpr qsizetype MaxFileSize = qsizetype{1024} * 1024;

QList<ConfigKey> buildKeys()
{
    QList<ConfigKey> keys;
    const auto index = [&keys](const char *key, int def, const char *control = nullptr) {
        keys.append({QLatin1String(key), QLatin1String(control ? control : key), ConfigKind::Index,
                     QString::number(def)});
    };
    const auto check = [&keys](const QString &key, bool def, const QString &control = {}) {
        keys.append({key, control.isEmpty() ? key : control, ConfigKind::Check,
                     def ? QStringLiteral("1") : QStringLiteral("0")});
    };
    const auto text = [&keys](const QString &key, const QString &control = {}, const QString &def = {}) {
        keys.append({key, control.isEmpty() ? key : control, ConfigKind::Text, def});
    };
    const auto texts = [&text](std::initializer_list<const char *> names) {
        for (const char *n : names)
            text(QLatin1String(n));
    };

    index("RGTRYB", 1);
    texts({"EDPIN", "EDAPN", "EDUSER", "EDPASS", "EDSTARTCSDHOUR", "EDSTARTCSDMINUTE", "EDENDCSDHOUR",
           "EDENDCSDMINUTE"});
    check(QStringLiteral("CBPING"), true);
    text(QStringLiteral("EDPINGIP"));
    check(QStringLiteral("CBPING_REZ"), true);
    texts({"EDPINGIP_REZ", "EDPINGDELAY", "EDPINGTIMEOUT", "EDPINGTRIALS", "EDLOGTIME", "EDLOGTRIES"});
    index("RGTIMEGET", 0);
    text(QStringLiteral("EDGGETTIMEIP13"), QStringLiteral("edGetTimeIP13"));
    text(QStringLiteral("EDGGETTIMEPORT13"), QStringLiteral("edGetTimePort13"));
    // After the server's address and port, as in the block and in the ROr-u's keys; files saved
    // before it was kept lack it and load it as any missing key.
    text(QStringLiteral("EDGGETTIMEINTERVAL13"), QStringLiteral("edGetTimeInterval13"));
    check(QStringLiteral("CBGETTIME"), true);
    index("RGTIMESERVER", 0);
    text(QStringLiteral("EDGGETTIMEIP"), QStringLiteral("edGetTimeIP"));
    text(QStringLiteral("EDGGETTIMEPORT"), QStringLiteral("edGetTimePort"));
    text(QStringLiteral("EDGGETTIMEINTERVAL"), QStringLiteral("edGetTimeInterval"));
    check(QStringLiteral("CBPULSESYNCH"), false);
    text(QStringLiteral("EDPULSELENGTH"));
    index("RGPULSETYPE", 0);
    index("RGPULSEMODE", 0);
    text(QStringLiteral("EDFIRSTPULSEHOUR"));
    index("EDPULSEREPEATINTERVAL", 0);
    check(QStringLiteral("CBPULSESYNCH13"), false);
    text(QStringLiteral("EDFIRSTPULSEHOUR13"));
    check(QStringLiteral("CBCLOACTIVE"), true);
    check(QStringLiteral("CBCLOCSDACTIVE"), true);
    text(QStringLiteral("EDTCPPORTNR1"));
    index("CBSPEEDNR1", 0);
    index("DATABITSNR1", 0, "cbDataBitsNr1");
    check(QStringLiteral("CBRS485ACTIVE"), true);
    check(QStringLiteral("CBRS485CSDACTIVE"), true);
    text(QStringLiteral("EDTCPPORTNR2"));
    index("CBSPEEDNR2", 0);
    index("DATABITSNR2", 0, "cbDataBitsNr2");
    texts({"EDPACKETSIZENR1", "EDPACKETTIMEOUTNR1", "EDOWNHTTPPORT"});
    check(QStringLiteral("CBREMOTECONFIG"), false);
    text(QStringLiteral("EDREMOTEPASSWORD"));
    check(QStringLiteral("CBMAKERESTART"), true);
    texts({"EDRESTARTHOUR", "EDRESTARTMINUTE"});
    check(QStringLiteral("CBMAKERESTART2"), true);
    texts({"EDRESTARTHOUR2", "EDRESTARTMINUTE2"});
    for (const auto &[list, count] :
         {std::pair{"clbSchedulerMonthDays", 31}, std::pair{"clbSchedulerWeekDays", 7}}) {
        for (int i = 0; i < count; ++i) {
            keys.append({QLatin1String(list) + QString::number(i), QLatin1String(list), ConfigKind::Check,
                         QStringLiteral("0"), i});
        }
    }
    text(QStringLiteral("EDSCHEDULERSTARTHOUR"), {}, QStringLiteral("0"));
    text(QStringLiteral("EDSCHEDULERSTARTMINUTE"), {}, QStringLiteral("5"));
    text(QStringLiteral("EDSCHEDULERINTERVAL"), {}, QStringLiteral("0"));
    for (int n = 1; n <= 8; ++n) {
        const auto name = [n](const char *suffix) {
            return QStringLiteral("S%1").arg(n) + QLatin1String(suffix);
        };
        check(QStringLiteral("CB") + name("ACTIVE"), false);
        text(QStringLiteral("ED") + name("NRLICZNIKA"));
        check(QStringLiteral("RB") + name("485"), true);
        check(QStringLiteral("RB") + name("CLO"), false);
        text(QStringLiteral("ED") + name("FILENAME"));
        check(QStringLiteral("CB") + name("ADDDT"), false);
        check(QStringLiteral("CB") + name("COMPRESS"), false);
        for (const char *ftp : {"FTPADDRESS", "FTPPORT", "FTPDIR", "FTPUSER", "FTPPASS"})
            text(QStringLiteral("ED") + name(ftp));
    }
    for (const char *box : {"CBALLOWRESTART1", "CBALLOWRESTART2", "CBALLOWRESTART3"})
        check(QLatin1String(box), false);
    texts({"EDRESTARTPHONE1", "EDRESTARTPHONE2", "EDRESTARTPHONE3", "EDPREFIX"});
    return keys;
}

QByteArray trimmedBlanks(const QByteArray &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.mid(b, e - b);
}

QString unquoted(const QString &value)
{
    if (value.size() >= 2) {
        const QChar q = value.front();
        if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && value.back() == q)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

// Ini readers drop the blanks around a value and one pair of quotes enclosing it: a text that
// has either is written inside a pair of quotes, so that it is read back as it was.
QString protectedText(const QString &text)
{
    if (text.isEmpty())
        return text;
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    const QChar first = text.front(), last = text.back();
    const bool quoted =
        text.size() >= 2 && first == last && (first == QLatin1Char('"') || first == QLatin1Char('\''));
    if (quoted || blank(first) || blank(last))
        return QLatin1Char('"') + text + QLatin1Char('"');
    return text;
}

ConfigFileType configFileTypeOf(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::ROru: return {QStringLiteral("KXms (*.kxms)"), QStringLiteral("kxms")};
    case DeviceKind::VA1ZO3: return {QStringLiteral("VA-1/ZO-3 (*.kx13)"), QStringLiteral("kx13")};
    case DeviceKind::KXqm: return {QStringLiteral("KXqm (*.kxqm)"), QStringLiteral("kxqm")};
    case DeviceKind::Unknown: break;
    }
    return {QStringLiteral("GPRS-CFG (*.gprscfg)"), QStringLiteral("gprscfg")};
}

// The kind a file's "DEVICEKIND" names by its extension (empty: none said); nothing for a value
// that names no kind.
std::optional<DeviceKind> kindSaid(const QString &value)
{
    if (value.isEmpty())
        return DeviceKind::Unknown;
    for (const DeviceKind k : {DeviceKind::ROru, DeviceKind::VA1ZO3, DeviceKind::KXqm}) {
        if (value.compare(configFileTypeOf(k).extension, Qt::CaseInsensitive) == 0)
            return k;
    }
    return std::nullopt;
}

// The values of the keys found in a file's section (names in upper case), a missing key's its
// default; nothing when one is not what its key takes.
std::optional<ConfigValues> valuesOf(const QHash<QString, QString> &found, QString *error)
{
    const auto fail = [error](const QString &why) -> std::optional<ConfigValues> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    ConfigValues values;
    const QString kind = found.value(KindKey).trimmed();
    const std::optional<DeviceKind> savedFor = kindSaid(kind);
    if (!savedFor)
        return fail(QStringLiteral("wartość „%1” klucza %2 nie jest rodzajem modułu KX (kxms, kx13 ani kxqm)")
                        .arg(kind, KindKey));
    values.savedFor = *savedFor;
    const QString firmware = found.value(FirmwareKey).trimmed();
    if (!firmware.isEmpty()) {
        const bool number = platform::strToIntOk(firmware, &values.firmware);
        const DeviceKind kindOfFirmware = number ? deviceKindOf(values.firmware) : DeviceKind::Unknown;
        if (kindOfFirmware == DeviceKind::Unknown)
            return fail(QStringLiteral("wartość „%1” klucza %2 nie jest wersją firmware modułu KX")
                            .arg(firmware, FirmwareKey));
        if (values.savedFor != DeviceKind::Unknown && kindOfFirmware != values.savedFor)
            return fail(QStringLiteral("wartość „%1” klucza %2 nie jest wersją firmware modułu %3, dla "
                                       "którego zapisano plik (klucz %4)")
                            .arg(firmware, FirmwareKey, deviceKindTitle(values.savedFor), KindKey));
        // The firmware tells the kind of a file that does not say it.
        values.savedFor = kindOfFirmware;
    }
    const QList<ConfigKey> &keys = configFileKeys();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const ConfigKey &k = keys[i];
        const auto it = found.constFind(k.key.toUpper());
        if (it == found.cend())
            values.defaulted.append(i);
        const QString text = it == found.cend() ? k.def : *it;
        int number = 0;
        if (k.kind != ConfigKind::Text && !platform::strToIntOk(text, &number))
            return fail(QStringLiteral("wartość „%1” klucza %2 nie jest liczbą").arg(text, k.key));
        values.texts.append(text);
        values.numbers.append(number);
    }
    // A section that holds no value of the configuration is something else of that name.
    if (values.defaulted.size() == keys.size())
        return fail(QStringLiteral("sekcja [%1] nie zawiera żadnej wartości konfiguracji: nie jest to plik "
                                   "konfiguracji")
                        .arg(Section));
    return values;
}

// The keys a file is read for, by their names in upper case: those of the controls and those that
// say what the file was saved for.
const QHash<QString, QString> &readKeys()
{
    static const QHash<QString, QString> keys = [] {
        QHash<QString, QString> out;
        for (const ConfigKey &k : configFileKeys())
            out.insert(k.key.toUpper(), k.key);
        for (const QString &k : {KindKey, FirmwareKey})
            out.insert(k, k);
        return out;
    }();
    return keys;
}

// The keys of a file's section "CFG" as an ini reader reads them (names without regard to case, the
// first of two equal keys, the value without the blanks around it and one pair of enclosing quotes),
// with the keys of the configuration given again there or in a later section of the name.
struct SectionKeys
{
    QHash<QString, QString> found;     // by name in upper case
    QHash<QString, qsizetype> lineOf;  // of each key found
    QHash<QString, qsizetype> repeats; // places in `repeated`, by name
    QList<RepeatedKey> repeated;
    int sections = 0;
};

// A key of a section "CFG" on that line of the file: taken when it is the first of its name in the first
// section, noted as passed over when it is a key of the configuration given again.
void noteKey(SectionKeys *keys, const QString &key, const QString &value, qsizetype line, bool firstSection)
{
    if (!keys->lineOf.contains(key)) {
        if (firstSection) {
            keys->found.insert(key, value);
            keys->lineOf.insert(key, line);
        }
        return;
    }
    if (!readKeys().contains(key))
        return;
    auto at = keys->repeats.constFind(key);
    if (at == keys->repeats.cend()) {
        at = keys->repeats.insert(key, keys->repeated.size());
        keys->repeated.append({readKeys().value(key), {keys->found.value(key), keys->lineOf.value(key)}, {}});
    }
    keys->repeated[*at].passed.append({value, line});
}

// One pass over the lines: every line of the first section "CFG" is a key, a comment or blank (only that
// section is read); the reason when one is none of them, naming it.
QString readSection(const QByteArray &bytes, SectionKeys *keys)
{
    bool inSection = false, inLaterSection = false;
    qsizetype lineNumber = 0;
    for (qsizetype pos = 0; pos < bytes.size();) {
        qsizetype end = pos;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        const QByteArray line = trimmedBlanks(bytes.mid(pos, end - pos));
        ++lineNumber;
        pos = end + (bytes.mid(end, 2) == "\r\n" ? 2 : 1);
        if (line.startsWith('[') && line.indexOf(']') > 0) {
            const bool cfg = platform::fromWin1250(trimmedBlanks(line.mid(1, line.indexOf(']') - 1)))
                                 .compare(Section, Qt::CaseInsensitive) == 0;
            inSection = cfg && keys->sections++ == 0;
            inLaterSection = cfg && !inSection;
            continue;
        }
        if ((!inSection && !inLaterSection) || line.isEmpty() || line.startsWith(';'))
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq > 0) {
            noteKey(keys, platform::fromWin1250(trimmedBlanks(line.left(eq))).toUpper(),
                    unquoted(platform::fromWin1250(trimmedBlanks(line.mid(eq + 1)))), lineNumber, inSection);
        } else if (inSection) {
            return QStringLiteral("wiersz %1 nie jest wpisem konfiguracji: „%2”")
                .arg(lineNumber)
                .arg(platform::fromWin1250(line.left(60)));
        }
    }
    return {};
}

} // namespace

const QList<ConfigKey> &configFileKeys()
{
    static const QList<ConfigKey> keys = buildKeys();
    return keys;
}

ConfigFileType configFileType(DeviceKind kind)
{
    return configFileTypeOf(kind);
}

ConfigFileType configFileType(const DeviceInfo &device)
{
    // When several kinds were set, the last of ROr-u, VA-1/ZO-3, KXqm wins.
    if (device.IsKXqm)
        return configFileTypeOf(DeviceKind::KXqm);
    if (device.IsKX13)
        return configFileTypeOf(DeviceKind::VA1ZO3);
    if (device.IsKXms)
        return configFileTypeOf(DeviceKind::ROru);
    return configFileTypeOf(DeviceKind::Unknown);
}

QString configFileOpenFilter(const DeviceInfo &device)
{
    return configFileType(device).filter +
           QStringLiteral(";;Wszystkie pliki konfiguracji (*.kxms *.kx13 *.kxqm *.gprscfg)");
}

DeviceKind configFileKind(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const DeviceKind kind : {DeviceKind::ROru, DeviceKind::VA1ZO3, DeviceKind::KXqm}) {
        if (suffix == configFileTypeOf(kind).extension)
            return kind;
    }
    return DeviceKind::Unknown;
}

DeviceKind configFileKind(const QString &path, const ConfigValues &values)
{
    return values.savedFor != DeviceKind::Unknown ? values.savedFor : configFileKind(path);
}

QString configFileKindRefusal(DeviceKind fileKind, DeviceKind moduleKind, const QString &path)
{
    if (fileKind == DeviceKind::Unknown || moduleKind == DeviceKind::Unknown || fileKind == moduleKind)
        return {};
    QString kind = deviceKindTitle(fileKind);
    // A file renamed to another kind's extension (or to none) says its kind by its contents.
    if (!path.isEmpty() && configFileKind(path) != fileKind) {
        const QString suffix = QFileInfo(path).suffix();
        kind += QStringLiteral(" (zapisana jako *.%1, choć ").arg(configFileTypeOf(fileKind).extension) +
                (suffix.isEmpty() ? QStringLiteral("nazwa pliku nie ma rozszerzenia)")
                                  : QStringLiteral("plik ma rozszerzenie .%1)").arg(suffix));
    }
    return QStringLiteral("to konfiguracja modułu %1, a odczytano moduł %2. Formularz pozostał bez zmian; "
                          "dla tego modułu wczytaj plik *.%3 (albo *.%4).")
        .arg(kind, deviceKindTitle(moduleKind), configFileTypeOf(moduleKind).extension,
             configFileTypeOf(DeviceKind::Unknown).extension);
}

QString configFolder()
{
    const QString folder = platform::besideProgram(QStringLiteral("CFGS"));
    QDir().mkpath(folder);
    return folder;
}

std::optional<ConfigValues> parseConfigFile(const QByteArray &fileBytes, QString *error)
{
    const auto fail = [error](const QString &why) -> std::optional<ConfigValues> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (fileBytes.size() > MaxFileSize)
        return fail(QStringLiteral("plik jest zbyt duży, by był plikiem konfiguracji"));
    if (fileBytes.contains('\0'))
        return fail(QStringLiteral("plik nie jest plikiem tekstowym"));
    if (!fileBytes.isEmpty() && !fileBytes.endsWith('\n') && !fileBytes.endsWith('\r'))
        return fail(QStringLiteral("plik jest niekompletny (jego ostatni wiersz jest urwany)"));
    // A file saved by a Windows editor begins with the UTF-8 byte-order mark.
    QString why;
    const std::optional<QByteArray> text = platform::win1250FileText(fileBytes, &why);
    if (!text)
        return fail(why);
    SectionKeys keys;
    why = readSection(*text, &keys);
    if (!why.isEmpty())
        return fail(why);
    if (keys.sections == 0)
        return fail(
            QStringLiteral("plik nie zawiera sekcji [%1]: nie jest plikiem konfiguracji").arg(Section));

    std::optional<ConfigValues> values = valuesOf(keys.found, error);
    if (values) {
        values->repeated = keys.repeated;
        std::sort(values->repeated.begin(), values->repeated.end(),
                  [](const RepeatedKey &a, const RepeatedKey &b) { return a.taken.line < b.taken.line; });
    }
    return values;
}

QByteArray composeConfigFile(const ConfigValues &values, const QByteArray &existing)
{
    const QList<ConfigKey> &keys = configFileKeys();
    const auto valueOf = [&values](const ConfigKey &k, qsizetype i) {
        if (k.kind == ConfigKind::Text)
            return protectedText(values.texts[i]);
        if (k.kind == ConfigKind::Check)
            return values.numbers[i] != 0 ? QStringLiteral("1") : QStringLiteral("0");
        return QString::number(values.numbers[i]);
    };
    const qsizetype count = qMin(keys.size(), qMin(values.texts.size(), values.numbers.size()));
    // After the keys of the controls, what the file was saved for, each when known (a firmware tells
    // its kind, as the file is read).
    const DeviceKind kind =
        values.savedFor != DeviceKind::Unknown ? values.savedFor : deviceKindOf(values.firmware);
    const QList<QPair<QString, QString>> about = {
        {KindKey, kind != DeviceKind::Unknown ? configFileTypeOf(kind).extension : QString()},
        {FirmwareKey, values.firmware != 0 ? QString::number(values.firmware) : QString()}};
    if (existing.isEmpty()) {
        // A new file: the section and its keys in order.
        QByteArray out = '[' + Section.toLatin1() + "]\r\n";
        for (qsizetype i = 0; i < count; ++i)
            out += platform::toWin1250(keys[i].key + QLatin1Char('=') + valueOf(keys[i], i)) + "\r\n";
        for (const auto &[key, value] : about) {
            if (!value.isEmpty())
                out += platform::toWin1250(key + QLatin1Char('=') + value) + "\r\n";
        }
        return out;
    }
    platform::IniFile ini;
    ini.setBytes(existing);
    for (qsizetype i = 0; i < count; ++i)
        ini.writeString(Section, keys[i].key, valueOf(keys[i], i));
    for (const auto &[key, value] : about) {
        if (!value.isEmpty())
            ini.writeString(Section, key, value);
        else
            ini.deleteKey(Section, key);
    }
    return ini.toBytes();
}

} // namespace kxcfg
