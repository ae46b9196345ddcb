#include "unfinished_write.h"

#include "form_mapping.h"
#include "gsmcfg/protocol/gsm_log.h"

#include "platform/dialogs.h"
#include "platform/message_text.h"
#include "platform/time_source.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace gsm {

namespace {

bool present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

void afterOpenBoxes(QObject *context, std::function<void()> fn)
{
    platform::post(context, [context, fn = std::move(fn)]() {
        if (!QApplication::activeModalWidget()) {
            fn();
            return;
        }
        platform::post(
            context, [context, fn]() { afterOpenBoxes(context, fn); }, UnfinishedWrite::BoxLookMs);
    });
}

UnfinishedWrite::UnfinishedWrite(Build build, GsmExchange &exchange, GsmFormMapping &mapping, QObject *parent)
    : QObject(parent), m_build(build), m_exchange(exchange), m_mapping(mapping)
{
}

QString UnfinishedWrite::path() const
{
    return m_kept ? keptWritePath(m_build, m_kept->records.FGSMSerial) : QString();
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
    if (!values) {
        log(QStringLiteral("Nie zachowano wartości przerwanego zapisu: %1").arg(why));
        return QStringLiteral("Wpisane wartości nie zostały zachowane: %1").arg(why);
    }
    const bool same = m_kept && sameModule(m_kept->records, values->records);
    m_partly = stop.partlyWritten || (same && m_partly);
    // The file holds the values the form held; those of another write are not replaced by these
    // (see save()).
    if (!m_inForm || !same)
        m_file.clear();
    m_kept = values;
    m_inForm = true;
    const QString module = moduleName(values->records);
    if (!save(&why)) {
        log(QStringLiteral("Nie zachowano wartości przerwanego zapisu do modułu %1: %2").arg(module, why));
        if (stop.closing)
            return QStringLiteral("Wartości, które miały zostać zapisane, nie zostały zachowane: %1")
                .arg(why);
        return QStringLiteral(
                   "Nie można zachować tych wartości poza programem: %1\nPrzed zamknięciem programu "
                   "zapisz je do modułu albo do pliku konfiguracji.")
            .arg(why);
    }
    log(QStringLiteral("Zachowano wartości przerwanego zapisu do modułu %1 w pliku %2")
            .arg(module, platform::quotedPath(m_file)));
    QString line =
        stop.closing
            ? QStringLiteral(
                  "Wartości, które miały zostać zapisane, zachowano w pliku %1: program zaproponuje je "
                  "przy następnym odczycie konfiguracji z modułu %2.")
                  .arg(platform::quotedPath(m_file), module)
            : QStringLiteral("Zachowano je też w pliku %1: program zaproponuje je przy następnym odczycie "
                             "konfiguracji z tego modułu.")
                  .arg(platform::quotedPath(m_file));
    if (!hasSerial(values->records.FGSMSerial))
        line += QStringLiteral(
            "\nModuł nie podaje numeru seryjnego, więc program nie odróżni go od innych modułów "
            "bez numeru: przy odczycie takiego modułu zapyta, czy to ten sam moduł.");
    return line;
}

void UnfinishedWrite::completed()
{
    const GsmRecords &written = m_exchange.records();
    const QString module = moduleName(written);
    const auto done = [&](const QString &file) {
        log(QStringLiteral("Zapis do modułu %1 zakończony: usunięto plik %2 z zachowanymi wartościami "
                           "przerwanego zapisu")
                .arg(module, platform::quotedPath(file)));
    };
    if (hasSerial(written.FGSMSerial)) {
        if (m_kept && sameModule(m_kept->records, written)) {
            m_kept.reset();
            m_file.clear();
        }
        for (const QString &file : removeKeptWrites(m_build, written))
            done(file);
        return;
    }
    // A module that cannot be told apart: only the values the form held, now written, are done with.
    if (m_kept && m_inForm && sameModule(m_kept->records, written)) {
        if (!m_file.isEmpty() && removeKeptWrite(m_file))
            done(m_file);
        m_kept.reset();
        m_file.clear();
    }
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

bool UnfinishedWrite::save(QString *why)
{
    if (!m_kept)
        return false;
    const QString target = path();
    // Values kept for a module without a serial number may be another such module's: never replaced.
    if (!hasSerial(m_kept->records.FGSMSerial) && target != m_file && present(target)) {
        *why = QStringLiteral(
                   "%1: ten plik zawiera już wartości przerwanego zapisu do modułu bez numeru seryjnego, "
                   "być może innego; pozostawiono go bez zmian")
                   .arg(platform::quotedPath(target));
        return false;
    }
    if (!writeKeptWrite(*m_kept, m_build, why))
        return false;
    m_file = target;
    return true;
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
    QString file;
    if (m_kept && sameModule(m_kept->records, read)) {
        kept = m_kept;
        file = m_file.isEmpty() ? path() : m_file;
    } else {
        QString why;
        kept = readKeptWrite(m_build, read, &file, &why);
        if (!kept && !why.isEmpty()) {
            refuseFile(file, why);
            return;
        }
    }
    if (!kept)
        return;
    // Values the form cannot show as they are would be written changed.
    const QStringList notKept = m_mapping.fieldsNotKept(kept->records, kept->fwVersion);
    if (!notKept.isEmpty()) {
        refuseFile(file, QStringLiteral("%1: plik zawiera wartości, których nie można pokazać:\n%2")
                             .arg(platform::quotedPath(file), notKept.join(u'\n')));
        return;
    }
    offer(*kept, file);
}

void UnfinishedWrite::refuseFile(const QString &path, const QString &why)
{
    // The values of the fields named are not logged.
    log(QStringLiteral("Nie użyto zachowanych wartości przerwanego zapisu: %1")
            .arg(why.section(u'\n', 0, 0)));
    const bool folder = path == keptWriteFolder();
    tell(QStringLiteral(
             "Zachowanych wartości przerwanego zapisu do tego modułu nie można użyć.\n%1\nFormularz "
             "pokazuje konfigurację odczytaną z modułu%2.")
             .arg(platform::sentence(why),
                  folder ? QString() : QStringLiteral("; plik pozostawiono bez zmian")));
}

void UnfinishedWrite::offer(const KeptWrite &kept, const QString &file)
{
    // Asked once the read's own message has been shown and answered.
    afterOpenBoxes(this, [this, kept, file] {
        if (m_closed || m_exchange.isBusy() || !sameModule(kept.records, m_exchange.records()))
            return; // the window has gone, or another operation has begun meanwhile
        const QString module = moduleName(kept.records);
        log(QStringLiteral("Zaproponowano wartości przerwanego zapisu do modułu %1 (plik %2)")
                .arg(module, platform::quotedPath(file)));
        using namespace platform;
        int answer = mrNone;
        if (hasSerial(m_exchange.records().FGSMSerial)) {
            answer = dialogs().message(
                QStringLiteral(
                    "Zapis konfiguracji do modułu %1 nie został dokończony.\nWpisać do formularza "
                    "wartości, które miały zostać zapisane, aby dokończyć zapis przyciskiem „Zapis "
                    "konf. do urządzenia”?\n„Nie”: formularz pokaże konfigurację odczytaną z modułu, "
                    "a zachowane wartości zostaną usunięte.")
                    .arg(module),
                MsgKind::Confirmation, mbYes | mbNo, m_exchange.title());
        } else {
            // Which module these are, nothing tells: the technician decides, and nothing changes
            // unless asked for.
            answer = dialogs().message(
                QStringLiteral(
                    "Zachowano wartości przerwanego zapisu do modułu %1. Odczytany moduł też nie podaje "
                    "numeru seryjnego, więc nie wiadomo, czy to ten sam moduł: sprawdź to, zanim "
                    "odpowiesz.\nWpisać te wartości do formularza, aby dokończyć zapis przyciskiem „Zapis "
                    "konf. do urządzenia”?\n„Nie”: formularz pokaże konfigurację odczytaną z modułu, a "
                    "zachowane wartości zostaną usunięte.\n„Anuluj”: formularz pokaże konfigurację "
                    "odczytaną z modułu, a zachowane wartości pozostaną w pliku %2.")
                    .arg(module, platform::quotedPath(file)),
                MsgKind::Confirmation, mbYes | mbNo | mbCancel, m_exchange.title(), mbCancel);
        }
        answered(answer, kept, file);
    });
}

void UnfinishedWrite::answered(int answer, const KeptWrite &kept, const QString &file)
{
    const QString module = moduleName(kept.records);
    if (answer == platform::mrYes) {
        putBack(kept, file);
        log(QStringLiteral("Wpisano do formularza wartości przerwanego zapisu do modułu %1").arg(module));
        return;
    }
    if (answer != platform::mrNo) {
        log(QStringLiteral("Pozostawiono wartości przerwanego zapisu do modułu %1 w pliku %2")
                .arg(module, platform::quotedPath(file)));
        return;
    }
    if (m_kept && sameModule(m_kept->records, kept.records)) {
        m_kept.reset();
        m_file.clear();
    }
    // A module told apart by its number: whatever is kept for it, under either name.
    QStringList removed;
    if (hasSerial(kept.records.FGSMSerial))
        removed = removeKeptWrites(m_build, kept.records);
    else if (removeKeptWrite(file))
        removed.append(file);
    for (QString &f : removed)
        f = platform::quotedPath(f);
    log(QStringLiteral("Odrzucono wartości przerwanego zapisu do modułu %1%2")
            .arg(module,
                 removed.isEmpty() ? QString() : QStringLiteral("; usunięto plik ") + removed.join(u", ")));
}

void UnfinishedWrite::putBack(const KeptWrite &kept, const QString &file)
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
    m_file = file;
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
             platform::quotedPath(path()));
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
    // Each question breaks the work off: staying is what a reflex key answers.
    const QString refused = takeForm();
    if (!refused.isEmpty() &&
        dialogs().message(
            QStringLiteral("Wartości z formularza nie dają się zachować:\n%1\nZachowane zostaną "
                           "wartości przerwanego zapisu. Czy zamknąć program?")
                .arg(refused),
            MsgKind::Warning, mbYes | mbNo, m_exchange.title(), mbNo) != mrYes)
        return false;
    QString why;
    if (save(&why))
        return true;
    log(QStringLiteral("Nie zachowano wartości przerwanego zapisu do modułu %1: %2").arg(module, why));
    return dialogs().message(
               QStringLiteral("Nie można zachować wartości przerwanego zapisu do modułu %1.\n%2\n"
                              "Czy mimo to zamknąć program? Te wartości zostaną utracone.")
                   .arg(module, why),
               MsgKind::Warning, mbYes | mbNo, m_exchange.title(), mbNo) == mrYes;
}

void UnfinishedWrite::tell(const QString &text)
{
    afterOpenBoxes(this, [this, text] {
        if (!m_closed)
            platform::dialogs().notify(text, platform::MsgKind::Warning, m_exchange.title());
    });
}

void UnfinishedWrite::log(const QString &text) const
{
    writeGsmLog(m_build, QStringLiteral("Niedokończony zapis"), text);
}

} // namespace gsm
