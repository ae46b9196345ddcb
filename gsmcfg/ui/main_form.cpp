#include "main_form.h"

#include "edits.h"
#include "firmware_dialog.h"
#include "gsmcfg/protocol/config_file.h"
#include "gsmcfg/protocol/gsm_log.h"
#include "log_viewer.h"
#include "parameter_pages.h"
#include "platform/dialogs.h"
#include "platform/ini_file.h"
#include "platform/message_text.h"
#include "platform/widgets/close_gate.h"
#include "platform/widgets/qt_dialogs.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/serial_port_picker.h"
#include "platform/widgets/widget_lists.h"
#include "port_list.h"
#include "spin_edit.h"
#include "unfinished_write.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace gsm {

namespace {

template <class W> W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

QString GsmMainForm::captionOf(Build build)
{
    return configuratorName(build);
}

GsmMainForm::GsmMainForm(Build build, QWidget *parent)
    : QMainWindow(parent), m_build(build), m_exchange(new GsmExchange(build, this))
{
    setObjectName(build == Build::XJ ? QStringLiteral("TfrmQV1JQ3GSM") : QStringLiteral("TfrmKX1KX3"));
    setWindowTitle(captionOf(build));
    // A close that comes while the close question is still open or on its way out is held back.
    new platform::CloseGate(this);
    m_exchange->setTitle(captionOf(build));
    buildFrame();

    GsmExchange &x = *m_exchange;
    connect(&x, &GsmExchange::statusChanged, stbStatusText, &QLabel::setText);
    connect(&x, &GsmExchange::infoCleared, memInfo, &QPlainTextEdit::clear);
    connect(&x, &GsmExchange::infoAdded, memInfo, &QPlainTextEdit::appendPlainText);
    connect(&x, &GsmExchange::progressChanged, this, [this](int position, int maximum) {
        PB->setMaximum(std::max(1, maximum));
        PB->setValue(position);
    });
    // One operation at a time: what would start another waits until this one has ended.
    connect(&x, &GsmExchange::busyChanged, this, &GsmMainForm::exchangeBusyChanged);
    m_mapping = std::make_unique<GsmFormMapping>(build, *m_pages);
    m_mapping->setTitle(captionOf(build));
    connect(edLoginPassword, &PasswordEdit::rightButtonClick, this,
            [this]() { m_pages->edRemoteConfigPasswordRightButtonClick(edLoginPassword); });
    x.formToConfig = [this]() { return FormToConfig(); };
    x.configToForm = [this](QString *error) { return ConfigToForm(error); };
    m_unfinished = std::make_unique<UnfinishedWrite>(build, x, *m_mapping);
    x.keepStoppedWrite = [this](const GsmExchange::StoppedWrite &stop) {
        return m_unfinished->stopped(stop);
    };
    x.writeCompleted = [this]() { m_unfinished->completed(); };
    x.earlierWrite = [this]() { return m_unfinished->earlierPart(); };
    connect(&x, &GsmExchange::readCompleted, this, [this]() { m_unfinished->readCompleted(); });

    // The event-log viewer and the firmware-version dialog live as long as the window.
    frmLogViewer = new TfrmLogViewer(captionOf(build), this);
    connect(&x, &GsmExchange::logCleared, frmLogViewer, &TfrmLogViewer::clearRows);
    connect(&x, &GsmExchange::logEntriesAdded, frmLogViewer, &TfrmLogViewer::addEntries);
    frmFW = new TfrmFW(
        build, [this](int fw) { m_exchange->setFwVersion(fw); }, this);

    readSettings();
    stbStatusText->setText(QStringLiteral("Port zamknięty."));
}

GsmMainForm::~GsmMainForm() = default;

// ---------------------------------------------------------------------------------------------
// The frame

void GsmMainForm::buildFrame()
{
    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);

    grpParameters = named(new QGroupBox(QStringLiteral("Parametry modułu"), central), "grpParameters");
    auto *params = new QVBoxLayout(grpParameters);
    m_pages = new GsmParameterPages(m_build, grpParameters);
    params->addWidget(m_pages);
    row->addWidget(grpParameters, 1);

