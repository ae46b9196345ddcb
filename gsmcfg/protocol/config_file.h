#pragma once

#include "gsm_records.h"
#include "platform/save_as.h"

#include <QString>

#include <optional>

// GSM configuration files: the module's writable records (`writableBlocks`: configuration, APN,
// TCP ports, authorisations, SMS schedule, network control, phone book, address book, reading
// intervals, time server, data server, restart) one after another exactly as they travel to the
// module and in the order a write sends them, without header or checksum. The layout follows the
// build and, in XJGSMCfg, the module's firmware: ".xjgsm" 788 bytes (01.02), ".xjgsm103" 789
// bytes (01.03), ".kx1kx3" 794 bytes. The files keep passwords because their format does, so
// they are created readable by their owner only.
namespace gsm {

// "xjgsm", "xjgsm103" or "kx1kx3": the extension of the layout, without its dot.
QString configFileExtension(Build build, int fwVersion);
// The firmware number a file's name chooses: its extension, compared exactly (letter case
// included), "xjgsm" (XJGSMCfg) or "kx1kx3" (KX1KX3Cfg) gives 102, any other or none 103.
int fwVersionOfFileName(Build build, const QString &fileName);
// The layout to read a file of this name and size with: the one whose size it has (XJGSMCfg's
// layouts differ in size, so a file saved with 01.02 under any name is read as 01.02; in
// KX1KX3Cfg the name's firmware number, which chooses nothing). nullopt, with the reason, when
// the size is that of no layout of the build: a file of the other build's modules (by its size,
// or by its extension when it is cut short or too long) is named as such, with both families.
std::optional<int> configFileLayout(const QString &fileName, qint64 size, Build build,
                                    QString *error = nullptr);
// The name as chosen, or with "." and the layout's extension appended when it has none.
QString withLayoutExtension(const QString &path, Build build, int fwVersion);
// The file dialogs' filter.
QString configFileFilter(Build build);
// The folder of the configuration files, "Konfiguracje" beside the program (created).
QString configFolder();

int configFileSize(Build build, int fwVersion);
QByteArray encodeConfigFile(const GsmRecords &records, Build build, int fwVersion);
// Fills the writable records of a copy of base from a file's bytes. A file whose size is not
// that of the layout is refused (nullopt, with the reason): a shorter one is cut off, a longer
// one or one of the other layout would misplace every field.
std::optional<GsmRecords> decodeConfigFile(const QByteArray &bytes, Build build, int fwVersion,
                                           const GsmRecords &base, QString *error = nullptr);

// Reading and writing the files themselves, with the messages a technician sees.
struct LoadedConfigFile
{
    GsmRecords records;
    int fwVersion = 103;
};

// Reads the file with the layout configFileLayout() gives; nullopt, after saying why in a message
// captioned title, when it cannot be read or is no configuration file of the build.
std::optional<LoadedConfigFile> readConfigFile(const QString &path, Build build, const GsmRecords &base,
                                               const QString &title);
// "Zapisz konfigurację do pliku": asks for the file (in the folder of configuration files, the
// layout's extension added to a name without one) and writes it, readable by its owner only, through
// a temporary file; a regular file of that name is replaced only when the technician agrees ("Nie"
// is what Return, Escape and the box's close answer). What cannot be replaced, and why a file could
// not be written, is said in a box captioned title (platform::saveAs()). The file written, or why
// none was.
platform::SavedAs saveConfigFileAs(const GsmRecords &records, Build build, int fwVersion,
                                   const QString &title);

} // namespace gsm
