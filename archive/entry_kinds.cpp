/*
 * Chooses an entry's writer by looking its first two bytes up in a constant table, with the stored
 * kind as fallback.
 */
#include "archive/entry_kinds.h"

#include "archive/archive_format.h"
#include "archive/entry_writers.h"
#include "archive/lzss_format.h"
#include "archive/sound_format.h"

namespace archive {

namespace {

// Kept out of kTagged, so its tag 0 is never compared.
constexpr EntryKind kStored = {0, 0, WriteRawEntry, RawOutputSize};

constexpr EntryKind kTagged[] = {
    {kCompressedTag, CompressedHeader::kSize, WriteCompressedEntry, CompressedOutputSize},
    {kSoundTag, SoundHeader::kSize, WriteSoundEntry, SoundOutputSize},
};

// A writer finds its whole header at the entry's start, in the reader's
// head.
constexpr bool HeadersFitTheHead() {
  for (const EntryKind& kind : kTagged) {
    if (kind.headerSize > EntryReader::kMinHead) return false;
  }
  return true;
}
static_assert(HeadersFitTheHead());

}  // namespace

const EntryKind& KindOf(const std::uint8_t* head, std::uint64_t size) {
  if (size < kTagSize) return kStored;
  const std::uint16_t tag = LoadLE16(head);
  for (const EntryKind& kind : kTagged) {
    // A tagged entry shorter than its header is stored: WriteCompressedEntry subtracts the header
    // size from the bytes left, which would wrap around.
    if (kind.tag == tag) return size >= kind.headerSize ? kind : kStored;
  }
  return kStored;
}

}  // namespace archive