    auto *side = new QVBoxLayout;
    side->addWidget(buildConnectionGroup());
    side->addWidget(buildCommandButtons());
    memInfo = named(new QPlainTextEdit(central), "memInfo");
    memInfo->setReadOnly(true);
    memInfo->setMinimumHeight(90);
    side->addWidget(memInfo, 1);
    row->addLayout(side);
    setCentralWidget(central);

    stbStatus = named(new QStatusBar(this), "stbStatus");
    stbStatusText = named(new QLabel(stbStatus), "stbStatusText");
    stbStatus->addWidget(stbStatusText, 1);
    PB = named(new QProgressBar(stbStatus), "PB");
    PB->setRange(0, 16);
    PB->setValue(0);
    PB->setMinimumWidth(220);
    stbStatus->addPermanentWidget(PB);
    setStatusBar(stbStatus);
}

QWidget *GsmMainForm::buildConnectionGroup()
{
    auto *box = named(new QGroupBox(QStringLiteral("Połączenie:")), "grpConnection");
    auto *g = new QGridLayout(box);
    rbUSB = named(new QRadioButton(QStringLiteral("USB"), box), "rbUSB");
    rbUSB->setChecked(true);
    cbCOMPort =
        named(new platform::SerialPortPicker(box, platform::SerialPortPicker::Descriptions::BesideInList),
              "cbCOMPort");
    chbDetectCOMs = named(new QCheckBox(QStringLiteral("Wykrywanie portów"), box), "chbDetectCOMs");
    chbDetectCOMs->setChecked(true);
    rbGPRS = named(new QRadioButton(QStringLiteral("GPRS"), box), "rbGPRS");
    edModuleIP = named(new IpAddressEdit(box), "edModuleIP");
    seModuleTCPPort = named(new TSpinEdit(1, 65535, 10080, box), "seModuleTCPPort");
    edLoginPassword = named(new PasswordEdit(20, box), "edLoginPassword");

    g->addWidget(rbUSB, 0, 0);
    g->addWidget(cbCOMPort, 0, 1);
    g->addWidget(chbDetectCOMs, 1, 1);
    g->addWidget(rbGPRS, 2, 0);
    g->addWidget(new QLabel(QStringLiteral("Adres IP:"), box), 3, 0);
    g->addWidget(edModuleIP, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("Port TCP:"), box), 4, 0);
    g->addWidget(seModuleTCPPort, 4, 1);
    auto *pwLabel = new QLabel(QStringLiteral("Hasło konfiguracji zdalnej:"), box);
    g->addWidget(pwLabel, 5, 0, 1, 2);
    g->addWidget(edLoginPassword, 6, 0, 1, 2);
    g->setColumnStretch(1, 1);
    // Tab reaches the connection chosen, not "USB" whatever it is.
    platform::keepTabStopOnChecked({rbUSB, rbGPRS});

    connect(rbUSB, &QRadioButton::toggled, this, [this]() { rbUSBClick(); });
    connect(cbCOMPort, &QComboBox::currentIndexChanged, this, [this]() { cbCOMPortChange(); });
    connect(cbCOMPort, &QComboBox::editTextChanged, this, [this]() { enableCommandButtons(); });
    connect(cbCOMPort, &platform::SerialPortPicker::popupAboutToShow, this,
            [this]() { cbCOMPortDropDown(); });
    connect(chbDetectCOMs, &QCheckBox::clicked, this, [this]() { chbDetectCOMsClick(); });
    return box;
}

