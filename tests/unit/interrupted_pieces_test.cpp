// A compressed or sound entry of several pieces is written a piece at a time
// beside the making of the next. A stop asked for between its pieces lets
// the entry finish whole and is seen before the next one; an archive cut
// short meanwhile drops the entry with the read error and keeps what was
// under its name. The host is only ever called on the converter's own
// thread.

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "archive/conversion.h"
#include "tests/support/archive_builder.h"
#include "tests/support/long_entries.h"
#include "tests/support/recording_host.h"
#include "tests/support/temporary_folder.h"

namespace {

using fixture::ToBytes;
using Lines = std::vector<std::string>;
using Reports = std::vector<std::pair<archive::Outcome, std::string>>;

TEST(PiecesInFlight, AStopLetsTheEntryFinishAndAReadErrorDropsIt) {
  for (const fixture::LongEntry& e : fixture::LongEntries()) {
    for (const bool cut : {false, true}) {
      SCOPED_TRACE(testing::Message() << e.what << (cut ? ", archive cut" : ", stop asked"));
      fixture::TemporaryFolder folder;
      fixture::WriteFile(folder.ArchivePath(), fixture::LongArchive(e));
      const off_t middle = static_cast<off_t>(16 + 5 + e.entry.size() / 2);
      // At the first chance between the long entry's pieces, asks for a
      // stop, or cuts the archive down to the middle of that entry.
      fixture::RecordingHost host;
      host.onBetweenPieces = [&] {
        if (host.betweenPieces > 1) return;
        if (cut) {
          ASSERT_EQ(::truncate(folder.ArchivePath().c_str(), middle), 0);
        } else {
          host.stop = true;
        }
      };
      fixture::WriteFile(folder.Prefix() + "LONG.BIN", ToBytes("old"));
      archive::ConvertEntries(folder.ArchivePath(), folder.Prefix(), host);
      EXPECT_GT(host.betweenPieces, 1);
      if (cut) {
        EXPECT_EQ(host.reports, (Reports{{archive::Outcome::Written, "FIRST.TXT"},
                                         {archive::Outcome::ReadError, folder.ArchivePath()}}));
        EXPECT_EQ(folder.Read("LONG.BIN"), ToBytes("old"));
      } else {
        EXPECT_EQ(host.reports,
                  (Reports{{archive::Outcome::Written, "FIRST.TXT"}, {archive::Outcome::Written, "LONG.BIN"}}));
        EXPECT_EQ(folder.Read("LONG.BIN"), e.file);
      }
      EXPECT_EQ(folder.Files(), (Lines{"FIRST.TXT", "LONG.BIN"}));
      for (const std::thread::id id : host.threads) EXPECT_EQ(id, std::this_thread::get_id());
    }
  }
}

}  // namespace
