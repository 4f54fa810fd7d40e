// Nanoseconds per call of the engine's hot operations, and per line of each
// way of reading on the benchmark's mix of lines (BandMix.h; a million of
// them in memory, or the file named by CMC7_BENCH_FILE).
#include "BandMix.h"
#include "BandScan.h"
#include "CMC7.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace {

void BM_ValidaCMC7(benchmark::State& state)
{
    const std::string band = "Banda: <23728624<0480001735>900009826421:";
    for (auto _ : state) {
        benchmark::DoNotOptimize(TCMC7::ValidaCMC7(band));
    }
}
BENCHMARK(BM_ValidaCMC7);

// The formatted band, the 34 bytes a batch line usually holds.
constexpr const char* kBand = "<23728624<0480001735>900009826421:";

void BM_ValidaCMC7_FormattedBand(benchmark::State& state)
{
    const std::string band = kBand;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TCMC7::ValidaCMC7(band));
    }
}
BENCHMARK(BM_ValidaCMC7_FormattedBand);

void BM_LeBanda(benchmark::State& state)
{
    const std::string band = kBand;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TCMC7::LeBanda(band));
    }
}
BENCHMARK(BM_LeBanda);

void BM_ExtraiConta(benchmark::State& state)
{
    const std::string band = "<23728624<0480001735>900009826421:";
    for (auto _ : state) {
        benchmark::DoNotOptimize(TCMC7::ExtraiConta(band));
    }
}
BENCHMARK(BM_ExtraiConta);

void BM_GeraCMC7(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(TCMC7::GeraCMC7("237", "2862", "048", "000173", "0000982642", "5", "466"));
    }
}
BENCHMARK(BM_GeraCMC7);

void BM_Modulo10(benchmark::State& state)
{
    const std::string digits = "0480001735";
    for (auto _ : state) {
        benchmark::DoNotOptimize(TCMC7::Modulo10(digits));
    }
}
BENCHMARK(BM_Modulo10);

// The lines every per-line benchmark reads, split at LF.
struct Mix {
    std::string text;
    std::vector<std::string_view> lines;
};

const Mix& TheMix()
{
    static const Mix mix = [] {
        Mix m;
        if (const char* file = std::getenv("CMC7_BENCH_FILE")) {
            std::ifstream in(file, std::ios::binary);
            m.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } else {
            bench::MakeBands(1000000, [&m](const std::string& out) { m.text += out; });
        }
        for (std::string_view rest = m.text; !rest.empty();) {
            const std::size_t end = rest.find('\n');
            m.lines.push_back(rest.substr(0, end));
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        }
        return m;
    }();
    return mix;
}

// Reports the time per line of the mix as "ns/linha": the rate of lines
// per nanosecond, inverted.
void PerLine(benchmark::State& state, std::size_t lines)
{
    state.counters["ns/linha"] = benchmark::Counter(static_cast<double>(lines) * 1e-9,
                                                    benchmark::Counter::kIsIterationInvariantRate
                                                        | benchmark::Counter::kInvert);
}

// The public batch call, on the way the engine chose: what the Python and
// JavaScript batches run.
void BM_ValidaLinhas(benchmark::State& state)
{
    const Mix& mix = TheMix();
    std::vector<std::uint8_t> verdicts;
    verdicts.reserve(mix.lines.size());
    for (auto _ : state) {
        verdicts.clear();
        benchmark::DoNotOptimize(TCMC7::ValidaLinhas(mix.text, verdicts));
    }
    PerLine(state, mix.lines.size());
}
BENCHMARK(BM_ValidaLinhas);

void RegisterWay(const cmc7_detail::ReadingWay& way)
{
    const std::string name = way.name;
    // The verdict of one line at a time, the lines already split.
    benchmark::RegisterBenchmark(("BM_Valida/" + name).c_str(), [&way](benchmark::State& state) {
        const Mix& mix = TheMix();
        for (auto _ : state) {
            std::size_t valid = 0;
            for (const std::string_view line : mix.lines) {
                valid += static_cast<std::size_t>(way.valid(line));
            }
            benchmark::DoNotOptimize(valid);
        }
        PerLine(state, mix.lines.size());
    });
    // The whole reading of one line at a time.
    benchmark::RegisterBenchmark(("BM_Le/" + name).c_str(), [&way](benchmark::State& state) {
        const Mix& mix = TheMix();
        for (auto _ : state) {
            std::size_t digits = 0;
            for (const std::string_view line : mix.lines) {
                digits += way.read(line).Digitos;
            }
            benchmark::DoNotOptimize(digits);
        }
        PerLine(state, mix.lines.size());
    });
    // The buffer counted: line ends found and every line judged.
    benchmark::RegisterBenchmark(("BM_ContaLinhas/" + name).c_str(), [&way](benchmark::State& state) {
        const Mix& mix = TheMix();
        for (auto _ : state) {
            bool cr = false;
            benchmark::DoNotOptimize(way.lines(mix.text, cr, nullptr));
        }
        PerLine(state, mix.lines.size());
    });
    // The same with one verdict per line kept.
    benchmark::RegisterBenchmark(("BM_ValidaLinhas/" + name).c_str(), [&way](benchmark::State& state) {
        const Mix& mix = TheMix();
        std::vector<std::uint8_t> verdicts;
        verdicts.reserve(mix.lines.size());
        for (auto _ : state) {
            verdicts.clear();
            bool cr = false;
            benchmark::DoNotOptimize(way.lines(mix.text, cr, &verdicts));
        }
        PerLine(state, mix.lines.size());
    });
}

} // namespace

int main(int argc, char** argv)
{
    // Each way of reading this processor has, forced, on the same band and
    // on the mix of lines.
    for (const cmc7_detail::ReadingWay& way : cmc7_detail::ReadingWays()) {
        if (way.available) {
            benchmark::RegisterBenchmark((std::string("BM_LeBanda/") + way.name).c_str(),
                                         [&way](benchmark::State& state) {
                                             const std::string band = kBand;
                                             for (auto _ : state) {
                                                 benchmark::DoNotOptimize(way.read(band));
                                             }
                                         });
            RegisterWay(way);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
