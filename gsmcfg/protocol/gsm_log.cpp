#include "gsm_log.h"

#include "kept_write.h"

#include "platform/base_folder.h"
#include "platform/daily_log.h"

namespace gsm {

void writeGsmLog(Build build, const QString &tag, const QString &text)
{
    platform::appendDailyLogLine(platform::baseFolder(),
                                 programShortNameOf(build).toLower() + QStringLiteral(".log"), tag, text);
}

} // namespace gsm
