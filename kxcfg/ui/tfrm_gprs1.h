#pragma once

#include "platform/widgets/radio_group.h"

#include "form_state.h"
#include "kxcfg/blocks/device_info.h"
#include "kxcfg/blocks/reading_script.h"
#include "kxcfg/link/session_host.h"
#include "platform/widgets/serial_port_picker.h"
#include "schedule_entry_tab.h"

#include <QWidget>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace platform {
class Port;
class StatusCountdown;
class Timer;
} // namespace platform

namespace kxcfg {

class CheckListBox;
class ConfigSession;
class Diagnostics;
class FieldRules;
class GradientBar;
class FormBlockCodecs;
class FormConfigFile;
class FormRules;
class MeterReadouts;
class ReportValues;
class TTechHorizMeter;
class TfrmTemplates;
class UnfinishedWrite;
class WriteStart;
struct DefaultsNote;
struct TemplateChoice;

// The KX configurator's main window. It holds every control of the configurator, under the
// object names the rest of the program, the form state file and the configuration files use;
// the objects that do the work bind to these controls. It owns the module session and is its
// host: the session reads the session strip and shows its progress through this window.
class TfrmGPRS1 : public QWidget, public SessionHost
{
    Q_OBJECT
public:
    static constexpr int kClientWidth = 790;
    static constexpr int kClientHeight = 582;

    explicit TfrmGPRS1(QWidget *parent = nullptr);
    ~TfrmGPRS1() override;

    // The control of that name, compared without regard to case (the codecs compose names such
    // as "edS" + "3" + "FTPDir"); nullptr when there is none.
    QWidget *control(const QString &name) const { return findControl(this, name); }

    // --- event handlers
    // Double click on the window's own background: shows the configuration view.
    void FormDblClick();
    // The window closes: the port is closed, its errors ignored.
    void FormClose();
    // The interface rule (also run on a click of the dialling choice) and the mode rule.
    void rgInterfaceClick();
    void rgModeClick();
    // "Rozpocznij", "Zakończ", "Programuj", "Odśwież".
    void btnStartClick();
    void btnEndClick();
    void btnProgClick();
    void btnOdswiezClick();
    // Fills the port list with the serial ports present; none is chosen.
    void DetectComPorts();
    // The diagnostics view's buttons, and the start of the meter check on an open channel.
    void btnGetSignalClick();
    void btnCellsClick();
    void btnCheckMeterClick();
    void CheckMeter();
    // The module's answers about its signal quality (command 0x0A) and base stations (0x11):
    // the reply's data, command code first; both return the signal quality.
    quint8 DecodeCSQ(const QByteArray &data);
    quint8 DecodeBTS(const QByteArray &data);
    // "...": the template picker for schedule entry n (1..8).
    void btnS1TemplateClick(int n);
    // Puts a template chosen for entry n into its script and its template name.
    void applyTemplateChoice(int n, const TemplateChoice &choice);
    // Double click on a template name: the entry's script as read from the module goes to the
    // clipboard (its text up to the zero fill).
    void edS1TemplateDblClick(QObject *sender);
    // "Zapisz konfigurację", "Wczytaj konfigurację".
    void btnSaveCfgClick();
    void btnLoadCfgClick();
    // The report step after a write: the message that programming is complete and the PDF of
    // what was programmed, when `cbMakeRaport` is ticked, in the device's report folder; the
    // message names the file. A report that cannot be written is said.
    void makeProgrammingReport();

    // --- the module read and what the window does with it
    // The kind, firmware and serial number of the module in session (nothing known before its
    // block 00 has been read).
    const DeviceInfo &device() const { return m_device; }
    void setDevice(const DeviceInfo &device) { m_device = device; }
    // The module session, and its report values.
    ConfigSession &session() { return *m_session; }
    ReportValues &Params();
    // The visibility rules, the entry rules of the fields, the block codecs and the checks
    // before a write, bound to this window's controls.
    FormRules &rules() { return *m_rules; }
    FieldRules &fieldRules() { return *m_fieldRules; }
    FormBlockCodecs &codecs() { return *m_codecs; }
    WriteStart &writeStart() { return *m_writeStart; }
    // The diagnostics view with its ping check.
    Diagnostics &diagnostics() { return *m_diagnostics; }
    // The meter check and the test readout with their meter components.
    MeterReadouts &meters() { return *m_meters; }
    FormConfigFile &configFile() { return *m_configFile; }
    // The values of a write that stopped before its end, kept for writing them again.
    UnfinishedWrite &unfinishedWrite() { return *m_unfinished; }
    // The configuration of the module has been read into the form.
    void configurationRead();
    // The template picker, made with the window and kept for its whole life.
    TfrmTemplates *frmTemplates = nullptr;

