#pragma once

// The kinds of entry, one row of a table each: the tag that an entry's first
// two bytes carry, the size of the kind's header, its writer, and the size
// of what the writer makes of an entry. A kind of entry is added here, with
// its writer and its layout, and nowhere else.

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/conversion.h"

namespace archive {

class EntryReader;
class OutputFolder;
class ScratchSpace;

struct EntryKind {
  std::uint16_t tag;
  std::size_t headerSize;
  Outcome (*write)(OutputFolder& folder, ScratchSpace& scratch, EntryReader& entry, const std::string& name);
  // The size of the file `write` makes of an entry of `size` bytes whose
  // head (its whole header at least) is at `head`.
  std::uint64_t (*outputSize)(const std::uint8_t* head, std::uint64_t size);
};

// The kind of an entry of `size` bytes that starts with `head`, which
// holds at least its first min(size, EntryReader::kMinHead) bytes: the one
// of its tag when the entry holds that kind's whole header, else the stored
// kind, as for an entry shorter than a tag or of a tag no kind has.
const EntryKind& KindOf(const std::uint8_t* head, std::uint64_t size);

}  // namespace archive
