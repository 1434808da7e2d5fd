// Writes the fuzz targets' seed inputs into the folder given as the argument,
// one subfolder per target, each input a small fixture made by the tests'
// archive builder: the archive of every kind, and every kind of damage the
// conversion has a defined outcome for. Mutations of these reach the deep
// paths far sooner than mutations of nothing.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/every_kind_archive.h"

namespace fs = std::filesystem;
using fixture::ArchiveBuilder;
using fixture::Bytes;
using fixture::ToBytes;

namespace {

using Seeds = std::vector<std::pair<std::string, Bytes>>;

const fixture::SoundFormat kMono{1, 1, 22050, 22050, 1, 8};

// An entry of the archive of every kind.
fixture::KindEntry EveryKindEntry(const std::string& name) {
  for (const fixture::KindEntry& e : fixture::EveryKindEntries()) {
    if (e.name == name) return e;
  }
  std::fprintf(stderr, "no entry %s in the archive of every kind\n", name.c_str());
  std::exit(1);
}

Bytes Codes(std::size_t count) {
  Bytes codes;
  for (std::size_t i = 0; i < count; ++i) codes.push_back(static_cast<std::uint8_t>(i * 37));
  return codes;
}

// One reference to ring position 4080, length 18: bytes the ring holds before
// anything has been written there.
Bytes UnwrittenRingStream() { return {0x00, 0xF0, 0xFF}; }

// A reference at 4095 of length 3, wrapping to 0 and 1, then literals.
Bytes WrappingStream() { return {0xFE, 0xFF, 0xF0, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}; }

// The conversion target reads header bytes 4 and 5, which the program never
// does, as what to put in the output folder first (1 a file, 2 a link, 3 a
// FIFO, 4 a folder) and under which entry's name; and byte 6 as when the
// user clicks 中止.
Bytes WithPlanted(Bytes archive, std::uint8_t kind, std::uint8_t entry) {
  archive[4] = kind;
  archive[5] = entry;
  return archive;
}

Seeds ConversionSeeds() {
  const Bytes everyKind = fixture::EveryKindArchive().Build();
  return {
      {"planted-file", WithPlanted(everyKind, 1, 0)},
      {"planted-link", WithPlanted(everyKind, 2, 3)},
      {"planted-fifo", WithPlanted(everyKind, 3, 4)},
      {"planted-folder", WithPlanted(everyKind, 4, 6)},
      {"every-kind", everyKind},
      {"stop-before-entry-2",
       [&] {
         Bytes stopped = everyKind;
         stopped[6] = 3;  // the conversion target's click on 中止, before entry 2
         return stopped;
       }()},
      {"every-kind-index-first", fixture::EveryKindArchive().IndexFirst("INDEX.BIN").Build()},
      {"no-entries", ArchiveBuilder().Build()},
      {"same-name-twice", ArchiveBuilder().Add("A.TXT", ToBytes("first")).Add("A.TXT", ToBytes("second")).Build()},
      {"shorter-than-header", ToBytes("HVS0\x01\x02\x03\x04")},
      {"wrong-magic", ArchiveBuilder().Magic("HVS1").Add("A.TXT", ToBytes("a")).Build()},
      {"index-beyond-end", ArchiveBuilder().Add("A.TXT", ToBytes("a")).IndexOffset(0xFFFFFFF0).Build()},
      {"index-not-held", ArchiveBuilder().Add("A.TXT", ToBytes("a")).EntryCount(3).Build()},
      {"entry-not-held",
       ArchiveBuilder().Add("A.TXT", ToBytes("a")).AddWithDeclaredSize("B.TXT", ToBytes("b"), 0x7FFFFFFF).Build()},
      {"compressed-short-header", ArchiveBuilder().Add("SHORT.B1", {'B', '1', 5, 0, 0}).Build()},
      {"compressed-empty-stream",
       ArchiveBuilder().Add("ZERO.BIN", fixture::CompressedEntryWithStream({}, 0, 300)).Build()},
      {"compressed-stream-shorter-than-declared",
       ArchiveBuilder()
           .Add("PART.BIN", fixture::CompressedEntryWithStream(ToBytes("\xFF"
                                                                       "abcdefgh"),
                                                               4000, 64))
           .Build()},
      {"compressed-huge-zero-tail",
       ArchiveBuilder().Add("HUGE.BIN", fixture::CompressedEntryWithStream(ToBytes("\x01x"), 2, 0xFFFFFFFF)).Build()},
      {"compressed-unwritten-ring",
       ArchiveBuilder().Add("RING.BIN", fixture::CompressedEntryWithStream(UnwrittenRingStream(), 3, 18)).Build()},
      {"sound-short-header", ArchiveBuilder().Add("SHORT.WAV", ToBytes("PW\x01\x02")).Build()},
      {"sound-too-long-for-wav",
       ArchiveBuilder().Add("LONG.WAV", fixture::SoundEntry(kMono, Codes(8), {}, 0x7FFFFFEE)).Build()},
      {"sound-fewer-codes-than-samples",
       ArchiveBuilder().Add("PAD.WAV", fixture::SoundEntry(kMono, Codes(8), 30, 40)).Build()},
      {"name-parent", ArchiveBuilder().Add("GOOD.TXT", ToBytes("kept")).Add("..", ToBytes("x")).Build()},
      {"name-empty", ArchiveBuilder().Add(std::string(1, '\0'), ToBytes("x")).Build()},
      {"name-slash", ArchiveBuilder().Add("a/b", ToBytes("x")).Build()},
      {"name-backslash", ArchiveBuilder().Add("a\\b", ToBytes("x")).Build()},
      {"name-colon", ArchiveBuilder().Add("C:x", ToBytes("x")).Build()},
  };
}

Seeds LzssSeeds() {
  // unpackedSize as 4 little-endian bytes, then the stream.
  const auto input = [](std::uint32_t unpackedSize, const Bytes& stream) {
    Bytes out;
    fixture::AppendLE32(out, unpackedSize);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
  };
  // The compressed picture's stream, after its 10-byte header.
  const fixture::KindEntry compressed = EveryKindEntry("PIC.BMP");
  const Bytes& picture = compressed.file;
  const Bytes stream(compressed.entry.begin() + 10, compressed.entry.end());
  return {
      {"picture", input(static_cast<std::uint32_t>(picture.size()), stream)},
      {"picture-destination-short", input(100, stream)},
      {"picture-destination-long", input(60000, stream)},
      {"literals", input(8, ToBytes("\xFF"
                                    "abcdefgh"))},
      {"unwritten-ring", input(18, UnwrittenRingStream())},
      {"wrapping-reference", input(10, WrappingStream())},
      {"reference-cut", input(18, {0x00, 0x10})},
      {"empty-stream", input(50, {})},
  };
}

Seeds SoundSeeds() {
  return {
      {"mono", EveryKindEntry("SE01.WAV").entry},
      {"stereo", EveryKindEntry("BGM.WAV").entry},
      {"no-codes", fixture::SoundEntry(kMono, {})},
      {"fewer-codes-than-samples", fixture::SoundEntry(kMono, Codes(8), 46 + 8, 40)},
      {"total-length-below-header", fixture::SoundEntry(kMono, Codes(8), 10, 8)},
      {"too-long-for-wav", fixture::SoundEntry(kMono, Codes(8), {}, 0x7FFFFFEE)},
      {"longest-that-fits-wav", fixture::SoundEntry(kMono, Codes(8), {}, 0x7FFFFFED)},
      {"short-header", ToBytes("PW\x01\x02\x03")},
  };
}

void WriteSeeds(const fs::path& folder, const Seeds& seeds) {
  fs::create_directories(folder);
  for (const auto& [name, bytes] : seeds) fixture::WriteFile((folder / name).string(), bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  WriteSeeds(root / "conversion", ConversionSeeds());
  WriteSeeds(root / "lzss_decode", LzssSeeds());
  WriteSeeds(root / "sound_entry", SoundSeeds());
  return 0;
}
