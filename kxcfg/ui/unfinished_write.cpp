#include "unfinished_write.h"

#include "form_config_file.h"
#include "form_rules.h"
#include "tfrm_gprs1.h"

#include "kxcfg/link/kx_log.h"
#include "platform/dialogs.h"
#include "platform/message_text.h"
#include "platform/time_source.h"
#include "platform/widgets/widget_lists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>

#include <algorithm>
#include <utility>

namespace kxcfg {

namespace {

bool sameLayout(const DeviceInfo &a, const DeviceInfo &b)
{
    return a.IsKXms == b.IsKXms && a.IsKX13 == b.IsKX13 && a.IsKXqm == b.IsKXqm && a.Firmware == b.Firmware;
}

// Whether a module read is the one a write to which stopped: of the same kind and firmware, and
// of the same serial number. Modules without one (0) cannot be told apart.
enum class Match { Other, Same, Untold };
Match matchOf(const DeviceInfo &read, const DeviceInfo &kept)
{
    if (!sameLayout(read, kept) || read.ModuleNumber != kept.ModuleNumber)
        return Match::Other;
    return read.ModuleNumber == 0 ? Match::Untold : Match::Same;
}

UnfinishedWriteKey keyOf(const DeviceInfo &d)
{
    return {deviceKindOf(d.Firmware), d.ModuleNumber};
}

UnfinishedWriteKey keyOf(const UnfinishedWriteRecord &r)
{
    return {deviceKindOf(r.firmware), r.moduleNumber};
}

void log(const QString &text)
{
    writeKxLog(QStringLiteral("UnfinishedWrite"), text);
}

// A control's value as the file keeps it.
QString valueText(const QWidget *w)
{
    if (const auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    if (const auto *b = qobject_cast<const QCheckBox *>(w))
        return b->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (const auto *r = qobject_cast<const QRadioButton *>(w))
        return r->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (const auto *g = qobject_cast<const platform::RadioGroup *>(w))
        return QString::number(g->itemIndex());
    if (const auto *c = qobject_cast<const QComboBox *>(w))
        return QString::number(c->currentIndex());
    return {};
}

// Whether the control can take the value as the technician could have set it.
bool fits(const QWidget *w, const QString &text)
{
    if (const auto *e = qobject_cast<const QLineEdit *>(w))
        return text.size() <= e->maxLength();
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok)
        return false;
    if (qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w))
        return n == 0 || n == 1;
    if (const auto *g = qobject_cast<const platform::RadioGroup *>(w))
        return n == -1 || (n >= 0 && n < g->count() && g->isItemEnabled(n));
    if (const auto *c = qobject_cast<const QComboBox *>(w))
        return n >= -1 && n < c->count();
    return false;
}

void setValue(QWidget *w, const QString &text, FormRules &rules)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(text);
    else if (auto *b = qobject_cast<QCheckBox *>(w))
        rules.setChecked(b, text.toInt() != 0);
    else if (auto *r = qobject_cast<QRadioButton *>(w))
        r->setChecked(text.toInt() != 0);
    else if (auto *g = qobject_cast<platform::RadioGroup *>(w))
        g->setItemIndex(text.toInt());
    else if (auto *c = qobject_cast<QComboBox *>(w))
        c->setCurrentIndex(text.toInt());
}

// A module with its serial number: "ROr-u, firmware 01.05, numer 100000".
QString moduleText(const DeviceInfo &d)
{
    QString text = moduleDescription(d);
    if (d.ModuleNumber != 0)
        text += QStringLiteral(", numer %1").arg(d.ModuleNumber, 6, 10, QLatin1Char('0'));
    else
        text += QStringLiteral(", bez numeru seryjnego");
    return text;
}

// The module as the log and the boxes name it, in brackets: "(ROr-u, firmware 01.05, numer 100000)".
QString named(const DeviceInfo &d)
{
    return QStringLiteral("(%1)").arg(moduleText(d));
}

bool isLegacy(const QString &path)
{
    return path == legacyUnfinishedWriteFileName();
}

} // namespace

UnfinishedWrite::UnfinishedWrite(TfrmGPRS1 &form, FormRules &rules, FormConfigFile &configFile)
    : m_form(form), m_rules(rules), m_configFile(configFile),
      m_store(unfinishedWriteFolder(), {MaxUnfinishedWriteFileSize, true}, log)
{
}

