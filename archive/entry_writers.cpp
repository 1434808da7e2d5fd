#include "archive/entry_writers.h"

namespace archive {

Outcome OpenOutput(EntryOutput& output, EntryReader& entry, std::size_t headerSize, bool space) {
  if (!space) return Outcome::OutOfMemory;
  if (!output.Create()) return output.Result();
  std::size_t skipped = 0;
  entry.Next(headerSize, skipped);
  return Outcome::Written;
}

}  // namespace archive
