#include "toolbox_form.h"

#include "launcher/category_panel.h"
#include "launcher/dock_area.h"
#include "launcher/tool_host.h"

#include "platform/dialogs.h"

#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using launcher::CategoryPanel;
using launcher::ToolHost;

TfrmToolbox::TfrmToolbox(const QString &toolRoot, QWidget *parent) : QWidget(parent), m_toolRoot(toolRoot)
{
    setObjectName(QStringLiteral("frmToolbox"));
    setWindowTitle(QStringLiteral("PRVB v. 01.00"));
    platform::setProgramTitle(windowTitle());
    // Tahoma where it is installed, else a face of about its width.
    QFont tahoma = font();
    tahoma.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                        QStringLiteral("Nimbus Sans")});
    tahoma.setPixelSize(11);
    setFont(tahoma);
    // The designed size, as far as the screen has room for it.
    QSize designed(1518, 737);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        designed = designed.boundedTo(screen->availableGeometry().size());
    resize(designed);

    CategoryPanelGroup1 = new QScrollArea(this);
    CategoryPanelGroup1->setObjectName(QStringLiteral("CategoryPanelGroup1"));
    CategoryPanelGroup1->setFixedWidth(241);
    CategoryPanelGroup1->setFrameShape(QFrame::NoFrame);
    CategoryPanelGroup1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CategoryPanelGroup1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    CategoryPanelGroup1->setWidgetResizable(true);
    // Scrolled by its bar: not a stop of Tab, where nothing would show the focus.
    CategoryPanelGroup1->setFocusPolicy(Qt::NoFocus);
    auto *panels = new QWidget;
    panels->setObjectName(QStringLiteral("panels"));
    QPalette silver = panels->palette();
    silver.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    panels->setPalette(silver);
    panels->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(panels);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    CategoryPanelGroup1->setWidget(panels);

    // Each panel bears its configurator's name.
    KXKonfigurator =
        addPanel(QStringLiteral("KXKonfigurator"), launcher::toolName(1), 141,
                 {QStringLiteral("ROr-u, KXm-sa v. 01.xx, 02.xx, 03.xx, 04.xx"),
                  QStringLiteral("KX-1, KX-3 v. 10.xx, 11.xx"), QStringLiteral("KXqm v. 20.xx, 21.xx")},
                 Button1, QStringLiteral("Button1"));
    CategoryPanel1 = addPanel(QStringLiteral("CategoryPanel1"), launcher::toolName(2), 105,
                              {QStringLiteral("KX-1, KX-3 v. 12.xx")}, Button3, QStringLiteral("Button3"));
    Konfiguratormodulowkx1kx3 =
        addPanel(QStringLiteral("Konfiguratormodulowkx1kx3"), launcher::toolName(3), 105,
                 {QStringLiteral("QV-1/JQ-3/GSM v. 01.xx")}, Button2, QStringLiteral("Button2"));
    column->addWidget(KXKonfigurator);
    column->addWidget(CategoryPanel1);
    column->addWidget(Konfiguratormodulowkx1kx3);
    column->addStretch(1);

    // The docked windows' host, in an area that scrolls where a docked window is larger than the
    // room the launcher has for it.
    scrBack = new launcher::DockArea(this);
    scrBack->setObjectName(QStringLiteral("scrBack"));
    pnlBack = scrBack->desk();
    pnlBack->setObjectName(QStringLiteral("pnlBack"));
    pnlBack->setAutoFillBackground(true);

    closeNote = new QLabel(this);
    closeNote->setObjectName(QStringLiteral("closeNote"));
    closeNote->setWordWrap(true);
    closeNote->setFixedWidth(CategoryPanelGroup1->width());
    closeNote->setMargin(6);
    closeNote->setFrameShape(QFrame::StyledPanel);
    closeNote->setBackgroundRole(QPalette::ToolTipBase);
    closeNote->setForegroundRole(QPalette::ToolTipText);
    closeNote->setAutoFillBackground(true);
    closeNote->hide();

    auto *side = new QVBoxLayout;
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(0);
    side->addWidget(CategoryPanelGroup1, 1);
    side->addWidget(closeNote);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(side);
    layout->addWidget(scrBack, 1);

    m_tools = new ToolHost(pnlBack, this);
    // While the side bar is disabled by the close, it says what the close waits for.
    connect(m_tools, &ToolHost::closeWaitsForChanged, this, [this](const QString &text) {
        closeNote->setText(text);
        closeNote->setVisible(!text.isEmpty());
    });

    connect(Button1, &QPushButton::clicked, this, &TfrmToolbox::Button1Click);
    connect(Button3, &QPushButton::clicked, this, &TfrmToolbox::Button3Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmToolbox::Button2Click);
}

