#include "unfinished_write.h"

#include "form_config_file.h"
#include "form_rules.h"
#include "tfrm_gprs1.h"

#include "kxcfg/link/kx_log.h"
#include "platform/dialogs.h"
#include "platform/file_read.h"
#include "platform/message_text.h"
#include "platform/save_file.h"
#include "platform/time_source.h"
#include "platform/widgets/widget_lists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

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

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

void log(const QString &text)
{
    writeKxLog(QStringLiteral("UnfinishedWrite"), text);
}

// Something (a node of any kind, a dangling link too) is at path.
bool present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// What stands in the place of the kept files' folder when it is not a folder (a link to one
// too): named; empty when it is a folder or is not there.
QString folderProblem()
{
    return platform::ownFolderRefusal(unfinishedWriteFolder());
}

// Why a kept file is not the program's own to read, replace or remove: anything but a regular file
// in its place, or in the place of its folder. Empty when it is (or nothing is there).
QString notOwn(const QString &path)
{
    if (QFileInfo(path).absolutePath() == QFileInfo(unfinishedWriteFolder()).absoluteFilePath()) {
        if (QString folder = folderProblem(); !folder.isEmpty())
            return folder;
    }
    return platform::notOwnFile(path);
}

// Removes a kept file; anything but a regular file in its place stays.
void removeKept(const QString &path)
{
    if (present(path) && notOwn(path).isEmpty() && QFile::remove(path))
        log(QStringLiteral("usunięto plik „%1”").arg(native(path)));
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

// A path not taken yet beside `path`, for a file set aside.
QString asideName(const QString &path)
{
    for (int n = 1; n <= 20; ++n) {
        const QString candidate =
            path + (n == 1 ? QStringLiteral(".uszkodzony") : QStringLiteral(".uszkodzony%1").arg(n));
        if (!present(candidate))
            return candidate;
    }
    return {};
}

// The folder of the kept files, made when missing (for its owner only). Anything else in its
// place (a link too) is left as it is.
bool keptFolder(QString *error)
{
    const QString folder = unfinishedWriteFolder();
    const QByteArray name = QFile::encodeName(folder);
    if (QString problem = folderProblem(); !problem.isEmpty()) {
        *error = problem;
        return false;
    }
    if (QFileInfo(folder).isDir() || ::mkdir(name.constData(), 0700) == 0)
        return true;
    const int why = errno;
    *error = QStringLiteral("nie można utworzyć folderu %1: %2")
                 .arg(native(folder), platform::systemErrorText(why));
    return false;
}

} // namespace

UnfinishedWrite::UnfinishedWrite(TfrmGPRS1 &form, FormRules &rules, FormConfigFile &configFile)
    : m_form(form), m_rules(rules), m_configFile(configFile)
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
    const DeviceInfo module = unfinishedWriteModule(record);
    const UnfinishedWriteKey key = keyOf(record);
    const QString path = unfinishedWriteFileName(key.kind, key.moduleNumber);
    QString why;
    // Readable by its owner only: it keeps the passwords.
    if (!keptFolder(&why) || !platform::writeOwnFile(path, composeUnfinishedWrite(record), &why)) {
        log(QStringLiteral("nie zachowano wartości przerwanego zapisu do modułu (%1): %2")
                .arg(moduleText(module), why));
        if (error)
            *error = why;
        return false;
    }
    log(QStringLiteral("zachowano wartości przerwanego zapisu do modułu (%1) w pliku „%2”")
            .arg(moduleText(module), native(path)));
    // What earlier versions kept for this module is superseded.
    if (m_legacy && *m_legacy == key) {
        m_legacy.reset();
        removeKept(legacyUnfinishedWriteFileName());
    }
    return true;
}

bool UnfinishedWrite::saveOrSay(const UnfinishedWriteRecord &record)
{
    QString error;
    if (save(record, &error))
        return true;
    platform::dialogs().notify(
        QStringLiteral("Nie można zachować wartości przerwanego zapisu konfiguracji poza programem.\n%1\n"
                       "Zanim zamkniesz okno, zapisz je przyciskiem „Zapisz konfigurację”.")
            .arg(error),
        platform::MsgKind::Error);
    return false;
}

QString UnfinishedWrite::keptFileOf(const UnfinishedWriteKey &key) const
{
    const QString own = unfinishedWriteFileName(key.kind, key.moduleNumber);
    if (present(own))
        return own;
    if (m_legacy && *m_legacy == key)
        return legacyUnfinishedWriteFileName();
    return {};
}

void UnfinishedWrite::forget(const DeviceInfo &module)
{
    const UnfinishedWriteKey key = keyOf(module);
    removeKept(unfinishedWriteFileName(key.kind, key.moduleNumber));
    if (m_legacy && *m_legacy == key) {
        m_legacy.reset();
        removeKept(legacyUnfinishedWriteFileName());
    }
}

