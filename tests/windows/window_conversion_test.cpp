// The Windows executable as a user meets it: its window, the open dialog,
// the conversion into the tool's own folder, the stop button and the end
// messages, all through window messages to the running tool.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <thread>

#include "platform/system/win32/win32_text.h"
#include "tests/support/archive_builder.h"
#include "tests/support/every_kind_archive.h"
#include "tests/windows/tool_window.h"

namespace {

namespace fs = std::filesystem;
using driver::FilesIn;
using driver::kFinished;
using driver::Read;
using driver::TempFolder;
using driver::ToolWindow;
using driver::Write;
using fixture::ArchiveBuilder;
using fixture::Bytes;
using fixture::ToBytes;
using vcl::win32::Narrow;
using vcl::win32::Widen;

const char kPrompt[] = "変換ボタンを押してファイルを選択してください。";
const char kStopped[] = "変換中止しました。";

// Starts a conversion of `archive` (a name the dialog resolves) and returns
// the end message box once it shows.
HWND Convert(ToolWindow& tool, const std::wstring& archive) {
  ToolWindow::Click(tool.StartButton());
  ToolWindow::ChooseFile(tool.WaitForOpenDialog(), archive);
  return tool.WaitForMessageBox();
}

// Enough entries that a click made once the first is out lands well
// before the last.
constexpr int kEntries = 400;

// Starts converting an archive of kEntries entries, written into `folder`,
// and returns once the first entry is out.
void StartLongConversion(ToolWindow& tool, const fs::path& folder) {
  ArchiveBuilder builder;
  for (int i = 0; i < kEntries; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "E%03d.BIN", i);
    builder.Add(name, Bytes(64 * 1024, static_cast<std::uint8_t>(i)));
  }
  Write(folder / L"many.dat", builder.Build());
  ToolWindow::Click(tool.StartButton());
  ToolWindow::ChooseFile(tool.WaitForOpenDialog(), (folder / L"many.dat").wstring());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (tool.ProgressPosition() < 1 && std::chrono::steady_clock::now() < deadline) {
  }
}

