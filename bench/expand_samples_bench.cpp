#include <benchmark/benchmark.h>

#include "archive/sample_expansion.h"
#include "tests/support/sample_data.h"

namespace {

// One second of 22 kHz sound is 22 050 codes; this is a few minutes' worth,
// and its output stays in the cache.
constexpr std::size_t kCodes = 2 << 20;

// Bytes per second counts the samples' bytes written, two per code.
void BM_ExpandSamples(benchmark::State& state) {
  const fixture::Bytes codes = fixture::RandomBytes(kCodes, 4);
  fixture::Bytes samples(2 * kCodes);
  for (auto _ : state) {
    archive::ExpandSamples(codes.data(), samples.data(), codes.size(), samples.size());
    benchmark::DoNotOptimize(samples.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * samples.size()));
}

BENCHMARK(BM_ExpandSamples);

}  // namespace
