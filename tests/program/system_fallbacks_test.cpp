// Where the system leaves its usual way, on the real executable: a file
// system without unnamed files, a kernel that will not link a file from
// its handle, a rename or a close that fails, a read that fails midway, a
// folder swapped for a link, an executable whose path is removed, files
// planted under names the tool might take, a folder path near the system's
// limit, an archive in the output folder converted over. Each fault is made
// by the library of system faults preloaded into the tool, or by a second
// process that changes the folder while the tool writes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/Unit1.h"
#include "tests/support/archive_builder.h"
#include "tests/support/conversion_sandbox.h"
#include "tests/support/tool_folder.h"

namespace {

namespace fs = std::filesystem;
using fixture::AfterWriting;
using fixture::ArchiveBuilder;
using fixture::Bytes;
using fixture::FileOf;
using fixture::kBeep;
using fixture::kFinished;
using fixture::kNamedTemporaries;
using fixture::kOpenError;
using fixture::kUnnamedFiles;
using fixture::kWriteError;
using fixture::RunResult;
using fixture::ToBytes;
using fixture::ToolFolder;
using fixture::WithSystemFaults;
using fixture::ZerosCompressedEntry;
using Lines = std::vector<std::string>;

constexpr const char* kBothWays[] = {kUnnamedFiles, kNamedTemporaries};

std::string Faults(const char* way, const std::string& more) {
  return *way == '\0' ? more : std::string(way) + "," + more;
}

TEST(SystemFallbacks, AFailedRenameLeavesNoTemporary) {
  // Renamed over an existing name on both ways; on the named one, a new
  // name too.
  const struct {
    const char* what;
    const char* way;
    bool existing;
  } cases[] = {
      {"an unnamed file over an existing one", kUnnamedFiles, true},
      {"a named temporary over an existing one", kNamedTemporaries, true},
      {"a named temporary under a new name", kNamedTemporaries, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ToolFolder tool;
    if (c.existing) fixture::WriteFile(tool.File("B.TXT"), ToBytes("old"));
    const RunResult run =
        tool.Convert(ArchiveBuilder().Add("B.TXT", ToBytes("new")).Add("C.TXT", ToBytes("never")).Build(),
                     WithSystemFaults(Faults(c.way, "rename-fails")));
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.lines, (Lines{"dialog: ", kWriteError + "B.TXT"}));
    EXPECT_EQ(tool.OutputFiles(), c.existing ? Lines{"B.TXT"} : Lines{});
    if (c.existing) {
      EXPECT_EQ(FileOf(tool.File("B.TXT")), ToBytes("old"));
    }
  }
}

TEST(SystemFallbacks, WithoutLinksFromAHandleOutputsAreStillMade) {
  // Kernels before 6.10 refuse a link from the handle to a user without the
  // capability, saying ENOENT; the way through /proc remains.
  ToolFolder tool;
  fixture::WriteFile(tool.File("B.TXT"), ToBytes("old"));
  const RunResult run = tool.Convert(
      ArchiveBuilder().Add("A.TXT", ToBytes("a")).Add("B.TXT", ToBytes("b")).Add("C.TXT", ToBytes("c")).Build(),
      WithSystemFaults("no-link-by-handle"));
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.lines, (Lines{"dialog: ", kBeep, kFinished, "progress: 3/3"}));
  EXPECT_EQ(tool.OutputFiles(), (Lines{"A.TXT", "B.TXT", "C.TXT"}));
  EXPECT_EQ(FileOf(tool.File("B.TXT")), ToBytes("b"));
}

TEST(SystemFallbacks, ACloseThatFailsKeepsWhatWasThere) {
  for (const char* way : kBothWays) {
    for (const bool existing : {true, false}) {
      SCOPED_TRACE(std::string(way) + (existing ? " over an existing file" : " under a new name"));
      ToolFolder tool;
      if (existing) fixture::WriteFile(tool.File("B.TXT"), ToBytes("old"));
      const RunResult run = tool.Convert(ArchiveBuilder().Add("B.TXT", ToBytes("new")).Build(),
                                         WithSystemFaults(Faults(way, "close-fails")));
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(run.lines, (Lines{"dialog: ", kWriteError + "B.TXT"}));
      EXPECT_EQ(tool.OutputFiles(), existing ? Lines{"B.TXT"} : Lines{});
      if (existing) {
        EXPECT_EQ(FileOf(tool.File("B.TXT")), ToBytes("old"));
      }
    }
  }
}

