#pragma once

#include "kxcfg/blocks/config_file_format.h"
#include "kxcfg/blocks/device_info.h"
#include "platform/save_as.h"

#include <QString>

class QWidget;

namespace kxcfg {

class FieldRules;
class FormRules;
class TfrmGPRS1;

// What is said of values put into the form that did not hold every field (the fields that took their
// defaults, FormConfigFile::defaultedFields()): the box, after a head that names what was put in, and
// the daily log's line of it, the places apart on one line. Empty when no field took its default.
struct DefaultsNote
{
    QString box;
    QString logLine;
};
DefaultsNote defaultsNote(const QString &head, const QString &defaulted);

// The configuration files of the main window: its configuration controls saved to a file and
// filled from one. Loading takes a file only when every value in it is one the technician could
// have entered in its control; otherwise it says which and the window keeps what it showed.
class FormConfigFile
{
public:
    FormConfigFile(TfrmGPRS1 &form, FormRules &rules, FieldRules &fields);

    // The controls' values, one per key, saved for the kind of module read.
    ConfigValues values() const;
    // Writes the values into the file's section "CFG" (its other sections and keys kept), readable
    // by its owner only: the file keeps the passwords.
    bool save(const QString &path, QString *error) const;
    // The same for values held apart from the form (those of a stopped write, say).
    static bool saveValues(const QString &path, const ConfigValues &values, QString *error);
    // Asks for the file (in the folder of configuration files, the device kind's extension added to
    // a name without one) and saves the values there; a file of that name is replaced only when the
    // technician says so, and what cannot be replaced is said (platform::saveAs()). The file written,
    // or why none was.
    static platform::SavedAs saveValuesAs(const QString &caption, const DeviceInfo &device,
                                          const ConfigValues &values);
    // Reads the file and fills the controls in the order of the keys, each option box and radio
    // group running its rule as it is set.
    // A file saved for another kind of module than the one read (as the file says, or else its
    // extension) is refused and the form stays as it was. The numbers are checked against the widest ranges
    // of the kind the file was saved for, so a file loads into a window that has read no module or another
    // firmware of its kind; the write start holds them to the written module's ranges. What depends on the
    // module's firmware (a work mode, a time server, the CLO port) is held against the file only once a
    // module has been read: a file the program saved loads into a window that has read none.
    // The fields the window shows that took their defaults, the file lacking their keys, are given
    // in `defaulted` (defaultedFields()); empty when there are none.
    bool load(const QString &path, QString *error, QString *defaulted = nullptr);
    bool apply(const ConfigValues &values, QString *error, DeviceKind kind = DeviceKind::Unknown);

    // The fields the window shows for the module that took their defaults (the keys given): one line
    // for each place on the window, "„Kontrola sieci”: „IP dla PING”, „IP rezerwowy”", or
    // "„Kontrola sieci”: wszystkie pola" when each field of a group did; empty when none did.
    QString defaultedFields(const QList<qsizetype> &keys) const;

private:
    // A module has been read: what it offers is known.
    bool moduleRead() const;
    // Whether the module read offers the value (an item index, a tick) in the control; any value
    // before a module is read.
    bool offeredByModule(const QWidget *control, int number) const;
    // Why the value of the key is refused: the module read does not offer it in that control.
    QString notOffered(const ConfigKey &key, const QString &text, const QWidget *control) const;
    QString check(const ConfigValues &values, DeviceKind kind) const;
    QString checkSelections() const;
    void set(const ConfigKey &key, const QString &text, int number);

    TfrmGPRS1 &m_form;
    FormRules &m_rules;
    FieldRules &m_fields;
};

} // namespace kxcfg
