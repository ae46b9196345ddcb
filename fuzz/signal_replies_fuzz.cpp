// Any data of a signal-quality or base-station answer, for any module firmware: the decoders
// never crash, decode only the two layouts' lengths, and keep their descriptions within what a
// gauge shows.
#include "kxcfg/blocks/signal_decoding.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int firmware = (data[0] << 8) | data[1];
    const QByteArray reply(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    const std::optional<int> quality = kxcfg::signalQualityOf(reply);
    if (quality) {
        const kxcfg::SignalQualityBar bar = kxcfg::signalQualityBar(*quality);
        if (bar.position < 0 || bar.position > 31 || bar.valid != bool(bar.colours))
            abort();
    }

    const kxcfg::BaseStationReading r = kxcfg::decodeBaseStationReply(reply, firmware);
    const bool known = r.layout != kxcfg::BaseStationReading::Layout::Unknown;
    if (known != (reply.size() == 44 || reply.size() == 22))
        abort();
    for (const kxcfg::BaseStationReading::Cell &cell : r.cells) {
        if (cell.desc.size() > 50 || cell.title.size() > 30)
            abort();
        if (known && (cell.value < -32768 || cell.value > 32767))
            abort();
    }
    return 0;
}
