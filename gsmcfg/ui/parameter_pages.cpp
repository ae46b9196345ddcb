#include "parameter_pages.h"

#include "edits.h"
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
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace gsm {

namespace {

template <class W> W *named(W *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

QLineEdit *textEdit(const QString &name, int maxLength, QWidget *parent)
{
    auto *e = named(new QLineEdit(parent), name);
    e->setMaxLength(maxLength);
    return e;
}

QTimeEdit *timeEdit(const QString &name, QTime preset, QWidget *parent)
{
    auto *t = named(new QTimeEdit(preset, parent), name);
    t->setDisplayFormat(QStringLiteral("HH:mm"));
    t->setSizePolicy(QSizePolicy::Fixed, t->sizePolicy().verticalPolicy());
    return t;
}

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

GsmParameterPages::GsmParameterPages(Build build, QWidget *parent) : QWidget(parent), m_build(build)
{
    setObjectName(QStringLiteral("pnlParameters"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);

    auto *top = new QHBoxLayout;
    edSerialNumber = named(new DigitsEdit(8), QStringLiteral("edSerialNumber"));
    edSerialNumber->setText(QStringLiteral("00000000"));
    edSerialNumber->setReadOnly(true);
    QPalette grey = edSerialNumber->palette();
    grey.setColor(QPalette::Base, grey.color(QPalette::Button));
    edSerialNumber->setPalette(grey);
    edSerialNumber->setMaximumWidth(110);
    cbProgrammSerial =
        named(new QCheckBox(QStringLiteral("Programuj nr seryjny")), QStringLiteral("cbProgrammSerial"));
    cbProgrammSerial->setChecked(false);
    cbProgrammSerial->hide(); // the serial number is shown, never written
    edObjectName = textEdit(QStringLiteral("edObjectName"), 30, this);
    top->addWidget(new QLabel(QStringLiteral("Nr seryjny:")));
    top->addWidget(edSerialNumber);
    top->addWidget(cbProgrammSerial);
    top->addSpacing(16);
    top->addWidget(new QLabel(QStringLiteral("Nazwa obiektu:")));
    top->addWidget(edObjectName, 1);
    v->addLayout(top);

    pcSettings = named(new QTabWidget(this), QStringLiteral("pcSettings"));
    pcSettings->addTab(buildGsmPage(), QStringLiteral("GSM/GPRS"));
    pcSettings->addTab(buildSecurityPage(), QStringLiteral("Zabezpieczenia"));
    pcSettings->addTab(buildDataPage(), QStringLiteral("Dane"));
    pcSettings->addTab(buildLogPage(), QStringLiteral("Log zdarzeń"));
    pcSettings->setCurrentIndex(0);
    v->addWidget(pcSettings, 1);

    applyPresets(m_presets);
    connectRules();
}

// ---------------------------------------------------------------------------------------------
// Pages

QWidget *GsmParameterPages::buildGsmPage()
{
    auto *page = named(new QWidget, QStringLiteral("tsGSM"));
    auto *grid = new QGridLayout(page);

    rgWorkMode =
        named(new platform::RadioGroup(
                  QStringLiteral("Tryb pracy:"),
                  {QStringLiteral("GPRS + SMS"), QStringLiteral("GPRS"), QStringLiteral("SMS")}, page),
              QStringLiteral("rgWorkMode"));
    rgWorkMode->setItemIndex(m_build == Build::XJ ? GsmWorkMode::GprsSms : GsmWorkMode::Gprs);
    rgNetworkMode =
        named(new platform::RadioGroup(
                  QStringLiteral("Tryb pracy sieci:"),
                  {QStringLiteral("Auto (2G/3G)"), QStringLiteral("2G"), QStringLiteral("3G")}, page),
              QStringLiteral("rgNetworkMode"));
    rgNetworkMode->setToolTip(QStringLiteral("Parametr uwzględniany od wersji 01.03 modułu"));
    rgNetworkMode->setItemIndex(0);
    auto *modes = new QHBoxLayout;
    modes->addWidget(rgWorkMode);
    modes->addWidget(rgNetworkMode);
    grid->addLayout(modes, 0, 0);

    auto *sim = named(new QGroupBox(QStringLiteral("Parametry karty SIM:"), page), QStringLiteral("grpSIM"));
    auto *simForm = new QFormLayout(sim);
    edPIN = named(new DigitsEdit(8, sim), QStringLiteral("edPIN"));
    edAPN = textEdit(QStringLiteral("edAPN"), 30, sim);
    edAPNUser = textEdit(QStringLiteral("edAPNUser"), 20, sim);
    edAPNPassword = textEdit(QStringLiteral("edAPNPassword"), 20, sim);
    simForm->addRow(QStringLiteral("PIN:"), edPIN);
    simForm->addRow(QStringLiteral("APN:"), edAPN);
    simForm->addRow(QStringLiteral("Użytkownik:"), edAPNUser);
    simForm->addRow(QStringLiteral("Hasło:"), edAPNPassword);
    grid->addWidget(sim, 1, 0);

    cbAllowDataSMSToAnyNumber =
        named(new QCheckBox(QStringLiteral("Zezwól na odsyłanie SMS z danymi na numery spoza książki"), page),
              QStringLiteral("cbAllowDataSMSToAnyNumber"));
    grid->addWidget(cbAllowDataSMSToAnyNumber, 2, 0, 1, 2);

    auto *sms = named(new QGroupBox(QStringLiteral("Numer centrum serwisowego SMS"), page),
                      QStringLiteral("grpSMSCenter"));
    auto *smsGrid = new QGridLayout(sms);
    cbSMSCenterNumberActive = named(new QCheckBox(QStringLiteral("Numer centrum SMS"), sms),
                                    QStringLiteral("cbSMSCenterNumberActive"));
    edSMSCenterPrefix = named(new DigitsEdit(4, sms), QStringLiteral("edSMSCenterPrefix"));
    edSMSCenterPrefix->setMaximumWidth(60);
    edSMSCenterNumber = named(new DigitsEdit(10, sms), QStringLiteral("edSMSCenterNumber"));
    lblSIMNumber = named(new QLabel(QStringLiteral("Numer będzie pobrany z karty SIM"), sms),
                         QStringLiteral("lblSIMNumber"));
    smsGrid->addWidget(cbSMSCenterNumberActive, 0, 0, 1, 3);
    smsGrid->addWidget(new QLabel(QStringLiteral("prefix"), sms), 1, 1);
    smsGrid->addWidget(new QLabel(QStringLiteral("nr telefonu"), sms), 1, 2);
    smsGrid->addWidget(new QLabel(QStringLiteral("+"), sms), 2, 0, Qt::AlignRight);
    smsGrid->addWidget(edSMSCenterPrefix, 2, 1);
    smsGrid->addWidget(edSMSCenterNumber, 2, 2);
    smsGrid->addWidget(lblSIMNumber, 3, 0, 1, 3);
    smsGrid->setColumnStretch(2, 1);
    grid->addWidget(sms, 3, 0);

    auto *net = named(new QGroupBox(QStringLiteral("Funkcje kontroli sieci:"), page),
                      QStringLiteral("grpNetworkControl"));
    auto *netForm = new QFormLayout(net);
    cbActiveNetworkControl1 = named(new QCheckBox(QStringLiteral("Aktywna funkcja kontroli sieci"), net),
                                    QStringLiteral("cbActiveNetworkControl1"));
    edIPNetworkControl1 = textEdit(QStringLiteral("edIPNetworkControl1"), 64, net);
    cbActiveNetworkControl2 = named(new QCheckBox(QStringLiteral("Adres rezerwowy"), net),
                                    QStringLiteral("cbActiveNetworkControl2"));
    edIPNetworkControl2 = textEdit(QStringLiteral("edIPNetworkControl2"), 64, net);
    // The interval field of the module holds at most 65535 seconds.
    seNetworkControlInterval =
        named(new TSpinEdit(60, 65535, 600, net), QStringLiteral("seNetworkControlInterval"));
    seNetworkControlTries = named(new TSpinEdit(1, 10, 3, net), QStringLiteral("seNetworkControlTries"));
    netForm->addRow(cbActiveNetworkControl1);
    netForm->addRow(QStringLiteral("Adres dla PING:"), edIPNetworkControl1);
    netForm->addRow(cbActiveNetworkControl2);
    netForm->addRow(QStringLiteral("Adres dla PING:"), edIPNetworkControl2);
    netForm->addRow(QStringLiteral("Interwał kontroli [s]:"), seNetworkControlInterval);
    netForm->addRow(QStringLiteral("Ilość prób ponowień:"), seNetworkControlTries);
    grid->addWidget(net, 0, 1, 2, 1);

    auto *tcp =
        named(new QGroupBox(QStringLiteral("Konfiguracja portów TCP"), page), QStringLiteral("grpTCPPorts"));
    auto *tcpForm = new QFormLayout(tcp);
    seReadTCPPort = named(new TSpinEdit(1, 65535, 2222, tcp), QStringLiteral("seReadTCPPort"));
    seConfigTCPPort = named(new TSpinEdit(1, 65535, 10080, tcp), QStringLiteral("seConfigTCPPort"));
    sePacketSize = named(new TSpinEdit(1, 512, 512, tcp), QStringLiteral("sePacketSize"));
    sePacketTimeout = named(new TSpinEdit(10, 500, 100, tcp), QStringLiteral("sePacketTimeout"));
    tcpForm->addRow(QStringLiteral("Port TCP odczytu danych:"), seReadTCPPort);
    tcpForm->addRow(QStringLiteral("Port TCP konfiguracji:"), seConfigTCPPort);
    tcpForm->addRow(QStringLiteral("Rozmiar pakietu [B]:"), sePacketSize);
    tcpForm->addRow(QStringLiteral("Przedawnienie [ms]:"), sePacketTimeout);
    grid->addWidget(tcp, 3, 1);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

QGroupBox *GsmParameterPages::buildPhonebook()
{
    auto *box = named(new QGroupBox(QStringLiteral("Książka telefoniczna")), QStringLiteral("grpPhonebook"));
    auto *g = new QGridLayout(box);
    g->setVerticalSpacing(2);
    g->addWidget(columnHead(QStringLiteral("prefix"), box), 0, 1);
    g->addWidget(columnHead(QStringLiteral("nr telefonu"), box), 0, 2);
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

QGroupBox *GsmParameterPages::buildAddressBook()
{
    auto *box = named(new QGroupBox(QStringLiteral("Książka adresowa (dozwolone adresy IP):")),
                      QStringLiteral("grpAddressBook"));
    auto *g = new QGridLayout(box);
    g->setVerticalSpacing(2);
    cbEnableFirewall = named(new QCheckBox(QStringLiteral("Włącz ograniczenie połączeń przez GPRS"), box),
                             QStringLiteral("cbEnableFirewall"));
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

QWidget *GsmParameterPages::buildSecurityPage()
{
    auto *page = named(new QWidget, QStringLiteral("tsSecurity"));
    auto *grid = new QGridLayout(page);
    grid->addWidget(buildPhonebook(), 0, 0, 1, 2);

    auto *auth =
        named(new QGroupBox(QStringLiteral("Autoryzacje:"), page), QStringLiteral("grpAuthorizations"));
    auto *authForm = new QFormLayout(auth);
    edMeterPassword = named(new PasswordEdit(10, auth), QStringLiteral("edMeterPassword"));
    edMeterPassword->setText(QString(10, u' ')); // a meter without a password
    edSMSPIN = named(new PasswordEdit(4, auth), QStringLiteral("edSMSPIN"));
    edSMSPIN->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]*$")), edSMSPIN));
    edRemoteConfigPassword = named(new PasswordEdit(20, auth), QStringLiteral("edRemoteConfigPassword"));
    authForm->addRow(QStringLiteral("Hasło licznika:"), edMeterPassword);
    authForm->addRow(QStringLiteral("Kod autoryzacyjny:"), edSMSPIN);
    authForm->addRow(QStringLiteral("Hasło konfiguracji zdalnej:"), edRemoteConfigPassword);

    auto *restart =
        named(new QGroupBox(QStringLiteral("Restart modułu"), page), QStringLiteral("grpRestart"));
    auto *restartRow = new QGridLayout(restart);
    cbDailyRestart =
        named(new QCheckBox(QStringLiteral("Wykonuj codzienny restart modułu o godzinie:"), restart),
              QStringLiteral("cbDailyRestart"));
    cbDailyRestart->setChecked(true);
    dtpDailyRestart = timeEdit(QStringLiteral("dtpDailyRestart"), restartTimePreset(), restart);
    restartRow->addWidget(cbDailyRestart, 0, 0, 1, 2);
    restartRow->addWidget(dtpDailyRestart, 1, 1, Qt::AlignLeft);
    restartRow->setColumnMinimumWidth(0, 20);
    restartRow->setColumnStretch(1, 1);

    auto *right = new QVBoxLayout;
    right->addWidget(auth);
    right->addWidget(restart);
    if (m_build == Build::KX) {
        auto *meter = named(new QGroupBox(QStringLiteral("Interfejs licznika:"), page),
                            QStringLiteral("grpMeterInterface"));
        auto *meterRow = new QHBoxLayout(meter);
        cbBaudSpeed = named(new QComboBox(meter), QStringLiteral("cbBaudSpeed"));
        cbBaudSpeed->addItems(
            {QStringLiteral("1200"), QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600")});
        cbBaudSpeed->setCurrentIndex(2);
        meterRow->addWidget(new QLabel(QStringLiteral("Prędkość:"), meter));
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

    auto *server =
        named(new QGroupBox(QStringLiteral("Serwer danych:"), page), QStringLiteral("jvgbDataServer"));
    auto *serverForm = new QFormLayout(server);
    edtAddr1 = textEdit(QStringLiteral("edtAddr1"), 64, server);
    spePort1 = named(new TSpinEdit(1, 65535, 5056, server), QStringLiteral("spePort1"));
    edtAddr2 = textEdit(QStringLiteral("edtAddr2"), 64, server);
    spePort2 = named(new TSpinEdit(1, 65535, 5056, server), QStringLiteral("spePort2"));
    edtAddrNUR = textEdit(QStringLiteral("edtAddrNUR"), 64, server);
    edtKey = textEdit(QStringLiteral("edtKey"), 40, server);
    edtKey->setMinimumWidth(edtKey->fontMetrics().horizontalAdvance(QString(40, u'0')));
    serverForm->addRow(QStringLiteral("Adres podstawowy:"), edtAddr1);
    serverForm->addRow(QStringLiteral("Port podstawowy:"), spePort1);
    serverForm->addRow(QStringLiteral("Adres rezerwowy:"), edtAddr2);
    serverForm->addRow(QStringLiteral("Port rezerwowy:"), spePort2);
    serverForm->addRow(QStringLiteral("Adres NUR:"), edtAddrNUR);
    serverForm->addRow(QStringLiteral("Klucz API:"), edtKey);
    grid->addWidget(server, 0, 0);

    auto *ntp = named(new QGroupBox(QStringLiteral("Serwer NTP:"), page), QStringLiteral("jvgbNTPServer"));
    auto *ntpForm = new QFormLayout(ntp);
    if (m_build == Build::KX) {
        cbSyncAfterSave =
            named(new QCheckBox(QStringLiteral("Wymuś ustawienie czasu po zapisie konfiguracji"), ntp),
                  QStringLiteral("cbSyncAfterSave"));
        ntpForm->addRow(cbSyncAfterSave);
    }
    edtNTPAddress = textEdit(QStringLiteral("edtNTPAddress"), 64, ntp);
    speNTPPort = named(new TSpinEdit(1, 65535, 123, ntp), QStringLiteral("speNTPPort"));
    dtpSyncTime = timeEdit(QStringLiteral("dtpSyncTime"), syncTimePreset(), ntp);
    ntpForm->addRow(QStringLiteral("Adres:"), edtNTPAddress);
    ntpForm->addRow(QStringLiteral("Port:"), speNTPPort);
    ntpForm->addRow(QStringLiteral("Godz. synchronizacji:"), dtpSyncTime);
    if (m_build == Build::KX) {
        auto *utc = new QLabel(QStringLiteral("Przesunięcie czasu astronomicznego w stosunku do UTC:"), ntp);
        utc->setWordWrap(true);
        ntpForm->addRow(utc);
        cbGMTHours = named(new QComboBox(ntp), QStringLiteral("cbGMTHours"));
        for (int h = -12; h <= 13; ++h)
            cbGMTHours->addItem(h > 0 ? QStringLiteral("+%1").arg(h) : QString::number(h));
        cbGMTHours->setCurrentIndex(13);
        cbGMTMinutes = named(new QComboBox(ntp), QStringLiteral("cbGMTMinutes"));
        cbGMTMinutes->addItems(
            {QStringLiteral("00"), QStringLiteral("15"), QStringLiteral("30"), QStringLiteral("45")});
        cbGMTMinutes->setCurrentIndex(0);
        auto *offset = new QHBoxLayout;
        offset->addWidget(cbGMTHours);
        offset->addWidget(new QLabel(QStringLiteral("[godz.]"), ntp));
        offset->addSpacing(12);
        offset->addWidget(cbGMTMinutes);
        offset->addWidget(new QLabel(QStringLiteral("[min.]"), ntp));
        offset->addStretch();
        ntpForm->addRow(offset);
    }
    grid->addWidget(ntp, 0, 1);

    auto *reading =
        named(new QGroupBox(QStringLiteral("Odczyt danych:"), page), QStringLiteral("jvgbDataReading"));
    auto *readingForm = new QFormLayout(reading);
    const bool xj = m_build == Build::XJ;
    speDataInterval = named(new TSpinEdit(5, 600, xj ? 10 : 30, reading), QStringLiteral("speDataInterval"));
    chbRESTInterval = named(new QCheckBox(QStringLiteral("Wysyłanie na serwer NUR [s]:"), reading),
                            QStringLiteral("chbRESTInterval"));
    chbRESTInterval->setChecked(xj);
    speRESTInterval =
        named(new TSpinEdit(10, 3600, xj ? 30 : 60, reading), QStringLiteral("speRESTInterval"));
    readingForm->addRow(QStringLiteral("Interwał odczytów (SMS + NUR) [s]:"), speDataInterval);
    readingForm->addRow(chbRESTInterval, speRESTInterval);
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
    rbSMSSchedulerMonthly->setChecked(true);
    seSchedulerDay = named(new TSpinEdit(1, 31, 1, sched), QStringLiteral("seSchedulerDay"));
    dtpSchedulerTime = timeEdit(QStringLiteral("dtpSchedulerTime"), schedulerTimePreset(), sched);
    schedGrid->addWidget(cbSMSSchedulerActive, 0, 0, 1, 4);
    schedGrid->addWidget(rbSMSSchedulerMonthly, 1, 0);
    schedGrid->addWidget(new QLabel(QStringLiteral("dnia: "), sched), 1, 1, Qt::AlignRight);
    schedGrid->addWidget(seSchedulerDay, 1, 2);
    schedGrid->addWidget(rbSMSSchedulerDaily, 2, 0);
    schedGrid->addWidget(new QLabel(QStringLiteral("o godz.:"), sched), 3, 1, Qt::AlignRight);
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
    seHowManyEvents = named(new TSpinEdit(1, 3000, 3000, page), QStringLiteral("seHowManyEvents"));
    seHowManyEvents->setSingleStep(5);
    form->addRow(QStringLiteral("Ilość zdarzeń do odczytu:"), seHowManyEvents);
    cbClearLog = named(new QCheckBox(QStringLiteral("Wyczyść zawartość loga zdarzeń"), page),
                       QStringLiteral("cbClearLog"));
    form->addRow(cbClearLog);
    return page;
}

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
    const auto onToggle = [this](QAbstractButton *b, auto rule) {
        connect(b, &QAbstractButton::toggled, this, rule);
    };
    onToggle(cbActiveNetworkControl1, [this]() { cbActiveNetworkControl1Click(); });
    onToggle(cbActiveNetworkControl2, [this]() { cbActiveNetworkControl2Click(); });
    onToggle(cbDailyRestart, [this]() { cbDailyRestartClick(); });
    onToggle(chbRESTInterval, [this]() { chbRESTIntervalClick(); });
    onToggle(cbSMSCenterNumberActive, [this]() { cbSMSCenterNumberActiveClick(); });
    onToggle(cbEnableFirewall, [this]() { cbEnableFirewallClick(); });
    QList<QAbstractButton *> schedule{cbSMSSchedulerActive, rbSMSSchedulerMonthly, rbSMSSchedulerDaily};
    if (cbSyncAfterSave)
        schedule.append(cbSyncAfterSave);
    for (QAbstractButton *b : schedule)
        onToggle(b, [this]() { rbSMSSchedulerMonthlyClick(); });
    for (int i = 0; i < phoneRows; ++i) {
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

void GsmParameterPages::cbActiveNetworkControl1Click()
{
    const bool on = cbActiveNetworkControl1->isChecked();
    platform::setEnabled(
        {edIPNetworkControl1, cbActiveNetworkControl2, seNetworkControlInterval, seNetworkControlTries}, on);
    if (!on)
        edIPNetworkControl2->setText(QStringLiteral("0.0.0.0"));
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

void GsmParameterPages::rbSMSSchedulerMonthlyClick()
{
    const bool on = cbSMSSchedulerActive->isChecked();
    seSchedulerDay->setEnabled(on && rbSMSSchedulerMonthly->isChecked());
    platform::setEnabled({dtpSchedulerTime, rbSMSSchedulerMonthly, rbSMSSchedulerDaily}, on);
}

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
        if (!on)
            flag->setChecked(false);
    }
}

void GsmParameterPages::cbPhoneData1Click(int row)
{
    if (cbPhoneData[row - 1]->isChecked())
        cbPhoneRestart[row - 1]->setChecked(false);
}

void GsmParameterPages::cbPhoneRestart1Click(int row)
{
    if (cbPhoneRestart[row - 1]->isChecked())
        cbPhoneData[row - 1]->setChecked(false);
}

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

void GsmParameterPages::cbEnableFirewallClick()
{
    const bool on = cbEnableFirewall->isChecked();
    for (QCheckBox *b : cbIPActive) {
        b->setEnabled(on);
        if (!on)
            b->setChecked(false);
    }
    for (int row = 1; row <= ipRows; ++row)
        cbIPActive1Click(row);
}

void GsmParameterPages::edRemoteConfigPasswordRightButtonClick(PasswordEdit *edit)
{
    edit->preview();
}

} // namespace gsm
