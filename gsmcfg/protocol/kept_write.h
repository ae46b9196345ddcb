#pragma once

#include "gsm_records.h"

#include "platform/kept_store.h"

#include <QString>

#include <optional>

// The values of a configuration write that stopped part-way, kept beside the program for the
// module it went to until they are written or declined: one file per module in the folder
// "Niedokończone zapisy", named after the program and the module's serial number
// ("XJGSMCFG-26031601.zapis"). The file is a configuration file of the module's layout (the
// writable records one after another, see config_file.h) followed by the module's version and
// serial-number records, which say whose values they are; it keeps passwords, so it is readable by
// its owner only. Each program keeps its own files: the other program's layouts differ. The folder,
// reading and writing the files, refusals and the log lines belong to the store the configurators
// share (platform::KeptStore); this program supplies the format and how it names a module.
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
// The file of the values kept for the module with this serial number. Every byte of the field
// counts, and the name of one serial number is never that of another: letters and digits stand
// as they are, every other byte (the escape "%" too) as "%" and two hexadecimal digits, the zero
// bytes that fill the field after the number left out ("/" gives "%2F", "12\0ab" "12%00ab"). A
// module without a serial number has "bez-numeru".
QString keptWritePath(Build build, const TGSMSerial &serial);
// The name earlier versions gave the file (the number up to its first zero byte, trimmed; any other
// byte than a letter or digit made it "x" and the number in hexadecimal): a file there is taken
// when its serial-number record is the module's.
QString earlierKeptWritePath(Build build, const TGSMSerial &serial);

// Whether the module tells a serial number: a byte other than a zero byte or a blank in the field.
// A module without one cannot be told apart from another without one.
bool hasSerial(const TGSMSerial &serial);
// The serial number as a message names it: the text, and where the field holds more than its text
// shows (bytes after a zero byte, control characters, blanks around it) the field's bytes too:
// „12” (bajty pola: 31 32 00 61 62 00 00 00 00).
QString serialText(const TGSMSerial &serial);
// The module as a technician names it: "QV-1 nr 26031601", "QV-1 bez numeru seryjnego".
QString moduleName(const GsmRecords &records);
// Whether two sets of records may be of one module: the same name and the same serial number, every
// byte of its field compared; or the same name and neither with a serial number, when they cannot
// be told apart (see hasSerial()).
bool sameModule(const GsmRecords &a, const GsmRecords &b);
// What tells one module from another (see sameModule()): the same bytes for the same module.
QByteArray moduleIdentity(const GsmRecords &records);

int keptWriteFileSize(Build build, int fwVersion);
QByteArray encodeKeptWrite(const KeptWrite &kept, Build build);
// The values of a kept file's bytes; nullopt, with the reason, when it is not one of this
// program (a size of no layout, a module of the other family or of a layout its firmware does
// not have).
std::optional<KeptWrite> decodeKeptWrite(const QByteArray &bytes, Build build, QString *error = nullptr);

// The store of this program's kept values: the folder above, files read up to a few kilobytes, its
// events in the program's daily log ("Niedokończony zapis"). One for each window.
platform::KeptStore keptWriteStore(Build build);
// Whether a file of the folder is one this program keeps values in: "XJGSMCFG-*.zapis" (XJGSMCFG),
// "KX1KX3CFG-*.zapis" (KX1KX3CFG).
bool isKeptWriteName(Build build, const QString &fileName);

} // namespace gsm
