/*
 * Assembles a short fixed readout, giving the last line its CR LF too, because the default line
 * rule cuts there.
 */
#include "meter/online/online_sample.h"

namespace meter::online {

QByteArray OnlineSampleReadout()
{
    static const char *const lines[] = {"0.9.2(0200102)", "0.9.2(0200102)", "0.9.1(0145647)",
                                        "1.4.0(011)(0.038*kW)"};
    QByteArray s;
    for (const char *line : lines)
        s.append(line).append("\r\n");
    return s;
}

} // namespace meter::online
