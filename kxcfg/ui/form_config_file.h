#pragma once

#include "kxcfg/blocks/config_file_format.h"
#include "kxcfg/blocks/device_info.h"
#include "platform/save_as.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class QComboBox;
class QWidget;

namespace kxcfg {

class FieldRules;
class FormRules;
class TfrmGPRS1;

// What is said of values put into the form that did not give every field the value it was saved
// with: the box, each part's head (the first naming what was put in) over its fields one a line, then
// what to do; and the daily log's line of it, the fields apart on one line. Parts without fields
// are left out; the note is empty when no part has any.
struct DefaultsNote
{
    QString box;
    QString logLine;
};
struct NotePart
{
    QString head;
    QString fields;
};
DefaultsNote defaultsNote(const QList<NotePart> &parts);

// What values put into the form (a file's, kept ones) gave other than their own, by keys (places
// in configFileKeys()).
struct AppliedValues
{
    // Into a window that has read no module: the keys missing that took their defaults, and those
    // missing whose default is no value (an empty number or address), left so.
    QList<qsizetype> defaulted;
    QList<qsizetype> leftEmpty;
    // Over a module read: the keys of no value a write could take (missing, no item chosen, an empty
    // number, address or port, or a field the firmware the file names does not have), which kept the
    // module's own values.
    QList<qsizetype> fromModule;
    // The speeds taken by their positions in the lists of the module read (LoadNotes).
    QString speedsByPosition;
};

// What is said of a file loaded that did not give every field the value it was saved with; each
// empty when there is nothing to say.
struct LoadNotes
{
    // The fields, by their places (FormConfigFile::fieldsByPlace()), that took their defaults, that
    // were left empty, and that kept the module's values (AppliedValues).
    QString defaulted;
    QString leftEmpty;
    QString fromModule;
    // The speeds taken by their positions in the lists of the module read, where the file does not
    // say on which firmware's lists it took them and the position is another rate on another
    // firmware of the kind: one line for each, "„Prędkość [Baud] (CLO)”: 2400".
    QString speedsByPosition;
    // The keys the file gives more than once, a line each: the value taken and those passed over.
    QString repeated;
};

// The configuration files of the main window: its configuration controls saved to a file and
// filled from one. Loading takes a file only when every value in it is one the technician could
// have entered in its control; otherwise it says which and the window keeps what it showed.
class FormConfigFile
{
public:
    FormConfigFile(TfrmGPRS1 &form, FormRules &rules, FieldRules &fields);

    // The controls' values, one per key, saved for what the form's values are for: the kind of
    // module read, or the kind of the file loaded into a window that has read none; with the
    // firmware whose speed lists the window shows.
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
    static platform::SavedAs saveValuesAs(const QString &caption, DeviceKind kind,
                                          const ConfigValues &values);
    // Reads the file and fills the controls in the order of the keys, each option box and radio
    // group running its rule as it is set.
    // A file saved for another kind of module than the one read (as the file says, or else its
    // extension) is refused and the form stays as it was. The numbers are checked against the widest ranges
    // of the kind the file was saved for, so a file loads into a window that has read no module or another
    // firmware of its kind; the write start holds them to the written module's ranges. What depends on the
    // module's firmware (a work mode, a time server, the CLO port) is held against the file only once a
    // module has been read: a file the program saved loads into a window that has read none.
    // The port speeds are positions in the lists of the firmware the file names: over a module
    // read they select the same rates in its lists, and a rate its lists lack refuses the file,
    // naming field, rate and module; a window that has read none shows that firmware's lists. A
    // file that names no firmware (of an earlier version) loads them by their positions in the
    // lists of the module read; a window that has read none shows them only where every firmware of
    // the file's kind has the same lists, and otherwise keeps them as the file has them, saved back
    // so until a module is read.
    // Over a module read, a field the file gives no value a write could take keeps the module's own
    // (AppliedValues). What is said of the file loaded is given in `notes`.
    bool load(const QString &path, QString *error, LoadNotes *notes = nullptr);
    bool apply(const ConfigValues &values, QString *error, DeviceKind kind = DeviceKind::Unknown,
               AppliedValues *applied = nullptr);
    // A module's block 00 has been read: the speed lists are its own, and the form's values are
    // for its kind and firmware.
    void moduleDecoded(const DeviceInfo &module);
    // The form shows what the module holds: a block of it has been read, or the form written to it.
    void moduleValuesShown();
    // A session starts, and the controls go back to their first values: no speed is held.
    void sessionStarting();

