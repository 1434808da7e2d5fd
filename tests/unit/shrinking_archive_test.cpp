// Entries are read as they are written. An archive that shrinks while an
// entry is read (another program truncating it) gives the read error: the
// entry's partial output is dropped, what was there before under its name
// stays, and the entries before it stay.

#include <gtest/gtest.h>
#include <unistd.h>

#include "archive/conversion.h"
#include "archive/entry_reader.h"
#include "tests/support/archive_builder.h"
#include "tests/support/recording_host.h"
#include "tests/support/sample_data.h"
#include "tests/support/temporary_folder.h"

namespace {

using fixture::Bytes;

// A host that cuts the archive at `path` down to `length` bytes at its first
// chance during a long entry: between two of its pieces.
fixture::RecordingHost ShrinkingHost(const std::string& path, off_t length) {
  fixture::RecordingHost host;
  host.onBetweenPieces = [path, length, cut = false]() mutable {
    if (!cut) cut = ::truncate(path.c_str(), length) == 0;
  };
  return host;
}

TEST(ShrinkingArchive, AnEntryCutWhileItIsReadLeavesNoPart) {
  const Bytes picture = fixture::ImageLikeData(200000, 3);
  const Bytes codes = fixture::RandomBytes(200000, 4);
  // A stored entry on a page of the archive is copied inside the system,
  // one elsewhere read and written here.
  const Bytes onAPage(archive::EntryReader::kPageSize - 16, 'p');
  const struct {
    const char* what;
    Bytes first;
    Bytes entry;
  } cases[] = {
      {"stored", {'a'}, fixture::RandomBytes(1 << 20, 5)},
      {"stored on a page", onAPage, fixture::RandomBytes(1 << 20, 6)},
      {"compressed", {'a'}, fixture::CompressedEntry(picture)},
      {"sound", {'a'}, fixture::SoundEntry({}, codes)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes archive = fixture::ArchiveBuilder().Add("FIRST.TXT", c.first).Add("LONG.BIN", c.entry).Build();
    fixture::TemporaryFolder folder;
    fixture::WriteFile(folder.ArchivePath(), archive);
    // Down to the middle of the long entry; pieces of 4 KiB, so the cut
    // falls between two of its reads or copies.
    fixture::RecordingHost host =
        ShrinkingHost(folder.ArchivePath(), static_cast<off_t>(16 + c.first.size() + c.entry.size() / 2));
    fixture::WriteFile(folder.Prefix() + "LONG.BIN", {'o', 'l', 'd'});
    archive::ConvertEntries(folder.ArchivePath(), folder.Prefix(), host, {4096});
    EXPECT_EQ(host.Outcomes(), (std::vector<archive::Outcome>{archive::Outcome::Written, archive::Outcome::ReadError}));
    EXPECT_EQ(folder.Files(), (std::vector<std::string>{"FIRST.TXT", "LONG.BIN"}));
    EXPECT_EQ(folder.Read("LONG.BIN"), (Bytes{'o', 'l', 'd'}));
  }
}

// The same bytes whichever way a stored entry goes: copied inside the
// system when it starts on a page of the archive, read and written here
// otherwise, in pieces of every size.
TEST(StoredEntries, OnAPageOrNotComeOutTheSame) {
  const Bytes aligned = fixture::RandomBytes(300000, 7), elsewhere = fixture::RandomBytes(300000, 8);
  const Bytes archive = fixture::ArchiveBuilder()
                            .Add("PAD.BIN", Bytes(archive::EntryReader::kPageSize - 16, 'p'))
                            .Add("ALIGNED.BIN", aligned)
                            .Add("OTHER.BIN", elsewhere)
                            .Build();
  fixture::TemporaryFolder folder;
  fixture::WriteFile(folder.ArchivePath(), archive);
  for (const std::size_t pieceSize : {std::size_t{64}, std::size_t{4096}, archive::kDefaultPieceSize}) {
    SCOPED_TRACE(pieceSize);
    folder.Empty();
    fixture::RecordingHost host = ShrinkingHost(folder.ArchivePath(), static_cast<off_t>(archive.size()));
    archive::ConvertEntries(folder.ArchivePath(), folder.Prefix(), host, {pieceSize});
    EXPECT_EQ(folder.Read("ALIGNED.BIN"), aligned);
    EXPECT_EQ(folder.Read("OTHER.BIN"), elsewhere);
  }
}

}  // namespace