    // --- session strip
    platform::RadioGroup *rgInterface = nullptr;
    platform::RadioGroup *rgMode = nullptr;
    QGroupBox *gbCOM = nullptr;
    platform::SerialPortPicker *cbCOM = nullptr;
    QPushButton *btnOdswiez = nullptr;
    platform::RadioGroup *rgWybieranie = nullptr;
    QLabel *lblIP = nullptr;
    QLineEdit *edIP = nullptr;
    QLabel *lblConfigPort = nullptr;
    QLineEdit *edConfigPort = nullptr;
    QLabel *lblConfigPassword = nullptr;
    QLineEdit *edConfigPassword = nullptr;
    QLabel *lblTimeout = nullptr;
    QLineEdit *edTimeout = nullptr;
    QLabel *lblInitString = nullptr;
    QLineEdit *edInitString = nullptr;
    QLabel *lblPhoneNumber = nullptr;
    QLineEdit *edPhoneNumber = nullptr;
    QPushButton *btnStart = nullptr;
    QPushButton *btnEnd = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QProgressBar *Progr = nullptr;
    QLabel *lblStatus = nullptr;
    QCheckBox *cbNumber = nullptr;
    QLineEdit *edNumber = nullptr;

    // --- configuration view
    QGroupBox *gbCfg = nullptr;
    platform::RadioGroup *rgTryb = nullptr;
    QTabWidget *PCTRL = nullptr;
    QPushButton *btnProg = nullptr;
    QCheckBox *cbMakeRaport = nullptr;
    QPushButton *btnLoadCfg = nullptr;
    QPushButton *btnSaveCfg = nullptr;

    // page "Konfiguracja GSM/GPRS"
    QWidget *pgPPP = nullptr;
    QGroupBox *gbSIM = nullptr;
    QLabel *lblPIN = nullptr;
    QLineEdit *edPIN = nullptr;
    QGroupBox *gbAPN = nullptr;
    QLabel *lblAPN = nullptr;
    QLineEdit *edAPN = nullptr;
    QLabel *lblUser = nullptr;
    QLineEdit *edUser = nullptr;
    QLabel *lblPass = nullptr;
    QLineEdit *edPass = nullptr;
    QGroupBox *gbCSDWindow = nullptr;
    QLabel *lblStartCSDHour = nullptr;
    QLineEdit *edStartCSDHour = nullptr;
    QLabel *lblStartCSDMinute = nullptr;
    QLineEdit *edStartCSDMinute = nullptr;
    QLabel *lblEndCSDHour = nullptr;
    QLineEdit *edEndCSDHour = nullptr;
    QLabel *lblEndCSDMinute = nullptr;
    QLineEdit *edEndCSDMinute = nullptr;
    QGroupBox *gbWatchdog = nullptr;
    QCheckBox *cbPing = nullptr;
    QLabel *lblPINGIP = nullptr;
    QLineEdit *edPINGIP = nullptr;
    QCheckBox *cbPing_rez = nullptr;
    QLabel *lblPINGIP_rez = nullptr;
    QLineEdit *edPINGIP_rez = nullptr;
    QLabel *lblPINGDelay = nullptr;
    QLineEdit *edPINGDelay = nullptr;
    QLabel *lblPINGTimeout = nullptr;
    QLineEdit *edPINGTimeout = nullptr;
    QLabel *lblPINGTrials = nullptr;
    QLineEdit *edPINGTrials = nullptr;
    QGroupBox *gbLogowanie = nullptr;
    QLabel *lblLogTime = nullptr;
    QLineEdit *edLogTime = nullptr;
    QLabel *lblLogTries = nullptr;
    QLineEdit *edLogTries = nullptr;

