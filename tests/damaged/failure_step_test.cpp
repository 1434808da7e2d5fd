// An entry whose name would leave the output folder cannot be created: the
// program shows the open error with the bare name, then ends with status 1
// through the standard library's exit, before its usual end steps. Files
// already written stay, and nothing appears anywhere else.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/archive_builder.h"
#include "tests/support/tool_folder.h"

namespace {

namespace fs = std::filesystem;
using fixture::ArchiveBuilder;
using fixture::ToBytes;
using Lines = std::vector<std::string>;

Lines Names(const fs::path& folder) {
  Lines names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FailureStep, ANameThatLeavesTheFolderEndsTheProgram) {
  const struct {
    std::string name;  // as stored
    std::string shown;
  } cases[] = {{"..", ".."}, {"../ESCAPE", "../ESCAPE"}, {"a\\b", "a\\b"}, {"C:x", "C:x"}, {std::string(1, '\0'), ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    fixture::ToolFolder tool;
    const fixture::RunResult run = tool.Convert(ArchiveBuilder()
                                                    .Add("KEPT.TXT", ToBytes("written first"))
                                                    .Add(c.name, ToBytes("never written"))
                                                    .Add("LATER.TXT", ToBytes("never reached"))
                                                    .Build());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.lines, (Lines{"dialog: ", "message: ファイルオープンエラー！\\n" + c.shown}));
    EXPECT_EQ(tool.OutputFiles(), Lines{"KEPT.TXT"});
    EXPECT_EQ(Names(fs::path(tool.Path()).parent_path()), (Lines{"scratch", "tool"}));
    EXPECT_EQ(Names(tool.Scratch()), Lines{"archive.dat"});
  }
}

}  // namespace