QList<QWidget *> UnfinishedWrite::otherControls() const
{
    QSet<QString> inConfigFile;
    for (const ConfigKey &k : configFileKeys())
        inConfigFile.insert(k.control.toLower());
    // The report switch is the technician's and the device information the module's.
    const QList<QWidget *> notKept{m_form.cbMakeRaport, m_form.gbDeviceInfo};
    QList<QWidget *> out;
    for (QWidget *w : m_form.gbCfg->findChildren<QWidget *>()) {
        if (w->objectName().isEmpty() || inConfigFile.contains(w->objectName().toLower()))
            continue;
        const bool kept = std::none_of(notKept.cbegin(), notKept.cend(),
                                       [w](const QWidget *n) { return n == w || n->isAncestorOf(w); });
        const bool value =
            (qobject_cast<QLineEdit *>(w) && !qobject_cast<QComboBox *>(w->parentWidget())) ||
            qobject_cast<QCheckBox *>(w) || qobject_cast<QComboBox *>(w) ||
            qobject_cast<platform::RadioGroup *>(w) ||
            (qobject_cast<QRadioButton *>(w) && !qobject_cast<platform::RadioGroup *>(w->parentWidget()));
        if (kept && value)
            out.append(w);
    }
    return out;
}

UnfinishedWriteRecord UnfinishedWrite::formRecord(const DeviceInfo &module) const
{
    UnfinishedWriteRecord record;
    record.firmware = module.Firmware;
    record.moduleNumber = module.ModuleNumber;
    record.values = m_configFile.values();
    for (const QWidget *w : otherControls())
        record.controls.append({w->objectName(), valueText(w)});
    record.scripts = m_form.Scripts;
    return record;
}

bool UnfinishedWrite::save(const UnfinishedWriteRecord &record, QString *error)
{
    const UnfinishedWriteKey key = keyOf(record);
    QString why;
    // Readable by its owner only: it keeps the passwords.
    if (!m_store.keep(unfinishedWriteFileName(key.kind, key.moduleNumber), composeUnfinishedWrite(record),
                      named(unfinishedWriteModule(record)), &why)) {
        if (error)
            *error = why;
        return false;
    }
    // What earlier versions kept for this module is superseded.
    if (m_legacy && *m_legacy == key) {
        m_legacy.reset();
        m_store.remove(legacyUnfinishedWriteFileName());
    }
    return true;
}

QString UnfinishedWrite::keptFileOf(const UnfinishedWriteKey &key) const
{
    const QString own = unfinishedWriteFileName(key.kind, key.moduleNumber);
    if (platform::KeptStore::present(own))
        return own;
    if (m_legacy && *m_legacy == key)
        return legacyUnfinishedWriteFileName();
    return {};
}

void UnfinishedWrite::forget(const DeviceInfo &module)
{
    const UnfinishedWriteKey key = keyOf(module);
    m_store.remove(unfinishedWriteFileName(key.kind, key.moduleNumber));
    if (m_legacy && *m_legacy == key) {
        m_legacy.reset();
        m_store.remove(legacyUnfinishedWriteFileName());
    }
}

QString UnfinishedWrite::interrupted(const DeviceInfo &module, bool closing)
{
    // Values put aside for another module stay in their file. Held in memory only, they were
    // saved elsewhere or let go when this module's configuration was read; should they still be
    // here, their end is said.
    QString replaced;
    if (m_aside && !m_asideKept) {
        QString why;
        m_asideKept = save(m_asideRecord, &why);
        if (!m_asideKept) {
            const DeviceInfo other = unfinishedWriteModule(m_asideRecord);
            m_store.note(
                QStringLiteral("wartości przerwanego zapisu do modułu %1, które były tylko w pamięci "
                               "programu, zastąpiono wartościami zapisu do modułu %2")
                    .arg(named(other), named(module)));
            replaced =
                QStringLiteral("Wartości wcześniej przerwanego zapisu do modułu %1, które program miał "
                               "tylko w pamięci (%2), zastąpiły wartości tego zapisu.")
                    .arg(named(other), platform::clause(why));
        }
    }
    m_pending = true;
    m_aside = false;
    m_offer.reset();
    m_module = module;
    m_layout = module;
    QString error;
    QString line;
    if (!save(formRecord(module), &error)) {
        m_notKept = error;
        if (closing)
            line = QStringLiteral("Wartości wpisane w formularzu nie zostały zachowane: %1")
                       .arg(platform::sentence(error));
        else
            line = QStringLiteral("Wartości wpisane w formularzu nie zostały zachowane poza programem: %1\n"
                                  "Formularz je zawiera: zanim zamkniesz okno, zapisz je przyciskiem „Zapisz "
                                  "konfigurację”.")
                       .arg(platform::sentence(error));
    } else {
        m_notKept.clear();
        // Not closing: the form keeps them for the next session, and the write's own words say so.
        if (closing) {
            const UnfinishedWriteKey key = keyOf(module);
            line = QStringLiteral("Wartości wpisane w formularzu zachowano w pliku %1: następny odczyt tego "
                                  "modułu (%2) zaproponuje je, aby dokończyć zapis przyciskiem „Programuj”.")
                       .arg(platform::quotedPath(unfinishedWriteFileName(key.kind, key.moduleNumber)),
                            moduleText(module));
        }
    }
    if (replaced.isEmpty())
        return line;
    if (line.isEmpty())
        line =
            QStringLiteral("Wartości wpisane w formularzu zostały zachowane: aby dokończyć zapis, naciśnij "
                           "„Rozpocznij”, a po odczycie konfiguracji „Programuj”.");
    return replaced + QStringLiteral("\n") + line;
}

