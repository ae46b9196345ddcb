#include "kept_write.h"

#include "config_file.h"
#include "gsm_exchange.h"

#include "platform/base_folder.h"
#include "platform/file_read.h"
#include "platform/message_text.h"
#include "platform/save_file.h"
#include "platform/win1250.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace gsm {

namespace {

// The version and serial-number records follow the configuration.
int identitySize(Build build)
{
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

QString fileNamePart(const TGSMSerial &serial)
{
    if (!hasSerial(serial))
        return NoSerial;
    QByteArray number = serial.SerialNo;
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

QString earlierFileNamePart(const TGSMSerial &serial)
{
    const QByteArray number = fieldBytes(serial.SerialNo).trimmed();
    if (number.isEmpty())
        return NoSerial;
    const bool plain = std::all_of(number.begin(), number.end(), letterOrDigit);
    return plain ? QString::fromLatin1(number) : u'x' + QString::fromLatin1(number.toHex());
}

QString pathOf(Build build, const QString &part)
{
    return keptWriteFolder() + u'/' + programShortNameOf(build) + u'-' + part + QStringLiteral(".zapis");
}

// Whether anything is there, a link that leads nowhere included.
bool present(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool regularFile(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// The values of one file, when they can be used for the module; else the reason.
std::optional<KeptWrite> readFile(const QString &path, Build build, const GsmRecords &module, QString *error)
{
    int largest = 0;
    for (const int fw : layoutFirmwares(build))
        largest = std::max(largest, keptWriteFileSize(build, fw));
    platform::FileReadError readError;
    const std::optional<QByteArray> bytes =
        platform::readRegularFile(path, largest, &readError, platform::Links::Refuse);
    QString why;
    std::optional<KeptWrite> kept;
    if (!bytes)
        why = readError.kind == platform::FileReadError::Kind::TooLarge && readError.size > 0
                  ? QStringLiteral("plik ma %1 B, a wartości zapisu zajmują najwyżej %2 B")
                        .arg(readError.size)
                        .arg(largest)
                  : readError.reason();
    else
        kept = decodeKeptWrite(*bytes, build, &why);
    if (kept && !sameModule(kept->records, module)) {
        why = QStringLiteral("plik zawiera wartości zapisu do innego modułu (%1)")
                  .arg(moduleName(kept->records));
        kept.reset();
    }
    if (!kept)
        *error = QStringLiteral("%1: %2").arg(platform::quotedPath(path), why);
    return kept;
}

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
    const bool rest = std::any_of(field.begin() + text.size(), field.end(), [](char c) { return c != '\0'; });
    const bool control = std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<quint8>(c);
        return u < 0x20 || u == 0x7F;
    });
    const QString shown = platform::fromWin1250(text);
    if (!rest && !control && shown == shown.trimmed())
        return shown;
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

bool sameModule(const GsmRecords &a, const GsmRecords &b)
{
    if (fieldBytes(a.FGSMVersion.ModuleName) != fieldBytes(b.FGSMVersion.ModuleName))
        return false;
    return a.FGSMSerial.SerialNo == b.FGSMSerial.SerialNo ||
           (!hasSerial(a.FGSMSerial) && !hasSerial(b.FGSMSerial));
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
    const int fw = v.Major * 100 + v.Minor;
    if (GsmExchange::moduleFamily(v) != build || usesConfig102(build, fw) != usesConfig102(build, *layout))
        return fail(
            QStringLiteral("plik nie zawiera wartości zapisu do modułu obsługiwanego przez ten program"));
    std::optional<GsmRecords> records = decodeConfigFile(bytes.left(configSize), build, *layout, identity);
    if (!records)
        return fail(QStringLiteral("plik jest uszkodzony"));
    return KeptWrite{*records, fw};
}

std::optional<KeptWrite> readKeptWrite(Build build, const GsmRecords &module, QString *path, QString *error)
{
    error->clear();
    const QString folder = keptWriteFolder();
    *path = folder;
    if (const QString refusal = platform::ownFolderRefusal(folder); !refusal.isEmpty()) {
        *error = refusal;
        return std::nullopt;
    }
    const QString file = keptWritePath(build, module.FGSMSerial);
    *path = file;
    if (present(file))
        return readFile(file, build, module, error);
    // A file an earlier version named: its name may be another module's too, so it is taken only
    // when it holds this module's values.
    const QString earlier = earlierKeptWritePath(build, module.FGSMSerial);
    if (earlier == file || !present(earlier))
        return std::nullopt;
    QString why;
    std::optional<KeptWrite> kept = readFile(earlier, build, module, &why);
    if (kept)
        *path = earlier;
    return kept;
}

bool writeKeptWrite(const KeptWrite &kept, Build build, QString *error)
{
    const QString folder = keptWriteFolder();
    if (!present(folder))
        QDir().mkdir(folder);
    // Checked once it is there: whatever took its place is left as it is.
    if (const QString refusal = platform::ownFolderRefusal(folder); !refusal.isEmpty()) {
        *error = refusal;
        return false;
    }
    const TGSMSerial &serial = kept.records.FGSMSerial;
    const QString path = keptWritePath(build, serial);
    if (!platform::writeFileAtomically(path, encodeKeptWrite(kept, build), error, true,
                                       platform::Links::Refuse))
        return false;
    const QString earlier = earlierKeptWritePath(build, serial);
    if (earlier != path) {
        QString why;
        if (readFile(earlier, build, kept.records, &why))
            removeKeptWrite(earlier);
    }
    return true;
}

bool removeKeptWrite(const QString &path)
{
    if (!platform::ownFolderRefusal(QFileInfo(path).path()).isEmpty() || !regularFile(path))
        return false;
    return QFile::remove(path);
}

QStringList removeKeptWrites(Build build, const GsmRecords &module)
{
    QStringList removed;
    const QString path = keptWritePath(build, module.FGSMSerial);
    if (removeKeptWrite(path))
        removed.append(path);
    const QString earlier = earlierKeptWritePath(build, module.FGSMSerial);
    QString why;
    if (earlier != path && present(earlier) && readFile(earlier, build, module, &why) &&
        removeKeptWrite(earlier))
        removed.append(earlier);
    return removed;
}

} // namespace gsm