    // page "Funkcje związane z czasem"
    QWidget *pgTIME = nullptr;
    QGroupBox *gbGetTime = nullptr;
    QCheckBox *cbGetTime = nullptr;
    platform::RadioGroup *rgTimeServer = nullptr;
    QLabel *lblGetTimeIP = nullptr;
    QLineEdit *edGetTimeIP = nullptr;
    QLabel *lblGetTimePort = nullptr;
    QLineEdit *edGetTimePort = nullptr;
    QLabel *lblGetTimeInterval = nullptr;
    QLineEdit *edGetTimeInterval = nullptr;
    QCheckBox *cbSetDT = nullptr;
    QGroupBox *gbPulses = nullptr;
    QCheckBox *cbPulseSynch = nullptr;
    QLabel *lblPulseLength = nullptr;
    QLineEdit *edPulseLength = nullptr;
    platform::RadioGroup *rgPulseType = nullptr;
    platform::RadioGroup *rgPulseMode = nullptr;
    QLabel *lblFirstPulseHour = nullptr;
    QLineEdit *edFirstPulseHour = nullptr;
    QLabel *lblPulseRepeatInterval = nullptr;
    QComboBox *edPulseRepeatInterval = nullptr;
    platform::RadioGroup *rgTimeGet = nullptr;
    QGroupBox *gbTimeGet = nullptr;
    QLabel *lblGetTimeIP13 = nullptr;
    QLineEdit *edGetTimeIP13 = nullptr;
    QLabel *lblGetTimePort13 = nullptr;
    QLineEdit *edGetTimePort13 = nullptr;
    QLabel *lblGetTimeInterval13 = nullptr;
    QLineEdit *edGetTimeInterval13 = nullptr;
    QGroupBox *gbPulses13 = nullptr;
    QCheckBox *cbPulseSynch13 = nullptr;
    QLabel *lblFirstPulseHour13 = nullptr;
    QLineEdit *edFirstPulseHour13 = nullptr;

    // page "Konfiguracja portów": fixed rows, moved by the device kind
    QWidget *pgRPORT = nullptr;
    QLabel *lblTCPPORT = nullptr;
    QLabel *lblPredkosc = nullptr;
    QLabel *lblDataBits = nullptr;
    QFrame *pnlPORT1 = nullptr;
    QLabel *lblCLO = nullptr;
    QCheckBox *cbCLOActive = nullptr;
    QCheckBox *cbCLOCSDActive = nullptr;
    QLineEdit *edTCPPortNr1 = nullptr;
    QComboBox *cbSpeedNr1 = nullptr;
    QComboBox *cbDataBitsNr1 = nullptr;
    QFrame *pnlPORT2 = nullptr;
    QLabel *mxFlatLabel5 = nullptr;
    QCheckBox *cbRS485Active = nullptr;
    QCheckBox *cbRS485CSDActive = nullptr;
    QLineEdit *edTCPPortNr2 = nullptr;
    QComboBox *cbSpeedNr2 = nullptr;
    QComboBox *cbDataBitsNr2 = nullptr;
    QFrame *pnlHTTP = nullptr;
    QLabel *lblCFG = nullptr;
    QLineEdit *edOwnHTTPPort = nullptr;
    QFrame *pnlPacketLBL = nullptr;
    QLabel *lblMaxPacketSize = nullptr;
    QLabel *lblPacketTimeout = nullptr;
    QFrame *pnlPacket = nullptr;
    QLineEdit *edPacketSizeNr1 = nullptr;
    QLineEdit *edPacketTimeoutNr1 = nullptr;

    // page "Użytkowe"
    QWidget *pgUser = nullptr;
    QGroupBox *gbAuthorization = nullptr;
    QCheckBox *cbRemoteConfig = nullptr;
    QLabel *lblRemotePassword = nullptr;
    QLineEdit *edRemotePassword = nullptr;
    QGroupBox *gbRestart = nullptr;
    QCheckBox *cbMakeRestart = nullptr;
    QLabel *lblRestartHour = nullptr;
    QLineEdit *edRestartHour = nullptr;
    QLabel *lblRestartMinute = nullptr;
    QLineEdit *edRestartMinute = nullptr;
    QGroupBox *gbRestart2 = nullptr;
    QCheckBox *cbMakeRestart2 = nullptr;
    QLabel *lblRestartHour2 = nullptr;
    QLineEdit *edRestartHour2 = nullptr;
    QLabel *lblRestartMinute2 = nullptr;
    QLineEdit *edRestartMinute2 = nullptr;
    QGroupBox *gbDeviceInfo = nullptr;
    QPlainTextEdit *memDevInfo = nullptr;
    QGroupBox *gbCLIPRestart = nullptr;
    QCheckBox *cbAllowRestart1 = nullptr;
    QLineEdit *edRestartPhone1 = nullptr;
    QCheckBox *cbAllowRestart2 = nullptr;
    QLineEdit *edRestartPhone2 = nullptr;
    QCheckBox *cbAllowRestart3 = nullptr;
    QLineEdit *edRestartPhone3 = nullptr;
    QLabel *lblPrefix = nullptr;
    QLineEdit *edPrefix = nullptr;

