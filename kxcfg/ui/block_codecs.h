#pragma once

#include "block_mapping.h"
#include "control_defaults.h"
#include "kxcfg/blocks/config_blocks.h"
#include "kxcfg/blocks/reading_script.h"
#include "kxcfg/link/session_host.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

namespace kxcfg {

struct DeviceInfo;
class FormRules;
class ReportValues;
class TfrmGPRS1;
struct ScheduleEntry;
struct ScheduleEntryControls;

// The codecs of the configuration blocks 01..04 and of the module's clock for the main window. A
// decoder takes the data of the module's accepting reply (block number or command code first),
// decodes it into the block's value and shows that in the controls; an encoder takes the value
// from the controls, encodes it and fills the report values from it. The device kind of the
// module read chooses the layouts; with no kind known nothing is decoded or encoded.
//
// Encoders always give a block of its full length: a value that is not a number or does not
// fit its field is written as the nearest value that fits. checkForWrite() finds such values
// before anything is written. The schedule blocks 05..0C carry the reading script of their entry:
// the template chosen in this session, compiled, or else the script the module was read with.
class FormBlockCodecs : public BlockCodecs
{
public:
    static constexpr int BlockSize = 128;
    static constexpr int ScheduleBlockSize = 1024;

    FormBlockCodecs(TfrmGPRS1 &form, FormRules &rules, const DeviceInfo &device, ReportValues &params);

    // Takes the controls' present state as the state a session starts from.
    void rememberDefaults(const QList<QWidget *> &keep);

    // ----- what the module session uses
    // A session starts: the configuration controls go back to their first state, so that
    // nothing of a previous module reaches the next one.
    void resetForSession() override;
    // Blocks 01..0C (the data of the reply, block number first).
    void decodeBlock(int block, const QByteArray &data) override;
    // The contents of block 01..04 (128 bytes) or 05..0C (1024 bytes); empty when the block
    // cannot be written (no device kind; a schedule entry whose script was neither read nor
    // chosen, or whose template does not compile into its field).
    QByteArray encodeBlock(int block) override;
    void decodeDateTime(const QByteArray &data) override;
    // Day, month, year - 2000, hour, minute, second of the computer's clock now, encoded anew on
    // every call.
    QByteArray encodeDateTime() override;
    // The diagnostics' replies, shown by the window's diagnostics view.
    void decodeSignalQuality(const QByteArray &data) override;
    void decodeBaseStations(const QByteArray &data) override;

    // The values a write of the configuration would take that do not fit their fields, in the
    // order the blocks are written; the report values are left alone.
    QList<FieldProblem> checkForWrite();
    // The blocks a write sends, in order.
    QList<int> blocksToWrite() const;
    // The controls a write takes its values from, block after block in that order (the reading
    // scripts of the schedule entries have none).
    QList<QWidget *> writtenControls() const;
    // The values of blocks 01..04 as last read or taken from the controls.
    const ConfigBlocks &values() const { return m_values; }

    // ----- the codecs one by one
    void DecodeDateTime0B(const QByteArray &data);
    QByteArray EncodeDateTime0B();
    // Schedule entry `ktory` - 4 from block `ktory` (5..12); entry `idb` (1..8) as its block.
    void DecodeBlockSch(int ktory, const QByteArray &data);
    QByteArray EncodeBlockSch(int idb);
    // The entry's script: compiled from its chosen template into `templatecoded`; read back as
    // text into `templatereaded` from the script field `sc`.
    void EncodeScript(int ktory);
    void DecodeScript(int id, const QByteArray &sc);

private:
    bool anyKind() const;
    // A ROr-u from firmware 1.04 on: the modules with the scheduler and its eight entries.
    bool hasSchedule() const;
    QByteArray encode(int block, ReportValues &params, QList<FieldProblem> *problems);
    // Block 01..04: bytes -> value -> controls, and controls -> value -> bytes.
    void decodeConfig(int block, const QByteArray &data);
    QByteArray encodeConfig(int block, ReportValues *params, QList<FieldProblem> *problems);
    QByteArray encodeSchedule(int n, ReportValues &params, QList<FieldProblem> *problems);
    // The entry's chosen template compiled for the entry's value (meter number, port).
    CompiledScript compileEntry(int n, const ScheduleEntry &value) const;
    const ScheduleEntryControls &entry(int n) const;
    TKXMSScript &script(int n);
    QString text(int number) const;

    TfrmGPRS1 &m_form;
    FormRules &m_rules;
    const DeviceInfo &m_device;
    ReportValues &m_params;
    ControlDefaults m_defaults;
    ConfigBlocks m_values;
    BlockFormMapping m_mapping;
};

} // namespace kxcfg
