/*
 * Secures memory before creating the output file, so that running out leaves no file behind.
 */
#include "archive/entry_writers.h"

namespace archive {

Outcome OpenOutput(OutputFolder& folder, EntryOutput& output, EntryReader& entry, std::size_t headerSize,
                   std::uint64_t bytes, bool space) {
  if (!space || !folder.Pieces().Reserve()) return Outcome::OutOfMemory;
  if (!output.CreateInPieces(bytes)) return output.Result();
  std::size_t skipped = 0;
  // Passes the whole header only while the buffer holds all of it, as after Begin.
  entry.Next(headerSize, skipped);
  return Outcome::Written;
}

}  // namespace archive
