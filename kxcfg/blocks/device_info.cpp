/*
 * Turns a module's identity block into a DeviceInfo: kind flags, report values, port speed lists
 * and the text shown to the user. DecodeBlock00() walks the bytes in offset order, because the
 * first two give the firmware number and the kind found from it decides how later bytes are read.
 * portSpeeds() and hardwareLine() supply the parts that vary with kind and firmware. Each decode
 * starts from empty fields, and no state is kept between calls. The other functions work from a
 * firmware number, a kind or a finished DeviceInfo.
 */
#include "device_info.h"

#include "platform/win1250.h"

namespace kxcfg {

namespace {

const QString CrLf = QStringLiteral("\r\n");

// The 2 is a minimum width, not a limit: 5 gives "05", while 123 stays "123".
QString twoDigits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

QString padded(qint64 v, int width)
{
    return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
}

// The bytes of a text field, zero bytes dropped.
struct TextField
{
    QByteArray bytes;
    void add(quint8 b)
    {
        // Zeros are dropped wherever they stand, not just at the end, so a field of nothing but
        // zeros leaves bytes empty. The modem firmware branch of DecodeBlock00() tests for exactly
        // that.
        if (b != 0)
            bytes.append(char(b));
    }
    QString text() const { return platform::fromWin1250(bytes); }
};

// 600 (when asked) to 9600 baud.
QStringList speedList(bool with600)
{
    QStringList out;
    if (with600)
        out << QStringLiteral("600");
    out << QStringLiteral("1200") << QStringLiteral("2400") << QStringLiteral("4800")
        << QStringLiteral("9600");
    return out;
}

// The highest firmware number of a kind.
constexpr int LastFirmware = 2199;

// The low bits are options whose meaning depends on the kind, while the two top bits name the
// modem whatever the kind is. For a ROr-u, 0x45 gives "Hardware: RTC, RS-485, H350": 0x01 and 0x04
// from the switch, 0x40 from the modem test. Each option can end in ", " because a modem name
// follows in every case.
QString hardwareLine(const DeviceInfo &d, quint8 b, const TextLookup &text)
{
    QString line = QStringLiteral("Hardware: ");
    switch (d.kind) {
    case DeviceKind::ROru: {
        if (b & 0x01)
            line += QStringLiteral("RTC, ");
        if (b & 0x02)
            line += QStringLiteral("CLO, ");
        if (b & 0x04)
            line += QStringLiteral("RS-485, ");
        // One bit, two meanings: OPTO on versions 1.xx and 3.xx, USB on the rest of the ROr-u
        // range, 2.xx and 4.xx.
        if (b & 0x08) {
            const bool opto =
                (d.Firmware >= 100 && d.Firmware <= 199) || (d.Firmware >= 300 && d.Firmware <= 399);
            line += opto ? QStringLiteral("OPTO, ") : QStringLiteral("USB, ");
        }
        if (b & 0x10)
            line += text(113) + QStringLiteral(", ");
        break;
    }
    case DeviceKind::VA1ZO3:
        if (b & 0x01)
            line += QStringLiteral("IRDA, USB, ");
        break;
    case DeviceKind::KXqm:
        if (b & 0x01)
            line += text(114) + QStringLiteral(", USB, ");
        break;
    case DeviceKind::Unknown: break;
    }
    // 0x80 is tested first and so wins when both modem bits are set; with neither set the modem is
    // G24E.
    if (b & 0x80)
        line += QStringLiteral("UNKNOWN MODEM");
    else if (b & 0x40)
        line += QStringLiteral("H350");
    else
        line += QStringLiteral("G24E");
    return line + CrLf;
}

} // namespace

PortSpeeds portSpeeds(int firmware)
{
    PortSpeeds s;
    switch (deviceKindOf(firmware)) {
    case DeviceKind::ROru:
        s.nr1 = speedList(firmware < 104);
        s.nr2 = speedList(firmware < 104) << QStringLiteral("19200");
        // The extra rate goes at the end, so the lower rates keep the positions they have on
        // firmware 104 to 299.
        if (firmware >= 300 && firmware <= 500)
            s.nr2.append(QStringLiteral("38400"));
        break;
    case DeviceKind::VA1ZO3:
    case DeviceKind::KXqm: s.nr2 = speedList(false) << QStringLiteral("19200"); break;
    case DeviceKind::Unknown: break;
    }
    return s;
}

QList<QStringList> portSpeedListsOfKind(DeviceKind kind, int port)
{
    QList<QStringList> out;
    if (kind == DeviceKind::Unknown)
        return out;
    // Tries every firmware number instead of keeping a second table, so the result follows
    // portSpeeds() by itself. For a ROr-u, port 1 gives two lists (100 to 103, then 104 up) and
    // port 2 gives three, as 38400 joins at 300. A kind without port 1 gives one empty list for
    // it.
    for (int firmware = 0; firmware <= LastFirmware; ++firmware) {
        if (deviceKindOf(firmware) != kind)
            continue;
        const QStringList list = portSpeeds(firmware).list(port);
        if (!out.contains(list))
            out.append(list);
    }
    return out;
}

QString firmwareVersionText(int firmware)
{
    return QStringLiteral("%1.%2").arg(twoDigits(firmware / 100), twoDigits(firmware % 100));
}

// The ranges are inclusive, and the gaps between them (500 to 999, 1200 to 1999) belong to no
// kind. 0, which a block too short for a firmware number leaves, is Unknown as well. A range
// reaching past 2199 also needs a higher LastFirmware, or portSpeedListsOfKind() will not visit
// it.
DeviceKind deviceKindOf(int firmware)
{
    if (firmware >= 100 && firmware <= 499)
        return DeviceKind::ROru;
    if (firmware >= 1000 && firmware <= 1199)
        return DeviceKind::VA1ZO3;
    if (firmware >= 2000 && firmware <= 2199)
        return DeviceKind::KXqm;
    return DeviceKind::Unknown;
}

QString deviceKindTitle(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::ROru: return QStringLiteral("ROr-u, KXm-sa v. 01.xx, 02.xx, 03.xx, 04.xx");
    case DeviceKind::VA1ZO3: return QStringLiteral("KX-1, KX-3 v. 10.xx, 11.xx");
    case DeviceKind::KXqm: return QStringLiteral("KXqm v. 20.xx, 21.xx");
    case DeviceKind::Unknown: break;
    }
    return {};
}

