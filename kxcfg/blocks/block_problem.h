#pragma once

#include <QList>
#include <QString>

namespace kxcfg {

// A value a block encoder could not write as it is. The field is named twice: by the address of
// the member in the value object the encoder was given (so that the window's mapping, which
// lists {member, control} pairs, finds the control without a name lookup) and by the member's
// name for messages and tests. `reason` says why when the value alone does not.
struct BlockProblem
{
    const void *field = nullptr;
    QString name;
    QString reason;
};

using BlockProblems = QList<BlockProblem>;

} // namespace kxcfg
