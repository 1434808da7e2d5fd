// A compressed or sound entry of several pieces is written a piece at a time
// beside the making of the next. Whatever ends it while pieces are on their
// way ends it as it would one piece at a time: a full disk gives the write
// error with the entry's name and keeps what was under the name, a read
// error drops the entry, and a stop asked for between its pieces lets the
// entry finish whole and is seen before the next one. The host is only ever
// called on the converter's own thread.

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "archive/conversion.h"
#include "tests/support/archive_builder.h"
#include "tests/support/conversion_sandbox.h"
#include "tests/support/expected_wave.h"
#include "tests/support/lzss_stream_encoder.h"
#include "tests/support/sample_data.h"
#include "tests/support/tool_folder.h"

namespace {

using fixture::ArchiveBuilder;
using fixture::Bytes;
using fixture::ToBytes;
using Lines = std::vector<std::string>;
using Reports = std::vector<std::pair<archive::Outcome, std::string>>;

// Long entries of 2 MiB of output, 8 pieces of the default size, and the
// file each becomes.
struct LongEntry {
  const char* what;
  Bytes entry;
  Bytes file;
};
std::vector<LongEntry> LongEntries() {
  const Bytes picture = fixture::ImageLikeData(2 << 20, 31);
  const Bytes codes = fixture::RandomBytes(1 << 20, 32);
  const fixture::SoundFormat mono;
  const Bytes stream = fixture::FastLzssEncode(picture);
  return {{"compressed",
           fixture::CompressedEntryWithStream(stream, static_cast<std::uint32_t>(stream.size()),
                                              static_cast<std::uint32_t>(picture.size())),
           picture},
          {"sound", fixture::SoundEntry(mono, codes),
           fixture::ExpectedWave(mono, codes, static_cast<std::uint32_t>(codes.size()))}};
}

Bytes LongArchive(const LongEntry& e) {
  return ArchiveBuilder()
      .Add("FIRST.TXT", ToBytes("first"))
      .Add("LONG.BIN", e.entry)
      .Add("NEXT.TXT", ToBytes("next"))
      .Build();
}

TEST(PiecesInFlight, AFullDiskIsTheWriteErrorAndKeepsWhatWasThere) {
  // The limit falls in the entry's fifth piece, while the pieces after it
  // are being made, or in its last, which is still on its way when the
  // entry's making is done.
  for (const LongEntry& e : LongEntries()) {
    for (const std::uint64_t limit : {std::uint64_t{1} << 20, (std::uint64_t{2} << 20) - 100}) {
      SCOPED_TRACE(testing::Message() << e.what << ", files up to " << limit << " bytes");
      fixture::ToolFolder tool;
      fixture::WriteFile(tool.File("LONG.BIN"), ToBytes("old"));
      const fixture::RunResult run = tool.Convert(LongArchive(e), {}, fixture::LimitFileSize(limit));
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(run.lines, (Lines{"dialog: ", fixture::kWriteError + "LONG.BIN"}));
      EXPECT_EQ(fixture::FileOf(tool.File("LONG.BIN")), ToBytes("old"));
      EXPECT_EQ(tool.OutputFiles(), (Lines{"FIRST.TXT", "LONG.BIN"}));
    }
  }
}

// At the first chance between the long entry's pieces, asks for a stop, or
// cuts the archive down to the middle of that entry; notes the thread of
// every call.
class InterruptingHost final : public archive::ConversionHost {
 public:
  InterruptingHost(bool cut, std::string path, off_t length) : cut_(cut), path_(std::move(path)), length_(length) {}
  bool StopBeforeEntry() override {
    threads.push_back(std::this_thread::get_id());
    return stop_;
  }
  void BetweenPieces() override {
    threads.push_back(std::this_thread::get_id());
    ++betweenPieces;
    if (betweenPieces > 1) return;
    if (cut_) {
      ASSERT_EQ(::truncate(path_.c_str(), length_), 0);
    } else {
      stop_ = true;
    }
  }
  void SetProgressMaximum(std::uint16_t) override { threads.push_back(std::this_thread::get_id()); }
  void StepProgress() override { threads.push_back(std::this_thread::get_id()); }
  void Report(archive::Outcome outcome, const std::string& subject) override {
    threads.push_back(std::this_thread::get_id());
    reports.emplace_back(outcome, subject);
  }
  Reports reports;
  std::vector<std::thread::id> threads;
  int betweenPieces = 0;

 private:
  bool cut_;
  std::string path_;
  off_t length_;
  bool stop_ = false;
};

TEST(PiecesInFlight, AStopLetsTheEntryFinishAndAReadErrorDropsIt) {
  for (const LongEntry& e : LongEntries()) {
    for (const bool cut : {false, true}) {
      SCOPED_TRACE(testing::Message() << e.what << (cut ? ", archive cut" : ", stop asked"));
      const Bytes archive = LongArchive(e);
      sandbox::ConversionSandbox box;
      fixture::WriteFile(box.ArchivePath(), archive);
      const off_t middle = static_cast<off_t>(16 + 5 + e.entry.size() / 2);
      InterruptingHost host(cut, box.ArchivePath(), middle);
      const sandbox::Outcome outcome = box.Run([&](TForm1&) {
        fixture::WriteFile(box.OutputPrefix() + "LONG.BIN", ToBytes("old"));
        archive::ConvertEntries(box.ArchivePath(), box.OutputPrefix(), host);
      });
      EXPECT_GT(host.betweenPieces, 1);
      if (cut) {
        EXPECT_EQ(host.reports, (Reports{{archive::Outcome::Written, "FIRST.TXT"},
                                         {archive::Outcome::ReadError, box.ArchivePath()}}));
        EXPECT_EQ(box.ReadOutput("LONG.BIN"), ToBytes("old"));
      } else {
        EXPECT_EQ(host.reports,
                  (Reports{{archive::Outcome::Written, "FIRST.TXT"}, {archive::Outcome::Written, "LONG.BIN"}}));
        EXPECT_EQ(box.ReadOutput("LONG.BIN"), e.file);
      }
      EXPECT_EQ(outcome.files, (Lines{"FIRST.TXT", "LONG.BIN"}));
      for (const std::thread::id id : host.threads) EXPECT_EQ(id, std::this_thread::get_id());
    }
  }
}

}  // namespace
