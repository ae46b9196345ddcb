// Blocks 05..0C: the eight schedule entries of a ROr-u from firmware 1.04 on, one a block of 1024
// bytes. The bytes go to an entry's value and from there to its tab, and back; the entry's script
// is the template chosen in this session, compiled, or else the script the module was read with.
#include "block_codecs.h"

#include "form_rules.h"
#include "kxcfg/blocks/device_info.h"
#include "kxcfg/blocks/schedule_entry.h"
#include "kxcfg/report/report_values.h"
#include "kxcfg/report/schedule_report.h"
#include "schedule_entry_mapping.h"
#include "tfrm_gprs1.h"

#include "platform/win1250.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace kxcfg {

static_assert(FormBlockCodecs::ScheduleBlockSize == ScheduleEntry::BlockSize);

bool FormBlockCodecs::hasSchedule() const
{
    return m_device.IsKXms && m_device.Firmware >= 104;
}

const ScheduleEntryControls &FormBlockCodecs::entry(int n) const
{
    return m_form.ScheduleEntries[static_cast<std::size_t>(n - 1)];
}

TKXMSScript &FormBlockCodecs::script(int n)
{
    return m_form.Scripts[static_cast<std::size_t>(n - 1)];
}

void FormBlockCodecs::DecodeBlockSch(int ktory, const QByteArray &data)
{
    if (ktory < 5 || ktory > 12 || !hasSchedule())
        return;
    // The block number first, then the entry.
    const std::optional<ScheduleEntry> value = decodeScheduleEntry(data.mid(1));
    if (!value)
        return;
    const int n = ktory - 4;
    script(n).templatefromdevice = value->script;
    DecodeScript(n, value->script);
    showScheduleEntry(*value, entry(n));
    // The entry's option boxes share one rule.
    m_rules.cbPingClick();
}

void FormBlockCodecs::DecodeScript(int id, const QByteArray &sc)
{
    if (id >= 1 && id <= 8)
        script(id).templatereaded = decodeScript(sc);
}

CompiledScript FormBlockCodecs::compileEntry(int n, const ScheduleEntry &value) const
{
    const TKXMSScript &s = m_form.Scripts[static_cast<std::size_t>(n - 1)];
    if (s.templateoriginal.isEmpty())
        return {};
    ScriptContext context;
    context.meterNumber = platform::toWin1250(value.meterNumber);
    const QComboBox *speeds =
        value.port == ScheduleEntry::Port::Rs485 ? m_form.cbSpeedNr2 : m_form.cbSpeedNr1;
    context.speedDigit = speedDigit(speeds->currentText());
    context.dni = s.dni;
    return compileScript(s.templateoriginal, context);
}

void FormBlockCodecs::EncodeScript(int ktory)
{
    if (ktory >= 1 && ktory <= 8)
        script(ktory).templatecoded = compileEntry(ktory, readScheduleEntry(entry(ktory))).code;
}

QByteArray FormBlockCodecs::EncodeBlockSch(int idb)
{
    return idb >= 1 && idb <= 8 ? encode(idb + 4, m_params, nullptr) : QByteArray();
}

QByteArray FormBlockCodecs::encodeSchedule(int n, ReportValues &params, QList<FieldProblem> *problems)
{
    const ScheduleEntryControls &e = entry(n);
    TKXMSScript &s = script(n);
    ScheduleEntry value = readScheduleEntry(e);
    const CompiledScript compiled = compileEntry(n, value);
    s.templatecoded = compiled.code;
    // A template that does not compile leaves the script empty, which the encoder reports in its
    // place among the fields.
    if (compiled.ok())
        value.script = compiled.code.isEmpty() ? s.templatefromdevice : compiled.code;

    BlockProblems found;
    const QByteArray bytes = encodeScheduleEntry(value, &found);
    bool complete = true;
    for (const BlockProblem &p : found) {
        FieldProblem problem{scheduleEntryControl(value, p.field, e), p.reason};
        if (p.field == &value.script) {
            // No script, or one over its field: the block is not written.
            complete = false;
            const bool fromTemplate = !compiled.ok() || !compiled.code.isEmpty();
            problem = FieldProblem{fromTemplate ? static_cast<QWidget *>(e.edTemplate) : e.tsS,
                                   compiled.ok() ? p.reason : compiled.error};
        }
        if (problems)
            problems->append(problem);
    }
    fillScheduleReport(params, n, value, e.edTemplate->text(), s.dni);
    return complete ? bytes : QByteArray();
}

} // namespace kxcfg
