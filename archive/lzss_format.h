#pragma once

// A "B1" entry: the tag, packedLength (32 bits) at 2, unpackedSize (32 bits)
// at 6, then the LZSS stream. The stream describes a 4096-byte ring that
// starts as zeros and is written from position 4078 on; each flag byte
// tells, low bit first, whether each of the next eight items is a literal
// (1) or a two-byte reference (0) to 3 to 18 bytes at a ring position.

#include <cstddef>
#include <cstdint>

#include "archive/little_endian.h"

namespace archive {

struct CompressedHeader {
  static constexpr std::size_t kSize = 10;
  static constexpr std::size_t kPackedLengthOffset = 2;
  static constexpr std::size_t kUnpackedSizeOffset = 6;

  std::uint32_t packedLength;
  std::uint32_t unpackedSize;

  static CompressedHeader Read(const std::uint8_t* bytes) {
    return {LoadLE32(bytes + kPackedLengthOffset), LoadLE32(bytes + kUnpackedSizeOffset)};
  }
  // The tag and both fields.
  void Write(std::uint8_t* bytes) const {
    bytes[0] = 'B';
    bytes[1] = '1';
    StoreLE32(bytes + kPackedLengthOffset, packedLength);
    StoreLE32(bytes + kUnpackedSizeOffset, unpackedSize);
  }
};

// The ring the stream's references point into.
namespace lzss {
constexpr std::size_t kRingSize = 4096;
constexpr std::size_t kRingMask = kRingSize - 1;
// The first position written; 18 before the end, so that the longest first
// reference may read the still zero bytes up to the ring's end.
constexpr std::size_t kFirstWritePosition = kRingSize - 18;
constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kMaxMatch = 18;
// A reference: position's low 8 bits; then its high 4 bits above the length
// less kMinMatch.
constexpr std::size_t kReferenceSize = 2;
constexpr std::size_t kItemsPerFlag = 8;
}  // namespace lzss

}  // namespace archive
