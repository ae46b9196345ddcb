#pragma once

#include "gsm_records.h"

#include "platform/message_text.h"

#include <QString>

namespace gsm {

// The configurator's own daily log beside the program: LOGS/<year>/<month>/<day>/<program>.log.txt
// ("xjgsmcfg.log.txt", "kx1kx3cfg.log.txt"), one line per event: the time, the tag, " - " and the
// text. What happened to the values of a stopped write goes there, and every box that tells of
// something done or refused, one line each (its text on one line); secrets never do.
void writeGsmLog(Build build, const QString &tag, const QString &text);
// The same for the program that runs, named as its boxes name it (platform::programShortName()).
void writeGsmLog(const QString &tag, const QString &text);

// A box's text as a line of the log: its lines joined by blanks.
using platform::logLine;

} // namespace gsm
