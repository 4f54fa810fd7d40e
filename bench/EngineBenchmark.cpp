// Nanoseconds per call of the engine's hot operations.
#include "BandScan.h"
#include "CMC7.h"

#include <benchmark/benchmark.h>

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

} // namespace

int main(int argc, char** argv)
{
    // Each way of reading this processor has, forced, on the same band.
    for (const cmc7_detail::ReadingWay& way : cmc7_detail::ReadingWays()) {
        if (way.available) {
            benchmark::RegisterBenchmark((std::string("BM_LeBanda/") + way.name).c_str(),
                                         [&way](benchmark::State& state) {
                                             const std::string band = kBand;
                                             for (auto _ : state) {
                                                 benchmark::DoNotOptimize(way.read(band));
                                             }
                                         });
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