    // page "Harmonogram"
    QWidget *pgScheduler = nullptr;
    QGroupBox *gbSchedulerActivity = nullptr;
    QLabel *lblSchedulerMonthDays = nullptr;
    CheckListBox *clbSchedulerMonthDays = nullptr;
    QLabel *lblSchedulerWeekDays = nullptr;
    CheckListBox *clbSchedulerWeekDays = nullptr;
    QLabel *lblSchedulerStartHour = nullptr;
    QLineEdit *edSchedulerStartHour = nullptr;
    QLabel *lblSchedulerStartMinute = nullptr;
    QLineEdit *edSchedulerStartMinute = nullptr;
    QLabel *lblSchedulerInterval = nullptr;
    QLineEdit *edSchedulerInterval = nullptr;
    QTabWidget *pcScheduler = nullptr;
    // Entry n (1..8) at index n - 1.
    std::array<ScheduleEntryControls, 8> ScheduleEntries;
    // The reading script of entry n at index n - 1.
    std::array<TKXMSScript, 8> Scripts;

    // --- diagnostics view
    QGroupBox *gbDiagnostic = nullptr;
    GradientBar *PB = nullptr;
    QLabel *lblCSQ = nullptr;
    GradientBar *PB1 = nullptr;
    QPushButton *btnGetSignal = nullptr;
    QPushButton *btnEndSignal = nullptr;
    QPushButton *btnCheckMeter = nullptr;
    QPushButton *btnCells = nullptr;
    QLabel *lblNumerlicznika = nullptr;
    QLineEdit *edMeterNo = nullptr;
    QLabel *lblPolecenie = nullptr;
    QLineEdit *edATCommand = nullptr;
    QPushButton *btnSendAT = nullptr;
    QPlainTextEdit *Memo2 = nullptr;
    QPlainTextEdit *memStat = nullptr;
    QFrame *pnlDiag = nullptr;
    // The seven base-station gauges: the serving cell, then its neighbours.
    TTechHorizMeter *BTS00 = nullptr;
    TTechHorizMeter *BTS01 = nullptr;
    TTechHorizMeter *BTS02 = nullptr;
    TTechHorizMeter *BTS03 = nullptr;
    TTechHorizMeter *BTS04 = nullptr;
    TTechHorizMeter *BTS05 = nullptr;
    TTechHorizMeter *BTS06 = nullptr;

    // --- test readout view
    QGroupBox *gbGPRSTestReadout = nullptr;
    QLabel *lblIPRemote = nullptr;
    QLineEdit *edIPRemote = nullptr;
    QLabel *lblPortRemote = nullptr;
    QLineEdit *edPortRemote = nullptr;
    QLabel *lblPassRemote = nullptr;
    QLineEdit *edPassRemote = nullptr;
    QLabel *lblRemoteProducer = nullptr;
    QComboBox *cbRemoteProducer = nullptr;
    QLabel *lblRemoteMeterNumber = nullptr;
    QLineEdit *edRemoteMeterNumber = nullptr;
    QLabel *lblReadTimeout = nullptr;
    QLineEdit *edReadTimeout = nullptr;
    QPushButton *btnReadRemote = nullptr;
    QPushButton *btnBreak = nullptr;
    QPlainTextEdit *MemoStat = nullptr;
    QPlainTextEdit *AdTerminal1 = nullptr;

