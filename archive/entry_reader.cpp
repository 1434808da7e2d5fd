#include "archive/entry_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/system/file_stream.h"

namespace archive {

EntryReader::EntryReader(std::FILE* archive, std::uint64_t fileLength, std::uint8_t* buffer, std::size_t capacity)
    : archive_(archive),
      fileLength_(fileLength),
      buffer_(buffer),
      capacity_(capacity),
      bufferStart_(0),
      entryStart_(0),
      position_(0),
      entryEnd_(0),
      streamOffset_(UINT64_MAX) {}

std::size_t EntryReader::Available() const {
  const std::uint64_t bufferEnd = bufferStart_ + filled_;
  if (position_ < bufferStart_ || position_ >= bufferEnd) return 0;
  return static_cast<std::size_t>(std::min(bufferEnd, entryEnd_) - position_);
}

bool EntryReader::Fill(std::size_t need) {
  if (failed_) return false;
  // What the buffer still holds of the file from position_ on moves to its
  // start; the rest of it is read after that, in one read.
  const std::uint64_t bufferEnd = bufferStart_ + filled_;
  std::size_t kept = 0;
  if (position_ >= bufferStart_ && position_ < bufferEnd) {
    kept = static_cast<std::size_t>(bufferEnd - position_);
    std::memmove(buffer_, buffer_ + (position_ - bufferStart_), kept);
  }
  bufferStart_ = position_;
  filled_ = kept;
  const std::uint64_t readAt = position_ + kept;
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(capacity_ - kept, fileLength_ - readAt));
  if (want == 0) return kept >= need;
  if (streamOffset_ != readAt && !vcl::SeekStream(archive_, readAt)) {
    failed_ = true;
    return false;
  }
  const std::size_t got = std::fread(buffer_ + kept, 1, want, archive_);
  streamOffset_ = readAt + got;
  filled_ = kept + got;
  // The file held the whole entry when its size was checked: fewer bytes
  // than the entry needs now is a failure of the system or a file that
  // shrank. Fewer than asked beyond the entry is for a later entry to meet.
  if (filled_ < need) {
    failed_ = true;
    return false;
  }
  return true;
}

bool EntryReader::Begin(std::uint64_t offset, std::uint32_t size) {
  entryStart_ = offset;
  position_ = offset;
  entryEnd_ = offset + size;
  failed_ = false;
  const std::size_t head = static_cast<std::size_t>(std::min<std::uint64_t>(size, kMinHead));
  return Available() >= head || Fill(head);
}

const std::uint8_t* EntryReader::Next(std::size_t max, std::size_t& got) {
  got = 0;
  if (position_ >= entryEnd_) return nullptr;
  if (Available() == 0 && !Fill(static_cast<std::size_t>(std::min<std::uint64_t>(Left(), capacity_)))) {
    return nullptr;
  }
  got = std::min(max, Available());
  const std::uint8_t* const at = Head();
  position_ += got;
  return at;
}

std::size_t EntryReader::Read(std::uint8_t* into, std::size_t size) {
  std::size_t got = 0;
  const std::uint8_t* const from = Next(size, got);
  if (got > 0) std::memcpy(into, from, got);
  return got;
}

std::optional<EntryReader::Rest> EntryReader::Unbuffered() const {
  if (failed_ || Available() != 0 || position_ >= entryEnd_) return std::nullopt;
  return Rest{archive_, position_, entryEnd_ - position_};
}

void EntryReader::Skip(std::uint64_t count) { position_ += std::min(count, Left()); }

}  // namespace archive
