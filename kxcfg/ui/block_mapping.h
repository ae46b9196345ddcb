#pragma once

// Between the values of the configuration blocks and the controls of the main window.
#include "kxcfg/blocks/config_blocks.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace kxcfg {

struct DeviceInfo;
class FormRules;
class TfrmGPRS1;

// A value a write could not take as it is: the control that holds it, and why when the value
// alone does not say it.
struct FieldProblem
{
    QWidget *control = nullptr;
    QString reason;
};

// One member of a block value and the control that shows it (with any other control that shows
// a part of it), with the two conversions.
struct MappedField
{
    const void *field = nullptr;
    QList<QWidget *> controls;
    std::function<void()> show; // value -> controls
    std::function<void()> take; // controls -> value
};

// The mapping of blocks 01..04: one list of {member, control} pairs per block and layout, read
// both ways. Showing a block sets its controls without running any rule, then runs the rules of
// the block's controls once, as a click on each would.
class BlockFormMapping
{
public:
    BlockFormMapping(TfrmGPRS1 &form, FormRules &rules, const DeviceInfo &device);

    // Shows block 01..04 of `values` (the device's layout) in the controls.
    void show(int block, ConfigBlocks &values);
    // Takes block 01..04 from the controls into `values`.
    void take(int block, ConfigBlocks &values) const;
    // The control that shows a member of `values` (the address of the member); none for a
    // member no control shows.
    QWidget *controlOf(int block, ConfigBlocks &values, const void *field) const;
    // The controls block 01..04 is taken from, in the order of the block's members (a member
    // shown by several controls gives each of them).
    QList<QWidget *> controls(int block) const;

private:
    QList<MappedField> fields(int block, ConfigBlocks &values) const;
    QList<MappedField> fields01(Block01 &v) const;
    QList<MappedField> fields02(Block02Roru &v, bool withRestartNumbers) const;
    QList<MappedField> fields02(Block02Compact &v) const;
    QList<MappedField> fields03(Block03 &v) const;
    QList<MappedField> fields04(Block04 &v) const;
    QList<MappedField> windowFields(CsdWindowAndRestart &c) const;
    QList<MappedField> portFields(PortSetting &p, int port) const;
    void beforeShowing(int block);
    void runRules(int block, const ConfigBlocks &values);

    TfrmGPRS1 &m_form;
    FormRules &m_rules;
    const DeviceInfo &m_device;
};

} // namespace kxcfg
