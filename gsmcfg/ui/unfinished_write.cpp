#include "unfinished_write.h"

#include "form_mapping.h"
#include "gsmcfg/protocol/config_file.h"

#include "platform/dialogs.h"
#include "platform/message_text.h"
#include "platform/time_source.h"

#include <QApplication>

#include <utility>

namespace gsm {

namespace {

const QString kFormShowsModule = QStringLiteral("Formularz pokazuje konfigurację odczytaną z modułu.");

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
    : QObject(parent), m_build(build), m_exchange(exchange), m_mapping(mapping),
      m_store(keptWriteStore(build))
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
        m_store.note(
            QStringLiteral("nie zachowano wartości przerwanego zapisu: %1").arg(platform::clause(why)));
        return QStringLiteral("Wpisane wartości nie zostały zachowane: %1").arg(why);
    }
    const QString module = moduleName(values->records);
    const bool same = m_kept && sameModule(m_kept->records, values->records);
    // Another module's values held in memory only are never replaced without a word.
    QString aside;
    if (m_kept && !same && !m_inFile) {
        const QString other = moduleName(m_kept->records);
        m_loose.append(
            Loose{*m_kept, m_keepWhy,
                  QStringLiteral("Zapis konfiguracji do modułu %1 nie został dokończony, a program ma "
                                 "w pamięci także wartości przerwanego wcześniej zapisu do modułu %2.")
                      .arg(module, other),
                  ++m_looseCount});
        aside = QStringLiteral(
                    "Program ma też tylko w pamięci wartości przerwanego wcześniej zapisu do modułu %1 "
                    "(nie udało się ich zachować w pliku)%2")
                    .arg(other, stop.closing
                                    ? QStringLiteral(": zostaną utracone, jeśli nie uda się ich zachować "
                                                     "przy zamknięciu programu.")
                                    : QStringLiteral(": program zapyta, co z nimi zrobić."));
    }
    m_partly = stop.partlyWritten || (same && m_partly);
    // The file holds the values the form held; those of another write are not replaced by these
    // (see keepValues()).
    if (!m_inForm || !same)
        m_file.clear();
    if (!same) {
        m_inFile = false;
        m_keepWhy.clear();
    }
    m_kept = values;
    m_inForm = true;
    QString line;
    if (!save(&why)) {
        if (stop.closing)
            line = QStringLiteral("Wartości, które miały zostać zapisane, nie zostały zachowane: %1")
                       .arg(platform::sentence(why));
        else
            line = QStringLiteral(
                       "Nie można zachować tych wartości poza programem: %1\nPrzed zamknięciem programu "
                       "zapisz je do modułu albo do pliku konfiguracji.")
                       .arg(platform::sentence(why));
    } else {
        line = stop.closing
                   ? QStringLiteral("Wartości, które miały zostać zapisane, zachowano w pliku %1: program "
                                    "zaproponuje je przy następnym odczycie konfiguracji z modułu %2.")
                         .arg(platform::quotedPath(m_file), module)
                   : QStringLiteral(
                         "Zachowano je też w pliku %1: program zaproponuje je przy następnym odczycie "
                         "konfiguracji z tego modułu.")
                         .arg(platform::quotedPath(m_file));
        if (!hasSerial(values->records.FGSMSerial))
            line += QStringLiteral(
                "\nModuł nie podaje numeru seryjnego, więc program nie odróżni go od innych modułów "
                "bez numeru: przy odczycie takiego modułu zapyta, czy to ten sam moduł.");
    }
    if (!aside.isEmpty()) {
        line += u'\n' + aside;
        if (!stop.closing)
            askLoose();
    }
    return line;
}