    // The fields of these keys that the window shows for the module: one line for each place on
    // the window, "„Kontrola sieci”: „IP dla PING”, „IP rezerwowy”", or "„Kontrola sieci”: wszystkie
    // pola" when the keys hold every field of a group; empty when it shows none of them.
    QString fieldsByPlace(const QList<qsizetype> &keys) const;
    // The keys a file gives more than once, a line each: "„Prędkość [Baud] (CLO)” (CBSPEEDNR1):
    // wzięto „3” (wiersz 40), pominięto „4” (wiersz 41)".
    QString repeatedKeys(const QList<RepeatedKey> &repeated) const;

private:
    // A module has been read: what it offers is known.
    bool moduleRead() const;
    // The control of the key at that place in configFileKeys().
    QWidget *controlOf(qsizetype key) const;
    // Whether the value is none a write could take: no item chosen, an empty number or address.
    bool noValue(qsizetype key, const QString &text, int number) const;
    // The values to put into the form: over a module read, those of no value a write could take
    // are the module's; which they are, or which took their defaults, is noted in `applied`.
    ConfigValues withGapsFilled(const ConfigValues &values, AppliedValues *applied) const;
    // Whether the module read offers the value (an item index, a tick) in the control; any value
    // before a module is read.
    bool offeredByModule(const QWidget *control, int number) const;
    // Why the value of the key is refused: the module read does not offer it in that control.
    QString notOffered(const ConfigKey &key, const QString &text, const QWidget *control) const;
    QString check(const ConfigValues &values, DeviceKind kind, const QList<qsizetype> &fromModule) const;
    QString checkSelections() const;
    void set(const ConfigKey &key, const QString &text, int number);

    // What the file's speed of a port becomes: the list to show (when it is rebuilt), the position
    // selected in it, or the position held as the file has it where the list is empty.
    struct SpeedChoice
    {
        std::optional<QStringList> items;
        int index = -1;
        int held = -1;
    };
    using SpeedChoices = std::array<SpeedChoice, 2>;
    // The port (1 or 2) whose speed list the control is; 0 for any other control.
    int speedPort(const QWidget *control) const;
    // The speed list of port 1 or 2.
    QComboBox *speedList(int port) const;
    // The position a speed list that is empty keeps for the file loaded; none for any other list.
    std::optional<int> heldSpeed(const QComboBox *list) const;
    // The speeds of the file (of that kind) as the window will show them, or why the file is
    // refused; the speeds taken by a position that means another rate on other firmware of the
    // module's kind are added to `byPosition`, a line each.
    QString chooseSpeeds(const ConfigValues &values, DeviceKind kind, const QList<qsizetype> &fromModule,
                         SpeedChoices *choices, QStringList *byPosition) const;
    // The speed of a port where no module has been read, and over the module read (empty: taken).
    QString speedWithoutModule(const ConfigValues &values, DeviceKind kind, int port,
                               SpeedChoice *choice) const;
    QString speedOverModule(const ConfigValues &values, int port, bool fromModule, SpeedChoice *choice,
                            QStringList *byPosition) const;
    // Why the file's speed of the port is no position in its list.
    QString speedDoesNotFit(const ConfigValues &values, int port) const;
    void showSpeeds(const SpeedChoices &choices);

    TfrmGPRS1 &m_form;
    FormRules &m_rules;
    FieldRules &m_fields;
    // What the form's values are for: the module read, or the file loaded into a window that had
    // read none (the kind it was saved for, and the firmware of the speed lists it named: 0 when the
    // lists are of no firmware known).
    DeviceKind m_kind = DeviceKind::Unknown;
    int m_firmware = 0;
    // The positions of a file's speeds that an empty list could not show (port 1, port 2), saved as
    // they were.
    std::array<int, 2> m_heldSpeeds{-1, -1};
    // What the module holds, as the form showed it when it was read or written; empty until a module
    // has been read.
    ConfigValues m_moduleValues;
    // The controls of the keys, found once.
    mutable QList<QWidget *> m_controls;
};

} // namespace kxcfg
