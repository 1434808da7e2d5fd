// Archives that are damaged or made to harm: each gets its message and exit
// status, nothing is written outside the tool's folder, and no byte that
// was not read from the file is ever used.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "archive/archive_format.h"
#include "tests/support/archive_builder.h"
#include "tests/support/case_names.h"
#include "tests/support/expected_wave.h"
#include "tests/support/tool_folder.h"

namespace {

namespace fs = std::filesystem;
using fixture::ArchiveBuilder;
using fixture::Bytes;
using fixture::RunResult;
using fixture::ToBytes;
using fixture::ToolFolder;
using Files = std::vector<std::pair<std::string, Bytes>>;
using Lines = std::vector<std::string>;

const std::string kFinished = "変換終了しました。";
const std::string kReadError = "ファイル読み込みエラー！\n";
const std::string kNotConvertible = "このファイルは変換できません！\n";
const std::string kOpenError = "ファイルオープンエラー！\n";
const std::string kArchive = "<archive>";  // stands for the archive's path in expected messages

const fixture::SoundFormat kMono{1, 1, 8000, 8000, 1, 8};

Bytes Sound(const Bytes& codes, std::optional<std::uint32_t> total, std::optional<std::uint32_t> n) {
  return fixture::SoundEntry(kMono, codes, total, n);
}

// The WAV file of N samples in kMono's format made of these codes.
Bytes Wave(const Bytes& codes, std::uint32_t n) { return fixture::ExpectedWave(kMono, codes, n); }

// What a person sees: each message box with its text escaped as the
// scripted platform writes it, the archive's path filled in.
Lines Expected(const std::vector<std::string>& messages, bool beep, const std::string& progress,
               const std::string& archivePath) {
  Lines lines = {"dialog: "};
  for (std::size_t i = 0; i < messages.size(); ++i) {
    std::string text = messages[i];
    if (const std::size_t at = text.find(kArchive); at != std::string::npos)
      text.replace(at, kArchive.size(), archivePath);
    if (const std::size_t nl = text.find('\n'); nl != std::string::npos) text.replace(nl, 1, "\\n");
    if (beep && i + 1 == messages.size()) lines.push_back("beep: exclamation");
    lines.push_back("message: " + text);
  }
  if (!progress.empty()) lines.push_back("progress: " + progress);
  return lines;
}

void ExpectFiles(const ToolFolder& tool, const Files& files) {
  Lines names;
  for (const auto& [name, bytes] : files) {
    names.push_back(name);
    EXPECT_EQ(fixture::ReadFile(tool.File(name)), bytes) << name;
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(tool.OutputFiles(), names);
}

// Nothing but the archive may lie beside the tool's folder afterwards.
void ExpectNothingOutside(const ToolFolder& tool) {
  Lines beside;
  for (const auto& e : fs::recursive_directory_iterator(tool.Scratch())) beside.push_back(e.path().filename());
  EXPECT_EQ(beside, Lines{"archive.dat"});
  Lines root;
  for (const auto& e : fs::directory_iterator(fs::path(tool.Path()).parent_path())) root.push_back(e.path().filename());
  std::sort(root.begin(), root.end());
  EXPECT_EQ(root, (Lines{"scratch", "tool"}));
}

struct DamageCase {
  const char* what;
  Bytes archive;
  std::vector<std::string> messages;  // in order; the last comes with the beep
  Files files;
  std::string progress;
};

// What ctest lists beside the case's name.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.what; }

std::vector<DamageCase> DamageCases() {
  const Bytes good = ToBytes("good");
  const Bytes twoEntries = ArchiveBuilder().Add("A.TXT", good).Add("B.TXT", ToBytes("second")).Build();
  const Bytes truncatedIndex(twoEntries.begin(), twoEntries.end() - 1);
  const Bytes emptySound = Sound({}, {}, {});
  const Bytes shortSound(emptySound.begin(), emptySound.end() - 1);
  const Bytes tooLongSound = Sound({1, 2, 3}, {}, 0x80000000u);
  const Bytes eightLiterals = {0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  const Bytes threeLiterals = {0x07, 'a', 'b', 'c'};
  Bytes abcThenZeros = ToBytes("abc");
  abcThenZeros.resize(3000000, 0);

  // clang-format off
  return {
      {"an empty file", {}, {kNotConvertible + kArchive, kFinished}, {}, "0/0"},
      {"shorter than its header", ToBytes("HVS0abcdef"), {kNotConvertible + kArchive, kFinished}, {}, "0/0"},
      {"magic in lower case", ArchiveBuilder().Magic("hvs0").Add("A.TXT", good).Build(),
       {kNotConvertible + kArchive, kFinished}, {}, "0/0"},
      {"magic wrong in its last byte", ArchiveBuilder().Magic("HVS1").Add("A.TXT", good).Build(),
       {kNotConvertible + kArchive, kFinished}, {}, "0/0"},
      {"no entries", ArchiveBuilder().Build(), {kFinished}, {}, "0/0"},
      {"index beyond the end", ArchiveBuilder().Add("A.TXT", good).IndexOffset(0xFFFFFFF0u).Build(),
       {kReadError + kArchive, kFinished}, {}, "0/0"},
      {"index cut short", truncatedIndex, {kReadError + kArchive, kFinished}, {}, "0/0"},
      {"more records than the index holds", ArchiveBuilder().Add("A.TXT", good).EntryCount(2).Build(),
       {kReadError + kArchive, kFinished}, {}, "0/0"},
      {"an entry the file does not hold in full",
       ArchiveBuilder().Add("A.TXT", good).AddWithDeclaredSize("B.TXT", good, 1000).Build(),
       {kReadError + kArchive, kFinished}, {{"A.TXT", good}}, "1/2"},
      {"an entry declaring 4 GiB",
       ArchiveBuilder().AddWithDeclaredSize("A.TXT", good, 0xFFFFFFFFu).Add("B.TXT", good).Build(),
       {kReadError + kArchive, kFinished}, {}, "0/2"},
      {"a compressed entry shorter than its header", ArchiveBuilder().Add("C.BIN", ToBytes("B1\x05")).Build(),
       {kFinished}, {{"C.BIN", ToBytes("B1\x05")}}, "1/1"},
      {"a sound entry shorter than its header", ArchiveBuilder().Add("S.WAV", shortSound).Build(), {kFinished},
       {{"S.WAV", shortSound}}, "1/1"},
      {"a sound too long for a WAV file's sizes", ArchiveBuilder().Add("S.WAV", tooLongSound).Build(), {kFinished},
       {{"S.WAV", tooLongSound}}, "1/1"},
      {"a stream declared longer than its entry",
       ArchiveBuilder().Add("C.BIN", fixture::CompressedEntryWithStream(eightLiterals, 1000, 8)).Build(),
       {kFinished}, {{"C.BIN", ToBytes("abcdefgh")}}, "1/1"},
      {"a stream that ends before unpackedSize",
       ArchiveBuilder().Add("C.BIN", fixture::CompressedEntryWithStream(threeLiterals, 4, 3000000)).Build(),
       {kFinished}, {{"C.BIN", abcThenZeros}}, "1/1"},
      {"a sound whose totalLength is below its header",
       ArchiveBuilder().Add("S.WAV", Sound({0xFF, 0xFF}, 10, 2)).Build(), {kFinished},
       {{"S.WAV", Wave({}, 2)}}, "1/1"},
      {"a sound whose totalLength runs beyond its entry",
       ArchiveBuilder().Add("S.WAV", Sound({0xFF}, 46 + 100, 3)).Build(), {kFinished},
       {{"S.WAV", Wave({0xFF}, 3)}}, "1/1"},
      {"a sound with fewer samples than codes", ArchiveBuilder().Add("S.WAV", Sound({0xFF, 0xFF, 0xFF}, {}, 1)).Build(),
       {kFinished}, {{"S.WAV", Wave({0xFF}, 1)}}, "1/1"},
      {"a sound of no samples", ArchiveBuilder().Add("S.WAV", emptySound).Build(), {kFinished},
       {{"S.WAV", Wave({}, 0)}}, "1/1"},
  };
  // clang-format on
}

class DamagedArchive : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedArchive, HasItsOutcome) {
  const DamageCase& c = GetParam();
  ToolFolder tool;
  const RunResult run = tool.Convert(c.archive);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.lines, Expected(c.messages, true, c.progress, tool.Scratch() + "/archive.dat"));
  ExpectFiles(tool, c.files);
  ExpectNothingOutside(tool);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedArchive, testing::ValuesIn(DamageCases()),
                         [](const auto& info) { return fixture::CaseName(info.param.what); });

// The open dialog hands the program only an existing regular file: a
// missing file or a folder typed into it is no choice, as a cancel.
TEST(ArchiveChoice, AChoiceThatIsNoFileIsNotConverted) {
  for (const char* name : {"missing.dat", "folder.dat"}) {
    SCOPED_TRACE(name);
    ToolFolder tool;
    fs::create_directory(tool.Scratch() + "/folder.dat");
    const RunResult run = tool.Run({{"SCRIPT_OPEN_FILE", tool.Scratch() + "/" + name}});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.lines, (Lines{"dialog: ", "progress: 0/100"}));
    EXPECT_TRUE(tool.OutputFiles().empty());
  }
}

