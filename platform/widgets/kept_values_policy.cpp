#include "kept_values_policy.h"

#include "platform/message_text.h"
#include "platform/time_source.h"

#include <QApplication>
#include <QScopedValueRollback>

#include <utility>

namespace platform {

void afterOpenBoxes(QObject *context, std::function<void()> fn)
{
    post(context, [context, fn = std::move(fn)]() {
        if (!QApplication::activeModalWidget()) {
            fn();
            return;
        }
        post(
            context, [context, fn]() { afterOpenBoxes(context, fn); }, KeptValuesPolicy::BoxLookMs);
    });
}

namespace {

// What a box says of a reason it has said in full before in this run.
const QString kSaidBefore = QStringLiteral("o przyczynie program już informował");

// A sentence begun with a capital letter.
QString capitalized(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace

KeptValuesPolicy::KeptValuesPolicy(KeptStore store, Program &program, QObject *parent)
    : QObject(parent), m_store(std::move(store)), m_program(program)
{
}

std::optional<KeptValues> KeptValuesPolicy::pendingValues() const
{
    if (!m_pending)
        return std::nullopt;
    return m_pending->values;
}

// ---------------------------------------------------------------------------------------------
// Words

QString KeptValuesPolicy::reason(const QString &why)
{
    if (m_said.contains(why))
        return kSaidBefore;
    m_said.append(why);
    return clause(why);
}

QString KeptValuesPolicy::keptWhere(const KeptModule &module, const QString &file) const
{
    if (!module.told)
        return QStringLiteral(
                   "w pliku %1: program zaproponuje je przy odczycie konfiguracji z każdego modułu %2 i "
                   "zapyta, czy to ten sam moduł (modułów bez numeru seryjnego nie odróżni od siebie)")
            .arg(quotedPath(file), module.name);
    return QStringLiteral(
               "w pliku %1: program zaproponuje je przy następnym odczycie konfiguracji z modułu %2")
        .arg(quotedPath(file), module.name);
}

QString KeptValuesPolicy::finishHow(const KeptModule &module) const
{
    const Words w = words();
    return QStringLiteral(
               "Aby dokończyć zapis, odczytaj konfigurację z modułu %1, wczytaj ten plik przyciskiem "
               "%2 i naciśnij %3.")
        .arg(module.name, w.loadFile, w.write);
}

QString KeptValuesPolicy::writeSteps() const
{
    const Words w = words();
    // Where the write button waits for a read (KXCFG after a stopped write), the read comes first.
    if (m_program.canWriteNow())
        return QStringLiteral("przyciskiem %1").arg(w.write);
    return QStringLiteral("(naciśnij %1, a po odczycie konfiguracji %2)").arg(w.read, w.write);
}

void KeptValuesPolicy::tell(const QString &text, MsgKind kind, Line line, const QStringList &reasons)
{
    afterOpenBoxes(this, [this, text, kind, line, reasons] {
        if (m_closed)
            return;
        for (const QString &why : reasons) {
            if (!m_said.contains(why))
                m_said.append(why);
        }
        // Logged as it shows: a box the window's close forestalls is no line.
        if (line == Line::Own)
            m_store.note(logLine(text));
        dialogs().notify(text, kind, words().title);
    });
}

// ---------------------------------------------------------------------------------------------
// Keeping

QString KeptValuesPolicy::heldBy(const KeptModule &module, const Pending *p) const
{
    if (QString refusal = m_store.keepRefusal(module.file); !refusal.isEmpty())
        return refusal;
    // A file that holds these values already (written or read in this run) is theirs to replace.
    const bool ours = p && !p->file.isEmpty() && p->file == module.file;
    if (ours || !KeptStore::present(module.file))
        return {};
    if (!module.told)
        // Values kept for a module without a serial number may be another such module's.
        return QStringLiteral("%1: ten plik zawiera już wartości przerwanego zapisu do modułu bez numeru "
                              "seryjnego, być może innego; pozostawiono go bez zmian")
            .arg(quotedPath(module.file));
    QString unused;
    const std::optional<QByteArray> bytes = m_store.read(module.file, &unused);
    const std::optional<KeptValues> there = bytes ? m_program.decode(*bytes, &unused) : std::nullopt;
    if (there && there->module.identity != module.identity)
        return QStringLiteral(
                   "%1: ten plik zawiera wartości przerwanego zapisu do modułu %2; pozostawiono go "
                   "bez zmian")
            .arg(quotedPath(module.file), there->module.name);
    return {};
}

QString KeptValuesPolicy::keepObstacle(const KeptModule &module, const Pending *p) const
{
    if (QString held = heldBy(module, p); !held.isEmpty())
        return held;
    // Else why keeping them failed the last time it was tried.
    if (p && !p->inFile && !p->why.isEmpty())
        return p->why;
    return {};
}

bool KeptValuesPolicy::keep(Pending &p, bool stop)
{
    const KeptModule &module = p.values.module;
    QString why = heldBy(module, &p);
    bool written = false;
    const bool kept = why.isEmpty() && m_store.keep(module.file, p.values.bytes, module.name, &why, &written);
    if (!kept) {
        p.inFile = false;
        p.why = why;
        // One stopped write, one line for one reason, however often it is tried again.
        if (p.loggedWhy != why)
            m_store.notKept(module.name, why);
        p.loggedWhy = why;
        return false;
    }
    // The file held these values already: still an event where they were not known to be kept.
    if (!written && (stop || !p.inFile))
        m_store.kept(module.name, module.file);
    p.file = module.file;
    p.inFile = true;
    p.why.clear();
    p.loggedWhy.clear();
    // What an earlier version kept for the module is superseded.
    for (const QString &earlier : module.earlierFiles)
        removeIfHeld(earlier, module);
    return true;
}

bool KeptValuesPolicy::removeIfHeld(const QString &path, const KeptModule &module)
{
    // Only a file that holds this module's values: under a name it shares, it may be another's.
    if (path.isEmpty() || !KeptStore::present(path))
        return false;
    QString unused;
    const std::optional<QByteArray> bytes = m_store.read(path, &unused);
    const std::optional<KeptValues> there = bytes ? m_program.decode(*bytes, &unused) : std::nullopt;
    return there && there->module.identity == module.identity && m_store.remove(path);
}

bool KeptValuesPolicy::savedAsTheyAre(const Pending &p)
{
    return p.saved && p.saved->bytes == p.values.bytes;
}

QString KeptValuesPolicy::takeForm()
{
    if (!m_pending || m_pending->where != Where::InForm)
        return {};
    QString why;
    const std::optional<QByteArray> bytes = m_program.fromForm(m_pending->values, &why);
    if (!bytes)
        return why;
    m_pending->values.bytes = *bytes;
    return {};
}

void KeptValuesPolicy::retryKeeping(bool pending)
{
    // The file may have gone meanwhile, or what stood in its way: kept again where nothing stands in
    // the way now (a file that holds these values already is left as it is).
    if (m_pending && pending)
        keep(*m_pending);
    for (auto it = m_loose.begin(); it != m_loose.end();) {
        if (keep(it->held))
            it = m_loose.erase(it);
        else
            ++it;
    }
}

void KeptValuesPolicy::loosen(Pending p, const QString &headline)
{
    p.where = Where::Away;
    m_loose.append(Loose{std::move(p), headline, ++m_looseCount});
}

// ---------------------------------------------------------------------------------------------
// The start

void KeptValuesPolicy::review(std::function<bool()> ready)
{
    const auto check = [this](const QString &path, const QByteArray &bytes) {
        QString why;
        const std::optional<KeptValues> values = m_program.decode(bytes, &why);
        if (!values)
            return why;
        if (!values->module.owns(path))
            return QStringLiteral(
                       "plik zawiera wartości zapisu do modułu %1, a nazwa pliku wskazuje inny moduł")
                .arg(values->module.name);
        return m_program.unusable(*values);
    };
    // What stands in the way of keeping, as the box says it: once it has been shown, later boxes say
    // it in short. Only what the box says counts: nothing looked at again, which may differ by then.
    QStringList reasons;
    QStringList said = m_store.review([this](const QString &name) { return m_program.isKeptFileName(name); },
                                      check, &reasons);
    for (const QString &path : m_program.earlierFilesOutside()) {
        if (!KeptStore::present(path))
            continue;
        QString why;
        if (const std::optional<QByteArray> bytes = m_store.read(path, &why))
            why = check(path, *bytes);
        QString reason;
        if (!why.isEmpty())
            if (const QString text = m_store.refuse(path, why, &reason); !text.isEmpty()) {
                said << text;
                if (!reason.isEmpty())
                    reasons << reason;
            }
    }
    if (said.isEmpty())
        return;
    // Said once the start is over: after a splash screen, over the main window.
    // Each file refused is a line of the log (KeptStore::review()).
    tellWhenReady(std::move(ready), said.join(QStringLiteral("\n\n")), Line::Event, reasons, 0);
}

void KeptValuesPolicy::tellWhenReady(std::function<bool()> ready, const QString &text, Line line,
                                     const QStringList &reasons, int delayMs)
{
    post(
        this,
        [this, ready = std::move(ready), text, line, reasons] {
            if (ready && !ready())
                tellWhenReady(ready, text, line, reasons, BoxLookMs);
            else
                tell(text, MsgKind::Error, line, reasons);
        },
        delayMs);
}

// ---------------------------------------------------------------------------------------------
// Writes

QString KeptValuesPolicy::stopped(const KeptValues &values, WrittenPart part, bool closing)
{
    const Words w = words();
    const KeptModule &module = values.module;
    Pending p;
    p.part = part;
    // What the module held from earlier stops of its write, as the write was told (earlierPart()).
    WrittenPart earlier = WrittenPart::Nothing;
    // Another module's values: kept in their file, they stay there; held in memory only, they are
    // never replaced without a word.
    std::optional<Pending> other;
    if (m_pending && m_pending->values.module.identity == module.identity) {
        p = *m_pending;
        // The file holds what the form held; what was written from elsewhere (a configuration file)
        // to a module that cannot be told apart may be another's values.
        if (p.where != Where::InForm && !module.told)
            p.file.clear();
        earlier = p.part;
        p.part = mostOf(p.part, part);
    } else if (m_pending) {
        Pending held = *m_pending;
        if (!keep(held) && !savedAsTheyAre(held))
            other = held;
    }
    p.values = values;
    p.where = Where::InForm;
    // In the words of the stop's box.
    p.held = moduleHoldsClause(part, earlier);
    // A new stop is a new event: its failure to be kept is logged.
    p.loggedWhy.clear();
    Pending &current = m_pending.emplace(std::move(p));
    QString line;
    if (!keep(current, true)) {
        const QString why = reason(current.why);
        if (closing)
            line =
                QStringLiteral("Wartości, które miały zostać zapisane, nie zostały zachowane: %1.").arg(why);
        else
            line = QStringLiteral("Wartości wpisane w formularzu nie zostały zachowane poza programem: %1.\n"
                                  "Formularz je zawiera: zanim zamkniesz %2, zapisz je do modułu %3 "
                                  "albo do pliku konfiguracji przyciskiem %4.")
                       .arg(why, w.window, writeSteps(), w.saveFile);
    } else {
        line = (closing ? QStringLiteral("Wartości, które miały zostać zapisane, zachowano %1.")
                        : QStringLiteral("Zachowano je też %1."))
                   .arg(keptWhere(module, current.file));
    }
    if (other) {
        const Pending &held = *other;
        line += QStringLiteral(
                    "\nProgram ma też tylko w pamięci wartości przerwanego wcześniej zapisu do modułu %1 "
                    "(nie można ich zachować w pliku: %2): %3")
                    .arg(held.values.module.name, reason(held.why),
                         closing ? QStringLiteral(
                                       "zostaną utracone, jeśli nie uda się ich zachować przy zamknięciu "
                                       "%1.")
                                       .arg(w.ofWindow)
                                 : QStringLiteral("program zapyta, co z nimi zrobić."));
        loosen(held,
               QStringLiteral("Zapis konfiguracji do modułu %1 nie został dokończony, a program ma w pamięci "
                              "także wartości przerwanego wcześniej zapisu do modułu %2.")
                   .arg(module.name, held.values.module.name));
        if (!closing)
            askLoose();
    }
    return line;
}

QString KeptValuesPolicy::stoppedUnknown(const QString &why)
{
    m_store.note(QStringLiteral("nie zachowano wartości przerwanego zapisu: %1").arg(clause(why)));
    return QStringLiteral("Wpisane wartości nie zostały zachowane: %1").arg(sentence(why));
}

void KeptValuesPolicy::completed(const KeptModule &written)
{
    bool had = false;
    QString file;
    // The values pending for that module: written now. Of a module that cannot be told apart, only
    // those the form held.
    if (m_pending && m_pending->values.module.identity == written.identity &&
        (written.told || m_pending->where == Where::InForm)) {
        had = true;
        file = m_pending->inFile ? m_pending->file : QString();
        m_pending.reset();
    }
    bool removed = false;
    if (written.told) {
        // Whatever is kept for the module, under any of its names.
        removed = removeIfHeld(written.file, written);
        for (const QString &earlier : written.earlierFiles)
            removed = removeIfHeld(earlier, written) || removed;
        m_loose.removeIf([&](const Loose &l) { return l.held.values.module.identity == written.identity; });
    } else if (had && !file.isEmpty()) {
        m_store.remove(file);
    }
    if (had || removed)
        m_store.completed(written.name);
}

WrittenPart KeptValuesPolicy::earlierPart(const KeptModule &module) const
{
    // As a stop of the module's write reckons it (see stopped()).
    if (m_pending && m_pending->values.module.identity == module.identity)
        return m_pending->part;
    return WrittenPart::Nothing;
}

// ---------------------------------------------------------------------------------------------
// The form

void KeptValuesPolicy::formLeaving()
{
    if (!m_pending)
        return;
    Pending &p = *m_pending;
    // Kept in memory all the same when the form refuses (what comes after says so).
    takeForm();
    if (p.where == Where::InForm)
        p.where = Where::Aside;
    keep(p);
}

void KeptValuesPolicy::formBack()
{
    if (!m_pending || m_pending->where != Where::Aside)
        return;
    Pending &p = *m_pending;
    p.where = Where::InForm;
    QString why;
    if (!m_program.toForm(p.values, &why))
        tell(why, MsgKind::Error, Line::Own);
}

void KeptValuesPolicy::formReplaced()
{
    if (!m_pending || m_pending->where == Where::Away)
        return;
    Pending &p = *m_pending;
    takeForm();
    p.where = Where::Away;
}

void KeptValuesPolicy::formSaved(const QString &path)
{
    if (!m_pending || m_pending->where != Where::InForm || path.isEmpty())
        return;
    Pending &p = *m_pending;
    if (!takeForm().isEmpty())
        return; // what the file holds is not what would be kept
    p.saved = Saved{path, p.values.bytes};
    m_store.savedElsewhere(p.values.module.name, path);
    keep(p);
}

void KeptValuesPolicy::formShows(const KeptModule &read)
{
    // What became of another module's values, said when this module's read offers nothing.
    QString note;
    if (m_pending && m_pending->values.module.identity == read.identity) {
        // The values pending for this module are offered before any file.
        Pending &p = *m_pending;
        p.where = Where::Away;
        offer(p.values, p.inFile ? p.file : QString(), p.inFile, read);
        return;
    }
    if (m_pending) {
        Pending other = *m_pending;
        m_pending.reset();
        other.where = Where::Away;
        const QString headline =
            QStringLiteral("Odczytany moduł %1 nie jest modułem %2, do którego zapis konfiguracji nie został "
                           "dokończony: formularz pokazuje teraz konfigurację odczytaną z modułu.")
                .arg(read.name, other.values.module.name);
        if (keep(other))
            note = headline + QStringLiteral("\nWartości przerwanego zapisu pozostają zachowane %1.")
                                  .arg(keptWhere(other.values.module, other.file));
        else if (savedAsTheyAre(other))
            note = headline + QStringLiteral("\nWartości przerwanego zapisu zapisano w pliku %1. %2")
                                  .arg(quotedPath(other.saved ? other.saved->path : QString()),
                                       finishHow(other.values.module));
        else
            loosen(other, headline); // held in memory only: asked about before anything else
    }
    if (!m_loose.isEmpty()) {
        // The values kept for the module read are offered once those have been answered for.
        m_afterLoose = [this, read] { offerFor(read); };
        askLoose();
        return;
    }
    if (!offerFor(read) && !note.isEmpty())
        tell(note, MsgKind::Information, Line::Own);
}

// ---------------------------------------------------------------------------------------------
// Offers

bool KeptValuesPolicy::refuseFile(const QString &path, const QString &why)
{
    // A file moved aside is not met again; what stays as it is (the folder, a link, a FIFO) is said
    // once in this run, and counts as said once the box has shown it.
    QString reason;
    const QString text = m_store.refuse(path, why, &reason);
    if (text.isEmpty())
        return false;
    tell(text + QStringLiteral("\nFormularz pokazuje konfigurację odczytaną z modułu."), MsgKind::Error,
         Line::Event, reason.isEmpty() ? QStringList() : QStringList{reason});
    return true;
}

bool KeptValuesPolicy::offerFor(const KeptModule &read)
{
    if (const QString folder = m_store.folderRefusal(); !folder.isEmpty()) {
        // Nothing can be read from it: said once in a run, wherever it is met first.
        return !m_said.contains(folder) && refuseFile(m_store.folder(), folder);
    }
    bool said = false;
    QStringList files{read.file};
    files << read.earlierFiles;
    for (const QString &path : files) {
        if (path.isEmpty() || !KeptStore::present(path))
            continue;
        const FileOffer done = offerFile(path, read);
        said = said || done != FileOffer::PassedOver;
        if (done == FileOffer::Offered)
            return true;
    }
    return said;
}

KeptValuesPolicy::FileOffer KeptValuesPolicy::offerFile(const QString &path, const KeptModule &read)
{
    const auto refused = [&](const QString &why) {
        return refuseFile(path, why) ? FileOffer::Said : FileOffer::PassedOver;
    };
    QString why;
    const std::optional<QByteArray> bytes = m_store.read(path, &why);
    if (!bytes)
        return why.isEmpty() ? FileOffer::PassedOver : refused(why);
    const std::optional<KeptValues> values = m_program.decode(*bytes, &why);
    if (!values)
        return refused(why);
    if (values->module.identity != read.identity) {
        // Under an earlier name, or a name it shares with another module: perhaps that one's.
        if (path != read.file)
            return FileOffer::PassedOver;
        if (!values->module.owns(path))
            return refused(QStringLiteral("plik zawiera wartości zapisu do innego modułu (%1)")
                               .arg(values->module.name));
        if (m_toldFiles.contains(path))
            return FileOffer::PassedOver;
        m_toldFiles.append(path);
        m_store.note(
            QStringLiteral("plik %1 zawiera wartości przerwanego zapisu do modułu %2, nie do odczytanego "
                           "modułu %3; pozostawiono go bez zmian")
                .arg(quotedPath(path), values->module.name, read.name));
        tell(QStringLiteral(
                 "Wartości przerwanego zapisu konfiguracji zachowane w pliku %1 są wartościami modułu %2, "
                 "a nie odczytanego modułu %3: nie pasują do formularza, który pokazuje konfigurację "
                 "odczytaną z modułu.\nPlik pozostawiono bez zmian.")
                 .arg(quotedPath(path), values->module.name, read.name),
             MsgKind::Information, Line::Event);
        return FileOffer::Said;
    }
    // Values the form cannot show as they are would be written changed.
    if (const QString unusable = m_program.unusable(*values); !unusable.isEmpty()) {
        refuseFile(path, unusable);
        return FileOffer::Offered;
    }
    offer(*values, path, true, read);
    return FileOffer::Offered;
}

void KeptValuesPolicy::offer(const KeptValues &values, const QString &file, bool inFile,
                             const KeptModule &read)
{
    // Asked once the read's own message has been shown and answered.
    afterOpenBoxes(this, [this, values, file, inFile, read] {
        if (m_closed || !m_program.canOffer(read))
            return; // the window has gone, or another operation has begun meanwhile
        const Words w = words();
        const QString module = values.module.name;
        if (inFile)
            m_store.offered(module, file);
        else
            m_store.note(
                QStringLiteral("zaproponowano wartości przerwanego zapisu do modułu %1, które program ma "
                               "tylko w pamięci")
                    .arg(module));
        // Values held in memory only are never called kept.
        const QString goes =
            inFile ? QStringLiteral("a zachowane wartości zostaną usunięte")
                   : QStringLiteral(
                         "a wartości przerwanego zapisu, które program ma tylko w pamięci (nie udało się "
                         "ich zachować w pliku), zostaną porzucone");
        int answer = mrNone;
        const QScopedValueRollback<std::optional<Offered>> offering(m_offering,
                                                                    Offered{values, file, inFile});
        if (read.told) {
            // Letting them go is what needs a deliberate "Nie": Return, Escape and the close keep them.
            answer = dialogs().message(
                QStringLiteral("Zapis konfiguracji do modułu %1 nie został dokończony.\nWpisać do formularza "
                               "wartości, które miały zostać zapisane, aby dokończyć zapis przyciskiem %2?\n"
                               "„Nie”: formularz pokaże konfigurację odczytaną z modułu, %3.")
                    .arg(module, w.write, goes),
                MsgKind::Confirmation, mbYes | mbNo, w.title, mbYes);
        } else {
            // Which module these are, nothing tells: the technician decides, and nothing changes
            // unless asked for.
            answer = dialogs().message(
                QStringLiteral(
                    "%1 Odczytany moduł też nie podaje numeru seryjnego, więc nie wiadomo, czy to ten sam "
                    "moduł: sprawdź to, zanim odpowiesz.\nWpisać te wartości do formularza, aby dokończyć "
                    "zapis "
                    "przyciskiem %2?\n„Nie”: formularz pokaże konfigurację odczytaną z modułu, "
                    "%3.\n„Anuluj”: "
                    "formularz pokaże konfigurację odczytaną z modułu, %4.")
                    .arg(inFile ? QStringLiteral("Zachowano wartości przerwanego zapisu do modułu %1.")
                                      .arg(module)
                                : QStringLiteral(
                                      "Program ma w pamięci wartości przerwanego zapisu do modułu %1.")
                                      .arg(module),
                         w.write, goes,
                         inFile ? QStringLiteral("a zachowane wartości pozostaną w pliku %1")
                                      .arg(quotedPath(file))
                                : QStringLiteral(
                                      "a wartości przerwanego zapisu pozostaną tylko w pamięci programu")),
                MsgKind::Confirmation, mbYes | mbNo | mbCancel, w.title, mbCancel);
        }
        if (m_closed) {
            answered(mrNone, values, file, inFile); // the window has gone
            return;
        }
        if (answer != mrNone && !m_program.canOffer(read)) {
            // The form moved on while the question waited and it was not closed: nothing changes.
            answeredTooLate(answer, values, file, inFile, m_offering && m_offering->endTold);
            return;
        }
        answered(answer, values, file, inFile);
    });
}

QString KeptValuesPolicy::readEnded()
{
    // Only the offer is closed: the questions about values held in memory only do not depend on
    // the module read.
    if (!m_offering)
        return {};
    m_offering->endTold = true;
    const Offered offered = *m_offering;
    dialogs().closeQuestions();
    return QStringLiteral("Na propozycję wartości przerwanego zapisu do modułu %1 nie odpowiedziano przed "
                          "zakończeniem połączenia z modułem: niczego nie zmieniono.\n%2")
        .arg(offered.values.module.name, stayWhere(offered.values, offered.file, offered.inFile));
}

QString KeptValuesPolicy::stayWhere(const KeptValues &values, const QString &file, bool inFile) const
{
    // Values held in memory only are never called kept.
    if (inFile)
        return QStringLiteral("Wartości przerwanego zapisu pozostają zachowane %1.")
            .arg(keptWhere(values.module, file));
    return QStringLiteral("Program ma je nadal tylko w pamięci: zaproponuje je przy następnym odczycie "
                          "konfiguracji z modułu %1.")
        .arg(values.module.name);
}

void KeptValuesPolicy::answeredTooLate(int answer, const KeptValues &values, const QString &file, bool inFile,
                                       bool endTold)
{
    const QString given = answer == mrYes  ? QStringLiteral("„Tak”")
                          : answer == mrNo ? QStringLiteral("„Nie”")
                                           : QStringLiteral("„Anuluj”");
    const QString module = values.module.name;
    m_store.note(QStringLiteral("na propozycję wartości przerwanego zapisu do modułu %1 odpowiedziano %2 po "
                                "zakończeniu połączenia z modułem; niczego nie zmieniono")
                     .arg(module, given));
    const QString text =
        QStringLiteral("Odpowiedź %1 na propozycję wartości przerwanego zapisu do modułu %2 "
                       "przyszła po zakończeniu połączenia z modułem: niczego nie zmieniono.")
            .arg(given, module);
    tell(endTold ? text : text + u'\n' + stayWhere(values, file, inFile), MsgKind::Information, Line::Event);
}

void KeptValuesPolicy::answered(int answer, const KeptValues &values, const QString &file, bool inFile)
{
    const QString module = values.module.name;
    if (answer == mrYes) {
        take(values, file, inFile);
        return;
    }
    if (answer == mrNone) {
        // Closed unanswered (an operation ended meanwhile): everything stays as it is.
        m_store.unanswered(module);
        return;
    }
    if (answer != mrNo) {
        if (inFile)
            m_store.left(module, file);
        else
            m_store.note(
                QStringLiteral(
                    "wartości przerwanego zapisu do modułu %1 nie wpisano; program ma je nadal tylko "
                    "w pamięci")
                    .arg(module));
        return;
    }
    if (m_pending && m_pending->values.module.identity == values.module.identity)
        m_pending.reset();
    m_store.declined(module);
    forget(values.module, inFile ? file : QString());
}

void KeptValuesPolicy::forget(const KeptModule &module, const QString &offeredFile)
{
    if (!module.told) {
        // Only the file offered: another one may be another module's.
        removeIfHeld(offeredFile, module);
        return;
    }
    removeIfHeld(module.file, module);
    for (const QString &earlier : module.earlierFiles)
        removeIfHeld(earlier, module);
}

void KeptValuesPolicy::take(const KeptValues &values, const QString &file, bool inFile)
{
    const bool same = m_pending && m_pending->values.module.identity == values.module.identity;
    QString why;
    if (!m_program.toForm(values, &why)) {
        if (inFile && !same)
            refuseFile(file, why);
        else
            tell(why, MsgKind::Error, Line::Own);
        return;
    }
    m_store.taken(values.module.name);
    Pending p;
    if (same && m_pending) {
        p = *m_pending;
    } else {
        if (m_pending) {
            // Another module's values pending (not met at this read): kept, or asked about.
            Pending other = *m_pending;
            m_pending.reset();
            if (!keep(other) && !savedAsTheyAre(other)) {
                loosen(other,
                       QStringLiteral("Formularz pokazuje teraz wartości przerwanego zapisu do modułu %1.")
                           .arg(values.module.name));
                askLoose();
            }
        }
        p.file = inFile ? file : QString();
        p.inFile = inFile;
    }
    p.values = values;
    p.where = Where::InForm;
    m_pending = p;
}

// ---------------------------------------------------------------------------------------------
// Values held in memory only

void KeptValuesPolicy::askLoose(const QString &headline, int delayMs)
{
    if (m_asking)
        return;
    m_asking = true;
    // Asked once the boxes of the moment (the outcome that brought this about, shown a moment after
    // it is told) have been answered.
    post(
        this,
        [this, headline] {
            afterOpenBoxes(this, [this, headline] {
                m_asking = false;
                askLooseNow(headline);
            });
        },
        delayMs);
}

void KeptValuesPolicy::askLooseNow(const QString &headline)
{
    if (m_closed)
        return;
    // Values kept meanwhile (what stood in the way has gone) are asked about no more.
    for (auto it = m_loose.begin(); it != m_loose.end();) {
        if (keep(it->held))
            it = m_loose.erase(it);
        else
            ++it;
    }
    if (m_loose.isEmpty()) {
        if (std::function<void()> then = std::exchange(m_afterLoose, {}))
            then();
        return;
    }
    const Words w = words();
    const Loose loose = m_loose.constFirst();
    const auto drop = [this, id = loose.id] {
        m_loose.removeIf([id](const Loose &l) { return l.id == id; });
    };
    const KeptModule &module = loose.held.values.module;
    const QString earlier =
        loose.held.saved
            ? QStringLiteral(" Zapisano je wcześniej w pliku %1, ale później zmieniono je w formularzu.")
                  .arg(quotedPath(loose.held.saved->path))
            : QString();
    const int answer = dialogs().message(
        QStringLiteral(
            "%1\nWartości przerwanego zapisu do modułu %2 nie są zachowane w pliku (%3): program ma je "
            "tylko w pamięci.%4\nZapisać je do pliku konfiguracji? Aby potem dokończyć zapis, odczytaj "
            "konfigurację z modułu %2, wczytaj ten plik przyciskiem %5 i naciśnij %6.\n„Nie”: wartości "
            "przerwanego zapisu zostaną porzucone.")
            .arg(headline.isEmpty() ? loose.headline : headline, module.name, reason(loose.held.why), earlier,
                 w.loadFile, w.write),
        MsgKind::Warning, mbYes | mbNo, w.title, mbYes);
    if (answer == mrNo) {
        m_store.declined(module.name);
        drop();
        askLoose();
        return;
    }
    if (answer != mrYes) {
        askLoose(headline, BoxLookMs); // closed unanswered: asked again, a moment later
        return;
    }
    QString why;
    const QString saved = m_program.saveAs(loose.held.values, &why);
    if (saved.isEmpty()) {
        askLoose(QStringLiteral("Wartości przerwanego zapisu do modułu %1 nie zostały zapisane do pliku "
                                "konfiguracji: %2.")
                     .arg(module.name, clause(why.isEmpty() ? QStringLiteral("nie wybrano pliku") : why)),
                 BoxLookMs);
        return;
    }
    m_store.savedElsewhere(module.name, saved);
    drop();
    tell(QStringLiteral("Wartości przerwanego zapisu do modułu %1 zapisano w pliku konfiguracji %2.\n%3")
             .arg(module.name, quotedPath(saved), finishHow(module)),
         MsgKind::Information, Line::Event);
    askLoose();
}

QStringList KeptValuesPolicy::looseLines(const KeptModule *writing)
{
    const QString ofWindow = words().ofWindow;
    const auto line = [&](const Pending &p) {
        return QStringLiteral(
                   "Program ma też tylko w pamięci wartości przerwanego zapisu do modułu %1 (nie można "
                   "ich zachować w pliku: %2): zamknięcie %3 je utraci.")
            .arg(p.values.module.name, reason(p.why), ofWindow);
    };
    QStringList lines;
    if (writing && m_pending && m_pending->values.module.identity != writing->identity &&
        !m_pending->inFile && !savedAsTheyAre(*m_pending))
        lines.append(line(*m_pending));
    for (const Loose &l : m_loose) {
        if (!savedAsTheyAre(l.held))
            lines.append(line(l.held));
    }
    return lines;
}

// ---------------------------------------------------------------------------------------------
// Closing

KeptValuesPolicy::CloseQuestion KeptValuesPolicy::closeQuestion(const Writing *writing)
{
    // What the question says is so: values that could not be kept are kept now where nothing stands
    // in the way. While a write runs, the form's values are the write's: they are kept if it stops,
    // and said kept then, once; nothing is kept of them before.
    if (writing) {
        retryKeeping(false);
        return closeQuestionWhileWriting(*writing);
    }
    takeForm();
    retryKeeping();
    CloseQuestion q;
    QStringList lines;
    if (m_pending)
        lines = pendingLines(*m_pending, &q.losesValues);
    const QStringList loose = looseLines(nullptr);
    if (lines.isEmpty() && loose.isEmpty())
        return q;
    q.losesValues = q.losesValues || !loose.isEmpty();
    lines << loose << QStringLiteral("Czy zamknąć %1?").arg(words().window);
    q.text = lines.join(u'\n');
    return q;
}

KeptValuesPolicy::CloseQuestion KeptValuesPolicy::resumedCloseQuestion()
{
    CloseQuestion q = closeQuestion();
    if (!q.losesValues)
        q.text.clear();
    return q;
}

KeptValuesPolicy::CloseQuestion KeptValuesPolicy::closeQuestionWhileWriting(const Writing &writing)
{
    const Words w = words();
    CloseQuestion q;
    QStringList lines{writing.progress};
    const QString advice =
        QStringLiteral("Aby ich nie utracić, odpowiedz „Nie”: zapis potrwa do końca; jeśli się "
                       "nie uda, zapisz je do pliku konfiguracji przyciskiem %1.")
            .arg(w.saveFile);
    if (!writing.module) {
        lines.append(QStringLiteral("Wpisane wartości nie zostaną zachowane: %1 Zamknięcie %2 je utraci. %3")
                         .arg(sentence(writing.unknownWhy), w.ofWindow, advice));
        q.losesValues = true;
    } else {
        const KeptModule &module = *writing.module;
        const Pending *own =
            m_pending && m_pending->values.module.identity == module.identity ? &*m_pending : nullptr;
        if (const QString obstacle = keepObstacle(module, own); obstacle.isEmpty()) {
            lines.append(QStringLiteral("Wartości, które miały zostać zapisane, zostaną zachowane %1.")
                             .arg(keptWhere(module, module.file)));
        } else {
            lines.append(
                QStringLiteral("Wartości, które miały zostać zapisane, nie mogą zostać zachowane: %1.\n"
                               "Zamknięcie %2 je utraci. %3")
                    .arg(reason(obstacle), w.ofWindow, advice));
            q.losesValues = true;
        }
    }
    const QStringList loose = looseLines(writing.module ? &*writing.module : nullptr);
    q.losesValues = q.losesValues || !loose.isEmpty();
    lines << loose << QStringLiteral("Czy przerwać zapis i zamknąć %1?").arg(w.window);
    q.text = lines.join(u'\n');
    return q;
}

QStringList KeptValuesPolicy::pendingLines(const Pending &p, bool *losesValues)
{
    const Words w = words();
    const KeptModule &module = p.values.module;
    // As the stop's box said it; of values from an earlier run, as much as is known.
    const QString held = p.held.isEmpty() ? writtenPartClause(p.part) : p.held;
    QStringList lines{QStringLiteral("Zapis konfiguracji do modułu %1 nie został dokończony%2.")
                          .arg(module.name, held.isEmpty() ? QString() : QStringLiteral(": ") + held)};
    if (p.inFile) {
        lines.append(QStringLiteral("Wartości przerwanego zapisu zostaną zachowane %1.")
                         .arg(keptWhere(module, p.file)));
        return lines;
    }
    const QString why = reason(keepObstacle(module, &p));
    if (savedAsTheyAre(p) && p.saved) {
        lines.append(
            QStringLiteral("Wartości przerwanego zapisu nie mogą zostać zachowane przez program: %1.\n"
                           "Zapisano je w pliku %2. %3")
                .arg(why, quotedPath(p.saved->path), finishHow(module)));
        return lines;
    }
    *losesValues = true;
    if (p.saved && p.where == Where::InForm) {
        lines.append(
            QStringLiteral("Wartości przerwanego zapisu nie mogą zostać zachowane przez program: %1.\n"
                           "Zapisano je w pliku %2, ale zmiany wprowadzone w formularzu po tym zapisie "
                           "zamknięcie %3 utraci. Aby ich nie utracić, odpowiedz „Nie” i zapisz je "
                           "ponownie przyciskiem %4.")
                .arg(why, quotedPath(p.saved->path), w.ofWindow, w.saveFile));
        return lines;
    }
    const QString advice =
        p.where == Where::InForm
            ? QStringLiteral("Aby ich nie utracić, odpowiedz „Nie” i zapisz je najpierw do modułu %1 "
                             "albo do pliku konfiguracji przyciskiem %2.")
                  .arg(writeSteps(), w.saveFile)
            : QStringLiteral(
                  "Aby ich nie utracić, odpowiedz „Nie” i odczytaj konfigurację z modułu %1: program "
                  "zaproponuje wpisanie ich do formularza, skąd można je zapisać do modułu albo do "
                  "pliku konfiguracji.")
                  .arg(module.name);
    lines.append(
        QStringLiteral("Wartości przerwanego zapisu nie mogą zostać zachowane: %1.\nProgram ma je tylko "
                       "w pamięci: zamknięcie %2 je utraci. %3")
            .arg(why, w.ofWindow, advice));
    return lines;
}

void KeptValuesPolicy::lost(const Pending &p)
{
    m_store.note(QStringLiteral("%1 zamknięto; wartości przerwanego zapisu do modułu %2 utracono")
                     .arg(words().window, p.values.module.name));
}

bool KeptValuesPolicy::keepOnClose(bool lossAccepted)
{
    const Words w = words();
    if (m_pending && m_pending->where == Where::InForm) {
        const Pending &p = *m_pending;
        const bool keepable = keepObstacle(p.values.module, &p).isEmpty();
        // Each question breaks the work off: staying is what a reflex key answers.
        if (const QString refused = takeForm();
            !refused.isEmpty() && keepable &&
            dialogs().message(QStringLiteral("Wartości z formularza nie dają się "
                                             "zachować:\n%1\nZachowane zostaną "
                                             "wartości przerwanego zapisu sprzed "
                                             "tych zmian. Czy zamknąć %2?")
                                  .arg(refused, w.window),
                              MsgKind::Warning, mbYes | mbNo, w.title, mbNo) != mrYes)
            return false;
    }
    retryKeeping();
    QList<Pending> lose;
    if (m_pending && !m_pending->inFile && !savedAsTheyAre(*m_pending))
        lose.append(*m_pending);
    for (const Loose &l : m_loose) {
        if (!savedAsTheyAre(l.held))
            lose.append(l.held);
    }
    // Lost values the close question has named are not asked about a second time.
    if (!lose.isEmpty() && !lossAccepted) {
        const Pending &first = lose.constFirst();
        if (dialogs().message(
                QStringLiteral("Nie można zachować wartości przerwanego zapisu do modułu %1.\n%2\nCzy "
                               "mimo to zamknąć %3? Te wartości zostaną utracone.")
                    .arg(first.values.module.name, capitalized(sentence(reason(first.why))), w.window),
                MsgKind::Warning, mbYes | mbNo, w.title, mbNo) != mrYes)
            return false;
    }
    for (const Pending &p : lose)
        lost(p);
    m_closed = true;
    return true;
}

} // namespace platform
