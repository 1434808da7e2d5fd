#pragma once

// Test-only: one archive holding an entry of every kind the program tells
// apart, with the file each entry must come out as. The conversion test,
// the truncation sweep, the fuzz seeds, the desktop window's tests and the
// Windows test all convert this one archive.

#include <string>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/bytes.h"

namespace fixture {

struct KindEntry {
  std::string name;      // as the index stores it, code page 932
  Bytes entry;           // as the data area stores it
  std::string fileName;  // the output file's name, UTF-8
  Bytes file;            // the output file's bytes
};

// In index order, no two names alike: stored, empty and one-byte entries; a
// compressed picture and a compressed entry too short for its header; sound
// entries in mono (every code once) and in stereo, one with fewer codes than
// samples and one too short for its header; a Shift-JIS name whose trail byte
// is a backslash, a name of all twelve bytes, and a "b1" in lower case that
// is not compressed. Under a kilobyte, so that a sweep may cut it at every
// length and a fuzzer may take it as an input.
std::vector<KindEntry> EveryKindEntries();

// A builder holding those entries in that order; a test may put the index
// first or add entries after them.
ArchiveBuilder EveryKindArchive();

}  // namespace fixture