TEST(WindowConversion, ConvertsEveryKindIntoTheToolsFolder) {
  TempFolder toolFolder("tool");
  TempFolder archiveFolder("archives");
  const std::vector<fixture::KindEntry> entries = fixture::EveryKindEntries();
  Write(archiveFolder.Path() / L"game.dat", fixture::EveryKindArchive().Build());

  ToolWindow tool(toolFolder.Path());
  EXPECT_EQ(ToolWindow::Text(tool.Main()), "「ポルテミナ」変換プログラム");
  EXPECT_EQ(ToolWindow::Text(tool.Label()), kPrompt);
  EXPECT_EQ(tool.ProgressMax(), 100);
  EXPECT_EQ(tool.ProgressPosition(), 0);
  // The layout's outer size at 120 pixels per inch, scaled to the screen's,
  // in the middle of the screen; no maximise box.
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  RECT bounds;
  GetWindowRect(tool.Main(), &bounds);
  EXPECT_EQ(bounds.right - bounds.left, MulDiv(463, dpi, 120));
  EXPECT_EQ(bounds.bottom - bounds.top, MulDiv(230, dpi, 120));
  EXPECT_EQ(bounds.left, (GetSystemMetrics(SM_CXSCREEN) - (bounds.right - bounds.left)) / 2);
  const LONG_PTR style = GetWindowLongPtrW(tool.Main(), GWL_STYLE);
  EXPECT_TRUE((style & WS_MINIMIZEBOX) && (style & WS_SYSMENU));
  EXPECT_FALSE(style & (WS_MAXIMIZEBOX | WS_THICKFRAME));
  // Both buttons start enabled; Tab goes from 変換 to 中止 and back.
  EXPECT_TRUE(IsWindowEnabled(tool.StartButton()) && IsWindowEnabled(tool.StopButton()));
  EXPECT_EQ(GetNextDlgTabItem(tool.Main(), nullptr, FALSE), tool.StartButton());
  EXPECT_EQ(GetNextDlgTabItem(tool.Main(), tool.StartButton(), FALSE), tool.StopButton());
  EXPECT_EQ(GetNextDlgTabItem(tool.Main(), tool.StopButton(), FALSE), tool.StartButton());
  driver::Screenshot("main-window");

  HWND box = Convert(tool, (archiveFolder.Path() / L"game.dat").wstring());
  EXPECT_EQ(ToolWindow::MessageText(box), kFinished);
  EXPECT_EQ(ToolWindow::Text(box), "portemina-conv") << "the application's title";
  EXPECT_EQ(tool.ProgressPosition(), static_cast<int>(entries.size()));
  EXPECT_EQ(tool.ProgressMax(), static_cast<int>(entries.size()));
  EXPECT_FALSE(IsWindowEnabled(tool.StartButton()));
  driver::Screenshot("end-message");
  ToolWindow::PressOk(box);

  std::vector<std::string> names;
  for (const fixture::KindEntry& e : entries) {
    names.push_back(e.fileName);
    EXPECT_EQ(Read(toolFolder.Path() / Widen(e.fileName)), e.file) << e.fileName;
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(FilesIn(toolFolder.Path()), names);
  EXPECT_EQ(FilesIn(archiveFolder.Path()), std::vector<std::string>{"game.dat"});

  // Back to idle: the start button works again, the stop button is off.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!IsWindowEnabled(tool.StartButton()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(IsWindowEnabled(tool.StartButton()));
  EXPECT_FALSE(IsWindowEnabled(tool.StopButton()));
  EXPECT_EQ(ToolWindow::Text(tool.Label()), kPrompt);
  EXPECT_EQ(tool.Close(), 0);
}

// A release as a user has it: unpacked into a folder with the guide and the
// licence, the tool started where it lies (PORTEMINA_UNPACKED set), the
// outputs next to it and the folder's own files untouched.
TEST(WindowConversion, ConvertsNextToTheUnpackedTool) {
  if (std::getenv("PORTEMINA_UNPACKED") == nullptr) GTEST_SKIP() << "for an unpacked release only";
  const fs::path folder = driver::ToolExecutable().parent_path();
  std::map<std::string, Bytes> before;
  for (const auto& entry : fs::directory_iterator(folder))
    before[Narrow(entry.path().filename().wstring())] = Read(entry.path());
  TempFolder archiveFolder("archives");
  Write(archiveFolder.Path() / L"game.dat", fixture::EveryKindArchive().Build());

  ToolWindow tool(folder);
  HWND box = Convert(tool, (archiveFolder.Path() / L"game.dat").wstring());
  EXPECT_EQ(ToolWindow::MessageText(box), kFinished);
  ToolWindow::PressOk(box);
  EXPECT_EQ(tool.Close(), 0);

  std::map<std::string, Bytes> after = before;
  for (const fixture::KindEntry& e : fixture::EveryKindEntries()) after[e.fileName] = e.file;
  std::map<std::string, Bytes> found;
  for (const auto& entry : fs::directory_iterator(folder))
    found[Narrow(entry.path().filename().wstring())] = Read(entry.path());
  EXPECT_EQ(found.size(), after.size());
  for (const auto& [name, bytes] : after) EXPECT_EQ(found[name], bytes) << name;
}

TEST(WindowConversion, StopButtonEndsBetweenEntries) {
  TempFolder toolFolder("tool");
  TempFolder archiveFolder("archives");
  ToolWindow tool(toolFolder.Path());
  StartLongConversion(tool, archiveFolder.Path());
  ToolWindow::Click(tool.StopButton());

  HWND box = tool.WaitForMessageBox();
  EXPECT_EQ(ToolWindow::MessageText(box), kStopped);
  const int done = tool.ProgressPosition();
  ToolWindow::PressOk(box);
  ASSERT_GE(done, 1);
  ASSERT_LT(done, kEntries);
  // Exactly the entries before the stop came out, each whole.
  const std::vector<std::string> files = FilesIn(toolFolder.Path());
  ASSERT_EQ(files.size(), static_cast<std::size_t>(done));
  for (int i = 0; i < done; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "E%03d.BIN", i);
    EXPECT_EQ(files[static_cast<std::size_t>(i)], name);
  }
  EXPECT_EQ(Read(toolFolder.Path() / files.back()), Bytes(64 * 1024, static_cast<std::uint8_t>(done - 1)));
  EXPECT_EQ(tool.Close(), 0);
}

// A stopped conversion leaves the window as it was: the next one in the
// same window converts every entry and ends as usual.
TEST(WindowConversion, AConversionAfterAStopConvertsEverything) {
  TempFolder toolFolder("tool");
  TempFolder archiveFolder("archives");
  ToolWindow tool(toolFolder.Path());
  StartLongConversion(tool, archiveFolder.Path());
  ToolWindow::Click(tool.StopButton());
  HWND box = tool.WaitForMessageBox();
  ASSERT_EQ(ToolWindow::MessageText(box), kStopped);
  ToolWindow::PressOk(box);

  box = Convert(tool, (archiveFolder.Path() / L"many.dat").wstring());
  EXPECT_EQ(ToolWindow::MessageText(box), kFinished);
  EXPECT_EQ(tool.ProgressPosition(), kEntries);
  ToolWindow::PressOk(box);
  EXPECT_EQ(FilesIn(toolFolder.Path()).size(), static_cast<std::size_t>(kEntries));
  EXPECT_EQ(tool.Close(), 0);
}

