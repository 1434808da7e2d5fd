// Entries are read as they are written. An archive that shrinks while an
// entry is read (another program truncating it) gives the read error: the
// entry's partial output is dropped, what was there before under its name
// stays, and the entries before it stay.

#include <gtest/gtest.h>
#include <unistd.h>

#include "archive/conversion.h"
#include "archive/entry_reader.h"
#include "tests/support/archive_builder.h"
#include "tests/support/conversion_sandbox.h"
#include "tests/support/sample_data.h"

namespace {

using fixture::Bytes;

// Cuts the archive short at its first chance during a long entry.
class ShrinkingHost final : public archive::ConversionHost {
 public:
  ShrinkingHost(std::string path, off_t length) : path_(std::move(path)), length_(length) {}
  bool StopBeforeEntry() override { return false; }
  void BetweenPieces() override {
    if (!cut_) cut_ = ::truncate(path_.c_str(), length_) == 0;
  }
  void SetProgressMaximum(std::uint16_t) override {}
  void StepProgress() override {}
  void Report(archive::Outcome outcome, const std::string&) override { outcomes.push_back(outcome); }
  std::vector<archive::Outcome> outcomes;

 private:
  std::string path_;
  off_t length_;
  bool cut_ = false;
};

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
    sandbox::ConversionSandbox box;
    fixture::WriteFile(box.ArchivePath(), archive);
    // Down to the middle of the long entry; pieces of 4 KiB, so the cut
    // falls between two of its reads or copies.
    ShrinkingHost host(box.ArchivePath(), static_cast<off_t>(16 + c.first.size() + c.entry.size() / 2));
    const sandbox::Outcome outcome = box.Run([&](TForm1&) {
      fixture::WriteFile(box.OutputPrefix() + "LONG.BIN", {'o', 'l', 'd'});
      archive::ConvertEntries(box.ArchivePath(), box.OutputPrefix(), host, {4096});
    });
    EXPECT_EQ(host.outcomes, (std::vector<archive::Outcome>{archive::Outcome::Written, archive::Outcome::ReadError}));
    EXPECT_EQ(outcome.files, (std::vector<std::string>{"FIRST.TXT", "LONG.BIN"}));
    EXPECT_EQ(box.ReadOutput("LONG.BIN"), (Bytes{'o', 'l', 'd'}));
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
  sandbox::ConversionSandbox box;
  fixture::WriteFile(box.ArchivePath(), archive);
  for (const std::size_t pieceSize : {std::size_t{64}, std::size_t{4096}, archive::kDefaultPieceSize}) {
    SCOPED_TRACE(pieceSize);
    ShrinkingHost host(box.ArchivePath(), static_cast<off_t>(archive.size()));
    box.Run([&](TForm1&) { archive::ConvertEntries(box.ArchivePath(), box.OutputPrefix(), host, {pieceSize}); });
    EXPECT_EQ(box.ReadOutput("ALIGNED.BIN"), aligned);
    EXPECT_EQ(box.ReadOutput("OTHER.BIN"), elsewhere);
  }
}

}  // namespace
