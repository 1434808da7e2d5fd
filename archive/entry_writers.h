#pragma once

// The three writers, one per kind of entry. Each gets the entry's bytes as
// stored (tag included), its index record and its decoded name, writes one
// output file into the folder, and returns what became of it.

#include <cstdint>
#include <string>

#include "archive/archive_format.h"
#include "archive/conversion.h"
#include "archive/entry_output.h"

namespace archive {

Outcome WriteRawEntry(OutputFolder& folder, const std::uint8_t* entry, const IndexEntry& record,
                      const std::string& name);
Outcome WriteCompressedEntry(OutputFolder& folder, const std::uint8_t* entry, const IndexEntry& record,
                             const std::string& name);
Outcome WriteSoundEntry(OutputFolder& folder, const std::uint8_t* entry, const IndexEntry& record,
                        const std::string& name);

}  // namespace archive
