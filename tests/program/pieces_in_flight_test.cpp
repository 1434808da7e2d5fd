// A compressed or sound entry of several pieces is written a piece at a time
// beside the making of the next. A full disk while pieces are on their way
// ends it as it would one piece at a time: the write error with the entry's
// name, and what was under the name kept. (A stop and a read error there:
// tests/unit/interrupted_pieces_test.cpp.)

#include <gtest/gtest.h>

#include "tests/support/archive_builder.h"
#include "tests/support/long_entries.h"
#include "tests/support/tool_folder.h"

namespace {

using fixture::ToBytes;
using Lines = std::vector<std::string>;

TEST(PiecesInFlight, AFullDiskIsTheWriteErrorAndKeepsWhatWasThere) {
  // The limit falls in the entry's fifth piece, while the pieces after it
  // are being made, or in its last, which is still on its way when the
  // entry's making is done.
  for (const fixture::LongEntry& e : fixture::LongEntries()) {
    for (const std::uint64_t limit : {std::uint64_t{1} << 20, (std::uint64_t{2} << 20) - 100}) {
      SCOPED_TRACE(testing::Message() << e.what << ", files up to " << limit << " bytes");
      fixture::ToolFolder tool;
      fixture::WriteFile(tool.File("LONG.BIN"), ToBytes("old"));
      const fixture::RunResult run = tool.Convert(fixture::LongArchive(e), {}, fixture::LimitFileSize(limit));
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(run.lines, (Lines{"dialog: ", fixture::kWriteError + "LONG.BIN"}));
      EXPECT_EQ(fixture::FileOf(tool.File("LONG.BIN")), ToBytes("old"));
      EXPECT_EQ(tool.OutputFiles(), (Lines{"FIRST.TXT", "LONG.BIN"}));
    }
  }
}

}  // namespace
