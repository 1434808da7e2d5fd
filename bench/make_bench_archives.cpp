// Writes the archives that `make bench` converts into the folder named on
// the command line:
//   compressed.dat        "B1" entries of image-like and text data
//   stored.dat            thousands of stored entries of 1 to 100 KB
//   sound.dat             "PW" entries, and sound.ul: the same codes back to
//                         back, raw, for another program to expand
//   compressed-large.dat  4 "B1" pictures of 32 MiB out each
//   compressed-text.dat   4 "B1" texts of 32 MiB out each
//   compressed-random-32m.dat
//                         one "B1" entry of 32 MiB of random bytes, which
//                         the stream cannot make smaller
//   sound-large.dat       4 "PW" entries of 16 MiB of codes each, and
//                         sound-large.ul
//   compressed-1m.dat, compressed-256m.dat, sound-1m.dat, sound-256m.dat,
//   stored-1m.dat, stored-256m.dat:
//                         256 MiB of output in entries of 1 MiB, and in one
//                         entry of 256 MiB, for the cost per output MiB
//   tiny.dat              65,535 stored entries of 16 bytes
// The contents come from fixed seeds, so every run converts the same bytes.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/lzss_stream_encoder.h"
#include "tests/support/sample_data.h"

namespace {

using fixture::AppendLE16;
using fixture::AppendLE32;
using fixture::Bytes;

// Header, entries back to back from offset 16, then the index; written as it
// goes, as these archives are too large to build in memory first.
class ArchiveFile {
 public:
  explicit ArchiveFile(const std::string& path) : file_(std::fopen(path.c_str(), "wb")), path_(path) {
    if (!file_) Fail("cannot create");
    const std::uint8_t placeholder[16] = {};
    Write(placeholder, sizeof placeholder);
  }

  void Add(const std::string& name, const Bytes& entry) {
    Bytes record(12, 0);
    std::memcpy(record.data(), name.data(), std::min<std::size_t>(name.size(), 12));
    AppendLE32(record, static_cast<std::uint32_t>(entry.size()));
    index_.insert(index_.end(), record.begin(), record.end());
    Write(entry.data(), entry.size());
    offset_ += entry.size();
  }

  void Close() {
    Write(index_.data(), index_.size());
    Bytes header = {'H', 'V', 'S', '0', 0, 0, 0, 0};
    AppendLE16(header, static_cast<std::uint16_t>(index_.size() / 16));
    AppendLE32(header, static_cast<std::uint32_t>(offset_));
    AppendLE16(header, 0);
    if (std::fseek(file_, 0, SEEK_SET) != 0) Fail("cannot seek in");
    Write(header.data(), header.size());
    if (std::fclose(file_) != 0) Fail("cannot write");
  }

 private:
  void Write(const std::uint8_t* bytes, std::size_t size) {
    if (std::fwrite(bytes, 1, size, file_) != size) Fail("cannot write");
  }
  [[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "make_bench_archives: %s %s\n", what, path_.c_str());
    std::exit(1);
  }

