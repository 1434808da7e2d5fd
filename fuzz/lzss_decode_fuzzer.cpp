// LzssDecode on any stream, with any packedLength and any unpackedSize,
// against the plain byte-at-a-time ring decoder of bench/: both must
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
#include "tests/support/plain_lzss_decode.h"

namespace {

// Beyond 9 bytes per stream byte (the most a stream can yield), a larger
// destination only tests that the decoder stops at the stream's end.
constexpr std::size_t kMaxUnpackedSize = 1 << 16;
constexpr std::uint8_t kUntouched = 0xA5;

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
  fixture::PlainLzssDecode(source.get(), expected.get(), packedLength, unpackedSize);
  FUZZ_CHECK(std::memcmp(decoded.get(), expected.get(), unpackedSize) == 0);
  return 0;
}