QString UnfinishedWrite::interrupted(const DeviceInfo &module, bool closing)
{
    // Values put aside for another module stay in their file.
    if (m_aside && !m_asideKept)
        m_asideKept = save(m_asideRecord, nullptr);
    m_pending = true;
    m_aside = false;
    m_offer.reset();
    m_module = module;
    m_layout = module;
    QString error;
    if (!save(formRecord(module), &error)) {
        if (closing)
            return QStringLiteral("Wartości wpisane w formularzu nie zostały zachowane: %1")
                .arg(platform::sentence(error));
        return QStringLiteral("Wartości wpisane w formularzu nie zostały zachowane poza programem: %1\n"
                              "Formularz je zawiera: zanim zamkniesz okno, zapisz je przyciskiem „Zapisz "
                              "konfigurację”.")
            .arg(platform::sentence(error));
    }
    if (!closing)
        return {}; // the form keeps them for the next session: the write's own words
    const UnfinishedWriteKey key = keyOf(module);
    return QStringLiteral("Wartości wpisane w formularzu zachowano w pliku „%1”: następny odczyt tego modułu "
                          "(%2) zaproponuje je, aby dokończyć zapis przyciskiem „Programuj”.")
        .arg(native(unfinishedWriteFileName(key.kind, key.moduleNumber)), moduleText(module));
}

void UnfinishedWrite::completed()
{
    // The form's values were written; values put aside for another module are still kept.
    if (!m_pending || m_aside)
        return;
    log(QStringLiteral("zapis do modułu (%1) dokończono").arg(moduleText(m_module)));
    m_pending = false;
    forget(m_module);
}

void UnfinishedWrite::restore()
{
    QStringList problems;
    const QString folder = unfinishedWriteFolder();
    if (const QString why = folderProblem(); !why.isEmpty()) {
        problems << QStringLiteral("Wartości przerwanych zapisów konfiguracji nie mogą być zachowane: %1")
                        .arg(platform::sentence(why));
    } else {
        const QStringList names = QDir(folder).entryList(
            QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &name : names) {
            const std::optional<UnfinishedWriteKey> key = unfinishedWriteFileKey(name);
            if (!key)
                continue; // not a kept file (one set aside, say)
            const QString path = QDir(folder).filePath(name);
            std::optional<UnfinishedWriteRecord> record;
            if (const QString why = check(path, key, &record); !why.isEmpty())
                problems << refusal(path, why);
        }
    }
    // The file earlier versions kept the values of one module in.
    const QString legacy = legacyUnfinishedWriteFileName();
    if (present(legacy)) {
        std::optional<UnfinishedWriteRecord> record;
        if (const QString why = check(legacy, std::nullopt, &record); !why.isEmpty())
            problems << refusal(legacy, why);
        else if (record)
            m_legacy = keyOf(*record);
    }
    if (!problems.isEmpty())
        platform::dialogs().notify(problems.join(QStringLiteral("\n\n")), platform::MsgKind::Error);
}

QString UnfinishedWrite::check(const QString &path, const std::optional<UnfinishedWriteKey> &key,
                               std::optional<UnfinishedWriteRecord> *record) const
{
    if (QString node = notOwn(path); !node.isEmpty())
        return node;
    platform::FileReadError readError;
    const std::optional<QByteArray> bytes =
        platform::readOwnTextFile(path, MaxUnfinishedWriteFileSize, &readError);
    if (!bytes)
        return readError.kind == platform::FileReadError::Kind::Missing ? QString() : readError.reason();
    QString why;
    std::optional<UnfinishedWriteRecord> parsed = parseUnfinishedWrite(*bytes, &why);
    if (!parsed)
        return why;
    if (key && !(keyOf(*parsed) == *key))
        return QStringLiteral("plik zawiera wartości zapisu do innego modułu (%1)")
            .arg(moduleText(unfinishedWriteModule(*parsed)));
    *record = std::move(parsed);
    return {};
}

QString UnfinishedWrite::refusal(const QString &path, const QString &why) const
{
    QString text =
        QStringLiteral("Nie można użyć wartości przerwanego zapisu konfiguracji zachowanych w pliku "
                       "„%1”: %2.\n")
            .arg(native(path), why);
    if (!notOwn(path).isEmpty()) {
        // Not the program's file: left where it is, as it is.
        log(QStringLiteral("plik „%1” odrzucono (%2); pozostawiono go bez zmian").arg(native(path), why));
        return text + QStringLiteral("Pozostawiono go bez zmian; żadne wartości z niego nie zostaną "
                                     "zaproponowane ani w nim zachowane.");
    }
    const QString aside = asideName(path);
    if (!aside.isEmpty() &&
        std::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0) {
        log(QStringLiteral("plik „%1” odrzucono (%2); przeniesiono go do „%3”")
                .arg(native(path), why, native(aside)));
        return text +
               QStringLiteral("Plik przeniesiono do „%1”; żadne wartości z niego nie zostaną zaproponowane.")
                   .arg(native(aside));
    }
    log(QStringLiteral("plik „%1” odrzucono (%2); pozostawiono go bez zmian").arg(native(path), why));
    return text + QStringLiteral("Plik pozostawiono bez zmian; żadne wartości z niego nie zostaną "
                                 "zaproponowane. Usuń go lub przenieś.");
}