QWidget *GsmMainForm::buildCommandButtons()
{
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    const auto button = [&](QPushButton *&b, const char *name, const QString &caption, const QString &hint) {
        b = named(new QPushButton(caption, box), name);
        b->setToolTip(hint);
        v->addWidget(b);
    };
    button(btnReadDevice, "btnReadDevice", QStringLiteral("Odczyt konf. z urządzenia"),
           QStringLiteral("Odczyt konfiguracji z urządzenia"));
    button(btnWriteDevice, "btnWriteDevice", QStringLiteral("Zapis konf. do urządzenia"),
           QStringLiteral("Zapis konfiguracji do urządzenia"));
    button(btnFactorySettings, "btnFactorySettings", QStringLiteral("Ustawienia domyślne"),
           QStringLiteral("Przywrócenie ustawień domyślnych urządzenia"));
    button(btnReadLog, "btnReadLog", QStringLiteral("Odczyt loga zdarzeń"),
           QStringLiteral("Odczyt loga zdarzeń z urządzenia"));
    button(btnLogViewer, "btnLogViewer", QStringLiteral("Przegląd loga zdarzeń"),
           QStringLiteral("Przegląd loga zdarzeń"));
    button(btnLoadFile, "btnLoadFile", QStringLiteral("Odczyt konf. z pliku"),
           QStringLiteral("Odczyt konfiguracji z pliku"));
    button(btnSaveFile, "btnSaveFile", QStringLiteral("Zapis konf. do pliku"),
           QStringLiteral("Zapis konfiguracji do pliku"));
    platform::setEnabled({btnReadDevice, btnWriteDevice, btnFactorySettings, btnReadLog}, false);
    connect(btnReadDevice, &QPushButton::clicked, this, [this]() { btnReadDeviceClick(); });
    connect(btnWriteDevice, &QPushButton::clicked, this, [this]() { btnWriteDeviceClick(); });
    connect(btnFactorySettings, &QPushButton::clicked, this, [this]() { btnFactorySettingsClick(); });
    connect(btnReadLog, &QPushButton::clicked, this, [this]() { btnReadLogClick(); });
    connect(btnLogViewer, &QPushButton::clicked, this, [this]() { btnLogViewerClick(); });
    connect(btnLoadFile, &QPushButton::clicked, this, [this]() { btnLoadFileClick(); });
    connect(btnSaveFile, &QPushButton::clicked, this, [this]() { btnSaveFileClick(); });
    return box;
}

// ---------------------------------------------------------------------------------------------
// Settings and the port list

void GsmMainForm::readSettings()
{
    const platform::IniFile ini(ShellSettings::iniPath());
    if (ini.loadFailed()) {
        const QString text = QStringLiteral("Nie można odczytać pliku %1\nUstawienia nie zostaną zapisane.")
                                 .arg(platform::fileMessageText(ini.loadError(), ShellSettings::iniPath()));
        writeGsmLog(m_build, QStringLiteral("Ustawienia"), logLine(text));
        platform::dialogs().notify(text, platform::MsgKind::Warning, windowTitle());
    }
    const bool have = m_settings.read(ini);
    m_exchange->trace().setEnabled(m_settings.withDebug);
    m_pages->applyPresets(m_settings.presets);
    if (have) {
        const QSignalBlocker block(chbDetectCOMs);
        chbDetectCOMs->setChecked(m_settings.detectCOM);
    }
    DetectCOMPorts();
    if (!have)
        return;
    if (!m_settings.comPort.isEmpty())
        cbCOMPort->choose(m_settings.comPort);
    rbUSB->setChecked(m_settings.usb);
    rbGPRS->setChecked(m_settings.gprs);
    edModuleIP->setText(m_settings.ip);
    seModuleTCPPort->setValue(m_settings.tcpPort);
}

bool GsmMainForm::writeSettings()
{
    m_settings.comPort = GetSelectedCOM();
    m_settings.usb = rbUSB->isChecked();
    m_settings.gprs = rbGPRS->isChecked();
    m_settings.ip = edModuleIP->text();
    m_settings.tcpPort = seModuleTCPPort->value();
    m_settings.detectCOM = chbDetectCOMs->isChecked();
    platform::IniFile ini(ShellSettings::iniPath());
    m_settings.write(ini);
    // A file that could not be read is left as it is (the user was told at the start).
    if (ini.loadFailed())
        return false;
    QString why;
    if (ini.save(&why))
        return true;
    const QString text = QStringLiteral("Ustawienia połączenia nie zostały zapisane.\n%1")
                             .arg(platform::fileMessageText(why, ShellSettings::iniPath()));
    writeGsmLog(m_build, QStringLiteral("Ustawienia"), logLine(text));
    platform::dialogs().message(text, platform::MsgKind::Error, platform::mbOK, captionOf(m_build));
    return false;
}

