#include "unfinished_write.h"

#include "form_mapping.h"
#include "gsmcfg/protocol/gsm_exchange.h"

#include "platform/dialogs.h"
#include "platform/time_source.h"

#include <QApplication>
#include <QDir>

namespace gsm {

UnfinishedWrite::UnfinishedWrite(Build build, GsmExchange &exchange, GsmFormMapping &mapping, QObject *parent)
    : QObject(parent), m_build(build), m_exchange(exchange), m_mapping(mapping)
{
}

QString UnfinishedWrite::path() const
{
    return m_kept ? keptWritePath(m_build, m_kept->records.FGSMSerial) : QString();
}

QString UnfinishedWrite::stopped(bool partlyWritten)
{
    m_kept = KeptWrite{m_exchange.records(), m_exchange.fwVersion()};
    m_partly = partlyWritten;
    m_inForm = true;
    QString why;
    if (!save(&why))
        return QStringLiteral(
                   "Nie można zachować tych wartości poza programem: %1\nPrzed zamknięciem programu "
                   "zapisz je do modułu albo do pliku konfiguracji.")
            .arg(why);
    return QStringLiteral("Zachowano je też w pliku %1: program zaproponuje je przy następnym odczycie "
                          "konfiguracji z tego modułu.")
        .arg(QDir::toNativeSeparators(path()));
}

void UnfinishedWrite::completed()
{
    const GsmRecords &written = m_exchange.records();
    if (m_kept && sameModule(m_kept->records, written))
        m_kept.reset();
    removeKeptWrite(keptWritePath(m_build, written.FGSMSerial));
}

QString UnfinishedWrite::takeForm()
{
    if (!m_kept || !m_inForm)
        return {};
    GsmRecords records = m_kept->records;
    QString why;
    if (!m_mapping.collectQuietly(records, m_kept->fwVersion, &why))
        return why;
    m_kept->records = records;
    return {};
}

bool UnfinishedWrite::save(QString *why) const
{
    return m_kept && writeKeptWrite(path(), *m_kept, m_build, why);
}

void UnfinishedWrite::readStarting()
{
    if (!m_kept || !m_inForm || !takeForm().isEmpty())
        return;
    QString why;
    save(&why); // kept in memory all the same; closing tries again and says why
}

void UnfinishedWrite::readCompleted()
{
    // The form now shows what the module holds.
    m_inForm = false;
    const GsmRecords &read = m_exchange.records();
    std::optional<KeptWrite> kept;
    if (m_kept && sameModule(m_kept->records, read)) {
        kept = m_kept;
    } else {
        const QString file = keptWritePath(m_build, read.FGSMSerial);
        QString why;
        kept = readKeptWrite(file, m_build, read, &why);
        if (!kept && !why.isEmpty()) {
            tell(QStringLiteral(
                     "Zachowanych wartości przerwanego zapisu do tego modułu nie można użyć.\n%1: "
                     "%2\nFormularz pokazuje konfigurację odczytaną z modułu; plik pozostawiono bez "
                     "zmian.")
                     .arg(QDir::toNativeSeparators(file), why));
            return;
        }
    }
    if (!kept)
        return;
    // Values the form cannot show as they are would be written changed.
    const QStringList notKept = m_mapping.fieldsNotKept(kept->records, kept->fwVersion);
    if (!notKept.isEmpty()) {
        tell(
            QStringLiteral(
                "Zachowanych wartości przerwanego zapisu do tego modułu nie można użyć.\n%1: plik "
                "zawiera wartości, których nie można pokazać:\n%2\nFormularz pokazuje konfigurację "
                "odczytaną z modułu; plik pozostawiono bez zmian.")
                .arg(QDir::toNativeSeparators(keptWritePath(m_build, read.FGSMSerial)), notKept.join(u'\n')));
        return;
    }
    offer(*kept);
}

void UnfinishedWrite::offer(const KeptWrite &kept)
{
    // Asked once the read's own message has been shown and answered: two boxes over one another
    // would take each other's keys.
    platform::post(this, [this, kept] {
        if (m_closed || m_exchange.isBusy() || !sameModule(kept.records, m_exchange.records()))
            return; // the window has gone, or another operation has begun meanwhile
        if (QApplication::activeModalWidget()) {
            platform::post(
                this, [this, kept] { offer(kept); }, BoxLookMs);
            return;
        }
        const QString text =
            QStringLiteral(
                "Zapis konfiguracji do modułu %1 nie został dokończony.\nWpisać do formularza "
                "wartości, które miały zostać zapisane, aby dokończyć zapis przyciskiem „Zapis konf. "
                "do urządzenia”?\n„Nie”: formularz pokaże konfigurację odczytaną z modułu, a "
                "zachowane wartości zostaną usunięte.")
                .arg(moduleName(kept.records));
        const int answer = platform::dialogs().message(text, platform::MsgKind::Confirmation,
                                                       platform::mbYes | platform::mbNo, m_exchange.title());
        if (answer == platform::mrYes) {
            putBack(kept);
        } else if (answer == platform::mrNo) {
            if (m_kept && sameModule(m_kept->records, kept.records))
                m_kept.reset();
            removeKeptWrite(keptWritePath(m_build, kept.records.FGSMSerial));
        }
    });
}

void UnfinishedWrite::putBack(const KeptWrite &kept)
{
    // The writable records are those kept; the module's version, status and serial number stay
    // those just read.
    GsmRecords &records = m_exchange.records();
    for (const quint8 block : writableBlocks)
        records.setBlockImage(block, kept.records.blockImage(block, m_build, kept.fwVersion), m_build,
                              kept.fwVersion);
    if (!m_kept || !sameModule(m_kept->records, kept.records))
        m_partly = false;
    m_kept = kept;
    m_inForm = true;
    QString why;
    if (!m_mapping.ConfigToForm(records, kept.fwVersion, &why))
        tell(why);
}

QString UnfinishedWrite::closeQuestion() const
{
    if (!m_kept)
        return {};
    return QStringLiteral("Zapis konfiguracji do modułu %1 nie został dokończony%2.\nCzy zamknąć program?\n"
                          "Wartości, które miały zostać zapisane, zostaną zachowane w pliku %3; program "
                          "zaproponuje je przy następnym odczycie konfiguracji z tego modułu.")
        .arg(moduleName(m_kept->records),
             m_partly ? QStringLiteral(": moduł ma teraz część nowej konfiguracji") : QString(),
             QDir::toNativeSeparators(path()));
}

bool UnfinishedWrite::keepOnClose()
{
    m_closed = keep();
    return m_closed;
}

bool UnfinishedWrite::keep()
{
    if (!m_kept)
        return true;
    using namespace platform;
    const QString module = moduleName(m_kept->records);
    const QString refused = takeForm();
    if (!refused.isEmpty() &&
        dialogs().message(
            QStringLiteral("Wartości z formularza nie dają się zachować:\n%1\nZachowane zostaną "
                           "wartości przerwanego zapisu. Czy zamknąć program?")
                .arg(refused),
            MsgKind::Warning, mbYes | mbNo, m_exchange.title()) != mrYes)
        return false;
    QString why;
    if (save(&why))
        return true;
    return dialogs().message(
               QStringLiteral("Nie można zachować wartości przerwanego zapisu do modułu %1.\n%2\n"
                              "Czy mimo to zamknąć program? Te wartości zostaną utracone.")
                   .arg(module, why),
               MsgKind::Warning, mbYes | mbNo, m_exchange.title()) == mrYes;
}

void UnfinishedWrite::tell(const QString &text) const
{
    platform::dialogs().notify(text, platform::MsgKind::Warning, m_exchange.title());
}

} // namespace gsm
