// The whole program through the scripted executable: a user picks an archive,
// the tool converts it into its own folder, and the test reads what a person
// would have seen and the files that came out.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "archive/archive_format.h"
#include "archive/sample_table.h"
#include "tests/support/archive_builder.h"
#include "tests/support/expected_wave.h"
#include "tests/support/tool_folder.h"

namespace {

namespace fs = std::filesystem;
using fixture::ArchiveBuilder;
using fixture::Concat;
using fixture::Bytes;
using fixture::RunResult;
using fixture::ToBytes;
using fixture::ToolFolder;
using Lines = std::vector<std::string>;

const std::string kFinished = "message: 変換終了しました。";
const std::string kStopped = "message: 変換中止しました。";
const std::string kBeep = "beep: exclamation";

Bytes Image() {
  Bytes image;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 64; ++x) image.push_back(static_cast<std::uint8_t>(x < 20 ? 0x10 : (x * y) / 8));
  }
  return image;
}

Bytes AllCodes() {
  Bytes codes;
  for (int c = 0; c < 256; ++c) codes.push_back(static_cast<std::uint8_t>(c));
  return codes;
}

Bytes FileOf(const ToolFolder& tool, const std::string& name) {
  return fixture::ReadFile(tool.File(name)).value_or(ToBytes("<missing>"));
}

const fixture::SoundFormat kMono{1, 1, 22050, 22050, 1, 8};
const fixture::SoundFormat kStereo{1, 2, 44100, 88200, 2, 8};

TEST(Conversion, EveryKindOfEntryComesOutExact) {
  const Bytes text = ToBytes("ポルテミナ\r\nstored as it is\r\n");
  Bytes music(5000);
  std::mt19937 random(3);
  for (auto& b : music) b = static_cast<std::uint8_t>(random());
  const Bytes archive = ArchiveBuilder()
                            .Add("README.TXT", text)
                            .Add("EMPTY.BIN", {})
                            .Add("ONE.BIN", {'B'})
                            .Add("PIC.BMP", fixture::CompressedEntry(Image()))
                            .Add("SE01.WAV", fixture::SoundEntry(kMono, AllCodes()))
                            .Add("BGM.WAV", fixture::SoundEntry(kStereo, music))
                            .Add("\x95\x5C\x8E\xA6.TXT", ToBytes("shift-jis name"))
                            .Add("ABCDEFGH.DAT", ToBytes("twelve-byte name"))
                            .Add("NOTB1.DAT", ToBytes("b1 in lower case is stored"))
                            .Add("README.TXT", ToBytes("the later entry replaces the earlier"))
                            .Build();
  ToolFolder tool;
  const RunResult run = tool.Convert(archive);

  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.lines, (Lines{"dialog: ", kBeep, kFinished, "progress: 10/10"}));
  EXPECT_EQ(tool.OutputFiles(), (Lines{"ABCDEFGH.DAT", "BGM.WAV", "EMPTY.BIN", "NOTB1.DAT", "ONE.BIN", "PIC.BMP",
                                       "README.TXT", "SE01.WAV", "表示.TXT"}));
  EXPECT_EQ(FileOf(tool, "README.TXT"), ToBytes("the later entry replaces the earlier"));
  EXPECT_EQ(FileOf(tool, "EMPTY.BIN"), Bytes{});
  EXPECT_EQ(FileOf(tool, "ONE.BIN"), Bytes{'B'});
  EXPECT_EQ(FileOf(tool, "PIC.BMP"), Image());
  EXPECT_EQ(FileOf(tool, "SE01.WAV"), fixture::ExpectedWave(kMono, AllCodes(), 256));
  EXPECT_EQ(FileOf(tool, "BGM.WAV"), fixture::ExpectedWave(kStereo, music, 5000));
  EXPECT_EQ(FileOf(tool, "表示.TXT"), ToBytes("shift-jis name"));
  EXPECT_EQ(FileOf(tool, "ABCDEFGH.DAT"), ToBytes("twelve-byte name"));
}

// Other programs must read the WAV files as what they are: Python's wave
// module and sox, each asked for the format and the samples.
TEST(Conversion, WaveFilesReadInOtherTools) {
  Bytes music(3000);
  for (std::size_t i = 0; i < music.size(); ++i) music[i] = static_cast<std::uint8_t>(i * 7);
  ToolFolder tool;
  tool.Convert(ArchiveBuilder().Add("M.WAV", fixture::SoundEntry(kMono, AllCodes()))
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
  const Bytes wav = FileOf(tool, "M.WAV");
  EXPECT_EQ(fixture::ReadFile(tool.Scratch() + "/m.raw"), Bytes(wav.begin() + 44, wav.end()));
}

TEST(Conversion, CancellingTheDialogConvertsNothing) {
  ToolFolder tool;
  const RunResult run = tool.Run({});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.lines, (Lines{"dialog: ", "progress: 0/100"}));
  EXPECT_TRUE(tool.OutputFiles().empty());
}

TEST(Conversion, StopIsSeenBetweenEntries) {
  ArchiveBuilder builder;
  for (const char* name : {"A", "B", "C", "D"}) builder.Add(name, ToBytes(name));
  const Bytes archive = builder.Build();
  const struct {
    const char* stopAt;
    Lines files;
    std::string message;
    std::string progress;
  } cases[] = {
      {"0", {}, kStopped, "progress: 0/4"},
      {"2", {"A", "B"}, kStopped, "progress: 2/4"},
      {"3", {"A", "B", "C"}, kStopped, "progress: 3/4"},
      // The driver processes events before each entry, never after the last.
      {"4", {"A", "B", "C", "D"}, kFinished, "progress: 4/4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stopAt);
    ToolFolder tool;
    const RunResult run = tool.Convert(archive, {{"SCRIPT_STOP_AT", c.stopAt}});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.lines, (Lines{"dialog: ", kBeep, c.message, c.progress}));
    EXPECT_EQ(tool.OutputFiles(), c.files);
  }
}

}  // namespace