// Each name a case of its own, named by its bytes in hex.
class NameLeavingTheFolder : public testing::TestWithParam<const char*> {};

TEST_P(NameLeavingTheFolder, EndsTheProcess) {
  const std::string name = GetParam();
  ToolFolder tool;
  const Bytes archive =
      ArchiveBuilder().Add("A.TXT", ToBytes("kept")).Add(name, ToBytes("evil")).Add("C.TXT", ToBytes("never")).Build();
  const RunResult run = tool.Convert(archive);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.lines, Expected({kOpenError + name}, false, "", ""));
  ExpectFiles(tool, {{"A.TXT", ToBytes("kept")}});
  ExpectNothingOutside(tool);
}

INSTANTIATE_TEST_SUITE_P(Names, NameLeavingTheFolder,
                         testing::Values("", ".", "..", "../ESCAPE", "..\\ESCAPE", "a/b", "/tmp/x", "C:x", "\\"),
                         [](const auto& info) {
                           std::string hex = "Name";
                           for (const char c : std::string(info.param)) {
                             hex += "0123456789ABCDEF"[static_cast<unsigned char>(c) >> 4];
                             hex += "0123456789ABCDEF"[static_cast<unsigned char>(c) & 15];
                           }
                           return hex;
                         });

TEST(EntryNames, NamesWithShiftJisTrailBackslashesAreCreated) {
  // 0x5C after a lead byte is the second half of a character, not a folder.
  ToolFolder tool;
  const RunResult run = tool.Convert(ArchiveBuilder().Add("\x83\x5C\x95\x5C", ToBytes("x")).Build());
  EXPECT_EQ(run.exitStatus, 0);
  ExpectFiles(tool, {{"ソ表", ToBytes("x")}});
}