TfrmToolbox::~TfrmToolbox()
{
    // The configurators go before the window they are docked in.
    delete m_tools;
}

CategoryPanel *TfrmToolbox::addPanel(const QString &objectName, const QString &caption, int height,
                                     const QStringList &devices, QPushButton *&button,
                                     const QString &buttonName)
{
    auto *panel = new CategoryPanel(caption, height);
    panel->setObjectName(objectName);

    // The bold title at the top left, the device lines indented below it, 15 pixels apart, and
    // the button below the last line; a line too long for the bar in the face at hand wraps.
    auto *layout = new QVBoxLayout(panel->content());
    layout->setContentsMargins(8, 8, 8, 4);
    layout->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Obsługiwane urządzenia:"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    layout->addSpacing(2);
    for (const QString &line : devices) {
        auto *label = new QLabel(line);
        label->setWordWrap(true);
        label->setIndent(7);
        layout->addWidget(label);
    }
    layout->addSpacing(4);
    button = new QPushButton(QStringLiteral("Uruchom"));
    button->setObjectName(buttonName);
    button->setFixedSize(222, 25);
    layout->addWidget(button);
    layout->addStretch(1);
    return panel;
}

QString TfrmToolbox::toolPath(int toolNumber) const
{
    const launcher::ToolKind *kind = launcher::toolKind(toolNumber);
    if (!kind)
        return {};
    QString folder = m_toolRoot;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QLatin1String(kind->relativePath);
}

void TfrmToolbox::Button1Click()
{
    StartTool(toolPath(1), 1);
}

void TfrmToolbox::Button3Click()
{
    StartTool(toolPath(2), 2);
}

void TfrmToolbox::Button2Click()
{
    StartTool(toolPath(3), 3);
}

void TfrmToolbox::StartTool(const QString &path, int toolNumber)
{
    m_tools->StartTool(path, toolNumber);
}

void TfrmToolbox::FormClose()
{
    CategoryPanelGroup1->setEnabled(false);
    m_tools->closeAll([this](bool closed) {
        if (!closed) {
            // A configurator stayed open (the launcher has said so): the launcher stays too.
            CategoryPanelGroup1->setEnabled(true);
            return;
        }
        m_toolsClosed = true;
        close();
    });
}

void TfrmToolbox::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitScreenSoon();
}

void TfrmToolbox::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    fitScreenSoon();
}

void TfrmToolbox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitScreenSoon();
}

void TfrmToolbox::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        fitScreenSoon();
}

void TfrmToolbox::fitScreenSoon()
{
    if (m_fitDue)
        return;
    m_fitDue = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_fitDue = false;
            fitScreen();
        },
        Qt::QueuedConnection);
}

void TfrmToolbox::fitScreen()
{
    if (!isVisible() || isMaximized() || isFullScreen() || !screen())
        return;
    const QRect area = screen()->availableGeometry();
    // The frame a window manager draws around the window (none without one).
    const QRect outer = frameGeometry();
    const QMargins frame(geometry().left() - outer.left(), geometry().top() - outer.top(),
                         outer.right() - geometry().right(), outer.bottom() - geometry().bottom());
    const QSize room(area.width() - frame.left() - frame.right(),
                     area.height() - frame.top() - frame.bottom());
    const QSize fitting = size().boundedTo(room).expandedTo(minimumSize());
    if (fitting != size())
        resize(fitting);
    // Its frame's top left corner where the whole frame lies in the area.
    const QSize whole = fitting.grownBy(frame);
    const QPoint at(
        std::clamp(outer.left(), area.left(), std::max(area.left(), area.right() + 1 - whole.width())),
        std::clamp(outer.top(), area.top(), std::max(area.top(), area.bottom() + 1 - whole.height())));
    if (at != outer.topLeft())
        move(at);
}

void TfrmToolbox::closeEvent(QCloseEvent *event)
{
    if (m_toolsClosed) {
        event->accept();
        return;
    }
    event->ignore();
    if (m_tools->isClosing()) {
        m_tools->closeAllAgain();
        return;
    }
    // The window manager's close (Alt+F4) while a docked program is worked is that program's, as
    // on a desktop of its own: the launcher is the desktop it sits on.
    if (event->spontaneous() && m_tools->closeWorkedProgram())
        return;
    FormClose();
}