void UnfinishedWrite::completed()
{
    // The form's values were written; values put aside for another module are still kept.
    if (!m_pending || m_aside)
        return;
    m_store.completed(named(m_module));
    m_pending = false;
    m_notKept.clear();
    forget(m_module);
}

void UnfinishedWrite::restore()
{
    QStringList problems = m_store.review(
        [](const QString &name) { return unfinishedWriteFileKey(name).has_value(); },
        [this](const QString &path, const QByteArray &bytes) {
            return checkBytes(bytes, unfinishedWriteFileKey(QFileInfo(path).fileName()), nullptr);
        });
    // The file earlier versions kept the values of one module in.
    const QString legacy = legacyUnfinishedWriteFileName();
    if (platform::KeptStore::present(legacy)) {
        std::optional<UnfinishedWriteRecord> record;
        const QString why = check(legacy, std::nullopt, &record);
        if (why.isEmpty() && record)
            m_legacy = keyOf(*record);
        else if (const QString said = why.isEmpty() ? QString() : m_store.refuse(legacy, why);
                 !said.isEmpty())
            problems << said;
    }
    if (!problems.isEmpty())
        platform::dialogs().notify(problems.join(QStringLiteral("\n\n")), platform::MsgKind::Error);
}

QString UnfinishedWrite::check(const QString &path, const std::optional<UnfinishedWriteKey> &key,
                               std::optional<UnfinishedWriteRecord> *record) const
{
    QString why;
    const std::optional<QByteArray> bytes = m_store.read(path, &why);
    if (!bytes)
        return why;
    return checkBytes(*bytes, key, record);
}

QString UnfinishedWrite::checkBytes(const QByteArray &bytes, const std::optional<UnfinishedWriteKey> &key,
                                    std::optional<UnfinishedWriteRecord> *record) const
{
    QString why;
    std::optional<UnfinishedWriteRecord> parsed = parseUnfinishedWrite(bytes, &why);
    if (!parsed)
        return why;
    if (key && !(keyOf(*parsed) == *key))
        return QStringLiteral("plik zawiera wartości zapisu do innego modułu (%1)")
            .arg(moduleText(unfinishedWriteModule(*parsed)));
    if (record)
        *record = std::move(parsed);
    return {};
}

void UnfinishedWrite::sessionStarting()
{
    m_offer.reset();
    m_lossTold = false;
    if (!m_pending || m_aside)
        return;
    // What the technician changed since the write stopped is kept too (a file that holds these
    // values already is left as it is). Values that cannot be kept stay in memory: the read of
    // another module asks what becomes of them.
    m_asideRecord = formRecord(m_module);
    QString why;
    m_asideKept = save(m_asideRecord, &why);
    m_notKept = m_asideKept ? QString() : why;
    // The report switch is the technician's and the device information the module's.
    m_values.remember(m_form.gbCfg, QList<QWidget *>{m_form.cbMakeRaport, m_form.gbDeviceInfo});
    m_scripts = m_form.Scripts;
    m_aside = true;
}

void UnfinishedWrite::layoutApplied(const DeviceInfo &module)
{
    m_layout = module;
}

