#pragma once

#include "control_defaults.h"
#include "kxcfg/blocks/device_info.h"
#include "kxcfg/blocks/reading_script.h"

#include <QObject>

#include <array>

namespace kxcfg {

class FormRules;
class TfrmGPRS1;

// A configuration whose write stopped before its end. The form keeps what the technician
// entered, so that writing it again completes the work: between sessions the configuration view
// stays in sight with those values, and a session's read, which fills the form with what the
// module holds, gives them back when the session ends, or at once when the technician says so
// after the same kind of module has been read.
class UnfinishedWrite : public QObject
{
public:
    UnfinishedWrite(TfrmGPRS1 &form, FormRules &rules);

    // A write to this module stopped before its end: the form's values are to be written.
    void interrupted(const DeviceInfo &module);
    // A write completed: the values it wrote were those kept (or the technician let them go).
    void completed();
    bool pending() const { return m_pending; }

    // A session starts: the form's values are put aside before the session clears the form.
    void sessionStarting();
    // The configuration of this module has been read into the form: for the module of the
    // stopped write, the technician is asked whether its values go back into the form.
    void configurationRead(const DeviceInfo &module);
    // The session is over: values still put aside go back into the form, which stays in sight.
    void sessionEnded();

private:
    void putBack();

    TfrmGPRS1 &m_form;
    FormRules &m_rules;
    bool m_pending = false; // a write stopped before its end and its values are kept
    bool m_aside = false;   // they are put aside while a session shows the module's
    DeviceInfo m_module;    // the module the write went to
    ControlDefaults m_values;
    std::array<TKXMSScript, 8> m_scripts;
};

} // namespace kxcfg
