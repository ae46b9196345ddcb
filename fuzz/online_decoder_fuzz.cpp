// Any readout text for any model and firmware: the online decoder never crashes, never hangs,
// never reads past the text, and an abandoned decoding leaves every field at its preset. The
// request builder takes the same bytes as bit sets and queues only read commands.
#include "meter/online/online_decoder.h"
#include "meter/online/online_request.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace meter::online;

namespace {

const char *const Models[] = {"TVR", "PELQ", "JQ3", "BOWH", "QV1", "KMO", "GWD", "VONIR", "xRU", "xWOF", "xDIM",
                              "xGUN", "ZETUG", "LZQM", "LZQJ(s)", "LZQJ", "LZM", "YUT", "ELSTER", "LZQJ-XC", "EC9",
                              "ZMD", "ZFD"};
const int Firmwares[] = {0, 99, 100, 107, 111, 119, 120, 199, 200, 299, 300, 399, 400, 499, 500, 503, 504, 601, 700};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const char *typek = Models[data[0] % std::size(Models)];
    const int firmware = Firmwares[data[1] % std::size(Firmwares)];
    OnlineDecodeInput in;
    in.text = QByteArrayView(reinterpret_cast<const char *>(data + 2), static_cast<qsizetype>(size - 2));
    in.typek = typek;
    in.mrvSoft = firmware;
    in.softByte = firmware % 100;
    in.meterNumber = "1234";
    const OnlineDecodeResult r = DecodeOnlineText(in);
    if (r.abandoned && (!r.record.Meter_Num.isEmpty() || r.record.DT != 0 || !std::isnan(r.record.P[0]) ||
                        r.record.CzuM != -1 || !std::isnan(r.record.StatePP[0])))
        std::abort();
    if (!r.abandoned && r.record.Meter_Num != "1234")
        std::abort();

    if (size >= 10) {
        quint32 on = 0, st = 0;
        for (int i = 0; i < 4; ++i) {
            on = on << 8 | data[2 + i];
            st = st << 8 | data[6 + i];
        }
        for (const QByteArray &c : OnlineRequestCommands(typek, firmware, firmware % 100, on, st))
            if (c.size() < 4 || c[0] != 'R' || !c.endsWith(')'))
                std::abort();
    }
    return 0;
}
