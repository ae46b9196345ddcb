#include "form_mapping.h"

#include "edits.h"
#include "parameter_pages.h"
#include "platform/dialogs.h"
#include "platform/widgets/radio_group.h"
#include "spin_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimeEdit>

namespace gsm {

namespace {

bool isTime(int hour, int minute)
{
    return hour <= 23 && minute <= 59;
}

QString timeText(int hour, int minute)
{
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

void showTime(QTimeEdit *edit, int hour, int minute, QTime preset)
{
    edit->setTime(isTime(hour, minute) ? QTime(hour, minute, 0) : preset);
}

bool unsetAddress(const QString &text)
{
    return text.trimmed().isEmpty() || text.trimmed() == QLatin1String("0.0.0.0");
}

bool gmtHoursShowable(qint8 h)
{
    return h >= -12 && h <= 13;
}
bool gmtMinutesShowable(quint8 m)
{
    return m / 15 <= 3;
}

} // namespace

void GsmFormMapping::fail(const QString &text) const
{
    platform::dialogs().notify(text, platform::MsgKind::Error, m_title);
}

QStringList GsmFormMapping::unshowableFields(const GsmRecords &r) const
{
    QStringList out;
    const TGSMHarm &h = r.FGSMHarm;
    if ((h.Mode == SmsSchedule::Monthly || h.Mode == SmsSchedule::Daily) && !isTime(h.Hour, h.Minute))
        out << QStringLiteral("Harmonogram wysyłania SMS, o godz. (%1)").arg(timeText(h.Hour, h.Minute));
    if (!isTime(r.FGSMNTP.SyncHour, r.FGSMNTP.SyncMinute))
        out << QStringLiteral("Godz. synchronizacji (%1)")
                   .arg(timeText(r.FGSMNTP.SyncHour, r.FGSMNTP.SyncMinute));
    if (!isTime(r.FGSMRestart.RestartHour, r.FGSMRestart.RestartMinute))
        out << QStringLiteral("Restart modułu o godzinie (%1)")
                   .arg(timeText(r.FGSMRestart.RestartHour, r.FGSMRestart.RestartMinute));
    if (m_build == Build::KX) {
        if (!gmtHoursShowable(r.FGSMNTP.GMTHours))
            out << QStringLiteral("Przesunięcie w stosunku do UTC [godz.] (%1)").arg(r.FGSMNTP.GMTHours);
        if (!gmtMinutesShowable(r.FGSMNTP.GMTMinutes))
            out << QStringLiteral("Przesunięcie w stosunku do UTC [min.] (%1)").arg(r.FGSMNTP.GMTMinutes);
    }
    return out;
}

QStringList GsmFormMapping::outOfRangeFields(const GsmRecords &r, int fwVersion) const
{
    const GsmParameterPages &p = m_pages;
    QStringList out;
    const auto range = [&](const QString &label, int value, int min, int max) {
        if (value < min || value > max)
            out << QStringLiteral("%1 (%2, dozwolone %3..%4)").arg(label).arg(value).arg(min).arg(max);
    };
    const auto spin = [&](const QString &label, int value, const TSpinEdit *edit) {
        range(label, value, edit->minimum(), edit->maximum());
    };
    const auto items = [&](const QString &label, int value, const platform::RadioGroup *group) {
        range(label, value, 0, group->count() - 1);
    };
    const auto flag = [&](const QString &label, int value) { range(label, value, 0, 1); };
    const auto flags = [&](const QString &label, int value, int mask) {
        if (value & ~mask)
            out << QStringLiteral("%1 (0x%2, dozwolone bity 0x%3)")
                       .arg(label)
                       .arg(value, 2, 16, QLatin1Char('0'))
                       .arg(mask, 2, 16, QLatin1Char('0'));
    };

    // configuration
    const bool short102 = usesConfig102(m_build, fwVersion);
    items(QStringLiteral("Tryb pracy"), short102 ? r.FGSMConfig.WorkMode : r.FGSMConfig103.WorkMode,
          p.rgWorkMode);
    if (!short102)
        items(QStringLiteral("Tryb pracy sieci"), r.FGSMConfig103.RadioMode, p.rgNetworkMode);
    flag(QStringLiteral("Zezwól na odsyłanie SMS z danymi na numery spoza książki"),
         short102 ? r.FGSMConfig.SMSMode : r.FGSMConfig103.SMSMode);
    if (p.cbBaudSpeed && p.cbBaudSpeed->findText(QString::number(r.FGSMConfig103.MeterBaudSpeed)) < 0) {
        QStringList speeds;
        for (int i = 0; i < p.cbBaudSpeed->count(); ++i)
            speeds << p.cbBaudSpeed->itemText(i);
        out << QStringLiteral("Interfejs licznika, prędkość (%1, dozwolone %2)")
                   .arg(r.FGSMConfig103.MeterBaudSpeed)
                   .arg(speeds.join(QStringLiteral(", ")));
    }

    // TCP ports
    spin(QStringLiteral("Port TCP odczytu danych"), r.FGSMTCPPort.ReadPort, p.seReadTCPPort);
    spin(QStringLiteral("Port TCP konfiguracji"), r.FGSMTCPPort.ConfigPort, p.seConfigTCPPort);
    spin(QStringLiteral("Rozmiar pakietu [B]"), r.FGSMTCPPort.PacketSize, p.sePacketSize);
    spin(QStringLiteral("Przedawnienie [ms]"), r.FGSMTCPPort.PacketTimeout, p.sePacketTimeout);

    // SMS schedule
    range(QStringLiteral("Harmonogram wysyłania SMS, tryb"), r.FGSMHarm.Mode, SmsSchedule::Off,
          SmsSchedule::Daily);
    if (r.FGSMHarm.Mode == SmsSchedule::Monthly)
        spin(QStringLiteral("Harmonogram wysyłania SMS, dnia"), r.FGSMHarm.Day, p.seSchedulerDay);

    // network control
    flag(QStringLiteral("Aktywna funkcja kontroli sieci"), r.FGSMPING.Enabled);
    spin(QStringLiteral("Interwał kontroli [s]"), r.FGSMPING.Interval, p.seNetworkControlInterval);
    spin(QStringLiteral("Ilość prób ponowień"), r.FGSMPING.Tries, p.seNetworkControlTries);

    // phone book, address book
    for (int i = 0; i < GsmParameterPages::phoneRows; ++i)
        flags(QStringLiteral("Książka telefoniczna, pozycja %1, uprawnienia").arg(i + 1),
              r.FGSMPhonebook.Entries[static_cast<size_t>(i)].Flags, 0x0F);
    flag(QStringLiteral("Włącz ograniczenie połączeń przez GPRS"), r.FGSMIPBook.Enabled);
    for (int i = 0; i < GsmParameterPages::ipRows; ++i)
        flags(QStringLiteral("Książka adresowa, pozycja %1, uprawnienia").arg(i + 1),
              r.FGSMIPBook.Entries[static_cast<size_t>(i)].Flags, 0x03);

    // reading intervals: sending to the NUR server is 0 (off) or within its spin edit's limits
    spin(QStringLiteral("Interwał odczytów (SMS + NUR) [s]"), r.FGSMPeriod.DataInterval, p.speDataInterval);
    if (r.FGSMPeriod.RESTInterval != 0)
        spin(QStringLiteral("Wysyłanie na serwer NUR [s]"), r.FGSMPeriod.RESTInterval, p.speRESTInterval);

    // time server, data server, restart
    if (p.cbSyncAfterSave)
        flag(QStringLiteral("Wymuś ustawienie czasu po zapisie konfiguracji"), r.FGSMNTP.SyncAfterSave);
    spin(QStringLiteral("Serwer NTP, port"), r.FGSMNTP.Port, p.speNTPPort);
    spin(QStringLiteral("Serwer danych, port podstawowy"), r.FGSMREST.Port1, p.spePort1);
    spin(QStringLiteral("Serwer danych, port rezerwowy"), r.FGSMREST.Port2, p.spePort2);
    flag(QStringLiteral("Wykonuj codzienny restart modułu"), r.FGSMRestart.Enabled);
    return out;
}

bool GsmFormMapping::ConfigToForm(const GsmRecords &r, int fwVersion, QString *error)
{
    GsmParameterPages &p = m_pages;
    const QStringList unshowable = unshowableFields(r);

    // 1. the configuration record
    const bool short102 = usesConfig102(m_build, fwVersion);
    const TGSMConfig103 &c103 = r.FGSMConfig103;
    const TGSMConfig &c102 = r.FGSMConfig;
    p.rgWorkMode->setItemIndex(short102 ? c102.WorkMode : c103.WorkMode);
    p.rgNetworkMode->setItemIndex(short102 ? 0 : c103.RadioMode);
    p.cbAllowDataSMSToAnyNumber->setChecked((short102 ? c102.SMSMode : c103.SMSMode) == 1);
    if (p.cbBaudSpeed) {
        const int i = p.cbBaudSpeed->findText(QString::number(c103.MeterBaudSpeed));
        p.cbBaudSpeed->setCurrentIndex(i >= 0 ? i : p.cbBaudSpeed->findText(QStringLiteral("4800")));
    }
    const TGSMPhone &center = short102 ? c102.ServiceCenterNumber : c103.ServiceCenterNumber;
    p.edObjectName->setText(fieldEditText(short102 ? c102.ObjectName : c103.ObjectName));
    p.edPIN->setText(fieldEditText(short102 ? c102.PIN : c103.PIN));
    p.edSMSCenterPrefix->setText(fieldEditText(center.Area));
    p.edSMSCenterNumber->setText(fieldEditText(center.Number));
    p.cbSMSCenterNumberActive->setChecked(!p.edSMSCenterNumber->text().trimmed().isEmpty());
    p.cbSMSCenterNumberActiveClick();

    // 2. APN, TCP ports, authorisations
    p.edAPN->setText(fieldEditText(r.FGSMAPN.APNName));
    p.edAPNUser->setText(fieldEditText(r.FGSMAPN.APNUser));
    p.edAPNPassword->setText(fieldEditText(r.FGSMAPN.APNPass));
    p.seReadTCPPort->setValue(r.FGSMTCPPort.ReadPort);
    p.seConfigTCPPort->setValue(r.FGSMTCPPort.ConfigPort);
    p.sePacketSize->setValue(r.FGSMTCPPort.PacketSize);
    p.sePacketTimeout->setValue(r.FGSMTCPPort.PacketTimeout);
    p.edMeterPassword->setText(fieldEditText(r.FGSMSecurity.MeterPassword));
    p.edSMSPIN->setText(fieldEditText(r.FGSMSecurity.AuthorizationPIN));
    p.edRemoteConfigPassword->setText(fieldEditText(r.FGSMSecurity.RemoteConfigPassword));

    // 3. the SMS schedule
    const TGSMHarm &h = r.FGSMHarm;
    if (h.Mode == SmsSchedule::Off) {
        p.cbSMSSchedulerActive->setChecked(false);
    } else if (h.Mode == SmsSchedule::Monthly || h.Mode == SmsSchedule::Daily) {
        const bool monthly = h.Mode == SmsSchedule::Monthly;
        p.cbSMSSchedulerActive->setChecked(true);
        (monthly ? p.rbSMSSchedulerMonthly : p.rbSMSSchedulerDaily)->setChecked(true);
        p.seSchedulerDay->setValue(monthly ? h.Day : 1);
        showTime(p.dtpSchedulerTime, h.Hour, h.Minute, GsmParameterPages::schedulerTimePreset());
    }
    p.rbSMSSchedulerMonthlyClick();

    // 4. network control
    const TGSMPING &ping = r.FGSMPING;
    if (ping.Enabled == 1) {
        p.cbActiveNetworkControl1->setChecked(true);
        p.edIPNetworkControl1->setText(fieldEditText(ping.PrimaryIP));
        p.edIPNetworkControl2->setText(fieldEditText(ping.SecondaryIP));
        if (unsetAddress(p.edIPNetworkControl1->text()))
            p.cbActiveNetworkControl1->setChecked(false);
        else
            p.cbActiveNetworkControl2->setChecked(!unsetAddress(p.edIPNetworkControl2->text()));
    } else {
        p.cbActiveNetworkControl1->setChecked(false);
    }
    p.seNetworkControlInterval->setValue(ping.Interval);
    p.seNetworkControlTries->setValue(ping.Tries);
    p.cbActiveNetworkControl1Click();
    p.cbActiveNetworkControl2Click();

    // 5. phone book
    for (int i = 0; i < GsmParameterPages::phoneRows; ++i) {
        const TGSMPhonebookEntry &e = r.FGSMPhonebook.Entries[static_cast<size_t>(i)];
        p.cbPhoneData[i]->setChecked(e.Flags & 0x01);
        p.cbPhoneScheduler[i]->setChecked(e.Flags & 0x02);
        p.cbPhoneLatch[i]->setChecked(e.Flags & 0x04);
        p.cbPhoneRestart[i]->setChecked(e.Flags & 0x08);
        const QString prefix = fieldEditText(e.Phone.Area), number = fieldEditText(e.Phone.Number);
        if (!prefix.trimmed().isEmpty() && !number.trimmed().isEmpty()) {
            p.cbPhoneActive[i]->setChecked(true);
            p.edPhonePrefix[i]->setText(prefix);
            p.edPhoneNumber[i]->setText(number);
        } else {
            p.cbPhoneActive[i]->setChecked(false);
            p.edPhonePrefix[i]->clear();
            p.edPhoneNumber[i]->clear();
        }
        p.cbPhoneActive1Click(i + 1);
    }

    // 6. address book
    p.cbEnableFirewall->setChecked(r.FGSMIPBook.Enabled == 1);
    for (int i = 0; i < GsmParameterPages::ipRows; ++i) {
        const TGSMIPBookEntry &e = r.FGSMIPBook.Entries[static_cast<size_t>(i)];
        p.cbActiveIPRead[i]->setChecked(e.Flags & 0x01);
        p.cbActiveIPConfig[i]->setChecked(e.Flags & 0x02);
        const bool set = std::any_of(e.Address.begin(), e.Address.end(), [](quint8 o) { return o != 0; });
        p.cbIPActive[i]->setChecked(set);
        p.edActiveIP[i]->setOctets(set ? e.Address : std::array<quint8, 4>{});
        p.cbIPActive1Click(i + 1);
    }
    p.cbEnableFirewallClick();

    // 7. reading intervals
    p.speDataInterval->setValue(r.FGSMPeriod.DataInterval);
    p.speRESTInterval->setValue(r.FGSMPeriod.RESTInterval);
    p.chbRESTInterval->setChecked(r.FGSMPeriod.RESTInterval != 0);
    p.chbRESTIntervalClick();

    // 8. time server
    const TGSMNTP &ntp = r.FGSMNTP;
    if (p.cbSyncAfterSave)
        p.cbSyncAfterSave->setChecked(ntp.SyncAfterSave == 1);
    p.edtNTPAddress->setText(fieldEditText(ntp.Address));
    p.speNTPPort->setValue(ntp.Port);
    showTime(p.dtpSyncTime, ntp.SyncHour, ntp.SyncMinute, GsmParameterPages::syncTimePreset());
    if (p.cbGMTHours)
        p.cbGMTHours->setCurrentIndex(gmtHoursShowable(ntp.GMTHours) ? ntp.GMTHours + 12 : 13);
    if (p.cbGMTMinutes)
        p.cbGMTMinutes->setCurrentIndex(gmtMinutesShowable(ntp.GMTMinutes) ? ntp.GMTMinutes / 15 : 0);

    // 9. data server
    const TGSMREST &rest = r.FGSMREST;
    p.edtAddr1->setText(fieldEditText(rest.Address1));
    p.spePort1->setValue(rest.Port1);
    p.edtAddr2->setText(fieldEditText(rest.Address2));
    p.spePort2->setValue(rest.Port2);
    p.edtAddrNUR->setText(fieldEditText(rest.NURAddress));
    p.edtKey->setText(fieldEditText(rest.Key));

    // 10. restart, 11. serial number
    p.cbDailyRestart->setChecked(r.FGSMRestart.Enabled == 1);
    showTime(p.dtpDailyRestart, r.FGSMRestart.RestartHour, r.FGSMRestart.RestartMinute,
             GsmParameterPages::restartTimePreset());
    p.edSerialNumber->setText(fieldEditText(r.FGSMSerial.SerialNo));

    if (unshowable.isEmpty())
        return true;
    if (error) {
        *error = QStringLiteral("Konfiguracja zawiera wartości, których nie można pokazać:\r\n%1\r\n"
                                "W tych polach pokazano wartości domyślne.")
                     .arg(unshowable.join(QStringLiteral("\r\n")));
    }
    return false;
}

bool GsmFormMapping::FormToConfig(GsmRecords &r, int fwVersion, QList<TMachineState> &states)
{
    // The protocol decides which steps a write takes and in which order; each record is filled
    // once its step has been queued.
    for (const TMachineState step : configWriteSteps(m_pages.cbClearLog->isChecked())) {
        states.append(step);
        const quint8 block = blockOfState(step);
        const bool record =
            std::find(writableBlocks.begin(), writableBlocks.end(), block) != writableBlocks.end();
        if (record && !collect(block, r, fwVersion))
            return false;
    }
    return true;
}

bool GsmFormMapping::collect(quint8 block, GsmRecords &r, int fwVersion)
{
    GsmParameterPages &p = m_pages;
    switch (block) {
    case blkConfig: {
        const auto fillConfig = [&](auto &cfg) {
            cfg.WorkMode = static_cast<quint8>(std::max(0, p.rgWorkMode->itemIndex()));
            cfg.SMSMode = p.cbAllowDataSMSToAnyNumber->isChecked() ? 1 : 0;
            setFieldText(cfg.ObjectName, p.edObjectName->text());
            setFieldText(cfg.PIN, p.edPIN->text());
            setFieldText(cfg.ServiceCenterNumber.Area, p.edSMSCenterPrefix->text());
            setFieldText(cfg.ServiceCenterNumber.Number, p.edSMSCenterNumber->text());
        };
        if (usesConfig102(m_build, fwVersion)) {
            fillConfig(r.FGSMConfig);
        } else {
            fillConfig(r.FGSMConfig103);
            r.FGSMConfig103.RadioMode = static_cast<quint8>(std::max(0, p.rgNetworkMode->itemIndex()));
            if (p.cbBaudSpeed)
                r.FGSMConfig103.MeterBaudSpeed = static_cast<quint16>(p.cbBaudSpeed->currentText().toUInt());
        }
        return true;
    }
    case blkAPN:
        setFieldText(r.FGSMAPN.APNName, p.edAPN->text());
        setFieldText(r.FGSMAPN.APNUser, p.edAPNUser->text());
        setFieldText(r.FGSMAPN.APNPass, p.edAPNPassword->text());
        return true;
    case blkTCPPort:
        r.FGSMTCPPort.ReadPort = static_cast<quint16>(p.seReadTCPPort->value());
        r.FGSMTCPPort.ConfigPort = static_cast<quint16>(p.seConfigTCPPort->value());
        r.FGSMTCPPort.PacketSize = static_cast<quint16>(p.sePacketSize->value());
        r.FGSMTCPPort.PacketTimeout = static_cast<quint16>(p.sePacketTimeout->value());
        return true;
    case blkSecurity:
        setFieldText(r.FGSMSecurity.MeterPassword, p.edMeterPassword->text().leftJustified(10, u' '));
        setFieldText(r.FGSMSecurity.AuthorizationPIN, p.edSMSPIN->text().leftJustified(4, u'0'));
        setFieldText(r.FGSMSecurity.RemoteConfigPassword, p.edRemoteConfigPassword->text());
        return true;
    case blkHarm: {
        const QTime at = p.dtpSchedulerTime->time();
        if (!p.cbSMSSchedulerActive->isChecked())
            r.FGSMHarm = {SmsSchedule::Off, 1, 1, 0};
        else if (p.rbSMSSchedulerMonthly->isChecked())
            r.FGSMHarm = {SmsSchedule::Monthly, static_cast<quint8>(p.seSchedulerDay->value()),
                          static_cast<quint8>(at.hour()), static_cast<quint8>(at.minute())};
        else
            r.FGSMHarm = {SmsSchedule::Daily, 1, static_cast<quint8>(at.hour()),
                          static_cast<quint8>(at.minute())};
        return true;
    }
    case blkPING: {
        TGSMPING &ping = r.FGSMPING;
        ping.Enabled = p.cbActiveNetworkControl1->isChecked() ? 1 : 0;
        setFieldText(ping.PrimaryIP, ping.Enabled ? p.edIPNetworkControl1->text() : QString());
        setFieldText(ping.SecondaryIP, ping.Enabled && p.cbActiveNetworkControl2->isChecked()
                                           ? p.edIPNetworkControl2->text()
                                           : QString());
        ping.Interval = static_cast<quint16>(p.seNetworkControlInterval->value());
        ping.Tries = static_cast<quint16>(p.seNetworkControlTries->value());
        return true;
    }
    case blkPhonebook: return collectPhonebook(r.FGSMPhonebook);
    case blkIPBook: return collectAddressBook(r.FGSMIPBook);
    case blkPeriod:
        r.FGSMPeriod.DataInterval = static_cast<quint16>(p.speDataInterval->value());
        r.FGSMPeriod.RESTInterval =
            p.chbRESTInterval->isChecked() ? static_cast<quint16>(p.speRESTInterval->value()) : 0;
        return true;
    case blkNTP: {
        TGSMNTP &ntp = r.FGSMNTP;
        if (p.cbSyncAfterSave)
            ntp.SyncAfterSave = p.cbSyncAfterSave->isChecked() ? 1 : 0;
        setFieldText(ntp.Address, p.edtNTPAddress->text());
        ntp.Port = static_cast<quint16>(p.speNTPPort->value());
        ntp.SyncHour = static_cast<quint8>(p.dtpSyncTime->time().hour());
        ntp.SyncMinute = static_cast<quint8>(p.dtpSyncTime->time().minute());
        if (p.cbGMTHours && p.cbGMTMinutes) {
            ntp.GMTHours = static_cast<qint8>(std::max(0, p.cbGMTHours->currentIndex()) - 12);
            ntp.GMTMinutes = static_cast<quint8>(std::max(0, p.cbGMTMinutes->currentIndex()) * 15);
        }
        return true;
    }
    case blkREST: {
        TGSMREST &rest = r.FGSMREST;
        setFieldText(rest.Address1, p.edtAddr1->text());
        rest.Port1 = static_cast<quint16>(p.spePort1->value());
        setFieldText(rest.Address2, p.edtAddr2->text());
        rest.Port2 = static_cast<quint16>(p.spePort2->value());
        setFieldText(rest.NURAddress, p.edtAddrNUR->text());
        setFieldText(rest.Key, p.edtKey->text());
        return true;
    }
    case blkRestart:
        r.FGSMRestart.Enabled = p.cbDailyRestart->isChecked() ? 1 : 0;
        r.FGSMRestart.RestartHour = static_cast<quint8>(p.dtpDailyRestart->time().hour());
        r.FGSMRestart.RestartMinute = static_cast<quint8>(p.dtpDailyRestart->time().minute());
        return true;
    default: return true;
    }
}

bool GsmFormMapping::collectPhonebook(TGSMPhonebook &book)
{
    GsmParameterPages &p = m_pages;
    for (int i = 0; i < GsmParameterPages::phoneRows; ++i) {
        TGSMPhonebookEntry &e = book.Entries[static_cast<size_t>(i)];
        e.Flags = static_cast<quint8>(
            (p.cbPhoneData[i]->isChecked() ? 1 : 0) | (p.cbPhoneScheduler[i]->isChecked() ? 2 : 0) |
            (p.cbPhoneLatch[i]->isChecked() ? 4 : 0) | (p.cbPhoneRestart[i]->isChecked() ? 8 : 0));
        const bool active = p.cbPhoneActive[i]->isChecked();
        setFieldText(e.Phone.Area, active ? p.edPhonePrefix[i]->text() : QString());
        setFieldText(e.Phone.Number, active ? p.edPhoneNumber[i]->text() : QString());
    }

    // No number twice.
    const auto &entries = book.Entries;
    for (size_t u = 0; u < entries.size(); ++u) {
        if (fieldText(entries[u].Phone.Number).isEmpty())
            continue;
        for (size_t w = 0; w < entries.size(); ++w) {
            if (w != u && fieldEditText(entries[u].Phone.Area) == fieldEditText(entries[w].Phone.Area) &&
                fieldEditText(entries[u].Phone.Number) == fieldEditText(entries[w].Phone.Number)) {
                fail(QStringLiteral(
                    "W książce telefonicznej znajduje się ten sam numer telefonu w kilku pozycjach.\r\n"
                    "Operacja zostaje przerwana. Proszę przekonfigurować książkę telefoniczną."));
                return false;
            }
        }
    }
    return true;
}

bool GsmFormMapping::collectAddressBook(TGSMIPBook &book)
{
    GsmParameterPages &p = m_pages;
    const bool firewall = p.cbEnableFirewall->isChecked();
    book.Enabled = firewall ? 1 : 0;
    std::array<std::optional<std::array<quint8, 4>>, GsmParameterPages::ipRows> addresses{};
    for (int i = 0; i < GsmParameterPages::ipRows; ++i) {
        TGSMIPBookEntry &e = book.Entries[static_cast<size_t>(i)];
        e = TGSMIPBookEntry{};
        if (!firewall)
            continue;
        e.Flags = static_cast<quint8>((p.cbActiveIPRead[i]->isChecked() ? 1 : 0) |
                                      (p.cbActiveIPConfig[i]->isChecked() ? 2 : 0));
        const QString text = p.edActiveIP[i]->text();
        if (!p.cbIPActive[i]->isChecked() || text.trimmed().isEmpty())
            continue;
        std::array<quint8, 4> octets{};
        if (!IpAddressEdit::parse(text, &octets)) {
            fail(QStringLiteral(
                     "W książce adresowej w pozycji %1 wpisano \u201e%2\u201d, a to nie jest adres IP "
                     "(cztery liczby od 0 do 255 oddzielone kropkami).\r\n"
                     "Operacja zostaje przerwana. Proszę przekonfigurować książkę adresową.")
                     .arg(i + 1)
                     .arg(text.trimmed()));
            return false;
        }
        e.Address = octets;
        if (octets != std::array<quint8, 4>{})
            addresses[static_cast<size_t>(i)] = octets;
    }

    // No address twice (rows left at 0.0.0.0 are unset and never duplicates).
    for (size_t u = 0; u < addresses.size(); ++u) {
        for (size_t w = 0; w < addresses.size(); ++w) {
            if (w != u && addresses[u] && addresses[u] == addresses[w]) {
                fail(QStringLiteral("W książce adresowej znajduje się ten sam adres IP w kilku pozycjach.\r\n"
                                    "Operacja zostaje przerwana. Proszę przekonfigurować książkę adresową."));
                return false;
            }
        }
    }
    return true;
}

} // namespace gsm
