/*
 * Moves configuration blocks and the clock between module replies and the window. Decoding goes
 * from bytes to m_values to the controls; encoding takes the controls back into m_values and makes
 * the bytes and, when asked, the report values from it. Because m_values outlives a single block,
 * members no control sets keep what was read until resetForSession() clears them. checkForWrite()
 * runs the same encoders over the same block list as a write, so both see the same problems.
 */
#include "block_codecs.h"

#include "form_config_file.h"
#include "form_rules.h"
#include "schedule_entry_mapping.h"
#include "tfrm_gprs1.h"

#include "kxcfg/blocks/device_info.h"
#include "kxcfg/blocks/text_table.h"
#include "kxcfg/report/block_report.h"
#include "kxcfg/report/report_values.h"

#include "platform/time_source.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextBlock>
#include <QTextCursor>

namespace kxcfg {

namespace {

constexpr int TextClockRead = 118;

} // namespace

FormBlockCodecs::FormBlockCodecs(TfrmGPRS1 &form, FormRules &rules, const DeviceInfo &device,
                                 ReportValues &params)
    : m_form(form), m_rules(rules), m_device(device), m_params(params), m_mapping(form, rules, device)
{
}

bool FormBlockCodecs::anyKind() const
{
    return m_device.IsKXms || m_device.IsKX13 || m_device.IsKXqm;
}

QString FormBlockCodecs::text(int number) const
{
    return GetText(number);
}

void FormBlockCodecs::rememberDefaults(const QList<QWidget *> &keep)
{
    m_defaults.remember(m_form.gbCfg, keep);
}

void FormBlockCodecs::resetForSession()
{
    m_defaults.restore([this](QCheckBox *box, bool on) { m_rules.setChecked(box, on); });
    // Nothing of the previous module: neither a value kept as read nor a script is written to
    // the next one.
    m_values = ConfigBlocks{};
    for (TKXMSScript &s : m_form.Scripts)
        s.clear();
}

void FormBlockCodecs::decodeBlock(int block, const QByteArray &data)
{
    // Blocks 1 to 4 go through the control mapping; any other number is handed on whole, with its
    // leading block number.
    if (block >= 1 && block <= 4)
        decodeConfig(block, data);
    else
        DecodeBlockSch(block, data);
    // What a configuration file does not give keeps what the module holds.
    m_form.configFile().moduleValuesShown();
}

void FormBlockCodecs::decodeConfig(int block, const QByteArray &data)
{
    // The value layout starts after the block number, hence mid(1). If decoding fails, the
    // controls stay untouched.
    if (decodeConfigBlock(block, data.mid(1), m_device, m_values))
        m_mapping.show(block, m_values);
}

// Both pointers may be null: without params no report is filled, without problems nothing is
// noted.
QByteArray FormBlockCodecs::encodeConfig(int block, ReportValues *params, QList<FieldProblem> *problems)
{
    if (!hasConfigBlock(block, m_device))
        return {};
    // Every block of the kind: the report of one block reads another's value (the work mode).
    for (int b = 1; b <= 4; ++b)
        m_mapping.take(b, m_values);
    BlockProblems found;
    const QByteArray bytes = encodeConfigBlock(block, m_values, m_device, problems ? &found : nullptr);
    // The encoder names a field by its address inside m_values, so controlOf() must get that same
    // object to find the control. With problems null, found stays empty and the pointer is not
    // used.
    for (const BlockProblem &p : found)
        problems->append(FieldProblem{m_mapping.controlOf(block, m_values, p.field), p.reason});
    if (params)
        reportConfigBlock(block, m_values, m_device, platform::now(), *params);
    return bytes;
}

QByteArray FormBlockCodecs::encode(int block, ReportValues &params, QList<FieldProblem> *problems)
{
    if (!anyKind())
        return {};
    if (block >= 1 && block <= 4)
        return encodeConfig(block, &params, problems);
    // Blocks 5 to 12 are entries 1 to 8, so block 7 encodes entry 3.
    if (block >= 5 && block <= 12 && hasSchedule())
        return encodeSchedule(block - 4, params, problems);
    return {};
}

QByteArray FormBlockCodecs::encodeBlock(int block)
{
    return encode(block, m_params, nullptr);
}

void FormBlockCodecs::decodeDateTime(const QByteArray &data)
{
    DecodeDateTime0B(data);
}

QByteArray FormBlockCodecs::encodeDateTime()
{
    return EncodeDateTime0B();
}

void FormBlockCodecs::DecodeDateTime0B(const QByteArray &data)
{
    const std::optional<ModuleClock> clock = decodeModuleClock(data.mid(1));
    // Without a readable clock the configuration view is not shown and the read is not reported as
    // finished.
    if (!clock)
        return;
    TfrmGPRS1 &f = m_form;
    // A line of its own after the device information, which may or may not end with a line
    // break: no empty line between them.
    QTextCursor end(f.memDevInfo->document());
    end.movePosition(QTextCursor::End);
    if (!end.block().text().isEmpty())
        end.insertBlock();
    end.insertText(text(TextClockRead) + QStringLiteral(": ") + clock->text());
    // The configuration has been read.
    f.gbCfg->setVisible(true);
    f.Progr->setVisible(false);
    f.configurationRead();
}

QByteArray FormBlockCodecs::EncodeDateTime0B()
{
    // One clock value feeds both the report and the bytes, so the two cannot differ by a second.
    const ModuleClock clock = moduleClockAt(platform::now());
    reportModuleClock(clock, m_params);
    return encodeModuleClock(clock);
}

void FormBlockCodecs::decodeSignalQuality(const QByteArray &data)
{
    m_form.DecodeCSQ(data);
}

void FormBlockCodecs::decodeBaseStations(const QByteArray &data)
{
    m_form.DecodeBTS(data);
}

QList<int> FormBlockCodecs::blocksToWrite() const
{
    QList<int> blocks = {1, 2, 3};
    if (hasSchedule()) {
        // Block 4 belongs to the scheduler as well: without it a write is blocks 1 to 3, with it 1
        // to 12.
        for (int b = 4; b <= 12; ++b)
            blocks << b;
    }
    return blocks;
}

QList<QWidget *> FormBlockCodecs::writtenControls() const
{
    QList<QWidget *> out;
    for (const int block : blocksToWrite())
        out << (block <= 4 ? m_mapping.controls(block) : scheduleEntryControls(entry(block - 4)));
    return out;
}

QList<FieldProblem> FormBlockCodecs::checkForWrite()
{
    QList<FieldProblem> problems;
    // Takes the report values of the schedule encoders, so that a check does not alter m_params.
    ReportValues scratch;
    for (const int block : blocksToWrite()) {
        if (block <= 4) {
            encodeConfig(block, nullptr, &problems);
            continue;
        }
        // A schedule block that comes back empty or with another length cannot be written; it is
        // noted against the entry's own control, in addition to problems the encoder noted itself.
        if (encode(block, scratch, &problems).size() != ScheduleBlockSize)
            problems.append(FieldProblem{entry(block - 4).tsS, {}});
    }
    return problems;
}

} // namespace kxcfg
