#pragma once

// The KX configuration file: an ini file whose one section "CFG" keeps the values of the
// configuration view's controls, one key per control (Windows-1250, CR LF).
#include "device_info.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace kxcfg {

// How a key's value stands for its control.
enum class ConfigKind {
    Index, // the selected item of a radio group or a list (-1: none)
    Check, // a ticked box, a selected radio button, a ticked item of a check list ("1" or "0")
    Text,  // the text of an edit, as it is
};

struct ConfigKey
{
    QString key;
    QString control; // the control's name (compared without regard to case)
    ConfigKind kind;
    QString def;   // the value a file without the key gives
    int item = -1; // the item of a check list
};

// Every key, in the order a file is written and read.
const QList<ConfigKey> &configFileKeys();

// A key a file gives more than once in its section "CFG": the value taken (the first, as ini
// readers take it) and those passed over, each with its line.
struct RepeatedKey
{
    struct Given
    {
        QString value;
        qsizetype line = 0;
    };
    QString key; // as configFileKeys() or the file's own keys name it
    Given taken;
    QList<Given> passed;
};

// The values of a file, one per key of configFileKeys() in its order: texts as they are, and
// indexes and ticks as their numbers.
struct ConfigValues
{
    QList<QString> texts;
    QList<int> numbers;
    // The kind of module the file says it was saved for (its key "DEVICEKIND"); Unknown when it
    // does not say (saved before a module was read, or by a version that did not write the key).
    DeviceKind savedFor = DeviceKind::Unknown;
    // The firmware whose speed lists the positions of "CBSPEEDNR1" and "CBSPEEDNR2" are in (its
    // key "FIRMWARE", portSpeeds()), so that they are read as the rates they were; 0 when it does
    // not say (saved by a version that did not write the key, or with lists of no firmware known).
    int firmware = 0;
    // The keys the file did not hold (their places in configFileKeys()), which took their defaults.
    QList<qsizetype> defaulted;
    // The keys the file gives more than once, in the order of their first lines.
    QList<RepeatedKey> repeated;
};

// The file type of a device kind: the dialog's filter and default extension.
struct ConfigFileType
{
    QString filter;
    QString extension;
};
ConfigFileType configFileType(const DeviceInfo &device);
ConfigFileType configFileType(DeviceKind kind);
// The open dialog's filters: the device kind's first, then one that lists every configuration
// file, whatever kind it was saved for (a fresh window has read no module yet).
QString configFileOpenFilter(const DeviceInfo &device);
// The device kind a file was saved for, by its extension (any letter case); Unknown for a
// "gprscfg" file and any other name.
DeviceKind configFileKind(const QString &path);
// The device kind of a file: what its contents say it was saved for, else what its name says.
DeviceKind configFileKind(const QString &path, const ConfigValues &values);
// Why a file saved for one kind of module is not loaded into a window that has read a module of
// another kind (naming both, and the files that would do); empty when it may be: a window that
// has read no module takes every file, and a file of no kind goes into every window. Given the
// file's path, a file whose name says another kind than its contents is said to be so.
QString configFileKindRefusal(DeviceKind fileKind, DeviceKind moduleKind, const QString &path = {});

// The folder "CFGS" beside the program, created when missing.
QString configFolder();

// Reads a configuration file's bytes. A key that is missing gives its default (files of other
// versions lack some) and is named in `defaulted`; a key given twice gives its first value and is
// named in `repeated`; a file saved with the UTF-8 byte-order mark is read as UTF-8; anything that makes the
// file other than whole is an error and nothing is returned: a file that is not text, too large, cut short
// (its last line without a line end), without the section "CFG" or without any key of the configuration in
// it, with a line in that section that is neither a key nor a comment, whose index or tick is not a number,
// whose "DEVICEKIND" names no kind of module ("kxms", "kx13" or "kxqm", the kinds' extensions; empty or
// missing: not said), or whose "FIRMWARE" is no firmware of that kind (empty or missing: not said; a file
// that says no kind is of the firmware's).
std::optional<ConfigValues> parseConfigFile(const QByteArray &bytes, QString *error);

// The bytes of a file with these values in section "CFG", the other sections and keys of
// `existing` kept; after them the kind of module they were saved for ("DEVICEKIND") and the
// firmware of the speed lists ("FIRMWARE"), each left out when not known (and one `existing`
// holds then removed).
QByteArray composeConfigFile(const ConfigValues &values, const QByteArray &existing = {});

} // namespace kxcfg