void UnfinishedWrite::configurationRead(const DeviceInfo &module)
{
    m_layout = module;
    if (m_aside && matchOf(module, m_module) != Match::Other) {
        const UnfinishedWriteKey key = keyOf(m_module);
        ask(Offer{m_asideRecord, m_module, unfinishedWriteFileName(key.kind, key.moduleNumber),
                  module.ModuleNumber == 0, true});
        return;
    }
    if (m_aside && !m_asideKept) {
        // Held in memory only, and another module's configuration takes their place: one more try
        // to keep them, else the technician decides.
        QString why;
        m_asideKept = save(m_asideRecord, &why);
        if (!m_asideKept) {
            askAboutValuesInMemory(module, why);
            return;
        }
        m_notKept.clear();
    }
    if (offerKept(module) || !m_aside)
        return;
    QString text =
        QStringLiteral("Odczytany moduł (%1) nie jest modułem, do którego zapis konfiguracji nie został "
                       "dokończony (%2): formularz pokazuje konfigurację odczytaną z modułu.\nWartości "
                       "przerwanego zapisu pozostają zachowane i zostaną zaproponowane przy odczycie "
                       "tamtego modułu.")
            .arg(moduleText(module), moduleText(m_module));
    if (sameLayout(module, m_module))
        text += QStringLiteral(" Po zakończeniu sesji wrócą do formularza.");
    platform::dialogs().notify(text, platform::MsgKind::Information);
}

void UnfinishedWrite::askAboutValuesInMemory(const DeviceInfo &read, const QString &why, int delayMs)
{
    m_asking = true;
    // Asked once the reply that completed the read has been handled, and again (a moment after the
    // dialog went) until the values are saved or let go.
    platform::post(
        this,
        [this, read, why] {
            if (!m_aside || m_asideKept) {
                m_asking = false;
                return;
            }
            const DeviceInfo held = unfinishedWriteModule(m_asideRecord);
            const QString text =
                QStringLiteral(
                    "Odczytany moduł (%1) nie jest modułem, do którego zapis konfiguracji nie został "
                    "dokończony "
                    "(%2): formularz pokazuje konfigurację odczytaną z modułu.\nWartości przerwanego zapisu "
                    "do "
                    "tamtego modułu nie są zachowane w pliku (%3): program ma je tylko w pamięci i nie "
                    "zachowa "
                    "ich dla tamtego modułu.\nZapisać je do pliku konfiguracji? Aby później dokończyć zapis, "
                    "odczytaj tamten moduł, wczytaj ten plik przyciskiem „Wczytaj konfigurację” i naciśnij "
                    "„Programuj”.\n„Nie”: wartości przerwanego zapisu zostaną porzucone.")
                    .arg(moduleText(read), moduleText(held), platform::clause(why));
            // Return, Escape and the box's close keep them: the file dialog follows.
            const int answer = platform::dialogs().message(
                text, platform::MsgKind::Warning, platform::mbYes | platform::mbNo, {}, platform::mbYes);
            if (answer == platform::mrNo) {
                m_store.declined(named(held));
            } else if (answer != platform::mrYes || !saveValuesElsewhere()) {
                askAboutValuesInMemory(read, why, AskAgainMs); // closed unanswered, or not saved
                return;
            }
            m_asking = false;
            m_aside = false;
            m_pending = false;
            m_notKept.clear();
            // That module's own kept values, if any, come next.
            offerKept(read);
        },
        delayMs);
}

bool UnfinishedWrite::saveValuesElsewhere()
{
    const DeviceInfo held = unfinishedWriteModule(m_asideRecord);
    const platform::SavedAs saved = FormConfigFile::saveValuesAs(
        QStringLiteral("Zapisz wartości przerwanego zapisu do modułu (%1)").arg(moduleText(held)), held,
        m_asideRecord.values);
    const QString &path = saved.path;
    if (path.isEmpty())
        return false;
    m_store.savedElsewhere(named(held), path);
    platform::dialogs().message(
        QStringLiteral(
            "Wartości przerwanego zapisu do modułu (%1) zapisano w pliku %2.\nAby dokończyć zapis, "
            "odczytaj ten moduł, wczytaj plik przyciskiem „Wczytaj konfigurację” i naciśnij "
            "„Programuj”.")
            .arg(moduleText(held), platform::quotedPath(path)),
        platform::MsgKind::Information);
    return true;
}

