#pragma once

// The error and progress codes the meter component reports to its owner, with their user texts,
// and the user texts of the readout modes. The session states and their texts are in
// meter/session/session_states.h.

#include "meter/lzqj_types.h"

#include <QString>

namespace meter {

// User text of an error code (negative) or a progress code (0..19); "???" for any other value.
QString GetMainResultStr(int code);
// The name of an error code ("leNoConnect"); empty for values that are no code.
QString errorName(int code);
// User text of a readout mode; empty for the modes without one.
QString GetModeStr(TLZQJMode mode);
// The enumeration name of a mode ("lcmFR").
QString modeName(TLZQJMode mode);

} // namespace meter
