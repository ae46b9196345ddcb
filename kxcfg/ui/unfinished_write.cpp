#include "unfinished_write.h"

#include "form_rules.h"
#include "tfrm_gprs1.h"

#include "platform/dialogs.h"
#include "platform/time_source.h"
#include "platform/widgets/widget_lists.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

namespace kxcfg {

namespace {

bool sameLayout(const DeviceInfo &a, const DeviceInfo &b)
{
    return a.IsKXms == b.IsKXms && a.IsKX13 == b.IsKX13 && a.IsKXqm == b.IsKXqm && a.Firmware == b.Firmware;
}

} // namespace

UnfinishedWrite::UnfinishedWrite(TfrmGPRS1 &form, FormRules &rules) : m_form(form), m_rules(rules) {}

void UnfinishedWrite::interrupted(const DeviceInfo &module)
{
    m_pending = true;
    m_module = module;
}

void UnfinishedWrite::completed()
{
    // Another module was written: the values of the stopped write are still put aside.
    if (!m_aside)
        m_pending = false;
}

void UnfinishedWrite::sessionStarting()
{
    if (!m_pending || m_aside)
        return;
    // The report switch is the technician's and the device information the module's.
    m_values.remember(m_form.gbCfg, QList<QWidget *>{m_form.cbMakeRaport, m_form.gbDeviceInfo});
    m_scripts = m_form.Scripts;
    m_aside = true;
}

void UnfinishedWrite::configurationRead(const DeviceInfo &module)
{
    if (!m_aside)
        return;
    if (!sameLayout(module, m_module)) {
        platform::dialogs().notify(
            QStringLiteral(
                "Odczytany moduł jest innego rodzaju lub ma inny firmware niż moduł, do którego zapis "
                "konfiguracji nie został dokończony: formularz pokazuje konfigurację odczytaną z "
                "modułu. Wartości przerwanego zapisu wrócą do formularza po zakończeniu sesji."),
            platform::MsgKind::Information);
        return;
    }
    QString text;
    if (module.ModuleNumber != m_module.ModuleNumber && module.ModuleNumber != 0 &&
        m_module.ModuleNumber != 0)
        text = QStringLiteral(
                   "Odczytano moduł o numerze %1, a zapis konfiguracji nie został dokończony w module "
                   "o numerze %2.\nWpisać do formularza wartości przerwanego zapisu, aby zapisać je "
                   "w tym module przyciskiem „Programuj”?")
                   .arg(module.ModuleNumber)
                   .arg(m_module.ModuleNumber);
    else
        text =
            QStringLiteral("Zapis konfiguracji do tego modułu nie został dokończony.\nWpisać do formularza "
                           "wartości przerwanego zapisu, aby dokończyć go przyciskiem „Programuj”?");
    text +=
        QStringLiteral("\n„Nie”: formularz pokaże konfigurację odczytaną z modułu, a wartości przerwanego "
                       "zapisu zostaną porzucone.");
    // Asked once the reply that completed the read has been handled.
    platform::post(this, [this, text] {
        if (!m_aside)
            return; // the session is over: they are back already
        const int answer = platform::dialogs().message(text, platform::MsgKind::Confirmation,
                                                       platform::mbYes | platform::mbNo);
        if (!m_aside)
            return;
        m_aside = false;
        if (answer == platform::mrYes)
            putBack(); // kept until they are written
        else
            m_pending = false;
    });
}

void UnfinishedWrite::sessionEnded()
{
    if (m_aside) {
        putBack();
        m_aside = false;
    }
    if (!m_pending)
        return;
    // In sight, to be saved to a file or written in the next session.
    m_form.gbCfg->show();
    m_form.btnProg->setEnabled(false);
    platform::setEnabled({m_form.btnLoadCfg, m_form.btnSaveCfg}, true);
}

void UnfinishedWrite::putBack()
{
    m_values.restore([this](QCheckBox *box, bool on) { m_rules.setChecked(box, on); });
    m_form.Scripts = m_scripts;
}

} // namespace kxcfg
