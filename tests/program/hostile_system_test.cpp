// What the folder and the system around the tool can do to it, each built
// on the real executable: links and FIFOs of entries' names, a FIFO picked
// as the archive, the archive inside the tool's folder, a file-size limit,
// a name converter that cannot be loaded, no /proc, and entries declaring
// gigabytes of zeros. Nothing may be written outside the tool's folder,
// nothing but a regular file inside it, and nothing may hang.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <valgrind/valgrind.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "app/Unit1.h"
#include "tests/support/archive_builder.h"
#include "tests/support/conversion_sandbox.h"
#include "tests/support/expected_wave.h"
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
using Lines = std::vector<std::string>;

#define SKIP_WITHOUT_PRIVATE_MOUNTS()                                                             \
  if (const std::string refused = fixture::PrivateMountsRefused(); !refused.empty()) {            \
    GTEST_SKIP() << "this system does not let a test make mounts of its own (" << refused << ")"; \
  }

bool IsRegularFile(const std::string& path) { return fs::is_regular_file(fs::symlink_status(path)); }

// The names in code page 932 of 表示一, 表示二 and 音声三.
const char kFirstName[] = "\x95\x5C\x8E\xA6\x88\xEA";
const char kSecondName[] = "\x95\x5C\x8E\xA6\x93\xF1";
const char kThirdName[] = "\x89\xB9\x90\xBA\x8E\x4F";

TEST(HostileSystem, JapaneseNamesWithoutTheSystemsConverterEndTheConversion) {
  SKIP_WITHOUT_PRIVATE_MOUNTS();
  // glibc's converters are modules in gconv folders; with them hidden,
  // code page 932 cannot be opened at all.
  std::vector<std::string> gconv;
  for (const char* parent : {"/usr/lib", "/usr/lib64", "/usr/lib32"}) {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(parent, ignored)) {
      if (fs::is_directory(entry.path() / "gconv")) gconv.push_back((entry.path() / "gconv").string());
    }
    if (fs::is_directory(fs::path(parent) / "gconv")) gconv.push_back(parent + std::string("/gconv"));
  }
  if (gconv.empty()) GTEST_SKIP() << "no gconv folder to hide on this system";

  ToolFolder tool;
  const Bytes archive = ArchiveBuilder()
                            .Add("A.TXT", ToBytes("ascii needs no converter"))
                            .Add(kFirstName, ToBytes("one"))
                            .Add(kSecondName, ToBytes("two"))
                            .Add(kThirdName, ToBytes("three"))
                            .Build();
  const RunResult run = tool.Convert(archive, {}, fixture::HideFolders(gconv));
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.lines, (Lines{"dialog: ", "message: ファイル名を変換できません！\\n" + tool.Scratch() + "/archive.dat",
                              kBeep, kFinished, "progress: 1/4"}));
  EXPECT_EQ(tool.OutputFiles(), Lines{"A.TXT"});

  // With the converter there, each name is its own file.
  ToolFolder withConverter;
  withConverter.Convert(archive);
  EXPECT_EQ(withConverter.OutputFiles(), (Lines{"A.TXT", "表示一", "表示二", "音声三"}));
}

TEST(HostileSystem, WithoutProcNothingIsWrittenAnywhere) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime reads /proc when the tool starts";
#else
  if (RUNNING_ON_VALGRIND) GTEST_SKIP() << "valgrind reads /proc when it starts the tool";
  SKIP_WITHOUT_PRIVATE_MOUNTS();
  // The executable's path comes from /proc/self/exe; without it the tool
  // must not take "/" or the current folder for its own.
  ToolFolder tool;
  // An entry name holds at most 12 bytes.
  const std::string name = "PMT" + std::to_string(getpid() % 100000) + ".TXT";
  const RunResult run =
      tool.Convert(ArchiveBuilder().Add(name, ToBytes("x")).Build(), {}, fixture::HideFolders({"/proc"}));
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.lines, (Lines{"message: 出力先のフォルダが分かりません！", "progress: 0/100"}));
  EXPECT_TRUE(tool.OutputFiles().empty());
  EXPECT_FALSE(fs::exists(fs::symlink_status("/" + name)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(tool.Scratch() + "/" + name)));
  std::error_code ignored;
  fs::remove("/" + name, ignored);
#endif
}

