// What an output's name holds under Wine when the tool's folder is hostile:
// a file the user made read-only, a Unix symbolic link of an entry's name
// that points outside the folder, and a file system too small for the new
// output. run-tests makes the last two, which a Windows program cannot, and
// names their folders in PORTEMINA_LINK_FOLDER and PORTEMINA_SMALL_FOLDER.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/system/win32/win32_text.h"
#include "tests/support/archive_builder.h"
#include "tests/windows/tool_window.h"

namespace {

namespace fs = std::filesystem;
using driver::ConvertIn;
using driver::FilesIn;
using driver::Read;
using driver::TempFolder;
using driver::ToolWindow;
using driver::Write;
using fixture::ArchiveBuilder;
using fixture::Bytes;
using fixture::ToBytes;
using vcl::win32::Narrow;
using vcl::win32::Widen;

TEST(HostileFolder, AReadOnlyFileIsNotReplaced) {
  TempFolder folder("tool");
  Write(folder.Path() / L"one.txt", ToBytes("the user's own"));
  ASSERT_TRUE(SetFileAttributesW((folder.Path() / L"one.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  int status = 0;
  const std::string message = ConvertIn(folder.Path(),
                                        ArchiveBuilder()
                                            .Add("A.TXT", ToBytes("written"))
                                            .Add("one.txt", ToBytes("new"))
                                            .Add("C.TXT", ToBytes("never"))
                                            .Build(),
                                        status);
  EXPECT_EQ(message, "ファイルオープンエラー！\none.txt");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(Read(folder.Path() / L"one.txt"), ToBytes("the user's own"));
  EXPECT_EQ(FilesIn(folder.Path()), (std::vector<std::string>{"A.TXT", "one.txt"}));
  SetFileAttributesW((folder.Path() / L"one.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(HostileFolder, ALinkOfAnEntrysNameLeavesWhatItPointsTo) {
  const char* linkFolder = std::getenv("PORTEMINA_LINK_FOLDER");
  if (linkFolder == nullptr) GTEST_SKIP() << "run-tests makes the link; PORTEMINA_LINK_FOLDER is not set";
  // tool\last.bin is a Unix link to outside\keep.txt, which Wine does not
  // report as a reparse point.
  const fs::path root = Widen(linkFolder);
  int status = 0;
  const std::string message =
      ConvertIn(root / L"tool",
                ArchiveBuilder().Add("A.TXT", ToBytes("a")).Add("last.bin", ToBytes("the entry")).Build(), status);
  EXPECT_EQ(message, driver::kFinished);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Read(root / L"outside" / L"keep.txt"), ToBytes("not the tool's"));
  EXPECT_EQ(Read(root / L"tool" / L"last.bin"), ToBytes("the entry"));
  EXPECT_EQ(FilesIn(root / L"tool"), (std::vector<std::string>{"A.TXT", "last.bin"}));
}

TEST(HostileFolder, AFullDiskKeepsWhatWasThere) {
  const char* smallFolder = std::getenv("PORTEMINA_SMALL_FOLDER");
  if (smallFolder == nullptr) {
    GTEST_SKIP() << "run-tests mounts the small file system where the system allows; PORTEMINA_SMALL_FOLDER is not set";
  }
  // The file system has room for the tool, the old file and 1 MiB more.
  const fs::path folder = Widen(smallFolder);
  const Bytes old(300 * 1024, 'o');
  Write(folder / L"big.raw", old);
  int status = 0;
  const std::string message = ConvertIn(
      folder, ArchiveBuilder().Add("A.TXT", ToBytes("a")).Add("big.raw", Bytes(2 << 20, 'n')).Build(), status);
  EXPECT_EQ(message, "ファイル書き込みエラー！\nbig.raw");
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(Read(folder / L"big.raw") == old) << "big.raw is not the old file";
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"A.TXT", "big.raw"}));
}

}  // namespace
