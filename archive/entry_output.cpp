#include "archive/entry_output.h"

#include <cstdint>
#include <new>
#include <utility>

#include "archive/entry_reader.h"
#include "archive/entry_writers.h"
#include "archive/lzss_decoder.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace archive {

std::optional<std::string> EntryName(const IndexEntry& record) {
  // A 12-byte name has no NUL; it still ends after its twelfth byte.
  std::size_t length = 0;
  while (length < IndexEntry::kNameSize && record.name[length] != 0) ++length;
  return vcl::DecodeShiftJis(record.name, length);
}

OutputFolder::OutputFolder(std::string prefix, std::size_t pieceSize, ConversionHost& host)
    : prefix_(std::move(prefix)), pieceSize_(pieceSize), host_(host), pieces_(kBufferHistory + pieceSize) {}

std::uint8_t* OutputFolder::StreamBuffer() {
  if (!streamBuffer_) streamBuffer_.reset(new (std::nothrow) std::uint8_t[LzssDecoder::kInputBufferSize]);
  return streamBuffer_.get();
}

EntryOutput::~EntryOutput() {
  if (inPieces_) folder_.Pieces().Cancel();
}

Outcome EntryOutput::Create() {
  if (!vcl::IsSafeFileName(name_) || !file_.Create(folder_.Prefix() + name_)) return Outcome::CannotCreate;
  return Outcome::Written;
}

Outcome EntryOutput::CreateInPieces(std::uint64_t bytes) {
  const Outcome created = Create();
  if (created != Outcome::Written) return created;
  inPieces_ = true;
  folder_.Pieces().Start([this](const std::uint8_t* piece, std::size_t size) { return file_.Write(piece, size); },
                         bytes > folder_.PieceSize());
  return created;
}

bool EntryOutput::Write(const std::uint8_t* bytes, std::size_t size) {
  if (written_) folder_.BetweenPieces();
  written_ = true;
  if (inPieces_ ? folder_.Pieces().Hand(bytes, size) : file_.Write(bytes, size)) return true;
  file_.Remove();
  return false;
}

void EntryOutput::Drop() {
  if (inPieces_) folder_.Pieces().Cancel();
  file_.Remove();
}

Outcome EntryOutput::Finish(std::uint64_t zeros) {
  if (inPieces_ && !folder_.Pieces().Settle()) {
    file_.Remove();
    return Outcome::WriteError;
  }
  if (file_.AppendZeros(zeros) && file_.Close()) return Outcome::Written;
  const bool refused = file_.Refused();
  file_.Remove();
  // What is at the name may not be replaced, found as the name was given:
  // the file cannot be created, as if found before.
  return refused ? Outcome::CannotCreate : Outcome::WriteError;
}

// How much of a stored entry one copy inside the system takes before the
// host may run its events: 64 pieces, 16 MiB by default, a few
// milliseconds' worth.
constexpr std::uint64_t kPiecesPerSystemCopy = 64;

Outcome WriteRawEntry(OutputFolder& folder, EntryReader& entry, const std::string& name) {
  // A stored entry's bytes are its output: what the driver read first, then
  // the rest copied inside the system where it can, else read and written a
  // buffer at a time.
  EntryOutput output(folder, name);
  if (const Outcome created = output.Create(); created != Outcome::Written) return created;
  for (;;) {
    std::size_t got = 0;
    const std::uint8_t* const bytes = entry.Next(SIZE_MAX, got);
    if (got == 0) break;
    if (!output.Write(bytes, got)) return Outcome::WriteError;
    entry.CopyRestInSystem(output.File(), kPiecesPerSystemCopy * folder.PieceSize(), [&] { folder.BetweenPieces(); });
  }
  if (entry.Failed()) {
    output.Drop();
    return Outcome::ReadError;
  }
  return output.Finish(0);
}

}  // namespace archive
