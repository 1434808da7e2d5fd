// The output step at its edges under Wine: the tool ended from outside at
// any moment, a name Windows refuses, a complete output that cannot take
// its name, the running executable under a second name, files planted
// under the tool's temporary names, and the folder held while it is
// written.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/win32/win32_text.h"
#include "tests/support/archive_builder.h"
#include "tests/windows/tool_window.h"

namespace {

namespace fs = std::filesystem;
using driver::ConvertIn;
using driver::FilesIn;
using driver::kFinished;
using driver::Read;
using driver::TempFolder;
using driver::ToolWindow;
using driver::Write;
using fixture::ArchiveBuilder;
using fixture::Bytes;
using fixture::ToBytes;
using vcl::win32::Widen;

const char kOpenError[] = "ファイルオープンエラー！\n";

bool IsTemporary(const std::string& name) { return name.rfind(".portemina-conv-", 0) == 0; }

std::string EntryName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "E%04d.BIN", i);
  return name;
}

// The bytes of entry `i` in the first archive or the second.
Bytes Contents(int i, bool second) {
  return ToBytes((second ? "second conversion's " : "first's ") + std::to_string(i) + std::string(i % 50, '.'));
}

Bytes ArchiveOf(int entries, bool second) {
  ArchiveBuilder builder;
  for (int i = 0; i < entries; ++i) builder.Add(EntryName(i), Contents(i, second));
  return builder.Build();
}

// The tool ended by TerminateProcess while it converts an archive over the
// outputs of an earlier one, at moments spread over the whole conversion:
// each time, no temporary remains and every name holds one conversion's
// output whole.
TEST(OutputEdges, AnEndedProcessLeavesNoTemporary) {
  constexpr int kEntries = 600;
  constexpr int kRounds = 10;
  TempFolder folder("tool");
  TempFolder archives("archives");
  Write(archives.Path() / L"second.dat", ArchiveOf(kEntries, true));
  int status = 0;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(ConvertIn(folder.Path(), ArchiveOf(kEntries, false), status), kFinished);
  // Over existing outputs a conversion takes longer than into an empty
  // folder; the moments reach past its end.
  const auto span = (std::chrono::steady_clock::now() - start) * 3 / 2;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    {
      ToolWindow tool(folder.Path());
      ToolWindow::Click(tool.StartButton());
      ToolWindow::ChooseFile(tool.WaitForOpenDialog(), (archives.Path() / L"second.dat").wstring());
      std::this_thread::sleep_for(span * round / kRounds);
      // The tool is ended as it goes out of scope.
    }
    const std::vector<std::string> files = FilesIn(folder.Path());
    for (const std::string& name : files) ASSERT_FALSE(IsTemporary(name)) << name << " was left";
    ASSERT_EQ(files.size(), static_cast<std::size_t>(kEntries));
    for (int i = 0; i < kEntries; ++i) {
      const Bytes found = Read(folder.Path() / EntryName(i));
      ASSERT_TRUE(found == Contents(i, false) || found == Contents(i, true)) << EntryName(i) << " is neither output";
    }
  }
}

// A name Windows will not take is found before anything of the entry is
// written: the error of a file that cannot be made, never the write error
// after a whole entry, and nothing left of it.
TEST(OutputEdges, ANameWindowsRefusesIsAnOpenError) {
  const std::string names[] = {"a?b",
                               "a*b",
                               "a<b",
                               "a>b",
                               "a|b",
                               "a\"b",
                               "a\x01"
                               "b",
                               "a\x1f"
                               "b",
                               "dot.",
                               "space "};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    TempFolder folder("tool");
    int status = 0;
    const std::string message = ConvertIn(folder.Path(),
                                          ArchiveBuilder()
                                              .Add("FIRST.BIN", ToBytes("first"))
                                              .Add(name, Bytes(1 << 20, 'x'))
                                              .Add("LAST.BIN", ToBytes("never"))
                                              .Build(),
                                          status);
    EXPECT_EQ(message, kOpenError + name);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"FIRST.BIN"});
  }
}