void UnfinishedWrite::completed()
{
    const GsmRecords &written = m_exchange.records();
    const QString module = moduleName(written);
    const bool had = m_kept && sameModule(m_kept->records, written);
    if (hasSerial(written.FGSMSerial)) {
        if (had) {
            m_kept.reset();
            m_file.clear();
            m_inFile = false;
            m_keepWhy.clear();
        }
        const QStringList removed = removeKeptWrites(m_store, m_build, written);
        if (had || !removed.isEmpty())
            m_store.completed(module);
        return;
    }
    // A module that cannot be told apart: only the values the form held, now written, are done with.
    if (had && m_inForm) {
        if (!m_file.isEmpty())
            m_store.remove(m_file);
        m_store.completed(module);
        m_kept.reset();
        m_file.clear();
        m_inFile = false;
        m_keepWhy.clear();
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

bool UnfinishedWrite::keepValues(const KeptWrite &kept, const QString &ownFile, QString *why)
{
    const QString target = keptWritePath(m_build, kept.records.FGSMSerial);
    const QString module = moduleName(kept.records);
    if (target != ownFile && platform::KeptStore::present(target)) {
        QString held;
        if (!hasSerial(kept.records.FGSMSerial)) {
            // Values kept for a module without a serial number may be another such module's.
            held = QStringLiteral("%1: ten plik zawiera już wartości przerwanego zapisu do modułu bez numeru "
                                  "seryjnego, być może innego; pozostawiono go bez zmian")
                       .arg(platform::quotedPath(target));
        } else {
            // Another module's values under a name this module shares (an earlier version's name).
            QString unused;
            const std::optional<QByteArray> bytes = m_store.read(target, &unused);
            const std::optional<KeptWrite> there = bytes ? decodeKeptWrite(*bytes, m_build) : std::nullopt;
            if (there && !sameModule(there->records, kept.records))
                held = QStringLiteral("%1: ten plik zawiera wartości przerwanego zapisu do modułu %2; "
                                      "pozostawiono go bez zmian")
                           .arg(platform::quotedPath(target), moduleName(there->records));
        }
        if (!held.isEmpty()) {
            if (m_lastHeld != held)
                m_store.notKept(module, held);
            m_lastHeld = held;
            *why = held;
            return false;
        }
    }
    m_lastHeld.clear();
    if (!m_store.keep(target, encodeKeptWrite(kept, m_build), module, why))
        return false;
    // What an earlier version kept for the module under the other name is superseded.
    removeKeptWrites(m_store, m_build, kept.records, false);
    return true;
}

bool UnfinishedWrite::save(QString *why)
{
    if (!m_kept)
        return false;
    if (!keepValues(*m_kept, m_file, why)) {
        m_inFile = false;
        m_keepWhy = *why;
        return false;
    }
    m_file = path();
    m_inFile = true;
    m_keepWhy.clear();
    return true;
}

void UnfinishedWrite::retryKeeping()
{
    // The file may have gone meanwhile (the folder replaced): kept again where nothing stands in the
    // way; a file that holds these values already is left as it is.
    QString why;
    if (m_kept)
        save(&why);
    for (auto it = m_loose.begin(); it != m_loose.end();) {
        if (keepValues(it->kept, {}, &why)) {
            it = m_loose.erase(it);
        } else {
            it->why = why;
            ++it;
        }
    }
}

void UnfinishedWrite::readStarting()
{
    if (!m_kept)
        return;
    // Kept in memory all the same when this fails (what comes after the read says so); a file that
    // holds these values already is left as it is.
    if (m_inForm)
        takeForm();
    QString why;
    save(&why);
}

void UnfinishedWrite::readCompleted()
{
    // The form now shows what the module holds.
    m_inForm = false;
    const GsmRecords read = m_exchange.records();
    if (m_kept && !m_inFile && !sameModule(m_kept->records, read)) {
        // Held in memory only for a module the form shows no longer: asked about before anything else.
        m_loose.append(
            Loose{*m_kept, m_keepWhy,
                  QStringLiteral("Odczytany moduł (%1) nie jest modułem %2, do którego zapis konfiguracji "
                                 "nie został dokończony: formularz pokazuje teraz konfigurację odczytaną "
                                 "z modułu.")
                      .arg(moduleName(read), moduleName(m_kept->records)),
                  ++m_looseCount});
        m_kept.reset();
        m_file.clear();
        m_keepWhy.clear();
        m_partly = false;
    }
    if (!m_loose.isEmpty()) {
        // The values kept for the module read are offered once those have been answered for.
        m_afterLoose = [this, read] { offerFor(read); };
        askLoose();
        return;
    }
    offerFor(read);
}

void UnfinishedWrite::offerFor(const GsmRecords &read)
{
    std::optional<KeptWrite> kept;
    QString file;
    bool inFile = true;
    if (m_kept && sameModule(m_kept->records, read)) {
        kept = m_kept;
        file = m_file.isEmpty() ? path() : m_file;
        inFile = m_inFile;
    } else {
        QString why;
        kept = readKeptWrite(m_store, m_build, read, &file, &why);
        if (!kept) {
            if (!why.isEmpty())
                refuseFile(file, why);
            return;
        }
        // Values the form cannot show as they are would be written changed.
        const QStringList notKept = m_mapping.fieldsNotKept(kept->records, kept->fwVersion);
        if (!notKept.isEmpty()) {
            refuseFile(file, QStringLiteral("plik zawiera wartości, których nie można pokazać:\n%1")
                                 .arg(notKept.join(u'\n')));
            return;
        }
    }
    offer(*kept, file, inFile);
}

void UnfinishedWrite::refuseFile(const QString &path, const QString &why)
{
    // A file moved aside is not met again; what stays as it is (the folder, a link, a FIFO) is said
    // once in this run.
    const QString text = m_store.refuse(path, why);
    if (!text.isEmpty())
        tell(text + u'\n' + kFormShowsModule);
}

void UnfinishedWrite::review(std::function<bool()> ready)
{
    const QStringList said =
        m_store.review([this](const QString &name) { return isKeptWriteName(m_build, name); },
                       [this](const QString &path, const QByteArray &bytes) {
                           QString why = keptWriteRefusal(m_build, path, bytes);
                           if (!why.isEmpty())
                               return why;
                           const std::optional<KeptWrite> kept = decodeKeptWrite(bytes, m_build);
                           const QStringList notKept =
                               m_mapping.fieldsNotKept(kept->records, kept->fwVersion);
                           if (!notKept.isEmpty())
                               why = QStringLiteral("plik zawiera wartości, których nie można pokazać:\n%1")
                                         .arg(notKept.join(u'\n'));
                           return why;
                       });
    // What stays as it is has been said: a read does not say it again (the store knows).
    if (said.isEmpty())
        return;
    // Said once the start is over: after the splash screen, over the main window.
    tellWhenReady(std::move(ready), said.join(QStringLiteral("\n\n")), 0);
}

void UnfinishedWrite::tellWhenReady(std::function<bool()> ready, const QString &text, int delayMs)
{
    platform::post(
        this,
        [this, ready = std::move(ready), text] {
            if (ready && !ready())
                tellWhenReady(ready, text, BoxLookMs);
            else
                tell(text);
        },
        delayMs);
}

void UnfinishedWrite::offer(const KeptWrite &kept, const QString &file, bool inFile)
{
    // Asked once the read's own message has been shown and answered.
    afterOpenBoxes(this, [this, kept, file, inFile] {
        if (m_closed || m_exchange.isBusy() || !sameModule(kept.records, m_exchange.records()))
            return; // the window has gone, or another operation has begun meanwhile
        const QString module = moduleName(kept.records);
        if (inFile)
            m_store.offered(module, file);
        else
            m_store.note(
                QStringLiteral("zaproponowano wartości przerwanego zapisu do modułu %1, które program ma "
                               "tylko w pamięci")
                    .arg(module));
        // Values held in memory only are never called kept.
        const QString goes = inFile
                                 ? QStringLiteral("a zachowane wartości zostaną usunięte")
                                 : QStringLiteral("a wartości przerwanego zapisu, które program ma tylko w "
                                                  "pamięci (nie udało się ich zachować w pliku), zostaną "
                                                  "porzucone");
        using namespace platform;
        int answer = mrNone;
        if (hasSerial(m_exchange.records().FGSMSerial)) {
            // Letting them go is what needs a deliberate "Nie": Return, Escape and the close keep them.
            answer = dialogs().message(
                QStringLiteral(
                    "Zapis konfiguracji do modułu %1 nie został dokończony.\nWpisać do formularza "
                    "wartości, które miały zostać zapisane, aby dokończyć zapis przyciskiem „Zapis "
                    "konf. do urządzenia”?\n„Nie”: formularz pokaże konfigurację odczytaną z modułu, "
                    "%2.")
                    .arg(module, goes),
                MsgKind::Confirmation, mbYes | mbNo, m_exchange.title(), mbYes);
        } else {
            // Which module these are, nothing tells: the technician decides, and nothing changes
            // unless asked for.
            answer = dialogs().message(
                QStringLiteral(
                    "%1 Odczytany moduł też nie podaje numeru seryjnego, więc nie wiadomo, czy to ten "
                    "sam moduł: sprawdź to, zanim odpowiesz.\nWpisać te wartości do formularza, aby "
                    "dokończyć zapis przyciskiem „Zapis konf. do urządzenia”?\n„Nie”: formularz pokaże "
                    "konfigurację odczytaną z modułu, %2.\n„Anuluj”: formularz pokaże konfigurację "
                    "odczytaną z modułu, %3.")
                    .arg(inFile ? QStringLiteral("Zachowano wartości przerwanego zapisu do modułu %1.")
                                      .arg(module)
                                : QStringLiteral(
                                      "Program ma w pamięci wartości przerwanego zapisu do modułu %1.")
                                      .arg(module),
                         goes,
                         inFile ? QStringLiteral("a zachowane wartości pozostaną w pliku %1")
                                      .arg(platform::quotedPath(file))
                                : QStringLiteral(
                                      "a wartości przerwanego zapisu pozostaną tylko w pamięci programu")),
                MsgKind::Confirmation, mbYes | mbNo | mbCancel, m_exchange.title(), mbCancel);
        }
        answered(answer, kept, file, inFile);
    });
}

void UnfinishedWrite::answered(int answer, const KeptWrite &kept, const QString &file, bool inFile)
{
    const QString module = moduleName(kept.records);
    if (answer == platform::mrYes) {
        putBack(kept, file, inFile);
        m_store.taken(module);
        return;
    }
    if (answer == platform::mrNone) {
        // Closed unanswered (an operation ended meanwhile): everything stays as it is.
        m_store.unanswered(module);
        return;
    }
    if (answer != platform::mrNo) {
        if (inFile)
            m_store.left(module, file);
        else
            m_store.note(
                QStringLiteral("wartości przerwanego zapisu do modułu %1 nie wpisano; program ma je nadal "
                               "tylko w pamięci")
                    .arg(module));
        return;
    }
    if (m_kept && sameModule(m_kept->records, kept.records)) {
        m_kept.reset();
        m_file.clear();
        m_inFile = false;
        m_keepWhy.clear();
    }
    m_store.declined(module);
    // Whatever is kept for the module, under either name.
    removeKeptWrites(m_store, m_build, kept.records);
}

void UnfinishedWrite::putBack(const KeptWrite &kept, const QString &file, bool inFile)
{
    // The writable records are those kept; the module's version, status and serial number stay
    // those just read.
    GsmRecords &records = m_exchange.records();
    for (const quint8 block : writableBlocks)
        records.setBlockImage(block, kept.records.blockImage(block, m_build, kept.fwVersion), m_build,
                              kept.fwVersion);
    const bool same = m_kept && sameModule(m_kept->records, kept.records);
    if (!same) {
        m_partly = false;
        m_keepWhy.clear();
    }
    m_kept = kept;
    m_file = file;
    m_inFile = inFile;
    m_inForm = true;
    QString why;
    if (!m_mapping.ConfigToForm(records, kept.fwVersion, &why))
        tell(why);
}

QString UnfinishedWrite::keepObstacle(const GsmRecords &module) const
{
    const QString file = keptWritePath(m_build, module.FGSMSerial);
    if (QString refusal = m_store.keepRefusal(file); !refusal.isEmpty())
        return refusal;
    const bool ours = m_kept && sameModule(m_kept->records, module);
    if (!hasSerial(module.FGSMSerial) && (!ours || file != m_file) && platform::KeptStore::present(file))
        return QStringLiteral(
                   "%1: ten plik zawiera już wartości przerwanego zapisu do modułu bez numeru seryjnego, "
                   "być może innego; pozostawiono go bez zmian")
            .arg(platform::quotedPath(file));
    if (ours && !m_inFile && !m_keepWhy.isEmpty())
        return m_keepWhy;
    return {};
}

QStringList UnfinishedWrite::looseLines(const GsmRecords *writing) const
{
    const auto line = [](const KeptWrite &kept, const QString &why) {
        return QStringLiteral(
                   "Program ma też tylko w pamięci wartości przerwanego zapisu do modułu %1 (nie można ich "
                   "zachować w pliku: %2): zamknięcie programu je utraci.")
            .arg(moduleName(kept.records), platform::clause(why));
    };
    QStringList lines;
    if (writing && m_kept && !m_inFile && !sameModule(m_kept->records, *writing))
        lines.append(line(*m_kept, m_keepWhy));
    for (const Loose &l : m_loose)
        lines.append(line(l.kept, l.why));
    return lines;
}

UnfinishedWrite::CloseQuestion UnfinishedWrite::closeQuestionWhileWriting() const
{
    CloseQuestion q;
    QStringList lines{QStringLiteral("Trwa zapis konfiguracji do urządzenia. ") + m_exchange.writeProgress()};
    // The values of the write: for the module it goes to, or the one whose configuration the
    // form holds.
    std::optional<GsmRecords> module;
    if (m_exchange.writeModuleKnown()) {
        module = m_exchange.records();
    } else if (const std::optional<GsmExchange::FormModule> &shown = m_exchange.formModule()) {
        module = GsmRecords{};
        module->FGSMVersion = shown->version;
        module->FGSMSerial = shown->serial;
    }
    const QString advice =
        QStringLiteral("Aby ich nie stracić, odpowiedz „Nie”: zapis potrwa do końca; jeśli się "
                       "nie uda, zapisz je do pliku konfiguracji („Zapis konf. do pliku”).");
    if (!module) {
        lines.append(
            QStringLiteral("Wpisane wartości nie zostaną zachowane: moduł nie podał jeszcze numeru "
                           "seryjnego, a formularz nie pokazuje konfiguracji odczytanej z modułu, więc "
                           "nie wiadomo, do którego modułu należą. Zamknięcie programu je utraci. ") +
            advice);
        q.losesValues = true;
    } else {
        const QString file = platform::quotedPath(keptWritePath(m_build, module->FGSMSerial));
        if (const QString obstacle = keepObstacle(*module); obstacle.isEmpty()) {
            lines.append(
                QStringLiteral("Wartości, które miały zostać zapisane, zostaną zachowane w pliku %1: "
                               "program zaproponuje je przy następnym odczycie konfiguracji z modułu %2.")
                    .arg(file, moduleName(*module)));
        } else {
            lines.append(
                QStringLiteral("Wartości, które miały zostać zapisane, nie mogą zostać zachowane w pliku "
                               "%1: %2.\nZamknięcie programu je utraci. %3")
                    .arg(file, platform::clause(obstacle), advice));
            q.losesValues = true;
        }
    }
    const QStringList loose = looseLines(module ? &*module : nullptr);
    q.losesValues = q.losesValues || !loose.isEmpty();
    lines << loose << QStringLiteral("Czy przerwać zapis i zamknąć program?");
    q.text = lines.join(u'\n');
    return q;
}

UnfinishedWrite::CloseQuestion UnfinishedWrite::closeQuestion()
{
    // What the question says is so: values that could not be kept are tried once more first.
    retryKeeping();
    if (m_exchange.isWriting())
        return closeQuestionWhileWriting();
    CloseQuestion q;
    QStringList lines;
    QString obstacle;
    if (m_kept) {
        const QString module = moduleName(m_kept->records);
        lines.append(QStringLiteral("Zapis konfiguracji do modułu %1 nie został dokończony%2.")
                         .arg(module, m_partly ? QStringLiteral(": moduł ma teraz część nowej konfiguracji")
                                               : QString()));
        obstacle = keepObstacle(m_kept->records);
        if (obstacle.isEmpty()) {
            lines.append(
                QStringLiteral("Wartości, które miały zostać zapisane, zostaną zachowane w pliku %1; "
                               "program zaproponuje je przy następnym odczycie konfiguracji z tego modułu.")
                    .arg(platform::quotedPath(path())));
        } else {
            const QString advice =
                m_inForm ? QStringLiteral(
                               "Aby ich nie stracić, odpowiedz „Nie” i zapisz je najpierw do modułu („Zapis "
                               "konf. do urządzenia”) albo do pliku konfiguracji („Zapis konf. do pliku”).")
                         : QStringLiteral(
                               "Aby ich nie stracić, odpowiedz „Nie” i odczytaj konfigurację z modułu %1: "
                               "program zaproponuje wpisanie ich do formularza, skąd można je zapisać do "
                               "modułu albo do pliku konfiguracji („Zapis konf. do pliku”).")
                               .arg(module);
            lines.append(
                QStringLiteral("Wartości, które miały zostać zapisane, nie mogą zostać zachowane w pliku %1: "
                               "%2.\nProgram ma je tylko w pamięci: zamknięcie programu je utraci. %3")
                    .arg(platform::quotedPath(path()), platform::clause(obstacle), advice));
            q.losesValues = true;
        }
    }
    const QStringList loose = looseLines(nullptr);
    if (lines.isEmpty() && loose.isEmpty())
        return q;
    q.losesValues = q.losesValues || !loose.isEmpty();
    if (q.losesValues) {
        lines << loose << QStringLiteral("Czy zamknąć program?");
    } else {
        // Kept: asked after what is so of the module.
        lines.insert(1, QStringLiteral("Czy zamknąć program?"));
    }
    q.text = lines.join(u'\n');
    return q;
}

bool UnfinishedWrite::keepOnClose(bool lossAccepted)
{
    m_closed = keep(lossAccepted);
    return m_closed;
}

bool UnfinishedWrite::keep(bool lossAccepted)
{
    using namespace platform;
    QString failedModule;
    QString failedWhy;
    // Values of modules the form does not show: kept where they can be now.
    retryKeeping();
    if (!m_loose.isEmpty()) {
        failedModule = moduleName(m_loose.constFirst().kept.records);
        failedWhy = m_loose.constFirst().why;
    }
    if (m_kept) {
        // The module the values are for (what the form holds does not change it).
        const GsmRecords module = m_kept->records;
        // Each question breaks the work off: staying is what a reflex key answers.
        const QString refused = takeForm();
        if (!refused.isEmpty() && keepObstacle(module).isEmpty() &&
            dialogs().message(
                QStringLiteral("Wartości z formularza nie dają się zachować:\n%1\nZachowane zostaną "
                               "wartości przerwanego zapisu. Czy zamknąć program?")
                    .arg(refused),
                MsgKind::Warning, mbYes | mbNo, m_exchange.title(), mbNo) != mrYes)
            return false;
        QString why;
        if (!save(&why)) {
            failedModule = moduleName(module);
            failedWhy = why;
        }
    }
    // Lost values the close question has named are not asked about a second time.
    if (failedModule.isEmpty() || lossAccepted)
        return true;
    return dialogs().message(
               QStringLiteral("Nie można zachować wartości przerwanego zapisu do modułu %1.\n%2\n"
                              "Czy mimo to zamknąć program? Te wartości zostaną utracone.")
                   .arg(failedModule, platform::sentence(failedWhy)),
               MsgKind::Warning, mbYes | mbNo, m_exchange.title(), mbNo) == mrYes;
}

void UnfinishedWrite::askLoose(const QString &headline, int delayMs)
{
    if (m_asking)
        return;
    m_asking = true;
    // Asked once the boxes of the moment (the outcome that brought this about, shown a moment after
    // it is told) have been answered.
    platform::post(
        this,
        [this, headline] {
            afterOpenBoxes(this, [this, headline] {
                m_asking = false;
                askLooseNow(headline);
            });
        },
        delayMs);
}

void UnfinishedWrite::askLooseNow(const QString &headline)
{
    using namespace platform;
    if (m_closed)
        return;
    if (m_loose.isEmpty()) {
        if (std::function<void()> then = std::exchange(m_afterLoose, {}))
            then();
        return;
    }
    const Loose loose = m_loose.constFirst();
    const auto drop = [this, id = loose.id] {
        m_loose.removeIf([id](const Loose &l) { return l.id == id; });
    };
    const QString module = moduleName(loose.kept.records);
    const int answer = dialogs().message(
        QStringLiteral(
            "%1\nWartości przerwanego zapisu do modułu %2 nie są zachowane w pliku (%3): program ma je "
            "tylko w pamięci.\nZapisać je do pliku konfiguracji? Zapis do modułu %2 można potem "
            "dokończyć: odczytać jego konfigurację, wczytać ten plik i zapisać konfigurację do "
            "urządzenia.\n„Nie”: wartości przerwanego zapisu zostaną porzucone.")
            .arg(headline.isEmpty() ? loose.headline : headline, module, platform::clause(loose.why)),
        MsgKind::Confirmation, mbYes | mbNo, m_exchange.title(), mbYes);
    if (answer == mrNo) {
        m_store.declined(module);
        drop();
        askLoose();
        return;
    }
    if (answer != mrYes) {
        askLoose(headline, BoxLookMs); // closed unanswered: asked again, a moment later
        return;
    }
    const platform::SavedAs saved =
        saveConfigFileAs(loose.kept.records, m_build, loose.kept.fwVersion, m_exchange.title());
    if (!saved.saved()) {
        askLoose(QStringLiteral("Wartości przerwanego zapisu do modułu %1 nie zostały zapisane do pliku "
                                "konfiguracji: %2.")
                     .arg(module, saved.why),
                 BoxLookMs);
        return;
    }
    m_store.savedElsewhere(module, saved.path);
    drop();
    dialogs().notify(
        QStringLiteral("Wartości przerwanego zapisu do modułu %1 zapisano w pliku konfiguracji %2.\n"
                       "Aby dokończyć zapis, odczytaj konfigurację z modułu %1, wczytaj ten plik "
                       "przyciskiem „Odczyt konf. z pliku” i zapisz konfigurację do urządzenia "
                       "przyciskiem „Zapis konf. do urządzenia”.")
            .arg(module, platform::quotedPath(saved.path)),
        MsgKind::Information, m_exchange.title());
    askLoose();
}

void UnfinishedWrite::tell(const QString &text, platform::MsgKind kind)
{
    afterOpenBoxes(this, [this, text, kind] {
        if (!m_closed)
            platform::dialogs().notify(text, kind, m_exchange.title());
    });
}

} // namespace gsm
