// What an output's name holds after the tool meets a file of that name, on
// the real executable: either what was there before or the complete new
// output, never a part of it, whatever ends the conversion (a full disk, a
// stop signal), and never a replaced file that opening for writing would
// have refused (one the user may not write, the running executable).

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <valgrind/valgrind.h>

#include <filesystem>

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
using fixture::kWriteError;
using fixture::RunResult;
using fixture::ToBytes;
using fixture::ToolFolder;
using fixture::ZerosCompressedEntry;
using Lines = std::vector<std::string>;

// Sends `signal` to the tool once it has written `bytes`, `count` times
// back to back.
fixture::ChildSetup SignalAfterWriting(int signal, unsigned long long bytes, int count = 1) {
  return [=] {
    const pid_t tool = getpid();
    return fixture::AfterWriting(bytes, [=] {
      for (int sent = 0; sent < count && kill(tool, signal) == 0; ++sent) {
      }
    })();
  };
}

TEST(OutputReplacement, AFullDiskKeepsWhatWasThere) {
  if (const std::string refused = fixture::PrivateMountsRefused(); !refused.empty()) {
    GTEST_SKIP() << "this system does not let a test make mounts of its own (" << refused << ")";
  }
  const struct {
    const char* what;
    bool existing;
  } cases[] = {
      {"a file of the entry's name, which stays whole", true},
      {"a new name, where nothing stays", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes old(300 * 1024, 'o');
    const Bytes archive = ArchiveBuilder().Add("A.TXT", ToBytes("kept")).Add("big.raw", Bytes(2 << 20, 'n')).Build();
    // Room for the executable, the archive, the old file and 1 MiB more:
    // the new output does not fit beside the old one.
    const std::uint64_t room =
        fs::file_size(ToolFolder::ScriptedExecutable()) + archive.size() + old.size() + (1 << 20);
    ToolFolder tool(ToolFolder::OwnTmpfs{room});
    if (c.existing) fixture::WriteFile(tool.File("big.raw"), old);
    const RunResult run = tool.Convert(archive);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.lines, (Lines{"dialog: ", kWriteError + "big.raw"}));
    if (c.existing) {
      EXPECT_EQ(FileOf(tool.File("big.raw")), old);
      EXPECT_EQ(tool.OutputFiles(), (Lines{"A.TXT", "big.raw"}));
    } else {
      EXPECT_EQ(tool.OutputFiles(), Lines{"A.TXT"});
    }
  }
}

TEST(OutputReplacement, AStopSignalMidEntryLeavesNoPart) {
  const struct {
    const char* what;
    int signal;
    bool existing;
  } cases[] = {
      {"SIGTERM, over a file of the entry's name", SIGTERM, true},
      {"SIGHUP (the terminal closed), over a file of the entry's name", SIGHUP, true},
      {"SIGINT, over a file of the entry's name", SIGINT, true},
      {"SIGTERM, under a new name", SIGTERM, false},
  };
  const Bytes archive =
      ArchiveBuilder().Add("A.TXT", ToBytes("kept")).Add("REAL.B1", ZerosCompressedEntry(128 << 20)).Build();
  for (const char* way : {fixture::kUnnamedFiles, fixture::kNamedTemporaries})
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what + std::string(" ") + way);
      ToolFolder tool;
      if (c.existing) fixture::WriteFile(tool.File("REAL.B1"), ToBytes("old"));
      const RunResult run =
          tool.Convert(archive, fixture::WithSystemFaults(way), SignalAfterWriting(c.signal, 1 << 20));
      // Ended by the signal itself, as without the tool's handler.
      EXPECT_EQ(run.exitStatus, -1);
      EXPECT_EQ(run.signal, c.signal);
      if (c.existing) {
        EXPECT_EQ(FileOf(tool.File("REAL.B1")), ToBytes("old"));
        EXPECT_EQ(tool.OutputFiles(), (Lines{"A.TXT", "REAL.B1"}));
      } else {
        EXPECT_EQ(tool.OutputFiles(), Lines{"A.TXT"});
      }
    }
}

TEST(OutputReplacement, ABurstOfStopSignalsLeavesNoTemporary) {
  // A second signal that comes while the first is being taken must wait
  // until the temporary is gone, however many come. The moment is narrow:
  // the burst is sent many times over.
  const Bytes archive =
      ArchiveBuilder().Add("A.TXT", ToBytes("kept")).Add("REAL.B1", ZerosCompressedEntry(128 << 20)).Build();
  const int rounds = RUNNING_ON_VALGRIND ? 5 : 50;
  ToolFolder tool;
  int left = 0;
  for (int round = 0; round < rounds; ++round) {
    for (const int signal : {SIGTERM, SIGHUP}) {
      const RunResult run = tool.Convert(archive, fixture::WithSystemFaults(fixture::kNamedTemporaries),
                                         SignalAfterWriting(signal, 1 << 20, 20));
      EXPECT_EQ(run.signal, signal);
      if (tool.OutputFiles() != Lines{"A.TXT"}) ++left;
      for (const std::string& name : tool.OutputFiles()) fs::remove(tool.File(name));
    }
  }
  EXPECT_EQ(left, 0) << "of " << 2 * rounds << " bursts";
}

