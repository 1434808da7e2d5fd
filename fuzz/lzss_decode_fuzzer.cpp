// LzssDecode on any stream, with any packedLength and any unpackedSize,
// against the plain byte-at-a-time ring decoder: both must produce the same
// bytes and leave the rest of the destination alone; and the same stream
// decoded a piece at a time, in pieces of a size the input chooses (down to
// one byte), must give the same bytes again, and so must the stream read in
// pieces of sizes the input chooses, through the bounded input buffer. The source, destination and
// piece buffer are heap blocks of exactly their sizes, so a read or write
// one byte beyond them is a finding.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "archive/archive_format.h"
#include "archive/lzss_decoder.h"
#include "fuzz/fuzz_check.h"
#include "tests/support/plain_lzss_decode.h"
#include "tests/support/whole_stream_decode.h"

namespace {

// Beyond 9 bytes per stream byte (the most a stream can yield), a larger
// destination only tests that the decoder stops at the stream's end.
constexpr std::size_t kMaxUnpackedSize = 1 << 16;
constexpr std::uint8_t kUntouched = 0xA5;

}  // namespace

// Input: unpackedSize as 4 bytes (taken modulo the cap; its top bits
// choose the piece size), then the stream, whose length is packedLength.
// The stream read in pieces takes each read's size from the stream byte
// where the read starts, with the output piece size as its unit.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint32_t head = archive::LoadLE32(data);
  const std::size_t unpackedSize = (head & 0xFFFFFF) % (kMaxUnpackedSize + 1);
  const std::size_t pieceSize = 1 + (head >> 24) * 37;
  const std::size_t packedLength = size - 4;

  const auto source = std::make_unique<std::uint8_t[]>(packedLength);
  if (packedLength > 0) std::memcpy(source.get(), data + 4, packedLength);
  const auto decoded = std::make_unique<std::uint8_t[]>(unpackedSize);
  const auto expected = std::make_unique<std::uint8_t[]>(unpackedSize);
  std::memset(decoded.get(), kUntouched, unpackedSize);
  std::memset(expected.get(), kUntouched, unpackedSize);

  fixture::LzssDecode(source.get(), decoded.get(), packedLength, unpackedSize);
  const std::size_t expectedCount = fixture::PlainLzssDecode(source.get(), expected.get(), packedLength, unpackedSize);
  FUZZ_CHECK(std::memcmp(decoded.get(), expected.get(), unpackedSize) == 0);

  const auto buffer = std::make_unique<std::uint8_t[]>(archive::LzssDecoder::kHistory + pieceSize);
  archive::LzssDecoder decoder(source.get(), packedLength);
  std::size_t at = 0;
  const std::uint64_t produced = fixture::DecodeInPieces(decoder, unpackedSize, buffer.get(), pieceSize,
                                                         [&](const std::uint8_t* piece, std::size_t n) {
                                                           FUZZ_CHECK(n <= pieceSize && at + n <= unpackedSize);
                                                           FUZZ_CHECK(std::memcmp(piece, expected.get() + at, n) == 0);
                                                           at += n;
                                                           return true;
                                                         });
  FUZZ_CHECK(produced == at && at == expectedCount);

  const auto input = std::make_unique<std::uint8_t[]>(archive::LzssDecoder::kInputBufferSize);
  std::size_t offset = 0;
  at = 0;
  const archive::StreamResult read = archive::DecodeStreamInPieces(
      packedLength,
      [&](std::uint8_t* into, std::size_t n) {
        FUZZ_CHECK(n > 0 && offset + n <= packedLength);
        n = std::min(n, 1 + source[offset] % 8 * pieceSize);
        std::memcpy(into, source.get() + offset, n);
        offset += n;
        return n;
      },
      unpackedSize, {input.get(), buffer.get(), pieceSize},
      [&](const std::uint8_t* piece, std::size_t n) {
        FUZZ_CHECK(n <= pieceSize && at + n <= unpackedSize);
        FUZZ_CHECK(std::memcmp(piece, expected.get() + at, n) == 0);
        at += n;
        return true;
      });
  FUZZ_CHECK(read.end == archive::StreamResult::End::kDone && read.produced == at && at == expectedCount);
  return 0;
}