// The minor version decides within a major one: 302 is false and 303 is true, 1101 is false and
// 1102 is true.
bool is1602Firmware(int f)
{
    return (f >= 303 && f <= 399) || (f >= 403 && f <= 499) || (f >= 1102 && f <= 1999) ||
           (f >= 2102 && f <= 2999);
}

QString moduleDescription(const DeviceInfo &d)
{
    const QString kind = d.kindName.isEmpty() ? QStringLiteral("moduł nieznanego rodzaju") : d.kindName;
    return QStringLiteral("%1, firmware %2.%3").arg(kind, twoDigits(d.FirstF), twoDigits(d.SecondF));
}

// The date, time, serial number, IMEI and modem firmware are gathered byte by byte and written out
// at their last offset, so a block that ends earlier leaves them out. The kind and the takes flags
// are set at offset 1 and steer the branches after it.
DeviceInfo DecodeBlock00(const QByteArray &data, const TextLookup &text)
{
    DeviceInfo d;
    QString &t = d.text;
    quint8 ramHigh = 0;
    quint32 serial = 0;
    TextField date, time, imei, modemFw;
    // Which optional fields this module carries (known once the firmware is).
    bool takesImei = false, takesModemFw = false, takesSerial = false;

    // The block number in front is not counted, so i is the offset within the block and its byte
    // is data[i + 1]. Empty data makes count -1 and the loop does not run.
    const qsizetype count = std::min<qsizetype>(data.size() - 1, 80);
    for (qsizetype i = 0; i < count; ++i) {
        const auto b = static_cast<quint8>(data[i + 1]);
        if (i == 0) {
            d.FirstF = b;
            t += text(111) + QStringLiteral(": ") + twoDigits(b);
            d.params[302] = twoDigits(b);
        } else if (i == 1) {
            d.SecondF = b;
            t += QStringLiteral(".") + twoDigits(b) + CrLf;
            d.params[302] += QStringLiteral(".") + twoDigits(b);
            // Bytes 11 and 1 give 1101, the form that deviceKindOf() and the range tests below
            // expect.
            d.Firmware = d.FirstF * 100 + d.SecondF;
            d.Is1602 = is1602Firmware(d.Firmware);
            d.kind = deviceKindOf(d.Firmware);
            const int f = d.Firmware;
            switch (d.kind) {
            case DeviceKind::ROru:
                d.IsKXms = true;
                d.kindName = QStringLiteral("ROr-u");
                if (f >= 104)
                    d.progressMax = 14;
                takesSerial = f >= 104;
                takesImei = f >= 104;
                takesModemFw = f >= 300 && f < 500;
                break;
            case DeviceKind::VA1ZO3:
                d.IsKX13 = true;
                d.kindName = QStringLiteral("VA-1/ZO-3");
                takesImei = takesModemFw = f >= 1100;
                break;
            case DeviceKind::KXqm:
                d.IsKXqm = true;
                d.kindName = QStringLiteral("KXqm");
                takesSerial = true;
                takesImei = takesModemFw = f >= 2100;
                break;
            case DeviceKind::Unknown: break;
            }
            // For an unknown kind the speed lists stay unset, which is different from set but
            // empty: unset means the block does not rebuild them.
            if (d.kind != DeviceKind::Unknown) {
                t += text(112) + QStringLiteral(": ") + d.kindName + CrLf;
                d.params[301] = d.kindName;
                // Both lists are rebuilt: a kind without port 1 empties its list, so that no rate
                // of an earlier module stays in it.
                const PortSpeeds speeds = portSpeeds(f);
                d.speedsNr1 = speeds.nr1;
                d.speedsNr2 = speeds.nr2;
            }
        } else if (i == 2) {
            // The option bits have no meaning without a kind, so the hardware line is left out;
            // memory, IP, date and time are still decoded.
            if (d.kind == DeviceKind::Unknown)
                continue;
            t += hardwareLine(d, b, text);
            if (d.kind == DeviceKind::VA1ZO3 && (b & 0x01))
                d.interfaceLabel = QStringLiteral("IRDA:");
            else if (d.kind == DeviceKind::KXqm)
                d.interfaceLabel = text(114) + QStringLiteral(":");
        } else if (i == 3) {
            ramHigh = b;
        } else if (i == 4) {
            // The size comes high byte first: 1 and 0 give "256 [kB]", 0 and 64 give "064 [kB]".
            t += text(115) + QStringLiteral(": ") + padded(ramHigh * 256 + b, 3) + QStringLiteral(" [kB]") +
                 CrLf;
        } else if (i >= 5 && i <= 8) {
            if (i == 5)
                t += QStringLiteral("IP: ");
            t += padded(b, 3) + (i < 8 ? QStringLiteral(".") : CrLf);
        } else if (i >= 9 && i <= 24) {
            date.add(b);
            if (i == 24) {
                d.params[303] = date.text();
                t += text(116) + QStringLiteral(": ") + date.text() + QStringLiteral(" ");
                // The day is padded with a second space, so the comparison needs both. Firmware
                // 11.01 built on this date is shown as "11.01a", in the text as well as in report
                // value 302.
                if (date.text() == QLatin1String("Apr  2 2019")) {
                    d.params[302] += QStringLiteral("a");
                    const qsizetype at = t.indexOf(QLatin1String("11.01"));
                    if (at >= 0)
                        t.insert(at + 5, QLatin1Char('a'));
                }
            }
        } else if (i >= 25 && i <= 40) {
            time.add(b);
            if (i == 40) {
                d.params[303] += QStringLiteral(" ") + time.text();
                t += text(117) + QStringLiteral(": ") + time.text() + CrLf;
            }
        } else if (i >= 41 && i <= 44) {
            // High byte first: 00 01 86 A1 becomes 100001. The bytes are gathered for every kind,
            // but stored only when takesSerial is set.
            serial = (serial << 8) | b;
            if (i == 44 && takesSerial) {
                d.ModuleNumber = serial;
                d.moduleNumberRead = true;
                t += text(181) + QStringLiteral(" ") + padded(serial, 6) + CrLf;
                // 0 and numbers from 99999999 up leave numberText unset, though ModuleNumber still
                // holds them. 42 would be shown as "000042".
                if (serial > 0 && serial < 99999999)
                    d.numberText = padded(serial, 6);
                // From 100001 on the serial number overrides the CLO bit of the hardware byte, so
                // the option is taken out of the line already written. The 5 characters are "CLO"
                // with its comma and space.
                if (serial >= 100001 && serial <= 99999998) {
                    const qsizetype at = t.indexOf(QLatin1String("CLO"));
                    if (at >= 0)
                        t.remove(at, 5);
                }
            }
        } else if (i >= 45 && i <= 60) {
            if (!takesImei)
                continue;
            imei.add(b);
            if (i == 60) {
                t += text(184) + QStringLiteral(" ") + imei.text();
                d.params[337] = imei.text();
            }
        } else if (i >= 61) {
            if (!takesModemFw)
                continue;
            modemFw.add(b);
            if (i == 79) {
                // The IMEI text was added without a line end, so this branch closes that line,
                // with or without a modem version.
                if (!modemFw.bytes.isEmpty()) {
                    t += QStringLiteral(" / ") + text(261) + QStringLiteral(" ") + modemFw.text() + CrLf;
                    d.params[302] += QStringLiteral(" (") + modemFw.text() + QStringLiteral(")");
                } else {
                    t += CrLf;
                }
            }
        }
    }

    // Done after the loop because the ROr-u layout needs the serial number. When the block ends
    // before it, ModuleNumber is 0 and the layout with port 1 is chosen. Firmware 301 with number
    // 100001 gets the one without; firmware 300 keeps port 1 whatever its number.
    switch (d.kind) {
    case DeviceKind::ROru:
        d.portTwoCaption = QStringLiteral("RS-485");
        d.layout = (d.Firmware <= 300 || d.ModuleNumber <= 100000) ? DeviceInfo::Layout::RoruWithPort1
                                                                   : DeviceInfo::Layout::RoruWithoutPort1;
        break;
    case DeviceKind::VA1ZO3:
        d.portTwoCaption = QStringLiteral("IRDA");
        d.layout = DeviceInfo::Layout::Compact;
        break;
    case DeviceKind::KXqm:
        d.portTwoCaption = QStringLiteral("INT. YUT");
        d.layout = DeviceInfo::Layout::Compact;
        break;
    case DeviceKind::Unknown: break;
    }
    return d;
}

} // namespace kxcfg
