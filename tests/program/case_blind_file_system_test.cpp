// The tool's folder on file systems unlike the test machine's: FAT and
// exFAT, mounted through FUSE from image files. They tell no case apart,
// give each spelling of a name an identity of its own, have no unnamed
// files, and FAT will not extend a file.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "tests/support/archive_builder.h"
#include "tests/support/tool_folder.h"

namespace {

namespace fs = std::filesystem;
using fixture::ArchiveBuilder;
using fixture::Bytes;
using fixture::FileOf;
using fixture::kBeep;
using fixture::kFinished;
using fixture::kOpenError;
using fixture::RunResult;
using fixture::ToBytes;
using fixture::ToolFolder;
using Kind = ToolFolder::ImageKind;
using Lines = std::vector<std::string>;

const struct {
  // Used only in traces and skip messages; kind is what selects the file system.
  const char* name;
  Kind kind;
} kImages[] = {{"FAT", Kind::Fat}, {"exFAT", Kind::ExFat}};

// The tool, named conv, in a folder on an image of this kind; nullptr, with
// the reason, where this system cannot mount one.
std::unique_ptr<ToolFolder> ToolOnImage(Kind kind, std::string& refused) {
  ToolFolder source;
  const std::string named = source.Scratch() + "/conv";
  // The copy stays outside the try because fs::filesystem_error is itself a std::runtime_error:
  // caught below, a failed copy would pass for a system that cannot mount images, and the test
  // would be skipped instead of failing.
  fs::copy_file(ToolFolder::ScriptedExecutable(), named);
  try {
    // Built while source is still alive, since named points into its scratch folder and source is
    // destroyed on return.
    return std::make_unique<ToolFolder>(ToolFolder::OwnImage{kind}, named);
  } catch (const std::runtime_error& e) {
    refused = e.what();
    return nullptr;
  }
}

TEST(CaseBlindFileSystem, TheArchiveAndTheExecutableInAnotherCaseAreNeverOutputs) {
  for (const auto& image : kImages) {
    // On these images ARCH.DAT names the same file as arch.dat, and CONV and Conv the same file as
    // conv, so creating the entry would overwrite the open archive or the program itself.
    for (const char* entry : {"ARCH.DAT", "CONV", "Conv"}) {
      SCOPED_TRACE(std::string(image.name) + ", an entry named " + entry);
      std::string refused;
      const std::unique_ptr<ToolFolder> tool = ToolOnImage(image.kind, refused);
      // The skip returns from the whole test, so when the first image cannot be mounted the second
      // is not tried.
      if (!tool) GTEST_SKIP() << "no " << image.name << " image can be mounted here: " << refused;
      const Bytes archive = ArchiveBuilder()
                                .Add("A.TXT", ToBytes("kept"))
                                .Add(entry, ToBytes("would replace a file the tool uses"))
                                .Add("after.txt", ToBytes("never"))
                                .Build();
      // The archive is put in the output folder itself, which is why the test calls Run with its
      // path: only there can an entry's name collide with it.
      fixture::WriteFile(tool->File("arch.dat"), archive);
      // Read before the run, as the reference for the comparison afterwards.
      const Bytes executable = FileOf(tool->Executable());
      const RunResult run = tool->Run({{"SCRIPT_OPEN_FILE", tool->File("arch.dat")}});
      EXPECT_EQ(run.exitStatus, 1);
      // The message carries the name as the entry spells it, not as the folder does: CONV, not
      // conv.
      EXPECT_EQ(run.lines, (Lines{"dialog: ", kOpenError + entry}));
      EXPECT_EQ(FileOf(tool->File("arch.dat")), archive);
      EXPECT_TRUE(FileOf(tool->Executable()) == executable) << "the executable was changed";
      // A.TXT shows that the entries before the refused one were written; the absence of after.txt
      // shows that the run stopped there.
      EXPECT_EQ(tool->OutputFiles(), (Lines{"A.TXT", "arch.dat"}));
    }
  }
}

TEST(CaseBlindFileSystem, OtherFilesInAnotherCaseAreReplaced) {
  for (const auto& image : kImages) {
    SCOPED_TRACE(image.name);
    std::string refused;
    const std::unique_ptr<ToolFolder> tool = ToolOnImage(image.kind, refused);
    if (!tool) GTEST_SKIP() << "no " << image.name << " image can be mounted here: " << refused;
    fixture::WriteFile(tool->File("readme.txt"), ToBytes("old"));
    const RunResult run = tool->Convert(ArchiveBuilder().Add("README.TXT", ToBytes("new")).Build());
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.lines, (Lines{"dialog: ", kBeep, kFinished, "progress: 1/1"}));
    // Only the count is checked, so either spelling may remain in the folder; a second file would
    // mean that the old one was not replaced.
    EXPECT_EQ(tool->OutputFiles().size(), 1u);
    EXPECT_EQ(FileOf(tool->File("readme.txt")), ToBytes("new"));
  }
}

// The counterpart of the refusal above: a name differing only in case must be accepted when it is
// a different file. It uses a plain ToolFolder, so it relies on the test machine's own file system
// telling case apart.
TEST(CaseBlindFileSystem, ACaseSensitiveFolderKeepsBothSpellings) {
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "ARCH.DAT there before, a file of its own" : "ARCH.DAT new");
    ToolFolder tool;
    const Bytes archive = ArchiveBuilder().Add("ARCH.DAT", ToBytes("beside the archive")).Build();
    fixture::WriteFile(tool.File("arch.dat"), archive);
    // With this file present the name ARCH.DAT already exists, yet it is not the archive, so it
    // must be overwritten like any other old output.
    if (existing) fixture::WriteFile(tool.File("ARCH.DAT"), ToBytes("old"));
    const RunResult run = tool.Run({{"SCRIPT_OPEN_FILE", tool.File("arch.dat")}});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(tool.OutputFiles(), (Lines{"ARCH.DAT", "arch.dat"}));
    EXPECT_EQ(FileOf(tool.File("arch.dat")), archive);
    EXPECT_EQ(FileOf(tool.File("ARCH.DAT")), ToBytes("beside the archive"));
  }
}

TEST(CaseBlindFileSystem, AZeroTailIsWrittenWhereTheFileCannotBeExtended) {
  for (const auto& image : kImages) {
    SCOPED_TRACE(image.name);
    std::string refused;
    const std::unique_ptr<ToolFolder> tool = ToolOnImage(image.kind, refused);
    if (!tool) GTEST_SKIP() << "no " << image.name << " image can be mounted here: " << refused;
    // Three literal bytes, then the stream ends: the rest of the declared
    // 300,000 bytes are zeros.
    const Bytes stream = {0x07, 'a', 'b', 'c'};
    // Starts as all zeros, so only the three literals need setting; the other 299,997 bytes are
    // the tail under test.
    Bytes expected(300000, 0);
    expected[0] = 'a';
    expected[1] = 'b';
    expected[2] = 'c';
    const RunResult run =
        tool->Convert(ArchiveBuilder().Add("TAIL.B1", fixture::CompressedEntryWithStream(stream, 4, 300000)).Build());
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.lines, (Lines{"dialog: ", kBeep, kFinished, "progress: 1/1"}));
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not the contents.
    EXPECT_TRUE(FileOf(tool->File("TAIL.B1")) == expected) << "not the three bytes and the zeros";
  }
}

}  // namespace
