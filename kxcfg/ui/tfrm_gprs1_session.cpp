// The main window as the host of the module session: what the session reads from the session
// strip, what it shows, and the buttons that start, end and write.
#include "tfrm_gprs1.h"

#include "block_codecs.h"
#include "device_info_view.h"
#include "diagnostics.h"
#include "form_config_file.h"
#include "form_rules.h"
#include "kxcfg/blocks/block_bytes.h"
#include "kxcfg/blocks/text_table.h"
#include "kxcfg/link/config_session.h"
#include "kxcfg/link/kx_log.h"
#include "kxcfg/widgets/gradient_bar.h"
#include "meter_readouts.h"
#include "platform/status_countdown.h"
#include "platform/widgets/radio_group.h"
#include "read_range_check.h"
#include "unfinished_write.h"
#include "write_start.h"

#include "platform/dialogs.h"
#include "platform/message_text.h"
#include "platform/port.h"
#include "platform/widgets/widget_lists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace kxcfg {

// ---------------------------------------------------------------------------------------------
// Buttons

void TfrmGPRS1::btnStartClick()
{
    // A second press while the first is being carried out (a double click) starts nothing.
    if (m_session->starting())
        return;
    m_session->btnStartClick();
    if (m_session->isRunning())
        return;
    m_unfinished->sessionEnded(); // no session: the form shows what it showed
    if (interfaceIndex() == itemIndexOf(LinkInterface::Gprs) && !hostAddress(edIP->text().trimmed()))
        edIP->setFocus(); // refused: the address is to be corrected
}

void TfrmGPRS1::btnEndClick()
{
    if (m_session->operation() != OperationRecord::Kind::None) {
        // The write or update may have ended while the question was open.
        if (askBreakOff(false) != platform::mrYes || !m_session->isRunning())
            return;
    }
    m_session->btnEndClick();
}

int TfrmGPRS1::askBreakOff(bool closing, bool resumed, bool *lossTold)
{
    const OperationRecord::Kind kind = m_session->operation();
    const bool write = kind == OperationRecord::Kind::Write;
    // What a break-off leaves in the module now, as the stop will say it: nothing sent yet changes
    // nothing. With nothing under way, only a stopped write's values may be asked about.
    QString what;
    if (write)
        what = m_session->operationRecord().breakOffState();
    else if (kind != OperationRecord::Kind::None && !m_session->operationBegun())
        what = QStringLiteral("Trwa aktualizacja firmware modułu; nic nie zostało jeszcze do niego "
                              "wysłane, więc przerwana teraz aktualizacja nie zmieni jego firmware.");
    else if (kind != OperationRecord::Kind::None)
        what = QStringLiteral("Trwa aktualizacja firmware modułu. Przerwana aktualizacja zostawi w module "
                              "niekompletny firmware i trzeba ją będzie uruchomić ponownie.");
    QString question;
    if (closing && kind != OperationRecord::Kind::Update) {
        // Where the values of the write, or of one that stopped, go when the window closes.
        const platform::KeptValuesPolicy::CloseQuestion q = m_unfinished->closingQuestion(what, resumed);
        if (lossTold)
            *lossTold = q.losesValues;
        question = q.text;
        if (question.isEmpty())
            return platform::mrYes;
    } else if (kind == OperationRecord::Kind::None) {
        return platform::mrYes;
    } else if (closing) {
        question = what + QStringLiteral("\nZamknąć okno i przerwać aktualizację?");
    } else {
        question =
            what + (write ? QStringLiteral("\nPrzerwać zapis?") : QStringLiteral("\nPrzerwać aktualizację?"));
    }
    // Return, Escape and a second close let the work go on.
    return platform::dialogs().message(question, platform::MsgKind::Confirmation,
                                       platform::mbYes | platform::mbNo, {}, platform::mbNo);
}

void TfrmGPRS1::btnProgClick()
{
    // Only a configuration read from the module in this session is written, once its reading
    // is complete.
    if (!m_session->isRunning() || m_session->workMode() != WorkMode::Configuration || !m_session->isIdle()) {
        const QString refused =
            QStringLiteral("Konfiguracja nie została odczytana z modułu: nie ma czego zapisać.");
        writeKxLog(QStringLiteral("Write"), QStringLiteral("nie rozpoczęty: ") + refused);
        platform::dialogs().message(refused, platform::MsgKind::Warning);
        return;
    }
    if (!m_writeStart->prepare())
        return;
    // The device number is asked in a box, and the link may go while it waits: no write starts on
    // a link that is gone.
    if (!m_session->isRunning() || !m_session->isIdle()) {
        m_writeStart->linkLost();
        return;
    }
    // The write goes by what was chosen at its start, whether a report is made too (its device
    // number was asked for above). The keyboard goes from "Programuj" to "Zakończ", which asks before
    // it stops anything, not on to the report's check box or a field of the form.
    if (QWidget *focus = focusWidget(); focus == btnProg || focus == cbMakeRaport)
        btnEnd->setFocus(Qt::OtherFocusReason);
    platform::setEnabled({btnProg, cbMakeRaport, btnLoadCfg, btnSaveCfg}, false);
    m_session->startWrite(m_writeStart->reportNumber(), m_unfinished->earlierPart(m_device));
}