TEST(OutputReplacement, AStopSignalTheToolWasStartedToIgnoreStaysIgnored) {
  // Started with SIGHUP ignored (nohup), the tool goes on when it comes.
  for (const char* way : {fixture::kUnnamedFiles, fixture::kNamedTemporaries}) {
    SCOPED_TRACE(way);
    ToolFolder tool;
    const fixture::ChildSetup hangUp = SignalAfterWriting(SIGHUP, 1 << 20);
    const RunResult run = tool.Convert(
        ArchiveBuilder().Add("A.TXT", ToBytes("kept")).Add("REAL.B1", ZerosCompressedEntry(16 << 20)).Build(),
        fixture::WithSystemFaults(way), [&] { return signal(SIGHUP, SIG_IGN) != SIG_ERR && hangUp(); });
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.lines, (Lines{"dialog: ", kBeep, kFinished, "progress: 2/2"}));
    EXPECT_EQ(fs::file_size(tool.File("REAL.B1")), 16u << 20);
  }
}

TEST(OutputReplacement, TheRunningExecutableIsNeverAnOutput) {
  const struct {
    const char* what;
    const char* entry;
    bool hardLink;  // else the entry has the executable's own name
  } cases[] = {
      {"an entry of the executable's name", "conv", false},
      {"an entry of a second name of the executable", "SELF.BIN", true},
  };
  for (const char* way : {fixture::kUnnamedFiles, fixture::kNamedTemporaries})
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what + std::string(" ") + way);
      ToolFolder source;
      const std::string named = source.Scratch() + "/conv";
      fs::copy_file(ToolFolder::ScriptedExecutable(), named);
      ToolFolder tool(named);
      ASSERT_EQ(tool.Executable(), tool.File("conv"));
      if (c.hardLink) fs::create_hard_link(tool.Executable(), tool.File(c.entry));
      const Bytes before = FileOf(tool.Executable());
      const RunResult run = tool.Convert(ArchiveBuilder()
                                             .Add("A.TXT", ToBytes("kept"))
                                             .Add(c.entry, ToBytes("twenty-two bytes long."))
                                             .Add("C.TXT", ToBytes("never"))
                                             .Build(),
                                         fixture::WithSystemFaults(way));
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(run.lines, (Lines{"dialog: ", kOpenError + c.entry}));
      // Compared whole, as a difference of megabytes would not read.
      EXPECT_TRUE(FileOf(tool.Executable()) == before) << "the executable was changed";
      EXPECT_TRUE(FileOf(tool.File(c.entry)) == before) << c.entry << " is no longer the executable";
      EXPECT_EQ(tool.OutputFiles().size(), c.hardLink ? 2u : 1u) << "a temporary is left";
    }
}

TEST(OutputReplacement, AFileTheUserMayNotWriteIsNotReplaced) {
  for (const char* way : {fixture::kUnnamedFiles, fixture::kNamedTemporaries}) {
    SCOPED_TRACE(way);
    // The user is an ordinary one: as root, the test runs the tool as nobody
    // and leaves root's file, which root may write, to nobody.
    ToolFolder tool;
    const bool root = geteuid() == 0;
    fixture::ChildSetup asUser;
    if (root) {
      asUser = [] { return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0; };
      for (const std::string& folder : {fs::path(tool.Path()).parent_path().string(), tool.Scratch()}) {
        fs::permissions(folder, fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
      }
      fs::permissions(tool.Path(), fs::perms::all);
    }
    fixture::WriteFile(tool.File("one.txt"), ToBytes("the user's own"));
    fs::permissions(tool.File("one.txt"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const Bytes archive = ArchiveBuilder()
                              .Add("A.TXT", ToBytes("written by the user"))
                              .Add("one.txt", ToBytes("new"))
                              .Add("C.TXT", ToBytes("never"))
                              .Build();
    fixture::WriteFile(tool.Scratch() + "/game.dat", archive);
    fs::permissions(tool.Scratch() + "/game.dat", fs::perms::others_read, fs::perm_options::add);
    // Under valgrind (make memcheck), the tool's valgrind, now nobody's, could
    // not replace the debugger's pipes that root's made for the same process.
    std::map<std::string, std::string> environment = fixture::WithSystemFaults(way);
    environment.insert({{"SCRIPT_OPEN_FILE", tool.Scratch() + "/game.dat"}, {"VALGRIND_OPTS", "--vgdb=no"}});
    const RunResult run = tool.Run(environment, asUser);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.lines, (Lines{"dialog: ", kOpenError + "one.txt"}));
    EXPECT_EQ(FileOf(tool.File("one.txt")), ToBytes("the user's own"));
    EXPECT_EQ(FileOf(tool.File("A.TXT")), ToBytes("written by the user"));
    EXPECT_EQ(tool.OutputFiles(), (Lines{"A.TXT", "one.txt"}));
  }
}

TEST(OutputReplacement, ATraceToAClosedPipeDoesNotEndTheTool) {
  ToolFolder tool;
  // Standard output becomes a pipe whose reader is gone before the tool
  // starts: every trace line meets a closed pipe.
  const fixture::ChildSetup closedPipe = [] {
    int fds[2];
    if (pipe(fds) != 0 || dup2(fds[1], STDOUT_FILENO) < 0) return false;
    close(fds[0]);
    close(fds[1]);
    return true;
  };
  const RunResult run = tool.Convert(ArchiveBuilder().Add("A.TXT", ToBytes("a")).Add("B.TXT", ToBytes("b")).Build(),
                                     {{"PORTEMINA_TRACE", "1"}}, closedPipe);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(tool.OutputFiles(), (Lines{"A.TXT", "B.TXT"}));
}

}  // namespace
