#include "kept_write.h"

#include "config_file.h"
#include "gsm_exchange.h"

#include "platform/base_folder.h"
#include "platform/file_read.h"
#include "platform/save_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

QString fileNamePart(const TGSMSerial &serial)
{
    const QByteArray number = fieldBytes(serial.SerialNo).trimmed();
    if (number.isEmpty())
        return QStringLiteral("bez-numeru");
    const bool plain = std::all_of(number.begin(), number.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
    // Anything else is named by its bytes: no path separator or dot comes from the module.
    return plain ? QString::fromLatin1(number) : u'x' + QString::fromLatin1(number.toHex());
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
    return keptWriteFolder() + u'/' + programShortNameOf(build) + u'-' + fileNamePart(serial) +
           QStringLiteral(".zapis");
}

QString moduleName(const GsmRecords &records)
{
    const QString name = fieldText(records.FGSMVersion.ModuleName);
    const QString number = fieldText(records.FGSMSerial.SerialNo);
    return QStringLiteral("%1 nr %2")
        .arg(name.isEmpty() ? QStringLiteral("bez nazwy") : name,
             number.isEmpty() ? QStringLiteral("(brak)") : number);
}

bool sameModule(const GsmRecords &a, const GsmRecords &b)
{
    return fieldBytes(a.FGSMVersion.ModuleName) == fieldBytes(b.FGSMVersion.ModuleName) &&
           fieldBytes(a.FGSMSerial.SerialNo) == fieldBytes(b.FGSMSerial.SerialNo);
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

std::optional<KeptWrite> readKeptWrite(const QString &path, Build build, const GsmRecords &expected,
                                       QString *error)
{
    error->clear();
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    int largest = 0;
    for (const int fw : layoutFirmwares(build))
        largest = std::max(largest, keptWriteFileSize(build, fw));
    platform::FileReadError readError;
    const std::optional<QByteArray> bytes = platform::readRegularFile(path, largest, &readError);
    if (!bytes) {
        *error = readError.kind == platform::FileReadError::Kind::TooLarge && readError.size > 0
                     ? QStringLiteral("plik ma %1 B, a wartości zapisu zajmują najwyżej %2 B")
                           .arg(readError.size)
                           .arg(largest)
                     : readError.reason();
        return std::nullopt;
    }
    std::optional<KeptWrite> kept = decodeKeptWrite(*bytes, build, error);
    if (kept && !sameModule(kept->records, expected)) {
        *error = QStringLiteral("plik zawiera wartości zapisu do innego modułu (%1)")
                     .arg(moduleName(kept->records));
        return std::nullopt;
    }
    return kept;
}

bool writeKeptWrite(const QString &path, const KeptWrite &kept, Build build, QString *error)
{
    QDir().mkpath(QFileInfo(path).path());
    return platform::writeFileAtomically(path, encodeKeptWrite(kept, build), error, true);
}

void removeKeptWrite(const QString &path)
{
    const QFileInfo info(path);
    if (info.isFile() && !info.isSymLink())
        QFile::remove(path);
}

} // namespace gsm