void TfrmGPRS1::btnGetSignalClick()
{
    m_diagnostics->btnGetSignalClick();
}

void TfrmGPRS1::btnCellsClick()
{
    m_diagnostics->btnCellsClick();
}

void TfrmGPRS1::btnCheckMeterClick()
{
    m_diagnostics->btnCheckMeterClick();
}

void TfrmGPRS1::CheckMeter()
{
    m_meters->CheckMeter();
}

quint8 TfrmGPRS1::DecodeCSQ(const QByteArray &data)
{
    return m_diagnostics->DecodeCSQ(data);
}

quint8 TfrmGPRS1::DecodeBTS(const QByteArray &data)
{
    return m_diagnostics->DecodeBTS(data);
}

void TfrmGPRS1::DetectComPorts()
{
    cbCOM->resetPorts(platform::listSerialPorts());
}

void TfrmGPRS1::btnOdswiezClick()
{
    DetectComPorts();
    if (cbCOM->count() > 0)
        cbCOM->setCurrentIndex(0);
}

ReportValues &TfrmGPRS1::Params()
{
    return m_session->Params();
}

// ---------------------------------------------------------------------------------------------
// What the session reads

int TfrmGPRS1::interfaceIndex() const
{
    return rgInterface->itemIndex();
}
int TfrmGPRS1::modeIndex() const
{
    return rgMode->itemIndex();
}
QString TfrmGPRS1::serialDevice() const
{
    return cbCOM->currentText();
}
QString TfrmGPRS1::moduleAddress() const
{
    return edIP->text();
}
QString TfrmGPRS1::configPort() const
{
    return edConfigPort->text();
}
QString TfrmGPRS1::connectTimeout() const
{
    return edTimeout->text();
}
QString TfrmGPRS1::configPassword() const
{
    return edConfigPassword->text();
}
QString TfrmGPRS1::initString() const
{
    return edInitString->text();
}
QString TfrmGPRS1::phoneNumber() const
{
    return edPhoneNumber->text();
}
int TfrmGPRS1::dialingIndex() const
{
    return rgWybieranie->itemIndex();
}
bool TfrmGPRS1::setClockChecked() const
{
    return cbSetDT->isChecked();
}
QString TfrmGPRS1::text(int number) const
{
    return GetText(number);
}
void TfrmGPRS1::writeLog(const QString &tag, const QString &text)
{
    writeKxLog(tag, text);
}

// ---------------------------------------------------------------------------------------------
// What the session shows

void TfrmGPRS1::memoLine(const QString &line)
{
    Memo1->appendPlainText(line);
}

void TfrmGPRS1::clearMemo()
{
    Memo1->clear();
}

void TfrmGPRS1::showProgress(int position, int maximum, bool visible)
{
    Progr->setRange(0, qMax(1, maximum));
    Progr->setValue(qBound(0, position, qMax(1, maximum)));
    Progr->setVisible(visible);
}

void TfrmGPRS1::showStatus(const QString &text)
{
    m_status->show(text);
}

void TfrmGPRS1::showWaitStatus(const QString &text, qint64 deadline)
{
    m_status->countDown(text, deadline);
}

void TfrmGPRS1::setClockCaption(const QString &caption)
{
    cbSetDT->setText(caption);
}

void TfrmGPRS1::sessionStarting(LinkInterface linkInterface)
{
    // The values of a stopped write go aside before the session clears the form, and the
    // configuration view comes back with the module's configuration read (a firmware update has
    // none to show).
    m_unfinished->sessionStarting();
    gbCfg->hide();
    // Nothing of the previous module is known any more, nor what it did not offer.
    m_device = DeviceInfo();
    m_rules->moduleForgotten();
    m_configFile->sessionStarting();
    restoreText(180);
    showStatus(QString());
    PB->setValue(0);
    PB1->setValue(0);
    lblCSQ->setText(QStringLiteral("_"));
    platform::setEnabled({btnProg, cbMakeRaport, btnLoadCfg, btnSaveCfg}, true);
    for (const ScheduleEntryControls &e : ScheduleEntries)
        e.edTemplate->clear();
    edNumber->clear();
    pnlDiag->hide();
    const bool optical = linkInterface == LinkInterface::OptoUsb;
    memStat->setVisible(linkInterface == LinkInterface::Gprs);
    platform::setShown({btnCheckMeter, lblNumerlicznika, edMeterNo}, optical);
    enableDiagnosticButtons();
    m_meters->moduleSessionStarting();
}

void TfrmGPRS1::setSessionControlsEnabled(bool enabled)
{
    platform::setEnabled({gbCOM, rgMode, rgInterface, rgWybieranie, edIP, edInitString, edPhoneNumber,
                          edConfigPort, edConfigPassword},
                         enabled);
}

void TfrmGPRS1::sessionRunning()
{
    btnStart->hide();
    btnEnd->show();
    PB->setValue(0);
    setSessionControlsEnabled(false);
}

