#pragma once

// The three writers, one per kind of entry. Each reads the entry's bytes as
// stored (tag included) through its reader, writes one output file under
// the decoded name into the folder, and returns what became of it: an
// entry that cannot be read in full leaves no file (ReadError).

#include <string>

#include "archive/archive_format.h"
#include "archive/conversion.h"
#include "archive/entry_output.h"
#include "archive/entry_reader.h"

namespace archive {

Outcome WriteRawEntry(OutputFolder& folder, EntryReader& entry, const std::string& name);
Outcome WriteCompressedEntry(OutputFolder& folder, EntryReader& entry, const std::string& name);
Outcome WriteSoundEntry(OutputFolder& folder, EntryReader& entry, const std::string& name);

}  // namespace archive
