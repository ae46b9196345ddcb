#include "config_file.h"
#include "gsm_log.h"

#include "platform/base_folder.h"
#include "platform/dialogs.h"
#include "platform/file_read.h"
#include "platform/message_text.h"
#include "platform/save_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace gsm {

namespace {

const QString kLoadFailed = QStringLiteral("Nie można wczytać pliku z konfiguracją!");
const QString kSaveFailed = QStringLiteral("Nie można zapisać pliku z konfiguracją!");

// The firmware layouts of a build's files: 01.02 and 01.03 in XJGSMCfg, one in KX1KX3Cfg (its
// firmware number chooses nothing).
QList<int> fileLayouts(Build build)
{
    return build == Build::XJ ? QList<int>{102, 103} : QList<int>{102};
}

// The layout of a build whose files have this size.
std::optional<int> layoutOfSize(qint64 size, Build build)
{
    for (const int fw : fileLayouts(build)) {
        if (configFileSize(build, fw) == size)
            return fw;
    }
    return std::nullopt;
}

// The text after the last dot of a file's name; empty when it has none.
QString extensionOf(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// The layout a file's name gives when its extension is one of a build's own, exactly.
std::optional<int> layoutOfExtension(const QString &fileName, Build build)
{
    const QString extension = extensionOf(fileName);
    for (const int fw : fileLayouts(build)) {
        if (extension == configFileExtension(build, fw))
            return fw;
    }
    return std::nullopt;
}

// A module family and, in XJGSMCfg, the firmware of a layout: "QV-1/JQ-3/GSM z oprogramowaniem
// 01.02", "VA-1/ZO-3/GSM".
QString layoutTitle(Build build, int fwVersion)
{
    if (build == Build::KX)
        return moduleFamilyName(build);
    return moduleFamilyName(build) + (usesConfig102(build, fwVersion)
                                          ? QStringLiteral(" z oprogramowaniem 01.02")
                                          : QStringLiteral(" z oprogramowaniem 01.03"));
}

// Why a file of this size is no configuration of the layouts (without the file's name): "plik ma
// 787 B, a konfiguracja modułu QV-1/JQ-3/GSM zajmuje 788 B (oprogramowanie 01.02) lub 789 B
// (01.03): plik jest niepełny."
QString sizeError(qint64 actual, Build build, const QList<int> &layouts)
{
    QString expected;
    int smallest = configFileSize(build, layouts.constFirst());
    if (layouts.size() == 1) {
        expected = QStringLiteral("modułu %1 zajmuje %2 B")
                       .arg(layoutTitle(build, layouts.constFirst()))
                       .arg(smallest);
    } else {
        QStringList sizes;
        for (const int fw : layouts) {
            const int size = configFileSize(build, fw);
            smallest = std::min(smallest, size);
            sizes << QStringLiteral("%1 B (%2%3)")
                         .arg(size)
                         .arg(sizes.isEmpty() ? QStringLiteral("oprogramowanie ") : QString())
                         .arg(usesConfig102(build, fw) ? QStringLiteral("01.02") : QStringLiteral("01.03"));
        }
        expected = QStringLiteral("modułu %1 zajmuje %2")
                       .arg(moduleFamilyName(build), sizes.join(QStringLiteral(" lub ")));
    }
    if (actual == 0)
        return QStringLiteral("plik jest pusty, a konfiguracja %1.").arg(expected);
    return QStringLiteral("plik ma %1 B, a konfiguracja %2: %3.")
        .arg(actual)
        .arg(expected, actual < smallest ? QStringLiteral("plik jest niepełny")
                                         : QStringLiteral("to nie jest plik z tą konfiguracją"));
}

// A file of the other build's family: by its size, or by its extension when its size fits no
// layout (then it is cut short or has more than a configuration). Named as such, with both
// families.
QString otherFamilyError(const QString &fileName, qint64 size, Build build)
{
    const Build other = build == Build::XJ ? Build::KX : Build::XJ;
    const QString here = QStringLiteral("a ten program konfiguruje moduły %1.").arg(moduleFamilyName(build));
    if (const std::optional<int> fw = layoutOfSize(size, other))
        return QStringLiteral("to konfiguracja modułu %1, %2 Formularz pozostał bez zmian; ten plik wczytuje "
                              "program „%3”.")
            .arg(layoutTitle(other, *fw), here, configuratorName(other));
    const std::optional<int> fw = layoutOfExtension(fileName, other);
    if (!fw)
        return {};
    return QStringLiteral(
               "to plik konfiguracji modułu %1 (*.%2), %3 Formularz pozostał bez zmian. Do tego %4")
        .arg(layoutTitle(other, *fw), configFileExtension(other, *fw), here, sizeError(size, other, {*fw}));
}

// Why a file of this name and size is no configuration file of the build; empty when it is one.
QString fileRefusal(const QString &fileName, qint64 size, Build build)
{
    if (layoutOfSize(size, build))
        return {};
    if (const QString other = otherFamilyError(fileName, size, build); !other.isEmpty())
        return other;
    return sizeError(size, build, fileLayouts(build));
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
    return extensionOf(fileName) == configFileExtension(build, 102) ? 102 : 103;
}

QString withLayoutExtension(const QString &path, Build build, int fwVersion)
{
    if (QFileInfo(path).fileName().contains(u'.'))
        return path;
    return path + u'.' + configFileExtension(build, fwVersion);
}

QString configFileFilter(Build build)
{
    return build == Build::KX ? QStringLiteral("Pliki konfiguracyjne VA-1/ZO-3/GSM (*.kx1kx3)")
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
            *error = sizeError(bytes.size(), build, {fwVersion});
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

std::optional<int> configFileLayout(const QString &fileName, qint64 size, Build build, QString *error)
{
    if (const std::optional<int> fw = layoutOfSize(size, build))
        return build == Build::XJ ? *fw : fwVersionOfFileName(build, fileName);
    if (error)
        *error = fileRefusal(fileName, size, build);
    return std::nullopt;
}

std::optional<LoadedConfigFile> readConfigFile(const QString &path, Build build, const GsmRecords &base,
                                               const QString &title)
{
    // Every refusal names the file and says why.
    const auto fail = [&](const QString &why) {
        const QString text = QStringLiteral("%1\n%2: %3")
                                 .arg(kLoadFailed, platform::quotedPath(path), platform::sentence(why));
        writeGsmLog(build, QStringLiteral("Odczyt konf. z pliku"), logLine(text));
        tell(text, title);
        return std::nullopt;
    };
    // Nothing larger than the largest layout of either build is read into memory: a file of the
    // other build is told as such.
    qint64 largest = 0;
    for (const Build b : {Build::XJ, Build::KX}) {
        for (const int fw : fileLayouts(b))
            largest = std::max<qint64>(largest, configFileSize(b, fw));
    }
    platform::FileReadError readError;
    const std::optional<QByteArray> bytes = platform::readRegularFile(path, largest, &readError);
    if (!bytes) {
        if (readError.kind == platform::FileReadError::Kind::TooLarge && readError.size > 0)
            return fail(fileRefusal(path, readError.size, build));
        return fail(readError.reason());
    }
    QString why;
    const std::optional<int> fw = configFileLayout(path, bytes->size(), build, &why);
    if (!fw)
        return fail(why);
    std::optional<GsmRecords> records = decodeConfigFile(*bytes, build, *fw, base, &why);
    if (!records)
        return fail(why);
    return LoadedConfigFile{*records, *fw};
}

platform::SavedAs saveConfigFileAs(const GsmRecords &records, Build build, int fwVersion,
                                   const QString &title)
{
    platform::SaveAsRequest request;
    request.caption = QStringLiteral("Zapisz konfigurację do pliku");
    request.folder = configFolder();
    request.filter = configFileFilter(build);
    request.finalName = [build, fwVersion](const QString &chosen) {
        return withLayoutExtension(chosen, build, fwVersion);
    };
    request.askBeforeOverwrite = true;
    request.title = title;
    request.failedText = kSaveFailed;
    request.log = [build](const QString &line) {
        writeGsmLog(build, QStringLiteral("Zapis konf. do pliku"), line);
    };
    request.savedLine = platform::configSavedLine;
    request.write = [bytes = encodeConfigFile(records, build, fwVersion)](const QString &path,
                                                                          QString *error) {
        return platform::writeFileAtomically(path, bytes, error, true);
    };
    return platform::saveAs(request);
}

} // namespace gsm
