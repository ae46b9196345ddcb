// Block 02: the time settings (time source, synchronisation pulses or the meter's clock, the
// CSD window, the daily restarts and, on a ROr-u, the telephone numbers allowed to restart it).
// The ROr-u has its own layout; the VA-1/ZO-3 and the KXqm share the other.
#include "block_codecs.h"

#include "kxcfg/blocks/device_info.h"
#include "kxcfg/report/report_values.h"
#include "field_rules.h"
#include "form_rules.h"
#include "kxcfg/widgets/radio_group.h"
#include "kxcfg/blocks/text_table.h"
#include "tfrm_gprs1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace kxcfg {

namespace {

const QString ZeroAddress = QStringLiteral("000.000.000.000");

QString atLeast(int value, int digits) { return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0')); }
QString twoDigits(int value) { return atLeast(value, 2); }

// One slot of the restart telephone list. The block stores only the number; on reading, the tick
// follows from whether a number is there.
struct Clip
{
    QCheckBox *allow;
    QLineEdit *phone;
};

// The CSD window and the daily restart, the same in both layouts.
void readWindowAndRestart(TfrmGPRS1 &f, FormRules &rules, BlockReader &r)
{
    // Both layouts go on after these seven bytes, so each of them has to be read even where the
    // restart is off.
    f.edStartCSDHour->setText(twoDigits(r.byte()));
    f.edStartCSDMinute->setText(twoDigits(r.byte()));
    f.edEndCSDHour->setText(twoDigits(r.byte()));
    f.edEndCSDMinute->setText(twoDigits(r.byte()));
    rules.setChecked(f.cbMakeRestart, r.byte() != 0);
    f.edRestartHour->setText(twoDigits(r.byte()));
    f.edRestartMinute->setText(twoDigits(r.byte()));
}

QString joined(QLineEdit *hour, QLineEdit *minute) { return hour->text() + QLatin1Char(':') + minute->text(); }

void writeWindowAndRestart(TfrmGPRS1 &f, BlockWriter &w, ReportValues &params)
{
    // The window is reported only in work mode 2 of rgTryb, a control that block 01 fills. In the
    // other modes the report shows text 138, but the four bytes are still written from the fields,
    // so the block keeps the times.
    const bool window = f.rgTryb->itemIndex() == 2;
    w.number(f.edStartCSDHour, 1);
    w.number(f.edStartCSDMinute, 1);
    w.number(f.edEndCSDHour, 1);
    w.number(f.edEndCSDMinute, 1);
    params.set(309, window ? joined(f.edStartCSDHour, f.edStartCSDMinute) : GetText(138));
    params.set(310, window ? joined(f.edEndCSDHour, f.edEndCSDMinute) : GetText(138));
    const bool restart = f.cbMakeRestart->isChecked();
    w.byte(restart ? 1 : 0);
    params.set(334, GetText(restart ? 139 : 138));
    w.number(f.edRestartHour, 1);
    w.number(f.edRestartMinute, 1);
    params.set(335, joined(f.edRestartHour, f.edRestartMinute));
}

} // namespace

void FormBlockCodecs::DecodeBlock02(const QByteArray &data)
{
    // A block that is too short, or a device of none of these kinds, leaves the form as it was.
    // The two readers below rely on this length check and make none of their own.
    if (!BlockReader(data).holds(BlockSize))
        return;
    if (m_device.IsKXms)
        decode02Roru(data);
    else if (m_device.IsKX13 || m_device.IsKXqm)
        decode02Compact(data);
}

void FormBlockCodecs::decode02Roru(const QByteArray &data)
{
    TfrmGPRS1 &f = m_form;
    BlockReader r(data);
    const QString server = r.address();
    m_rules.setChecked(f.cbGetTime, server != ZeroAddress);
    f.edGetTimeIP->setText(server);
    f.edGetTimePort->setText(atLeast(r.word(), 2));
    f.edGetTimeInterval->setText(atLeast(r.byte(), 1));
    // A pulse length of 0 is the stored form of no synchronisation; encode02Roru writes it when
    // the box is not ticked.
    const int pulse = r.word();
    f.edPulseLength->setText(atLeast(pulse, 1));
    m_rules.setChecked(f.cbPulseSynch, pulse != 0);
    f.rgPulseType->setItemIndex(r.byte() == 0 ? 0 : 1);
    f.edFirstPulseHour->setText(twoDigits(r.byte()));
    r.skip(1);
    const int interval = r.word();
    if (interval == 0) {
        f.rgPulseMode->setItemIndex(0);
        f.edPulseRepeatInterval->setCurrentIndex(0);
    } else {
        f.rgPulseMode->setItemIndex(1);
        // findText gives -1 for an interval the list does not offer, which leaves the box without
        // a selection.
        f.edPulseRepeatInterval->setCurrentIndex(f.edPulseRepeatInterval->findText(QString::number(interval)));
    }
    m_rules.rgPulseModeClick();

    readWindowAndRestart(f, m_rules, r);
    f.rgTimeServer->setItemIndex(qMin(r.byte(), 1));
    // Firmware is the version times 100, so 104 is 1.04. Below that the controls for the second
    // restart, the prefix and the telephones are left untouched.
    if (m_device.Firmware < 104)
        return;

    m_rules.setChecked(f.cbMakeRestart2, r.byte() != 0);
    f.edRestartHour2->setText(twoDigits(r.byte()));
    f.edRestartMinute2->setText(twoDigits(r.byte()));
    const QString prefix = r.text(6);
    f.edPrefix->setText(prefix.startsWith(QLatin1Char('+')) ? prefix : QStringLiteral("+48"));
    const Clip clips[] = {{f.cbAllowRestart1, f.edRestartPhone1},
                          {f.cbAllowRestart2, f.edRestartPhone2},
                          {f.cbAllowRestart3, f.edRestartPhone3}};
    for (const Clip &c : clips) {
        // A number counts only with a leading plus. Anything else empties the field, and the box,
        // which is set from the field's text, is unticked with it.
        const QString number = r.text(16, true);
        c.phone->setText(number.startsWith(QLatin1Char('+')) ? number : QString());
        m_rules.setChecked(c.allow, !c.phone->text().isEmpty());
    }
}

void FormBlockCodecs::decode02Compact(const QByteArray &data)
{
    TfrmGPRS1 &f = m_form;
    BlockReader r(data);
    f.edGetTimeIP13->setText(r.address());
    f.edGetTimePort13->setText(atLeast(r.word(), 2));
    f.edGetTimeInterval13->setText(atLeast(r.byte(), 1));
    // The time source is spread over two bytes. This one tells the meter (1, item 2) from a server
    // (0); kind, which comes after the window and the restart, tells the two server types apart.
    // Item 0 is therefore only provisional here.
    const int source = r.byte();
    if (source == 0)
        f.rgTimeGet->setItemIndex(0);
    else if (source == 1)
        f.rgTimeGet->setItemIndex(2);
    r.skip(1);
    const int meterClock = r.byte();
    if (meterClock == 0 || meterClock == 1)
        m_rules.setChecked(f.cbPulseSynch13, meterClock == 1);
    f.edFirstPulseHour13->setText(twoDigits(r.byte()));
    // Passes over the 5 and the two zeros that encode02Compact writes here.
    r.skip(3);
    readWindowAndRestart(f, m_rules, r);
    const int kind = r.byte();
    if (source == 0) {
        // Only firmware above 10.00 has its kind byte looked at. A kind other than 0 or 1 keeps
        // the item 0 chosen above.
        if (m_device.Firmware > 1000) {
            if (kind == 0 || kind == 1)
                f.rgTimeGet->setItemIndex(kind);
        } else {
            f.rgTimeGet->setItemIndex(0);
        }
    }
    // Firmware 10.00 has no NTP time source.
    if (m_device.Firmware < 1001) {
        // Item 1 can still be selected from before if the source byte was neither 0 nor 1, so the
        // selection moves off it before the item is disabled.
        if (f.rgTimeGet->itemIndex() == 1)
            f.rgTimeGet->setItemIndex(0);
        f.rgTimeGet->setItemEnabled(1, false);
    } else {
        f.rgTimeGet->setItemEnabled(1, true);
    }
}

QByteArray FormBlockCodecs::encode02Roru(ReportValues &params, QList<FieldProblem> *problems)
{
    TfrmGPRS1 &f = m_form;
    BlockWriter w(problems);
    const bool server = f.cbGetTime->isChecked();
    if (server)
        w.address(f.edGetTimeIP);
    else
        w.address(ZeroAddress, f.edGetTimeIP);
    params.set(320, server ? f.edGetTimeIP->text() : text(138));
    w.number(f.edGetTimePort, 2);
    w.number(f.edGetTimeInterval, 1);
    params.set(321, f.edGetTimePort->text());
    params.set(322, f.edGetTimeInterval->text());

    if (f.cbPulseSynch->isChecked()) {
        w.number(f.edPulseLength, 2);
        params.set(324, f.edPulseLength->text());
    } else {
        w.word(0);
        params.set(324, text(138));
    }
    const bool positive = f.rgPulseType->itemIndex() == 1;
    w.byte(positive ? 1 : 0);
    params.set(325, text(positive ? 62 : 61));
    w.number(f.edFirstPulseHour, 1);
    w.zeros(1);
    if (f.rgPulseMode->itemIndex() == 0) {
        w.word(0);
        params.set(326, text(64) + QStringLiteral(": ") + f.edFirstPulseHour->text());
    } else {
        const QString interval = f.edPulseRepeatInterval->currentText();
        const std::optional<qint64> v = decimalValue(interval);
        // A text that is no number goes in as 0 with the flag false, which tells it apart from a
        // real 0.
        w.number(v.value_or(0), v.has_value(), 2, f.edPulseRepeatInterval);
        params.set(326, text(65) + QStringLiteral(": ") + interval + QStringLiteral(" min."));
    }

    writeWindowAndRestart(f, w, params);

    const bool ntp = f.rgTimeServer->itemIndex() == 1;
    w.byte(ntp ? 1 : 0);
    // The server type is reported only while a server is in use, although the byte above is
    // written in either case.
    params.set(319, server ? text(ntp ? 141 : 140) : text(138));

    w.byte(f.cbMakeRestart2->isChecked() ? 1 : 0);
    params.set(338, text(f.cbMakeRestart2->isChecked() ? 139 : 138));
    w.number(f.edRestartHour2, 1);
    w.number(f.edRestartMinute2, 1);
    params.set(339, joined(f.edRestartHour2, f.edRestartMinute2));
    params.set(440, w.text(f.edPrefix->text(), 6));

    const Clip clips[] = {{f.cbAllowRestart1, f.edRestartPhone1},
                          {f.cbAllowRestart2, f.edRestartPhone2},
                          {f.cbAllowRestart3, f.edRestartPhone3}};
    QStringList allowed;
    for (const Clip &c : clips) {
        // An unticked slot still takes its 16 bytes; otherwise the later numbers would move up
        // into the wrong slot. The report lists only the ticked ones, so slots 1 and 3 give two
        // numbers joined by a comma.
        if (c.allow->isChecked())
            allowed << w.text(c.phone->text(), 16);
        else
            w.zeros(16);
    }
    params.set(441, allowed.isEmpty() ? text(138) : allowed.join(QStringLiteral(", ")));
    // With these zeros everything besides the server address comes to 124 bytes: 10 up to the
    // pulse interval, 7 for window and restart, 1 for the server type, 3 for the second restart,
    // 54 for prefix and telephones, and 49 here. A field added in front has to be taken out of the
    // zeros.
    w.zeros(49);
    return w.bytes();
}

QByteArray FormBlockCodecs::encode02Compact(ReportValues &params, QList<FieldProblem> *problems)
{
    TfrmGPRS1 &f = m_form;
    BlockWriter w(problems);
    const int source = f.rgTimeGet->itemIndex();
    const bool meter = source == 2;
    const bool firstFirmware = m_device.Firmware == 1000;
    w.address(f.edGetTimeIP13);
    w.number(f.edGetTimePort13, 2);
    w.number(f.edGetTimeInterval13, 1);
    params.set(320, meter ? text(138) : f.edGetTimeIP13->text());
    params.set(321, meter ? text(138) : f.edGetTimePort13->text());
    params.set(322, f.edGetTimeInterval13->text());

    w.byte(meter ? 1 : 0);
    params.set(319, meter ? text(179) : text(source == 1 && !firstFirmware ? 141 : 140));
    w.zeros(1);
    const bool meterClock = f.cbPulseSynch13->isChecked();
    w.byte(meterClock ? 1 : 0);
    // The first pulse hour is reported only when the box is ticked and the meter is not itself the
    // time source. The byte above keeps the tick regardless of the source.
    params.set(336, !meterClock || meter ? text(138)
                                         : text(139) + QStringLiteral(": ") + f.edFirstPulseHour13->text());
    w.number(f.edFirstPulseHour13, 1);
    w.byte(5);
    w.zeros(2);

    writeWindowAndRestart(f, w, params);

    // Completes the source byte written earlier: item 0 is stored as 0 and 0, item 1 as 0 and 1,
    // item 2 as 1 and 0. On firmware 1000 item 1 is stored like item 0.
    w.byte(!firstFirmware && source == 1 ? 1 : 0);
    // Brings this layout to the same 124 bytes besides the address as the ROr-u's: 10 + 7 + 1 +
    // 106.
    w.zeros(106);
    return w.bytes();
}

} // namespace kxcfg