// A drop reaches the conversion without the dialog; without an output
// folder it converts nothing either, and writes nothing where it runs.
TEST(HostileSystem, ADropWithoutAnOutputFolderWritesNothing) {
  sandbox::ConversionSandbox box;
  fixture::WriteFile(box.ArchivePath(), ArchiveBuilder().Add("A.TXT", ToBytes("x")).Build());
  const sandbox::Outcome outcome = box.Run([&](TForm1& form) {
    form.BaseDir.clear();
    form.DropFiles({box.ArchivePath()});
  });
  EXPECT_EQ(outcome.messages, (std::vector<std::string>{"出力先のフォルダが分かりません！"}));
  EXPECT_TRUE(outcome.files.empty());
  EXPECT_TRUE(outcome.strays.empty());
}

TEST(HostileSystem, LinksOfAnEntrysNameAreReplacedNotFollowed) {
  const struct {
    const char* what;
    bool targetExists;
  } cases[] = {
      {"a link to a file outside the folder", true},
      {"a link to where no file is yet", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ToolFolder tool;
    const std::string target = tool.Scratch() + "/outside.txt";
    if (c.targetExists) fixture::WriteFile(target, ToBytes("not the tool's"));
    fs::create_symlink(target, tool.File("B.TXT"));
    const RunResult run = tool.Convert(ArchiveBuilder().Add("B.TXT", ToBytes("entry")).Build());
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.lines, (Lines{"dialog: ", kBeep, kFinished, "progress: 1/1"}));
    EXPECT_TRUE(IsRegularFile(tool.File("B.TXT")));
    EXPECT_EQ(FileOf(tool.File("B.TXT")), ToBytes("entry"));
    if (c.targetExists) {
      EXPECT_EQ(FileOf(target), ToBytes("not the tool's"));
    } else {
      EXPECT_FALSE(fs::exists(target));
    }
  }
}

TEST(HostileSystem, AnArchiveThatIsNoRegularFileIsNeverRead) {
  ToolFolder tool;
  const std::string fifo = tool.Scratch() + "/fifo.dat";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = tool.Scratch() + "/folder.dat";
  fs::create_directory(folder);
  // A FIFO without a writer would block an open for reading for ever.
  sandbox::ConversionSandbox box;
  for (const std::string& path : {fifo, folder, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    // Picked in the open dialog, it is no choice: nothing is converted.
    const RunResult run = tool.Run({{"SCRIPT_OPEN_FILE", path}});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.lines, (Lines{"dialog: ", "progress: 0/100"}));
    EXPECT_TRUE(tool.OutputFiles().empty());
    // Reaching the conversion another way (a drop), it is not opened.
    const sandbox::Outcome outcome = box.Run([&](TForm1& form) { form.ConvertArchive(path); });
    EXPECT_EQ(outcome.messages, (std::vector<std::string>{"ファイルオープンエラー！\n" + path}));
    EXPECT_TRUE(outcome.files.empty());
  }
}

// A socket file at `path`, left there when the socket is closed.
void MakeSocketFile(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(fd);
}

TEST(HostileSystem, AnOutputOfAnEntrysNameThatIsNoFileIsNeverOpened) {
  enum Kind { Fifo, Socket, Device };
  const struct {
    const char* what;
    Kind kind;
  } cases[] = {
      {"a FIFO, which would block the open for ever", Fifo},
      {"a socket", Socket},
      {"a device that takes any write", Device},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ToolFolder tool;
    const std::string path = tool.File("B.TXT");
    if (c.kind == Fifo) {
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    }
    if (c.kind == Socket) MakeSocketFile(path);
    // The null device's own numbers; a system may refuse to make a node.
    if (c.kind == Device && mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
      std::printf("skipped: no device node can be made here\n");
      continue;
    }
    const fs::file_type before = fs::symlink_status(path).type();
    const RunResult run = tool.Convert(ArchiveBuilder()
                                           .Add("A.TXT", ToBytes("kept"))
                                           .Add("B.TXT", ToBytes("x"))
                                           .Add("C.TXT", ToBytes("never"))
                                           .Build());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.lines, (Lines{"dialog: ", kOpenError + "B.TXT"}));
    EXPECT_EQ(tool.OutputFiles(), (Lines{"A.TXT", "B.TXT"}));
    EXPECT_EQ(fs::symlink_status(path).type(), before);
  }
}