TEST(SystemFallbacks, AReadThatFailsMidwayNamesTheArchive) {
  // The first entry is written; the second's read fails a megabyte into
  // its stream: it is not written and the bar does not step for it.
  ToolFolder tool;
  const RunResult run =
      tool.Convert(ArchiveBuilder().Add("A.TXT", ToBytes("a")).Add("BIG.B1", ZerosCompressedEntry(64 << 20)).Build(),
                   WithSystemFaults("read-fails-at=1000000"));
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.lines, (Lines{"dialog: ", "message: ファイル読み込みエラー！\\n" + tool.Scratch() + "/archive.dat",
                              kBeep, kFinished, "progress: 1/2"}));
  EXPECT_EQ(tool.OutputFiles(), Lines{"A.TXT"});
}

TEST(SystemFallbacks, AFolderSwappedForALinkMidRunReceivesNothing) {
  // During the first, long entry, the tool's folder is moved aside and a
  // link to another folder takes its path: the outputs still go where the
  // conversion started, and the other folder's file stays.
  for (const char* way : kBothWays) {
    SCOPED_TRACE(way);
    ToolFolder tool;
    const std::string elsewhere = tool.Scratch() + "/elsewhere";
    const std::string moved = tool.Path() + ".moved";
    fs::create_directory(elsewhere);
    fixture::WriteFile(elsewhere + "/b.txt", ToBytes("not the tool's"));
    const std::string path = tool.Path();
    const RunResult run =
        tool.Convert(ArchiveBuilder()
                         .Add("BIG.B1", ZerosCompressedEntry(64 << 20))
                         .Add("b.txt", ToBytes("new"))
                         .Add("C.TXT", ToBytes("c"))
                         .Build(),
                     WithSystemFaults(way), AfterWriting(1 << 20, [=] {
                       if (rename(path.c_str(), moved.c_str()) == 0 && symlink(elsewhere.c_str(), path.c_str()) != 0) {
                         _exit(1);
                       }
                     }));
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.lines, (Lines{"dialog: ", kBeep, kFinished, "progress: 3/3"}));
    ASSERT_TRUE(fs::is_symlink(path)) << "the folder was not swapped in time";
    Lines inElsewhere;
    for (const auto& entry : fs::directory_iterator(elsewhere)) inElsewhere.push_back(entry.path().filename());
    EXPECT_EQ(inElsewhere, Lines{"b.txt"});
    EXPECT_EQ(FileOf(elsewhere + "/b.txt"), ToBytes("not the tool's"));
    EXPECT_EQ(FileOf(moved + "/b.txt"), ToBytes("new"));
    EXPECT_EQ(fs::file_size(moved + "/BIG.B1"), 64u << 20);
    // The folder comes back for the tool folder's own clean-up.
    fs::remove(path);
    fs::rename(moved, path);
  }
}

TEST(SystemFallbacks, TheExecutableIsKnownOnceItsPathIsRemoved) {
  // The executable's name is removed during the first entry; a second name
  // of it is still the running executable.
  for (const char* way : kBothWays) {
    SCOPED_TRACE(way);
    ToolFolder source;
    const std::string named = source.Scratch() + "/conv";
    fs::copy_file(ToolFolder::ScriptedExecutable(), named);
    ToolFolder tool(named);
    fs::create_hard_link(tool.Executable(), tool.File("second"));
    const Bytes before = FileOf(tool.Executable());
    const std::string executable = tool.Executable();
    const RunResult run =
        tool.Convert(ArchiveBuilder()
                         .Add("BIG.B1", ZerosCompressedEntry(64 << 20))
                         .Add("second", ToBytes("would replace the executable"))
                         .Build(),
                     WithSystemFaults(way), AfterWriting(1 << 20, [=] { unlink(executable.c_str()); }));
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.lines, (Lines{"dialog: ", kOpenError + "second"}));
    ASSERT_FALSE(fs::exists(executable)) << "the executable's path was not removed in time";
    EXPECT_TRUE(FileOf(tool.File("second")) == before) << "second is no longer the executable";
  }
}

