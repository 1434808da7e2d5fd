#include "archive/sample_expansion.h"

#include <algorithm>

#include "archive/little_endian.h"
#include "archive/sample_table.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace archive {

namespace {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// 32 codes at a time where the processor has AVX-512BW: the 256 samples of
// the table lie in eight registers of 32, each pair of which is one
// two-register permute by a code's low six bits; the code's top two bits
// then choose among the four results. Returns how many codes it expanded,
// a multiple of 32.
__attribute__((target("avx512bw"))) std::size_t ExpandSamples32(const std::uint8_t* codes, std::uint8_t* samples,
                                                                std::size_t n) {
  const __m512i t0 = _mm512_loadu_si512(SampleTable), t1 = _mm512_loadu_si512(SampleTable + 32);
  const __m512i t2 = _mm512_loadu_si512(SampleTable + 64), t3 = _mm512_loadu_si512(SampleTable + 96);
  const __m512i t4 = _mm512_loadu_si512(SampleTable + 128), t5 = _mm512_loadu_si512(SampleTable + 160);
  const __m512i t6 = _mm512_loadu_si512(SampleTable + 192), t7 = _mm512_loadu_si512(SampleTable + 224);
  const __m512i bit6 = _mm512_set1_epi16(0x40), bit7 = _mm512_set1_epi16(0x80);
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m512i code = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(codes + i)));
    const __m512i from0 = _mm512_permutex2var_epi16(t0, code, t1);  // codes 0-63
    const __m512i from64 = _mm512_permutex2var_epi16(t2, code, t3);
    const __m512i from128 = _mm512_permutex2var_epi16(t4, code, t5);
    const __m512i from192 = _mm512_permutex2var_epi16(t6, code, t7);
    const __mmask32 upper64 = _mm512_test_epi16_mask(code, bit6);
    const __mmask32 upper128 = _mm512_test_epi16_mask(code, bit7);
    const __m512i low = _mm512_mask_blend_epi16(upper64, from0, from64);
    const __m512i high = _mm512_mask_blend_epi16(upper64, from128, from192);
    // x86 stores a 16-bit value least significant byte first, as WAV wants.
    _mm512_storeu_si512(samples + 2 * i, _mm512_mask_blend_epi16(upper128, low, high));
  }
  return i;
}

bool HasAvx512bw() {
  static const bool has = __builtin_cpu_supports("avx512bw");
  return has;
}
#else
std::size_t ExpandSamples32(const std::uint8_t*, std::uint8_t*, std::size_t) { return 0; }
bool HasAvx512bw() { return false; }
#endif

}  // namespace

// Tried (make bench, sound-large.dat): the scalar loop below alone took a
// third of the conversion's time, bound by its table loads; eight codes
// loaded as one word, two words of samples per turn, made the compiler
// spill and ran at a fifth of its speed. The permutes take a sixth of its
// time.
// The rest, or all of it without AVX-512BW, four codes at a time: their
// samples are gathered into one 64-bit word, least significant first, and
// stored with a single write, where one sample at a time would cost two
// byte stores each.
void ExpandSamples(const std::uint8_t* codes, std::uint8_t* samples, std::size_t count, std::size_t byteSize) {
  const std::size_t n = std::min(count, byteSize / 2);
  const auto sample = [](std::uint8_t code) -> std::uint64_t { return static_cast<std::uint16_t>(SampleTable[code]); };
  std::size_t i = HasAvx512bw() ? ExpandSamples32(codes, samples, n) : 0;
  for (; i + 4 <= n; i += 4) {
    const std::uint64_t word =
        sample(codes[i]) | sample(codes[i + 1]) << 16 | sample(codes[i + 2]) << 32 | sample(codes[i + 3]) << 48;
    StoreLE64(samples + 2 * i, word);
  }
  for (; i < n; ++i) StoreLE16(samples + 2 * i, static_cast<std::uint16_t>(SampleTable[codes[i]]));
}

}  // namespace archive