// Runs the system's reg.exe, as `wine reg` does from outside.
void Reg(const std::wstring& arguments) {
  std::wstring commandLine = L"reg.exe " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                             &startup, &process));
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  ASSERT_EQ(status, 0u) << "reg.exe " << Narrow(arguments);
}

TEST(WindowConversion, OpenDialogStartsInTheGamesInstallFolder) {
  TempFolder toolFolder("tool");
  TempFolder installFolder("ポルテミナ");
  Write(installFolder.Path() / L"only-here.dat",
        ArchiveBuilder().Add("FROMREG.TXT", ToBytes("from the install folder")).Build());
  const std::wstring key = L"HKCU\\Software\\HALVOS\\PORTEMI";
  Reg(L"add " + key + L" /v InstallFolder /t REG_SZ /d \"" + installFolder.Path().wstring() + L"\" /f");

  ToolWindow tool(toolFolder.Path());
  // A bare name is looked up in the folder the dialog shows.
  HWND box = Convert(tool, L"only-here.dat");
  EXPECT_EQ(ToolWindow::MessageText(box), kFinished);
  ToolWindow::PressOk(box);
  EXPECT_EQ(Read(toolFolder.Path() / L"FROMREG.TXT"), ToBytes("from the install folder"));
  EXPECT_EQ(tool.Close(), 0);
  Reg(L"delete HKCU\\Software\\HALVOS /f");
}