TEST(SystemFallbacks, FilesPlantedUnderLikelyNamesDoNotStopTheTool) {
  // Someone who knows the tool's process number plants files under the
  // names a count would give; the temporaries are made over an existing
  // file on either way.
  for (const char* way : kBothWays) {
    SCOPED_TRACE(way);
    ToolFolder tool;
    fixture::WriteFile(tool.File("B.TXT"), ToBytes("old"));
    const std::string folder = tool.Path();
    const fixture::ChildSetup plant = [=] {
      for (int i = 0; i < 100; ++i) {
        const std::string name = folder + "/.portemina-conv-" + std::to_string(getpid()) + "-" + std::to_string(i);
        for (const char* end : {".tmp", ""}) fixture::WriteFile(name + end, ToBytes("planted"));
      }
      return true;
    };
    const RunResult run =
        tool.Convert(ArchiveBuilder().Add("B.TXT", ToBytes("new")).Build(), WithSystemFaults(way), plant);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.lines, (Lines{"dialog: ", kBeep, kFinished, "progress: 1/1"}));
    EXPECT_EQ(FileOf(tool.File("B.TXT")), ToBytes("new"));
    EXPECT_EQ(tool.OutputFiles().size(), 201u);
  }
}

TEST(SystemFallbacks, TheFolderPathsLengthNeverLimitsAnOutputsName) {
  // The tool in a folder whose path is a few bytes short of the system's
  // limit: the path of an output in it is longer than the limit, but its
  // name, given in the open folder, is not.
  ToolFolder tool;
  const int scratch = open(tool.Scratch().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(scratch, 0);
  // Made a folder at a time, relative to the last: no path that long opens.
  std::string chain;
  int folder = dup(scratch);
  while (tool.Scratch().size() + chain.size() + 1 < PATH_MAX - 10) {
    const std::size_t room = PATH_MAX - 10 - (tool.Scratch().size() + chain.size() + 1);
    const std::string name(std::min<std::size_t>(room, 200), 'd');
    ASSERT_EQ(mkdirat(folder, name.c_str(), 0755), 0);
    const int inner = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(folder);
    folder = inner;
    ASSERT_GE(folder, 0);
    chain += (chain.empty() ? "" : "/") + name;
  }
  ASSERT_EQ(linkat(AT_FDCWD, tool.Executable().c_str(), folder, "conv", 0), 0);
  ASSERT_EQ(symlinkat(chain.c_str(), scratch, "short"), 0);
  fixture::WriteFile(tool.Scratch() + "/game.dat", ArchiveBuilder().Add("ABCDEFGH.TXT", ToBytes("written")).Build());
  const RunResult run =
      tool.RunAs(tool.Scratch() + "/short/conv", {{"SCRIPT_OPEN_FILE", tool.Scratch() + "/game.dat"}});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.lines, (Lines{"dialog: ", kBeep, kFinished, "progress: 1/1"}));
  const int output = openat(folder, "ABCDEFGH.TXT", O_RDONLY | O_CLOEXEC);
  EXPECT_GE(output, 0) << "no output";
  char bytes[16] = {};
  EXPECT_EQ(read(output, bytes, sizeof bytes), 7);
  EXPECT_STREQ(bytes, "written");
  // Emptied a folder at a time too, for the tool folder's own clean-up.
  close(output);
  unlinkat(folder, "ABCDEFGH.TXT", 0);
  unlinkat(folder, "conv", 0);
  close(folder);
  unlinkat(scratch, "short", 0);
  while (!chain.empty()) {
    const std::size_t slash = chain.rfind('/');
    const std::string parent = slash == std::string::npos ? std::string(".") : chain.substr(0, slash);
    const int parentFolder = openat(scratch, parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    unlinkat(parentFolder, chain.substr(slash + 1).c_str(), AT_REMOVEDIR);
    close(parentFolder);
    chain = slash == std::string::npos ? std::string() : chain.substr(0, slash);
  }
  close(scratch);
}

TEST(SystemFallbacks, ASecondConversionReplacesTheFirstOnesArchive) {
  // The first archive lies in the output folder; once it is converted and
  // closed, it is a file like any other for the second conversion.
  sandbox::ConversionSandbox box;
  const std::string first = box.OutputPrefix() + "FIRST.DAT";
  const Bytes second = ArchiveBuilder().Add("FIRST.DAT", ToBytes("replaces the first archive")).Build();
  fixture::WriteFile(box.ArchivePath(), second);
  const sandbox::Outcome outcome = box.Run([&](TForm1& form) {
    fixture::WriteFile(first, ArchiveBuilder().Add("A.TXT", ToBytes("a")).Build());
    form.DropFiles({first});
    form.DropFiles({box.ArchivePath()});
  });
  EXPECT_EQ(outcome.messages, (std::vector<std::string>{"変換終了しました。", "変換終了しました。"}));
  EXPECT_EQ(box.ReadOutput("FIRST.DAT"), ToBytes("replaces the first archive"));
}

}  // namespace
