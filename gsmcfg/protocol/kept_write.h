#pragma once

#include "gsm_records.h"

#include <QString>

#include <optional>

// The values of a configuration write that stopped part-way, kept beside the program for the
// module it went to until they are written or declined: one file per module in the folder
// "Niedokończone zapisy", named after the program and the module's serial number
// ("XJGSMCFG-26031601.zapis"). The file is a configuration file of the module's layout (the
// writable records one after another, see config_file.h) followed by the module's version and
// serial-number records, which say whose values they are; it keeps passwords, so it is readable by
// its owner only. Each program keeps its own files: the other program's layouts differ.
namespace gsm {

struct KeptWrite
{
    // The writable records, and the version and serial-number records of the module.
    GsmRecords records;
    // The module's firmware number (its version record): the layout of the configuration record.
    int fwVersion = 103;
};

// "XJGSMCFG" or "KX1KX3CFG": the program's short name.
QString programShortNameOf(Build build);

// The folder of the kept values beside the program (not created).
QString keptWriteFolder();
// The file of the values kept for the module with this serial number.
QString keptWritePath(Build build, const TGSMSerial &serial);

// The module as a technician names it: "QV-1 nr 26031601".
QString moduleName(const GsmRecords &records);
// Whether two sets of records are of one module: its name and serial number.
bool sameModule(const GsmRecords &a, const GsmRecords &b);

int keptWriteFileSize(Build build, int fwVersion);
QByteArray encodeKeptWrite(const KeptWrite &kept, Build build);
// The values of a kept file's bytes; nullopt, with the reason, when it is not one of this
// program (a size of no layout, a module of the other family or of a layout its firmware does
// not have).
std::optional<KeptWrite> decodeKeptWrite(const QByteArray &bytes, Build build, QString *error = nullptr);

// Reads the file kept at path: nullopt with an empty error when there is none, with the reason
// when it cannot be used (no regular file, too large, not a kept file of this program, values of
// another module than expected).
std::optional<KeptWrite> readKeptWrite(const QString &path, Build build, const GsmRecords &expected,
                                       QString *error);
// Writes it (readable by its owner only) through a temporary file; false, with the reason.
bool writeKeptWrite(const QString &path, const KeptWrite &kept, Build build, QString *error);
// Removes the file, when it is one this program wrote (a regular file); anything else in its
// place is left alone.
void removeKeptWrite(const QString &path);

} // namespace gsm