TEST(WindowConversion, AnOutputThatCannotBeCreatedEndsTheProcessWithStatusOne) {
  const struct {
    const char* what;
    const char* name;
    bool blockedByFolder;
  } cases[] = {
      {"a folder of the entry's name is in the way", "BLOCKED.BIN", true},
      {"a reserved device name", "aux.txt", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder toolFolder("tool");
    TempFolder archiveFolder("archives");
    if (c.blockedByFolder) fs::create_directory(toolFolder.Path() / c.name);
    Write(archiveFolder.Path() / L"bad.dat", ArchiveBuilder()
                                                 .Add("FIRST.BIN", ToBytes("first"))
                                                 .Add(c.name, ToBytes("never written"))
                                                 .Add("LAST.BIN", ToBytes("last"))
                                                 .Build());

    ToolWindow tool(toolFolder.Path());
    HWND box = Convert(tool, (archiveFolder.Path() / L"bad.dat").wstring());
    EXPECT_EQ(ToolWindow::MessageText(box), std::string("ファイルオープンエラー！\n") + c.name);
    ToolWindow::PressOk(box);
    EXPECT_EQ(tool.WaitForExit(), 1);
    EXPECT_EQ(Read(toolFolder.Path() / L"FIRST.BIN"), ToBytes("first"));
    EXPECT_FALSE(fs::exists(toolFolder.Path() / L"LAST.BIN"));
  }
}

// System DLLs' names in the tool's folder, as an archive could leave them
// there: the DLL planted under each leaves a marker when it is loaded, and
// run-tests tells Wine to prefer native DLLs of these names to its own, so
// it would load them if the tool's search for DLLs took its own folder.
TEST(WindowConversion, DllsInTheToolsFolderAreNeverLoaded) {
  const char* const names[] = {"version", "uxtheme", "dwmapi"};
  TempFolder toolFolder("tool");
  TempFolder archiveFolder("archives");
  wchar_t self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  const fs::path planted = fs::path(self).parent_path() / L"planted.dll";
  for (const char* name : names) fs::copy_file(planted, toolFolder.Path() / (std::string(name) + ".dll"));
  Write(archiveFolder.Path() / L"game.dat", ArchiveBuilder().Add("TEXT.TXT", ToBytes("converted")).Build());

  ToolWindow tool(toolFolder.Path());
  HWND box = Convert(tool, (archiveFolder.Path() / L"game.dat").wstring());
  EXPECT_EQ(ToolWindow::MessageText(box), kFinished);
  ToolWindow::PressOk(box);
  EXPECT_EQ(tool.Close(), 0);

  EXPECT_EQ(Read(toolFolder.Path() / L"TEXT.TXT"), ToBytes("converted"));
  for (const char* name : names) {
    EXPECT_FALSE(fs::exists(toolFolder.Path() / (std::string(name) + ".dll.loaded"))) << name << ".dll was loaded";
  }
}

// A stored entry of 2 GiB + 16 bytes, written by one call of the program's
// output step: Windows takes at most 4 GiB - 1 per write, and fails some
// from 2 GiB on. The archive is sparse; the output is real data and is
// removed at the end.
TEST(WindowConversion, AnEntryOfTwoGibibytesIsWrittenWhole) {
  constexpr std::uint64_t kSize = (std::uint64_t{1} << 31) + 16;
  TempFolder toolFolder("tool");
  TempFolder archiveFolder("archives");
  ULARGE_INTEGER freeBytes{};
  ASSERT_TRUE(GetDiskFreeSpaceExW(toolFolder.Path().c_str(), &freeBytes, nullptr, nullptr));
  MEMORYSTATUSEX memory{};
  memory.dwLength = sizeof memory;
  ASSERT_TRUE(GlobalMemoryStatusEx(&memory));
  if (freeBytes.QuadPart < 3 * kSize || memory.ullAvailPhys < 2 * kSize) {
    GTEST_SKIP() << "needs 6 GiB of free disk and 4 GiB of free memory";
  }

  // The header, the entry's first and last bytes, then the index; all
  // between is a hole of the file system.
  const Bytes head = ToBytes("HEAD"), tail = ToBytes("TAIL");
  Bytes header = ToBytes("HVS0");
  fixture::AppendLE32(header, 0);
  fixture::AppendLE16(header, 1);
  fixture::AppendLE32(header, static_cast<std::uint32_t>(16 + kSize));
  fixture::AppendLE16(header, 0);
  Bytes record = ToBytes("BIG.BIN");
  record.resize(12, 0);
  fixture::AppendLE32(record, static_cast<std::uint32_t>(kSize));
  {
    std::fstream file(archiveFolder.Path() / L"big.dat", std::ios::binary | std::ios::out);
    const auto put = [&](std::uint64_t at, const Bytes& bytes) {
      file.seekp(static_cast<std::streamoff>(at));
      file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    put(0, header);
    put(16, head);
    put(16 + kSize - tail.size(), tail);
    put(16 + kSize, record);
    ASSERT_TRUE(file.good());
  }

  ToolWindow tool(toolFolder.Path());
  HWND box = Convert(tool, (archiveFolder.Path() / L"big.dat").wstring());
  EXPECT_EQ(ToolWindow::MessageText(box), kFinished);
  ToolWindow::PressOk(box);
  EXPECT_EQ(tool.Close(), 0);

  const fs::path output = toolFolder.Path() / L"BIG.BIN";
  std::error_code error;
  EXPECT_EQ(fs::file_size(output, error), kSize);
  std::ifstream file(output, std::ios::binary);
  Bytes first(head.size()), last(tail.size());
  file.read(reinterpret_cast<char*>(first.data()), static_cast<std::streamsize>(first.size()));
  file.seekg(static_cast<std::streamoff>(kSize - tail.size()));
  file.read(reinterpret_cast<char*>(last.data()), static_cast<std::streamsize>(last.size()));
  EXPECT_EQ(first, head);
  EXPECT_EQ(last, tail);
}

// A "B1" entry of about `mebibytes` MiB of one byte over and over: a
// literal, then references one byte back of 18 bytes each; 256 groups of
// eight make a whole number of rings, so the same bytes repeat.
Bytes RunEntry(std::uint64_t mebibytes, std::uint32_t& unpacked) {
  std::uint64_t produced = 1;
  const auto reference = [&](Bytes& out) {
    const std::size_t position = (4077 + produced) & 4095;
    produced += 18;
    out.push_back(static_cast<std::uint8_t>(position & 0xFF));
    out.push_back(static_cast<std::uint8_t>(((position >> 8) << 4) | 15));
  };
  Bytes stream = {0x01, 'x'};
  for (int i = 0; i < 7; ++i) reference(stream);
  const std::uint64_t start = produced;
  Bytes groups;
  for (int g = 0; g < 256; ++g) {
    groups.push_back(0);
    for (int i = 0; i < 8; ++i) reference(groups);
  }
  const std::uint64_t repeats = ((mebibytes << 20) - start) / (produced - start);
  for (std::uint64_t r = 0; r < repeats; ++r) stream.insert(stream.end(), groups.begin(), groups.end());
  unpacked = static_cast<std::uint32_t>(start + (produced - start) * repeats);
  return fixture::CompressedEntryWithStream(stream, static_cast<std::uint32_t>(stream.size()), unpacked);
}

// Writes `archive`: a short entry, a long one (of the size returned) and a
// short one again.
std::uint32_t WriteLongArchive(const fs::path& archive) {
  std::uint32_t unpacked = 0;
  const Bytes longEntry = RunEntry(512, unpacked);
  Write(archive, ArchiveBuilder()
                     .Add("FIRST.TXT", ToBytes("first"))
                     .Add("LONG.BIN", longEntry)
                     .Add("NEXT.TXT", ToBytes("next"))
                     .Build());
  return unpacked;
}

// Converts `archive` (a long one) and returns once the tool is well inside
// its long entry, past the events run before it.
void StartLongEntry(ToolWindow& tool, const fs::path& archive) {
  ToolWindow::Click(tool.StartButton());
  ToolWindow::ChooseFile(tool.WaitForOpenDialog(), archive.wstring());
  const fs::path first = tool.Folder() / L"FIRST.TXT";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(first) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// While a long entry is written the window answers, and 中止 pressed then
// stops the conversion before the next entry, the long one finished whole.
TEST(WindowConversion, TheWindowAnswersDuringALongEntry) {
  TempFolder toolFolder("tool");
  TempFolder archiveFolder("archives");
  const std::uint32_t unpacked = WriteLongArchive(archiveFolder.Path() / L"long.dat");
  ToolWindow tool(toolFolder.Path());
  StartLongEntry(tool, archiveFolder.Path() / L"long.dat");
  // A window whose thread runs no messages for a quarter of a second is one
  // a person sees stuck.
  DWORD_PTR result = 0;
  EXPECT_NE(SendMessageTimeoutW(tool.Main(), WM_NULL, 0, 0, SMTO_NORMAL, 250, &result), 0)
      << "the window did not answer while the long entry was written";
  EXPECT_FALSE(fs::exists(toolFolder.Path() / L"LONG.BIN")) << "the long entry was over before the window was asked";
  ToolWindow::Click(tool.StopButton());

  HWND box = tool.WaitForMessageBox();
  EXPECT_EQ(ToolWindow::MessageText(box), kStopped);
  ToolWindow::PressOk(box);
  EXPECT_EQ(FilesIn(toolFolder.Path()), (std::vector<std::string>{"FIRST.TXT", "LONG.BIN"}));
  std::error_code error;
  EXPECT_EQ(fs::file_size(toolFolder.Path() / L"LONG.BIN", error), unpacked);
  EXPECT_EQ(tool.Close(), 0);
}

}  // namespace

namespace {

// Closing the window while a conversion runs is a press of 中止: the stop
// message comes, and after it the tool ends by itself.
TEST(WindowConversion, ClosingDuringAConversionStopsIt) {
  TempFolder toolFolder("tool");
  TempFolder archiveFolder("archives");
  ToolWindow tool(toolFolder.Path());
  StartLongConversion(tool, archiveFolder.Path());
  PostMessageW(tool.Main(), WM_CLOSE, 0, 0);
  HWND box = tool.WaitForMessageBox();
  EXPECT_EQ(ToolWindow::MessageText(box), kStopped);
  EXPECT_TRUE(IsWindow(tool.Main()));
  const int done = tool.ProgressPosition();
  ToolWindow::PressOk(box);
  EXPECT_EQ(tool.WaitForExit(), 0);
  EXPECT_LT(done, kEntries);
  EXPECT_EQ(FilesIn(toolFolder.Path()).size(), static_cast<std::size_t>(done));
}

// An install folder that is not there: the dialog opens at its default,
// the tool's working folder, where a bare name is found.
TEST(WindowConversion, AMissingInstallFolderOpensTheDefault) {
  TempFolder toolFolder("tool");
  const fs::path archive = fs::temp_directory_path() / L"portemina-default-folder.dat";
  Write(archive, ArchiveBuilder().Add("DEFAULT.TXT", ToBytes("from the default folder")).Build());
  Reg(L"add HKCU\\Software\\HALVOS\\PORTEMI /v InstallFolder /t REG_SZ /d \"C:\\no\\such\\folder\" /f");

  ToolWindow tool(toolFolder.Path());
  HWND box = Convert(tool, archive.filename().wstring());
  EXPECT_EQ(ToolWindow::MessageText(box), kFinished);
  ToolWindow::PressOk(box);
  EXPECT_EQ(Read(toolFolder.Path() / L"DEFAULT.TXT"), ToBytes("from the default folder"));
  EXPECT_EQ(tool.Close(), 0);
  Reg(L"delete HKCU\\Software\\HALVOS /f");
  fs::remove(archive);
}

// An install folder of MAX_PATH characters or more, which the system's
// dialog cannot start in: it opens at its default, where a full path is
// still taken.
TEST(WindowConversion, AnInstallFolderTooLongForTheDialogOpensTheDefault) {
  TempFolder toolFolder("tool");
  TempFolder archiveFolder("archives");
  fs::path deep = archiveFolder.Path();
  while (deep.wstring().size() < 300) deep /= L"ポルテミナのデータフォルダ";
  fs::create_directories(deep);
  const fs::path archive = archiveFolder.Path() / L"long.dat";
  Write(archive, ArchiveBuilder().Add("LONG.TXT", ToBytes("beside a long folder")).Build());
  Reg(L"add HKCU\\Software\\HALVOS\\PORTEMI /v InstallFolder /t REG_SZ /d \"" + deep.wstring() + L"\" /f");

  ToolWindow tool(toolFolder.Path());
  HWND box = Convert(tool, archive.wstring());
  EXPECT_EQ(ToolWindow::MessageText(box), kFinished);
  ToolWindow::PressOk(box);
  EXPECT_EQ(Read(toolFolder.Path() / L"LONG.TXT"), ToBytes("beside a long folder"));
  EXPECT_EQ(tool.Close(), 0);
  Reg(L"delete HKCU\\Software\\HALVOS /f");
}

}  // namespace

namespace {

// What `window` shows on the screen, pixel by pixel; ink is whatever differs
// from the background, its top left pixel.
class ScreenImage {
 public:
  explicit ScreenImage(HWND window) {
    RECT bounds;
    GetWindowRect(window, &bounds);
    width_ = bounds.right - bounds.left;
    height_ = bounds.bottom - bounds.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width_, height_);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width_, height_, screen, bounds.left, bounds.top, SRCCOPY);
    SelectObject(memory, previous);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(height_), pixels_.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
  }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // 0xRRGGBB
  std::uint32_t Pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y * width_ + x)] & 0xFFFFFF; }
  bool Ink(int x, int y) const { return Pixel(x, y) != Pixel(0, 0); }
  bool RowHasInk(int y) const {
    for (int x = 0; x < width_; ++x) {
      if (Ink(x, y)) return true;
    }
    return false;
  }
  bool HasInk() const {
    for (int y = 0; y < height_; ++y) {
      if (RowHasInk(y)) return true;
    }
    return false;
  }
  bool operator==(const ScreenImage& other) const {
    return width_ == other.width_ && height_ == other.height_ && pixels_ == other.pixels_;
  }

  // What `window` shows once its process has painted it. A window of
  // another process is painted when that process gets to it, which under a
  // loaded machine can be well after it was found, so the screen is read
  // until two reads a moment apart agree and show ink, for ten seconds at
  // most; a window that never shows ink is returned as it is.
  static ScreenImage Painted(HWND window) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    ScreenImage last(window);
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ScreenImage next(window);
      const bool settled = next.HasInk() && next == last;
      last = std::move(next);
      if (settled || std::chrono::steady_clock::now() >= deadline) return last;
    }
  }

 private:
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

