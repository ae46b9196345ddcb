// Decodes M-Bus telegrams of many records each, as the meter component receives them, and
// prints the rate (telegrams per second, records per second) and the time per telegram. The set
// carries every record of the maker's table once, in telegrams of up to 240 bytes.
#include "meter/mbus/mbus_records.h"
#include "meter/mbus/mbus_telegram.h"

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace meter::mbus;

namespace {

QByteArray valueFor(const RecordRow &row)
{
    switch (row.reader) {
    case Reader::UInt8: return QByteArray::fromHex("1F");
    case Reader::UInt16: return QByteArray::fromHex("3930");
    case Reader::Int32: return QByteArray::fromHex("39300000");
    case Reader::TypeF: return QByteArray::fromHex("1E0C851A");
    case Reader::TypeG: return QByteArray::fromHex("851A");
    case Reader::TypeJ: return QByteArray::fromHex("051E0C");
    case Reader::AsciiLVar: return QByteArray::fromHex("08") + "87654321";
    }
    return {};
}

struct TelegramSet
{
    QList<QByteArray> telegrams;
    int records = 0;
};

TelegramSet makeSet()
{
    QList<QByteArray> keys = recordTable().keys();
    std::sort(keys.begin(), keys.end());
    const QByteArray header = QByteArray::fromHex("080172785634125636040201000000");
    TelegramSet set;
    QByteArray current = header;
    for (const QByteArray &key : keys) {
        const QByteArray record = key + valueFor(recordTable().value(key));
        if (current.size() + record.size() > 240) {
            set.telegrams << current + char(0x1F);
            current = header;
        }
        current += record;
        ++set.records;
    }
    set.telegrams << current;
    return set;
}

void BM_DecodeTelegrams(benchmark::State &state)
{
    const TelegramSet set = makeSet();
    qint64 bytes = 0;
    for (const QByteArray &t : set.telegrams)
        bytes += t.size();
    for (auto _ : state) {
        DecoderState carried{0, {}};
        for (const QByteArray &t : set.telegrams) {
            TelegramResult r = decodeTelegram(t, carried);
            if (!r.decoded) {
                state.SkipWithError("a telegram of the set did not decode");
                return;
            }
            carried = r.state;
            benchmark::DoNotOptimize(r.text);
        }
    }
    const double n = double(set.telegrams.size());
    state.counters["telegrams"] = n;
    state.counters["telegrams/s"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["records/s"] = benchmark::Counter(set.records, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["s/telegram"] = benchmark::Counter(
        n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_DecodeTelegrams)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
