#pragma once

// The LZSS decoder's fast loop: whole flag groups with no bound checks, for
// as long as the buffers' margins allow; the checked tail in
// lzss_decoder.cpp does the rest.

#include <cstddef>
#include <cstdint>

#include "archive/lzss_ring.h"

namespace archive::lzss {

// The fast loop moves literals as one 8-byte word per run of them and every
// reference as three, so it stores up to 21 bytes past an item's end and
// reads up to 25 input bytes past a group's start. Those stray bytes are
// harmless only because the decoding goes on over them: the loop runs while
// at least 48 input bytes remain after the group (they produce at least 40
// bytes, 8 for each 9 even when all are literals) and 32 bytes of room
// remain after the group's output, so the bytes that follow always
// overwrite them before the decoder returns.
constexpr std::size_t kFastInputMargin = kMaxGroupInput + 48;
constexpr std::size_t kFastOutputMargin = kMaxGroupOutput + 32;

// Where a decoding stands: the next input byte, the next output byte, and
// how many bytes the output held before `out`.
struct Cursor {
  const std::uint8_t* in;
  std::uint8_t* out;
  std::uint64_t produced;
};

// Decodes whole flag groups from `at` while a group starts at least
// kFastInputMargin bytes before inEnd and kFastOutputMargin bytes before
// outEnd; returns where it stopped, between two groups.
//
// Entry assumptions (asserted where the build checks them):
//   - the decoding is between two flag groups: at.in is a flag byte;
//   - inEnd - at.in >= kFastInputMargin and outEnd - at.out >=
//     kFastOutputMargin, so at least one group is decoded;
//   - the last min(at.produced, 4096) output bytes lie right before at.out,
//     as the references reach that far back;
//   - [at.in, inEnd) may all be read and [at.out, outEnd) all be written.
// On return, at most the stray bytes described above lie past the returned
// output end, inside [out, outEnd), and the caller's tail overwrites them.
Cursor DecodeGroups(Cursor at, const std::uint8_t* inEnd, const std::uint8_t* outEnd);

}  // namespace archive::lzss
