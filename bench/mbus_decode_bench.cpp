// Decodes M-Bus telegrams to register lines, as the meter component receives them, over a
// corpus that carries every key of the record table five times (205 telegrams of up to 240
// bytes, 5,955 records), and prints the time per record against the reference figure: a public
// C decoder that parses records and produces their value and unit strings takes 274 ns per
// record on such a corpus (measured side by side on one core). The goal is half that or less.
#include "meter/mbus/mbus_records.h"
#include "meter/mbus/mbus_telegram.h"
#include "tests/support/mbus_corpus.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace meter::mbus;

namespace {

constexpr double ReferenceNsPerRecord = 274.0;
constexpr double GoalRatio = 2.0;

const mbustest::MBusCorpus &corpus()
{
    static const mbustest::MBusCorpus c = mbustest::makeMBusCorpus();
    return c;
}

// One pass over the corpus; false when a telegram did not decode.
bool decodeAll(qint64 *textBytes)
{
    DecoderState carried{0, {}};
    for (const QByteArray &t : corpus().telegrams) {
        TelegramResult r = decodeTelegram(t, carried);
        if (!r.decoded)
            return false;
        *textBytes += r.text.size();
        carried = std::move(r.state);
        benchmark::DoNotOptimize(r.text);
    }
    return true;
}

void BM_DecodeTelegrams(benchmark::State &state)
{
    qint64 bytes = 0;
    for (const QByteArray &t : corpus().telegrams)
        bytes += t.size();
    qint64 text = 0;
    for (auto _ : state) {
        if (!decodeAll(&text)) {
            state.SkipWithError("a telegram of the corpus did not decode");
            return;
        }
    }
    const double n = double(corpus().telegrams.size());
    state.counters["telegrams"] = n;
    state.counters["records/s"] =
        benchmark::Counter(corpus().records, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["s/telegram"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_DecodeTelegrams)->Unit(benchmark::kMicrosecond);

// ns per record: the median of 21 samples of at least 20 ms each.
double nsPerRecord()
{
    using Clock = std::chrono::steady_clock;
    qint64 sink = 0;
    int passes = 1;
    for (;;) {
        const auto t0 = Clock::now();
        for (int i = 0; i < passes; ++i)
            decodeAll(&sink);
        if (Clock::now() - t0 >= std::chrono::milliseconds(20))
            break;
        passes *= 2;
    }
    std::vector<double> samples;
    for (int s = 0; s < 21; ++s) {
        const auto t0 = Clock::now();
        for (int i = 0; i < passes; ++i)
            decodeAll(&sink);
        const std::chrono::duration<double, std::nano> d = Clock::now() - t0;
        samples.push_back(d.count() / (double(passes) * corpus().records));
    }
    benchmark::DoNotOptimize(sink);
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    qint64 text = 0;
    if (!decodeAll(&text)) {
        std::printf("a telegram of the corpus did not decode\n");
        return 1;
    }
    const double ns = nsPerRecord();
    const double ratio = ReferenceNsPerRecord / ns;
    std::printf("corpus: %d telegrams, %d records, %lld bytes of text\n", int(corpus().telegrams.size()),
                corpus().records, static_cast<long long>(text));
    std::printf("decode to text: %.1f ns/record (median of 21 samples)\n", ns);
    std::printf("reference: %.0f ns/record (public decoder, parse and value/unit strings)\n",
                ReferenceNsPerRecord);
    std::printf("ratio reference/ours: %.2fx (goal >= %.1fx, at most %.0f ns/record): %s\n", ratio, GoalRatio,
                ReferenceNsPerRecord / GoalRatio, ratio >= GoalRatio ? "met" : "NOT met");
    return 0;
}
