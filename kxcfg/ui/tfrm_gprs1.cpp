#include "tfrm_gprs1.h"

#include "block_codecs.h"
#include "diagnostics.h"
#include "field_rules.h"
#include "form_config_file.h"
#include "form_rules.h"
#include "kxcfg/blocks/text_table.h"
#include "kxcfg/link/config_session.h"
#include "kxcfg/link/flag_scope.h"
#include "kxcfg/link/kx_log.h"
#include "kxcfg/link/modem_dialer.h"
#include "meter_readouts.h"
#include "platform/status_countdown.h"
#include "platform/widgets/close_gate.h"
#include "platform/widgets/kept_values_policy.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/widget_lists.h"
#include "tfrm_templates.h"
#include "unfinished_write.h"
#include "write_start.h"

#include "platform/base_folder.h"
#include "platform/daily_log.h"
#include "platform/dialogs.h"
#include "platform/port.h"
#include "platform/time_source.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <utility>

namespace kxcfg {

namespace {

constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                         Qt::WindowCloseButtonHint;

} // namespace

TfrmGPRS1::TfrmGPRS1(QWidget *parent) : QWidget(parent, kWindowFlags), FS(this, QStringLiteral("TfrmGPRS1"))
{
    setObjectName(QStringLiteral("TfrmGPRS1"));
    setWindowTitle(QStringLiteral("ZO Zeduzizododo v. 01.12"));
    platform::setProgramTitle(windowTitle());
    // What every box and secondary window of the program is titled with.
    platform::setProgramShortName(QStringLiteral("KXCFG"));
    // What the parts shared with the other programs log goes to the program's daily log.
    platform::setProgramLog(writeKxLog);
    // The system's sans-serif font, at a pixel size: the layout is made for this window size
    // whatever the desktop's font settings.
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(kClientWidth, kClientHeight);
    // A close that comes while the close question is still open or on its way out is held back.
    new platform::CloseGate(this);

    // The captions are set from the text table as the controls are made, in Polish.
    setLanguage(LangPolish);
    buildSessionStrip();
    buildConfigView();
    buildDiagnosticView();
    buildTestReadoutView();

    m_status = std::make_unique<platform::StatusCountdown>([this](const QString &text) {
        lblStatus->setText(text);
        lblStatus->setVisible(!text.isEmpty());
    });
    // The module session and the parts that bind it to the controls.
    m_session = std::make_unique<ConfigSession>(*this);
    m_fieldRules = std::make_unique<FieldRules>(*this, m_device);
    m_rules = std::make_unique<FormRules>(*this, m_device, *m_fieldRules);
    m_codecs = std::make_unique<FormBlockCodecs>(*this, *m_rules, m_device, m_session->Params());
    m_writeStart = std::make_unique<WriteStart>(*this, *m_fieldRules, *m_codecs, m_device);
    m_diagnostics = std::make_unique<Diagnostics>(*this, *m_session);
    m_configFile = std::make_unique<FormConfigFile>(*this, *m_rules, *m_fieldRules);
    m_unfinished = std::make_unique<UnfinishedWrite>(*this, *m_rules, *m_configFile);
    m_meters = std::make_unique<MeterReadouts>(*this, *m_session);
    m_session->setCodecs(m_codecs.get());
    m_fieldRules->install();
    m_rules->install();
    // Every session starts from the configuration controls as they are now (the report switch
    // is the technician's and stays).
    m_codecs->rememberDefaults({cbMakeRaport});

    CFGTimer = m_session->CFGTimer;
    MachineTimer = m_session->MachineTimer;
    ModemTimer = m_session->dialer()->ModemTimer;
    TCPTimeout = m_session->TCPTimeout;
    PassTimer = m_session->PassTimer;
    CFGTimer->setInterval(100);
    CFGTimer->setObjectName(QStringLiteral("CFGTimer"));
    MachineTimer->setObjectName(QStringLiteral("MachineTimer"));
    ModemTimer->setObjectName(QStringLiteral("ModemTimer"));
    TCPTimeout->setObjectName(QStringLiteral("TCPTimeout"));
    PassTimer->setObjectName(QStringLiteral("PassTimer"));

    connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
    connect(btnEnd, &QPushButton::clicked, this, [this] { btnEndClick(); });
    connect(btnProg, &QPushButton::clicked, this, [this] { btnProgClick(); });
    connect(btnOdswiez, &QPushButton::clicked, this, [this] { btnOdswiezClick(); });
    connect(btnGetSignal, &QPushButton::clicked, this, [this] { btnGetSignalClick(); });
    connect(btnCells, &QPushButton::clicked, this, [this] { btnCellsClick(); });
    connect(btnCheckMeter, &QPushButton::clicked, this, [this] { btnCheckMeterClick(); });
    connect(btnSaveCfg, &QPushButton::clicked, this, [this] { btnSaveCfgClick(); });
    connect(btnLoadCfg, &QPushButton::clicked, this, [this] { btnLoadCfgClick(); });
    for (int n = 1; n <= 8; ++n) {
        const ScheduleEntryControls &e = ScheduleEntries[static_cast<std::size_t>(n - 1)];
        connect(e.btnTemplate, &QPushButton::clicked, this, [this, n] { btnS1TemplateClick(n); });
        e.edTemplate->installEventFilter(this);
    }

    FormCreate();
    // The template picker follows the main window.
    frmTemplates = new TfrmTemplates(this);
}

TfrmGPRS1::~TfrmGPRS1()
{
    if (!FS.hasSaved())
        saveFormState();
}

void TfrmGPRS1::FormCreate()
{
    // The serial ports present now; none is chosen.
    DetectComPorts();

    // The form state: the window state and these properties (not the two passwords; a port is
    // found again by its name, not by its place in the list).
    FS.setIniFileName(platform::besideProgram(QStringLiteral("kxcfg.ini")));
    FS.add(rgInterface);
    FS.add(edInitString);
    FS.add(edPhoneNumber);
    FS.add(rgWybieranie);
    FS.addChoiceByText(cbCOM, platform::serialPortItemDevice);
    FS.add(rgMode);
    FS.add(edIP);
    FS.add(edConfigPort);
    FS.add(cbMakeRaport);
    FS.add(edIPRemote);
    FS.add(edPortRemote);
    FS.add(edRemoteMeterNumber);
    FS.add(cbRemoteProducer);
    FS.add(edReadTimeout);
    FS.addDropped(edConfigPassword);
    FS.addDropped(edRemotePassword);

    rgModeClick();

    cbNumber->setEnabled(false);
    cbNumber->setChecked(false);
    cbNumber->setVisible(false);
}

void TfrmGPRS1::showEvent(QShowEvent *event)
{
    if (!m_shownOnce && !event->spontaneous()) {
        m_shownOnce = true;
        platform::placeOverOwner(this);
        QString error;
        if (!FS.restore(&error)) {
            writeKxLog(QStringLiteral("FormState"), QString(error).replace(u'\n', u' '));
            platform::dialogs().message(error, platform::MsgKind::Error);
        }
        FormShow();
        // A write that stopped before its end when the program last ran waits for its module.
        m_unfinished->restore();
    }
    QWidget::showEvent(event);
}

void TfrmGPRS1::FormShow()
{
    rgInterfaceClick();
    if (rgInterface->itemIndex() < 0) {
        rgInterface->setItemIndex(itemIndexOf(LinkInterface::OptoUsb));
        rgMode->setItemIndex(itemIndexOf(WorkMode::Configuration));
        rgWybieranie->setItemIndex(0);
    }
}

void TfrmGPRS1::closeEvent(QCloseEvent *event)
{
    // A write or an update under way is broken off, and a module left with part of a new
    // configuration is let go, only when the technician says so; the values of the write are kept
    // beside the program, to be offered at the next read of the module.
    const FlagScope closing(m_closing);
    // A close left unanswered while its operation ended goes on once the outcome has been
    // acknowledged: it asks again only where it would lose values, as nobody chose that.
    const bool resumed = std::exchange(m_closeGoesOn, false);
    const bool running = m_session->operation() != OperationRecord::Kind::None;
    bool lossTold = false;
    const int answer = askBreakOff(true, resumed && !running, &lossTold);
    if (answer == platform::mrNone && running && m_session->operation() == OperationRecord::Kind::None) {
        // The operation ended while the question waited: the technician asked to close and never
        // chose to stay. What it ended with is shown first (a stopped write's values are kept and
        // its box says so).
        m_closeGoesOn = true;
        closeWhenAcknowledged();
    }
    if (answer != platform::mrYes) {
        event->ignore();
        return;
    }
    // A write under way stops here: its values are kept as those of any stopped write. Whatever
    // else was under way with the module ends too, said in the daily log.
    const QString held = m_session->breakOff();
    if (!m_unfinished->keepForClosing(lossTold)) {
        if (!held.isEmpty())
            platform::dialogs().message(held, platform::MsgKind::Warning);
        event->ignore();
        return;
    }
    m_meters->windowClosing();
    saveFormState();
    FormClose();
    if (!held.isEmpty())
        platform::dialogs().message(held, platform::MsgKind::Warning);
    event->accept();
}

void TfrmGPRS1::closeWhenAcknowledged()
{
    platform::afterOpenBoxes(this, [this] { close(); });
}

void TfrmGPRS1::saveFormState()
{
    QString error;
    if (!FS.save(&error) && !error.isEmpty()) {
        writeKxLog(QStringLiteral("FormState"), QString(error).replace(u'\n', u' '));
        platform::dialogs().message(error, platform::MsgKind::Error);
    }
}

void TfrmGPRS1::FormClose()
{
    // Nothing more is sent to the module.
    m_session->link().close();
    if (CPort)
        CPort->close();
}

void TfrmGPRS1::setPort(platform::Port *port)
{
    if (port == CPort)
        return;
    if (CPort) {
        CPort->close();
        delete CPort;
    }
    CPort = port;
    if (CPort)
        CPort->setParent(this);
    m_session->link().usePort(CPort);
}

void TfrmGPRS1::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QWidget *under = childAt(event->position().toPoint());
    if (!under || under == m_strip)
        FormDblClick();
    QWidget::mouseDoubleClickEvent(event);
}

void TfrmGPRS1::FormDblClick()
{
    // Nothing of the configuration can be used during a firmware update.
    if (m_session->isRunning() && m_session->workMode() == WorkMode::FirmwareUpdate)
        return;
    gbCfg->setVisible(true);
}

void TfrmGPRS1::rgInterfaceClick()
{
    m_rules->rgInterfaceClick();
}

void TfrmGPRS1::rgModeClick()
{
    m_rules->rgModeClick();
}

} // namespace kxcfg
