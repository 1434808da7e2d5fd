/*
 * Both functions drive archive::LzssDecoder: one with a single call straight into the caller's
 * output, the other in a loop that reuses one buffer, sliding recent output down in front of each
 * new piece so that references can still reach it.
 */
#include "tests/support/whole_stream_decode.h"

#include <algorithm>
#include <cstring>

namespace fixture {

std::size_t LzssDecode(const std::uint8_t* source, std::uint8_t* destination, std::size_t packedLength,
                       std::size_t unpackedSize) {
  archive::LzssDecoder decoder(source, packedLength);
  return static_cast<std::size_t>(decoder.Decode(destination, destination + unpackedSize, 0) - destination);
}

std::uint64_t DecodeInPieces(archive::LzssDecoder& decoder, std::uint64_t unpackedSize, std::uint8_t* buffer,
                             std::size_t pieceSize, const archive::LzssDecoder::PieceSink& sink) {
  using archive::LzssDecoder;
  std::uint8_t* const piece = buffer + LzssDecoder::kHistory;
  std::uint64_t produced = 0;
  while (produced < unpackedSize && !decoder.Ended()) {
    // The last piece shrinks to what is left: with pieceSize 1000 and unpackedSize 2500, the rooms
    // are 1000, 1000 and 500.
    const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(pieceSize, unpackedSize - produced));
    std::uint8_t* const pieceEnd = piece + room;
    std::uint8_t* end = piece;
    while (end < pieceEnd && !decoder.Ended()) {
      end = decoder.Decode(end, pieceEnd, produced + static_cast<std::uint64_t>(end - piece));
    }
    const std::size_t size = static_cast<std::size_t>(end - piece);
    produced += size;
    if (size > 0 && !sink(piece, size)) break;
    // The next piece goes where this one went; the history moves down to
    // lie right before it.
    const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(produced, LzssDecoder::kHistory));
    // With a piece shorter than `kept` the two ranges overlap, so memcpy would not do.
    std::memmove(piece - kept, end - kept, kept);
  }
  return produced;
}

}  // namespace fixture
