#include "unfinished_write.h"

#include "form_config_file.h"
#include "form_rules.h"
#include "tfrm_gprs1.h"

#include "kxcfg/link/config_session.h"
#include "kxcfg/link/kx_log.h"
#include "platform/dialogs.h"
#include "platform/time_source.h"
#include "platform/widgets/widget_lists.h"

#include <QCheckBox>
#include <QComboBox>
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

void log(const QString &text)
{
    writeKxLog(QStringLiteral("UnfinishedWrite"), text);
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

} // namespace

UnfinishedWrite::UnfinishedWrite(TfrmGPRS1 &form, FormRules &rules, FormConfigFile &configFile)
    : m_form(form), m_rules(rules), m_configFile(configFile),
      m_policy(platform::KeptStore(unfinishedWriteFolder(), {MaxUnfinishedWriteFileSize, true}, log), *this,
               this)
{
}

platform::KeptModule UnfinishedWrite::moduleOf(const DeviceInfo &d)
{
    platform::KeptModule m;
    // Of the same kind, firmware and serial number: values of another firmware do not fit the form.
    m.identity = QByteArray::number(d.Firmware) + ':' + QByteArray::number(d.ModuleNumber);
    m.told = d.ModuleNumber != 0;
    m.name = named(d);
    m.file = unfinishedWriteFileName(deviceKindOf(d.Firmware), d.ModuleNumber);
    m.earlierFiles = {legacyUnfinishedWriteFileName()};
    return m;
}

platform::KeptValuesPolicy::Words UnfinishedWrite::words() const
{
    return {QString(),
            QStringLiteral("okno"),
            QStringLiteral("okna"),
            QStringLiteral("„Programuj”"),
            QStringLiteral("„Zapisz konfigurację”"),
            QStringLiteral("„Wczytaj konfigurację”"),
            QStringLiteral("„Rozpocznij”")};
}

std::optional<platform::KeptValues> UnfinishedWrite::decode(const QByteArray &bytes, QString *why) const
{
    const std::optional<UnfinishedWriteRecord> record = parseUnfinishedWrite(bytes, why);
    if (!record)
        return std::nullopt;
    return platform::KeptValues{moduleOf(unfinishedWriteModule(*record)), bytes};
}

bool UnfinishedWrite::isKeptFileName(const QString &fileName) const
{
    return unfinishedWriteFileKey(fileName).has_value();
}

QStringList UnfinishedWrite::earlierFilesOutside() const
{
    return {legacyUnfinishedWriteFileName()};
}

std::optional<QByteArray> UnfinishedWrite::fromForm(const platform::KeptValues &current, QString *why)
{
    const std::optional<UnfinishedWriteRecord> record = parseUnfinishedWrite(current.bytes, why);
    if (!record)
        return std::nullopt;
    return composeUnfinishedWrite(formRecord(unfinishedWriteModule(*record)));
}

bool UnfinishedWrite::toForm(const platform::KeptValues &values, QString *why)
{
    if (!m_asideBytes.isEmpty() && values.bytes == m_asideBytes) {
        // Put back as the session found them.
        m_asideBytes.clear();
        m_values.restore([this](QCheckBox *box, bool on) { m_rules.setChecked(box, on); });
        m_form.Scripts = m_scripts;
        return true;
    }
    const std::optional<UnfinishedWriteRecord> record = parseUnfinishedWrite(values.bytes, why);
    AppliedValues applied;
    if (!record || !applyRecord(*record, why, &applied))
        return false;
    // Kept values that lack fields (a file cut short, or kept by a version that did not keep them) are
    // said as a configuration file that lacks them is: the fields that kept the module's values (or,
    // with no module read, took their defaults), by their places, once the policy has noted the values
    // taken. Until then nothing is kept over their file.
    const QString head =
        QStringLiteral("Wartości przerwanego zapisu do modułu %1 wpisano do formularza, ale nie obejmują one "
                       "wszystkich pól. Pola, których wartości nie zachowano, ")
            .arg(values.module.name);
    const DefaultsNote note = defaultsNote(
        {{head + QStringLiteral("mają wartości modułu (%1):").arg(moduleDescription(m_form.device())),
          m_configFile.fieldsByPlace(applied.fromModule)},
         {head + QStringLiteral("otrzymały wartości domyślne:"),
          m_configFile.fieldsByPlace(applied.defaulted + applied.leftEmpty)}});
    if (!note.box.isEmpty()) {
        platform::post(this, [note] {
            log(note.logLine);
            platform::dialogs().message(note.box, platform::MsgKind::Warning);
        });
    }
    return true;
}

bool UnfinishedWrite::canOffer(const platform::KeptModule &read) const
{
    const ConfigSession &session = m_form.session();
    return session.isRunning() && session.workMode() == WorkMode::Configuration &&
           session.operation() == OperationRecord::Kind::None &&
           moduleOf(m_form.device()).identity == read.identity;
}