void GsmMainForm::DetectCOMPorts()
{
    const bool detect = chbDetectCOMs->isChecked();
    if (cbCOMPort->setPorts(portItems(detect)) && detect)
        enableCommandButtons();
}

QString GsmMainForm::GetSelectedCOM() const
{
    return cbCOMPort->selectedDevice();
}

void GsmMainForm::enableCommandButtons()
{
    const bool busy = m_exchange->isBusy();
    const bool on = !busy && (!GetSelectedCOM().isEmpty() || rbGPRS->isChecked());
    platform::setEnabled({btnReadDevice, btnWriteDevice, btnFactorySettings, btnReadLog}, on);
    // A file loaded or saved meanwhile would change the records the operation reads or sends.
    platform::setEnabled({btnLoadFile, btnSaveFile}, !busy);
    if (frmLogViewer)
        frmLogViewer->btnLoadLog->setEnabled(!busy);
}

void GsmMainForm::exchangeBusyChanged(bool busy)
{
    if (busy) {
        // The button that started the operation is disabled with the others, and the focus
        // moves on from it to the first button still enabled ("Przegląd loga zdarzeń").
        m_focusAtStart = focusWidget();
        enableCommandButtons();
        m_focusMovedTo = focusWidget();
        return;
    }
    enableCommandButtons();
    // The work goes on where it started: the focus goes back to that button, unless the
    // technician has put it elsewhere meanwhile. The window that is not active (a box is open
    // over it) gives the focus to it when it is active again.
    QWidget *const back = std::exchange(m_focusAtStart, nullptr);
    const QWidget *const movedTo = std::exchange(m_focusMovedTo, nullptr);
    if (back && back != movedTo && focusWidget() == movedTo && back->isEnabled() && back->isVisible())
        back->setFocus(Qt::OtherFocusReason);
}

void GsmMainForm::cbCOMPortChange()
{
    DetectCOMPorts();
    enableCommandButtons();
}

void GsmMainForm::cbCOMPortDropDown()
{
    cbCOMPortChange();
}

void GsmMainForm::chbDetectCOMsClick()
{
    DetectCOMPorts();
}

void GsmMainForm::rbUSBClick()
{
    const bool usb = rbUSB->isChecked();
    platform::setEnabled({cbCOMPort, chbDetectCOMs}, usb);
    platform::setEnabled({edModuleIP, seModuleTCPPort, edLoginPassword}, rbGPRS->isChecked());
    enableCommandButtons();
}

// ---------------------------------------------------------------------------------------------
// Window events

void GsmMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        // Room for every page at its natural size where the screen allows it, whole on the screen.
        resize(sizeHint().expandedTo(size()).expandedTo(minimumSizeHint()));
        platform::placeOverOwner(this);
        FormShow();
        // The window opens on the first control that takes keys, not on the serial number, which is
        // only shown: what the technician types first goes somewhere.
        if (QWidget *first = platform::firstControlTakingKeys(this))
            first->setFocus(Qt::OtherFocusReason);
    }
}

void GsmMainForm::FormShow()
{
    GsmParameterPages &p = *m_pages;
    p.cbActiveNetworkControl1Click();
    for (int row = 1; row <= GsmParameterPages::phoneRows; ++row)
        p.cbPhoneActive1Click(row);
    p.cbEnableFirewallClick();
    rbUSBClick();
    p.cbSMSCenterNumberActiveClick();
    p.rbSMSSchedulerMonthlyClick();
    p.chbRESTIntervalClick();
    p.cbDailyRestartClick();
}

