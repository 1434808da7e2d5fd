#pragma once

// The archive container: a 16-byte header, a data area from offset 16 where
// the entries lie back to back, and an index of 16-byte records at the
// offset the header names. Every integer is little-endian and unsigned.

#include <cstddef>
#include <cstdint>

#include "archive/little_endian.h"

namespace archive {

constexpr std::uint8_t kMagic[4] = {'H', 'V', 'S', '0'};

// Entry tags: the first two bytes of an entry, read as a 16-bit value. An
// entry shorter than its tag is a stored entry.
constexpr std::size_t kTagSize = 2;
constexpr std::uint16_t kCompressedTag = 0x3142;  // "B1"
constexpr std::uint16_t kSoundTag = 0x5750;       // "PW"

// The header: magic (4 bytes), 4 bytes never used, entryCount (16 bits) at
// 8, indexOffset (32 bits) at 10, 2 bytes never used.
struct ArchiveHeader {
  static constexpr std::size_t kSize = 16;
  static constexpr std::size_t kEntryCountOffset = 8;
  static constexpr std::size_t kIndexOffsetOffset = 10;

  std::uint16_t entryCount;
  std::uint32_t indexOffset;

  static ArchiveHeader Read(const std::uint8_t* bytes) {
    return {LoadLE16(bytes + kEntryCountOffset), LoadLE32(bytes + kIndexOffsetOffset)};
  }
  void Write(std::uint8_t* bytes) const;  // magic and fields; unused bytes zero
};

// Entry 0 begins right after the header; each next one after the last.
constexpr std::uint64_t kDataAreaOffset = ArchiveHeader::kSize;

// One index record: the output name (code page 932 bytes, NUL-ended when
// shorter than 12 bytes) and the entry's size in the data area at 12.
struct IndexEntry {
  static constexpr std::size_t kSize = 16;
  static constexpr std::size_t kNameSize = 12;
  static constexpr std::size_t kSizeOffset = kNameSize;

  std::uint8_t name[kNameSize];
  std::uint32_t size;

  static IndexEntry Read(const std::uint8_t* bytes) {
    IndexEntry record;
    for (std::size_t i = 0; i < kNameSize; ++i) record.name[i] = bytes[i];
    record.size = LoadLE32(bytes + kSizeOffset);
    return record;
  }
  void Write(std::uint8_t* bytes) const {
    for (std::size_t i = 0; i < kNameSize; ++i) bytes[i] = name[i];
    StoreLE32(bytes + kSizeOffset, size);
  }
};

inline void ArchiveHeader::Write(std::uint8_t* bytes) const {
  for (std::size_t i = 0; i < kSize; ++i) bytes[i] = 0;
  for (std::size_t i = 0; i < sizeof kMagic; ++i) bytes[i] = kMagic[i];
  StoreLE16(bytes + kEntryCountOffset, entryCount);
  StoreLE32(bytes + kIndexOffsetOffset, indexOffset);
}

}  // namespace archive