bool UnfinishedWrite::offerKept(const DeviceInfo &module)
{
    const UnfinishedWriteKey key = keyOf(module);
    const QString path = keptFileOf(key);
    if (path.isEmpty())
        return false;
    std::optional<UnfinishedWriteRecord> record;
    if (const QString why = check(path, key, &record); !why.isEmpty()) {
        if (isLegacy(path))
            m_legacy.reset();
        // Said once: a file is moved aside, and what stays as it is was said before in this run.
        if (const QString said = m_store.refuse(path, why); !said.isEmpty())
            platform::dialogs().notify(said, platform::MsgKind::Error);
        return true;
    }
    if (!record)
        return false; // gone meanwhile
    const DeviceInfo kept = unfinishedWriteModule(*record);
    if (!sameLayout(module, kept)) {
        m_store.note(
            QStringLiteral("wartości przerwanego zapisu do modułu %1 nie pasują do jego firmware %2.%3")
                .arg(named(kept))
                .arg(module.FirstF, 2, 10, QLatin1Char('0'))
                .arg(module.SecondF, 2, 10, QLatin1Char('0')));
        platform::dialogs().notify(
            QStringLiteral("Wartości przerwanego zapisu konfiguracji zachowane w pliku %1 są wartościami "
                           "modułu o innym firmware (%2) niż odczytany (%3): nie pasują do formularza, który "
                           "pokazuje konfigurację odczytaną z modułu.\nPlik pozostawiono bez zmian.")
                .arg(platform::quotedPath(path), moduleText(kept), moduleText(module)),
            platform::MsgKind::Information);
        return true;
    }
    ask(Offer{*record, kept, path, module.ModuleNumber == 0, false});
    return true;
}

void UnfinishedWrite::ask(const Offer &offer)
{
    m_offer = offer;
    // Asked once the reply that completed the read has been handled.
    platform::post(this, [this] {
        if (!m_offer)
            return; // the session is over
        const Offer asked = *m_offer;
        m_store.offered(named(asked.module), asked.path);
        const QString text =
            asked.untold
                ? QStringLiteral(
                      "Odczytany moduł nie podaje numeru seryjnego: nie można sprawdzić, czy jest tym "
                      "modułem (%1), do którego zapis konfiguracji nie został dokończony.\nWpisać do "
                      "formularza wartości tamtego zapisu, aby dokończyć go przyciskiem „Programuj”?\n"
                      "„Nie”: formularz pokaże konfigurację odczytaną z modułu, a wartości przerwanego "
                      "zapisu pozostaną zachowane.")
                      .arg(moduleText(asked.module))
                : QStringLiteral(
                      "Zapis konfiguracji do tego modułu (%1) nie został dokończony.\nWpisać do formularza "
                      "wartości przerwanego zapisu, aby dokończyć go przyciskiem „Programuj”?\n„Nie”: "
                      "formularz pokaże konfigurację odczytaną z modułu, a wartości przerwanego zapisu "
                      "zostaną porzucone.")
                      .arg(moduleText(asked.module));
        // Return and Escape lose nothing: the values of this module are taken, those that may be
        // another's are left kept.
        const int answer = platform::dialogs().message(text, platform::MsgKind::Confirmation,
                                                       platform::mbYes | platform::mbNo, {},
                                                       asked.untold ? platform::mbNo : platform::mbYes);
        // Closed unanswered, or the session is over meanwhile: nothing changes.
        if (!m_offer || answer == platform::mrNone) {
            m_store.unanswered(named(asked.module));
            return;
        }
        m_offer.reset();
        if (answer == platform::mrYes)
            take(asked);
        else
            decline(asked);
    });
}

void UnfinishedWrite::take(const Offer &offer)
{
    m_store.taken(named(offer.module));
    if (offer.aside) {
        putBack(); // kept until they are written
        return;
    }
    QString why;
    if (!applyRecord(offer.record, &why)) {
        if (isLegacy(offer.path))
            m_legacy.reset();
        if (const QString said = m_store.refuse(offer.path, why); !said.isEmpty())
            platform::dialogs().notify(said, platform::MsgKind::Error);
        return;
    }
    // Values put aside for another module stay in their file, offered at its read.
    m_aside = false;
    m_pending = true;
    m_notKept.clear();
    m_module = offer.module;
}

void UnfinishedWrite::decline(const Offer &offer)
{
    if (offer.untold) {
        m_store.left(named(offer.module), offer.path);
        return; // perhaps another module's: they stay
    }
    m_store.declined(named(offer.module));
    if (offer.aside) {
        m_aside = false;
        m_pending = false;
        m_notKept.clear();
    }
    forget(offer.module);
}

