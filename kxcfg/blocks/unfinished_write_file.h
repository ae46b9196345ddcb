#pragma once

// The values of a write of the configuration that stopped before its end, kept beside the program
// until they are written or let go, one file for each module (its kind and serial number) in a
// folder of their own: the configuration file's section "CFG", then the module they were being
// written to, the controls of the configuration view the configuration file does not keep, and
// the reading scripts of the schedule entries (Windows-1250, CR LF). The file keeps the
// passwords, as a configuration file does.
#include "config_file_format.h"
#include "device_info.h"
#include "reading_script.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <optional>

namespace kxcfg {

struct UnfinishedWriteRecord
{
    // The module: its firmware (major x 100 + minor), which tells its kind, and its serial number
    // (0 when it has none or it was not read).
    int firmware = 0;
    quint32 moduleNumber = 0;
    // One value per key of configFileKeys(), in its order.
    ConfigValues values;
    // The other controls by name, each value as text (a tick or an index as its number).
    QList<QPair<QString, QString>> controls;
    // The scripts of entries 1..8: the days and the template chosen, and the script read from the
    // module (its text follows from it).
    std::array<TKXMSScript, 8> scripts;
};

// No file of this kind is larger.
constexpr qint64 MaxUnfinishedWriteFileSize = qint64{1024} * 1024;

// The folder of the kept files beside the program.
QString unfinishedWriteFolder();
// A module's kept file in that folder, named for its kind and serial number: "ROr-u-100000.ini",
// "KXqm-bez-numeru.ini" for the modules of a kind that give no serial number (or 0).
QString unfinishedWriteFileName(DeviceKind kind, quint32 moduleNumber);
// The module a file of the folder is for, by its name; nullopt for a name the program does not
// give its files.
struct UnfinishedWriteKey
{
    DeviceKind kind = DeviceKind::Unknown;
    quint32 moduleNumber = 0;
    bool operator==(const UnfinishedWriteKey &) const = default;
};
std::optional<UnfinishedWriteKey> unfinishedWriteFileKey(const QString &fileName);
// The one file beside the program in which earlier versions kept the values of every module.
QString legacyUnfinishedWriteFileName();

// The module of a record as block 00 would describe it (kind, firmware, serial number).
DeviceInfo unfinishedWriteModule(const UnfinishedWriteRecord &record);

QByteArray composeUnfinishedWrite(const UnfinishedWriteRecord &record);
// A file that is not whole is refused with why: the configuration section as a configuration
// file's, a module of a kind the program knows, scripts of hexadecimal bytes no longer than their
// fields.
std::optional<UnfinishedWriteRecord> parseUnfinishedWrite(const QByteArray &bytes, QString *error);

} // namespace kxcfg
