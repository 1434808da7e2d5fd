#include <cstddef>
#include <cstdint>

#include "archive/entry_writers.h"

namespace archive {

// How much of a stored entry one copy inside the system takes before the
// host may run its events: 64 pieces, 16 MiB by default, a few
// milliseconds' worth.
constexpr std::uint64_t kPiecesPerSystemCopy = 64;

Outcome WriteRawEntry(OutputFolder& folder, EntryReader& entry, const std::string& name) {
  // A stored entry's bytes are its output: what the driver read first, then
  // the rest copied inside the system where it can, else read and written a
  // buffer at a time.
  EntryOutput output(folder, name);
  if (!output.Create()) return output.Result();
  for (;;) {
    std::size_t got = 0;
    const std::uint8_t* const bytes = entry.Next(SIZE_MAX, got);
    if (got == 0) break;
    if (!output.Write(bytes, got)) return output.Result();
    entry.CopyRestInSystem(output.File(), kPiecesPerSystemCopy * folder.PieceSize(), [&] { folder.BetweenPieces(); });
  }
  if (entry.Failed()) return output.Drop(Outcome::ReadError);
  return output.Finish(0);
}

}  // namespace archive
