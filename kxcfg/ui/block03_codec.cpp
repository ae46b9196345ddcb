// Block 03: the module's serial interfaces as reached over TCP (its own configuration port,
// each interface's port, setting byte and packet settings). Port 1 is the ROr-u's CLO; port 2
// is the ROr-u's RS-485, the VA-1/ZO-3's IrDA and the KXqm's meter interface.
#include "block_codecs.h"

#include "kxcfg/blocks/device_info.h"
#include "kxcfg/report/report_values.h"
#include "form_rules.h"
#include "kxcfg/blocks/text_table.h"
#include "tfrm_gprs1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <optional>

namespace kxcfg {

namespace {

// Speed codes 1..7 of a port setting byte.
const char *const Rates[] = {"600", "1200", "2400", "4800", "9600", "19200", "38400"};

QString atLeast(int value, int digits) { return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0')); }

// The code is the place in Rates counted from 1, so "9600" gives 5. A rate that is not in the
// table gives 0.
int speedCode(const QString &rate)
{
    for (int i = 0; i < 7; ++i) {
        if (rate == QLatin1String(Rates[i]))
            return i + 1;
    }
    return 0;
}

// The controls of one port row.
struct Port
{
    QCheckBox *on;
    QCheckBox *csd;
    QLineEdit *tcp;
    QComboBox *speed;
    QComboBox *frame;
};

// The rate a speed code read shows, by device kind and port; nothing: the selection stays.
std::optional<QString> rateOfSpeedCode(int code, int port, bool roru, int firmware)
{
    const QString below104 = firmware < 104 ? QStringLiteral("600") : QStringLiteral("9600");
    // Reading is not the plain inverse of speedCode, as codes 0, 1, 6 and 7 depend on the device.
    // On port 1 of a ROr-u, code 6 shows 9600, which is written back as 5.
    switch (code) {
    case 0:
        return roru ? QStringLiteral("9600") : QStringLiteral("4800");
    case 1:
        return roru ? below104 : QStringLiteral("600");
    case 6:
        return roru && port == 1 ? QStringLiteral("9600") : QStringLiteral("19200");
    case 7:
        if (roru && port == 1)
            return std::nullopt;
        return QStringLiteral("38400");
    default:
        // Only codes 2 to 5 get here, because the caller masks the code to three bits and the
        // cases above take the rest. The index therefore stays inside the table.
        return QLatin1String(Rates[code - 1]);
    }
}

void readPortByte(FormRules &rules, const Port &p, int b, int port, const DeviceInfo &d)
{
    // Bit 0 is the switch, bits 1-2 the character frame, bits 3-5 the speed code and bit 6 CSD.
    // For example, 0x6B is an active port with frame 1, speed code 5 (9600) and CSD on.
    rules.setChecked(p.on, b & 0x01);
    // On this kind the frame bits are ignored: decode03Compact has already selected the fixed
    // frame, and setting it from the byte would undo that.
    if (!d.IsKX13)
        p.frame->setCurrentIndex((b >> 1) & 0x03);
    if (const std::optional<QString> rate = rateOfSpeedCode((b >> 3) & 0x07, port, d.IsKXms, d.Firmware))
        p.speed->setCurrentIndex(p.speed->findText(*rate));
    rules.setChecked(p.csd, b & 0x40);
}

} // namespace

void FormBlockCodecs::DecodeBlock03(const QByteArray &data)
{
    BlockReader r(data);
    if (!r.holds(BlockSize))
        return;
    if (m_device.IsKXms)
        decode03Roru(data);
    else if (m_device.IsKX13 || m_device.IsKXqm)
        decode03Compact(data);
}

void FormBlockCodecs::decode03Roru(const QByteArray &data)
{
    TfrmGPRS1 &f = m_form;
    BlockReader r(data);
    f.edOwnHTTPPort->setText(atLeast(r.word(), 2));
    f.edTCPPortNr1->setText(atLeast(r.word(), 2));
    readPortByte(m_rules, {f.cbCLOActive, f.cbCLOCSDActive, f.edTCPPortNr1, f.cbSpeedNr1, f.cbDataBitsNr1}, r.byte(),
                 1, m_device);
    f.edTCPPortNr2->setText(atLeast(r.word(), 2));
    // Shown again after a KXqm, which has no switch for this port.
    f.cbRS485Active->setVisible(true);
    f.cbDataBitsNr2->setEnabled(true);
    readPortByte(m_rules, {f.cbRS485Active, f.cbRS485CSDActive, f.edTCPPortNr2, f.cbSpeedNr2, f.cbDataBitsNr2},
                 r.byte(), 2, m_device);
    f.edPacketSizeNr1->setText(atLeast(r.word(), 2));
    f.edPacketTimeoutNr1->setText(atLeast(r.word(), 2));

    // The rules run last, when the fields of this block are filled. They also cover switches that
    // blocks 01 and 02 fill, such as cbPing and cbGetTime, so those blocks need to be decoded
    // first for their values to count here.
    m_rules.cbCLOActiveClick();
    m_rules.cbRS485ActiveClick();
    m_rules.cbPing_rezClick();
    m_rules.cbPingClick();
    m_rules.cbRemoteConfigClick();
    m_rules.cbMakeRestartClick();
    m_rules.cbPulseSynchClick();
    m_rules.cbGetTimeClick();
    m_rules.rgTrybClick();
}

void FormBlockCodecs::decode03Compact(const QByteArray &data)
{
    TfrmGPRS1 &f = m_form;
    BlockReader r(data);
    f.edOwnHTTPPort->setText(atLeast(r.word(), 2));
    // These three bytes are where the ROr-u layout has port 1's TCP number and setting byte. Port
    // 2 thus starts at offset 5 in both layouts.
    r.skip(3);
    f.edTCPPortNr2->setText(atLeast(r.word(), 2));
    if (m_device.IsKXqm) {
        // The two boxes are hidden but stay in use: readPortByte below sets them from the byte,
        // and encode03 builds the byte from them again.
        f.cbRS485Active->setVisible(false);
        f.cbRS485CSDActive->setVisible(false);
        f.cbDataBitsNr2->setEnabled(true);
    } else {
        // The IrDA port's character frame is fixed.
        f.cbRS485Active->setVisible(true);
        f.cbDataBitsNr2->setEnabled(false);
        f.cbDataBitsNr2->setCurrentIndex(1);
    }
    readPortByte(m_rules, {f.cbRS485Active, f.cbRS485CSDActive, f.edTCPPortNr2, f.cbSpeedNr2, f.cbDataBitsNr2},
                 r.byte(), 2, m_device);
    f.edPacketSizeNr1->setText(atLeast(r.word(), 2));
    f.edPacketTimeoutNr1->setText(atLeast(r.word(), 2));

    m_rules.cbRS485ActiveClick();
    m_rules.cbPing_rezClick();
    m_rules.cbPingClick();
    m_rules.cbRemoteConfigClick();
    m_rules.cbMakeRestartClick();
    m_rules.cbPulseSynch13Click();
    m_rules.rgTrybClick();
}

QString FormBlockCodecs::portSummary(int port) const
{
    const TfrmGPRS1 &f = m_form;
    const Port p = port == 1 ? Port{f.cbCLOActive, f.cbCLOCSDActive, f.edTCPPortNr1, f.cbSpeedNr1, f.cbDataBitsNr1}
                             : Port{f.cbRS485Active, f.cbRS485CSDActive, f.edTCPPortNr2, f.cbSpeedNr2, f.cbDataBitsNr2};
    // A port that is off is reported as text 138 alone, without its number or settings.
    if (!p.on->isChecked())
        return text(138);
    QString s = text(142) + QStringLiteral(": ") + p.tcp->text() + QStringLiteral(", ") + text(139) + QStringLiteral(", ");
    // A frame or speed without a selection is left out together with its comma, so the summary
    // shows no empty places.
    if (p.frame->currentIndex() >= 0)
        s += p.frame->currentText() + QStringLiteral(", ");
    if (p.speed->currentIndex() >= 0)
        s += p.speed->currentText() + QStringLiteral(" [Baud], ");
    return s + text(p.csd->isChecked() ? 143 : 144);
}

QByteArray FormBlockCodecs::encode03(ReportValues &params, QList<FieldProblem> *problems)
{
    TfrmGPRS1 &f = m_form;
    BlockWriter w(problems);
    const auto portByte = [&w](const Port &p) {
        // Builds the byte that readPortByte takes apart. A missing frame is noted as a problem and
        // stored as 0; without the bounds, a cast of -1 would set every higher bit, including
        // those of speed and CSD.
        const int frame = p.frame->currentIndex();
        if (frame < 0 || frame > 3)
            w.problem(p.frame);
        quint32 b = p.on->isChecked() ? 0x01 : 0x00;
        b |= static_cast<quint32>(qBound(0, frame, 3)) << 1;
        // Without a selected speed the code is 0, which reads back as a default rate: 9600 on a
        // ROr-u and 4800 on the others.
        b |= static_cast<quint32>(p.speed->currentIndex() >= 0 ? speedCode(p.speed->currentText()) : 0) << 3;
        if (p.csd->isChecked())
            b |= 0x40;
        w.byte(b);
    };

    w.number(f.edOwnHTTPPort, 2);
    params.set(331, f.edOwnHTTPPort->text());
    if (m_device.IsKXms) {
        w.number(f.edTCPPortNr1, 2);
        portByte({f.cbCLOActive, f.cbCLOCSDActive, f.edTCPPortNr1, f.cbSpeedNr1, f.cbDataBitsNr1});
        // Modules of this series have no CLO port.
        const bool noClo = m_device.Firmware > 300 && m_device.ModuleNumber > 100000;
        params.set(327, noClo ? text(266) : portSummary(1));
    } else {
        // Keeps the place of port 1, which decode03Compact skips, so that port 2 stays at its
        // offset.
        w.zeros(3);
    }
    w.number(f.edTCPPortNr2, 2);
    portByte({f.cbRS485Active, f.cbRS485CSDActive, f.edTCPPortNr2, f.cbSpeedNr2, f.cbDataBitsNr2});
    params.set(328, portSummary(2));
    w.number(f.edPacketSizeNr1, 2);
    w.number(f.edPacketTimeoutNr1, 2);
    params.set(329, f.edPacketSizeNr1->text());
    params.set(330, f.edPacketTimeoutNr1->text());
    // Fills the block to 128 bytes: 2 for the own port, 3 for port 1 or its zeros, 3 for port 2, 4
    // for the packet settings and 116 here.
    w.zeros(116);
    return w.bytes();
}

} // namespace kxcfg
