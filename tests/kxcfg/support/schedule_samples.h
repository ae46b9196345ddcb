#pragma once

// The sample schedule entries read into the window.
#include "schedule_sample_blocks.h"

namespace kxcfg {
class TfrmGPRS1;
}

namespace kxtest {

// The window after a read of the module's blocks 01..04 (the simulator's) and, for a ROr-u from
// 1.04 on, the eight sample entries.
void readSampleModule(kxcfg::TfrmGPRS1 &f, int firmware);

} // namespace kxtest
