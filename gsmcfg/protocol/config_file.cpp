#include "config_file.h"

#include "platform/base_folder.h"
#include "platform/dialogs.h"
#include "platform/file_read.h"
#include "platform/save_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace gsm {

namespace {

const QString kLoadFailed = QStringLiteral("Nie można wczytać pliku z konfiguracją!");
const QString kSaveFailed = QStringLiteral("Nie można zapisać pliku z konfiguracją!");

QString layoutName(Build build, int fwVersion)
{
    if (build == Build::KX)
        return QStringLiteral("VA-1/ZO-3/GSM");
    return usesConfig102(build, fwVersion) ? QStringLiteral("01.02") : QStringLiteral("01.03");
}

// Why a file of this size is no configuration of the layout (without the file's name).
QString sizeError(qint64 actual, Build build, int fwVersion)
{
    const int expected = configFileSize(build, fwVersion);
    const QString layout = layoutName(build, fwVersion);
    if (actual == 0)
        return QStringLiteral("plik jest pusty, a konfiguracja modułu %1 zajmuje %2 B")
            .arg(layout)
            .arg(expected);
    return QStringLiteral("plik ma %1 B, a konfiguracja modułu %2 zajmuje %3 B: %4")
        .arg(actual)
        .arg(layout)
        .arg(expected)
        .arg(actual < expected ? QStringLiteral("plik jest niepełny")
                               : QStringLiteral("to nie jest plik z tą konfiguracją"));
}

void tell(const QString &text, const QString &title)
{
    platform::dialogs().message(text, platform::MsgKind::Error, platform::mbOK, title);
}

} // namespace

QString configFileExtension(Build build, int fwVersion)
{
    if (build == Build::KX)
        return QStringLiteral("kx1kx3");
    return fwVersion > 102 ? QStringLiteral("xjgsm103") : QStringLiteral("xjgsm");
}

int fwVersionOfFileName(Build build, const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
    return extension == (build == Build::KX ? QStringLiteral("kx1kx3") : QStringLiteral("xjgsm")) ? 102 : 103;
}

QString withLayoutExtension(const QString &path, Build build, int fwVersion)
{
    if (QFileInfo(path).fileName().contains(u'.'))
        return path;
    return path + u'.' + configFileExtension(build, fwVersion);
}

QString configFileFilter(Build build)
{
    return build == Build::KX ? QStringLiteral("Pliki konfiguracyjne VA-1/ZO-3/GSM (*.kx1kx3 *.kx1kx3)")
                              : QStringLiteral("Pliki konfiguracyjne XJ/GSM (*.xjgsm *.xjgsm103)");
}

QString configFolder()
{
    const QString folder = platform::besideProgram(QStringLiteral("Konfiguracje"));
    QDir().mkpath(folder);
    return folder;
}

int configFileSize(Build build, int fwVersion)
{
    int total = 0;
    for (const quint8 b : writableBlocks)
        total += blockSize(b, build, fwVersion);
    return total;
}

QByteArray encodeConfigFile(const GsmRecords &records, Build build, int fwVersion)
{
    QByteArray out;
    out.reserve(configFileSize(build, fwVersion));
    for (const quint8 b : writableBlocks)
        out += records.blockImage(b, build, fwVersion);
    return out;
}

std::optional<GsmRecords> decodeConfigFile(const QByteArray &bytes, Build build, int fwVersion,
                                           const GsmRecords &base, QString *error)
{
    if (bytes.size() != configFileSize(build, fwVersion)) {
        if (error)
            *error = sizeError(bytes.size(), build, fwVersion);
        return std::nullopt;
    }
    GsmRecords records = base;
    qsizetype at = 0;
    for (const quint8 b : writableBlocks) {
        const int n = blockSize(b, build, fwVersion);
        records.setBlockImage(b, bytes.mid(at, n), build, fwVersion);
        at += n;
    }
    return records;
}

std::optional<LoadedConfigFile> readConfigFile(const QString &path, Build build, const GsmRecords &base,
                                               const QString &title)
{
    const int fw = fwVersionOfFileName(build, path);
    // Every refusal names the file and says why.
    const auto fail = [&](const QString &why) {
        tell(QStringLiteral("%1\n%2: %3").arg(kLoadFailed, QDir::toNativeSeparators(path), why), title);
        return std::nullopt;
    };
    // Nothing larger than the layout is read into memory.
    platform::FileReadError readError;
    const std::optional<QByteArray> bytes =
        platform::readRegularFile(path, configFileSize(build, fw), &readError);
    if (!bytes) {
        if (readError.kind == platform::FileReadError::Kind::TooLarge && readError.size > 0)
            return fail(sizeError(readError.size, build, fw));
        return fail(readError.reason());
    }
    QString why;
    std::optional<GsmRecords> records = decodeConfigFile(*bytes, build, fw, base, &why);
    if (!records)
        return fail(why);
    return LoadedConfigFile{*records, fw};
}

bool writeConfigFile(const QString &path, const GsmRecords &records, Build build, int fwVersion,
                     const QString &title)
{
    QString why;
    if (platform::writeFileAtomically(path, encodeConfigFile(records, build, fwVersion), &why, true))
        return true;
    tell(QStringLiteral("%1\n%2").arg(kSaveFailed, why), title);
    return false;
}

} // namespace gsm
