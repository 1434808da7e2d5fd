#pragma once

// The writers, one per kind of entry (entry_kinds.h tells which). Each reads
// the entry's bytes as stored (tag included) through its reader, writes one
// output file under the decoded name into the folder, making it in the
// conversion's scratch space, and returns what became of it: an entry that
// cannot be read in full leaves no file (ReadError). A writer of an entry
// with a header is given only entries that hold all of it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/conversion.h"
#include "archive/entry_output.h"
#include "archive/entry_reader.h"
#include "archive/scratch_space.h"

namespace archive {

Outcome WriteRawEntry(OutputFolder& folder, ScratchSpace& scratch, EntryReader& entry, const std::string& name);
Outcome WriteCompressedEntry(OutputFolder& folder, ScratchSpace& scratch, EntryReader& entry, const std::string& name);
Outcome WriteSoundEntry(OutputFolder& folder, ScratchSpace& scratch, EntryReader& entry, const std::string& name);

// The size of the file each writer makes of an entry of `size` bytes that
// starts with `head`, which holds the whole header of an entry that has one.
std::uint64_t RawOutputSize(const std::uint8_t* head, std::uint64_t size);
std::uint64_t CompressedOutputSize(const std::uint8_t* head, std::uint64_t size);
std::uint64_t SoundOutputSize(const std::uint8_t* head, std::uint64_t size);

// The opening steps of a writer of an entry with a header, once it knows
// what it makes of the header: the scratch space it makes its output in
// and the folder's piece writer had (`space` false when the first could
// not be: OutOfMemory), the file created to be written in pieces, `bytes`
// in all, and the header's `headerSize` bytes passed over. Written when the
// writer goes on to the rest of the entry.
Outcome OpenOutput(OutputFolder& folder, EntryOutput& output, EntryReader& entry, std::size_t headerSize,
                   std::uint64_t bytes, bool space);

}  // namespace archive
