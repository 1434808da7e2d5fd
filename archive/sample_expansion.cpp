#include "archive/sample_expansion.h"

#include <algorithm>
#include <cassert>

#include "archive/little_endian.h"
#include "archive/sample_table.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PORTEMINA_X86_PATHS 1
#include <immintrin.h>
#endif

// What was tried on the way to these paths, and how it measured: bench/notes.md.

namespace archive {

namespace {

// Four codes at a time: their samples are gathered into one 64-bit word,
// least significant first, and stored with a single write.
std::size_t ExpandScalar(const std::uint8_t* codes, std::uint8_t* samples, std::size_t n) {
  const auto sample = [](std::uint8_t code) -> std::uint64_t { return static_cast<std::uint16_t>(SampleTable[code]); };
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const std::uint64_t word =
        sample(codes[i]) | sample(codes[i + 1]) << 16 | sample(codes[i + 2]) << 32 | sample(codes[i + 3]) << 48;
    StoreLE64(samples + 2 * i, word);
  }
  for (; i < n; ++i) StoreLE16(samples + 2 * i, static_cast<std::uint16_t>(SampleTable[codes[i]]));
  return n;
}

#ifdef PORTEMINA_X86_PATHS

// The shuffle path looks a sample up with vpshufb, which indexes 16 bytes by
// the low four bits of an index byte and gives zero where the index's top
// bit is set. The table is odd-symmetric about code 128, so a code c is the
// magnitude j = |c - 128| (0 to 128) and a sign: 128 magnitudes in eight
// chunks of 16, each a low-byte and a high-byte plane. The chunks are kept
// as differences, chunk t XOR chunk t - 1, and looked up with j - 16t
// (signed, saturating): every chunk up to j's own answers, the rest give
// zero, and the XOR of the answers telescopes to j's entry. Code 0, the one
// without a mirror, is j = 128: all chunks give zero, and its high byte's
// top bit, j's own, makes the magnitude 0x8000, which negation keeps.
// Magnitudes below 48 are below 256: the first three high-byte chunks are
// zeros and their differences too, so those lookups are left out.
constexpr int kFirstHighChunk = 3;
struct ShufflePlanes {
  alignas(16) std::uint8_t low[8][16];
  alignas(16) std::uint8_t high[8][16];
};

const ShufflePlanes& Planes() {
  static const ShufflePlanes planes = [] {
    ShufflePlanes p{};
    for (int t = 0; t < 8; ++t) {
      for (int k = 0; k < 16; ++k) {
        const auto magnitude = [](int j) { return j < 0 ? 0 : static_cast<std::uint16_t>(SampleTable[128 + j]); };
        const int j = 16 * t + k;
        const std::uint16_t difference = magnitude(j) ^ magnitude(j - 16);
        p.low[t][k] = static_cast<std::uint8_t>(difference);
        p.high[t][k] = static_cast<std::uint8_t>(difference >> 8);
      }
    }
    return p;
  }();
  return planes;
}

__attribute__((target("avx2"))) std::size_t ExpandAvx2(const std::uint8_t* codes, std::uint8_t* samples,
                                                       std::size_t n) {
  const ShufflePlanes& planes = Planes();
  __m256i low[8], high[8];
  for (int t = 0; t < 8; ++t) {
    low[t] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(planes.low[t])));
    high[t] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(planes.high[t])));
  }
  const __m256i bias = _mm256_set1_epi8(static_cast<char>(0x80)), step = _mm256_set1_epi8(16);
  const __m256i zero = _mm256_setzero_si256();
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i signedCode = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(codes + i)), bias);
    __m256i index = _mm256_abs_epi8(signedCode);
    __m256i lo = _mm256_shuffle_epi8(low[0], index);
    __m256i hi = _mm256_and_si256(index, bias);
#pragma GCC unroll 8
    for (int t = 1; t < 8; ++t) {
      index = _mm256_subs_epi8(index, step);
      lo = _mm256_xor_si256(lo, _mm256_shuffle_epi8(low[t], index));
      if (t >= kFirstHighChunk) hi = _mm256_xor_si256(hi, _mm256_shuffle_epi8(high[t], index));
    }
    const __m256i negative = _mm256_cmpgt_epi8(zero, signedCode);
    const __m256i m0 = _mm256_unpacklo_epi8(negative, negative), m1 = _mm256_unpackhi_epi8(negative, negative);
    // Unpacking works within each 128-bit lane: s0 holds codes 0-7 and
    // 16-23, s1 codes 8-15 and 24-31; the lanes are put back in order.
    const __m256i s0 = _mm256_sub_epi16(_mm256_xor_si256(_mm256_unpacklo_epi8(lo, hi), m0), m0);
    const __m256i s1 = _mm256_sub_epi16(_mm256_xor_si256(_mm256_unpackhi_epi8(lo, hi), m1), m1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(samples + 2 * i), _mm256_permute2x128_si256(s0, s1, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(samples + 2 * i + 32), _mm256_permute2x128_si256(s0, s1, 0x31));
  }
  return i + ExpandScalar(codes + i, samples + 2 * i, n - i);
}

#endif

using Expander = std::size_t (*)(const std::uint8_t*, std::uint8_t*, std::size_t);

Expander PathFunction(SamplePath path) {
  switch (path) {
#ifdef PORTEMINA_X86_PATHS
    case SamplePath::kAvx2:
      return ExpandAvx2;
#endif
    default:
      return ExpandScalar;
  }
}

// The fastest path the processor has.
Expander Fastest() { return PathFunction(ProcessorHas(SamplePath::kAvx2) ? SamplePath::kAvx2 : SamplePath::kScalar); }

}  // namespace

const char* SamplePathName(SamplePath path) {
  switch (path) {
    case SamplePath::kScalar:
      return "scalar";
    case SamplePath::kAvx2:
      return "AVX2";
  }
  return "?";
}

bool ProcessorHas(SamplePath path) {
  switch (path) {
    case SamplePath::kScalar:
      return true;
#ifdef PORTEMINA_X86_PATHS
    case SamplePath::kAvx2:
      return __builtin_cpu_supports("avx2");
#endif
    default:
      return false;
  }
}

void ExpandSamplesWith(SamplePath path, const std::uint8_t* codes, std::uint8_t* samples, std::size_t count,
                       std::size_t byteSize) {
  assert(ProcessorHas(path));
  PathFunction(path)(codes, samples, std::min(count, byteSize / 2));
}

void ExpandSamples(const std::uint8_t* codes, std::uint8_t* samples, std::size_t count, std::size_t byteSize) {
  static const Expander expand = Fastest();
  expand(codes, samples, std::min(count, byteSize / 2));
}

}  // namespace archive