// The number of pixel columns, counted from the left of `window`, up to the
// last one with ink: how far its drawn text reaches.
int InkWidth(HWND window) {
  const ScreenImage image = ScreenImage::Painted(window);
  int ink = 0;
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      if (image.Ink(x, y)) ink = std::max(ink, x + 1);
    }
  }
  return ink;
}

// The prompt in whatever face the tool found is drawn whole: the label lies
// inside the window, and its text ends before the label's right edge, where
// a wider stand-in would be cut. Wine does not pass WM_GETFONT between
// processes (it answers with no font), so the text is measured on the
// screen instead of in the label's font.
// run-tests runs this case a second time in a prefix without the designer's
// face, naming that run in PORTEMINA_FONTS, so that a fallback must be found.
TEST(WindowConversion, ThePromptShowsWhole) {
  TempFolder toolFolder("tool");
  ToolWindow tool(toolFolder.Path());
  ASSERT_EQ(ToolWindow::Text(tool.Label()), kPrompt);
  const char* run = std::getenv("PORTEMINA_FONTS");
  driver::Screenshot(run != nullptr ? std::string("prompt-") + run : "prompt");

  RECT label, window;
  GetWindowRect(tool.Label(), &label);
  MapWindowPoints(HWND_DESKTOP, tool.Main(), reinterpret_cast<POINT*>(&label), 2);
  GetClientRect(tool.Main(), &window);
  EXPECT_LE(label.right, window.right) << "the label runs past the window";
  const int ink = InkWidth(tool.Label());
  EXPECT_GT(ink, 0) << "no text drawn";
  EXPECT_LT(ink, label.right - label.left) << "the text reaches the label's edge, cut";
  EXPECT_EQ(tool.Close(), 0);
}

}  // namespace

