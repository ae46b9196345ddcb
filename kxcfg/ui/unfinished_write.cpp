#include "unfinished_write.h"

#include "form_config_file.h"
#include "form_rules.h"
#include "tfrm_gprs1.h"

#include "platform/dialogs.h"
#include "platform/file_read.h"
#include "platform/save_file.h"
#include "platform/time_source.h"
#include "platform/widgets/widget_lists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>

#include <algorithm>
#include <cstdio>

namespace kxcfg {

namespace {

bool sameLayout(const DeviceInfo &a, const DeviceInfo &b)
{
    return a.IsKXms == b.IsKXms && a.IsKX13 == b.IsKX13 && a.IsKXqm == b.IsKXqm && a.Firmware == b.Firmware;
}

// The same module: of the same kind and firmware, and of the same serial number where both have one.
bool sameModule(const DeviceInfo &a, const DeviceInfo &b)
{
    return sameLayout(a, b) &&
           (a.ModuleNumber == b.ModuleNumber || a.ModuleNumber == 0 || b.ModuleNumber == 0);
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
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

// A module with its serial number where it has one: "ROr-u, firmware 01.05, numer 100000".
QString moduleText(const DeviceInfo &d)
{
    QString text = moduleDescription(d);
    if (d.ModuleNumber != 0)
        text += QStringLiteral(", numer %1").arg(d.ModuleNumber, 6, 10, QLatin1Char('0'));
    return text;
}

// A path not taken yet beside `path`, for a file set aside.
QString asideName(const QString &path)
{
    for (int n = 1; n <= 20; ++n) {
        const QString candidate =
            path + (n == 1 ? QStringLiteral(".uszkodzony") : QStringLiteral(".uszkodzony%1").arg(n));
        const QFileInfo info(candidate);
        if (!info.exists() && !info.isSymLink())
            return candidate;
    }
    return {};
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

bool UnfinishedWrite::save(QString *error) const
{
    UnfinishedWriteRecord record;
    record.firmware = m_module.Firmware;
    record.moduleNumber = m_module.ModuleNumber;
    record.values = m_configFile.values();
    for (const QWidget *w : otherControls())
        record.controls.append({w->objectName(), valueText(w)});
    record.scripts = m_form.Scripts;
    // Readable by its owner only: it keeps the passwords.
    return platform::writeFileAtomically(unfinishedWriteFileName(), composeUnfinishedWrite(record), error,
                                         true);
}

void UnfinishedWrite::saveOrSay() const
{
    QString error;
    if (!save(&error))
        platform::dialogs().notify(
            QStringLiteral("Nie można zachować wartości przerwanego zapisu konfiguracji poza programem.\n%1\n"
                           "Zanim zamkniesz okno, zapisz je przyciskiem „Zapisz konfigurację”.")
                .arg(error),
            platform::MsgKind::Error);
}

void UnfinishedWrite::forget()
{
    m_pending = false;
    m_record.reset();
    QFile::remove(unfinishedWriteFileName());
}

void UnfinishedWrite::interrupted(const DeviceInfo &module)
{
    // One stopped write is kept: values still put aside for another module give way to those
    // the form holds now.
    m_pending = true;
    m_aside = false;
    m_record.reset();
    m_module = module;
    saveOrSay();
}

void UnfinishedWrite::completed()
{
    // Another module was written: the values of the stopped write are still put aside.
    if (m_pending && !m_aside && !m_record)
        forget();
}

void UnfinishedWrite::restore()
{
    const QString path = unfinishedWriteFileName();
    platform::FileReadError readError;
    const std::optional<QByteArray> bytes =
        platform::readTextFile(path, MaxUnfinishedWriteFileSize, &readError);
    if (!bytes) {
        if (readError.kind != platform::FileReadError::Kind::Missing)
            refuseFile(readError.reason());
        return;
    }
    QString why;
    std::optional<UnfinishedWriteRecord> record = parseUnfinishedWrite(*bytes, &why);
    if (!record) {
        refuseFile(why);
        return;
    }
    m_module = unfinishedWriteModule(*record);
    m_record = std::move(record);
    m_pending = true;
    m_aside = false;
}

void UnfinishedWrite::refuseFile(const QString &why)
{
    m_pending = false;
    m_record.reset();
    const QString path = unfinishedWriteFileName();
    QString text =
        QStringLiteral("Nie można użyć wartości przerwanego zapisu konfiguracji zachowanych w pliku "
                       "„%1”: %2.\n")
            .arg(native(path), why);
    const QString aside = asideName(path);
    if (!aside.isEmpty() &&
        std::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0)
        text += QStringLiteral("Plik przeniesiono do „%1”; żadne wartości z niego nie zostaną zaproponowane.")
                    .arg(native(aside));
    else
        text +=
            QStringLiteral("Plik pozostawiono bez zmian; żadne wartości z niego nie zostaną zaproponowane. "
                           "Usuń go lub przenieś.");
    platform::dialogs().notify(text, platform::MsgKind::Error);
}

void UnfinishedWrite::sessionStarting()
{
    if (!m_pending || m_aside || m_record)
        return;
    // What the technician changed since the write stopped is kept too.
    saveOrSay();
    // The report switch is the technician's and the device information the module's.
    m_values.remember(m_form.gbCfg, QList<QWidget *>{m_form.cbMakeRaport, m_form.gbDeviceInfo});
    m_scripts = m_form.Scripts;
    m_aside = true;
}

void UnfinishedWrite::configurationRead(const DeviceInfo &module)
{
    if (!m_aside && !m_record)
        return;
    if (!sameModule(module, m_module)) {
        QString text =
            QStringLiteral("Odczytany moduł (%1) nie jest modułem, do którego zapis konfiguracji nie został "
                           "dokończony (%2): formularz pokazuje konfigurację odczytaną z modułu.\nWartości "
                           "przerwanego zapisu pozostają zachowane i zostaną zaproponowane przy odczycie "
                           "tamtego modułu.")
                .arg(moduleText(module), moduleText(m_module));
        if (m_aside)
            text += QStringLiteral(" Po zakończeniu sesji wrócą do formularza.");
        platform::dialogs().notify(text, platform::MsgKind::Information);
        return;
    }
    const QString text =
        QStringLiteral("Zapis konfiguracji do tego modułu nie został dokończony.\nWpisać do formularza "
                       "wartości przerwanego zapisu, aby dokończyć go przyciskiem „Programuj”?\n„Nie”: "
                       "formularz pokaże konfigurację odczytaną z modułu, a wartości przerwanego zapisu "
                       "zostaną porzucone.");
    // Asked once the reply that completed the read has been handled.
    platform::post(this, [this, text] {
        if (!m_aside && !m_record)
            return; // the session is over: they are back already
        const int answer = platform::dialogs().message(text, platform::MsgKind::Confirmation,
                                                       platform::mbYes | platform::mbNo);
        // Closed unanswered, or the session is over meanwhile: nothing changes.
        if ((!m_aside && !m_record) || answer == platform::mrNone)
            return;
        if (answer == platform::mrYes) {
            putBack(); // kept until they are written
        } else {
            m_aside = false;
            forget();
        }
    });
}

void UnfinishedWrite::sessionEnded()
{
    if (m_aside)
        putBack();
    if (!m_pending || m_record)
        return;
    // In sight, to be saved to a file or written in the next session.
    m_form.gbCfg->show();
    m_form.btnProg->setEnabled(false);
    platform::setEnabled({m_form.btnLoadCfg, m_form.btnSaveCfg}, true);
}

void UnfinishedWrite::putBack()
{
    if (m_record) {
        QString why;
        const UnfinishedWriteRecord record = *m_record;
        m_record.reset();
        if (!applyRecord(record, &why))
            refuseFile(why);
        return;
    }
    m_aside = false;
    m_values.restore([this](QCheckBox *box, bool on) { m_rules.setChecked(box, on); });
    m_form.Scripts = m_scripts;
}

bool UnfinishedWrite::applyRecord(const UnfinishedWriteRecord &record, QString *error)
{
    // Every value is looked at before the form changes.
    const QList<QWidget *> others = otherControls();
    QList<QPair<QWidget *, QString>> extra;
    for (const auto &[name, text] : record.controls) {
        QWidget *w = m_form.control(name);
        if (!others.contains(w))
            continue; // a control this window does not have, or one the file has no say in
        if (!fits(w, text)) {
            *error = QStringLiteral("wartość „%1” nie pasuje do pola %2").arg(text, name);
            return false;
        }
        extra.append({w, text});
    }
    if (!m_configFile.apply(record.values, error, deviceKindOf(record.firmware)))
        return false;
    for (const auto &[w, text] : extra) {
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setText(text);
        else if (auto *b = qobject_cast<QCheckBox *>(w))
            m_rules.setChecked(b, text.toInt() != 0);
        else if (auto *r = qobject_cast<QRadioButton *>(w))
            r->setChecked(text.toInt() != 0);
        else if (auto *g = qobject_cast<platform::RadioGroup *>(w))
            g->setItemIndex(text.toInt());
        else if (auto *c = qobject_cast<QComboBox *>(w))
            c->setCurrentIndex(text.toInt());
    }
    m_form.Scripts = record.scripts;
    return true;
}

QString UnfinishedWrite::closingQuestion() const
{
    if (!m_pending)
        return {};
    return QStringLiteral(
               "Zapis konfiguracji do modułu (%1) nie został dokończony: moduł zawiera część nowej "
               "konfiguracji.\nWartości przerwanego zapisu zostaną zachowane i zaproponowane przy "
               "następnym odczycie tego modułu.\nZamknąć okno?")
        .arg(moduleText(m_module));
}

bool UnfinishedWrite::keepForClosing(bool writing, const DeviceInfo &module)
{
    if (writing) {
        m_module = module;
    } else if (!m_pending || m_record) {
        return true; // nothing kept, or kept in the file as it was read
    } else if (m_aside) {
        // The window goes: the values come back into the form, from which they are kept.
        putBack();
    }
    QString error;
    if (save(&error))
        return true;
    return platform::dialogs().message(
               QStringLiteral(
                   "Nie można zachować wartości przerwanego zapisu konfiguracji poza programem.\n%1\n"
                   "Zamknąć okno mimo to? Wartości wpisane w formularzu zostaną utracone.")
                   .arg(error),
               platform::MsgKind::Warning, platform::mbYes | platform::mbNo) == platform::mrYes;
}

} // namespace kxcfg
