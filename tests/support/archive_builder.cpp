/*
 * Assembles little-endian archives and entries in memory, and moves whole byte vectors to and from
 * disk. The entry helpers put a header before a payload and can take declared lengths apart from
 * the real ones, so a fixture may contradict itself. The builder's setters only record values and
 * return the builder for chaining. Build works on a copy of the records, so it can run again and
 * gives the same bytes while nothing is set in between.
 */
#include "tests/support/archive_builder.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "archive/lzss_format.h"

namespace fixture {

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

void AppendLE16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void AppendLE32(Bytes& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

Bytes CompressedEntryWithStream(const Bytes& stream, std::uint32_t packedLength, std::uint32_t unpackedSize) {
  Bytes entry(archive::CompressedHeader::kSize + stream.size());
  archive::CompressedHeader{packedLength, unpackedSize}.Write(entry.data());
  std::copy(stream.begin(), stream.end(), entry.begin() + archive::CompressedHeader::kSize);
  return entry;
}

Bytes ZerosCompressedEntry(std::uint32_t bytes) {
  Bytes stream;
  // Each round emits one flag byte and eight two-byte references, 17 bytes for 8 * 18 = 144 zeros.
  // Rounds are whole: 145 bytes take two, enough for 288, while the header still declares 145.
  for (std::uint32_t out = 0; out < bytes; out += 8 * 18) {
    stream.push_back(0x00);
    for (int i = 0; i < 8; ++i) stream.insert(stream.end(), {0x00, 0x0F});
  }
  return CompressedEntryWithStream(stream, static_cast<std::uint32_t>(stream.size()), bytes);
}

Bytes CompressedEntry(const Bytes& content) {
  const Bytes stream = LzssEncode(content);
  return CompressedEntryWithStream(stream, static_cast<std::uint32_t>(stream.size()),
                                   static_cast<std::uint32_t>(content.size()));
}

Bytes SoundEntry(const SoundFormat& format, const Bytes& codes, std::optional<std::uint32_t> totalLength,
                 std::optional<std::uint32_t> dataLength) {
  using archive::SoundHeader;
  Bytes entry(SoundHeader::kSize + codes.size());
  // The total counts the header too: 10 codes declare 56 in all and 10 as data.
  const SoundHeader header{totalLength.value_or(static_cast<std::uint32_t>(SoundHeader::kSize + codes.size())), format,
                           dataLength.value_or(static_cast<std::uint32_t>(codes.size()))};
  header.Write(entry.data());
  std::copy(codes.begin(), codes.end(), entry.begin() + SoundHeader::kSize);
  return entry;
}

ArchiveBuilder& ArchiveBuilder::Add(const std::string& name, const Bytes& entry) {
  return AddWithDeclaredSize(name, entry, static_cast<std::uint32_t>(entry.size()));
}

ArchiveBuilder& ArchiveBuilder::AddWithDeclaredSize(const std::string& name, const Bytes& entry,
                                                    std::uint32_t declaredSize) {
  records_.push_back({name, entry, declaredSize});
  return *this;
}

ArchiveBuilder& ArchiveBuilder::Magic(const std::string& magic) {
  magic_ = magic;
  return *this;
}

ArchiveBuilder& ArchiveBuilder::EntryCount(std::uint16_t count) {
  entryCount_ = count;
  return *this;
}

ArchiveBuilder& ArchiveBuilder::IndexOffset(std::uint32_t offset) {
  indexOffset_ = offset;
  return *this;
}

ArchiveBuilder& ArchiveBuilder::IndexFirst(const std::string& name) {
  indexEntryName_ = name;
  return *this;
}

Bytes ArchiveBuilder::Build() const {
  std::vector<Record> records = records_;
  if (indexEntryName_) {
    // The index lists itself, so its size must be known before its content: two added entries give
    // 16 * 3 = 48. The entry's bytes stay empty until the index is built.
    records.insert(records.begin(), {*indexEntryName_, {}, static_cast<std::uint32_t>(16 * (records_.size() + 1))});
  }
  Bytes index;
  for (const Record& r : records) {
    // A record's name field is exactly 12 bytes; a name that fills it has no NUL after it.
    Bytes name = ToBytes(r.name.substr(0, 12));
    name.resize(12, 0);
    index.insert(index.end(), name.begin(), name.end());
    AppendLE32(index, r.size);
  }
  // Must come before the data area is joined, or the index would be missing from it. The records
  // hold no offsets, so filling this entry alters none of them.
  if (indexEntryName_) records.front().entry = index;

  Bytes data;
  for (const Record& r : records) data.insert(data.end(), r.entry.begin(), r.entry.end());

  Bytes out = ToBytes(magic_.substr(0, 4));
  out.resize(4, 0);
  AppendLE32(out, 0x12345678);  // not interpreted by the reader
  AppendLE16(out, entryCount_.value_or(static_cast<std::uint16_t>(records.size())));
  // The header is 4 + 4 + 2 + 4 + 2 = 16 bytes, so the data area starts at 16. A trailing index
  // after 100 bytes of entries is at 116.
  const std::uint32_t naturalOffset = indexEntryName_ ? 16 : static_cast<std::uint32_t>(16 + data.size());
  AppendLE32(out, indexOffset_.value_or(naturalOffset));
  AppendLE16(out, 0xABCD);  // not interpreted either
  out.insert(out.end(), data.begin(), data.end());
  if (!indexEntryName_) out.insert(out.end(), index.begin(), index.end());
  return out;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Flushing brings out an error still hidden in the stream's buffer, such as a full disk; the
  // destructor would drop it silently.
  if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

std::optional<Bytes> ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  // A block at a time: the tests read executables of megabytes, which a
  // character at a time took seconds each under valgrind.
  Bytes bytes;
  char block[64 * 1024];
  // A short last block makes read fail with gcount above zero, so its bytes are still taken; the
  // next read gets none and ends the loop.
  while (file.read(block, sizeof block) || file.gcount() > 0) {
    const auto* const from = reinterpret_cast<const std::uint8_t*>(block);
    bytes.insert(bytes.end(), from, from + file.gcount());
  }
  // Reaching the end sets eofbit and failbit too, so only badbit tells a read error.
  if (file.bad()) return std::nullopt;
  return bytes;
}

}  // namespace fixture