TEST(HostileSystem, TheOpenArchiveIsNeverAnOutput) {
  const struct {
    const char* what;
    bool hardLink;  // else the archive itself lies in the tool's folder
  } cases[] = {
      {"the archive in the tool's folder, an entry of its name", false},
      {"a second name of the archive in the tool's folder", true},
  };
  for (const char* way : {fixture::kUnnamedFiles, fixture::kNamedTemporaries})
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what + std::string(" ") + way);
      ToolFolder tool;
      const Bytes archive = ArchiveBuilder()
                                .Add("A.TXT", ToBytes("kept"))
                                .Add("GAME.DAT", ToBytes("would overwrite the archive"))
                                .Add("C.TXT", ToBytes("never"))
                                .Build();
      std::string picked = tool.File("GAME.DAT");
      if (c.hardLink) {
        picked = tool.Scratch() + "/original.dat";
        fixture::WriteFile(picked, archive);
        fs::create_hard_link(picked, tool.File("GAME.DAT"));
      } else {
        fixture::WriteFile(picked, archive);
      }
      std::map<std::string, std::string> environment = fixture::WithSystemFaults(way);
      environment.emplace("SCRIPT_OPEN_FILE", picked);
      const RunResult run = tool.Run(environment);
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(run.lines, (Lines{"dialog: ", kOpenError + "GAME.DAT"}));
      EXPECT_EQ(FileOf(picked), archive);
      EXPECT_EQ(FileOf(tool.File("GAME.DAT")), archive);
      EXPECT_EQ(tool.OutputFiles(), (Lines{"A.TXT", "GAME.DAT"}));
    }
}

TEST(HostileSystem, AFileSizeLimitIsAWriteError) {
  const struct {
    const char* what;
    Bytes entry;
  } cases[] = {
      {"bytes written beyond the limit", Bytes(100000, 'x')},
      {"a zero tail beyond the limit", fixture::CompressedEntryWithStream({0x01, 'x'}, 2, 100000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ToolFolder tool;
    const RunResult run = tool.Convert(ArchiveBuilder().Add("A.TXT", ToBytes("kept")).Add("B.BIN", c.entry).Build(), {},
                                       fixture::LimitFileSize(64 * 1024));
    // Not ended by SIGXFSZ: the write-error step, the partial file removed.
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.lines, (Lines{"dialog: ", kWriteError + "B.BIN"}));
    EXPECT_EQ(tool.OutputFiles(), Lines{"A.TXT"});
  }
}

TEST(HostileSystem, DeclaredZerosCostNoDiskSpace) {
  SKIP_WITHOUT_PRIVATE_MOUNTS();
  // A folder on a tmpfs of 16 MiB: 4 GiB of zeros written would fill it.
  ToolFolder tool(ToolFolder::OwnTmpfs{16 << 20});
  const fixture::SoundFormat mono;
  const Bytes archive = ArchiveBuilder()
                            .Add("BOMB.BIN", fixture::CompressedEntryWithStream({0x03, 'a', 'b'}, 3, 0xFFFFFFFFu))
                            .Add("BOMB.WAV", fixture::SoundEntry(mono, {0xFF}, {}, 0x7FFFFFEDu))
                            .Build();
  const RunResult run = tool.Convert(archive);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.lines, (Lines{"dialog: ", kBeep, kFinished, "progress: 2/2"}));

  const struct {
    const char* name;
    std::uint64_t size;
    Bytes head;
  } outputs[] = {
      {"BOMB.BIN", 0xFFFFFFFFu, ToBytes("ab")},
      {"BOMB.WAV", 44 + 2 * std::uint64_t{0x7FFFFFEDu},
       fixture::Concat({fixture::ExpectedWaveHeader(mono, 0x7FFFFFEDu), {0xFF, 0x7F}})},
  };
  for (const auto& o : outputs) {
    SCOPED_TRACE(o.name);
    struct stat info;
    ASSERT_EQ(stat(tool.File(o.name).c_str(), &info), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(info.st_size), o.size);
    EXPECT_LT(static_cast<std::uint64_t>(info.st_blocks) * 512, std::uint64_t{1} << 20);
    // The bytes are as before: the entry's, then zeros to the end.
    std::FILE* file = std::fopen(tool.File(o.name).c_str(), "rb");
    ASSERT_NE(file, nullptr);
    Bytes head(o.head.size() + 16);
    ASSERT_EQ(std::fread(head.data(), 1, head.size(), file), head.size());
    EXPECT_EQ(head, fixture::Concat({o.head, Bytes(16, 0)}));
    Bytes tail(16, 0xAA);
    fseeko(file, static_cast<off_t>(o.size - tail.size()), SEEK_SET);
    ASSERT_EQ(std::fread(tail.data(), 1, tail.size(), file), tail.size());
    EXPECT_EQ(tail, Bytes(16, 0));
    std::fclose(file);
  }
}

}  // namespace