void TfrmGPRS1::sessionEnded()
{
    showStatus(QString());
    platform::setShown({btnEnd, gbCfg, gbDiagnostic, cbNumber, edNumber}, false);
    m_meters->moduleSessionEnded();
    btnStart->show();
    setSessionControlsEnabled(true);
    // A write that ended leaves the report's choice to the next one.
    cbMakeRaport->setEnabled(true);
    rgInterfaceClick();
    // The next module is started from here. The controls of the session went while it ran, and
    // the focus with them to whatever came next (the time-out field); it comes back here, also
    // while the session's last box is still open over the window.
    btnStart->setFocus(Qt::OtherFocusReason);
    // No echo goes out for a session that is over.
    m_diagnostics->ping().stop();
    m_unfinished->sessionEnded();
}

QString TfrmGPRS1::sessionEndNote()
{
    return m_unfinished->endNote();
}

void TfrmGPRS1::stopRequested()
{
    showStatus(QString());
    m_diagnostics->ping().stop(); // `BreakPing`
}

void TfrmGPRS1::applyDeviceInfo(const DeviceInfo &info)
{
    m_device = info;
    DeviceInfoControls c;
    c.memDevInfo = memDevInfo;
    c.gbDeviceInfo = gbDeviceInfo;
    c.cbSpeedNr1 = cbSpeedNr1;
    c.cbSpeedNr2 = cbSpeedNr2;
    c.mxFlatLabel5 = mxFlatLabel5;
    c.cbNumber = cbNumber;
    c.edNumber = edNumber;
    c.pnlPORT1 = pnlPORT1;
    c.pnlPORT2 = pnlPORT2;
    c.pnlHTTP = pnlHTTP;
    c.pnlPacket = pnlPacket;
    c.edPacketSizeNr1 = edPacketSizeNr1;
    c.edPacketTimeoutNr1 = edPacketTimeoutNr1;
    c.cbSetDT = cbSetDT;
    c.cbCLOActive = cbCLOActive;
    c.cbCLOCSDActive = cbCLOCSDActive;
    c.gbGetTime = gbGetTime;
    c.gbPulses = gbPulses;
    c.btnCheckMeter = btnCheckMeter;
    c.lblNumerlicznika = lblNumerlicznika;
    c.edMeterNo = edMeterNo;
    c.lblGetTimeInterval13 = lblGetTimeInterval13;
    c.edGetTimeInterval13 = edGetTimeInterval13;
    c.gbPulses13 = gbPulses13;
    c.gbTimeGet = gbTimeGet;
    c.rgTimeGet = rgTimeGet;
    c.gbCLIPRestart = gbCLIPRestart;
    c.rgTryb = rgTryb;
    for (size_t i = 0; i < c.rbCLO.size(); ++i)
        c.rbCLO[i] = ScheduleEntries[i].rbCLO;
    kxcfg::applyDeviceInfo(c, info);
    m_configFile->moduleDecoded(info);
    m_unfinished->layoutApplied(info);
    // The label the report prints for the module's meter interface, for this module.
    if (info.interfaceLabel.isEmpty())
        restoreText(180);
    else
        setTextInBothLanguages(180, info.interfaceLabel);
}

void TfrmGPRS1::hideConfiguration(bool alsoSerialNumber)
{
    gbCfg->hide();
    if (alsoSerialNumber) {
        cbNumber->hide();
        edNumber->hide();
    }
}

void TfrmGPRS1::showDiagnostics(bool baseStations)
{
    gbDiagnostic->show();
    memStat->clear();
    btnCells->setVisible(baseStations);
}

void TfrmGPRS1::enableDiagnosticButtons()
{
    btnGetSignal->setEnabled(true);
    btnCells->setEnabled(true);
    btnCheckMeter->setEnabled(true);
}

void TfrmGPRS1::startMeterCheck()
{
    CheckMeter();
}

void TfrmGPRS1::programmingCompleted()
{
    // The module holds what the form shows.
    m_configFile->moduleValuesShown();
    m_unfinished->completed(m_device);
    makeProgrammingReport();
}

QString TfrmGPRS1::writeInterrupted()
{
    return m_unfinished->interrupted(m_device, m_session->operationRecord().part(), m_closing);
}

void TfrmGPRS1::configurationRead()
{
    // The work goes on in the configuration read: the focus goes to its first field, unless it
    // is in the configuration view already.
    if (!gbCfg->isAncestorOf(focusWidget())) {
        if (QWidget *first = platform::firstControlTakingKeys(gbCfg))
            first->setFocus(Qt::OtherFocusReason);
    }
    // A value the module's own firmware does not take is said now, with what "Programuj" will do
    // with it, not first by a write that refuses it.
    const QString outOfRange = valuesOutOfRangeNote(
        valuesOutOfRange(m_codecs->writtenControls(), m_writeStart->ruledEdits(), *m_fieldRules), m_device,
        gbCfg);
    if (!outOfRange.isEmpty()) {
        writeKxLog(QStringLiteral("Read"), platform::logLine(outOfRange));
        platform::dialogs().notify(outOfRange, platform::MsgKind::Warning);
    }
    m_unfinished->configurationRead(m_device);
}

} // namespace kxcfg
