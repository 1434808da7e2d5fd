#pragma once

// Test-only: builds archives and entries byte by byte, so that each test
// makes the small fixture it needs, valid or damaged on purpose.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive/sound_format.h"
#include "tests/support/bytes.h"

namespace fixture {

Bytes ToBytes(const std::string& text);
Bytes Concat(std::initializer_list<Bytes> parts);
void AppendLE16(Bytes& out, std::uint16_t v);
void AppendLE32(Bytes& out, std::uint32_t v);

// An LZSS stream that the tool's decoder expands back to `data`: greedy
// longest matches against the ring (which starts as zeros), literals where no
// match of 3 or more exists. Slow; meant for fixtures of kilobytes.
Bytes LzssEncode(const Bytes& data);

// "B1", packedLength, unpackedSize, stream. The lengths default to the
// stream's and the content's; a test may declare others.
Bytes CompressedEntry(const Bytes& content);
Bytes CompressedEntryWithStream(const Bytes& stream, std::uint32_t packedLength, std::uint32_t unpackedSize);
// A "B1" entry that expands to `bytes` zeros, with no zero tail: each
// reference copies 18 bytes of the ring, which starts as zeros. Megabytes
// of it take kilobytes, for entries long enough to be caught in the middle.
Bytes ZerosCompressedEntry(std::uint32_t bytes);

// An entry's format block: mono 8-bit codes at 22050 Hz unless a test says.
using SoundFormat = archive::PcmFormat;

// "PW" with its 46-byte header, then the codes. totalLength defaults to
// 46 + codes, dataLength to the number of codes.
Bytes SoundEntry(const SoundFormat& format, const Bytes& codes, std::optional<std::uint32_t> totalLength = {},
                 std::optional<std::uint32_t> dataLength = {});

class ArchiveBuilder {
 public:
  // An entry exactly as stored in the data area. The name is raw bytes
  // (code page 932); up to 12 are kept, NUL-padded.
  ArchiveBuilder& Add(const std::string& name, const Bytes& entry);
  // The index record's size field instead of the entry's real size.
  ArchiveBuilder& AddWithDeclaredSize(const std::string& name, const Bytes& entry, std::uint32_t declaredSize);

  // Header fields a test may set to damage the archive.
  ArchiveBuilder& Magic(const std::string& magic);
  ArchiveBuilder& EntryCount(std::uint16_t count);
  ArchiveBuilder& IndexOffset(std::uint32_t offset);

  // Puts the index at the start of the data area, where it is also the first
  // entry, a stored one under this name. A cut anywhere past the index then
  // leaves the entries before the cut whole, which a sweep of truncated
  // prefixes needs.
  ArchiveBuilder& IndexFirst(const std::string& name);

  // Header, data area, then the index (its offset named in the header);
  // with IndexFirst, header and data area only.
  Bytes Build() const;

 private:
  struct Record {
    std::string name;
    Bytes entry;
    std::uint32_t size;
  };
  std::vector<Record> records_;
  std::string magic_ = "HVS0";
  std::optional<std::uint16_t> entryCount_;
  std::optional<std::uint32_t> indexOffset_;
  std::optional<std::string> indexEntryName_;
};

// Throws when the file cannot be written in full.
void WriteFile(const std::string& path, const Bytes& bytes);
// The whole file; nothing when it cannot be opened or read.
std::optional<Bytes> ReadFile(const std::filesystem::path& path);

}  // namespace fixture
