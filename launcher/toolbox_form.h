#pragma once

#include <QCoreApplication>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;

namespace launcher {
class CategoryPanel;
class DockArea;
class ToolHost;
} // namespace launcher

// The launcher's window: a side bar with one panel per configurator, each with its start
// button, and the area the started configurators' windows are docked into.
class TfrmToolbox : public QWidget
{
    Q_OBJECT
public:
    // toolRoot: the folder the configurators' programs are found below, the launcher's own.
    explicit TfrmToolbox(const QString &toolRoot = QCoreApplication::applicationDirPath(),
                         QWidget *parent = nullptr);
    ~TfrmToolbox() override;

    // The full path of a configurator's program, by tool number.
    QString toolPath(int toolNumber) const;
    launcher::ToolHost &tools() { return *m_tools; }

    QScrollArea *CategoryPanelGroup1;
    launcher::CategoryPanel *KXKonfigurator;
    launcher::CategoryPanel *CategoryPanel1;
    launcher::CategoryPanel *Konfiguratormodulowkx1kx3;
    QPushButton *Button1;
    QPushButton *Button3;
    QPushButton *Button2;
    // The docked windows' frames lie on pnlBack, which scrolls in scrBack.
    launcher::DockArea *scrBack;
    QWidget *pnlBack;
    // Below the side bar, while the launcher closes and waits for a configurator to close: what it
    // waits for (the side bar is disabled meanwhile).
    QLabel *closeNote;

public slots:
    void Button1Click();
    void Button3Click();
    void Button2Click();
    void StartTool(const QString &path, int toolNumber);

protected:
    // The window stands within the screen's free area whenever it is not maximised (no window
    // manager to maximise it, or un-maximised): a laptop's screen is smaller than its designed size.
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Closes the started configurators first; the window closes once they are closed, and stays
    // open when one of them stays open.
    void closeEvent(QCloseEvent *event) override;

private:
    launcher::CategoryPanel *addPanel(const QString &objectName, const QString &caption, int height,
                                      const QStringList &devices, QPushButton *&button,
                                      const QString &buttonName);
    void FormClose();
    // Brings the window, with its frame, into the screen's free area (soon, once for the events of
    // the moment).
    void fitScreenSoon();
    void fitScreen();

    QString m_toolRoot;
    launcher::ToolHost *m_tools;
    bool m_toolsClosed = false;
    bool m_fitDue = false;
};
