// Block 01: the GSM and GPRS settings (work mode, SIM PIN, APN, network control by ping, remote
// configuration, GPRS login retries). One layout for every device kind.
#include "block_codecs.h"

#include "kxcfg/blocks/device_info.h"
#include "kxcfg/report/report_values.h"
#include "form_rules.h"
#include "kxcfg/widgets/radio_group.h"
#include "tfrm_gprs1.h"

#include "platform/delphi_format.h"
#include "platform/time_source.h"

#include <QCheckBox>
#include <QLineEdit>

namespace kxcfg {

namespace {

const QString ZeroAddress = QStringLiteral("000.000.000.000");

// The digits are a minimum width, not a limit: atLeast(5, 4) gives 0005 and atLeast(12345, 4)
// gives 12345 uncut.
QString atLeast(int value, int digits) { return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0')); }

} // namespace

void FormBlockCodecs::DecodeBlock01(const QByteArray &data)
{
    TfrmGPRS1 &f = m_form;
    BlockReader r(data);
    if (!anyKind() || !r.holds(BlockSize))
        return;
    // The reader moves on with each call, so the order of the reads below is the layout of the
    // block and has to match encode01 step for step. A mode above 3 leaves the selection as it
    // was.
    const int mode = r.byte();
    if (mode <= 3)
        f.rgTryb->setItemIndex(mode);
    f.edPIN->setText(r.text(8));
    f.edAPN->setText(r.text(30));
    f.edUser->setText(r.text(20));
    f.edPass->setText(r.text(20));

    // The block holds no switch for ping: an address of all zeros means off, and cbPing is derived
    // from it. The reserve address works the same way.
    const QString ping = r.address();
    m_rules.setChecked(f.cbPing, ping != ZeroAddress);
    f.edPINGIP->setText(ping);
    const QString reserve = r.address();
    m_rules.setChecked(f.cbPing_rez, reserve != ZeroAddress);
    f.edPINGIP_rez->setText(reserve);

    f.edPINGTimeout->setText(atLeast(r.word(), 4));
    f.edPINGTrials->setText(atLeast(r.byte(), 1));
    f.edPINGDelay->setText(atLeast(r.word(), 2));
    m_rules.setChecked(f.cbRemoteConfig, r.byte() != 0);
    f.edRemotePassword->setText(r.text(10));
    f.edLogTime->setText(atLeast(r.word(), 4));
    f.edLogTries->setText(atLeast(r.byte(), 1));
}

QByteArray FormBlockCodecs::encode01(ReportValues &params, QList<FieldProblem> *problems)
{
    TfrmGPRS1 &f = m_form;
    BlockWriter w(problems);
    params.set(300, platform::formatDateTime(QStringLiteral("dd-mm-yyyy hh:nn:ss"), platform::now()));

    const int mode = f.rgTryb->itemIndex();
    if (mode < 0 || mode > 3)
        w.problem(f.rgTryb);
    // Without a selection itemIndex is negative. The problem is noted above, and the bounds still
    // keep the byte in 0..3 and the report text in 23..26.
    w.byte(static_cast<quint32>(qBound(0, mode, 3)));
    params.set(304, text(23 + qBound(0, mode, 3)));

    params.set(305, w.text(f.edPIN->text(), 8));
    params.set(306, w.text(f.edAPN->text(), 30));
    params.set(307, w.text(f.edUser->text(), 20));
    params.set(308, w.text(f.edPass->text(), 20));

    // The reserve address is reported only while the network control is on.
    const bool ping = f.cbPing->isChecked();
    const bool reserve = f.cbPing_rez->isChecked();
    // Switched off is stored as the zero address, which DecodeBlock01 reads back as unticked. An
    // address still standing in the field is not kept in the block.
    if (ping)
        w.address(f.edPINGIP);
    else
        w.address(ZeroAddress, f.edPINGIP);
    params.set(311, ping ? f.edPINGIP->text() : text(138));
    if (reserve)
        w.address(f.edPINGIP_rez);
    else
        w.address(ZeroAddress, f.edPINGIP_rez);
    params.set(312, ping && reserve ? f.edPINGIP_rez->text() : text(138));

    w.number(f.edPINGTimeout, 2);
    w.number(f.edPINGTrials, 1);
    w.number(f.edPINGDelay, 2);
    params.set(314, f.edPINGTimeout->text());
    params.set(315, f.edPINGTrials->text());
    // The report numbers do not follow the block: the delay is written last of the three but is
    // value 313, ahead of the timeout and the trials.
    params.set(313, f.edPINGDelay->text());

    const bool remote = f.cbRemoteConfig->isChecked();
    w.byte(remote ? 1 : 0);
    params.set(332, text(remote ? 139 : 138));
    params.set(333, w.text(f.edRemotePassword->text(), 10));

    w.number(f.edLogTime, 2);
    w.number(f.edLogTries, 1);
    params.set(316, f.edLogTime->text());
    params.set(317, f.edLogTries->text());
    w.zeros(22);
    return w.bytes();
}

} // namespace kxcfg
