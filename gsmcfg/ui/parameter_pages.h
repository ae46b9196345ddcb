#pragma once

#include "gsmcfg/protocol/gsm_records.h"
#include "shell_settings.h"

#include <QHash>
#include <QTime>
#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QTimeEdit;
class DigitsEdit;
class IpAddressEdit;
class PasswordEdit;
class TSpinEdit;
namespace platform {
class RadioGroup;
}

namespace gsm {

struct FormField;

// The module's parameter area: the serial number and object name above the pages "GSM/GPRS",
// "Zabezpieczenia", "Dane" and "Log zdarzeń", and the rules that keep the controls consistent
// while the technician edits (a check box or radio button changed by the program runs its rule
// just as a click does).
class GsmParameterPages : public QWidget
{
    Q_OBJECT
public:
    static constexpr int phoneRows = 8;
    static constexpr int ipRows = 4;

    GsmParameterPages(Build build, QWidget *parent = nullptr);
    Build build() const { return m_build; }
    void applyPresets(const FormPresets &presets);
    const FormPresets &presets() const { return m_presets; }

    // The rules.
    void cbActiveNetworkControl1Click();
    void cbActiveNetworkControl2Click();
    void cbDailyRestartClick();
    void chbRESTIntervalClick();
    void rbSMSSchedulerMonthlyClick();
    void cbSMSCenterNumberActiveClick();
    void cbPhoneActive1Click(int row); // rows from 1
    void cbPhoneData1Click(int row);
    void cbPhoneRestart1Click(int row);
    void cbIPActive1Click(int row);
    void cbEnableFirewallClick();
    // Shows the sending password edit in clear for a few seconds.
    void edRemoteConfigPasswordRightButtonClick(PasswordEdit *edit);

    // The presets of the time pickers (shown for a stored time that is no time).
    static QTime schedulerTimePreset() { return presetTimeOf("dtpSchedulerTime"); }
    static QTime syncTimePreset() { return presetTimeOf("dtpSyncTime"); }
    static QTime restartTimePreset() { return presetTimeOf("dtpDailyRestart"); }

    // The control of a described field (nullptr for a control this build does not have).
    QWidget *fieldControl(const FormField &field) const;
    // The caption the description gives a field's control.
    static QString captionOf(const char *name);

    QTabWidget *pcSettings;

    QLineEdit *edSerialNumber;
    QCheckBox *cbProgrammSerial;
    QLineEdit *edObjectName;

    // GSM/GPRS
    platform::RadioGroup *rgWorkMode;
    platform::RadioGroup *rgNetworkMode;
    QCheckBox *cbAllowDataSMSToAnyNumber;
    DigitsEdit *edPIN;
    QLineEdit *edAPN;
    QLineEdit *edAPNUser;
    QLineEdit *edAPNPassword;
    QCheckBox *cbActiveNetworkControl1;
    QLineEdit *edIPNetworkControl1;
    QCheckBox *cbActiveNetworkControl2;
    QLineEdit *edIPNetworkControl2;
    TSpinEdit *seNetworkControlInterval;
    TSpinEdit *seNetworkControlTries;
    TSpinEdit *seReadTCPPort;
    TSpinEdit *seConfigTCPPort;
    TSpinEdit *sePacketSize;
    TSpinEdit *sePacketTimeout;
    QCheckBox *cbSMSCenterNumberActive;
    DigitsEdit *edSMSCenterPrefix;
    DigitsEdit *edSMSCenterNumber;
    QLabel *lblSIMNumber;

    // Zabezpieczenia
    std::array<QCheckBox *, phoneRows> cbPhoneActive{};
    std::array<DigitsEdit *, phoneRows> edPhonePrefix{};
    std::array<DigitsEdit *, phoneRows> edPhoneNumber{};
    std::array<QCheckBox *, phoneRows> cbPhoneData{};
    std::array<QCheckBox *, phoneRows> cbPhoneScheduler{};
    std::array<QCheckBox *, phoneRows> cbPhoneLatch{};
    std::array<QCheckBox *, phoneRows> cbPhoneRestart{};
    PasswordEdit *edMeterPassword;
    PasswordEdit *edSMSPIN;
    PasswordEdit *edRemoteConfigPassword;
    QCheckBox *cbEnableFirewall;
    std::array<QCheckBox *, ipRows> cbIPActive{};
    std::array<IpAddressEdit *, ipRows> edActiveIP{};
    std::array<QCheckBox *, ipRows> cbActiveIPRead{};
    std::array<QCheckBox *, ipRows> cbActiveIPConfig{};
    QCheckBox *cbDailyRestart;
    QTimeEdit *dtpDailyRestart;
    QComboBox *cbBaudSpeed = nullptr; // KX1KX3Cfg only

    // Dane
    QLineEdit *edtAddr1;
    TSpinEdit *spePort1;
    QLineEdit *edtAddr2;
    TSpinEdit *spePort2;
    QLineEdit *edtAddrNUR;
    QLineEdit *edtKey;
    QCheckBox *cbSyncAfterSave = nullptr; // KX1KX3Cfg only
    QLineEdit *edtNTPAddress;
    TSpinEdit *speNTPPort;
    QTimeEdit *dtpSyncTime;
    QComboBox *cbGMTHours = nullptr;   // KX1KX3Cfg only
    QComboBox *cbGMTMinutes = nullptr; // KX1KX3Cfg only
    TSpinEdit *speDataInterval;
    QCheckBox *chbRESTInterval;
    TSpinEdit *speRESTInterval;
    QCheckBox *cbSMSSchedulerActive;
    QRadioButton *rbSMSSchedulerMonthly;
    QRadioButton *rbSMSSchedulerDaily;
    TSpinEdit *seSchedulerDay;
    QTimeEdit *dtpSchedulerTime;

    // Log zdarzeń
    TSpinEdit *seHowManyEvents;
    QCheckBox *cbClearLog;

private:
    static QTime presetTimeOf(const char *name);
    // Makes the control of a described field with its limits and preset.
    QWidget *makeField(const FormField &field, QWidget *parent);
    QWidget *makeField(const char *name, QWidget *parent);
    template <class W> W *makeField(const char *name, QWidget *parent)
    {
        return qobject_cast<W *>(makeField(name, parent));
    }
    // A control made before.
    template <class W> W *field(const char *name) const
    {
        return qobject_cast<W *>(m_fields.value(QString::fromLatin1(name)));
    }
    // A group box of the given name whose fields (those the description places there) stand
    // one under another, each beside its caption.
    QGroupBox *fieldGroup(const char *place, const QString &title, QWidget *parent);

    QWidget *buildGsmPage();
    QWidget *buildSecurityPage();
    QWidget *buildDataPage();
    QWidget *buildLogPage();
    QGroupBox *buildPhonebook();
    QGroupBox *buildAddressBook();
    void connectRules();

    const Build m_build;
    FormPresets m_presets;
    QHash<QString, QWidget *> m_fields; // the controls of the described fields, by name
};

} // namespace gsm
