#pragma once

#include "control_defaults.h"
#include "kxcfg/blocks/device_info.h"
#include "kxcfg/blocks/reading_script.h"
#include "kxcfg/blocks/unfinished_write_file.h"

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
// module holds, gives them back when the session ends, or at once when the technician says so
// after the same module has been read. The values outlive the window: they are kept in a file
// beside the program from the moment the write stopped, and a program started later offers them
// at the next read of that module, until they are written or the technician lets them go.
class UnfinishedWrite : public QObject
{
public:
    UnfinishedWrite(TfrmGPRS1 &form, FormRules &rules, FormConfigFile &configFile);

    // A write to this module stopped before its end: the form's values are to be written.
    void interrupted(const DeviceInfo &module);
    // A write completed: the values it wrote were those kept (or the technician let them go).
    void completed();
    bool pending() const { return m_pending; }

    // The window is shown for the first time: the values of a write that stopped in an earlier
    // run wait for the next read of their module. A file that cannot be used is said, and moved
    // aside rather than deleted.
    void restore();
    // A session starts: the form's values are put aside before the session clears the form.
    void sessionStarting();
    // The configuration of this module has been read into the form: for the module of the
    // stopped write, the technician is asked whether its values go back into the form.
    void configurationRead(const DeviceInfo &module);
    // The session is over: values still put aside go back into the form, which stays in sight.
    void sessionEnded();

    // What is asked before the window closes while a stopped write's values are kept (empty when
    // none are).
    QString closingQuestion() const;
    // The window closes: the values of the write under way (writing) or stopped are kept in the
    // file. False when they cannot be, and the technician, told so, keeps the window open.
    bool keepForClosing(bool writing, const DeviceInfo &module);

private:
    // The form's values to the file; false (and why) when it cannot be written.
    bool save(QString *error) const;
    void saveOrSay() const;
    // Nothing is kept any more: the file goes.
    void forget();
    void putBack();
    // The kept record into the form; false (and why) when its values do not fit the controls.
    bool applyRecord(const UnfinishedWriteRecord &record, QString *error);
    // A kept file that cannot be used: said, and moved aside.
    void refuseFile(const QString &why);
    // The controls of the configuration view the configuration file does not keep.
    QList<QWidget *> otherControls() const;

    TfrmGPRS1 &m_form;
    FormRules &m_rules;
    FormConfigFile &m_configFile;
    bool m_pending = false; // a write stopped before its end and its values are kept
    bool m_aside = false;   // they are put aside while a session shows the module's
    DeviceInfo m_module;    // the module the write went to
    ControlDefaults m_values;
    std::array<TKXMSScript, 8> m_scripts;
    // Read from the file at start-up and not in the form yet.
    std::optional<UnfinishedWriteRecord> m_record;
};

} // namespace kxcfg
