#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "app/Unit1.h"
#include "archive/archive_format.h"
#include "archive/messages.h"
#include "platform/application.h"
#include "platform/memory.h"

using namespace vcl;
using namespace archive;

// Entries are located by adding up the sizes in index order; the index holds
// no offsets. Every size read from the file is checked against what the file
// holds before anything is allocated or read for it.
void TForm1::ConvertArchive(const std::string& path) {
  FileStream archive = OpenFileStream(path, "rb");
  if (!archive) {
    ShowMessage(kOpenErrorText + path);
    return;
  }

  std::uint8_t headerBytes[kHeaderSize];
  if (std::fread(headerBytes, 1, kHeaderSize, archive.get()) != kHeaderSize ||
      std::memcmp(headerBytes, kMagic, sizeof kMagic) != 0) {
    ShowMessage(kNotConvertibleText + path);
    return;
  }
  const ArchiveHeader header = ParseHeader(headerBytes);
  const std::optional<std::uint64_t> fileLength = StreamLength(archive.get());

  // The index lies wherever the header says; it must lie inside the file.
  const std::uint64_t indexBytes = std::uint64_t{header.entryCount} * kIndexRecordSize;
  if (!fileLength || header.indexOffset > *fileLength || indexBytes > *fileLength - header.indexOffset) {
    ShowMessage(kReadErrorText + path);
    return;
  }
  // Blocks are exactly as large as what is read into them (an empty one is
  // still a valid block), so a read past an entry's end is a fault the
  // sanitizers see.
  std::unique_ptr<std::uint8_t[]> index(new (std::nothrow) std::uint8_t[indexBytes]);
  if (!index) {
    ShowMessage(kOutOfMemoryText + path);
    return;
  }
  if (!SeekStream(archive.get(), header.indexOffset) ||
      std::fread(index.get(), 1, indexBytes, archive.get()) != indexBytes ||
      !SeekStream(archive.get(), kDataAreaOffset)) {
    ShowMessage(kReadErrorText + path);
    return;
  }

  ProgressBar->Max = header.entryCount;

  std::uint64_t position = kDataAreaOffset;
  for (std::size_t i = 0; i < header.entryCount; ++i) {
    Application->ProcessMessages();
    if (StopRequested) break;

    const IndexEntry record = ParseIndexEntry(index.get() + i * kIndexRecordSize);
    // Decoded once: the name in messages and the output file's name.
    const std::optional<std::string> name = EntryName(record);
    if (!name) {
      ShowMessage(kNameConversionErrorText + path);
      break;
    }
    if (record.size > *fileLength - position) {
      ShowMessage(kReadErrorText + path);
      break;
    }
    std::unique_ptr<std::uint8_t[]> entry(new (std::nothrow) std::uint8_t[record.size]);
    if (!entry) {
      ShowMessage(kOutOfMemoryText + *name);
      break;
    }
    // Read, not mapped: mapping the archive saved a quarter of the I/O
    // floor's time on large entries, but a file that shrinks while it is
    // read would then end the process with SIGBUS instead of the read
    // error below.
    AdviseLargeBlock(entry.get(), record.size);
    if (std::fread(entry.get(), 1, record.size, archive.get()) != record.size) {
      ShowMessage(kReadErrorText + path);
      break;
    }
    position += record.size;

    // An entry shorter than its tag is a stored entry.
    const std::uint16_t tag = record.size >= 2 ? LoadLE16(entry.get()) : 0;
    bool written;
    if (tag == kCompressedTag) {
      written = WriteCompressedEntry(entry.get(), record, *name);
    } else if (tag == kSoundTag) {
      written = WriteSoundEntry(entry.get(), record, *name);
    } else {
      written = WriteRawEntry(entry.get(), record, *name);
    }
    entry.reset();
    if (!written) break;

    ProgressBar->Position = ProgressBar->Position + 1;
  }
}
