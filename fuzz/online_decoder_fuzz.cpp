// Any readout text for any model and firmware: the online decoder never crashes, never hangs,
// never reads past the text, an abandoned decoding leaves every field at its preset, and the
// row index gives what trying every row gives. The request builder takes the same bytes as bit
// sets and queues only read commands.
#include "meter/online/online_decoder.h"
#include "meter/online/online_request.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace meter::online;

namespace {

const char *const Models[] = {"TVR", "PELQ", "JQ3",    "BOWH",    "QV1",   "KMO",  "GWD",     "VONIR",
                              "xRU", "xWOF", "xDIM",   "xGUN",    "ZETUG", "LZQM", "LZQJ(s)", "LZQJ",
                              "LZM", "YUT",  "ELSTER", "LZQJ-XC", "EC9",   "ZMD",  "ZFD"};
const int Firmwares[] = {0,   99,  100, 107, 111, 119, 120, 199, 200, 299,
                         300, 399, 400, 499, 500, 503, 504, 601, 700};

bool same(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}
bool same(const double *a, const double *b, int n)
{
    for (int i = 0; i < n; ++i)
        if (!same(a[i], b[i]))
            return false;
    return true;
}

bool sameRecord(const meter::TOnlineRec &a, const meter::TOnlineRec &b)
{
    return a.Meter_Num == b.Meter_Num && same(a.DT, b.DT) && same(a.P, b.P, 4) && same(a.Q, b.Q, 4) &&
           same(a.S, b.S, 4) && a.PPNMin == b.PPNMin && a.PMNMin == b.PMNMin && a.QPNMin == b.QPNMin &&
           a.QMNMin == b.QMNMin && same(a.PPNVal, b.PPNVal) && same(a.PMNVal, b.PMNVal) &&
           same(a.QPNVal, b.QPNVal) && same(a.QMNVal, b.QMNVal) && same(a.U, b.U, 3) && same(a.I, b.I, 3) &&
           same(a.Thd, b.Thd, 3) && same(a.ThdI, b.ThdI, 3) && a.CzuM == b.CzuM && a.CzuP == b.CzuP &&
           same(a.StatePP, b.StatePP, 5) && same(a.StatePM, b.StatePM, 5) && same(a.StateQP, b.StateQP, 5) &&
           same(a.StateQM, b.StateQM, 5) && same(a.StateQ1, b.StateQ1, 5) && same(a.StateQ2, b.StateQ2, 5) &&
           same(a.StateQ3, b.StateQ3, 5) && same(a.StateQ4, b.StateQ4, 5);
}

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
    // The row index changes nothing: trying every row on every line gives the same record.
    in.everyRow = true;
    const OnlineDecodeResult every = DecodeOnlineText(in);
    if (every.abandoned != r.abandoned || !sameRecord(every.record, r.record))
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