void UnfinishedWrite::sessionStarting()
{
    m_offer.reset();
    if (!m_pending || m_aside)
        return;
    // What the technician changed since the write stopped is kept too.
    m_asideRecord = formRecord(m_module);
    m_asideKept = saveOrSay(m_asideRecord);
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
    // Values put aside with no copy in a file give way to nothing.
    if ((!m_aside || m_asideKept) && offerKept(module))
        return;
    if (!m_aside)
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

bool UnfinishedWrite::offerKept(const DeviceInfo &module)
{
    const UnfinishedWriteKey key = keyOf(module);
    const QString path = keptFileOf(key);
    if (path.isEmpty())
        return false;
    std::optional<UnfinishedWriteRecord> record;
    if (const QString why = check(path, key, &record); !why.isEmpty()) {
        if (path == legacyUnfinishedWriteFileName())
            m_legacy.reset();
        platform::dialogs().notify(refusal(path, why), platform::MsgKind::Error);
        return true;
    }
    if (!record)
        return false; // gone meanwhile
    const DeviceInfo kept = unfinishedWriteModule(*record);
    if (!sameLayout(module, kept)) {
        log(QStringLiteral("wartości przerwanego zapisu do modułu (%1) nie pasują do jego firmware %2.%3")
                .arg(moduleText(kept))
                .arg(module.FirstF, 2, 10, QLatin1Char('0'))
                .arg(module.SecondF, 2, 10, QLatin1Char('0')));
        platform::dialogs().notify(
            QStringLiteral("Wartości przerwanego zapisu konfiguracji zachowane w pliku „%1” są wartościami "
                           "modułu o innym firmware (%2) niż odczytany (%3): nie pasują do formularza, który "
                           "pokazuje konfigurację odczytaną z modułu.\nPlik pozostawiono bez zmian.")
                .arg(native(path), moduleText(kept), moduleText(module)),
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
        log(QStringLiteral("zaproponowano wartości przerwanego zapisu do modułu (%1) z pliku „%2”")
                .arg(moduleText(asked.module), native(asked.path)));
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
            log(QStringLiteral(
                    "propozycję wartości przerwanego zapisu do modułu (%1) zamknięto bez odpowiedzi")
                    .arg(moduleText(asked.module)));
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
    log(QStringLiteral("wartości przerwanego zapisu do modułu (%1) wpisano do formularza")
            .arg(moduleText(offer.module)));
    if (offer.aside) {
        putBack(); // kept until they are written
        return;
    }
    QString why;
    if (!applyRecord(offer.record, &why)) {
        if (offer.path == legacyUnfinishedWriteFileName())
            m_legacy.reset();
        platform::dialogs().notify(refusal(offer.path, why), platform::MsgKind::Error);
        return;
    }
    // Values put aside for another module stay in their file, offered at its read.
    m_aside = false;
    m_pending = true;
    m_module = offer.module;
}

void UnfinishedWrite::decline(const Offer &offer)
{
    if (offer.untold) {
        log(QStringLiteral("wartości przerwanego zapisu do modułu (%1) nie wpisano; pozostają zachowane")
                .arg(moduleText(offer.module)));
        return; // perhaps another module's: they stay
    }
    log(QStringLiteral("wartości przerwanego zapisu do modułu (%1) porzucono").arg(moduleText(offer.module)));
    if (offer.aside) {
        m_aside = false;
        m_pending = false;
    }
    forget(offer.module);
}

void UnfinishedWrite::sessionEnded()
{
    m_offer.reset();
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

QString UnfinishedWrite::closingQuestion() const
{
    if (!m_pending)
        return {};
    return QStringLiteral(
               "Zapis konfiguracji do modułu (%1) nie został dokończony: moduł może zawierać część "
               "nowej konfiguracji.\nWartości przerwanego zapisu zostaną zachowane i zaproponowane przy "
               "następnym odczycie tego modułu.\nZamknąć okno?")
        .arg(moduleText(m_module));
}

bool UnfinishedWrite::keepForClosing(bool writing, const DeviceInfo &module)
{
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
    return platform::dialogs().message(
               QStringLiteral(
                   "Nie można zachować wartości przerwanego zapisu konfiguracji poza programem.\n%1\n"
                   "Zamknąć okno mimo to? Wartości wpisane w formularzu zostaną utracone.")
                   .arg(error),
               platform::MsgKind::Warning, platform::mbYes | platform::mbNo, {},
               platform::mbNo) == platform::mrYes;
}

} // namespace kxcfg
