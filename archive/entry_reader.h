#pragma once

// The bytes of the archive's entries, read in order as the writers need
// them through one buffer: nothing is ever held in proportion to an entry,
// and the buffer runs ahead into the entries that follow, so that a run of
// small entries costs one read of the system, not one each. The driver has
// checked that the file holds each entry whole; a read that still fails (an
// I/O error, a file that shrank meanwhile) is remembered, and the writer
// then gives up with the read error.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace archive {

class EntryReader {
 public:
  // Reads `archive`, `fileLength` bytes long, through `buffer` of
  // `capacity` bytes (at least kMinHead).
  EntryReader(std::FILE* archive, std::uint64_t fileLength, std::uint8_t* buffer, std::size_t capacity);

  // The most of an entry's start that Head() holds whenever the entry has
  // that many bytes: room for any entry's header.
  static constexpr std::size_t kMinHead = 64;
  // How much of the archive the driver reads at a time, for pieces of
  // `pieceSize`: enough for any entry's header, so a writer finds it whole
  // at the entry's start, as large as the pieces written (256 KiB by
  // default) and at most 1 MiB. Measured on a stored entry of 256 MiB
  // (ext4), against cp of the same file: reads of 256 KiB 0.96-1.01, of
  // 128 KiB 1.07. The decoder takes its input from the buffer in
  // cache-sized pieces of its own.
  static constexpr std::size_t ReadSize(std::size_t pieceSize) {
    constexpr std::size_t kMaxReadSize = 1024 * 1024;
    return pieceSize < kMinHead ? kMinHead : pieceSize > kMaxReadSize ? kMaxReadSize : pieceSize;
  }
  // The system's page, which copies inside it move whole.
  static constexpr std::uint64_t kPageSize = 4096;

  // Starts the entry of `size` bytes at `offset`, at or after the last
  // one's end; false when its first bytes could not be read.
  bool Begin(std::uint64_t offset, std::uint32_t size);
  // The entry's first bytes, right after Begin: at least the first
  // min(size, kMinHead) of them.
  const std::uint8_t* Head() const { return Available() > 0 ? buffer_ + (position_ - bufferStart_) : buffer_; }
  std::size_t HeadSize() const { return Available(); }

  // The entry's next bytes, at most `max` of them, from the buffer, which
  // is filled again once it is used up; nullptr, with `got` 0, at the
  // entry's end or when a read failed.
  const std::uint8_t* Next(std::size_t max, std::size_t& got);
  // Copies up to `size` next bytes into `into`; how many, 0 at the end or
  // when a read failed.
  std::size_t Read(std::uint8_t* into, std::size_t size);

  // Where the rest of the entry lies in the archive, for a copy that does
  // not pass through here: once the buffer holds nothing more of the entry
  // and no read has failed, the archive, the offset of the entry's next
  // byte and the bytes left; nullopt otherwise, and at the entry's end.
  struct Rest {
    std::FILE* archive;
    std::uint64_t offset;
    std::uint64_t size;
  };
  std::optional<Rest> Unbuffered() const;
  // The next `count` bytes of the entry, at most Left(), were taken by such
  // a copy.
  void Skip(std::uint64_t count);
  // Where the entry starts in the archive.
  std::uint64_t Start() const { return entryStart_; }

  // The entry's bytes not yet taken.
  std::uint64_t Left() const { return entryEnd_ - position_; }
  bool Failed() const { return failed_; }

 private:
  std::size_t Available() const;
  // Makes at least `need` bytes from position_ on lie in the buffer,
  // reading as many more as it holds and the file has.
  bool Fill(std::size_t need);

  std::FILE* archive_;
  std::uint64_t fileLength_;
  std::uint8_t* buffer_;
  std::size_t capacity_;
  std::uint64_t bufferStart_;  // the archive's offset of buffer_[0]
  std::size_t filled_ = 0;     // bytes of the file in the buffer
  std::uint64_t entryStart_;
  std::uint64_t position_;  // the entry's next byte
  std::uint64_t entryEnd_;
  std::uint64_t streamOffset_;  // where the stream's own position is; unknown at first
  bool failed_ = false;
};

}  // namespace archive
