#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "archive/archive_format.h"
#include "archive/conversion.h"
#include "archive/entry_kinds.h"
#include "archive/entry_name.h"
#include "archive/entry_output.h"
#include "archive/entry_reader.h"
#include "archive/scratch_space.h"
#include "platform/system/file_stream.h"

namespace archive {

// Entries are located by adding up the sizes in index order; the index holds
// no offsets. Every size read from the file is checked against what the file
// holds before anything is allocated or read for it.
void ConvertEntries(const std::string& path, const std::string& folderPrefix, ConversionHost& host,
                    const ConversionOptions& options) {
  vcl::FileStream archive = vcl::OpenFileStream(path, "rb");
  if (!archive) return host.Report(Outcome::OpenError, path);

  std::uint8_t headerBytes[ArchiveHeader::kSize];
  const std::size_t headerRead = std::fread(headerBytes, 1, ArchiveHeader::kSize, archive.get());
  // A file shorter than its header is no archive; a read the system could
  // not make says nothing of what the file is.
  if (headerRead != ArchiveHeader::kSize && std::ferror(archive.get())) return host.Report(Outcome::ReadError, path);
  if (headerRead != ArchiveHeader::kSize || std::memcmp(headerBytes, kMagic, sizeof kMagic) != 0) {
    return host.Report(Outcome::NotAnArchive, path);
  }
  const ArchiveHeader header = ArchiveHeader::Read(headerBytes);
  const std::optional<std::uint64_t> fileLength = vcl::StreamLength(archive.get());

  // The index lies wherever the header says; it must lie inside the file.
  const std::uint64_t indexBytes = std::uint64_t{header.entryCount} * IndexEntry::kSize;
  if (!fileLength || header.indexOffset > *fileLength || indexBytes > *fileLength - header.indexOffset) {
    return host.Report(Outcome::ReadError, path);
  }
  // Blocks are exactly as large as what is read into them (an empty one is
  // still a valid block), so a read past an entry's end is a fault the
  // sanitizers see.
  std::unique_ptr<std::uint8_t[]> index(new (std::nothrow) std::uint8_t[indexBytes]);
  if (!index) return host.Report(Outcome::OutOfMemory, path);
  if (!vcl::SeekStream(archive.get(), header.indexOffset) ||
      std::fread(index.get(), 1, indexBytes, archive.get()) != indexBytes) {
    return host.Report(Outcome::ReadError, path);
  }

  host.SetProgressMaximum(header.entryCount);

  OutputFolder folder(folderPrefix, options.pieceSize, ScratchSpace::kHistory + options.pieceSize, host);
  ScratchSpace scratch(options.pieceSize);
  const std::size_t readSize = EntryReader::ReadSize(options.pieceSize);
  std::unique_ptr<std::uint8_t[]> readBuffer(new (std::nothrow) std::uint8_t[readSize]);
  if (!readBuffer) return host.Report(Outcome::OutOfMemory, path);
  // Read, not mapped: mapping the archive saved a quarter of the I/O
  // floor's time on large entries, but a file that shrinks while it is read
  // would then end the process with SIGBUS instead of the read error.
  EntryReader entry(archive.get(), *fileLength, readBuffer.get(), readSize);

  std::uint64_t position = kDataAreaOffset;
  for (std::size_t i = 0; i < header.entryCount; ++i) {
    if (host.StopBeforeEntry()) return;

    const IndexEntry record = IndexEntry::Read(index.get() + i * IndexEntry::kSize);
    // Decoded once: the name in messages and the output file's name.
    const std::optional<std::string> name = EntryName(record);
    if (!name) return host.Report(Outcome::NameConversionError, path);
    // Known to be held in full before anything of it is written.
    if (record.size > *fileLength - position) return host.Report(Outcome::ReadError, path);
    if (!entry.Begin(position, record.size)) return host.Report(Outcome::ReadError, path);
    const Outcome outcome = KindOf(entry.Head(), record.size).write(folder, scratch, entry, *name);
    position += record.size;

    host.Report(outcome, outcome == Outcome::ReadError ? path : *name);
    if (outcome != Outcome::Written) return;
    host.StepProgress();
  }
}

}  // namespace archive
