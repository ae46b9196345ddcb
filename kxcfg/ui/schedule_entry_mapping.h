#pragma once

// Between a schedule entry's value and the controls of its tab.
#include "kxcfg/blocks/schedule_entry.h"
#include "schedule_entry_tab.h"

#include <QList>

class QWidget;

namespace kxcfg {

// Shows the entry in the controls of its tab (the script has no control there). The option
// boxes are set without running their rules: the caller runs the window's rules once after.
void showScheduleEntry(const ScheduleEntry &entry, const ScheduleEntryControls &tab);

// The entry as its tab holds it; its script is left empty. A port edit that does not hold a
// number gives no port.
ScheduleEntry readScheduleEntry(const ScheduleEntryControls &tab);

// The control that shows member `field` of `entry` (a BlockProblem's field); nullptr for a
// member without one (the script).
QWidget *scheduleEntryControl(const ScheduleEntry &entry, const void *field,
                              const ScheduleEntryControls &tab);

// The controls of the tab an entry is taken from, in the order of its members (the port by its
// "RS-485" button).
QList<QWidget *> scheduleEntryControls(const ScheduleEntryControls &tab);

} // namespace kxcfg