    // --- non-visual parts, all timers off at start (those of the session)
    platform::Timer *CFGTimer = nullptr;
    platform::Timer *MachineTimer = nullptr;
    platform::Timer *ModemTimer = nullptr;
    platform::Timer *TCPTimeout = nullptr;
    platform::Timer *PassTimer = nullptr;
    // A port the session uses instead of its serial and TCP ports (a stand-in in tests); the
    // window takes ownership and closes it when it closes.
    platform::Port *CPort = nullptr;
    void setPort(platform::Port *port);
    // The form state, kept in kxcfg.ini beside the program.
    FormStorage FS;

    // --- SessionHost: what the session reads from the strip and shows on the window
    int interfaceIndex() const override;
    int modeIndex() const override;
    QString serialDevice() const override;
    QString moduleAddress() const override;
    QString configPort() const override;
    QString connectTimeout() const override;
    QString configPassword() const override;
    QString initString() const override;
    QString phoneNumber() const override;
    int dialingIndex() const override;
    bool setClockChecked() const override;
    QString text(int number) const override;
    void writeLog(const QString &tag, const QString &text) override;
    void memoLine(const QString &line) override;
    void clearMemo() override;
    void showProgress(int position, int maximum, bool visible) override;
    void showStatus(const QString &text) override;
    void showWaitStatus(const QString &text, qint64 deadline) override;
    void setClockCaption(const QString &caption) override;
    void sessionStarting(LinkInterface linkInterface) override;
    void sessionRunning() override;
    void sessionEnded() override;
    QString sessionEndNote() override;
    void stopRequested() override;
    void applyDeviceInfo(const DeviceInfo &info) override;
    void hideConfiguration(bool alsoSerialNumber) override;
    void showDiagnostics(bool baseStations) override;
    void enableDiagnosticButtons() override;
    void startMeterCheck() override;
    void programmingCompleted() override;
    QString writeInterrupted() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void buildSessionStrip();
    void buildConfigView();
    void buildPagePPP();
    void buildPageTIME();
    void buildPageRPORT();
    void buildPageUser();
    void buildPageScheduler();
    void buildDiagnosticView();
    void buildTestReadoutView();
    void FormCreate();
    void FormShow();
    void saveFormState();
    void setSessionControlsEnabled(bool enabled);
    // Asks before a write or a firmware update under way is broken off ("Zakończ", or closing the
    // window), and before the window closes on a write that stopped before its end; the answer
    // (mrYes when there is nothing to ask, mrNone for a question closed because its operation
    // ended, which is no agreement). Return and Escape answer what lets the work go on.
    // resumed: a close going on by itself once the operation it waited for has ended, asked only
    // where it would lose values; lossTold: the question said that closing loses values.
    int askBreakOff(bool closing, bool resumed = false, bool *lossTold = nullptr);
    // The close the technician asked for goes on once no box is open any more (the result of
    // the operation that ended while the close waited for an answer has been acknowledged).
    void closeWhenAcknowledged();
    // A configuration file was chosen in the load dialog after the session's link went: loaded
    // (or not, error saying why) into a form without a session, which is said and logged, with what
    // is said of the fields it did not give as they were saved (defaultsNote()).
    void fileChosenAfterTheLinkWent(const QString &path, bool loaded, const QString &error,
                                    const DefaultsNote &note);

    QWidget *m_strip = nullptr;
    bool m_shownOnce = false;
    // A close is being asked about or carried out: a write that stops meanwhile says where the
    // values entered are kept for the next read of the module.
    bool m_closing = false;
    // The close was asked for and never refused: it goes on once the operation's outcome has been
    // acknowledged, asking again only where it would lose values.
    bool m_closeGoesOn = false;

    DeviceInfo m_device;
    // `lblStatus` as the session and the meter check set it; it goes after them.
    std::unique_ptr<platform::StatusCountdown> m_status;
    std::unique_ptr<FieldRules> m_fieldRules;
    std::unique_ptr<FormRules> m_rules;
    std::unique_ptr<FormBlockCodecs> m_codecs;
    std::unique_ptr<WriteStart> m_writeStart;
    std::unique_ptr<Diagnostics> m_diagnostics;
    std::unique_ptr<FormConfigFile> m_configFile;
    std::unique_ptr<UnfinishedWrite> m_unfinished;
    // Last, so that it goes first: nothing of a session outlives the window's parts.
    std::unique_ptr<ConfigSession> m_session;
    // After the session: its components let go of the session's port first.
    std::unique_ptr<MeterReadouts> m_meters;
};

} // namespace kxcfg
