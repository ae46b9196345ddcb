#pragma once

// The two vocabularies the meter component speaks to its owner: error and progress codes, and
// session states, with their user texts; and the user texts of the readout modes.

#include "meter/lzqj_types.h"

#include <QString>

namespace meter {

// User text of an error code (negative) or a progress code (0..19); "???" for any other value.
QString GetMainResultStr(int code);
// User text of a session state; "???" for states without a text and for values that are no state.
QString GetMainStatustStr(int state);
// The name of an error code ("leNoConnect"); empty for values that are no code.
QString errorName(int code);
// Whether the value is one of the session states.
bool isKnownState(int state);
// User text of a readout mode; empty for the modes without one.
QString GetModeStr(TLZQJMode mode);
// The enumeration name of a mode ("lcmFR").
QString modeName(TLZQJMode mode);

} // namespace meter
