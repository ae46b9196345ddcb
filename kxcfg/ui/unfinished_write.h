#pragma once

#include "control_defaults.h"
#include "kxcfg/blocks/device_info.h"
#include "kxcfg/blocks/reading_script.h"
#include "kxcfg/blocks/unfinished_write_file.h"
#include "platform/widgets/kept_values_policy.h"

#include <QObject>

#include <array>
#include <optional>
#include <utility>

class QWidget;

namespace kxcfg {

struct AppliedValues;
class FormConfigFile;
class FormRules;
class TfrmGPRS1;

// A configuration whose write stopped before its end, in this window: what becomes of its values is
// the policy every configurator follows (platform::KeptValuesPolicy); this supplies the window's
// part. The kept file of a module (its kind and serial number, see unfinished_write_file.h) holds
// the configuration file's values, the other controls of the configuration view and the reading
// scripts. A module is named by its kind, firmware and serial number, and told from another by the
// same: values of another firmware do not fit the form. A session clears the form: the values of a
// stopped write go aside as it starts, and come back when it ends without having read a module whose
// layout differs; between sessions the configuration view stays in sight with them.
class UnfinishedWrite : public QObject, private platform::KeptValuesPolicy::Program
{
public:
    UnfinishedWrite(TfrmGPRS1 &form, FormRules &rules, FormConfigFile &configFile);

    // A write to this module stopped before its end: the form's values are to be written. Says
    // (the last lines of what the write's end says) where they are kept, or that they could not
    // be; `closing`: the window is closing, and the next read of the module offers them.
    QString interrupted(const DeviceInfo &module, platform::WrittenPart part, bool closing);
    // A write of this module completed.
    void completed(const DeviceInfo &module);
    // What this module holds from writes of it that stopped, as far as the values pending tell.
    platform::WrittenPart earlierPart(const DeviceInfo &module) const
    {
        return m_policy.earlierPart(moduleOf(module));
    }
    bool pending() const { return m_policy.pending(); }

    // The window is shown for the first time: the values of writes that stopped in an earlier run
    // wait for the next read of their module; what cannot be used is said.
    void restore();
    // A session starts: the form's values are put aside before the session clears the form.
    void sessionStarting();
    // The configuration of this module has been read into the form.
    void configurationRead(const DeviceInfo &module);
    // The form has taken this module's layout (block 00 read).
    void layoutApplied(const DeviceInfo &module);
    // The session is over: values still put aside go back into the form, which stays in sight,
    // when it has their module's layout. An offer of kept values it closed unanswered is said in the
    // box that tells of the end (endNote()).
    void sessionEnded();
    // What the box that tells of the session's end is to say of what the end closed unanswered (an
    // offer of kept values: where they stay); empty when nothing. Said once.
    QString endNote() { return std::exchange(m_endNote, {}); }
    // A configuration file is about to be loaded into the form, and was (loaded) or was not.
    void fileLoading();
    void fileLoaded(bool loaded);
    // The window's button saved the form's values to a file.
    void fileSaved(const QString &path);

    // What is asked before the window closes: while a write runs (what breaking it off leaves in
    // the module: progress), or while a stopped write's values are pending; resumed: the close goes
    // on by itself once the operation it waited for has ended (see
    // KeptValuesPolicy::resumedCloseQuestion). Its text is empty when nothing is to be asked.
    platform::KeptValuesPolicy::CloseQuestion closingQuestion(const QString &progress = {},
                                                              bool resumed = false);
    // The window closes: the values pending are kept in their file. False when they cannot be, and
    // the technician, told so, keeps the window open; lossAccepted: the technician answered "Tak" to
    // a close question that said closing loses them, and is not asked again.
    bool keepForClosing(bool lossAccepted) { return m_policy.keepOnClose(lossAccepted); }

    static platform::KeptModule moduleOf(const DeviceInfo &d);
    platform::KeptValuesPolicy &policy() { return m_policy; }

private:
    platform::KeptValuesPolicy::Words words() const override;
    std::optional<platform::KeptValues> decode(const QByteArray &bytes, QString *why) const override;
    bool isKeptFileName(const QString &fileName) const override;
    QStringList earlierFilesOutside() const override;
    std::optional<QByteArray> fromForm(const platform::KeptValues &current, QString *why) override;
    bool toForm(const platform::KeptValues &values, QString *why) override;
    bool canOffer(const platform::KeptModule &read) const override;
    bool canWriteNow() const override;
    QString saveAs(const platform::KeptValues &values, QString *why) override;

    // The values pending in the form go aside, the form as it is remembered; false when the form
    // holds none.
    bool putAside();
    // The form's values as a kept file holds them, for this module.
    UnfinishedWriteRecord formRecord(const DeviceInfo &module) const;
    // The kept record into the form; false (and why) when its values do not fit the controls. What
    // the form took other than the record's own values is noted in `applied`.
    bool applyRecord(const UnfinishedWriteRecord &record, QString *error, AppliedValues *applied = nullptr);
    // The controls of the configuration view the configuration file does not keep.
    QList<QWidget *> otherControls() const;

    TfrmGPRS1 &m_form;
    FormRules &m_rules;
    FormConfigFile &m_configFile;
    platform::KeptValuesPolicy m_policy;
    // The form as the session found it, and the values it held then: put back as they were.
    ControlDefaults m_values;
    std::array<TKXMSScript, 8> m_scripts;
    QByteArray m_asideBytes;
    // The module whose layout the form has.
    std::optional<DeviceInfo> m_layout;
    bool m_loading = false; // a configuration file is being loaded over the values pending
    QString m_endNote;      // see endNote()
};

} // namespace kxcfg
