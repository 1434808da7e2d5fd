#pragma once

// What the fast loop and the checked tail of the LZSS decoder share: the
// ring the stream describes, the items' sizes, and the copy of a reference.
//
// The stream describes a 4096-byte ring that starts as zeros (all of it,
// 4078-4095 included, so a hostile stream that reads those early sees zeros)
// and is written from position 4078 on. The decoder keeps no ring: every
// byte written to the ring is also the next output byte, so ring position
// (4078 + k) mod 4096 holds output byte k, the latest such k. A reference to
// position p made when `produced` bytes are out therefore reads the output
// `distance` bytes back, where distance = (4078 + produced - p) mod 4096,
// with 0 meaning a full 4096; when that lies before the output's start, the
// position has never been written and reads a zero.

#include <cstddef>
#include <cstdint>

#include "archive/lzss_format.h"

namespace archive::lzss {

// The most one flag group can take and give: the flag byte and eight
// references; eight references of the longest length.
constexpr std::size_t kMaxGroupInput = 1 + kItemsPerFlag * kReferenceSize;
constexpr std::size_t kMaxGroupOutput = kItemsPerFlag * kMaxMatch;

// A reference's ring position and length from its two bytes.
inline std::size_t Position(const std::uint8_t* item) { return item[0] | ((item[1] & 0xF0u) << 4); }
inline std::size_t Length(const std::uint8_t* item) { return (item[1] & 0x0Fu) + kMinMatch; }

// How far back in the output a reference to ring position p reads, 1 to 4096.
inline std::size_t Distance(std::uint64_t produced, std::size_t p) {
  return static_cast<std::size_t>(((kFirstWritePosition + produced - p - 1) & kRingMask) + 1);
}

// Copies n bytes from `distance` back, forwards and one at a time, so that a
// source which overlaps the copy reads the bytes this copy has just written
// and a short pattern repeats.
inline void CopyBytes(std::uint8_t* out, std::size_t distance, std::size_t n) {
  const std::uint8_t* const from = out - distance;
  for (std::size_t k = 0; k < n; ++k) out[k] = from[k];
}

// A reference into ring positions never written (only in the first 4096
// output bytes, which all lie in memory before `out`): zeros for those, then
// the output from its start on. Out of line, as it is rare.
void CopyFromUnwritten(std::uint8_t* out, std::size_t produced, std::size_t distance, std::size_t n);

// Copies n bytes of a reference `distance` back, `produced` bytes into the
// output, through the ring's never-written zeros where it reaches them.
inline void CopyReference(std::uint8_t* out, std::uint64_t produced, std::size_t distance, std::size_t n) {
  if (distance <= produced) {
    CopyBytes(out, distance, n);
  } else {
    CopyFromUnwritten(out, static_cast<std::size_t>(produced), distance, n);
  }
}

}  // namespace archive::lzss
