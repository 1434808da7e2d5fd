#pragma once

// The memory the writers make their outputs in, which the conversion lends
// them: each block obtained at its first use and kept, so that one serves
// every entry and an archive of stored entries asks for none; nullptr when
// the memory cannot be had.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "archive/lzss_decoder.h"

namespace archive {

class ScratchSpace {
 public:
  explicit ScratchSpace(std::size_t pieceSize) : pieceSize_(pieceSize) {}

  // The block a writer makes its output in, a piece of `pieceSize` bytes
  // at a time: kHistory + pieceSize bytes, as the LZSS decoder keeps the
  // output's last ring-full before each piece.
  static constexpr std::size_t kHistory = LzssDecoder::kHistory;
  std::uint8_t* Output();
  // The LZSS decoder's buffer of a "B1" entry's stream, as large as it asks.
  std::uint8_t* StreamInput();

 private:
  std::size_t pieceSize_;
  std::unique_ptr<std::uint8_t[]> output_;
  std::unique_ptr<std::uint8_t[]> streamInput_;
};

}  // namespace archive
