/*
 * Builds the tabbed widget that shows and edits the parameters of a GSM module, and keeps its
 * controls consistent with each other. Controls described in the form field table are made by
 * makeField, which names them and enters them in m_fields, where fieldControl finds them again;
 * the phonebook rows, address rows and several switches are built by hand. The constructor works
 * in a fixed order: pages first, then the preset texts, then the rules, because the last two use
 * the controls the pages create. Each rule is a small method run by a check box or radio button
 * that toggles, and it enables, clears or fills the controls that depend on it. Build decides
 * which table fields exist and adds a few groups for KX.
 */
#include "parameter_pages.h"

#include "edits.h"
#include "form_fields.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/widget_lists.h"
#include "spin_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace gsm {

namespace {

// Returns the pointer it was given, with its own type, so a control can be created, named and
// stored in its member in one expression.
template <class W> W *named(W *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

// Rows in object names count from 1 while the arrays count from 0: index 2 of cbPhoneActive is
// named "cbPhoneActive3".
QString rowName(const char *prefix, int row)
{
    return QString::fromLatin1(prefix) + QString::number(row);
}

// A label over a small column of a table, broken into lines and centred.
QLabel *columnHead(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 0.85);
    l->setFont(f);
    return l;
}

} // namespace

// The tab order follows the addTab calls. Widgets created here without a parent get one when their
// layout is installed or when the tab widget takes the page, so Qt deletes them with this object.
GsmParameterPages::GsmParameterPages(Build build, QWidget *parent) : QWidget(parent), m_build(build)
{
    setObjectName(QStringLiteral("pnlParameters"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);

    auto *top = new QHBoxLayout;
    edSerialNumber = makeField<DigitsEdit>("edSerialNumber", this);
    edSerialNumber->setMaximumWidth(110);
    // Made by hand and not through makeField, so it is not entered in m_fields and fieldControl
    // cannot return it.
    cbProgrammSerial =
        named(new QCheckBox(QStringLiteral("Programuj nr seryjny")), QStringLiteral("cbProgrammSerial"));
    cbProgrammSerial->setChecked(false);
    cbProgrammSerial->hide(); // the serial number is shown, never written
    edObjectName = makeField<QLineEdit>("edObjectName", this);
    top->addWidget(new QLabel(captionOf("edSerialNumber")));
    top->addWidget(edSerialNumber);
    top->addWidget(cbProgrammSerial);
    top->addSpacing(16);
    top->addWidget(new QLabel(captionOf("edObjectName")));
    top->addWidget(edObjectName, 1);
    v->addLayout(top);

    pcSettings = named(new QTabWidget(this), QStringLiteral("pcSettings"));
    pcSettings->addTab(buildGsmPage(), QStringLiteral("GSM/GPRS"));
    pcSettings->addTab(buildSecurityPage(), QStringLiteral("Zabezpieczenia"));
    pcSettings->addTab(buildDataPage(), QStringLiteral("Dane"));
    pcSettings->addTab(buildLogPage(), QStringLiteral("Log zdarzeń"));
    pcSettings->setCurrentIndex(0);
    v->addWidget(pcSettings, 1);

    // Needs the security and data pages to exist, since it writes into edSMSPIN and the server
    // fields. It replaces texts that makeField took from the table.
    applyPresets(m_presets);
    // Connected last, so the check states set while building do not run any rule. Connecting does
    // not run them either: the enabled states stay as built until something toggles or a rule is
    // called directly.
    connectRules();
}

// ---------------------------------------------------------------------------------------------
// Pages

QWidget *GsmParameterPages::buildGsmPage()
{
    auto *page = named(new QWidget, QStringLiteral("tsGSM"));
    auto *grid = new QGridLayout(page);

    rgWorkMode = makeField<platform::RadioGroup>("rgWorkMode", page);
    rgNetworkMode = makeField<platform::RadioGroup>("rgNetworkMode", page);
    auto *modes = new QHBoxLayout;
    modes->addWidget(rgWorkMode);
    modes->addWidget(rgNetworkMode);
    grid->addLayout(modes, 0, 0);

    // fieldGroup has to come before the field calls below it: it creates the controls of the group
    // from the table, and the members are then set to those controls by name. The other groups
    // follow the same order.
    grid->addWidget(fieldGroup("grpSIM", QStringLiteral("Parametry karty SIM:"), page), 1, 0);
    edPIN = field<DigitsEdit>("edPIN");
    edAPN = field<QLineEdit>("edAPN");
    edAPNUser = field<QLineEdit>("edAPNUser");
    edAPNPassword = field<QLineEdit>("edAPNPassword");

    // makeField by name is for controls that need their own spot in a layout. The place of such a
    // field in the table must not name a group built by fieldGroup, or the control would be made
    // twice and the later one would replace the earlier in m_fields.
    cbAllowDataSMSToAnyNumber = makeField<QCheckBox>("cbAllowDataSMSToAnyNumber", page);
    grid->addWidget(cbAllowDataSMSToAnyNumber, 2, 0, 1, 2);

    auto *sms = named(new QGroupBox(QStringLiteral("Numer centrum serwisowego SMS"), page),
                      QStringLiteral("grpSMSCenter"));
    auto *smsGrid = new QGridLayout(sms);
    cbSMSCenterNumberActive = named(new QCheckBox(QStringLiteral("Numer centrum SMS"), sms),
                                    QStringLiteral("cbSMSCenterNumberActive"));
    edSMSCenterPrefix = makeField<DigitsEdit>("edSMSCenterPrefix", sms);
    edSMSCenterPrefix->setMaximumWidth(60);
    edSMSCenterNumber = makeField<DigitsEdit>("edSMSCenterNumber", sms);
    // Takes turns with the number fields: cbSMSCenterNumberActiveClick shows this label only while
    // the check box above is off.
    lblSIMNumber = named(new QLabel(QStringLiteral("Numer będzie pobrany z karty SIM"), sms),
                         QStringLiteral("lblSIMNumber"));
    smsGrid->addWidget(cbSMSCenterNumberActive, 0, 0, 1, 3);
    smsGrid->addWidget(new QLabel(captionOf("edSMSCenterPrefix"), sms), 1, 1);
    smsGrid->addWidget(new QLabel(captionOf("edSMSCenterNumber"), sms), 1, 2);
    smsGrid->addWidget(new QLabel(QStringLiteral("+"), sms), 2, 0, Qt::AlignRight);
    smsGrid->addWidget(edSMSCenterPrefix, 2, 1);
    smsGrid->addWidget(edSMSCenterNumber, 2, 2);
    smsGrid->addWidget(lblSIMNumber, 3, 0, 1, 3);
    smsGrid->setColumnStretch(2, 1);
    grid->addWidget(sms, 3, 0);

    auto *net = named(new QGroupBox(QStringLiteral("Funkcje kontroli sieci:"), page),
                      QStringLiteral("grpNetworkControl"));
    auto *netForm = new QFormLayout(net);
    cbActiveNetworkControl1 = makeField<QCheckBox>("cbActiveNetworkControl1", net);
    edIPNetworkControl1 = makeField<QLineEdit>("edIPNetworkControl1", net);
    cbActiveNetworkControl2 = named(new QCheckBox(QStringLiteral("Adres rezerwowy"), net),
                                    QStringLiteral("cbActiveNetworkControl2"));
    edIPNetworkControl2 = makeField<QLineEdit>("edIPNetworkControl2", net);
    seNetworkControlInterval = makeField<TSpinEdit>("seNetworkControlInterval", net);
    seNetworkControlTries = makeField<TSpinEdit>("seNetworkControlTries", net);
    netForm->addRow(cbActiveNetworkControl1);
    netForm->addRow(captionOf("edIPNetworkControl1"), edIPNetworkControl1);
    netForm->addRow(cbActiveNetworkControl2);
    netForm->addRow(captionOf("edIPNetworkControl2"), edIPNetworkControl2);
    netForm->addRow(captionOf("seNetworkControlInterval"), seNetworkControlInterval);
    netForm->addRow(captionOf("seNetworkControlTries"), seNetworkControlTries);
    // Spans rows 0 and 1, beside both the mode choices and the SIM group. The check box in row 2
    // runs across both columns, so the two sides meet again below it.
    grid->addWidget(net, 0, 1, 2, 1);

    grid->addWidget(fieldGroup("grpTCPPorts", QStringLiteral("Konfiguracja portów TCP"), page), 3, 1);
    seReadTCPPort = field<TSpinEdit>("seReadTCPPort");
    seConfigTCPPort = field<TSpinEdit>("seConfigTCPPort");
    sePacketSize = field<TSpinEdit>("sePacketSize");
    sePacketTimeout = field<TSpinEdit>("sePacketTimeout");
    // Row 4 holds nothing; it takes the spare height so that the groups keep together at the top.
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

// Lays out a grid with the headings in row 0 and entry i in row i + 1. Column 0 is the switch, 1
// and 2 the prefix and number, 3 to 6 the four flags. These controls are not in the form field
// table, so code that fills or reads them has to go through the member arrays.
QGroupBox *GsmParameterPages::buildPhonebook()
{
    auto *box = named(new QGroupBox(QStringLiteral("Książka telefoniczna")), QStringLiteral("grpPhonebook"));
    auto *g = new QGridLayout(box);
    g->setVerticalSpacing(2);
    g->addWidget(columnHead(QStringLiteral("prefix"), box), 0, 1);
    g->addWidget(columnHead(QStringLiteral("nr telefonu"), box), 0, 2);
    // The order must match the list of flags added to each row below, as both are placed by
    // counting up from column 3.
    const QString heads[] = {QStringLiteral("ODBIÓR DANYCH"), QStringLiteral("HARMONOGRAM"),
                             QStringLiteral("STEROWANIE WYŁĄCZNIKIEM"), QStringLiteral("ZDALNY RESTART")};
    for (int c = 0; c < 4; ++c)
        g->addWidget(columnHead(heads[c], box), 0, 3 + c);
    for (int i = 0; i < phoneRows; ++i) {
        const int row = i + 1;
        cbPhoneActive[i] =
            named(new QCheckBox(QStringLiteral("%1: +").arg(row), box), rowName("cbPhoneActive", row));
        edPhonePrefix[i] = named(new DigitsEdit(4, box), rowName("edPhonePrefix", row));
        edPhonePrefix[i]->setMaximumWidth(56);
        edPhoneNumber[i] = named(new DigitsEdit(10, box), rowName("edPhoneNumber", row));
        edPhoneNumber[i]->setMinimumWidth(110);
        // Fixes the natural height as the minimum, so the grid cannot squeeze the edits when the
        // many rows compete for the height of the page.
        for (QLineEdit *e :
             {static_cast<QLineEdit *>(edPhonePrefix[i]), static_cast<QLineEdit *>(edPhoneNumber[i])})
            e->setMinimumHeight(e->sizeHint().height());
        cbPhoneData[i] = named(new QCheckBox(box), rowName("cbPhoneData", row));
        cbPhoneScheduler[i] = named(new QCheckBox(box), rowName("cbPhoneScheduler", row));
        cbPhoneLatch[i] = named(new QCheckBox(box), rowName("cbPhoneLatch", row));
        cbPhoneRestart[i] = named(new QCheckBox(box), rowName("cbPhoneRestart", row));
        g->addWidget(cbPhoneActive[i], row, 0);
        g->addWidget(edPhonePrefix[i], row, 1);
        g->addWidget(edPhoneNumber[i], row, 2);
        int c = 3;
        for (QCheckBox *flag : {cbPhoneData[i], cbPhoneScheduler[i], cbPhoneLatch[i], cbPhoneRestart[i]})
            g->addWidget(flag, row, c++, Qt::AlignHCenter);
    }
    for (int c = 3; c < 7; ++c)
        g->setColumnMinimumWidth(c, 86);
    g->setColumnStretch(2, 1);
    return box;
}

// Row 0 holds the switch for the whole list and entry i sits in row i + 1. Only that switch comes
// from the table; the row controls are reached through the arrays, and cbEnableFirewallClick
// governs them together.
QGroupBox *GsmParameterPages::buildAddressBook()
{
    auto *box = named(new QGroupBox(QStringLiteral("Książka adresowa (dozwolone adresy IP):")),
                      QStringLiteral("grpAddressBook"));
    auto *g = new QGridLayout(box);
    g->setVerticalSpacing(2);
    cbEnableFirewall = makeField<QCheckBox>("cbEnableFirewall", box);
    g->addWidget(cbEnableFirewall, 0, 0, 1, 5);
    for (int i = 0; i < ipRows; ++i) {
        const int row = i + 1;
        cbIPActive[i] = named(new QCheckBox(QStringLiteral("%1:").arg(row), box), rowName("cbIPActive", row));
        edActiveIP[i] = named(new IpAddressEdit(box), rowName("edActiveIP", row));
        edActiveIP[i]->setMinimumWidth(120);
        cbActiveIPRead[i] =
            named(new QCheckBox(QStringLiteral("ODCZYT DANYCH"), box), rowName("cbActiveIPRead", row));
        cbActiveIPConfig[i] =
            named(new QCheckBox(QStringLiteral("KONFIGURACJA"), box), rowName("cbActiveIPConfig", row));
        g->addWidget(cbIPActive[i], row, 0);
        g->addWidget(new QLabel(QStringLiteral("Adres IP:"), box), row, 1);
        g->addWidget(edActiveIP[i], row, 2);
        g->addWidget(cbActiveIPRead[i], row, 3);
        g->addWidget(cbActiveIPConfig[i], row, 4);
    }
    g->setColumnStretch(2, 1);
    return box;
}

// Puts the phonebook across the full width, with the address book below it on the left and the
// passwords, restart and, for KX, meter groups on the right. Each column ends in a stretch, so a
// shorter one stays at the top instead of spreading out.
QWidget *GsmParameterPages::buildSecurityPage()
{
    auto *page = named(new QWidget, QStringLiteral("tsSecurity"));
    auto *grid = new QGridLayout(page);
    grid->addWidget(buildPhonebook(), 0, 0, 1, 2);

    QGroupBox *auth = fieldGroup("grpAuthorizations", QStringLiteral("Autoryzacje:"), page);
    edMeterPassword = field<PasswordEdit>("edMeterPassword");
    edSMSPIN = field<PasswordEdit>("edSMSPIN");
    edRemoteConfigPassword = field<PasswordEdit>("edRemoteConfigPassword");

    auto *restart =
        named(new QGroupBox(QStringLiteral("Restart modułu"), page), QStringLiteral("grpRestart"));
    auto *restartRow = new QGridLayout(restart);
    cbDailyRestart = makeField<QCheckBox>("cbDailyRestart", restart);
    dtpDailyRestart = makeField<QTimeEdit>("dtpDailyRestart", restart);
    restartRow->addWidget(cbDailyRestart, 0, 0, 1, 2);
    restartRow->addWidget(dtpDailyRestart, 1, 1, Qt::AlignLeft);
    restartRow->setColumnMinimumWidth(0, 20);
    restartRow->setColumnStretch(1, 1);

    auto *right = new QVBoxLayout;
    right->addWidget(auth);
    right->addWidget(restart);
    // Only KX gets this group. For XJ cbBaudSpeed is not set here, so code shared by both builds
    // has to allow for that before using it.
    if (m_build == Build::KX) {
        auto *meter = named(new QGroupBox(QStringLiteral("Interfejs licznika:"), page),
                            QStringLiteral("grpMeterInterface"));
        auto *meterRow = new QHBoxLayout(meter);
        cbBaudSpeed = makeField<QComboBox>("cbBaudSpeed", meter);
        meterRow->addWidget(new QLabel(captionOf("cbBaudSpeed"), meter));
        meterRow->addWidget(cbBaudSpeed);
        meterRow->addStretch();
        right->addWidget(meter);
    }
    right->addStretch();
    auto *book = buildAddressBook();
    auto *left = new QVBoxLayout;
    left->addWidget(book);
    left->addStretch();
    grid->addLayout(left, 1, 0);
    grid->addLayout(right, 1, 1);
    grid->setRowStretch(2, 1);
    return page;
}

QWidget *GsmParameterPages::buildDataPage()
{
    auto *page = named(new QWidget, QStringLiteral("tsData"));
    auto *grid = new QGridLayout(page);

    grid->addWidget(fieldGroup("jvgbDataServer", QStringLiteral("Serwer danych:"), page), 0, 0);
    edtAddr1 = field<QLineEdit>("edtAddr1");
    spePort1 = field<TSpinEdit>("spePort1");
    edtAddr2 = field<QLineEdit>("edtAddr2");
    spePort2 = field<TSpinEdit>("spePort2");
    edtAddrNUR = field<QLineEdit>("edtAddrNUR");
    edtKey = field<QLineEdit>("edtKey");
    // Wide enough for about 40 digits, the length to which applyPresets cuts the key, so that a
    // full key can be read without scrolling.
    edtKey->setMinimumWidth(edtKey->fontMetrics().horizontalAdvance(QString(40, u'0')));

    QGroupBox *ntp = fieldGroup("jvgbNTPServer", QStringLiteral("Serwer NTP:"), page);
    cbSyncAfterSave = field<QCheckBox>("cbSyncAfterSave");
    edtNTPAddress = field<QLineEdit>("edtNTPAddress");
    speNTPPort = field<TSpinEdit>("speNTPPort");
    dtpSyncTime = field<QTimeEdit>("dtpSyncTime");
    if (m_build == Build::KX) {
        // The cast relies on fieldGroup always giving its box a QFormLayout. A different layout
        // there would make this cast, and the one for the reading group below, invalid.
        auto *ntpForm = static_cast<QFormLayout *>(ntp->layout());
        auto *utc = new QLabel(QStringLiteral("Przesunięcie czasu astronomicznego w stosunku do UTC:"), ntp);
        utc->setWordWrap(true);
        ntpForm->addRow(utc);
        cbGMTHours = makeField<QComboBox>("cbGMTHours", ntp);
        cbGMTMinutes = makeField<QComboBox>("cbGMTMinutes", ntp);
        auto *offset = new QHBoxLayout;
        offset->addWidget(cbGMTHours);
        offset->addWidget(new QLabel(captionOf("cbGMTHours"), ntp));
        offset->addSpacing(12);
        offset->addWidget(cbGMTMinutes);
        offset->addWidget(new QLabel(captionOf("cbGMTMinutes"), ntp));
        offset->addStretch();
        ntpForm->addRow(offset);
    }
    grid->addWidget(ntp, 0, 1);

    QGroupBox *reading = fieldGroup("jvgbDataReading", QStringLiteral("Odczyt danych:"), page);
    speDataInterval = field<TSpinEdit>("speDataInterval");
    // This check box takes the place of the label in front of speRESTInterval, which is why it
    // borrows that field's caption. It has no table entry of its own.
    chbRESTInterval =
        named(new QCheckBox(captionOf("speRESTInterval"), reading), QStringLiteral("chbRESTInterval"));
    // Starts ticked for XJ and clear for KX. The rule that enables speRESTInterval is not
    // connected yet, so this line alone does not change the spin box.
    chbRESTInterval->setChecked(m_build == Build::XJ);
    speRESTInterval = makeField<TSpinEdit>("speRESTInterval", reading);
    static_cast<QFormLayout *>(reading->layout())->addRow(chbRESTInterval, speRESTInterval);
    grid->addWidget(reading, 1, 0);

    auto *sched = named(new QGroupBox(QStringLiteral("Harmonogram wysyłania SMS"), page),
                        QStringLiteral("grpSMSScheduler"));
    auto *schedGrid = new QGridLayout(sched);
    cbSMSSchedulerActive = named(new QCheckBox(QStringLiteral("Harmonogram włączony"), sched),
                                 QStringLiteral("cbSMSSchedulerActive"));
    rbSMSSchedulerMonthly = named(new QRadioButton(QStringLiteral("Raz w miesiącu"), sched),
                                  QStringLiteral("rbSMSSchedulerMonthly"));
    rbSMSSchedulerDaily =
        named(new QRadioButton(QStringLiteral("Codziennie"), sched), QStringLiteral("rbSMSSchedulerDaily"));
    // One of the two radio buttons has to be on from the start, because rbSMSSchedulerMonthlyClick
    // reads the monthly one to decide whether a day can be chosen.
    rbSMSSchedulerMonthly->setChecked(true);
    platform::keepTabStopOnChecked({rbSMSSchedulerMonthly, rbSMSSchedulerDaily});
    seSchedulerDay = makeField<TSpinEdit>("seSchedulerDay", sched);
    dtpSchedulerTime = makeField<QTimeEdit>("dtpSchedulerTime", sched);
    schedGrid->addWidget(cbSMSSchedulerActive, 0, 0, 1, 4);
    schedGrid->addWidget(rbSMSSchedulerMonthly, 1, 0);
    schedGrid->addWidget(new QLabel(captionOf("seSchedulerDay"), sched), 1, 1, Qt::AlignRight);
    schedGrid->addWidget(seSchedulerDay, 1, 2);
    schedGrid->addWidget(rbSMSSchedulerDaily, 2, 0);
    schedGrid->addWidget(new QLabel(captionOf("dtpSchedulerTime"), sched), 3, 1, Qt::AlignRight);
    schedGrid->addWidget(dtpSchedulerTime, 3, 2);
    schedGrid->setColumnStretch(3, 1);
    grid->addWidget(sched, 1, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

QWidget *GsmParameterPages::buildLogPage()
{
    auto *page = named(new QWidget, QStringLiteral("tsLog"));
    auto *form = new QFormLayout(page);
    // The arguments are minimum, maximum and starting value, as in makeField, so the field opens
    // at its maximum of 3000. A step of 5 applies to the arrows: one step down gives 2995.
    seHowManyEvents = named(new TSpinEdit(1, 3000, 3000, page), QStringLiteral("seHowManyEvents"));
    seHowManyEvents->setSingleStep(5);
    form->addRow(QStringLiteral("Ilość zdarzeń do odczytu:"), seHowManyEvents);
    cbClearLog = named(new QCheckBox(QStringLiteral("Wyczyść zawartość loga zdarzeń"), page),
                       QStringLiteral("cbClearLog"));
    form->addRow(cbClearLog);
    return page;
}

// ---------------------------------------------------------------------------------------------
// Fields

QWidget *GsmParameterPages::makeField(const FormField &f, QWidget *parent)
{
    const QString caption = QString::fromUtf8(f.caption);
    // The meaning depends on the control: the value itself for a spin box, 1 for a ticked check
    // box, and an item index for radio groups and combo boxes.
    const int preset = f.presetIn(m_build);
    QWidget *w = nullptr;
    switch (f.control) {
    case Control::Text: {
        auto *e = new QLineEdit(parent);
        e->setMaxLength(f.width);
        w = e;
        break;
    }
    case Control::Digits: {
        auto *e = new DigitsEdit(f.width, parent);
        if (f.readOnly) {
            e->setReadOnly(true);
            // A read-only edit keeps its normal background in Qt, so the base colour is taken from
            // the buttons to show that it cannot be typed in.
            QPalette grey = e->palette();
            grey.setColor(QPalette::Base, grey.color(QPalette::Button));
            e->setPalette(grey);
        }
        w = e;
        break;
    }
    case Control::Password: {
        auto *e = new PasswordEdit(f.width, parent);
        // The pattern also accepts an empty text, so a digits-only password can be cleared. The
        // validator has the edit as its parent and is deleted with it.
        if (f.digitsOnly)
            e->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]*$")), e));
        w = e;
        break;
    }
    case Control::Spin: w = new TSpinEdit(f.minimum, f.maximum, preset, parent); break;
    case Control::Check: {
        auto *c = new QCheckBox(caption, parent);
        c->setChecked(preset == 1);
        w = c;
        break;
    }
    case Control::Radio: {
        auto *g = new platform::RadioGroup(caption, f.items, parent);
        g->setItemIndex(preset);
        w = g;
        break;
    }
    case Control::Numbers:
    case Control::Steps: {
        auto *c = new QComboBox(parent);
        c->addItems(f.items);
        c->setCurrentIndex(preset);
        w = c;
        break;
    }
    case Control::Time: {
        auto *t = new QTimeEdit(f.presetTime, parent);
        t->setDisplayFormat(QStringLiteral("HH:mm"));
        // Keeps the time edit at its natural width where a form layout would otherwise stretch it;
        // the vertical policy stays as it was.
        t->setSizePolicy(QSizePolicy::Fixed, t->sizePolicy().verticalPolicy());
        w = t;
        break;
    }
    }
    // Applies to each control derived from QLineEdit, so the cases above need not set the text
    // themselves. presetText is read through the pointer and must therefore never be null; an
    // empty string means there is nothing to set.
    if (auto *e = qobject_cast<QLineEdit *>(w); e && *f.presetText)
        e->setText(QString::fromUtf8(f.presetText));
    if (f.hint)
        w->setToolTip(QString::fromUtf8(f.hint));
    // The object name and the key in m_fields are the same table name, so names must be unique: a
    // second insert under one name replaces the first entry.
    w->setObjectName(QString::fromLatin1(f.name));
    m_fields.insert(w->objectName(), w);
    return w;
}

// The name must be in the table and belong to the current build. The assert checks this only in
// debug builds, and the entry is dereferenced right after, so fields limited to one build have to
// be requested under a test of m_build.
QWidget *GsmParameterPages::makeField(const char *name, QWidget *parent)
{
    const FormField *f = formField(QString::fromLatin1(name));
    Q_ASSERT(f && f->inBuild(m_build));
    return makeField(*f, parent);
}

// Collects the fields whose place equals the given name and that belong to this build, so the
// order of the table is the order of the rows. The place also becomes the object name of the box.
// A place that matches nothing gives an empty box.
QGroupBox *GsmParameterPages::fieldGroup(const char *place, const QString &title, QWidget *parent)
{
    auto *box = named(new QGroupBox(title, parent), QString::fromLatin1(place));
    auto *form = new QFormLayout(box);
    for (const FormField &f : formFields()) {
        if (!f.inBuild(m_build) || qstrcmp(f.place, place) != 0)
            continue;
        QWidget *w = makeField(f, box);
        if (f.control == Control::Check)
            form->addRow(w); // a check box is its own caption
        else
            form->addRow(QString::fromUtf8(f.caption), w);
    }
    return box;
}

// Returns null for a field whose control was not made, for instance one that belongs to the other
// build.
QWidget *GsmParameterPages::fieldControl(const FormField &f) const
{
    return m_fields.value(QString::fromLatin1(f.name));
}

// Looks in the table and not at the controls, so it works before a control exists and whatever the
// build. An unknown name gives an empty string.
QString GsmParameterPages::captionOf(const char *name)
{
    const FormField *f = formField(QString::fromLatin1(name));
    return f ? QString::fromUtf8(f->caption) : QString();
}

// An unknown name gives a null QTime, which isValid() reports as false.
QTime GsmParameterPages::presetTimeOf(const char *name)
{
    const FormField *f = formField(QString::fromLatin1(name));
    return f ? f->presetTime : QTime();
}

// Overwrites six fields, whatever they hold, and an empty preset clears its field. The code is cut
// to 4 characters and the key to 40, so "123456" would appear as "1234". The constructor passes
// m_presets itself, which makes the first assignment a harmless self-assignment.
void GsmParameterPages::applyPresets(const FormPresets &p)
{
    m_presets = p;
    edSMSPIN->setText(p.authorizationCode.left(4));
    edtKey->setText(p.apiKey.left(40));
    edtAddr1->setText(p.dataServer1);
    edtAddr2->setText(p.dataServer2);
    edtAddrNUR->setText(p.nurServer);
    edtNTPAddress->setText(p.ntpServer);
}

// ---------------------------------------------------------------------------------------------
// Rules

void GsmParameterPages::connectRules()
{
    // Uses toggled and not clicked, so the rules also run when code changes a check box, as when a
    // form is filled. Setting a state that is already there emits nothing, so in that case the
    // rule does not run.
    const auto onToggle = [this](QAbstractButton *b, auto rule) {
        connect(b, &QAbstractButton::toggled, this, rule);
    };
    onToggle(cbActiveNetworkControl1, [this]() { cbActiveNetworkControl1Click(); });
    onToggle(cbActiveNetworkControl2, [this]() { cbActiveNetworkControl2Click(); });
    onToggle(cbDailyRestart, [this]() { cbDailyRestartClick(); });
    onToggle(chbRESTInterval, [this]() { chbRESTIntervalClick(); });
    onToggle(cbSMSCenterNumberActive, [this]() { cbSMSCenterNumberActiveClick(); });
    onToggle(cbEnableFirewall, [this]() { cbEnableFirewallClick(); });
    // These buttons share one rule that works out the whole state of the scheduler group.
    // Switching between the radio buttons toggles both, so the rule runs twice with the same final
    // result.
    QList<QAbstractButton *> schedule{cbSMSSchedulerActive, rbSMSSchedulerMonthly, rbSMSSchedulerDaily};
    // The control may be absent, and connect cannot work with a null sender.
    if (cbSyncAfterSave)
        schedule.append(cbSyncAfterSave);
    for (QAbstractButton *b : schedule)
        onToggle(b, [this]() { rbSMSSchedulerMonthlyClick(); });
    for (int i = 0; i < phoneRows; ++i) {
        // Captured by value, so each connection keeps its own row. The rules take rows counted
        // from 1, like the object names, and subtract 1 for the arrays.
        const int row = i + 1;
        onToggle(cbPhoneActive[i], [this, row]() { cbPhoneActive1Click(row); });
        onToggle(cbPhoneData[i], [this, row]() { cbPhoneData1Click(row); });
        onToggle(cbPhoneRestart[i], [this, row]() { cbPhoneRestart1Click(row); });
    }
    for (int i = 0; i < ipRows; ++i) {
        const int row = i + 1;
        onToggle(cbIPActive[i], [this, row]() { cbIPActive1Click(row); });
    }
    for (PasswordEdit *e : {edMeterPassword, edSMSPIN, edRemoteConfigPassword})
        connect(e, &PasswordEdit::rightButtonClick, this,
                [this, e]() { edRemoteConfigPasswordRightButtonClick(e); });
}

// Switching off also resets the second address but leaves the first address and the tick of
// cbActiveNetworkControl2 as they were. After switching on again with that tick still set, the
// second address can be edited and reads 0.0.0.0.
void GsmParameterPages::cbActiveNetworkControl1Click()
{
    const bool on = cbActiveNetworkControl1->isChecked();
    platform::setEnabled(
        {edIPNetworkControl1, cbActiveNetworkControl2, seNetworkControlInterval, seNetworkControlTries}, on);
    if (!on)
        edIPNetworkControl2->setText(QStringLiteral("0.0.0.0"));
    // Needs both switches, so it is set apart from the list above, which follows the first switch
    // alone.
    edIPNetworkControl2->setEnabled(on && cbActiveNetworkControl2->isChecked());
}

void GsmParameterPages::cbActiveNetworkControl2Click()
{
    const bool on = cbActiveNetworkControl2->isChecked();
    edIPNetworkControl2->setEnabled(on);
    if (!on)
        edIPNetworkControl2->setText(QStringLiteral("0.0.0.0"));
}

void GsmParameterPages::cbDailyRestartClick()
{
    dtpDailyRestart->setEnabled(cbDailyRestart->isChecked());
}

void GsmParameterPages::chbRESTIntervalClick()
{
    speRESTInterval->setEnabled(chbRESTInterval->isChecked());
}

// The day can be edited only for an active monthly schedule, the time for either kind. With the
// schedule on and "Codziennie" chosen, the time is enabled and the day is not. Nothing is cleared,
// so the choice and values survive switching off.
void GsmParameterPages::rbSMSSchedulerMonthlyClick()
{
    const bool on = cbSMSSchedulerActive->isChecked();
    seSchedulerDay->setEnabled(on && rbSMSSchedulerMonthly->isChecked());
    platform::setEnabled({dtpSchedulerTime, rbSMSSchedulerMonthly, rbSMSSchedulerDaily}, on);
}

// Switching on puts "48" into a blank prefix, and spaces alone count as blank; a prefix already
// there is kept. Switching off empties both edits, so the number is lost.
void GsmParameterPages::cbSMSCenterNumberActiveClick()
{
    const bool on = cbSMSCenterNumberActive->isChecked();
    platform::setEnabled({edSMSCenterPrefix, edSMSCenterNumber}, on);
    if (on) {
        if (edSMSCenterPrefix->text().trimmed().isEmpty())
            edSMSCenterPrefix->setText(QStringLiteral("48"));
    } else {
        edSMSCenterPrefix->clear();
        edSMSCenterNumber->clear();
    }
    lblSIMNumber->setVisible(!on);
}

// Handles one phonebook row. Switching off empties the prefix and number and removes all four
// flags, so an inactive row holds no leftovers; switching on restores nothing but a default
// prefix.
void GsmParameterPages::cbPhoneActive1Click(int row)
{
    const int i = row - 1;
    const bool on = cbPhoneActive[i]->isChecked();
    platform::setEnabled({edPhonePrefix[i], edPhoneNumber[i]}, on);
    if (on) {
        if (edPhonePrefix[i]->text().trimmed().isEmpty())
            edPhonePrefix[i]->setText(QStringLiteral("48"));
    } else {
        edPhonePrefix[i]->clear();
        edPhoneNumber[i]->clear();
    }
    for (QCheckBox *flag : {cbPhoneData[i], cbPhoneScheduler[i], cbPhoneLatch[i], cbPhoneRestart[i]}) {
        flag->setEnabled(on);
        // Unticking the data or restart flag runs its own rule, but those rules act only on a
        // ticked box, so nothing further happens.
        if (!on)
            flag->setChecked(false);
    }
}

// Together with cbPhoneRestart1Click this keeps the data and restart flags of a row from being
// ticked at once. The last one ticked wins: if code sets data and then restart, only restart
// stays. The scheduler and latch flags take no part.
void GsmParameterPages::cbPhoneData1Click(int row)
{
    if (cbPhoneData[row - 1]->isChecked())
        cbPhoneRestart[row - 1]->setChecked(false);
}

// The chain ends after one step: unticking the data flag calls cbPhoneData1Click, which finds it
// clear and leaves the restart flag alone.
void GsmParameterPages::cbPhoneRestart1Click(int row)
{
    if (cbPhoneRestart[row - 1]->isChecked())
        cbPhoneData[row - 1]->setChecked(false);
}

// An address row that is switched off loses its address and both permissions, so switching it on
// again starts from an empty row.
void GsmParameterPages::cbIPActive1Click(int row)
{
    const int i = row - 1;
    const bool on = cbIPActive[i]->isChecked();
    platform::setEnabled({edActiveIP[i], cbActiveIPRead[i], cbActiveIPConfig[i]}, on);
    if (!on) {
        edActiveIP[i]->clear();
        cbActiveIPRead[i]->setChecked(false);
        cbActiveIPConfig[i]->setChecked(false);
    }
}

// Switching off unticks and disables every row, which also erases the addresses. Switching on only
// makes the row switches available; the rows stay unticked until chosen.
void GsmParameterPages::cbEnableFirewallClick()
{
    const bool on = cbEnableFirewall->isChecked();
    for (QCheckBox *b : cbIPActive) {
        b->setEnabled(on);
        if (!on)
            b->setChecked(false);
    }
    // Called for each row directly, because a row that was already unticked emits no toggled
    // signal and its edits would keep their old enabled state. For rows that were just unticked
    // this repeats the rule without further effect.
    for (int row = 1; row <= ipRows; ++row)
        cbIPActive1Click(row);
}

// Serves all three password edits despite its name; connectRules passes the one that sent the
// signal.
void GsmParameterPages::edRemoteConfigPasswordRightButtonClick(PasswordEdit *edit)
{
    edit->preview();
}

} // namespace gsm
