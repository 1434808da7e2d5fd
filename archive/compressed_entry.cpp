#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "app/Unit1.h"
#include "archive/messages.h"
#include "platform/application.h"

using namespace vcl;
using namespace archive;

namespace {

// "B1", packedLength (32 bits), unpackedSize (32 bits), then the stream.
constexpr std::size_t kCompressedHeaderSize = 10;

// A literal takes one stream byte and yields one; a reference takes two and
// yields at most 18. So a stream yields at most 9 bytes for each of its
// bytes, and whatever unpackedSize asks beyond that can only be zeros.
constexpr std::uint64_t kMaxExpansion = 9;

}  // namespace

bool TForm1::WriteCompressedEntry(const std::uint8_t* entry, const IndexEntry& record) {
  if (record.size < kCompressedHeaderSize) return WriteRawEntry(entry, record);
  const std::string name = EntryName(record);

  // The stream never reaches beyond the entry's own bytes.
  const std::uint32_t packedLength = std::min<std::uint32_t>(LoadLE32(entry + 2), record.size - kCompressedHeaderSize);
  const std::uint32_t unpackedSize = LoadLE32(entry + 6);

  // Only the part the stream can fill is held in memory; the bytes of it
  // that the stream does not produce are zeroed, and the rest is written as
  // zeros straight to the file. The buffer is not zeroed beforehand: for a
  // whole stream that would be a second pass over every byte.
  const std::size_t held = static_cast<std::size_t>(std::min<std::uint64_t>(unpackedSize, kMaxExpansion * packedLength));
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[held]);
  if (!buffer) {
    ShowMessage(kOutOfMemoryText + name);
    return false;
  }
  const std::size_t produced = LzssDecode(entry + kCompressedHeaderSize, buffer.get(), packedLength, held);
  std::memset(buffer.get() + produced, 0, held - produced);

  WriteOutputFile(name, buffer.get(), held, unpackedSize - held);
  return true;
}