void GsmMainForm::closeEvent(QCloseEvent *event)
{
    using namespace platform;
    // A close asked for again once the outcome of the write it waited for has been acknowledged:
    // that outcome said what the module holds and where the values are kept, and the close asks
    // again only where it would lose values, as nobody chose that.
    const bool resumed = std::exchange(m_closeResumed, false);
    // Asked while a write runs, or while one that stopped part-way is pending. Each question breaks
    // work off, so staying is what Return, Escape or a second close answer.
    const KeptValuesPolicy::CloseQuestion question = m_unfinished->closeQuestion(resumed);
    if (!question.text.isEmpty()) {
        const int answer =
            dialogs().message(question.text, MsgKind::Warning, mbYes | mbNo, captionOf(m_build), mbNo);
        if (answer != mrYes) {
            event->ignore();
            // Left unanswered while the operation ended (the question closed itself): only its
            // outcome shows, and once it has been acknowledged the close goes on.
            if (answer == mrNone)
                platform::afterOpenBoxes(this, [this] {
                    m_closeResumed = true;
                    close();
                });
            return;
        }
    }
    // What the module now holds, or the outcome of an exchange that has just ended, is told
    // before the window goes; a write broken off keeps its values beside the program.
    const GsmExchange::Outcome told = m_exchange->abort();
    if (!told.text.isEmpty())
        dialogs().message(told.text, told.kind, mbOK, captionOf(m_build));
    // The values of a write that stopped part-way outlive the window; values the question said
    // are lost are not asked about again.
    if (!m_unfinished->keepOnClose(question.losesValues)) {
        event->ignore();
        return;
    }
    writeSettings();
    QMainWindow::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Commands

bool GsmMainForm::connectionForCommand(GsmConnection *c) const
{
    // One operation at a time.
    if (m_exchange->isBusy()) {
        const QString text =
            QStringLiteral("Trwa inna operacja z modułem. Nowe polecenie można wydać dopiero "
                           "po jej zakończeniu.");
        writeGsmLog(m_build, QStringLiteral("Polecenie"), QStringLiteral("odrzucono: ") + text);
        platform::dialogs().message(text, platform::MsgKind::Warning, platform::mbOK, captionOf(m_build));
        return false;
    }
    c->gprs = rbGPRS->isChecked();
    c->tcpPort = static_cast<quint16>(seModuleTCPPort->value());
    c->loginPassword = edLoginPassword->text();
    if (!c->gprs) {
        // Over GPRS no serial port is needed.
        c->device = GetSelectedCOM();
        return !c->device.isEmpty();
    }
    std::array<quint8, 4> octets{};
    const QString typed = edModuleIP->text().trimmed();
    const QString field = QStringLiteral("Pole \u201eAdres IP:\u201d w grupie \u201ePołączenie:\u201d");
    QString refusal;
    if (!IpAddressEdit::parse(typed, &octets))
        refusal =
            QStringLiteral("%1 zawiera \u201e%2\u201d, a to nie jest adres IP.\n"
                           "Adres IP to cztery liczby od 0 do 255 oddzielone kropkami, np. 10.20.30.40.")
                .arg(field, typed);
    else if (octets == std::array<quint8, 4>{})
        refusal = QStringLiteral("%1 zawiera 0.0.0.0, a to nie jest adres modułu.\nWpisz adres IP modułu.")
                      .arg(field);
    if (!refusal.isEmpty()) {
        writeGsmLog(m_build, QStringLiteral("Polecenie"), QStringLiteral("odrzucono: ") + logLine(refusal));
        platform::dialogs().message(refusal, platform::MsgKind::Error, platform::mbOK, captionOf(m_build));
        return false;
    }
    c->host = QStringLiteral("%1.%2.%3.%4").arg(octets[0]).arg(octets[1]).arg(octets[2]).arg(octets[3]);
    return true;
}

bool GsmMainForm::confirm(const QString &question, platform::MsgButtons defaultButton)
{
    return platform::dialogs().message(question, platform::MsgKind::Confirmation,
                                       platform::mbYes | platform::mbNo, captionOf(m_build),
                                       defaultButton) == platform::mrYes;
}

void GsmMainForm::btnReadDeviceClick()
{
    GsmConnection c;
    if (!connectionForCommand(&c))
        return;
    // The read replaces the form: values of a stopped write that it holds are taken first.
    m_unfinished->readStarting();
    m_exchange->readDevice(c);
}

void GsmMainForm::btnWriteDeviceClick()
{
    // Where to write is settled before the question.
    GsmConnection c;
    if (connectionForCommand(&c) &&
        confirm(QStringLiteral("Czy na pewno zapisać konfigurację do urządzenia?")))
        m_exchange->writeDevice(c);
}

void GsmMainForm::btnFactorySettingsClick()
{
    GsmConnection c;
    // It replaces the module's configuration: a reflex key leaves it as it is.
    if (connectionForCommand(&c) &&
        confirm(QStringLiteral("Czy na pewno przywrócić ustawienia domyślne?"), platform::mbNo))
        m_exchange->factorySettings(c);
}

void GsmMainForm::btnReadLogClick()
{
    GsmConnection c;
    if (connectionForCommand(&c))
        m_exchange->readLog(c, m_pages->seHowManyEvents->value());
}

void GsmMainForm::btnLogViewerClick()
{
    platform::showOverOwner(frmLogViewer);
}

// ---------------------------------------------------------------------------------------------
// Configuration files

void GsmMainForm::btnSaveFileClick()
{
    GsmExchange &x = *m_exchange;
    // The file gets the record layout of the module's firmware.
    if (m_build == Build::XJ)
        platform::execInTurn(*frmFW);
    const int fw = x.fwVersion();
    // The steps are not for a module: a write running meanwhile keeps its own list.
    QList<TMachineState> steps;
    if (!m_mapping->FormToConfig(x.records(), fw, steps))
        return;
    // A save of a stopped write's values is seen by what keeps them.
    m_unfinished->formSaved(saveConfigFileAs(x.records(), m_build, fw, captionOf(m_build)).path);
}

void GsmMainForm::btnLoadFileClick()
{
    GsmExchange &x = *m_exchange;
    const QString path = platform::dialogs().openFileName(QStringLiteral("Wczytaj konfigurację z pliku"),
                                                          configFolder(), configFileFilter(m_build));
    if (path.isEmpty())
        return;
    const std::optional<LoadedConfigFile> loaded =
        readConfigFile(path, m_build, x.records(), captionOf(m_build));
    if (!loaded)
        return;
    // Nothing changes unless the whole file can be shown as it is: a value outside its
    // control's range would be shown changed and later written changed.
    const QStringList notKept = m_mapping->fieldsNotKept(loaded->records, loaded->fwVersion);
    if (!notKept.isEmpty()) {
        const QString text = QStringLiteral("Nie można wczytać pliku z konfiguracją!\n"
                                            "%1: plik zawiera wartości, których nie można pokazać:\n%2")
                                 .arg(platform::quotedPath(path), notKept.join(u'\n'));
        writeGsmLog(m_build, QStringLiteral("Odczyt konf. z pliku"), logLine(text));
        platform::dialogs().message(text, platform::MsgKind::Error, platform::mbOK, captionOf(m_build));
        return;
    }
    // The values of a stopped write the form holds are taken before the file replaces them.
    m_unfinished->readStarting();
    x.records() = loaded->records;
    x.setFwVersion(loaded->fwVersion);
    // The form now holds the file's configuration, for whichever module it is written to.
    x.forgetFormModule();
    // Shown whole, the file's line names it; a value the form cannot show said its own.
    if (ConfigToForm(nullptr))
        writeGsmLog(m_build, QStringLiteral("Odczyt konf. z pliku"), platform::configLoadedLine(path));
    m_unfinished->formReplaced();
}

// ---------------------------------------------------------------------------------------------
// Records and form

bool GsmMainForm::FormToConfig()
{
    GsmExchange &x = *m_exchange;
    return m_mapping->FormToConfig(x.records(), x.fwVersion(), x.pendingWrites());
}

bool GsmMainForm::ConfigToForm(QString *error)
{
    const GsmExchange &x = *m_exchange;
    return m_mapping->ConfigToForm(x.records(), x.fwVersion(), error);
}

} // namespace gsm
