// The writers make their outputs a piece at a time. Whatever the piece's
// size, down to one byte, every file comes out the same: pieces that end
// inside a flag group, inside a reference, inside the WAV header's first
// piece, and entries far longer than the 4096 bytes a reference reaches.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "archive/conversion.h"
#include "tests/support/archive_builder.h"
#include "tests/support/every_kind_archive.h"
#include "tests/support/expected_wave.h"
#include "tests/support/recording_host.h"
#include "tests/support/sample_data.h"
#include "tests/support/temporary_folder.h"

namespace {

using fixture::Bytes;

TEST(OutputPieces, EveryPieceSizeGivesTheSameFiles) {
  fixture::ArchiveBuilder builder = fixture::EveryKindArchive();
  std::map<std::string, Bytes> expected;
  for (const fixture::KindEntry& e : fixture::EveryKindEntries()) expected[e.fileName] = e.file;
  const Bytes picture = fixture::ImageLikeData(20000, 7);
  builder.Add("LONG.BMP", fixture::CompressedEntry(picture));
  expected["LONG.BMP"] = picture;
  const fixture::SoundFormat mono{1, 1, 22050, 22050, 1, 8};
  const Bytes codes = fixture::RandomBytes(6000, 8);
  builder.Add("LONG.WAV", fixture::SoundEntry(mono, codes));
  expected["LONG.WAV"] = fixture::ExpectedWave(mono, codes, static_cast<std::uint32_t>(codes.size()));
  const Bytes archive = builder.Build();

  fixture::TemporaryFolder folder;
  fixture::WriteFile(folder.ArchivePath(), archive);
  for (const std::size_t pieceSize :
       {std::size_t{1}, std::size_t{2}, std::size_t{45}, std::size_t{4097}, archive::kDefaultPieceSize}) {
    SCOPED_TRACE(testing::Message() << "pieces of " << pieceSize << " bytes");
    folder.Empty();
    fixture::RecordingHost host;
    archive::ConvertEntries(folder.ArchivePath(), folder.Prefix(), host, {pieceSize});
    std::vector<std::string> complaints;
    for (const auto& [outcome, subject] : host.reports) {
      if (outcome != archive::Outcome::Written) complaints.push_back(subject);
    }
    EXPECT_TRUE(complaints.empty());
    std::vector<std::string> names;
    for (const auto& [name, bytes] : expected) {
      names.push_back(name);
      EXPECT_EQ(folder.Read(name), bytes) << name;
    }
    EXPECT_EQ(folder.Files(), names);
  }
}

TEST(OutputPieces, TheWindowRunsItsEventsDuringALongZeroTail) {
  // Three bytes, then a gigabyte of zeros, which a file system that will
  // not extend a file has written a block at a time.
  const std::uint32_t unpacked = 1u << 30;
  fixture::TemporaryFolder folder;
  fixture::WriteFile(folder.ArchivePath(),
                     fixture::ArchiveBuilder()
                         .Add("TAIL.B1", fixture::CompressedEntryWithStream({0x07, 'a', 'b', 'c'}, 4, unpacked))
                         .Build());
  fixture::RecordingHost host;
  archive::ConvertEntries(folder.ArchivePath(), folder.Prefix(), host);
  EXPECT_EQ(host.Outcomes(), std::vector<archive::Outcome>{archive::Outcome::Written});
  EXPECT_GE(host.betweenPieces, 60) << "the zeros were added in one step";
  EXPECT_EQ(std::filesystem::file_size(std::filesystem::u8path(folder.Prefix() + "TAIL.B1")), unpacked);
}

// The buffers a writer makes its output in are the only memory a
// conversion asks for as it goes: one the system cannot give ends the
// conversion with the memory outcome and the entry's name, after the
// entries before it, with nothing of the entry written. A piece size of
// 256 TiB, beyond any address space, asks for such a buffer.
TEST(OutputPieces, ABufferTheSystemCannotGiveEndsTheConversion) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator ends the process on a request it cannot meet";
#else
  const Bytes archive = fixture::ArchiveBuilder()
                            .Add("A.TXT", fixture::ToBytes("stored"))
                            .Add("B.BIN", fixture::CompressedEntry(fixture::ToBytes("compressed")))
                            .Add("C.TXT", fixture::ToBytes("never"))
                            .Build();
  fixture::TemporaryFolder folder;
  fixture::WriteFile(folder.ArchivePath(), archive);
  fixture::RecordingHost host;
  archive::ConvertEntries(folder.ArchivePath(), folder.Prefix(), host, {std::size_t{1} << 48});
  EXPECT_EQ(host.reports, (std::vector<std::pair<archive::Outcome, std::string> >{
                              {archive::Outcome::Written, "A.TXT"}, {archive::Outcome::OutOfMemory, "B.BIN"}}));
  EXPECT_EQ(folder.Read("A.TXT"), fixture::ToBytes("stored"));
  EXPECT_FALSE(folder.Read("B.BIN"));
#endif
}

}  // namespace
