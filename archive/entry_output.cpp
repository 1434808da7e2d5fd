#include "archive/entry_output.h"

#include <cstdint>
#include <new>
#include <utility>

#include "archive/lzss_decoder.h"
#include "platform/system/paths.h"

namespace archive {

OutputFolder::OutputFolder(std::string prefix, std::size_t pieceSize, ConversionHost& host)
    : prefix_(std::move(prefix)), pieceSize_(pieceSize), host_(host) {}

std::uint8_t* OutputFolder::Buffer() {
  if (!buffer_) buffer_.reset(new (std::nothrow) std::uint8_t[kBufferHistory + pieceSize_]);
  return buffer_.get();
}

std::uint8_t* OutputFolder::StreamBuffer() {
  if (!streamBuffer_) streamBuffer_.reset(new (std::nothrow) std::uint8_t[LzssDecoder::kInputBufferSize]);
  return streamBuffer_.get();
}

Outcome EntryOutput::Create() {
  if (!vcl::IsSafeFileName(name_) || !file_.Create(folder_.Prefix() + name_)) return Outcome::CannotCreate;
  return Outcome::Written;
}

bool EntryOutput::Write(const std::uint8_t* bytes, std::size_t size) {
  if (written_) folder_.BetweenPieces();
  written_ = true;
  if (file_.Write(bytes, size)) return true;
  file_.Remove();
  return false;
}

Outcome EntryOutput::Finish(std::uint64_t zeros) {
  if (file_.AppendZeros(zeros) && file_.Close()) return Outcome::Written;
  const bool refused = file_.Refused();
  file_.Remove();
  // What is at the name may not be replaced, found as the name was given:
  // the file cannot be created, as if found before.
  return refused ? Outcome::CannotCreate : Outcome::WriteError;
}

}  // namespace archive
