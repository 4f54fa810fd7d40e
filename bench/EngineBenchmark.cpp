// Nanoseconds per call of the engine's hot operations.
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

BENCHMARK_MAIN();
