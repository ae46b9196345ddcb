#pragma once

#include "control_defaults.h"
#include "kxcfg/blocks/device_info.h"
#include "kxcfg/blocks/reading_script.h"
#include "kxcfg/blocks/unfinished_write_file.h"
#include "platform/kept_store.h"

#include <QObject>

#include <array>
#include <optional>

class QWidget;

namespace kxcfg {

class FormConfigFile;
class FormRules;
class TfrmGPRS1;

// A configuration whose write stopped before its end. The form keeps what the technician
// entered, so that writing it again completes the work: between sessions the configuration view
// stays in sight with those values, and a session's read, which fills the form with what the
// module holds, gives them back when the session ends (when the form has their module's layout),
// or at once when the technician says so after the same module has been read. The values outlive
// the window: they are kept beside the program, one file for each module, from the moment the
// write stopped, and the read of that module (in this run or a later one) offers them, until
// they are written or the technician lets them go. A module that gives no serial number cannot be
// told from another of its kind: its values are offered as perhaps its own, for the technician to
// decide. The kept files are the program's own, in the store every configurator keeps its values
// in (platform::KeptStore): never read or written through a link, nor anything but a regular file in
// their folder. Each step leaves a line in the daily log. Values that cannot be kept in their file
// are in the program's memory only and never called kept: before another module's configuration
// takes their place, the technician saves them to a file of their choice or lets them go.
class UnfinishedWrite : public QObject
{
public:
    UnfinishedWrite(TfrmGPRS1 &form, FormRules &rules, FormConfigFile &configFile);

    // A write to this module stopped before its end: the form's values are to be written. Says
    // (the last line of what the write's end says) where they are kept, or that they could not
    // be; `closing`: the window is closing, and the next read of the module offers them.
    QString interrupted(const DeviceInfo &module, bool closing);
    // A write completed: the values it wrote were those kept (or the technician let them go).
    void completed();
    bool pending() const { return m_pending; }

    // The window is shown for the first time: the values of writes that stopped in an earlier
    // run wait for the next read of their module. A file that cannot be used is said (at once),
    // and moved aside rather than deleted; a link or another node in a file's place is left as
    // it is.
    void restore();
    // A session starts: the form's values are put aside before the session clears the form.
    void sessionStarting();
    // The configuration of this module has been read into the form: for the module of a stopped
    // write, the technician is asked whether its values go back into the form.
    void configurationRead(const DeviceInfo &module);
    // The form has taken this module's layout (block 00 read).
    void layoutApplied(const DeviceInfo &module);
    // The session is over: values still put aside go back into the form, which stays in sight,
    // when it has their module's layout.
    void sessionEnded();

    // What is asked before the window closes while a stopped write's values are pending (empty
    // when none are): that they will be kept, or, when it is known they cannot be, that closing
    // loses them.
    QString closingQuestion();
    // The window closes: the values of the write under way (writing) or stopped are kept in the
    // file. False when they cannot be, and the technician, told so, keeps the window open (not
    // asked again when the closing question has said so and was answered "Tak").
    bool keepForClosing(bool writing, const DeviceInfo &module);

private:
    // Values read from a module's kept file and offered at the read of that module.
    struct Offer
    {
        UnfinishedWriteRecord record;
        DeviceInfo module;
        QString path;
        bool untold = false; // the module gives no serial number: perhaps another one
        bool aside = false;  // the values put aside in this run, not read from the file
    };

    // The form's values as a kept file holds them, for this module.
    UnfinishedWriteRecord formRecord(const DeviceInfo &module) const;
    // A record to its module's file; false (and why) when it cannot be written.
    bool save(const UnfinishedWriteRecord &record, QString *error);
    // The values put aside are in the program's memory only and another module's configuration
    // has been read: the technician saves them to a file of their choice or lets them go (asked
    // again until one or the other is done); then that module's own kept values are offered.
    void askAboutValuesInMemory(const DeviceInfo &read, const QString &why, int delayMs = 0);
    static constexpr int AskAgainMs = 200;
    bool saveValuesElsewhere();
    // The file a module's values are read from: its own, or the one of earlier versions when that
    // holds them. Empty when none.
    QString keptFileOf(const UnfinishedWriteKey &key) const;
    // The module's values are let go: its files go (a regular file only; anything else stays).
    void forget(const DeviceInfo &module);
    void putBack();
    // The module's kept file, when it has one that fits the form, offered once the read has been
    // handled.
    bool offerKept(const DeviceInfo &module);
    void ask(const Offer &offer);
    void take(const Offer &offer);
    void decline(const Offer &offer);
    // The kept record into the form; false (and why) when its values do not fit the controls.
    bool applyRecord(const UnfinishedWriteRecord &record, QString *error);
    // Why a kept file cannot be used (empty when it can), with its record when it can.
    QString check(const QString &path, const std::optional<UnfinishedWriteKey> &key,
                  std::optional<UnfinishedWriteRecord> *record) const;
    QString checkBytes(const QByteArray &bytes, const std::optional<UnfinishedWriteKey> &key,
                       std::optional<UnfinishedWriteRecord> *record) const;
    // The controls of the configuration view the configuration file does not keep.
    QList<QWidget *> otherControls() const;

    TfrmGPRS1 &m_form;
    FormRules &m_rules;
    FormConfigFile &m_configFile;
    platform::KeptStore m_store;
    bool m_pending = false;   // a write stopped before its end and the window holds its values
    bool m_aside = false;     // they are put aside, out of the form
    bool m_asideKept = false; // and they are kept in their file
    bool m_asking = false;    // the technician is asked what becomes of values held in memory only
    // Why the pending values could not be kept in their file the last time it was tried (empty
    // when they were).
    QString m_notKept;
    // The closing question said the values cannot be kept: "Tak" to it lets them go.
    bool m_lossTold = false;
    DeviceInfo m_module; // the module the write went to
    ControlDefaults m_values;
    std::array<TKXMSScript, 8> m_scripts;
    UnfinishedWriteRecord m_asideRecord;
    // The module whose layout the form has.
    std::optional<DeviceInfo> m_layout;
    // The values of the module just read, offered and not answered yet.
    std::optional<Offer> m_offer;
    // The module whose values the file of earlier versions keeps, when it is usable.
    std::optional<UnfinishedWriteKey> m_legacy;
};

} // namespace kxcfg
