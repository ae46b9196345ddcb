/*
 * Connects the policy for the values of stopped writes to this window's exchange and form. The
 * policy holds values as encoded bytes; the overrides decode them, move them between form, records
 * and files, and encode them again where the form has changed them. In the other direction,
 * stopped, completed, readStarting and readCompleted turn events of the exchange into policy
 * calls, mostly with the identity of the module concerned. readStarting belongs before a read
 * replaces the form, readCompleted after the exchange holds the new records.
 */
#include "unfinished_write.h"

#include "form_mapping.h"
#include "gsmcfg/protocol/config_file.h"

#include "platform/time_source.h"

namespace gsm {

// The policy is the last member declared, so the build and the references that its calls back into
// this object use are set before it is constructed.
UnfinishedWrite::UnfinishedWrite(Build build, GsmExchange &exchange, GsmFormMapping &mapping, QObject *parent)
    : QObject(parent), m_build(build), m_exchange(exchange), m_mapping(mapping),
      m_policy(keptWriteStore(build), *this, this)
{
    // A read that does not complete leaves the form as it was: the values pending are in it still.
    connect(&m_exchange, &GsmExchange::finished, this, [this] {
        // The busy check sits in the posted call, so if another exchange has started by the time
        // it runs, formBack is not called.
        platform::post(this, [this] {
            if (!m_exchange.isBusy())
                m_policy.formBack();
        });
    });
}

platform::KeptModule UnfinishedWrite::moduleOf(const GsmRecords &records) const
{
    platform::KeptModule m;
    m.identity = moduleIdentity(records);
    m.told = hasSerial(records.FGSMSerial);
    m.name = moduleName(records);
    m.file = keptWritePath(m_build, records.FGSMSerial);
    // The earlier path is listed just when it differs, so that the same file does not appear
    // twice.
    if (const QString earlier = earlierKeptWritePath(m_build, records.FGSMSerial); earlier != m.file)
        m.earlierFiles = {earlier};
    return m;
}

platform::KeptValuesPolicy::Words UnfinishedWrite::words() const
{
    // The texts are matched by position, so their order has to follow that of Words.
    return {m_exchange.title(),
            QStringLiteral("program"),
            QStringLiteral("programu"),
            QStringLiteral("„Zapis konf. do urządzenia”"),
            QStringLiteral("„Zapis konf. do pliku”"),
            QStringLiteral("„Odczyt konf. z pliku”"),
            QStringLiteral("„Odczyt konf. z urządzenia”")};
}

std::optional<platform::KeptValues> UnfinishedWrite::decode(const QByteArray &bytes, QString *why) const
{
    const std::optional<KeptWrite> kept = decodeKeptWrite(bytes, m_build, why);
    if (!kept)
        return std::nullopt;
    // The bytes are passed on as they came; decoding serves to check them and to find their
    // module.
    return platform::KeptValues{moduleOf(kept->records), bytes};
}

bool UnfinishedWrite::isKeptFileName(const QString &fileName) const
{
    return isKeptWriteName(m_build, fileName);
}

std::optional<QByteArray> UnfinishedWrite::fromForm(const platform::KeptValues &current, QString *why)
{
    std::optional<KeptWrite> kept = decodeKeptWrite(current.bytes, m_build, why);
    if (!kept)
        return std::nullopt;
    // The module's version and serial number stay those of the values.
    if (!m_mapping.collectQuietly(kept->records, kept->fwVersion, why))
        return std::nullopt;
    return encodeKeptWrite(*kept, m_build);
}

QString UnfinishedWrite::unusable(const platform::KeptValues &values) const
{
    const std::optional<KeptWrite> kept = decodeKeptWrite(values.bytes, m_build);
    if (!kept)
        return QStringLiteral("plik jest uszkodzony");
    const QStringList notKept = m_mapping.fieldsNotKept(kept->records, kept->fwVersion);
    // An empty string is the answer for usable values; otherwise the message names each field on a
    // line of its own.
    if (notKept.isEmpty())
        return {};
    return QStringLiteral("plik zawiera wartości, których nie można pokazać:\n%1").arg(notKept.join(u'\n'));
}

bool UnfinishedWrite::toForm(const platform::KeptValues &values, QString *why)
{
    const std::optional<KeptWrite> kept = decodeKeptWrite(values.bytes, m_build, why);
    if (!kept)
        return false;
    // The writable records are those kept; the module's version, status and serial number stay
    // those just read.
    GsmRecords &records = m_exchange.records();
    // records refers to the exchange's own set, so the kept blocks replace those just read there
    // too, not just on the form. Each image is taken and stored under the same kept fwVersion.
    for (const quint8 block : writableBlocks)
        records.setBlockImage(block, kept->records.blockImage(block, m_build, kept->fwVersion), m_build,
                              kept->fwVersion);
    return m_mapping.ConfigToForm(records, kept->fwVersion, why);
}

bool UnfinishedWrite::canOffer(const platform::KeptModule &read) const
{
    // The exchange may have moved on to another module since the read; comparing identities keeps
    // the values of one module from being offered for another.
    return !m_exchange.isBusy() && moduleIdentity(m_exchange.records()) == read.identity;
}

QString UnfinishedWrite::saveAs(const platform::KeptValues &values, QString *why)
{
    const std::optional<KeptWrite> kept = decodeKeptWrite(values.bytes, m_build, why);
    if (!kept)
        return {};
    // why is assigned whether or not a path came back, so the caller must pass a valid pointer.
    const platform::SavedAs saved =
        saveConfigFileAs(kept->records, m_build, kept->fwVersion, m_exchange.title());
    *why = saved.why;
    return saved.path;
}

std::optional<KeptWrite> UnfinishedWrite::formValues(QString *why) const
{
    const std::optional<GsmExchange::FormModule> &module = m_exchange.formModule();
    if (!module) {
        *why =
            QStringLiteral("zapis przerwano, zanim moduł podał swój numer seryjny, a formularz nie pokazuje "
                           "konfiguracji odczytanej z modułu, więc nie wiadomo, do którego modułu należą.");
        return std::nullopt;
    }
    // Working on a copy leaves the exchange's records as they are while the form's module and the
    // form's values are put in.
    GsmRecords records = m_exchange.records();
    records.FGSMVersion = module->version;
    records.FGSMSerial = module->serial;
    if (!m_mapping.collectQuietly(records, module->fwVersion, why))
        return std::nullopt;
    return KeptWrite{records, module->fwVersion};
}

QString UnfinishedWrite::stopped(const GsmExchange::StoppedWrite &stop)
{
    QString why;
    // Written part-way: the records the write was sending. Broken off before the module told who
    // it is: the form's values, for the module whose configuration it holds.
    const std::optional<KeptWrite> values =
        stop.moduleKnown ? KeptWrite{m_exchange.records(), m_exchange.fwVersion()} : formValues(&why);
    if (!values)
        return m_policy.stoppedUnknown(why);
    // The stronger finding wins: with partlyWritten and perhapsWritten both set, the part is Some.
    const platform::WrittenPart part = stop.partlyWritten    ? platform::WrittenPart::Some
                                       : stop.perhapsWritten ? platform::WrittenPart::Perhaps
                                                             : platform::WrittenPart::Nothing;
    return m_policy.stopped({moduleOf(values->records), encodeKeptWrite(*values, m_build)}, part,
                            stop.closing);
}

void UnfinishedWrite::completed()
{
    // The module is identified from the exchange's records, so this has to run while they still
    // hold the module just written.
    m_policy.completed(moduleOf(m_exchange.records()));
}

void UnfinishedWrite::readStarting()
{
    m_policy.formLeaving();
}

void UnfinishedWrite::readCompleted()
{
    m_policy.formShows(moduleOf(m_exchange.records()));
}

platform::KeptValuesPolicy::CloseQuestion UnfinishedWrite::closeQuestion(bool resumed)
{
    // With no write running, the question concerns at most the values pending, and the policy can
    // word it without a Writing.
    if (!m_exchange.isWriting())
        return resumed ? m_policy.resumedCloseQuestion() : m_policy.closeQuestion();
    platform::KeptValuesPolicy::Writing writing;
    writing.progress = QStringLiteral("Trwa zapis konfiguracji do urządzenia. ") + m_exchange.writeProgress();
    // The values of the write: for the module it goes to, or the one whose configuration the form
    // holds.
    if (m_exchange.writeModuleKnown()) {
        writing.module = moduleOf(m_exchange.records());
    } else if (const std::optional<GsmExchange::FormModule> &shown = m_exchange.formModule()) {
        // Version and serial number are enough here, because the record set serves to identify the
        // module and its other values are not passed on.
        GsmRecords module;
        module.FGSMVersion = shown->version;
        module.FGSMSerial = shown->serial;
        writing.module = moduleOf(module);
    } else {
        writing.unknownWhy =
            QStringLiteral("moduł nie podał jeszcze numeru seryjnego, a formularz nie pokazuje "
                           "konfiguracji odczytanej z modułu, więc nie wiadomo, do którego modułu "
                           "należą.");
    }
    return m_policy.closeQuestion(&writing);
}

} // namespace gsm
