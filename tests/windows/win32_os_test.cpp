// The platform layer's Windows side: paths of the running executable, the
// registry, and file streams on UTF-16 names with 64-bit sizes.

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "platform/system/file_stream.h"
#include "platform/system/output_file.h"
#include "platform/system/os.h"
#include "platform/system/paths.h"
#include "platform/window/registry.h"
#include "platform/window/application.h"
#include "platform/system/win32/win32_text.h"

#include <windows.h>

namespace {

namespace fs = std::filesystem;
using vcl::win32::Narrow;
using vcl::win32::Widen;

TEST(Win32System, ExecutableFolderIsAWindowsPrefix) {
  const std::string exe = vcl::ParamStr(0);
  ASSERT_GE(exe.size(), 3u);
  // The drive check below reads characters 1 and 2, so a shorter path ends the test here instead
  // of making substr throw or compare too little.
  EXPECT_EQ(exe.substr(1, 2), ":\\") << exe;
  const std::string prefix = vcl::FolderPrefixOf(exe);
  EXPECT_EQ(exe.compare(0, prefix.size(), prefix), 0);
  // No backslash may follow the prefix, so it reaches through the last one: for "C:\t\a.exe" it is
  // "C:\t\". The next check relies on that, adding the file name with no separator.
  EXPECT_EQ(exe.find('\\', prefix.size()), std::string::npos);
  EXPECT_TRUE(fs::exists(fs::path(Widen(prefix + "portemina_unit_tests.exe"))));
}

// Windows reserves device names in either case and with an extension, hence "lpt1.txt";
// "CONFIG.DAT" merely begins with one and must pass.
TEST(Win32System, ReservedDeviceNamesAreRefusedByDefault) {
  EXPECT_FALSE(vcl::IsSafeFileName("CON"));
  EXPECT_FALSE(vcl::IsSafeFileName("lpt1.txt"));
  EXPECT_TRUE(vcl::IsSafeFileName("CONFIG.DAT"));
}

// A scratch key under HKEY_CURRENT_USER, removed with the test.
class Win32Registry : public ::testing::Test {
 protected:
  // Has no backslash at either end, as the Win32 calls take it; the tests add both for
  // OpenKeyReadOnly.
  const std::string path_ = "Software\\portemina-tests\\" + std::to_string(GetCurrentProcessId());

  void SetUp() override {
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Widen(path_).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                              nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    // Closed before the delete, since a deleted key lingers until its last handle is closed.
    RegCloseKey(key_);
    RegDeleteTreeW(HKEY_CURRENT_USER, Widen("Software\\portemina-tests").c_str());
  }
  // `size` is in bytes and the data is stored as given, so a test can also store text without its
  // terminator. A failed ASSERT leaves this helper only; the test goes on.
  void Set(const char* name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(RegSetValueExW(key_, Widen(name).c_str(), 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  }
  void SetText(const char* name, DWORD type, const std::string& text) {
    const std::wstring wide = Widen(text);
    // The + 1 stores the terminating null too: "AB" takes (2 + 1) * 2 = 6 bytes.
    Set(name, type, wide.c_str(), static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
  }

  HKEY key_ = nullptr;
};

TEST_F(Win32Registry, ReadsStringsAndNothingElse) {
  SetText("Folder", REG_SZ, "C:\\ゲーム\\ポルテミナ");
  SetText("Expandable", REG_EXPAND_SZ, "%ProgramFiles%\\Game");
  const DWORD number = 42;
  Set("Number", REG_DWORD, &number, sizeof number);
  // Four bytes with no null after them; the registry keeps them so, and the reader has to find the
  // end from the size.
  const wchar_t unterminated[] = {L'A', L'B'};
  Set("Unterminated", REG_SZ, unterminated, sizeof unterminated);

  vcl::TRegistry registry;
  ASSERT_TRUE(registry.OpenKeyReadOnly("\\" + path_ + "\\"));
  // Lower case here, "Folder" when stored: value names match without regard to case.
  EXPECT_TRUE(registry.ValueExists("folder"));
  EXPECT_EQ(registry.ReadString("Folder"), "C:\\ゲーム\\ポルテミナ");
  EXPECT_EQ(registry.ReadString("Expandable"), "%ProgramFiles%\\Game");
  EXPECT_EQ(registry.ReadString("Unterminated"), "AB");
  // The value is there, but as a DWORD: ValueExists answers for strings only.
  EXPECT_FALSE(registry.ValueExists("Number"));
  EXPECT_FALSE(registry.ValueExists("Missing"));
}

TEST_F(Win32Registry, AMissingKeyIsNotOpenedNorCreated) {
  vcl::TRegistry registry;
  EXPECT_FALSE(registry.OpenKeyReadOnly("\\" + path_ + "\\Absent\\"));
  HKEY probe = nullptr;
  // Asks Windows directly, after the failed open, whether that open created the key.
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, Widen(path_ + "\\Absent").c_str(), 0, KEY_READ, &probe), ERROR_SUCCESS);
}

// A fresh folder in the system's temporary folder, removed with the test.
class Win32FileStream : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("portemina-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(folder_);
  }
  // Throws if something inside cannot be removed, such as a file still open; the streams, local to
  // each test, are closed by then.
  void TearDown() override { fs::remove_all(folder_); }
  std::string Utf8Path(const std::string& name) const { return Narrow(folder_.wstring()) + "\\" + name; }

