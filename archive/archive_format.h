#pragma once

// The archive container: a 16-byte header, a data area from offset 16 where
// the entries lie back to back, and an index of 16-byte records at the
// offset the header names. Every integer is little-endian and unsigned.

#include <cstddef>
#include <cstdint>

namespace archive {

constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kIndexRecordSize = 16;
constexpr std::size_t kNameSize = 12;
constexpr std::uint64_t kDataAreaOffset = 16;

constexpr std::uint8_t kMagic[4] = {'H', 'V', 'S', '0'};

// Entry tags: the first two bytes of an entry, read as a 16-bit value.
constexpr std::uint16_t kCompressedTag = 0x3142;  // "B1"
constexpr std::uint16_t kSoundTag = 0x5750;       // "PW"

inline std::uint16_t LoadLE16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

inline std::uint32_t LoadLE32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void StoreLE16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void StoreLE32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

inline void StoreLE64(std::uint8_t* p, std::uint64_t v) {
  StoreLE32(p, static_cast<std::uint32_t>(v));
  StoreLE32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

struct ArchiveHeader {
  std::uint16_t entryCount;
  std::uint32_t indexOffset;
};

// Bytes 4-7 and 14-15 of the header are read with it and never used.
inline ArchiveHeader ParseHeader(const std::uint8_t* bytes) { return {LoadLE16(bytes + 8), LoadLE32(bytes + 10)}; }

// One index record: the output name (code page 932 bytes, NUL-ended when
// shorter than 12 bytes) and the entry's size in the data area.
struct IndexEntry {
  std::uint8_t name[kNameSize];
  std::uint32_t size;
};

inline IndexEntry ParseIndexEntry(const std::uint8_t* bytes) {
  IndexEntry record;
  for (std::size_t i = 0; i < kNameSize; ++i) record.name[i] = bytes[i];
  record.size = LoadLE32(bytes + kNameSize);
  return record;
}

}  // namespace archive
