#pragma once

// The work-mode acceptance: from the meter's identification message, its model code and flags,
// the expected readout size, the mode corrections the model needs, the profiles to read, and
// the option select message ACK "0" Z Y CR LF with the speed to switch to.

#include "meter/iec_frames.h"
#include "meter/lzqj_fields.h"

#include <QDateTime>

namespace meter {

// The baud rate of a speed character "0".."9"; 0 for any other character.
int baudOfSpeedChar(char z);
// The speed character of a baud rate; 0 when the rate has none.
char speedCharOfBaud(int baud);

struct WorkModeAcceptance
{
    // The acknowledgement goes after a 1000 ms pause (the maker's meters on a local bus).
    bool pauseBeforeAcknowledgement = false;
};

// Decides everything from `Header` and the settings; puts the acknowledgement into `LastCommand`
// and `CLOCommand` and the speed into `NextSpeed`. The caller clears the answer flags (the step
// does it between its decisions and its last debug lines, which read nothing of them).
WorkModeAcceptance acceptWorkMode(LzqjFields &f, const QDateTime &now, const DebugSink &debug);

} // namespace meter
