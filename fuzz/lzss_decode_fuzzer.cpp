// LzssDecode on any stream, with any packedLength and any unpackedSize,
// against a plain decoder written from the format's definition: both must
// produce the same bytes and leave the rest of the destination alone. The
// source and destination are heap blocks of exactly their sizes, so a read
// or write one byte beyond them is a finding.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "app/Unit1.h"
#include "archive/archive_format.h"
#include "fuzz/fuzz_check.h"

namespace {

// Beyond 9 bytes per stream byte (the most a stream can yield), a larger
// destination only tests that the decoder stops at the stream's end.
constexpr std::size_t kMaxUnpackedSize = 1 << 16;
constexpr std::uint8_t kUntouched = 0xA5;

// The format as it is written down: a flag byte for each 8 items, lowest bit
// first, 1 a literal, 0 a reference of b0 | (b1 & 0xF0) << 4 and length
// (b1 & 0x0F) + 3 into a 4096-byte ring that starts as zeros, first written
// at 4078. It stops when the input or the destination runs out.
void ReferenceDecode(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out, std::size_t outSize) {
  std::uint8_t ring[4096] = {};
  std::size_t r = 4078;
  std::size_t i = 0;
  std::size_t o = 0;
  for (;;) {
    if (i == inSize) return;
    const std::uint8_t flags = in[i++];
    for (int bit = 0; bit < 8; ++bit) {
      if (i == inSize) return;
      if ((flags >> bit) & 1) {
        if (o == outSize) return;
        out[o++] = ring[r] = in[i++];
        r = (r + 1) % 4096;
      } else {
        if (i + 1 == inSize) return;
        std::size_t p = in[i] | ((in[i + 1] & 0xF0) << 4);
        const std::size_t n = (in[i + 1] & 0x0F) + 3;
        i += 2;
        for (std::size_t k = 0; k < n; ++k) {
          if (o == outSize) return;
          out[o++] = ring[r] = ring[p];
          p = (p + 1) % 4096;
          r = (r + 1) % 4096;
        }
      }
    }
  }
}

}  // namespace

// Input: unpackedSize as 4 bytes (taken modulo the cap), then the stream,
// whose length is packedLength.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::size_t unpackedSize = archive::LoadLE32(data) % (kMaxUnpackedSize + 1);
  const std::size_t packedLength = size - 4;

  const auto source = std::make_unique<std::uint8_t[]>(packedLength);
  if (packedLength > 0) std::memcpy(source.get(), data + 4, packedLength);
  const auto decoded = std::make_unique<std::uint8_t[]>(unpackedSize);
  const auto expected = std::make_unique<std::uint8_t[]>(unpackedSize);
  std::memset(decoded.get(), kUntouched, unpackedSize);
  std::memset(expected.get(), kUntouched, unpackedSize);

  TForm1::LzssDecode(source.get(), decoded.get(), packedLength, unpackedSize);
  ReferenceDecode(source.get(), packedLength, expected.get(), unpackedSize);
  FUZZ_CHECK(std::memcmp(decoded.get(), expected.get(), unpackedSize) == 0);
  return 0;
}
