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

// Each way of reading, forced, on the same band.
void BM_LeBanda_Portable(benchmark::State& state)
{
    const std::string band = kBand;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cmc7_detail::ReadBandPortable(band));
    }
}
BENCHMARK(BM_LeBanda_Portable);

void BM_LeBanda_Vector(benchmark::State& state)
{
    if (!cmc7_detail::HasVectorReading()) {
        state.SkipWithError("no SSSE3 here");
        return;
    }
    const std::string band = kBand;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cmc7_detail::ReadBandVector(band));
    }
}
BENCHMARK(BM_LeBanda_Vector);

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
