#include <algorithm>
#include <cstring>

#include "app/Unit1.h"
#include "archive/lzss_decoder.h"
#include "archive/messages.h"
#include "archive/sample_table.h"
#include "platform/application.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

using namespace vcl;
using namespace archive;

namespace {

// A sound entry: "PW", 2 bytes, totalLength (32 bits), 12 bytes, the 16-byte
// PCM format block at 20, 6 bytes, dataLength N (32 bits) at 42, then one
// code byte per sample from 46.
constexpr std::size_t kSoundHeaderSize = 46;
constexpr std::size_t kFormatBlockOffset = 20;
constexpr std::size_t kTotalLengthOffset = 4;
constexpr std::size_t kDataLengthOffset = 42;

// The RIFF size field counts everything after itself: 36 = "WAVE" (4) +
// "fmt " chunk header (8) + format block (16) + "data" chunk header (8).
constexpr std::uint64_t kRiffOverhead = 36;
constexpr std::uint64_t kMaxRiffSize = 0xFFFFFFFF;

}  // namespace

void TForm1::MakeWaveHeader(const std::uint8_t* formatBlock, std::uint32_t dataLength, std::uint8_t* header) {
  const std::uint32_t dataBytes = 2 * dataLength;  // callers have checked it fits
  std::memcpy(header + 0, "RIFF", 4);
  StoreLE32(header + 4, dataBytes + static_cast<std::uint32_t>(kRiffOverhead));
  std::memcpy(header + 8, "WAVE", 4);
  std::memcpy(header + 12, "fmt ", 4);
  StoreLE32(header + 16, 16);  // the format block's size
  // formatTag, channels and sampleRate stay, so the file plays at the
  // entry's own rate; each sample now takes two bytes instead of one.
  std::memcpy(header + 20, formatBlock, 16);
  StoreLE32(header + 28, LoadLE32(formatBlock + 8) * 2u);
  StoreLE16(header + 32, static_cast<std::uint16_t>(LoadLE16(formatBlock + 12) * 2u));
  StoreLE16(header + 34, 16);
  std::memcpy(header + 36, "data", 4);
  StoreLE32(header + 40, dataBytes);
}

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
void TForm1::ExpandSamples(const std::uint8_t* codes, std::uint8_t* samples, std::size_t count, std::size_t byteSize) {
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

bool TForm1::WriteSoundEntry(const std::uint8_t* entry, const IndexEntry& record, const std::string& name) {
  if (record.size < kSoundHeaderSize) return WriteRawEntry(entry, record, name);
  const std::uint32_t totalLength = LoadLE32(entry + kTotalLengthOffset);
  const std::uint32_t dataLength = LoadLE32(entry + kDataLengthOffset);
  // A WAV file's sizes are 32-bit; a sound too long for them stays as stored.
  if (2 * std::uint64_t{dataLength} + kRiffOverhead > kMaxRiffSize) return WriteRawEntry(entry, record, name);

  // Codes expanded: what totalLength names, no more than the entry holds
  // and no more than the data chunk has room for.
  std::uint64_t count = totalLength >= kSoundHeaderSize ? totalLength - kSoundHeaderSize : 0;
  count = std::min<std::uint64_t>({count, record.size - kSoundHeaderSize, dataLength});

  // The header and the samples are made a piece at a time in the output
  // buffer, the header at the start of the first, and each piece written as
  // it is made; samples the codes do not fill are zeros.
  std::uint8_t* const buffer = OutputBuffer(name);
  if (buffer == nullptr) return false;
  // A piece holds OutputPieceSize bytes, the first at least the header and
  // one sample (the buffer has room for more).
  const std::size_t capacity = std::max(OutputPieceSize, kWaveHeaderSize + 2);
  OutputFile file;
  CreateOutputFile(file, name);
  MakeWaveHeader(entry + kFormatBlockOffset, dataLength, buffer);
  std::size_t filled = kWaveHeaderSize;
  const std::uint8_t* codes = entry + kSoundHeaderSize;
  std::uint64_t left = count;
  do {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, (capacity - filled) / 2));
    ExpandSamples(codes, buffer + filled, n, capacity - filled);
    WriteOutput(file, name, buffer, filled + 2 * n);
    codes += n;
    left -= n;
    filled = 0;
  } while (left > 0);
  FinishOutputFile(file, name, 2 * (std::uint64_t{dataLength} - count));
  return true;
}
