// The whole program through the scripted executable: a user picks an archive,
// the tool converts it into its own folder, and the test reads what a person
// would have seen and the files that came out.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "archive/archive_format.h"
#include "archive/sample_table.h"
#include "tests/support/archive_builder.h"
#include "tests/support/every_kind_archive.h"
#include "tests/support/tool_folder.h"

namespace {

using fixture::ArchiveBuilder;
using fixture::Bytes;
using fixture::FileOf;
using fixture::kBeep;
using fixture::kFinished;
using fixture::kStopped;
using fixture::RunResult;
using fixture::ToBytes;
using fixture::ToolFolder;
using Lines = std::vector<std::string>;

Bytes AllCodes() {
  Bytes codes;
  for (int c = 0; c < 256; ++c) codes.push_back(static_cast<std::uint8_t>(c));
  return codes;
}

const fixture::SoundFormat kMono{1, 1, 22050, 22050, 1, 8};
const fixture::SoundFormat kStereo{1, 2, 44100, 88200, 2, 8};

TEST(Conversion, EveryKindOfEntryComesOutExact) {
  // A later entry of the same name replaces the earlier one's file.
  const Bytes later = ToBytes("the later entry replaces the earlier");
  const Bytes archive = fixture::EveryKindArchive().Add("README.TXT", later).Build();
  std::map<std::string, Bytes> expected;
  for (const fixture::KindEntry& e : fixture::EveryKindEntries()) expected[e.fileName] = e.file;
  expected["README.TXT"] = later;
  const std::string entries = std::to_string(fixture::EveryKindEntries().size() + 1);

  ToolFolder tool;
  const RunResult run = tool.Convert(archive);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.lines, (Lines{"dialog: ", kBeep, kFinished, "progress: " + entries + "/" + entries}));
  Lines names;
  for (const auto& [name, bytes] : expected) {
    names.push_back(name);
    EXPECT_EQ(FileOf(tool.File(name)), bytes) << name;
  }
  EXPECT_EQ(tool.OutputFiles(), names);
}

// Other programs must read the WAV files as what they are: Python's wave
// module and sox, each asked for the format and the samples.
TEST(Conversion, WaveFilesReadInOtherTools) {
  Bytes music(3000);
  for (std::size_t i = 0; i < music.size(); ++i) music[i] = static_cast<std::uint8_t>(i * 7);
  ToolFolder tool;
  tool.Convert(ArchiveBuilder()
                   .Add("M.WAV", fixture::SoundEntry(kMono, AllCodes()))
                   .Add("S.WAV", fixture::SoundEntry(kStereo, music))
                   .Build());
  const std::string report = tool.Scratch() + "/report.txt";
  const std::string python =
      "python3 -c \"import sys, wave\n"
      "for name in sys.argv[1:]:\n"
      "  w = wave.open(name)\n"
      "  print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes(),"
      " int.from_bytes(w.readframes(w.getnframes())[-2:], 'little', signed=True))\n\" " +
      tool.File("M.WAV") + " " + tool.File("S.WAV") + " > " + report;
  ASSERT_EQ(std::system(python.c_str()), 0);
  EXPECT_EQ(fixture::ReadFile(report), ToBytes("1 2 22050 256 32767\n2 2 44100 1500 " +
                                               std::to_string(archive::SampleTable[music.back()]) + "\n"));

  const std::string sox = "sox " + tool.File("M.WAV") + " -t s16 -r 22050 -c 1 " + tool.Scratch() + "/m.raw";
  ASSERT_EQ(std::system(sox.c_str()), 0);
  const Bytes wav = FileOf(tool.File("M.WAV"));
  EXPECT_EQ(fixture::ReadFile(tool.Scratch() + "/m.raw"), Bytes(wav.begin() + 44, wav.end()));
}

TEST(Conversion, CancellingTheDialogConvertsNothing) {
  ToolFolder tool;
  const RunResult run = tool.Run({});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.lines, (Lines{"dialog: ", "progress: 0/100"}));
  EXPECT_TRUE(tool.OutputFiles().empty());
}

struct StopCase {
  const char* stopAt;
  Lines files;
  std::string message;
  std::string progress;
};

// What ctest lists beside the case's name.
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.stopAt; }

class StopBetweenEntries : public testing::TestWithParam<StopCase> {};

TEST_P(StopBetweenEntries, IsSeenBeforeTheNextEntry) {
  const StopCase& c = GetParam();
  ArchiveBuilder builder;
  for (const char* name : {"A", "B", "C", "D"}) builder.Add(name, ToBytes(name));
  ToolFolder tool;
  const RunResult run = tool.Convert(builder.Build(), {{"SCRIPT_STOP_AT", c.stopAt}});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.lines, (Lines{"dialog: ", kBeep, c.message, c.progress}));
  EXPECT_EQ(tool.OutputFiles(), c.files);
}

INSTANTIATE_TEST_SUITE_P(StopAt, StopBetweenEntries,
                         testing::Values(StopCase{"0", {}, kStopped, "progress: 0/4"},
                                         StopCase{"2", {"A", "B"}, kStopped, "progress: 2/4"},
                                         StopCase{"3", {"A", "B", "C"}, kStopped, "progress: 3/4"},
                                         // The driver processes events before each entry, never after
                                         // the last.
                                         StopCase{"4", {"A", "B", "C", "D"}, kFinished, "progress: 4/4"}),
                         [](const auto& info) { return std::string("Round") + info.param.stopAt; });

}  // namespace