  fs::path folder_;
};

TEST_F(Win32FileStream, JapaneseNamesReachTheFileSystem) {
  const std::string path = Utf8Path("表示.txt");
  // The same name spelled as UTF-16 units, so the check does not depend on Widen or on the source
  // file's encoding.
  const fs::path wide = folder_ / L"\u8868\u793A.txt";
  vcl::OutputFolderHandle folder(Utf8Path(""));
  {
    vcl::OutputFile output;
    ASSERT_EQ(output.Create(folder, "表示.txt"), vcl::OutputStatus::Done);
    const std::uint8_t bytes[] = {'a', 'b', 'c'};
    EXPECT_EQ(output.Write(bytes, sizeof bytes), vcl::OutputStatus::Done);
    EXPECT_EQ(output.Close(), vcl::OutputStatus::Done);
  }
  EXPECT_TRUE(fs::exists(wide));
  vcl::FileStream file = vcl::OpenFileStream(path, "rb");
  ASSERT_TRUE(file);
  EXPECT_EQ(vcl::StreamLength(file.get()), 3u);
  file.reset();
  // An output that is not closed goes, as an incomplete one does, and the
  // file of its name stays as it was; nor is anything of the tool's left.
  {
    vcl::OutputFile output;
    ASSERT_EQ(output.Create(folder, "表示.txt"), vcl::OutputStatus::Done);
    const std::uint8_t bytes[] = {'n', 'e', 'w', '!'};
    EXPECT_EQ(output.Write(bytes, sizeof bytes), vcl::OutputStatus::Done);
  }
  EXPECT_EQ(fs::file_size(wide), 3u);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(Win32FileStream, LengthsAndOffsetsBeyondFourGigabytes) {
  const std::string path = Utf8Path("large.bin");
  // 5,368,709,127 bytes; cut to 32 bits it would read as 1 GiB + 7. The shift is done in 64 bits
  // because 5 << 30 overflows an int.
  const std::uint64_t size = (std::uint64_t{5} << 30) + 7;
  {
    vcl::FileStream file = vcl::OpenFileStream(path, "wb");
    ASSERT_TRUE(file);
    // Grown by a seek past the end; on a Linux file system under Wine the
    // gap takes no room on disk.
    ASSERT_TRUE(vcl::SeekStream(file.get(), size - 1));
    // One byte at offset size - 1 makes the length exactly `size`; leaving the block closes the
    // file before it is read.
    ASSERT_EQ(std::fputc('Z', file.get()), 'Z');
  }
  vcl::FileStream file = vcl::OpenFileStream(path, "rb");
  ASSERT_TRUE(file);
  EXPECT_EQ(vcl::StreamLength(file.get()), size);
  ASSERT_TRUE(vcl::SeekStream(file.get(), size - 1));
  EXPECT_EQ(std::fgetc(file.get()), 'Z');
  EXPECT_EQ(vcl::StreamLength(file.get()), size) << "the length moved the position";
  // The last byte was just read, so the position must still be at the end; had StreamLength left
  // it at the start, a byte of the gap would come back.
  EXPECT_EQ(std::fgetc(file.get()), EOF);
}

}  // namespace
