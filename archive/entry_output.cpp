#include "archive/entry_output.h"

#include <utility>

#include "platform/system/paths.h"

namespace archive {

OutputFolder::OutputFolder(std::string prefix, ConversionHost& host) : prefix_(std::move(prefix)), host_(host) {}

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
