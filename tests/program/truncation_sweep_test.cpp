// The archive of every kind, cut at every length from 0 to its full size.
// Each prefix must end in one of the defined outcomes for a damaged archive:
// not an archive, an index not held, or the entries before the cut written
// exactly as from the whole archive and a read error for the rest. The sweep runs the conversion in-process; a few of
// the cuts also run through the scripted executable, to show what the user sees around them.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>

#include "app/conversion_messages.h"
#include "tests/support/archive_builder.h"
#include "tests/support/conversion_sandbox.h"
#include "tests/support/every_kind_archive.h"
#include "tests/support/tool_folder.h"

namespace {

using fixture::Bytes;
using fixture::KindEntry;
using Lines = std::vector<std::string>;

// Where the archive keeps its index, where each entry ends and the file it
// comes out as, in index order; with the index first, the index is entry 0.
struct Layout {
  std::string what;
  Bytes archive;
  std::uint64_t indexEnd;
  std::vector<std::uint64_t> entryEnds;
  Lines files;
  std::map<std::string, Bytes> expected;  // each file's bytes
};

Layout MakeLayout(bool indexFirst) {
  std::vector<KindEntry> entries = fixture::EveryKindEntries();
  fixture::ArchiveBuilder builder = fixture::EveryKindArchive();
  if (indexFirst) builder.IndexFirst("INDEX.BIN");
  Layout layout{indexFirst ? "index first" : "index last", builder.Build(), 0, {}, {}, {}};
  if (indexFirst) {
    const auto indexBegin = layout.archive.begin() + 16;
    const Bytes index(indexBegin, indexBegin + static_cast<std::ptrdiff_t>(16 * (entries.size() + 1)));
    entries.insert(entries.begin(), {"INDEX.BIN", index, "INDEX.BIN", index});
  }

  std::uint64_t end = 16;
  for (const KindEntry& e : entries) {
    end += e.entry.size();
    layout.entryEnds.push_back(end);
    layout.files.push_back(e.fileName);
    layout.expected[e.fileName] = e.file;
  }
  layout.indexEnd = indexFirst ? 16 + 16 * entries.size() : layout.archive.size();
  return layout;
}

std::uint64_t EndOf(const Layout& layout, const std::string& file) {
  const auto at = std::find(layout.files.begin(), layout.files.end(), file);
  return layout.entryEnds.at(static_cast<std::size_t>(at - layout.files.begin()));
}

TEST(TruncationSweep, EveryPrefixGivesADefinedOutcome) {
  for (const bool indexFirst : {true, false}) {
    const Layout layout = MakeLayout(indexFirst);
    SCOPED_TRACE(layout.what);
    sandbox::ConversionSandbox box;
    const std::string notConvertible = kNotConvertibleText + box.ArchivePath();
    const std::string readError = kReadErrorText + box.ArchivePath();

    const sandbox::Outcome whole = box.Convert(layout.archive);
    ASSERT_EQ(whole.messages, Lines{});
    Lines sortedFiles = layout.files;
    std::sort(sortedFiles.begin(), sortedFiles.end());
    ASSERT_EQ(whole.files, sortedFiles);
    for (const std::string& file : layout.files) ASSERT_EQ(box.ReadOutput(file), layout.expected.at(file)) << file;

    for (std::size_t length = 0; length < layout.archive.size() && !HasFailure(); ++length) {
      SCOPED_TRACE("cut at " + std::to_string(length));
      const sandbox::Outcome cut = box.Convert(Bytes(layout.archive.begin(), layout.archive.begin() + length));
      EXPECT_FALSE(cut.exitStatus.has_value());
      EXPECT_EQ(cut.strays, Lines{});
      if (length < 16) {
        EXPECT_EQ(cut.messages, Lines{notConvertible});
        EXPECT_EQ(cut.files, Lines{});
        continue;
      }
      EXPECT_EQ(cut.messages, Lines{readError});
      if (length < layout.indexEnd) {
        EXPECT_EQ(cut.files, Lines{});
        EXPECT_EQ(cut.progressMax, 0);
        continue;
      }
      const auto held = static_cast<std::size_t>(std::count_if(layout.entryEnds.begin(), layout.entryEnds.end(),
                                                               [&](std::uint64_t end) { return end <= length; }));
      Lines expected(layout.files.begin(), layout.files.begin() + static_cast<std::ptrdiff_t>(held));
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(cut.files, expected);
      EXPECT_EQ(cut.progressPosition, static_cast<int>(held));
      EXPECT_EQ(cut.progressMax, static_cast<int>(layout.files.size()));
      for (const std::string& file : cut.files) EXPECT_EQ(box.ReadOutput(file), layout.expected.at(file)) << file;
    }
  }
}

// After each outcome of a cut the window's usual end steps follow, as after
// a whole conversion, and the program goes on to exit normally.
TEST(TruncationSweep, TheUserSeesTheEndStepsAfterACut) {
  const Layout layout = MakeLayout(true);
  const std::uint64_t afterPicture = EndOf(layout, "PIC.BMP") + 3;  // inside SHORT.B1, the entry after it
  const std::string entries = std::to_string(layout.files.size());
  const struct {
    std::uint64_t length;
    const char* message;
    Lines files;
    std::string progress;
  } cases[] = {
      {10, "このファイルは変換できません！", {}, "progress: 0/0"},
      {layout.indexEnd - 1, "ファイル読み込みエラー！", {}, "progress: 0/0"},
      {afterPicture,
       "ファイル読み込みエラー！",
       {"EMPTY.BIN", "INDEX.BIN", "ONE.BIN", "PIC.BMP", "README.TXT"},
       "progress: 5/" + entries},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    fixture::ToolFolder tool;
    const fixture::RunResult run =
        tool.Convert(Bytes(layout.archive.begin(), layout.archive.begin() + static_cast<std::ptrdiff_t>(c.length)));
    const std::string message = std::string("message: ") + c.message + "\\n" + tool.Scratch() + "/archive.dat";
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.lines, (Lines{"dialog: ", message, "beep: exclamation", "message: 変換終了しました。", c.progress}));
    EXPECT_EQ(tool.OutputFiles(), c.files);
  }
}

}  // namespace
