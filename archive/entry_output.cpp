#include "archive/entry_output.h"

#include <new>
#include <utility>

#include "archive/entry_writers.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace archive {

std::optional<std::string> EntryName(const IndexEntry& record) {
  // A 12-byte name has no NUL; it still ends after its twelfth byte.
  std::size_t length = 0;
  while (length < IndexEntry::kNameSize && record.name[length] != 0) ++length;
  return vcl::DecodeShiftJis(record.name, length);
}

OutputFolder::OutputFolder(std::string prefix, std::size_t pieceSize)
    : prefix_(std::move(prefix)), pieceSize_(pieceSize) {}

std::uint8_t* OutputFolder::Buffer() {
  if (!buffer_) buffer_.reset(new (std::nothrow) std::uint8_t[kBufferHistory + pieceSize_]);
  return buffer_.get();
}

Outcome EntryOutput::Create() {
  if (!vcl::IsSafeFileName(name_) || !file_.Create(folder_.Prefix() + name_)) return Outcome::CannotCreate;
  return Outcome::Written;
}

bool EntryOutput::Write(const std::uint8_t* bytes, std::size_t size) {
  if (file_.Write(bytes, size)) return true;
  file_.Remove();
  return false;
}

Outcome EntryOutput::Finish(std::uint64_t zeros) {
  if (file_.AppendZeros(zeros) && file_.Close()) return Outcome::Written;
  file_.Remove();
  return Outcome::WriteError;
}

Outcome WriteRawEntry(OutputFolder& folder, const std::uint8_t* entry, const IndexEntry& record,
                      const std::string& name) {
  // A stored entry's bytes are its output, already whole in memory.
  EntryOutput output(folder, name);
  if (const Outcome created = output.Create(); created != Outcome::Written) return created;
  if (!output.Write(entry, record.size)) return Outcome::WriteError;
  return output.Finish(0);
}

}  // namespace archive
