#include "archive/entry_output.h"

#include <algorithm>
#include <cstdint>

#include "platform/system/paths.h"

namespace archive {

OutputFolder::OutputFolder(const std::string& prefix, std::size_t pieceSize, std::size_t pieceRoom,
                           ConversionHost& host)
    : handle_(prefix), pieceSize_(pieceSize), host_(host), pieces_(pieceRoom) {}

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

EntryOutput::~EntryOutput() {
  if (inPieces_) folder_.Pieces().Cancel();
}

bool EntryOutput::Create() {
  return Took(vcl::IsSafeFileName(name_) ? file_.Create(folder_.Handle(), name_) : vcl::OutputStatus::NotCreated);
}

bool EntryOutput::CreateInPieces(std::uint64_t bytes) {
  if (!Create()) return false;
  inPieces_ = true;
  folder_.Pieces().Start(
      [this](const std::uint8_t* piece, std::size_t size) {
        pieceStatus_ = file_.Write(piece, size);
        return pieceStatus_ == vcl::OutputStatus::Done;
      },
      bytes > folder_.PieceSize());
  return true;
}

bool EntryOutput::Write(const std::uint8_t* bytes, std::size_t size) {
  if (written_) folder_.BetweenPieces();
  written_ = true;
  if (!inPieces_) return Took(file_.Write(bytes, size));
  // A piece not taken leaves the piece writer idle: the file is no one's
  // but this thread's again.
  return folder_.Pieces().Hand(bytes, size) || Took(pieceStatus_);
}

Outcome EntryOutput::Drop(Outcome why) {
  if (inPieces_) folder_.Pieces().Cancel();
  file_.Remove();
  return outcome_ = why;
}

// How much of a zero tail is added before the host may run its events:
// where the file is extended, each step is one call that costs no time;
// where the system writes the zeros (a file system that will not extend a
// file), a damaged entry's gigabytes of them take their time, and the
// window stays alive meanwhile.
constexpr std::uint64_t kZeroStep = std::uint64_t{16} << 20;

Outcome EntryOutput::Finish(std::uint64_t zeros) {
  if (inPieces_ && !folder_.Pieces().Settle()) {
    Took(pieceStatus_);
    return outcome_;
  }
  while (zeros > 0) {
    const std::uint64_t step = std::min(zeros, kZeroStep);
    if (!Took(file_.AppendZeros(step))) return outcome_;
    zeros -= step;
    if (zeros > 0) folder_.BetweenPieces();
  }
  Took(file_.Close());
  return outcome_;
}

}  // namespace archive
