#include "archive/entry_output.h"

#include <cstdint>
#include <new>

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

OutputFolder::OutputFolder(const std::string& prefix, std::size_t pieceSize, ConversionHost& host)
    : handle_(prefix), pieceSize_(pieceSize), host_(host) {}

std::uint8_t* OutputFolder::Buffer() {
  if (!buffer_) buffer_.reset(new (std::nothrow) std::uint8_t[kBufferHistory + pieceSize_]);
  return buffer_.get();
}

std::uint8_t* OutputFolder::StreamBuffer() {
  if (!streamBuffer_) streamBuffer_.reset(new (std::nothrow) std::uint8_t[LzssDecoder::kInputBufferSize]);
  return streamBuffer_.get();
}

namespace {

// The user is told of a file that cannot be made, or may not be replaced,
// as of one that cannot be opened; of bytes that did not all reach it as of
// a write that failed.
Outcome OutcomeOf(vcl::OutputStatus status) {
  switch (status) {
    case vcl::OutputStatus::Done:
      return Outcome::Written;
    case vcl::OutputStatus::NotCreated:
    case vcl::OutputStatus::Refused:
      return Outcome::CannotCreate;
    case vcl::OutputStatus::NotWritten:
    case vcl::OutputStatus::NotClosed:
      break;
  }
  return Outcome::WriteError;
}

}  // namespace

bool EntryOutput::Took(vcl::OutputStatus status) {
  if (status == vcl::OutputStatus::Done) return true;
  file_.Remove();
  outcome_ = OutcomeOf(status);
  return false;
}

bool EntryOutput::Create() {
  return Took(vcl::IsSafeFileName(name_) ? file_.Create(folder_.Handle(), name_) : vcl::OutputStatus::NotCreated);
}

bool EntryOutput::Write(const std::uint8_t* bytes, std::size_t size) {
  if (written_) folder_.BetweenPieces();
  written_ = true;
  return Took(file_.Write(bytes, size));
}

Outcome EntryOutput::Drop(Outcome why) {
  file_.Remove();
  return outcome_ = why;
}

Outcome EntryOutput::Finish(std::uint64_t zeros) {
  if (Took(file_.AppendZeros(zeros))) Took(file_.Close());
  return outcome_;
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