namespace {

// The lines of text drawn in an image: runs of rows with ink.
std::vector<std::pair<int, int>> InkLines(const ScreenImage& image) {
  std::vector<std::pair<int, int>> lines;
  for (int y = 0; y < image.Height(); ++y) {
    if (!image.RowHasInk(y)) continue;
    if (lines.empty() || lines.back().second != y) lines.emplace_back(y, y);
    lines.back().second = y + 1;
  }
  return lines;
}

// The different shapes among the glyphs of the first line of text drawn in
// an image, each cut out where columns without ink stand between them. A
// face without the text's characters draws one and the same box for each.
std::size_t DistinctGlyphs(const ScreenImage& image) {
  const std::vector<std::pair<int, int>> lines = InkLines(image);
  if (lines.empty()) return 0;
  const auto [top, bottom] = lines.front();
  std::set<std::vector<bool>> shapes;
  std::vector<bool> glyph;
  for (int x = 0; x < image.Width(); ++x) {
    std::vector<bool> column;
    for (int y = top; y < bottom; ++y) column.push_back(image.Ink(x, y));
    if (std::find(column.begin(), column.end(), true) != column.end()) {
      glyph.insert(glyph.end(), column.begin(), column.end());
    } else if (!glyph.empty()) {
      shapes.insert(glyph);
      glyph.clear();
    }
  }
  if (!glyph.empty()) shapes.insert(glyph);
  return shapes.size();
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Every message box reads, whatever faces the desktop has: run-tests runs
// this case also where the system's message font has no Japanese, where
// the box must draw its text in a face that has it. Each box has the
// application's title, keeps the window from input while it is up, has OK
// focused and the default, and lies in the middle of the window, on the
// screen, with its text wrapped inside it: a path longer than a line of the
// screen wraps.
TEST(WindowConversion, MessageBoxesRead) {
  TempFolder toolFolder("tool");
  TempFolder archiveFolder("archives");
  const fs::path folder = archiveFolder.Path() / std::wstring(150, L'x');
  fs::create_directories(folder);
  const fs::path archive = folder / L"bad.dat";
  Write(archive, ToBytes("not an archive at all"));
  // A file that is no archive is said so, then the conversion ends.
  const struct {
    const char* name;
    std::string text;
    bool wraps;
  } boxes[] = {
      {"not-an-archive", "このファイルは変換できません！\n" + Narrow(archive.wstring()), true},
      {"end", kFinished, false},
  };
  const char* run = std::getenv("PORTEMINA_FONTS");

  ToolWindow tool(toolFolder.Path());
  HWND box = Convert(tool, archive.wstring());
  for (const auto& expected : boxes) {
    SCOPED_TRACE(expected.name);
    EXPECT_EQ(ToolWindow::MessageText(box), expected.text);
    EXPECT_EQ(ToolWindow::Text(box), "portemina-conv");
    EXPECT_FALSE(IsWindowEnabled(tool.Main())) << "the window takes input while the box is up";
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &thread));
    EXPECT_EQ(thread.hwndFocus, GetDlgItem(box, IDOK));
    EXPECT_EQ(SendMessageW(box, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));

    HWND text = GetDlgItem(box, 0xFFFF);
    RECT boxBounds, textBounds, window, work;
    GetWindowRect(box, &boxBounds);
    GetWindowRect(text, &textBounds);
    GetWindowRect(tool.Main(), &window);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_TRUE(Inside(boxBounds, work)) << "the box passes the screen's edge";
    EXPECT_TRUE(Inside(textBounds, boxBounds)) << "the text passes the box's edge";
    EXPECT_NEAR(boxBounds.left + boxBounds.right, window.left + window.right, 2);
    EXPECT_NEAR(boxBounds.top + boxBounds.bottom, window.top + window.bottom, 2);

    const ScreenImage image = ScreenImage::Painted(text);
    const std::size_t lines = InkLines(image).size();
    const auto breaks = static_cast<std::size_t>(std::count(expected.text.begin(), expected.text.end(), '\n'));
    EXPECT_EQ(lines > breaks + 1, expected.wraps) << lines << " lines drawn";
    EXPECT_GE(DistinctGlyphs(image), 5u) << "the text is drawn as boxes";
    driver::Screenshot(std::string("message-") + expected.name + (run != nullptr ? std::string("-") + run : ""));

    ToolWindow::PressOk(box);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    HWND next = nullptr;
    while (IsWindow(box) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (&expected != &boxes[std::size(boxes) - 1]) next = tool.WaitForMessageBox();
    box = next;
  }
  EXPECT_EQ(tool.Close(), 0);
}

}  // namespace

