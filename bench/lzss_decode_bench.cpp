/*
 * Times fixture::LzssDecode against fixture::PlainLzssDecode on the same three inputs, so that
 * their figures compare pair by pair. Each input is made and encoded at its first use, before the
 * timed loop starts, and both decoders then share it. Run checks the decoded bytes once the timing
 * is over.
 */
#include <benchmark/benchmark.h>

#include "archive/lzss_decoder.h"
#include "tests/support/lzss_stream_encoder.h"
#include "tests/support/plain_lzss_decode.h"
#include "tests/support/sample_data.h"
#include "tests/support/whole_stream_decode.h"

namespace {

using fixture::Bytes;
using Decoder = std::size_t (*)(const std::uint8_t*, std::uint8_t*, std::size_t, std::size_t);

// Large enough that a pass is many flag groups, small enough to stay in the
// cache, so the figure is the decoder's own speed.
constexpr std::size_t kSize = 4 << 20;

struct Input {
  Bytes data;
  Bytes stream;
};

Input Make(Bytes data) {
  // Must come before the return, whose move takes the bytes out of `data`.
  Bytes stream = fixture::FastLzssEncode(data);
  return {std::move(data), std::move(stream)};
}

// The static keeps the input across calls, as the library may call a benchmark function several
// times while it settles the iteration count.
const Input& ImageLike() {
  static const Input input = Make(fixture::ImageLikeData(kSize, 1));
  return input;
}
const Input& Text() {
  static const Input input = Make(fixture::ShiftJisText(kSize, 2));
  return input;
}
const Input& Random() {
  static const Input input = Make(fixture::RandomBytes(kSize, 3));
  return input;
}

// Bytes per second counts the expanded bytes.
void Run(benchmark::State& state, Decoder decode, const Input& input) {
  // Allocated once, outside the loop, so its cost is not timed.
  Bytes out(input.data.size());
  for (auto _ : state) {
    decode(input.stream.data(), out.data(), input.stream.size(), out.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  // Compares what the last pass left in `out`; a mismatch reports the run as an error instead of a
  // speed.
  if (out != input.data) state.SkipWithError("the decoder's output differs from the data");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
  // Stream size over expanded size: a 1 MiB stream for the 4 MiB of data gives 0.25.
  state.counters["ratio"] = static_cast<double>(input.stream.size()) / static_cast<double>(input.data.size());
}

void BM_LzssDecode_ImageLike(benchmark::State& s) { Run(s, fixture::LzssDecode, ImageLike()); }
void BM_PlainRing_ImageLike(benchmark::State& s) { Run(s, fixture::PlainLzssDecode, ImageLike()); }
void BM_LzssDecode_ShiftJisText(benchmark::State& s) { Run(s, fixture::LzssDecode, Text()); }
void BM_PlainRing_ShiftJisText(benchmark::State& s) { Run(s, fixture::PlainLzssDecode, Text()); }
void BM_LzssDecode_RandomBytes(benchmark::State& s) { Run(s, fixture::LzssDecode, Random()); }
void BM_PlainRing_RandomBytes(benchmark::State& s) { Run(s, fixture::PlainLzssDecode, Random()); }

BENCHMARK(BM_LzssDecode_ImageLike);
BENCHMARK(BM_PlainRing_ImageLike);
BENCHMARK(BM_LzssDecode_ShiftJisText);
BENCHMARK(BM_PlainRing_ShiftJisText);
BENCHMARK(BM_LzssDecode_RandomBytes);
BENCHMARK(BM_PlainRing_RandomBytes);

}  // namespace
