#pragma once

#include "gsmcfg/protocol/gsm_exchange.h"
#include "gsmcfg/protocol/kept_write.h"

#include "platform/widgets/kept_values_policy.h"

#include <QObject>

#include <functional>
#include <optional>

namespace gsm {

class GsmFormMapping;

// A configuration write that stopped part-way, once the module had told its serial number, or that
// was broken off because the window closes: what becomes of its values is the policy every
// configurator follows (platform::KeptValuesPolicy); this supplies the window's part. A kept file
// (see kept_write.h) holds the writable records and the module's version and serial-number records;
// a module is named and told apart by its name and serial number. The form shows the records of the
// exchange: a read replaces them, and a read that fails leaves the form as it was.
class UnfinishedWrite : public QObject, private platform::KeptValuesPolicy::Program
{
public:
    UnfinishedWrite(Build build, GsmExchange &exchange, GsmFormMapping &mapping, QObject *parent = nullptr);

    // Values of a stopped write are pending in this run of the program.
    bool pending() const { return m_policy.pending(); }
    // A write stopped (see GsmExchange::keepStoppedWrite): its values are kept. Returns a line for
    // its report: where they are kept, or why they could not be.
    QString stopped(const GsmExchange::StoppedWrite &stop);
    // A write of the exchange's module completed: its kept values are done with.
    void completed();
    // What the exchange's module holds from writes of it that stopped, as far as the values pending
    // tell.
    platform::WrittenPart earlierPart() const { return m_policy.earlierPart(moduleOf(m_exchange.records())); }
    // A read (or a configuration file) is about to replace the form: what the form holds of the
    // values pending is taken first.
    void readStarting();
    // A read completed (the form shows the module's records).
    void readCompleted();
    // A configuration file replaced the form.
    void formReplaced() { m_policy.formReplaced(); }
    // The window's button saved the form's values to a file.
    void formSaved(const QString &path) { m_policy.formSaved(path); }
    // Looks over the kept files as the program starts; what cannot be used is said in one box,
    // once ready() tells that the start is over (the main window up, the splash screen gone).
    void review(std::function<bool()> ready = {}) { m_policy.review(std::move(ready)); }

    // The question before the window closes: while a write runs, what breaking it off leaves in the
    // module; while values are pending, where they will be kept, or, when they cannot be, that
    // closing loses them. Empty when there is nothing to ask. resumed: the close goes on by itself
    // once the write it waited for has ended (see KeptValuesPolicy::resumedCloseQuestion).
    platform::KeptValuesPolicy::CloseQuestion closeQuestion(bool resumed = false);
    // The window closes: the values pending are kept beside the program. False when they could not
    // be and the technician chose to stay; with lossAccepted the close question said so already and
    // is not asked again.
    bool keepOnClose(bool lossAccepted = false) { return m_policy.keepOnClose(lossAccepted); }

    platform::KeptValuesPolicy &policy() { return m_policy; }
    platform::KeptModule moduleOf(const GsmRecords &records) const;

private:
    platform::KeptValuesPolicy::Words words() const override;
    std::optional<platform::KeptValues> decode(const QByteArray &bytes, QString *why) const override;
    bool isKeptFileName(const QString &fileName) const override;
    std::optional<QByteArray> fromForm(const platform::KeptValues &current, QString *why) override;
    QString unusable(const platform::KeptValues &values) const override;
    bool toForm(const platform::KeptValues &values, QString *why) override;
    bool canOffer(const platform::KeptModule &read) const override;
    QString saveAs(const platform::KeptValues &values, QString *why) override;

    // The values of the write broken off before the module told who it is: the form's, for the
    // module whose configuration it holds; nullopt, with the reason, when there is none.
    std::optional<KeptWrite> formValues(QString *why) const;

    const Build m_build;
    GsmExchange &m_exchange;
    GsmFormMapping &m_mapping;
    platform::KeptValuesPolicy m_policy;
};

} // namespace gsm