bool UnfinishedWrite::canWriteNow() const
{
    // "Programuj" writes what a session read in configuration mode; a write that stops ends its
    // session, and "Rozpocznij" comes first.
    const ConfigSession &session = m_form.session();
    return session.isRunning() && session.workMode() == WorkMode::Configuration &&
           session.operation() == OperationRecord::Kind::None && session.isIdle();
}

QString UnfinishedWrite::saveAs(const platform::KeptValues &values, QString *why)
{
    const std::optional<UnfinishedWriteRecord> record = parseUnfinishedWrite(values.bytes, why);
    if (!record)
        return {};
    const DeviceInfo held = unfinishedWriteModule(*record);
    const platform::SavedAs saved = FormConfigFile::saveValuesAs(
        QStringLiteral("Zapisz wartości przerwanego zapisu do modułu %1").arg(named(held)), held.kind,
        record->values);
    *why = saved.why;
    return saved.path;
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
        record.controls.append({w->objectName(), controlValueText(w)});
    record.scripts = m_form.Scripts;
    return record;
}

QString UnfinishedWrite::interrupted(const DeviceInfo &module, platform::WrittenPart part, bool closing)
{
    const QString line =
        m_policy.stopped({moduleOf(module), composeUnfinishedWrite(formRecord(module))}, part, closing);
    if (closing || !m_policy.kept())
        return line;
    // The form keeps them for the next session.
    return QStringLiteral("Wartości wpisane w formularzu zostały zachowane: aby dokończyć zapis, naciśnij "
                          "„Rozpocznij”, a po odczycie konfiguracji „Programuj”.\n") +
           line;
}

void UnfinishedWrite::completed(const DeviceInfo &module)
{
    m_policy.completed(moduleOf(module));
}

void UnfinishedWrite::restore()
{
    m_policy.review();
}

bool UnfinishedWrite::putAside()
{
    if (!m_policy.inForm())
        return false;
    // The report switch is the technician's and the device information the module's.
    m_values.remember(m_form.gbCfg, QList<QWidget *>{m_form.cbMakeRaport, m_form.gbDeviceInfo});
    m_scripts = m_form.Scripts;
    // What the technician changed since the write stopped is kept too.
    m_policy.formLeaving();
    m_asideBytes = m_policy.pendingValues() ? m_policy.pendingValues()->bytes : QByteArray();
    return true;
}

void UnfinishedWrite::sessionStarting()
{
    m_endNote.clear();
    putAside();
}

void UnfinishedWrite::layoutApplied(const DeviceInfo &module)
{
    m_layout = module;
}

void UnfinishedWrite::configurationRead(const DeviceInfo &module)
{
    m_layout = module;
    m_policy.formShows(moduleOf(module));
}

void UnfinishedWrite::sessionEnded()
{
    // An offer of kept values answers for the module read in the session.
    if (QString note = m_policy.readEnded(); !note.isEmpty())
        m_endNote = std::move(note);
    if (const std::optional<platform::KeptValues> values = m_policy.pendingValues();
        values && m_policy.aside()) {
        // Back into the form when it has their module's layout; else they stay pending, offered at
        // their module's read.
        QString unused;
        const std::optional<UnfinishedWriteRecord> record = parseUnfinishedWrite(values->bytes, &unused);
        if (!m_layout || (record && sameLayout(*m_layout, unfinishedWriteModule(*record))))
            m_policy.formBack();
        else
            m_policy.formReplaced();
    }
    m_asideBytes.clear();
    if (!m_policy.inForm())
        return;
    // In sight, to be saved to a file or written in the next session.
    m_form.gbCfg->show();
    m_form.btnProg->setEnabled(false);
    platform::setEnabled({m_form.btnLoadCfg, m_form.btnSaveCfg}, true);
}

void UnfinishedWrite::fileLoading()
{
    m_loading = putAside();
}

void UnfinishedWrite::fileLoaded(bool loaded)
{
    if (!std::exchange(m_loading, false))
        return;
    // The file's values are not those of the stopped write: these stay pending, offered at their
    // module's read.
    if (loaded)
        m_policy.formReplaced();
    else
        m_policy.formBack();
    m_asideBytes.clear();
}

void UnfinishedWrite::fileSaved(const QString &path)
{
    m_policy.formSaved(path);
}

bool UnfinishedWrite::applyRecord(const UnfinishedWriteRecord &record, QString *error, AppliedValues *applied)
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
    if (!m_configFile.apply(record.values, error, deviceKindOf(record.firmware), applied))
        return false;
    for (const auto &[w, text] : extra)
        setValue(w, text, m_rules);
    m_form.Scripts = record.scripts;
    return true;
}

platform::KeptValuesPolicy::CloseQuestion UnfinishedWrite::closingQuestion(const QString &progress,
                                                                           bool resumed)
{
    if (progress.isEmpty())
        return resumed ? m_policy.resumedCloseQuestion() : m_policy.closeQuestion();
    platform::KeptValuesPolicy::Writing writing;
    writing.progress = progress;
    writing.module = moduleOf(m_form.device());
    return m_policy.closeQuestion(&writing);
}

} // namespace kxcfg
