#pragma once

#include "gsm_records.h"

#include <QString>

namespace gsm {

// The configurator's own daily log beside the program: LOGS/<year>/<month>/<day>/<program>.log.txt
// ("xjgsmcfg.log.txt", "kx1kx3cfg.log.txt"), one line per event: the time, the tag, " - " and the
// text. What happened to the values of a stopped write goes there; secrets never do.
void writeGsmLog(Build build, const QString &tag, const QString &text);

} // namespace gsm
