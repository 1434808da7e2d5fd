#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "archive/lzss_format.h"

namespace archive {

// The LZSS decoder of "B1" entries, able to stop when its output is full and
// go on at the next call, so that a long output can be decoded a piece at a
// time into one small buffer. TForm1::LzssDecode is one call of it.
class LzssDecoder {
 public:
  LzssDecoder(const std::uint8_t* source, std::size_t packedLength);

  // Decodes into [out, outEnd) and returns where the output stopped: at
  // outEnd, or earlier when the stream has ended. `produced` counts the
  // output bytes before this call; the last min(produced, 4096) of them must
  // lie in memory right before `out`, as the stream's references reach that
  // far back. Bytes past the returned end are left as they are.
  std::uint8_t* Decode(std::uint8_t* out, std::uint8_t* outEnd, std::uint64_t produced);

  // True once the stream can produce nothing more.
  bool Ended() const { return ended_; }

  // The most output bytes a reference reaches back: what a buffer keeps
  // before each piece.
  static constexpr std::size_t kHistory = lzss::kRingSize;

  // Decodes the whole stream, at most unpackedSize bytes, into `buffer`
  // (kHistory + pieceSize bytes) a piece of at most pieceSize bytes at a
  // time, handing each piece to `sink` in order; returns how many bytes
  // were produced in all. A sink that returns false stops the decoding
  // after its piece.
  using PieceSink = std::function<bool(const std::uint8_t* piece, std::size_t size)>;
  std::uint64_t DecodeInPieces(std::uint64_t unpackedSize, std::uint8_t* buffer, std::size_t pieceSize,
                               const PieceSink& sink);

 private:
  const std::uint8_t* in_;
  const std::uint8_t* inEnd_;
  unsigned flags_ = 0;               // the current group's flag bits left, above a marker bit; 0 or 1 between groups
  std::size_t pendingDistance_ = 0;  // a reference cut at the last output end
  std::size_t pendingCount_ = 0;
  bool ended_ = false;
};

// Expands an LZSS stream of packedLength bytes into destination, which holds
// unpackedSize bytes; stops at the end of either and returns how many bytes
// it produced. Bytes it does not produce are left as they are, so a caller
// zeroes only the rest of its buffer instead of all of it.
std::size_t LzssDecode(const std::uint8_t* source, std::uint8_t* destination, std::size_t packedLength,
                       std::size_t unpackedSize);

}  // namespace archive