void UnfinishedWrite::sessionEnded()
{
    m_offer.reset();
    if (m_asking)
        return; // what becomes of the values put aside is being decided
    if (m_aside && (!m_layout || sameLayout(*m_layout, m_module))) {
        putBack();
    } else if (m_aside && m_asideKept) {
        // The form has another kind's layout: the values stay in their file, for their module.
        m_aside = false;
        m_pending = false;
    }
    if (!m_pending || m_aside)
        return;
    // In sight, to be saved to a file or written in the next session.
    m_form.gbCfg->show();
    m_form.btnProg->setEnabled(false);
    platform::setEnabled({m_form.btnLoadCfg, m_form.btnSaveCfg}, true);
}

void UnfinishedWrite::putBack()
{
    m_aside = false;
    m_values.restore([this](QCheckBox *box, bool on) { m_rules.setChecked(box, on); });
    m_form.Scripts = m_scripts;
}

bool UnfinishedWrite::applyRecord(const UnfinishedWriteRecord &record, QString *error)
{
    // Every value is looked at before the form changes.
    QHash<QString, QWidget *> others;
    for (QWidget *w : otherControls())
        others.insert(w->objectName().toCaseFolded(), w);
    QList<QPair<QWidget *, QString>> extra;
    for (const auto &[name, text] : record.controls) {
        QWidget *w = others.value(name.toCaseFolded());
        if (!w)
            continue; // a control this window does not have, or one the file has no say in
        if (!fits(w, text)) {
            *error = QStringLiteral("wartość „%1” nie pasuje do pola %2").arg(text, name);
            return false;
        }
        extra.append({w, text});
    }
    if (!m_configFile.apply(record.values, error, deviceKindOf(record.firmware)))
        return false;
    for (const auto &[w, text] : extra)
        setValue(w, text, m_rules);
    m_form.Scripts = record.scripts;
    return true;
}

QString UnfinishedWrite::closingQuestion()
{
    m_lossTold = false;
    if (!m_pending)
        return {};
    const QString head = QStringLiteral("Zapis konfiguracji do modułu (%1) nie został dokończony: moduł może "
                                        "zawierać część nowej konfiguracji.\n")
                             .arg(moduleText(m_module));
    // What is known now to stand in the way of the file, else why keeping them failed last time.
    const UnfinishedWriteKey key = keyOf(m_module);
    QString refused = m_store.keepRefusal(unfinishedWriteFileName(key.kind, key.moduleNumber));
    if (refused.isEmpty() && !(m_aside && m_asideKept))
        refused = m_notKept;
    if (refused.isEmpty())
        return head + QStringLiteral("Wartości przerwanego zapisu zostaną zachowane i zaproponowane przy "
                                     "następnym odczycie tego modułu.\nZamknąć okno?");
    m_lossTold = true;
    const QString save = m_aside
                             ? QString()
                             : QStringLiteral(" Aby ich nie utracić, odpowiedz „Nie” i zapisz je przyciskiem "
                                              "„Zapisz konfigurację”.");
    return head +
           QStringLiteral("Wartości przerwanego zapisu nie mogą zostać zachowane: %1\nZamknięcie okna je "
                          "utraci.%2\nZamknąć okno mimo to?")
               .arg(platform::sentence(refused), save);
}

bool UnfinishedWrite::keepForClosing(bool writing, const DeviceInfo &module)
{
    // The closing question said these values cannot be kept, and "Tak" answered it.
    const bool lossAccepted = !writing && std::exchange(m_lossTold, false);
    UnfinishedWriteRecord record;
    if (writing)
        record = formRecord(module);
    else if (!m_pending || (m_aside && m_asideKept))
        return true; // nothing kept, or kept in the file already
    else
        record = m_aside ? m_asideRecord : formRecord(m_module);
    QString error;
    if (save(record, &error))
        return true;
    if (lossAccepted) {
        m_store.note(QStringLiteral("okno zamknięto; wartości przerwanego zapisu do modułu %1 utracono")
                         .arg(named(unfinishedWriteModule(record))));
        return true;
    }
    const bool close =
        platform::dialogs().message(
            QStringLiteral("Nie można zachować wartości przerwanego zapisu konfiguracji poza programem.\n%1\n"
                           "Zamknąć okno mimo to? Wartości wpisane w formularzu zostaną utracone.")
                .arg(platform::sentence(error)),
            platform::MsgKind::Warning, platform::mbYes | platform::mbNo, {},
            platform::mbNo) == platform::mrYes;
    if (close)
        m_store.note(QStringLiteral("okno zamknięto; wartości przerwanego zapisu do modułu %1 utracono")
                         .arg(named(unfinishedWriteModule(record))));
    return close;
}

} // namespace kxcfg
