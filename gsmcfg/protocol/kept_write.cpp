/*
 * Names, encodes and decodes the file that holds the values of an interrupted configuration write
 * to one module. The name comes from the module's serial number; the bytes are the configuration
 * followed by the version and serial-number records, and the total size tells which layout they
 * have. Decoding reads the two identity records first, checks them against that layout and then
 * reads the configuration with them. The files themselves are reached through the store that
 * keptWriteStore() sets up.
 */
#include "kept_write.h"

#include "config_file.h"
#include "gsm_exchange.h"
#include "gsm_log.h"

#include "platform/base_folder.h"
#include "platform/message_text.h"
#include "platform/win1250.h"

#include <QFileInfo>

namespace gsm {

namespace {

// The version and serial-number records follow the configuration.
int identitySize(Build build)
{
    // The firmware number is fixed at 103, so the file sizes rely on these two records being
    // equally long in each layout.
    return blockSize(blkVersion, build, 103) + blockSize(blkSerial, build, 103);
}

// The firmware numbers whose layouts a program has: one each for the two XJ layouts, one for KX.
QList<int> layoutFirmwares(Build build)
{
    return build == Build::XJ ? QList<int>{102, 103} : QList<int>{1200};
}

bool letterOrDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

const QString NoSerial = QStringLiteral("bez-numeru");

// A hyphen in a serial number is written "%2D", so no number can take the name NoSerial gives.
QString fileNamePart(const TGSMSerial &serial)
{
    if (!hasSerial(serial))
        return NoSerial;
    QByteArray number = serial.SerialNo;
    // Cannot empty the number, as hasSerial() has found a byte that is not zero. Zero bytes inside
    // the number stay.
    while (number.endsWith('\0'))
        number.chop(1);
    // No path separator or dot comes from the module, and no two numbers share a name.
    QString part;
    for (const char c : number) {
        if (letterOrDigit(c))
            part += QLatin1Char(c);
        else
            part += QStringLiteral("%%1").arg(static_cast<quint8>(c), 2, 16, QLatin1Char('0')).toUpper();
    }
    return part;
}

// Two numbers can share a name here: "/" gives "x2f", and so does the number "x2f". The name alone
// therefore does not prove whose values a file holds.
QString earlierFileNamePart(const TGSMSerial &serial)
{
    const QByteArray number = fieldBytes(serial.SerialNo).trimmed();
    if (number.isEmpty())
        return NoSerial;
    const bool plain = std::all_of(number.begin(), number.end(), letterOrDigit);
    return plain ? QString::fromLatin1(number) : u'x' + QString::fromLatin1(number.toHex());
}

// isKeptWriteName() looks for this prefix and ending, so they have to change together.
QString pathOf(Build build, const QString &part)
{
    return keptWriteFolder() + u'/' + programShortNameOf(build) + u'-' + part + QStringLiteral(".zapis");
}

// No kept file of either program comes near it.
constexpr qint64 kReadCap = 4096;

} // namespace

QString programShortNameOf(Build build)
{
    return build == Build::XJ ? QStringLiteral("XJGSMCFG") : QStringLiteral("KX1KX3CFG");
}

QString keptWriteFolder()
{
    return platform::besideProgram(QStringLiteral("Niedokończone zapisy"));
}

QString keptWritePath(Build build, const TGSMSerial &serial)
{
    return pathOf(build, fileNamePart(serial));
}

QString earlierKeptWritePath(Build build, const TGSMSerial &serial)
{
    return pathOf(build, earlierFileNamePart(serial));
}

bool hasSerial(const TGSMSerial &serial)
{
    return std::any_of(serial.SerialNo.begin(), serial.SerialNo.end(),
                       [](char c) { return c != '\0' && c != ' '; });
}

QString serialText(const TGSMSerial &serial)
{
    const QByteArray &field = serial.SerialNo;
    const QByteArray text = fieldBytes(field);
    // Zero bytes that merely fill the field do not count: "12" followed by zeros is shown plainly.
    const bool rest = std::any_of(field.begin() + text.size(), field.end(), [](char c) { return c != '\0'; });
    const bool control = std::any_of(text.begin(), text.end(), [](char c) {
        // Unsigned, so that bytes from 0x80 up, such as Polish letters, do not come out below
        // 0x20.
        const auto u = static_cast<quint8>(c);
        return u < 0x20 || u == 0x7F;
    });
    const QString shown = platform::fromWin1250(text);
    if (!rest && !control && shown == shown.trimmed())
        return shown;
    // Both texts go into one arg() call, so a "%2" inside the serial number is not taken for the
    // second placeholder.
    return QStringLiteral("\u201e%1\u201d (bajty pola: %2)")
        .arg(shown, QString::fromLatin1(field.toHex(' ').toUpper()));
}

QString moduleName(const GsmRecords &records)
{
    const QString name = fieldText(records.FGSMVersion.ModuleName);
    const QString shownName = name.isEmpty() ? QStringLiteral("bez nazwy") : name;
    if (!hasSerial(records.FGSMSerial))
        return QStringLiteral("%1 bez numeru seryjnego").arg(shownName);
    return QStringLiteral("%1 nr %2").arg(shownName, serialText(records.FGSMSerial));
}

QByteArray moduleIdentity(const GsmRecords &records)
{
    // The zero byte ends the name: without it, name "A" with number "B1" and name "AB" with number
    // "1" would give the same bytes.
    QByteArray identity = fieldBytes(records.FGSMVersion.ModuleName) + '\0';
    if (hasSerial(records.FGSMSerial))
        identity += records.FGSMSerial.SerialNo;
    return identity;
}

bool sameModule(const GsmRecords &a, const GsmRecords &b)
{
    return moduleIdentity(a) == moduleIdentity(b);
}

int keptWriteFileSize(Build build, int fwVersion)
{
    return configFileSize(build, fwVersion) + identitySize(build);
}

QByteArray encodeKeptWrite(const KeptWrite &kept, Build build)
{
    return encodeConfigFile(kept.records, build, kept.fwVersion) +
           kept.records.blockImage(blkVersion, build, kept.fwVersion) +
           kept.records.blockImage(blkSerial, build, kept.fwVersion);
}

std::optional<KeptWrite> decodeKeptWrite(const QByteArray &bytes, Build build, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // The size tells the layout of the configuration record.
    std::optional<int> layout;
    // Size is the only mark of a layout, so the layouts of one program must differ in length; with
    // equal sizes the last would win.
    for (const int fw : layoutFirmwares(build)) {
        if (bytes.size() == keptWriteFileSize(build, fw))
            layout = fw;
    }
    if (!layout)
        return fail(QStringLiteral("plik ma %1 B, a wartości zapisu zachowane przez ten program zajmują %2")
                        .arg(bytes.size())
                        .arg(build == Build::XJ
                                 ? QStringLiteral("%1 lub %2 B")
                                       .arg(keptWriteFileSize(build, 102))
                                       .arg(keptWriteFileSize(build, 103))
                                 : QStringLiteral("%1 B").arg(keptWriteFileSize(build, 1200))));
    const int configSize = configFileSize(build, *layout);
    GsmRecords identity;
    identity.setBlockImage(blkVersion, bytes.mid(configSize), build, *layout);
    identity.setBlockImage(blkSerial, bytes.mid(configSize + blockSize(blkVersion, build, *layout)), build,
                           *layout);
    const TGSMVersion &v = identity.FGSMVersion;
    // Major 1 and minor 3 give 103, the form the layout numbers have.
    const int fw = v.Major * 100 + v.Minor;
    // The two firmware numbers need not be equal, but both must use the same configuration layout:
    // a version record of 1.03 in a file of the 1.02 size is refused.
    if (GsmExchange::moduleFamily(v) != build || usesConfig102(build, fw) != usesConfig102(build, *layout))
        return fail(
            QStringLiteral("plik nie zawiera wartości zapisu do modułu obsługiwanego przez ten program"));
    std::optional<GsmRecords> records = decodeConfigFile(bytes.left(configSize), build, *layout, identity);
    if (!records)
        return fail(QStringLiteral("plik jest uszkodzony"));
    // The number kept is the one in the version record, not the one the size stood for.
    return KeptWrite{*records, fw};
}

platform::KeptStore keptWriteStore(Build build)
{
    // Read up to a bound well above every layout, so that a file of another size is named by its size.
    return platform::KeptStore(
        keptWriteFolder(), platform::KeptStore::Format{kReadCap, false},
        [build](const QString &text) { writeGsmLog(build, QStringLiteral("Niedokończony zapis"), text); });
}

bool isKeptWriteName(Build build, const QString &fileName)
{
    return fileName.startsWith(programShortNameOf(build) + u'-') &&
           fileName.endsWith(QStringLiteral(".zapis"));
}

} // namespace gsm
