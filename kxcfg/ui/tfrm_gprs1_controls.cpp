// The controls of the main window: the session strip at the top and the three views that share
// the place below it.
#include "tfrm_gprs1.h"

#include "kxcfg/blocks/text_table.h"
#include "kxcfg/widgets/check_list_box.h"
#include "kxcfg/widgets/form_builder.h"
#include "kxcfg/widgets/gradient_bar.h"
#include "kxcfg/widgets/tech_horiz_meter.h"
#include "platform/widgets/radio_group.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kxcfg {

using namespace build;

namespace {

// The three views share one place below the session strip.
const QRect kViewGeometry(6, 181, 778, 395);

// One of the three views: in the common place, hidden until a mode or a session shows it.
void placeView(QGroupBox *view)
{
    // The views are siblings with the same rectangle, so they cover each other: whatever shows one
    // has to hide the other two.
    view->setGeometry(kViewGeometry);
    view->setVisible(false);
}

// For captions that need a colon where the stored text has none. Texts 14, 19 and 20 serve the
// session strip as they are and the test readout view through this function.
QString withColon(int n)
{
    return GetText(n) + QLatin1Char(':');
}

// The result keeps the order of the numbers. For a radio group that order decides the item index
// of each choice, so reordering a list changes what a stored or compared index means.
QStringList texts(std::initializer_list<int> numbers)
{
    QStringList out;
    for (int n : numbers)
        out << GetText(n);
    return out;
}

// A long caption on several lines of the given width.
void wrapLabel(QLabel *label, int width)
{
    // Wrapping has to be on before the height is asked for, otherwise the label is measured as
    // unwrapped text. The text must be set by then too: a longer caption put in later does not
    // raise the minimum height by itself.
    label->setWordWrap(true);
    label->setFixedWidth(width);
    label->setMinimumHeight(label->heightForWidth(width));
}

// Adds an empty vertical layout at the end of the parent and returns it for filling. The parent
// layout owns it, so callers keep the pointer only while they build. Columns appear from left to
// right in the order of the calls.
QVBoxLayout *column(QBoxLayout *parent)
{
    auto *c = new QVBoxLayout;
    c->setSpacing(4);
    parent->addLayout(c);
    return c;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Session strip

void TfrmGPRS1::buildSessionStrip()
{
    m_strip = new QWidget(this);
    // The strip is as high as the top edge of the views, 181, so it fills y 0 to 180 and the views
    // begin right below it. Moving kViewGeometry resizes the strip along with it.
    m_strip->setGeometry(0, 0, kClientWidth, kViewGeometry.top());
    auto *row = new QHBoxLayout(m_strip);
    row->setContentsMargins(6, 4, 6, 2);
    row->setSpacing(6);
    QWidget *p = m_strip;

    QVBoxLayout *c1 = column(row);
    MAKE(rgInterface, radioGroup, p, GetText(1), texts({2, 3, 4}));
    // The start choices are set before the signals are connected at the end of this method. The
    // click handlers therefore cannot run through those connections while later controls of the
    // strip do not exist yet.
    rgInterface->setItemIndex(itemIndexOf(LinkInterface::OptoUsb));
    MAKE(rgWybieranie, radioGroup, p, GetText(11), texts({12, 13}));
    rgWybieranie->setItemIndex(0);
    c1->addWidget(rgInterface);
    c1->addWidget(rgWybieranie);
    c1->addStretch(1);

    QVBoxLayout *c2 = column(row);
    // The order of these five texts has to agree with the index that itemIndexOf gives for each
    // WorkMode. A mode added in one place only would select the wrong item.
    MAKE(rgMode, radioGroup, p, GetText(5), texts({6, 7, 8, 197, 262}));
    rgMode->setItemIndex(itemIndexOf(WorkMode::Configuration));
    c2->addWidget(rgMode);
    c2->addStretch(1);

    QVBoxLayout *c3 = column(row);
    MAKE(gbCOM, group, p, GetText(9));
    auto *com = new QVBoxLayout(gbCOM);
    com->setContentsMargins(6, 2, 6, 6);
    com->setSpacing(4);
    // A device that is not listed can be typed as its path.
    cbCOM = new platform::SerialPortPicker(gbCOM);
    cbCOM->setObjectName(QStringLiteral("cbCOM"));
    cbCOM->setFixedWidth(180);
    MAKE(btnOdswiez, button, gbCOM, GetText(10));
    com->addWidget(cbCOM);
    com->addWidget(btnOdswiez, 0, Qt::AlignRight);
    c3->addWidget(gbCOM);
    MAKE(cbNumber, check, p, GetText(182));
    MAKE(edNumber, edit, p, 6);
    // The number box starts both hidden and disabled. Showing it is not enough to let the user
    // type; it has to be enabled as well.
    edNumber->setVisible(false);
    edNumber->setEnabled(false);
    c3->addWidget(cbNumber);
    c3->addWidget(edNumber);
    c3->addStretch(1);

    // This grid belongs to no widget, so it is added to the row straight away and takes its place
    // as the fourth column. The labels and edits that go into it have the strip as their parent.
    QGridLayout *fields = grid(nullptr);
    row->addLayout(fields);
    MAKE(lblIP, label, p, GetText(19));
    // 15 characters is the length of the longest dotted IPv4 address, such as 255.255.255.255.
    MAKE(edIP, edit, p, 15, QString(), 13);
    MAKE(lblConfigPort, label, p, GetText(20));
    MAKE(edConfigPort, edit, p, 5, QStringLiteral("80"));
    MAKE(lblConfigPassword, label, p, GetText(14));
    MAKE(edConfigPassword, edit, p, 10);
    edConfigPassword->setEchoMode(QLineEdit::Password);
    MAKE(lblInitString, label, p, GetText(15));
    MAKE(edInitString, edit, p, 0, QString(), 15);
    MAKE(lblPhoneNumber, label, p, GetText(16));
    MAKE(edPhoneNumber, edit, p, 0, QString(), 15);
    // This caption is a literal and does not come from GetText, so its wording is changed here and
    // not in the numbered texts. It is wrapped to 236 pixels and put in a row of its own, with the
    // edit in the row below.
    MAKE(lblTimeout, label, p,
         QStringLiteral("Maksymalny czas oczekiwania na połączenie w trybie konfiguracyjnym [ms]:"));
    wrapLabel(lblTimeout, 236);
    MAKE(edTimeout, edit, p, 5, QStringLiteral("7000"));
    addRow(fields, lblIP, edIP);
    addRow(fields, lblConfigPort, edConfigPort);
    addRow(fields, lblConfigPassword, edConfigPassword);
    addRow(fields, lblInitString, edInitString);
    addRow(fields, lblPhoneNumber, edPhoneNumber);
    addWide(fields, lblTimeout);
    addRow(fields, nullptr, edTimeout);
    // rowCount() is the index just past the last row in use. Giving that empty row the stretch
    // makes it take the spare height, so the fields stay together at the top. It has to come after
    // the last addRow, or a later field would land in or below the stretched row.
    fields->setRowStretch(fields->rowCount(), 1);

    QVBoxLayout *c5 = column(row);
    auto *buttons = new QGridLayout;
    MAKE(btnStart, button, p, GetText(18));
    MAKE(btnEnd, button, p, GetText(17));
    btnEnd->setVisible(false);
    // Start and end share one place: only one of them is shown at a time.
    buttons->addWidget(btnStart, 0, 0);
    buttons->addWidget(btnEnd, 0, 0);
    c5->addLayout(buttons);
    // The status label, the progress bar and the memo start hidden. A box layout gives hidden
    // widgets no room, so at first only the start button stands in this column, held at the top by
    // the stretch at the end.
    MAKE(lblStatus, label, p, QString());
    lblStatus->setWordWrap(true);
    lblStatus->setVisible(false);
    MAKE(Progr, progressBar, p);
    Progr->setVisible(false);
    MAKE(Memo1, memo, p);
    Memo1->setVisible(false);
    c5->addWidget(lblStatus);
    c5->addWidget(Progr);
    c5->addWidget(Memo1);
    c5->addStretch(1);

    // Connected last, once all controls of the strip exist. The interface and the dialling group
    // run the same handler, which therefore has to look at both groups instead of relying on which
    // of them changed.
    connect(rgInterface, &platform::RadioGroup::itemIndexChanged, this, [this] { rgInterfaceClick(); });
    connect(rgWybieranie, &platform::RadioGroup::itemIndexChanged, this, [this] { rgInterfaceClick(); });
    connect(rgMode, &platform::RadioGroup::itemIndexChanged, this, [this] { rgModeClick(); });
}

// ---------------------------------------------------------------------------------------------
// Configuration view

void TfrmGPRS1::buildConfigView()
{
    MAKE(gbCfg, group, this, GetText(21));
    placeView(gbCfg);
    auto *v = new QVBoxLayout(gbCfg);
    v->setContentsMargins(6, 2, 6, 4);
    v->setSpacing(3);

    MAKE(rgTryb, radioGroup, gbCfg, GetText(22), texts({23, 24, 25, 26}), 4);
    v->addWidget(rgTryb);

    MAKE(PCTRL, tabWidget, gbCfg);
    // The tab widget must exist before the page builders below run, as each of them creates its
    // page inside PCTRL. The stretch of 1 lets it take the height that the radio group and the
    // bottom row leave over.
    v->addWidget(PCTRL, 1);
    buildPagePPP();
    buildPageTIME();
    buildPageRPORT();
    buildPageUser();
    buildPageScheduler();

    auto *bottom = new QHBoxLayout;
    MAKE(btnProg, button, gbCfg, GetText(97));
    MAKE(cbMakeRaport, check, gbCfg, GetText(174));
    MAKE(btnLoadCfg, button, gbCfg, GetText(98));
    MAKE(btnSaveCfg, button, gbCfg, GetText(99));
    bottom->addWidget(btnProg);
    bottom->addWidget(cbMakeRaport);
    // The stretch splits the row: the first button and its check box stay at the left edge, the
    // load and save buttons at the right edge.
    bottom->addStretch(1);
    bottom->addWidget(btnLoadCfg);
    bottom->addWidget(btnSaveCfg);
    v->addLayout(bottom);
}

// Builds the page as three columns of group boxes. Each label and edit is a child of its group
// box, so hiding or disabling a box acts on everything inside it.
void TfrmGPRS1::buildPagePPP()
{
    MAKE(pgPPP, page, PCTRL, GetText(27));
    auto *row = new QHBoxLayout(pgPPP);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(6);
    QWidget *p = pgPPP;

    QVBoxLayout *c1 = column(row);
    MAKE(gbSIM, group, p, GetText(28));
    QGridLayout *g = grid(gbSIM);
    MAKE(lblPIN, label, gbSIM, GetText(29));
    MAKE(edPIN, edit, gbSIM, 8);
    addRow(g, lblPIN, edPIN);
    c1->addWidget(gbSIM);

    MAKE(gbAPN, group, p, GetText(30));
    // The variable g is used again for each box and always means the grid of the box being filled.
    // It has to be replaced before the next addRow or addWide, otherwise the new controls would be
    // laid out in the box before.
    g = grid(gbAPN);
    MAKE(lblAPN, label, gbAPN, GetText(31));
    MAKE(edAPN, edit, gbAPN, 30, QString(), 20);
    MAKE(lblUser, label, gbAPN, GetText(32));
    MAKE(edUser, edit, gbAPN, 20, QString(), 20);
    MAKE(lblPass, label, gbAPN, GetText(33));
    MAKE(edPass, edit, gbAPN, 20, QString(), 20);
    addRow(g, lblAPN, edAPN);
    addRow(g, lblUser, edUser);
    addRow(g, lblPass, edPass);
    c1->addWidget(gbAPN);

    MAKE(gbLogowanie, group, p, GetText(47));
    g = grid(gbLogowanie);
    MAKE(lblLogTime, label, gbLogowanie, GetText(48));
    MAKE(edLogTime, edit, gbLogowanie, 5);
    MAKE(lblLogTries, label, gbLogowanie, GetText(49));
    MAKE(edLogTries, edit, gbLogowanie, 2);
    addRow(g, lblLogTime, edLogTime);
    addRow(g, lblLogTries, edLogTries);
    c1->addWidget(gbLogowanie);
    c1->addStretch(1);

    // The second column holds a single box. The rows are added after all its controls are made,
    // and the order of the add calls alone decides how they stand: each check box comes directly
    // above the address it belongs to.
    QVBoxLayout *c2 = column(row);
    MAKE(gbWatchdog, group, p, GetText(39));
    g = grid(gbWatchdog);
    MAKE(cbPing, check, gbWatchdog, GetText(40));
    MAKE(lblPINGIP, label, gbWatchdog, GetText(41));
    MAKE(edPINGIP, edit, gbWatchdog, 15, QString(), 13);
    MAKE(cbPing_rez, check, gbWatchdog, GetText(42));
    MAKE(lblPINGIP_rez, label, gbWatchdog, GetText(43));
    MAKE(edPINGIP_rez, edit, gbWatchdog, 15, QString(), 13);
    MAKE(lblPINGDelay, label, gbWatchdog, GetText(44));
    MAKE(edPINGDelay, edit, gbWatchdog, 5);
    MAKE(lblPINGTimeout, label, gbWatchdog, GetText(45));
    MAKE(edPINGTimeout, edit, gbWatchdog, 5);
    MAKE(lblPINGTrials, label, gbWatchdog, GetText(46));
    MAKE(edPINGTrials, edit, gbWatchdog, 2);
    addWide(g, cbPing);
    addRow(g, lblPINGIP, edPINGIP);
    addWide(g, cbPing_rez);
    addRow(g, lblPINGIP_rez, edPINGIP_rez);
    addRow(g, lblPINGDelay, edPINGDelay);
    addRow(g, lblPINGTimeout, edPINGTimeout);
    addRow(g, lblPINGTrials, edPINGTrials);
    c2->addWidget(gbWatchdog);
    c2->addStretch(1);

    QVBoxLayout *c3 = column(row);
    MAKE(gbCSDWindow, group, p, GetText(34));
    g = grid(gbCSDWindow);
    MAKE(lblStartCSDHour, label, gbCSDWindow, GetText(35));
    MAKE(edStartCSDHour, edit, gbCSDWindow, 2);
    MAKE(lblStartCSDMinute, label, gbCSDWindow, GetText(36));
    MAKE(edStartCSDMinute, edit, gbCSDWindow, 2);
    MAKE(lblEndCSDHour, label, gbCSDWindow, GetText(37));
    MAKE(edEndCSDHour, edit, gbCSDWindow, 2);
    MAKE(lblEndCSDMinute, label, gbCSDWindow, GetText(38));
    MAKE(edEndCSDMinute, edit, gbCSDWindow, 2);
    addRow(g, lblStartCSDHour, edStartCSDHour);
    addRow(g, lblStartCSDMinute, edStartCSDMinute);
    addRow(g, lblEndCSDHour, edEndCSDHour);
    addRow(g, lblEndCSDMinute, edEndCSDMinute);
    c3->addWidget(gbCSDWindow);
    c3->addStretch(1);
    // The spare width goes to the right of the third column, so the columns keep their own widths
    // when the page is wider than they need.
    row->addStretch(1);
}

// Fills both columns with both families of controls and hides the second family at the end.
// Controls with 13 at the end of their names, rgTimeGet and gbTimeGet form the second family.
void TfrmGPRS1::buildPageTIME()
{
    MAKE(pgTIME, page, PCTRL, GetText(50));
    auto *row = new QHBoxLayout(pgTIME);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(6);
    QWidget *p = pgTIME;

    // Two families of controls share the two columns of this page: the time source and the
    // pulses of a ROr-u, and the time source and the meter clock of a VA-1/ZO-3 or KXqm. The
    // kind of the module read shows one family; the second one starts hidden.
    QVBoxLayout *c1 = column(row);
    MAKE(gbGetTime, group, p, GetText(51));
    QGridLayout *g = grid(gbGetTime);
    MAKE(cbGetTime, check, gbGetTime, GetText(52));
    MAKE(rgTimeServer, radioGroup, gbGetTime, QString(), {QStringLiteral("HTTP"), QStringLiteral("NTP")}, 2);
    MAKE(lblGetTimeIP, label, gbGetTime, GetText(53));
    MAKE(edGetTimeIP, edit, gbGetTime, 15, QString(), 13);
    MAKE(lblGetTimePort, label, gbGetTime, GetText(54));
    MAKE(edGetTimePort, edit, gbGetTime, 5);
    MAKE(lblGetTimeInterval, label, gbGetTime, GetText(55));
    MAKE(edGetTimeInterval, edit, gbGetTime, 4);
    addWide(g, cbGetTime);
    addWide(g, rgTimeServer);
    addRow(g, lblGetTimeIP, edGetTimeIP);
    addRow(g, lblGetTimePort, edGetTimePort);
    addRow(g, lblGetTimeInterval, edGetTimeInterval);
    c1->addWidget(gbGetTime);
    MAKE(cbSetDT, check, p, GetText(56));
    // This box starts checked, unlike the other check boxes made on this page, which are left in
    // their initial state.
    cbSetDT->setChecked(true);
    c1->addWidget(cbSetDT);

    MAKE(rgTimeGet, radioGroup, p, GetText(68), texts({69, 70, 71}), 3);
    c1->addWidget(rgTimeGet);
    MAKE(gbTimeGet, group, p, GetText(72));
    g = grid(gbTimeGet);
    MAKE(lblGetTimeIP13, label, gbTimeGet, GetText(73));
    MAKE(edGetTimeIP13, edit, gbTimeGet, 15, QString(), 13);
    MAKE(lblGetTimePort13, label, gbTimeGet, GetText(74));
    MAKE(edGetTimePort13, edit, gbTimeGet, 5);
    addRow(g, lblGetTimeIP13, edGetTimeIP13);
    addRow(g, lblGetTimePort13, edGetTimePort13);
    c1->addWidget(gbTimeGet);
    // The interval row stands outside gbTimeGet, directly on the page. Hiding that group does not
    // hide these two controls, so they have to be shown and hidden one by one along with it.
    auto *interval = new QHBoxLayout;
    interval->setContentsMargins(6, 0, 0, 0);
    MAKE(lblGetTimeInterval13, label, p, GetText(75));
    MAKE(edGetTimeInterval13, edit, p, 4);
    interval->addWidget(lblGetTimeInterval13);
    interval->addWidget(edGetTimeInterval13);
    interval->addStretch(1);
    c1->addLayout(interval);
    c1->addStretch(1);

    QVBoxLayout *c2 = column(row);
    MAKE(gbPulses, group, p, GetText(57));
    g = grid(gbPulses);
    MAKE(cbPulseSynch, check, gbPulses, GetText(58));
    MAKE(lblPulseLength, label, gbPulses, GetText(59));
    MAKE(edPulseLength, edit, gbPulses, 50, QString(), 5);
    MAKE(rgPulseType, radioGroup, gbPulses, GetText(60), texts({61, 62}), 2);
    MAKE(rgPulseMode, radioGroup, gbPulses, GetText(63), texts({64, 65}), 2);
    MAKE(lblFirstPulseHour, label, gbPulses, GetText(66));
    MAKE(edFirstPulseHour, edit, gbPulses, 2);
    MAKE(lblPulseRepeatInterval, label, gbPulses, GetText(67));
    // The position in this list is not the value: indexes 0 to 5 stand for 1 to 6, but index 6 is
    // "10" and index 10 is "60". Work with the item's text when the number is needed.
    MAKE(edPulseRepeatInterval, dropDown, gbPulses,
         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
          QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("10"), QStringLiteral("12"),
          QStringLiteral("15"), QStringLiteral("30"), QStringLiteral("60")});
    addWide(g, cbPulseSynch);
    addRow(g, lblPulseLength, edPulseLength);
    addWide(g, rgPulseType);
    addWide(g, rgPulseMode);
    addRow(g, lblFirstPulseHour, edFirstPulseHour);
    addRow(g, lblPulseRepeatInterval, edPulseRepeatInterval);
    c2->addWidget(gbPulses);

    MAKE(gbPulses13, group, p, GetText(76));
    g = grid(gbPulses13);
    MAKE(cbPulseSynch13, check, gbPulses13, GetText(77));
    MAKE(lblFirstPulseHour13, label, gbPulses13, GetText(78));
    MAKE(edFirstPulseHour13, edit, gbPulses13, 2);
    addWide(g, cbPulseSynch13);
    addRow(g, lblFirstPulseHour13, edFirstPulseHour13);
    c2->addWidget(gbPulses13);
    c2->addStretch(1);
    row->addStretch(1);

    // Hiding a group box hides its children, so the controls inside gbTimeGet and gbPulses13 need
    // no entry. The element type is spelled out because the compiler cannot deduce one from a list
    // of different pointer types. The layouts give hidden widgets no room, so the first family
    // closes up.
    for (QWidget *w : std::initializer_list<QWidget *>{rgTimeGet, gbTimeGet, lblGetTimeInterval13,
                                                       edGetTimeInterval13, gbPulses13})
        w->setVisible(false);
}

// The port rows stand at fixed places that the device kind moves (a hidden first row moves the
// second one up), so this page is laid out by hand, with widths taken from its texts.
void TfrmGPRS1::buildPageRPORT()
{
    MAKE(pgRPORT, page, PCTRL, GetText(87));
    QWidget *p = pgRPORT;
    // The widths below are measured with the font the page has now. The labels take over the
    // page's font, so a different font set later would leave the columns too narrow or too wide
    // until the page is measured again.
    const QFontMetrics fm = p->fontMetrics();
    // Both ports take the same list, so an index in one frame format box means the same format in
    // the other.
    const QStringList frameFormats = {QStringLiteral("7O1"), QStringLiteral("7E1"), QStringLiteral("8N1"),
                                      QStringLiteral("8E1")};

    MAKE(pnlPORT1, panel, p);
    MAKE(lblCLO, label, pnlPORT1, QStringLiteral("CLO"));
    MAKE(cbCLOActive, check, pnlPORT1, GetText(84));
    MAKE(cbCLOCSDActive, check, pnlPORT1, GetText(85));
    MAKE(edTCPPortNr1, edit, pnlPORT1, 0, QString(), 5);
    // Made without items here. Its width does not depend on the items, as it is measured further
    // down from the text "38400"; a longer speed text would need that measure changed.
    MAKE(cbSpeedNr1, dropDown, pnlPORT1);
    MAKE(cbDataBitsNr1, dropDown, pnlPORT1, frameFormats);
    MAKE(pnlPORT2, panel, p);
    MAKE(mxFlatLabel5, label, pnlPORT2, QStringLiteral("RS-485"));
    MAKE(cbRS485Active, check, pnlPORT2, GetText(84));
    MAKE(cbRS485CSDActive, check, pnlPORT2, GetText(85));
    MAKE(edTCPPortNr2, edit, pnlPORT2, 0, QString(), 5);
    MAKE(cbSpeedNr2, dropDown, pnlPORT2);
    MAKE(cbDataBitsNr2, dropDown, pnlPORT2, frameFormats);
    MAKE(pnlHTTP, panel, p);
    MAKE(lblCFG, label, pnlHTTP, GetText(86));
    MAKE(edOwnHTTPPort, edit, pnlHTTP, 0, QString(), 5);
    // The column heads are children of the page and not of the row panels. They stay in place when
    // a row is moved or hidden, and their x positions have to include rowLeft.
    MAKE(lblTCPPORT, label, p, captionText(79));
    MAKE(lblPredkosc, label, p, captionText(80));
    MAKE(lblDataBits, label, p, captionText(81));
    MAKE(pnlPacketLBL, panel, p);
    MAKE(lblMaxPacketSize, label, pnlPacketLBL, captionText(82));
    MAKE(lblPacketTimeout, label, pnlPacketLBL, captionText(83));
    MAKE(pnlPacket, panel, p);
    MAKE(edPacketSizeNr1, edit, pnlPacket, 0, QString(), 4);
    MAKE(edPacketTimeoutNr1, edit, pnlPacket, 0, QString(), 4);

    // Column widths: the widest of the head and the controls below it. The row caption
    // column also fits the names the other device kinds give the second port.
    auto textWidth = [&fm](const QString &s) {
        int w = 0;
        for (const QString &line : s.split(QLatin1Char('\n')))
            w = qMax(w, fm.horizontalAdvance(line));
        return w + 8;
    };
    const int gap = 8;
    const int wCap = std::max({textWidth(lblCLO->text()), textWidth(QStringLiteral("RS-485")),
                               textWidth(QStringLiteral("IRDA")), textWidth(QStringLiteral("INT. YUT")),
                               textWidth(lblCFG->text())});
    // The check boxes of the first port set these widths for both rows. That works because the
    // second port uses the same two texts, 84 and 85; a different text there would have to be
    // measured as well.
    const int wOn = cbCLOActive->sizeHint().width();
    const int wCsd = cbCLOCSDActive->sizeHint().width();
    // The 40 pixels added to the text leave room for the arrow and the frame of the combo box.
    const int comboSpeed = fm.horizontalAdvance(QStringLiteral("38400")) + 40;
    const int comboFrame = fm.horizontalAdvance(QStringLiteral("8N1")) + 40;
    // The width of the edit is read before the page has been laid out on screen, so it is the
    // width the box got when it was made. The column takes the larger of that and its head.
    const int wTcp = qMax(textWidth(lblTCPPORT->text()), edTCPPortNr1->width());
    const int wSpeed = qMax(textWidth(lblPredkosc->text()), comboSpeed);
    const int wFrame = qMax(textWidth(lblDataBits->text()), comboFrame);
    // From here the positions are chained: each column starts where the one before it ends, plus
    // the gap. They are relative to the row panel. With wCap at 60, xOn is 6 + 60 + 8 = 74, and a
    // wider caption moves all columns after it.
    const int xCap = 6;
    const int xOn = xCap + wCap + gap;
    const int xCsd = xOn + wOn + gap;
    const int xTcp = xCsd + wCsd + gap;
    const int xSpeed = xTcp + wTcp + gap;
    const int xFrame = xSpeed + wSpeed + gap;
    const int rowWidth = xFrame + wFrame + 6;
    const int rowLeft = 4;
    // The lambda below uses this height without capturing it, which the language allows only
    // because it is a compile-time constant.
    constexpr int rowHeight = 40;
    const int headTop = 2;
    const int headHeight = 44;

    // Puts a widget at x in its row panel and centres it vertically by its preferred height. A
    // widget 24 pixels high gets y = (40 - 24) / 2 = 8. One higher than the row gets a negative y,
    // and the panel cuts it off at the top and bottom.
    auto place = [](QWidget *w, int x, int width) {
        const int h = w->sizeHint().height();
        w->setGeometry(x, (rowHeight - h) / 2, width, h);
    };
    // One row of controls per port, so that both rows go through the same placing code and their
    // columns line up under the heads.
    struct PortRow
    {
        QFrame *row;
        QLabel *caption;
        QCheckBox *on, *csd;
        QLineEdit *tcp;
        QComboBox *speed, *frame;
    };
    const PortRow rows[] = {
        {pnlPORT1, lblCLO, cbCLOActive, cbCLOCSDActive, edTCPPortNr1, cbSpeedNr1, cbDataBitsNr1},
        {pnlPORT2, mxFlatLabel5, cbRS485Active, cbRS485CSDActive, edTCPPortNr2, cbSpeedNr2, cbDataBitsNr2},
    };
    // The heads end at 2 + 44 = 46, which leaves 2 pixels above the first row. The loop then puts
    // the rows at 48 and 90 and leaves top at 132 for the HTTP panel. The packet panel repeats the
    // 48, so the two have to change together.
    int top = 48;
    for (const PortRow &r : rows) {
        r.row->setGeometry(rowLeft, top, rowWidth, rowHeight);
        place(r.caption, xCap, wCap);
        place(r.on, xOn, wOn);
        place(r.csd, xCsd, wCsd);
        // The edits and combo boxes keep their own width even when the head made the column wider.
        // They then start at the left edge of the column.
        place(r.tcp, xTcp, r.tcp->width());
        place(r.speed, xSpeed, comboSpeed);
        place(r.frame, xFrame, comboFrame);
        top += rowHeight + 2;
    }
    pnlHTTP->setGeometry(rowLeft, top, rowWidth, rowHeight);
    place(lblCFG, xCap, wCap);
    // This row has only a caption and a port number. The number goes in the TCP column, so it
    // lines up with the port numbers of the two rows above.
    place(edOwnHTTPPort, xTcp, edOwnHTTPPort->width());

    const struct
    {
        QLabel *head;
        int x, width;
    } heads[] = {{lblTCPPORT, xTcp, wTcp}, {lblPredkosc, xSpeed, wSpeed}, {lblDataBits, xFrame, wFrame}};
    for (const auto &h : heads) {
        // Aligned to the bottom so that a head of one line stands right above its column, next to
        // heads of two lines.
        h.head->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        // Each head is widened by 4 pixels on both sides. The gap between columns is 8, so
        // neighbouring heads just meet and do not overlap; widening them further would let one
        // cover the other.
        h.head->setGeometry(rowLeft + h.x - 4, headTop, h.width + 8, headHeight);
    }

    const int wSize = qMax(textWidth(lblMaxPacketSize->text()), edPacketSizeNr1->width());
    const int wTimeout = qMax(textWidth(lblPacketTimeout->text()), edPacketTimeoutNr1->width());
    const int packetLeft = rowLeft + rowWidth + 12;
    const int packetWidth = 6 + wSize + gap + wTimeout + 6;
    // The label panel has the same left edge and width as the packet panel below it. Positions
    // inside the two panels therefore match, and the same offsets, 6 and 6 + wSize + gap, serve
    // the labels and the edits.
    pnlPacketLBL->setGeometry(packetLeft, headTop, packetWidth, headHeight);
    lblMaxPacketSize->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    lblPacketTimeout->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    lblMaxPacketSize->setGeometry(6, 0, wSize, headHeight);
    lblPacketTimeout->setGeometry(6 + wSize + gap, 0, wTimeout, headHeight);
    // Packet settings span both port rows; their edits stand in the middle of the panel.
    const int packetHeight = 2 * rowHeight + 2;
    pnlPacket->setGeometry(packetLeft, 48, packetWidth, packetHeight);
    const int editHeight = edPacketSizeNr1->sizeHint().height();
    const int editTop = (packetHeight - editHeight) / 2;
    // Centres the edit under its label. With a column of 100 pixels and an edit of 40, x is 6 +
    // (100 - 40) / 2 = 36.
    edPacketSizeNr1->setGeometry(6 + (wSize - edPacketSizeNr1->width()) / 2, editTop,
                                 edPacketSizeNr1->width(), editHeight);
    edPacketTimeoutNr1->setGeometry(6 + wSize + gap + (wTimeout - edPacketTimeoutNr1->width()) / 2, editTop,
                                    edPacketTimeoutNr1->width(), editHeight);
}

// The order on screen is not the order of creation here: both restart boxes are made in one loop
// and then added to different columns.
void TfrmGPRS1::buildPageUser()
{
    MAKE(pgUser, page, PCTRL, GetText(88));
    auto *row = new QHBoxLayout(pgUser);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(6);
    QWidget *p = pgUser;

    QVBoxLayout *c1 = column(row);
    MAKE(gbAuthorization, group, p, GetText(89));
    QGridLayout *g = grid(gbAuthorization);
    MAKE(cbRemoteConfig, check, gbAuthorization, GetText(90));
    MAKE(lblRemotePassword, label, gbAuthorization, GetText(91));
    MAKE(edRemotePassword, edit, gbAuthorization, 10);
    addWide(g, cbRemoteConfig);
    addRow(g, lblRemotePassword, edRemotePassword);
    c1->addWidget(gbAuthorization);

    // The two daily restarts share one form.
    struct Restart
    {
        // These are references to the form's member pointers, so an assignment through an entry
        // fills the member itself. The entries can still be const, because that fixes only which
        // member is meant.
        QGroupBox *&box;
        QCheckBox *&on;
        QLabel *&lblHour;
        QLineEdit *&hour;
        QLabel *&lblMinute;
        QLineEdit *&minute;
        const char *suffix;
    };
    const Restart restarts[] = {
        {gbRestart, cbMakeRestart, lblRestartHour, edRestartHour, lblRestartMinute, edRestartMinute, ""},
        {gbRestart2, cbMakeRestart2, lblRestartHour2, edRestartHour2, lblRestartMinute2, edRestartMinute2,
         "2"},
    };
    QVBoxLayout *c2 = column(row);
    // The builders are called directly because the object names are put together at run time. The
    // second pass gives names such as gbRestart2 and edRestartHour2 and adds the 2 to the title;
    // the names have to keep matching the member names.
    for (const Restart &r : restarts) {
        const QString sfx = QLatin1String(r.suffix);
        const QString title = sfx.isEmpty() ? GetText(92) : GetText(92) + QLatin1Char(' ') + sfx;
        r.box = group(QStringLiteral("gbRestart") + sfx, p, title);
        g = grid(r.box);
        r.on = check(QStringLiteral("cbMakeRestart") + sfx, r.box, GetText(93));
        r.lblHour = label(QStringLiteral("lblRestartHour") + sfx, r.box, GetText(94));
        r.hour = edit(QStringLiteral("edRestartHour") + sfx, r.box, 2);
        r.lblMinute = label(QStringLiteral("lblRestartMinute") + sfx, r.box, GetText(95));
        r.minute = edit(QStringLiteral("edRestartMinute") + sfx, r.box, 2);
        addWide(g, r.on);
        addRow(g, r.lblHour, r.hour);
        addRow(g, r.lblMinute, r.minute);
    }
    // The boxes exist but have no place until they are added. The first goes under the
    // authorization box; the second is added to the middle column only after gbCLIPRestart,
    // because a box layout stacks widgets in the order they are added.
    c1->addWidget(gbRestart);
    c1->addStretch(1);

    MAKE(gbCLIPRestart, group, p, GetText(233));
    g = grid(gbCLIPRestart);
    // As with the restarts, references let the loop fill the member pointers. The digit completes
    // the object names, for example cbAllowRestart1 and edRestartPhone1.
    const struct
    {
        QCheckBox *&allow;
        QLineEdit *&phone;
        char digit;
    } phones[] = {{cbAllowRestart1, edRestartPhone1, '1'},
                  {cbAllowRestart2, edRestartPhone2, '2'},
                  {cbAllowRestart3, edRestartPhone3, '3'}};
    for (const auto &ph : phones) {
        const QChar d = QLatin1Char(ph.digit);
        ph.allow = check(QStringLiteral("cbAllowRestart") + d, gbCLIPRestart, GetText(234));
        // As long as the module's field, so that a number read is written back whole.
        ph.phone = edit(QStringLiteral("edRestartPhone") + d, gbCLIPRestart, 16, QString(), 14);
        // Takes the row just past the current last one. It is read once per pass, before the first
        // of the two addWidget calls: that call makes the grid grow, and a second reading would
        // put the phone edit one row lower than its check box.
        const int r = g->rowCount();
        g->addWidget(ph.allow, r, 0);
        g->addWidget(ph.phone, r, 1);
    }
    MAKE(lblPrefix, label, gbCLIPRestart, GetText(235));
    MAKE(edPrefix, edit, gbCLIPRestart, 6, QString(), 5);
    addRow(g, lblPrefix, edPrefix);
    c2->addWidget(gbCLIPRestart);
    c2->addWidget(gbRestart2);
    c2->addStretch(1);

    QVBoxLayout *c3 = column(row);
    MAKE(gbDeviceInfo, group, p, GetText(96));
    auto *info = new QVBoxLayout(gbDeviceInfo);
    info->setContentsMargins(6, 2, 6, 6);
    MAKE(memDevInfo, memo, gbDeviceInfo, true);
    info->addWidget(memDevInfo);
    // The device information box starts hidden, and the third column stays empty until it is
    // shown.
    gbDeviceInfo->setVisible(false);
    c3->addWidget(gbDeviceInfo, 1);
    // Index 2 is the third column, counted from 0. It takes all spare width for the memo, so this
    // row has no stretch at its end. Anything inserted before that column would shift the index.
    row->setStretch(2, 1);
}

// The activity box on the left holds the days and times, and the tab widget on the right holds one
// tab for each schedule entry and takes the spare width.
void TfrmGPRS1::buildPageScheduler()
{
    MAKE(pgScheduler, page, PCTRL, GetText(185));
    auto *row = new QHBoxLayout(pgScheduler);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(6);
    QWidget *p = pgScheduler;

    MAKE(gbSchedulerActivity, group, p, GetText(186));
    auto *g = new QGridLayout(gbSchedulerActivity);
    g->setContentsMargins(6, 2, 6, 4);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(3);
    MAKE(lblSchedulerMonthDays, label, gbSchedulerActivity, GetText(187));
    MAKE(lblSchedulerWeekDays, label, gbSchedulerActivity, GetText(188));
    clbSchedulerMonthDays = new CheckListBox(gbSchedulerActivity);
    clbSchedulerMonthDays->setObjectName(QStringLiteral("clbSchedulerMonthDays"));
    // The items begin at day 1 while the list counts from 0, so day d is at index d - 1 and day 31
    // is at index 30.
    QStringList days;
    for (int d = 1; d <= 31; ++d)
        days << QString::number(d);
    // 31 days in 5 columns need 7 rows, as many as the weekday list beside them has items.
    clbSchedulerMonthDays->setColumns(5);
    clbSchedulerMonthDays->setItems(days);
    clbSchedulerWeekDays = new CheckListBox(gbSchedulerActivity);
    clbSchedulerWeekDays->setObjectName(QStringLiteral("clbSchedulerWeekDays"));
    // The order of these seven texts decides which weekday each index stands for, so code that
    // reads or sets the checks depends on it.
    clbSchedulerWeekDays->setItems(texts({189, 190, 191, 192, 193, 194, 195}));
    g->addWidget(lblSchedulerMonthDays, 0, 0);
    g->addWidget(lblSchedulerWeekDays, 0, 1);
    g->addWidget(clbSchedulerMonthDays, 1, 0, Qt::AlignTop);
    g->addWidget(clbSchedulerWeekDays, 1, 1, Qt::AlignTop);
    QGridLayout *times = grid(nullptr);
    // Texts 35 and 36 also label the start of the CSD window on another page. Changing either text
    // changes both places.
    MAKE(lblSchedulerStartHour, label, gbSchedulerActivity, GetText(35));
    MAKE(edSchedulerStartHour, edit, gbSchedulerActivity, 2);
    MAKE(lblSchedulerStartMinute, label, gbSchedulerActivity, GetText(36));
    MAKE(edSchedulerStartMinute, edit, gbSchedulerActivity, 2);
    MAKE(lblSchedulerInterval, label, gbSchedulerActivity, GetText(196));
    MAKE(edSchedulerInterval, edit, gbSchedulerActivity, 4);
    times->addWidget(lblSchedulerStartHour, 0, 0);
    times->addWidget(edSchedulerStartHour, 0, 1);
    times->addWidget(lblSchedulerStartMinute, 0, 2);
    times->addWidget(edSchedulerStartMinute, 0, 3);
    times->addWidget(lblSchedulerInterval, 1, 0);
    // The interval edit spans two columns and is aligned left, so it keeps its own width.
    times->addWidget(edSchedulerInterval, 1, 1, 1, 2, Qt::AlignLeft);
    times->setColumnStretch(2, 0);
    // Column 2 holds a label here and must not grow, so its stretch is cleared and the empty
    // column 4 takes the spare width. The hour and minute fields stay together at the left.
    times->setColumnStretch(4, 1);
    g->addLayout(times, 2, 0, 1, 2);
    g->setRowStretch(3, 1);
    row->addWidget(gbSchedulerActivity);

    MAKE(pcScheduler, tabWidget, p);
    // The number of tabs follows the size of the array. Here n counts from 1 for the tab caption
    // and the builder, while the array counts from 0: tab "1" is ScheduleEntries[0]. Each entry is
    // stored first, because its tsS is the page that addTab puts in the tab widget.
    for (int n = 1; n <= int(ScheduleEntries.size()); ++n) {
        ScheduleEntries[n - 1] = buildScheduleEntryTab(n, pcScheduler);
        pcScheduler->addTab(ScheduleEntries[n - 1].tsS, QString::number(n));
    }
    row->addWidget(pcScheduler, 1);
}

// ---------------------------------------------------------------------------------------------
// Diagnostics view

void TfrmGPRS1::buildDiagnosticView()
{
    // The title is text 7, the same one that names the second choice in rgMode, so the mode and
    // its view carry the same words.
    MAKE(gbDiagnostic, group, this, GetText(7));
    placeView(gbDiagnostic);
    QWidget *p = gbDiagnostic;
    auto *v = new QVBoxLayout(p);
    v->setContentsMargins(6, 2, 6, 6);
    v->setSpacing(4);

    auto *top = new QHBoxLayout;
    MAKE(btnGetSignal, button, p, GetText(133));
    MAKE(btnEndSignal, button, p, GetText(134));
    // The end button starts hidden and disabled, so bringing it up takes both calls. It shares a
    // grid cell with the start button and would cover it if both were visible.
    btnEndSignal->setVisible(false);
    btnEndSignal->setEnabled(false);
    MAKE(btnCells, button, p, GetText(136));
    btnCells->setVisible(false);
    MAKE(btnCheckMeter, button, p, GetText(135));
    MAKE(lblNumerlicznika, label, p, GetText(137));
    MAKE(edMeterNo, edit, p, 11);
    // Monitoring and its end share one place.
    auto *signalButtons = new QGridLayout;
    signalButtons->addWidget(btnGetSignal, 0, 0);
    signalButtons->addWidget(btnEndSignal, 0, 0);
    top->addLayout(signalButtons);
    top->addWidget(btnCells);
    top->addSpacing(12);
    top->addWidget(btnCheckMeter);
    top->addWidget(lblNumerlicznika);
    top->addWidget(edMeterNo);
    top->addStretch(1);
    v->addLayout(top);

    // Commands to the module's modem are not offered; their controls stay hidden.
    auto *at = new QHBoxLayout;
    MAKE(lblPolecenie, label, p, QStringLiteral("Polecenie:"));
    MAKE(edATCommand, edit, p, 0, QString(), 24);
    MAKE(btnSendAT, button, p, QStringLiteral("Wyślij polecenie do modemu:"));
    MAKE(Memo2, memo, p);
    // The casts give the three pointers one common type, without which the loop could not deduce a
    // type for the list. The hidden controls are still added to the layout, where they take no
    // room.
    for (QWidget *w : {static_cast<QWidget *>(lblPolecenie), static_cast<QWidget *>(edATCommand),
                       static_cast<QWidget *>(btnSendAT)}) {
        w->setVisible(false);
        at->addWidget(w);
    }
    at->addStretch(1);
    Memo2->setVisible(false);
    v->addLayout(at);
    v->addWidget(Memo2);

    auto *body = new QHBoxLayout;
    body->setSpacing(6);
    auto *signal = new QVBoxLayout;
    MAKE(PB, verticalBar, p, 31);
    MAKE(lblCSQ, label, p, QStringLiteral("__"));
    lblCSQ->setAlignment(Qt::AlignHCenter);
    signal->addWidget(PB, 1, Qt::AlignHCenter);
    signal->addWidget(lblCSQ);
    body->addLayout(signal);
    MAKE(PB1, verticalBar, p, 100);
    body->addWidget(PB1);

    auto *right = new QVBoxLayout;
    right->setSpacing(4);
    // Seven gauges: the serving cell across the top, the six neighbours below it in three
    // columns of two (1 and 2 left, 3 and 4 in the middle, 5 and 6 right).
    constexpr int gaugeHeight = 75;
    constexpr int wideGauge = 702;
    constexpr int narrowGauge = 231;
    constexpr int pad = 2;
    MAKE(pnlDiag, panel, p);
    // The width is 702 + 2 * 2 = 706. The height is three gauges of 75, two outer margins of 2 and
    // two gaps of 2, which makes 233. The gauges are placed by hand, so the panel's size is fixed
    // to match them.
    pnlDiag->setFixedSize(wideGauge + 2 * pad, 3 * gaugeHeight + 2 * pad + 2 * pad);
    // The position in this table is the gauge's number: it gives both the object name and the
    // place on the panel. The members have to stay in the order 00 to 06.
    TTechHorizMeter **gauges[] = {&BTS00, &BTS01, &BTS02, &BTS03, &BTS04, &BTS05, &BTS06};
    for (int i = 0; i < 7; ++i) {
        auto *gauge = new TTechHorizMeter(pnlDiag);
        gauge->setObjectName(QStringLiteral("BTS0%1").arg(i));
        if (i == 0) {
            gauge->setGeometry(pad, pad, wideGauge, gaugeHeight);
        } else {
            // Pairs the gauges by column: 1 gives c = 0, r = 0; 2 gives c = 0, r = 1; 5 gives c =
            // 2, r = 0; 6 gives c = 2, r = 1.
            const int c = (i - 1) / 2, r = (i - 1) % 2;
            // The step is (702 - 231) / 2 = 235 in whole numbers, so the columns start at 2, 237
            // and 472 with 4 pixels between them. The rows start at 2 + 77 = 79 and 2 + 154 = 156,
            // and the last one ends at 231, one margin above the panel's lower edge.
            const int step = (wideGauge - narrowGauge) / 2;
            gauge->setGeometry(pad + c * step, pad + (r + 1) * (gaugeHeight + pad), narrowGauge, gaugeHeight);
        }
        // As the base-station readings need them: dBm from -110 to -48 in whole numbers, no
        // limit zones.
        gauge->setMin(-110);
        gauge->setMax(-48);
        gauge->setValueFormat(QStringLiteral("0"));
        gauge->setUnits(QStringLiteral("dBm"));
        gauge->setBevelInner(TBevelCut::bvRaised);
        gauge->setBevelOuter(TBevelCut::bvLowered);
        *gauges[i] = gauge;
    }
    // While the gauge panel is hidden the memo below it, added with a stretch of 1, has the whole
    // height of this side. Showing the panel takes its fixed 233 pixels from the memo.
    pnlDiag->setVisible(false);
    right->addWidget(pnlDiag);
    MAKE(memStat, memo, p, true);
    setConsoleLook(memStat, 12);
    right->addWidget(memStat, 1);
    body->addLayout(right, 1);
    v->addLayout(body, 1);
}

// ---------------------------------------------------------------------------------------------
// Test readout view

void TfrmGPRS1::buildTestReadoutView()
{
    MAKE(gbGPRSTestReadout, group, this, GetText(239));
    placeView(gbGPRSTestReadout);
    QWidget *p = gbGPRSTestReadout;
    auto *row = new QHBoxLayout(p);
    row->setContentsMargins(6, 2, 6, 6);
    row->setSpacing(8);

    auto *left = new QVBoxLayout;
    QGridLayout *fields = grid(nullptr);
    MAKE(lblIPRemote, label, p, withColon(19));
    MAKE(edIPRemote, edit, p, 15, QString(), 13);
    MAKE(lblPortRemote, label, p, withColon(20));
    MAKE(edPortRemote, edit, p, 5, QStringLiteral("2223"));
    MAKE(lblPassRemote, label, p, withColon(14));
    MAKE(edPassRemote, edit, p, 10);
    edPassRemote->setEchoMode(QLineEdit::Password);
    MAKE(lblRemoteProducer, label, p, withColon(240));
    MAKE(cbRemoteProducer, dropDown, p,
         {QStringLiteral("MERVANE"), QStringLiteral("LANDIS+GYR"), QStringLiteral("ELSTER")});
    MAKE(lblRemoteMeterNumber, label, p, withColon(241));
    MAKE(edRemoteMeterNumber, edit, p, 11);
    MAKE(lblReadTimeout, label, p, QStringLiteral("Maksymalny czas oczekiwania na połączenie [ms]:"));
    wrapLabel(lblReadTimeout, 150);
    MAKE(edReadTimeout, edit, p, 5, QStringLiteral("7000"));
    // The rows stand in the order of these calls, not in the order the controls were made: the
    // password was made third but is shown fifth.
    addRow(fields, lblIPRemote, edIPRemote);
    addRow(fields, lblPortRemote, edPortRemote);
    addRow(fields, lblRemoteProducer, cbRemoteProducer);
    addRow(fields, lblRemoteMeterNumber, edRemoteMeterNumber);
    addRow(fields, lblPassRemote, edPassRemote);
    addRow(fields, lblReadTimeout, edReadTimeout);
    // The spare width goes to the label column and none to column 2, so the edits are pushed to
    // the right and line up there.
    fields->setColumnStretch(0, 1);
    fields->setColumnStretch(2, 0);
    left->addLayout(fields);

    auto *buttons = new QGridLayout;
    MAKE(btnReadRemote, button, p, GetText(18));
    MAKE(btnBreak, button, p, QStringLiteral("Przerwij"));
    btnBreak->setVisible(false);
    // Start and break share one place: only one of them is shown at a time.
    buttons->addWidget(btnReadRemote, 0, 0);
    buttons->addWidget(btnBreak, 0, 0);
    // The empty second column takes the spare width, which keeps the buttons at the left at their
    // own size.
    buttons->setColumnStretch(1, 1);
    left->addLayout(buttons);
    MAKE(MemoStat, memo, p, true);
    left->addWidget(MemoStat, 1);
    row->addLayout(left, 1);

    // The traffic view: 70 columns by 22 rows, silver on black.
    MAKE(AdTerminal1, memo, p, true);
    setConsoleLook(AdTerminal1, 11);
    // Breaks a line at whatever character reaches the edge. Traffic without spaces would give word
    // wrapping no place to break, and there is no horizontal scroll bar to reach the rest.
    AdTerminal1->setWordWrapMode(QTextOption::WrapAnywhere);
    // When a 23rd block is added, the oldest one is dropped. A block is one paragraph of text, so
    // a long line that wraps over several rows still counts once.
    AdTerminal1->setMaximumBlockCount(22);
    AdTerminal1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    AdTerminal1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Measured after setConsoleLook, so that the size follows the font the terminal really has.
    const QFontMetrics fm(AdTerminal1->font());
    // Adds what surrounds the text on both sides: the border of the widget and the margin of the
    // document. A border of 1 and a margin of 4 give 2 + 8 = 10 pixels. Without it the last column
    // and the last row would not fit.
    const int frame = 2 * AdTerminal1->frameWidth() + 2 * int(AdTerminal1->document()->documentMargin());
    // With characters 7 pixels wide and a surround of 10, the width is 70 * 7 + 10 = 500. The
    // scroll bars are switched off above, so they take nothing from this area.
    AdTerminal1->setFixedSize(fm.horizontalAdvance(QString(70, QLatin1Char('W'))) + frame,
                              22 * fm.lineSpacing() + frame);
    row->addWidget(AdTerminal1, 0, Qt::AlignTop);
}

} // namespace kxcfg
