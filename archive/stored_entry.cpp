#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "archive/entry_writers.h"

namespace archive {

namespace {

// How much of a stored entry one copy inside the system takes before the
// host may run its events: 64 pieces, 16 MiB by default, a few
// milliseconds' worth.
constexpr std::uint64_t kPiecesPerSystemCopy = 64;

// Copies what is left of the entry beyond the reader's buffer into the
// output inside the system, without reading it here, where the system can
// (Linux: copy_file_range) and it is faster, `piece` bytes at a time with
// the host let run after each. What it leaves, the system refusing or
// failing, is read as usual, so that a failure is told as the read or the
// write it was.
void CopyRestInSystem(EntryReader& entry, EntryOutput& output, std::uint64_t piece, OutputFolder& folder) {
  // Only an entry that starts on a page of the archive: then each byte lies
  // as far into its page of the archive as into its page of the output, and
  // the system moves whole pages. Otherwise it copies them a byte at a time
  // and takes half as long again as reading and writing them here (256 MiB
  // on ext4: 0.18 s against 0.12 s, which is what cp takes for the file).
  if (entry.Start() % EntryReader::kPageSize != 0) return;
  while (const std::optional<EntryReader::Rest> rest = entry.Unbuffered()) {
    const std::uint64_t copied = output.File().CopyFrom(rest->archive, rest->offset, std::min(rest->size, piece));
    if (copied == 0) return;
    entry.Skip(copied);
    folder.BetweenPieces();
  }
}

}  // namespace

Outcome WriteRawEntry(OutputFolder& folder, ScratchSpace&, EntryReader& entry, const std::string& name) {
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
    CopyRestInSystem(entry, output, kPiecesPerSystemCopy * folder.PieceSize(), folder);
  }
  if (entry.Failed()) return output.Drop(Outcome::ReadError);
  return output.Finish(0);
}

std::uint64_t RawOutputSize(const std::uint8_t*, std::uint64_t size) { return size; }

}  // namespace archive
