#pragma once

// Entries of several pieces' output, for the tests of what ends an entry
// while its pieces are on their way.

#include <vector>

#include "tests/support/bytes.h"

namespace fixture {

// A long entry of about 2 MiB of output, 8 or 9 pieces of the default
// size, and the file it becomes.
struct LongEntry {
  const char* what;
  Bytes entry;
  Bytes file;
};
// One compressed, one sound.
std::vector<LongEntry> LongEntries();

// The archive FIRST.TXT ("first"), LONG.BIN (the long entry), NEXT.TXT
// ("next").
Bytes LongArchive(const LongEntry& e);

}  // namespace fixture
