#include "block_codecs.h"

#include "kxcfg/blocks/device_info.h"
#include "kxcfg/report/report_values.h"
#include "form_rules.h"
#include "kxcfg/blocks/text_table.h"
#include "tfrm_gprs1.h"

#include <QCheckBox>
#include <QGroupBox>

namespace kxcfg {

FormBlockCodecs::FormBlockCodecs(TfrmGPRS1 &form, FormRules &rules, const DeviceInfo &device, ReportValues &params)
    : m_form(form)
    , m_rules(rules)
    , m_device(device)
    , m_params(params)
{
}

bool FormBlockCodecs::anyKind() const { return m_device.IsKXms || m_device.IsKX13 || m_device.IsKXqm; }

QString FormBlockCodecs::text(int number) const { return GetText(number); }

void FormBlockCodecs::rememberDefaults(const QList<QWidget *> &keep) { m_defaults.remember(m_form.gbCfg, keep); }

void FormBlockCodecs::resetForSession()
{
    m_defaults.restore([this](QCheckBox *box, bool on) { m_rules.setChecked(box, on); });
    // Nothing chosen and nothing read: a script of the previous module is never written to the
    // next one.
    for (TKXMSScript &s : m_form.Scripts)
        s.clear();
}

void FormBlockCodecs::decodeBlock(int block, const QByteArray &data)
{
    switch (block) {
    case 1:
        DecodeBlock01(data);
        break;
    case 2:
        DecodeBlock02(data);
        break;
    case 3:
        DecodeBlock03(data);
        break;
    case 4:
        DecodeBlock04(data);
        break;
    default:
        DecodeBlockSch(block, data);
        break;
    }
}

QByteArray FormBlockCodecs::encode(int block, ReportValues &params, QList<FieldProblem> *problems)
{
    if (!anyKind())
        return {};
    switch (block) {
    case 1:
        return encode01(params, problems);
    case 2:
        return m_device.IsKXms ? encode02Roru(params, problems) : encode02Compact(params, problems);
    case 3:
        return encode03(params, problems);
    case 4:
        return m_device.IsKXms ? encode04(params, problems) : QByteArray();
    default:
        if (block >= 5 && block <= 12 && hasSchedule())
            return encodeSchedule(block - 4, params, problems);
        return {};
    }
}

QByteArray FormBlockCodecs::encodeBlock(int block) { return encode(block, m_params, nullptr); }

QByteArray FormBlockCodecs::EncodeBlock01() { return encode(1, m_params, nullptr); }
QByteArray FormBlockCodecs::EncodeBlock02() { return encode(2, m_params, nullptr); }
QByteArray FormBlockCodecs::EncodeBlock03() { return encode(3, m_params, nullptr); }
QByteArray FormBlockCodecs::EncodeBlock04() { return encode(4, m_params, nullptr); }

void FormBlockCodecs::decodeDateTime(const QByteArray &data) { DecodeDateTime0B(data); }

QByteArray FormBlockCodecs::encodeDateTime() { return EncodeDateTime0B(); }

void FormBlockCodecs::decodeSignalQuality(const QByteArray &data) { m_form.DecodeCSQ(data); }

void FormBlockCodecs::decodeBaseStations(const QByteArray &data) { m_form.DecodeBTS(data); }

QList<int> FormBlockCodecs::blocksToWrite() const
{
    QList<int> blocks = {1, 2, 3};
    if (hasSchedule()) {
        for (int b = 4; b <= 12; ++b)
            blocks << b;
    }
    return blocks;
}

QList<FieldProblem> FormBlockCodecs::checkForWrite()
{
    QList<FieldProblem> problems;
    ReportValues scratch;
    for (const int block : blocksToWrite()) {
        const QByteArray bytes = encode(block, scratch, &problems);
        const int size = block <= 4 ? BlockSize : ScheduleBlockSize;
        if (bytes.size() != size && block > 4)
            problems.append(FieldProblem{entry(block - 4).tsS, {}});
    }
    return problems;
}

} // namespace kxcfg
