#pragma once

#include "form_mapping.h"
#include "gsmcfg/protocol/gsm_exchange.h"
#include "shell_settings.h"

#include "platform/dialogs.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class PasswordEdit;
class IpAddressEdit;
class TSpinEdit;
class TfrmFW;
class TfrmLogViewer;
namespace platform {
class SerialPortPicker;
}

namespace gsm {

class GsmParameterPages;
class UnfinishedWrite;

// The main window of the GSM configurators: the connection group, the command buttons, the
// info memo, the progress bar and the status bar around the module's parameter pages. It owns
// the exchange with the module and binds it to the controls; the settings file remembers the
// connection between runs.
class GsmMainForm : public QMainWindow
{
    Q_OBJECT
public:
    GsmMainForm(Build build, QWidget *parent = nullptr);
    ~GsmMainForm() override;

    Build build() const { return m_build; }
    GsmExchange &exchange() { return *m_exchange; }
    static QString captionOf(Build build);
    // The values of a write that stopped part-way, kept until written or declined.
    UnfinishedWrite &unfinishedWrite() { return *m_unfinished; }

    // The chosen or typed serial device, empty when there is none.
    QString GetSelectedCOM() const;
    void DetectCOMPorts();
    // Reads the settings file beside the program (done when the window is created).
    void readSettings();
    // Writes the settings file; false, after saying why, when it cannot be written.
    bool writeSettings();
    bool withDebug() const { return m_settings.withDebug; }
    GsmParameterPages &pages() { return *m_pages; }
    TfrmLogViewer &logViewer() { return *frmLogViewer; }
    TfrmFW &firmwareDialog() { return *frmFW; }

    // Command handlers (the buttons).
    void btnReadDeviceClick();
    void btnWriteDeviceClick();
    void btnFactorySettingsClick();
    void btnReadLogClick();
    void btnLogViewerClick();
    // Configuration files.
    void btnSaveFileClick();
    void btnLoadFileClick();

    // Fills the records from the form and queues the write steps; false when the form fails
    // its checks (after saying why).
    bool FormToConfig();
    // Shows the records; false, with the reason, when they cannot be shown.
    bool ConfigToForm(QString *error);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Applies the enable rules once, when the window is first shown.
    void FormShow();
    QGroupBox *grpParameters = nullptr;

    // The controls the exchange uses.
    QRadioButton *rbUSB = nullptr;
    QRadioButton *rbGPRS = nullptr;
    platform::SerialPortPicker *cbCOMPort = nullptr;
    QCheckBox *chbDetectCOMs = nullptr;
    IpAddressEdit *edModuleIP = nullptr;
    TSpinEdit *seModuleTCPPort = nullptr;
    PasswordEdit *edLoginPassword = nullptr;
    QPushButton *btnReadDevice = nullptr;
    QPushButton *btnWriteDevice = nullptr;
    QPushButton *btnFactorySettings = nullptr;
    QPushButton *btnReadLog = nullptr;
    QPushButton *btnLogViewer = nullptr;
    QPushButton *btnLoadFile = nullptr;
    QPushButton *btnSaveFile = nullptr;
    QPlainTextEdit *memInfo = nullptr;
    QProgressBar *PB = nullptr;
    QStatusBar *stbStatus = nullptr;
    QLabel *stbStatusText = nullptr;

    void rbUSBClick();
    void cbCOMPortChange();
    void cbCOMPortDropDown();
    void chbDetectCOMsClick();
    void enableCommandButtons();

private:
    void buildFrame();
    QWidget *buildConnectionGroup();
    QWidget *buildCommandButtons();
    // The command buttons follow the exchange, and the focus the buttons gave up comes back.
    void exchangeBusyChanged(bool busy);
    bool connectionForCommand(GsmConnection *connection) const;
    bool confirm(const QString &question, platform::MsgButtons defaultButton = 0);

    const Build m_build;
    GsmExchange *m_exchange;
    GsmParameterPages *m_pages = nullptr;
    TfrmLogViewer *frmLogViewer = nullptr;
    TfrmFW *frmFW = nullptr;
    std::unique_ptr<GsmFormMapping> m_mapping;
    std::unique_ptr<UnfinishedWrite> m_unfinished;
    ShellSettings m_settings;
    bool m_shown = false;
    bool m_closeResumed = false; // the close goes on after the outcome it waited for
    // While an operation runs: the window's focus when it started (the button that started it),
    // and where the focus went when that button was disabled.
    QPointer<QWidget> m_focusAtStart;
    QPointer<QWidget> m_focusMovedTo;
};

class TfrmQV1JQ3GSM : public GsmMainForm
{
    Q_OBJECT
public:
    explicit TfrmQV1JQ3GSM(QWidget *parent = nullptr) : GsmMainForm(Build::XJ, parent) {}
};

class TfrmKX1KX3 : public GsmMainForm
{
    Q_OBJECT
public:
    explicit TfrmKX1KX3(QWidget *parent = nullptr) : GsmMainForm(Build::KX, parent) {}
};

} // namespace gsm