// A complete output whose name cannot be given it, as what is there may
// not be replaced: the open error, what was there stays, and the
// temporary goes.
TEST(OutputEdges, AnOutputThatCannotTakeItsNameLeavesNoTemporary) {
  const struct {
    const char* what;
    bool folderInTheWay;
  } cases[] = {{"the file at the name is held open without delete sharing", false}, {"a folder is at the name", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder("tool");
    const fs::path held = folder.Path() / L"HELD.BIN";
    HANDLE file = INVALID_HANDLE_VALUE;
    if (c.folderInTheWay) {
      fs::create_directory(held);
    } else {
      Write(held, ToBytes("what was there"));
      file = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(file, INVALID_HANDLE_VALUE);
    }
    int status = 0;
    const std::string message = ConvertIn(folder.Path(),
                                          ArchiveBuilder()
                                              .Add("FIRST.BIN", ToBytes("first"))
                                              .Add("HELD.BIN", Bytes(1 << 20, 'n'))
                                              .Add("LAST.BIN", ToBytes("never"))
                                              .Build(),
                                          status);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    EXPECT_EQ(message, std::string(kOpenError) + "HELD.BIN");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(FilesIn(folder.Path()), (std::vector<std::string>{"FIRST.BIN", "HELD.BIN"}));
    if (!c.folderInTheWay) {
      EXPECT_EQ(Read(held), ToBytes("what was there"));
    }
  }
}

// An entry named like a second name of the running executable (a hard
// link, in another case) is the open error, and the executable stays.
TEST(OutputEdges, TheRunningExecutableUnderAnotherNameIsAnOpenError) {
  TempFolder folder("tool");
  const fs::path original = driver::ToolExecutable();
  const fs::path tool = folder.Path() / original.filename();
  fs::copy_file(original, tool);
  ASSERT_TRUE(CreateHardLinkW((folder.Path() / L"conv.exe").c_str(), tool.c_str(), nullptr));
  // The copy in the folder is the one started.
  _wputenv_s(L"PORTEMINA_TOOL", tool.c_str());
  int status = 0;
  const std::string message = ConvertIn(
      folder.Path(),
      ArchiveBuilder().Add("FIRST.BIN", ToBytes("first")).Add("CONV.EXE", ToBytes("not a program")).Build(), status);
  _wputenv_s(L"PORTEMINA_TOOL", original.c_str());
  EXPECT_EQ(message, std::string(kOpenError) + "CONV.EXE");
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(Read(folder.Path() / L"conv.exe") == Read(original)) << "the executable was replaced";
}

// Files under names of the form the tool's temporaries take, as a stale run
// or someone else left them, are left as they are. (The tool's own names
// are 64 random bits, which the 100 planted here do not meet.)
TEST(OutputEdges, FilesUnderTemporaryNamesAreSteppedOver) {
  TempFolder folder("tool");
  std::vector<std::string> planted;
  for (int i = 0; i < 100; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, ".portemina-conv-%016x.tmp", i);
    planted.push_back(name);
    Write(folder.Path() / name, ToBytes("planted"));
  }
  int status = 0;
  ASSERT_EQ(ConvertIn(folder.Path(), ArchiveOf(20, false), status), kFinished);
  EXPECT_EQ(status, 0);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Read(folder.Path() / EntryName(i)), Contents(i, false));
  for (const std::string& name : planted) EXPECT_EQ(Read(folder.Path() / name), ToBytes("planted")) << name;
  EXPECT_EQ(FilesIn(folder.Path()).size(), planted.size() + 20);
}

// While a conversion writes into the tool's folder, the folder cannot be
// renamed away (nor replaced by another of its name); once it is over, it
// can.
TEST(OutputEdges, TheFolderIsHeldWhileItIsWritten) {
  TempFolder parent("parent");
  const fs::path folder = parent.Path() / L"tool";
  const fs::path moved = parent.Path() / L"moved";
  fs::create_directory(folder);
  TempFolder archives("archives");
  ArchiveBuilder builder;
  for (int i = 0; i < 400; ++i) builder.Add(EntryName(i), Bytes(64 * 1024, static_cast<std::uint8_t>(i)));
  Write(archives.Path() / L"many.dat", builder.Build());
  {
    ToolWindow tool(folder);
    ToolWindow::Click(tool.StartButton());
    ToolWindow::ChooseFile(tool.WaitForOpenDialog(), (archives.Path() / L"many.dat").wstring());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(folder / EntryName(0)) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(MoveFileExW(folder.c_str(), moved.c_str(), 0)) << "the folder was renamed during the conversion";
    EXPECT_FALSE(fs::exists(folder / EntryName(399))) << "the conversion was over before the folder was tried";
    HWND box = tool.WaitForMessageBox();
    EXPECT_EQ(ToolWindow::MessageText(box), kFinished);
    ToolWindow::PressOk(box);
    EXPECT_EQ(tool.Close(), 0);
  }
  EXPECT_EQ(FilesIn(folder).size(), 400u);
  EXPECT_TRUE(MoveFileExW(folder.c_str(), moved.c_str(), 0)) << "the folder stayed held after the conversion";
}

// On a file system without hard links (exFAT, which run-tests mounts
// through FUSE and names in PORTEMINA_EXFAT_FOLDER), outputs are renamed
// from their temporaries instead: new names and existing ones take the
// outputs whole, and no temporary remains.
TEST(OutputEdges, OutputsWithoutHardLinksAreRenamedFromTheirTemporaries) {
  const char* exfat = std::getenv("PORTEMINA_EXFAT_FOLDER");
  if (exfat == nullptr) {
    GTEST_SKIP() << "run-tests mounts exFAT where the system allows; PORTEMINA_EXFAT_FOLDER is not set";
  }
  const fs::path folder = fs::path(Widen(exfat)) / L"tool";
  fs::create_directory(folder);
  Write(folder / EntryName(3), ToBytes("there before"));
  for (bool second : {false, true}) {
    SCOPED_TRACE(second ? "over the first conversion's outputs" : "into a folder of one file");
    int status = 0;
    ASSERT_EQ(ConvertIn(folder, ArchiveOf(30, second), status), kFinished);
    EXPECT_EQ(status, 0);
    const std::vector<std::string> files = FilesIn(folder);
    EXPECT_EQ(files.size(), 30u);
    for (const std::string& name : files) EXPECT_FALSE(IsTemporary(name)) << name << " was left";
    for (int i = 0; i < 30; ++i) EXPECT_EQ(Read(folder / EntryName(i)), Contents(i, second)) << EntryName(i);
  }
}

}  // namespace