namespace {

// Whether a button shows its text as an enabled one does: pixels of the
// button text's colour inside its edges.
bool ShowsEnabledText(HWND button) {
  const ScreenImage image(button);
  const COLORREF text = GetSysColor(COLOR_BTNTEXT);
  const std::uint32_t pixel = (GetRValue(text) << 16) | (GetGValue(text) << 8) | GetBValue(text);
  constexpr int kEdge = 4;
  for (int y = kEdge; y < image.Height() - kEdge; ++y) {
    for (int x = kEdge; x < image.Width() - kEdge; ++x) {
      if (image.Pixel(x, y) == pixel) return true;
    }
  }
  return false;
}

void SendInputs(std::vector<INPUT> inputs) {
  ASSERT_EQ(SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)), inputs.size());
}

void ClickWithTheMouse(HWND button) {
  RECT bounds;
  GetWindowRect(button, &bounds);
  SetCursorPos((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
  std::vector<INPUT> inputs(2);
  inputs[0].type = inputs[1].type = INPUT_MOUSE;
  inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInputs(inputs);
}

void PressSpace(HWND) {
  std::vector<INPUT> inputs(2);
  inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
  inputs[0].ki.wVk = inputs[1].ki.wVk = VK_SPACE;
  inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInputs(inputs);
}

// A stop is taken only between entries, which may be seconds away: 中止 is
// greyed on the screen the moment it is pressed, by the mouse or the key,
// or the close box asks for the stop, while the long entry is still being
// written; the stop then comes after it.
TEST(WindowConversion, StopIsGreyedTheMomentItIsTaken) {
  const struct {
    const char* name;
    void (*press)(HWND stop);
    bool closes;
  } presses[] = {
      {"click", ClickWithTheMouse, false},
      {"space", PressSpace, false},
      {"close-box", [](HWND stop) { PostMessageW(GetParent(stop), WM_SYSCOMMAND, SC_CLOSE, 0); }, true},
  };
  TempFolder archiveFolder("archives");
  const fs::path archive = archiveFolder.Path() / L"long.dat";
  WriteLongArchive(archive);
  for (const auto& press : presses) {
    SCOPED_TRACE(press.name);
    TempFolder toolFolder("tool");
    ToolWindow tool(toolFolder.Path());
    StartLongEntry(tool, archive);
    // The button is repainted enabled when the tool's thread gets to it.
    const auto painted = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ShowsEnabledText(tool.StopButton()) && std::chrono::steady_clock::now() < painted) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(ShowsEnabledText(tool.StopButton())) << "中止 is not on during the conversion";
    // The window in front again after the open dialog, as a window manager
    // puts it (without one, Wine leaves no window active), and 中止 with the
    // keyboard in it.
    SetForegroundWindow(tool.Main());
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    const auto focused = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < focused &&
           (!GetGUIThreadInfo(GetWindowThreadProcessId(tool.Main(), nullptr), &thread) ||
            thread.hwndFocus != tool.StopButton())) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(thread.hwndFocus, tool.StopButton()) << "中止 does not have the keyboard";

    press.press(tool.StopButton());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ShowsEnabledText(tool.StopButton()) && std::chrono::steady_clock::now() < deadline) {
    }
    tool.Pause();
    EXPECT_FALSE(IsWindowEnabled(tool.StopButton()));
    EXPECT_FALSE(fs::exists(toolFolder.Path() / L"LONG.BIN")) << "中止 was greyed once the long entry was over";
    driver::Screenshot(std::string("stop-greyed-") + press.name);
    tool.Resume();

    HWND box = tool.WaitForMessageBox();
    EXPECT_EQ(ToolWindow::MessageText(box), kStopped);
    ToolWindow::PressOk(box);
    EXPECT_EQ(press.closes ? tool.WaitForExit() : tool.Close(), 0);
    EXPECT_EQ(FilesIn(toolFolder.Path()), (std::vector<std::string>{"FIRST.TXT", "LONG.BIN"}));
  }
}

}  // namespace
