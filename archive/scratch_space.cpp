/*
 * Makes each block with nothrow new, its bytes uninitialised; a failed attempt leaves the pointer
 * null, so the next call tries again.
 */
#include "archive/scratch_space.h"

#include <new>

namespace archive {

std::uint8_t* ScratchSpace::Output() {
  if (!output_) output_.reset(new (std::nothrow) std::uint8_t[kHistory + pieceSize_]);
  return output_.get();
}

std::uint8_t* ScratchSpace::StreamInput() {
  if (!streamInput_) streamInput_.reset(new (std::nothrow) std::uint8_t[LzssDecoder::kInputBufferSize]);
  return streamInput_.get();
}

}  // namespace archive
