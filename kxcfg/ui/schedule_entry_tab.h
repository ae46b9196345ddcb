#pragma once

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace kxcfg {

// The controls of one schedule entry, on its own tab. Their object names carry the entry's
// number n: cbS<n>Active, edS<n>NrLicznika, rbS<n>485, rbS<n>CLO, edS<n>Template,
// btnS<n>Template, edS<n>FileName, cbS<n>AddDT, cbS<n>Compress, gbFTPS<n>, edS<n>FTPAddress,
// edS<n>FTPPort, edS<n>FTPDir, edS<n>FTPUser, edS<n>FTPPass; the tab itself is tsS<n>.
struct ScheduleEntryControls
{
    QWidget *tsS = nullptr;
    QCheckBox *cbActive = nullptr;
    QLabel *lblNrLicznika = nullptr;
    QLineEdit *edNrLicznika = nullptr;
    QLabel *lblInterface = nullptr;
    QRadioButton *rb485 = nullptr;
    QRadioButton *rbCLO = nullptr;
    QLabel *lblTemplate = nullptr;
    QLineEdit *edTemplate = nullptr;
    QPushButton *btnTemplate = nullptr;
    QLabel *lblFileName = nullptr;
    QLineEdit *edFileName = nullptr;
    QCheckBox *cbAddDT = nullptr;
    QCheckBox *cbCompress = nullptr;
    QGroupBox *gbFTP = nullptr;
    QLabel *lblFTPAddress = nullptr;
    QLineEdit *edFTPAddress = nullptr;
    QLabel *lblFTPPort = nullptr;
    QLineEdit *edFTPPort = nullptr;
    QLabel *lblFTPDir = nullptr;
    QLineEdit *edFTPDir = nullptr;
    QLabel *lblFTPUser = nullptr;
    QLineEdit *edFTPUser = nullptr;
    QLabel *lblFTPPass = nullptr;
    QLineEdit *edFTPPass = nullptr;
};

// Builds the tab of entry n (1..8), with captions from the text table.
ScheduleEntryControls buildScheduleEntryTab(int n, QWidget *parent);

} // namespace kxcfg