TEST(OutputFailure, AnOutputFileThatCannotBeCreatedEndsTheProcess) {
  // Tests run as root, for whom a read-only folder is still writable; a
  // folder of the entry's name stands in the way instead.
  ToolFolder tool;
  fs::create_directory(tool.File("B.TXT"));
  const Bytes archive = ArchiveBuilder()
                            .Add("A.TXT", ToBytes("kept"))
                            .Add("B.TXT", ToBytes("blocked"))
                            .Add("C.TXT", ToBytes("never"))
                            .Build();
  const RunResult run = tool.Convert(archive);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.lines, Expected({kOpenError + "B.TXT"}, false, "", ""));
  EXPECT_EQ(tool.OutputFiles(), (Lines{"A.TXT", "B.TXT"}));
  EXPECT_TRUE(fs::is_directory(tool.File("B.TXT")));
}

// Entries are read and written in pieces: one larger than the memory the
// tool may have comes out whole. A sparse archive: a "B1" entry of 256 MiB
// whose stream is its first bytes, expanding to 1 GiB, of which all but
// three bytes are the zero tail; neither takes room on the disk.
TEST(OutputFailure, AnEntryLargerThanTheMemoryComesOutWhole) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
#else
  ToolFolder tool;
  const std::uint32_t size = 256u << 20;
  const std::uint32_t unpacked = 1u << 30;
  Bytes header(archive::ArchiveHeader::kSize);
  archive::ArchiveHeader{1, archive::ArchiveHeader::kSize + size}.Write(header.data());
  const Bytes entry = fixture::CompressedEntryWithStream({0x07, 'a', 'b', 'c'}, 4, unpacked);
  archive::IndexEntry record{{'B', 'I', 'G', '.', 'B', 'I', 'N'}, size};
  Bytes index(archive::IndexEntry::kSize);
  record.Write(index.data());
  const std::string path = tool.Scratch() + "/archive.dat";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(header.data(), 1, header.size(), file);
  std::fwrite(entry.data(), 1, entry.size(), file);
  fseeko(file, archive::ArchiveHeader::kSize + static_cast<off_t>(size), SEEK_SET);
  std::fwrite(index.data(), 1, index.size(), file);
  std::fclose(file);

  const RunResult run = tool.Run({{"SCRIPT_OPEN_FILE", path}}, fixture::LimitAddressSpace(std::uint64_t{128} << 20));
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.lines, Expected({kFinished}, true, "1/1", ""));
  ASSERT_EQ(tool.OutputFiles(), Lines{"BIG.BIN"});
  EXPECT_EQ(fs::file_size(tool.File("BIG.BIN")), unpacked);
  std::FILE* out = std::fopen(tool.File("BIG.BIN").c_str(), "rb");
  ASSERT_NE(out, nullptr);
  char first[4] = {};
  EXPECT_EQ(std::fread(first, 1, 4, out), 4u);
  std::fclose(out);
  EXPECT_EQ(std::string(first, 4), std::string("abc\0", 4));
#endif
}

}  // namespace