  std::FILE* file_;
  std::string path_;
  Bytes index_;
  std::uint64_t offset_ = 16;
};

std::string Name(const char* prefix, unsigned i, const char* extension) {
  char name[16];
  std::snprintf(name, sizeof name, "%s%05u.%s", prefix, i, extension);
  return name;
}

// About 200 MB expanded: pictures of 256 KB to 4 MB, texts of 64 KB to 1 MB.
void WriteCompressed(const std::string& folder) {
  ArchiveFile archive(folder + "/compressed.dat");
  std::mt19937 random(11);
  std::size_t total = 0;
  for (unsigned i = 0; total < (200u << 20); ++i) {
    const bool picture = random() % 5 < 3;
    const std::size_t size = picture ? (256u << 10) + random() % (3840u << 10) : (64u << 10) + random() % (960u << 10);
    const Bytes data = picture ? fixture::ImageLikeData(size, random()) : fixture::ShiftJisText(size, random());
    const Bytes stream = fixture::FastLzssEncode(data);
    archive.Add(Name(picture ? "P" : "T", i, "BMP"),
                fixture::CompressedEntryWithStream(stream, static_cast<std::uint32_t>(stream.size()),
                                                   static_cast<std::uint32_t>(data.size())));
    total += size;
  }
  archive.Close();
}

// 4000 files of 1 to 100 KB, about 200 MB.
void WriteStored(const std::string& folder) {
  ArchiveFile archive(folder + "/stored.dat");
  std::mt19937 random(12);
  for (unsigned i = 0; i < 4000; ++i) {
    const std::size_t size = 1024 + random() % (99u << 10);
    archive.Add(Name("S", i, "BIN"), fixture::RandomBytes(size, random()));
  }
  archive.Close();
}

// `count` sounds of `codes` codes each; with `raw`, the same codes back to
// back in raw.
void WriteSound(const std::string& folder, const std::string& name, unsigned count, std::uint32_t codes,
                const char* raw, std::uint32_t seed) {
  ArchiveFile archive(folder + "/" + name);
  std::FILE* rawFile = nullptr;
  if (raw != nullptr) {
    rawFile = std::fopen((folder + "/" + raw).c_str(), "wb");
    if (!rawFile) {
      std::fprintf(stderr, "make_bench_archives: cannot create %s/%s\n", folder.c_str(), raw);
      std::exit(1);
    }
  }
  std::mt19937 random(seed);
  constexpr std::uint32_t kRate = 22050;
  for (unsigned i = 0; i < count; ++i) {
    const Bytes data = fixture::RandomBytes(codes, random());
    archive.Add(Name("W", i, "WAV"), fixture::SoundEntry({1, 1, kRate, kRate, 1, 8}, data));
    if (rawFile != nullptr && std::fwrite(data.data(), 1, data.size(), rawFile) != data.size()) std::exit(1);
  }
  archive.Close();
  if (rawFile != nullptr && std::fclose(rawFile) != 0) std::exit(1);
}

// `count` entries of `size` bytes each, made by `make` and compressed.
void WriteCompressedEntries(const std::string& folder, const std::string& name, unsigned count, std::size_t size,
                            std::uint32_t seed, Bytes (*make)(std::size_t, std::uint32_t)) {
  ArchiveFile archive(folder + "/" + name);
  std::mt19937 random(seed);
  for (unsigned i = 0; i < count; ++i) {
    const Bytes data = make(size, random());
    const Bytes stream = fixture::FastLzssEncode(data);
    archive.Add(Name("P", i, "BMP"),
                fixture::CompressedEntryWithStream(stream, static_cast<std::uint32_t>(stream.size()),
                                                   static_cast<std::uint32_t>(data.size())));
  }
  archive.Close();
}

// `count` stored entries of `size` random bytes each.
void WriteStoredEntries(const std::string& folder, const std::string& name, unsigned count, std::size_t size,
                        std::uint32_t seed) {
  ArchiveFile archive(folder + "/" + name);
  std::mt19937 random(seed);
  for (unsigned i = 0; i < count; ++i) archive.Add(Name("S", i, "BIN"), fixture::RandomBytes(size, random()));
  archive.Close();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  constexpr std::uint32_t kMiB = 1u << 20;
  WriteCompressed(folder);
  WriteStored(folder);
  // 160 sounds of 600 000 codes, 96 million codes in all.
  WriteSound(folder, "sound.dat", 160, 600000, "sound.ul", 13);
  WriteCompressedEntries(folder, "compressed-large.dat", 4, 32 * kMiB, 14, fixture::ImageLikeData);
  WriteCompressedEntries(folder, "compressed-text.dat", 4, 32 * kMiB, 20, fixture::ShiftJisText);
  WriteCompressedEntries(folder, "compressed-random-32m.dat", 1, 32 * kMiB, 21, fixture::RandomBytes);
  WriteSound(folder, "sound-large.dat", 4, 16 * kMiB, "sound-large.ul", 15);
  WriteCompressedEntries(folder, "compressed-1m.dat", 256, kMiB, 16, fixture::ImageLikeData);
  WriteCompressedEntries(folder, "compressed-256m.dat", 1, 256 * kMiB, 17, fixture::ImageLikeData);
  // A WAV file holds two bytes per code and a 44-byte header.
  WriteSound(folder, "sound-1m.dat", 256, (kMiB - 44) / 2, nullptr, 18);
  WriteSound(folder, "sound-256m.dat", 1, (256 * kMiB - 44) / 2, nullptr, 19);
  WriteStoredEntries(folder, "stored-1m.dat", 256, kMiB, 22);
  WriteStoredEntries(folder, "stored-256m.dat", 1, 256 * kMiB, 23);
  WriteStoredEntries(folder, "tiny.dat", 65535, 16, 24);
  return 0;
}
