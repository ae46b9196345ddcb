#pragma once

#include <array>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace kxcfg {

struct DeviceInfo;

// The controls of the main window that block 00 changes. A control left null is left out.
struct DeviceInfoControls
{
    QPlainTextEdit *memDevInfo = nullptr;
    QWidget *gbDeviceInfo = nullptr;
    QComboBox *cbSpeedNr1 = nullptr;
    QComboBox *cbSpeedNr2 = nullptr;
    QLabel *mxFlatLabel5 = nullptr; // the port-2 caption
    QWidget *cbNumber = nullptr;
    QLineEdit *edNumber = nullptr;
    QWidget *pnlPORT1 = nullptr;
    QWidget *pnlPORT2 = nullptr;
    QWidget *pnlHTTP = nullptr;
    QWidget *pnlPacket = nullptr;
    QLineEdit *edPacketSizeNr1 = nullptr;
    QLineEdit *edPacketTimeoutNr1 = nullptr;
    QAbstractButton *cbSetDT = nullptr;
    QAbstractButton *cbCLOActive = nullptr;
    QAbstractButton *cbCLOCSDActive = nullptr;
    QWidget *gbGetTime = nullptr;
    QWidget *gbPulses = nullptr;
    QWidget *btnCheckMeter = nullptr;
    QWidget *lblNumerlicznika = nullptr;
    QWidget *edMeterNo = nullptr;
    QWidget *lblGetTimeInterval13 = nullptr;
    QWidget *edGetTimeInterval13 = nullptr;
    QWidget *gbPulses13 = nullptr;
    QWidget *gbTimeGet = nullptr;
    QWidget *rgTimeGet = nullptr;
    QWidget *gbCLIPRestart = nullptr;
    QWidget *rgTryb = nullptr;           // the work modes: its radio buttons
    std::array<QWidget *, 8> rbCLO = {}; // rbS1CLO .. rbS8CLO
};

// Shows what block 00 said on the main window: the text in `memDevInfo` (and `gbDeviceInfo`
// shown), the port speed lists, the port-2 caption, the serial-number edit, the layout of the
// port and time pages by device kind, and the work modes a module offers. Rows are moved only
// where their parent has no layout.
void applyDeviceInfo(const DeviceInfoControls &controls, const DeviceInfo &info);

} // namespace kxcfg
