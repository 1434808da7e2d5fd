#include <benchmark/benchmark.h>

#include "archive/sample_expansion.h"
#include "tests/support/sample_data.h"

namespace {

// About the codes of one output piece of the program: their samples stay in
// the processor's second-level cache, as the piece does, so the figure is
// the expansion's own speed and not the memory's.
constexpr std::size_t kCodes = 128 << 10;

// Bytes per second counts the samples' bytes written, two per code: the
// path the program chooses, then each path by itself.
void Run(benchmark::State& state, void (*expand)(const std::uint8_t*, std::uint8_t*, std::size_t, std::size_t)) {
  const fixture::Bytes codes = fixture::RandomBytes(kCodes, 4);
  fixture::Bytes samples(2 * kCodes);
  for (auto _ : state) {
    expand(codes.data(), samples.data(), codes.size(), samples.size());
    benchmark::DoNotOptimize(samples.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * samples.size()));
}

void BM_ExpandSamples(benchmark::State& state) { Run(state, archive::ExpandSamples); }
BENCHMARK(BM_ExpandSamples);

template <archive::SamplePath kPath>
void BM_ExpandSamplesPath(benchmark::State& state) {
  if (!archive::ProcessorHas(kPath)) {
    state.SkipWithError("the processor lacks this path");
    return;
  }
  Run(state, [](const std::uint8_t* codes, std::uint8_t* samples, std::size_t count, std::size_t byteSize) {
    archive::ExpandSamplesWith(kPath, codes, samples, count, byteSize);
  });
}
BENCHMARK(BM_ExpandSamplesPath<archive::SamplePath::kScalar>)->Name("BM_ExpandSamples_scalar");
BENCHMARK(BM_ExpandSamplesPath<archive::SamplePath::kAvx2>)->Name("BM_ExpandSamples_AVX2");

}  // namespace
