// The Windows executable as a user meets it: its window, the open dialog,
// the conversion into the tool's own folder, the stop button and the end
// messages, all through window messages to the running tool.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/support/archive_builder.h"
#include "tests/windows/tool_window.h"

namespace {

namespace fs = std::filesystem;
using driver::TempFolder;
using driver::ToolWindow;
using fixture::ArchiveBuilder;
using fixture::Bytes;
using fixture::ToBytes;

const char kPrompt[] = "変換ボタンを押してファイルを選択してください。";
const char kFinished[] = "変換終了しました。";
const char kStopped[] = "変換中止しました。";

void Write(const fs::path& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(file.good()) << path;
}

Bytes Read(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Names of the files in the tool's folder, the tool itself excepted.
std::vector<std::string> OutputFiles(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".exe") names.push_back(entry.path().filename().u8string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Starts a conversion of `archive` (a name the dialog resolves) and returns
// the end message box once it shows.
HWND Convert(ToolWindow& tool, const std::wstring& archive) {
  ToolWindow::Click(tool.StartButton());
  ToolWindow::ChooseFile(tool.WaitForOpenDialog(), archive);
  return tool.WaitForMessageBox();
}

// The WAV file of four codes at 11025 Hz, written out by hand: the codes
// 0x00, 0x80, 0xFF and 0x81 are the samples -32768, 0, 32767 and 1.
Bytes FourSampleWave() {
  Bytes wav = ToBytes("RIFF");
  fixture::AppendLE32(wav, 36 + 8);
  for (char c : std::string("WAVEfmt ")) wav.push_back(static_cast<std::uint8_t>(c));
  fixture::AppendLE32(wav, 16);
  fixture::AppendLE16(wav, 1);
  fixture::AppendLE16(wav, 1);
  fixture::AppendLE32(wav, 11025);
  fixture::AppendLE32(wav, 22050);
  fixture::AppendLE16(wav, 2);
  fixture::AppendLE16(wav, 16);
  for (char c : std::string("data")) wav.push_back(static_cast<std::uint8_t>(c));
  fixture::AppendLE32(wav, 8);
  for (std::uint16_t sample : {0x8000, 0x0000, 0x7FFF, 0x0001}) fixture::AppendLE16(wav, sample);
  return wav;
}

TEST(WindowConversion, ConvertsEveryKindIntoTheToolsFolder) {
  TempFolder toolFolder("tool");
  TempFolder archiveFolder("archives");
  Bytes image;
  for (int i = 0; i < 3000; ++i) image.push_back(static_cast<std::uint8_t>(i % 7 == 0 ? i : 0x20));
  const Bytes stored = ToBytes("stored as it is\r\n");
  fixture::SoundFormat format;
  format.sampleRate = 11025;
  format.bytesPerSecond = 11025;
  const Bytes archive = ArchiveBuilder()
                            .Add("IMAGE.BMP", fixture::CompressedEntry(image))
                            .Add("VOICE.WAV", fixture::SoundEntry(format, {0x00, 0x80, 0xFF, 0x81}))
                            .Add("TEXT.TXT", stored)
                            .Add("\x95\x5C\x8E\xA6.txt", ToBytes("shown"))
                            .Build();
  Write(archiveFolder.Path() / L"game.dat", archive);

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
  EXPECT_EQ(tool.ProgressPosition(), 4);
  EXPECT_EQ(tool.ProgressMax(), 4);
  EXPECT_FALSE(IsWindowEnabled(tool.StartButton()));
  driver::Screenshot("end-message");
  ToolWindow::PressOk(box);

  EXPECT_EQ(OutputFiles(toolFolder.Path()),
            (std::vector<std::string>{"IMAGE.BMP", "TEXT.TXT", "VOICE.WAV", "表示.txt"}));
  EXPECT_EQ(Read(toolFolder.Path() / L"IMAGE.BMP"), image);
  EXPECT_EQ(Read(toolFolder.Path() / L"VOICE.WAV"), FourSampleWave());
  EXPECT_EQ(Read(toolFolder.Path() / L"TEXT.TXT"), stored);
  EXPECT_EQ(Read(toolFolder.Path() / L"\u8868\u793A.txt"), ToBytes("shown"));
  EXPECT_EQ(OutputFiles(archiveFolder.Path()), std::vector<std::string>{"game.dat"});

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

TEST(WindowConversion, StopButtonEndsBetweenEntries) {
  TempFolder toolFolder("tool");
  TempFolder archiveFolder("archives");
  // Enough entries that a click made once the first is out lands well
  // before the last.
  constexpr int kEntries = 400;
  ArchiveBuilder builder;
  for (int i = 0; i < kEntries; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "E%03d.BIN", i);
    builder.Add(name, Bytes(64 * 1024, static_cast<std::uint8_t>(i)));
  }
  Write(archiveFolder.Path() / L"many.dat", builder.Build());

  ToolWindow tool(toolFolder.Path());
  ToolWindow::Click(tool.StartButton());
  ToolWindow::ChooseFile(tool.WaitForOpenDialog(), (archiveFolder.Path() / L"many.dat").wstring());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (tool.ProgressPosition() < 1 && std::chrono::steady_clock::now() < deadline) {
  }
  ToolWindow::Click(tool.StopButton());

  HWND box = tool.WaitForMessageBox();
  EXPECT_EQ(ToolWindow::MessageText(box), kStopped);
  const int done = tool.ProgressPosition();
  ToolWindow::PressOk(box);
  ASSERT_GE(done, 1);
  ASSERT_LT(done, kEntries);
  // Exactly the entries before the stop came out, each whole.
  const std::vector<std::string> files = OutputFiles(toolFolder.Path());
  ASSERT_EQ(files.size(), static_cast<std::size_t>(done));
  for (int i = 0; i < done; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "E%03d.BIN", i);
    EXPECT_EQ(files[static_cast<std::size_t>(i)], name);
  }
  EXPECT_EQ(Read(toolFolder.Path() / files.back()), Bytes(64 * 1024, static_cast<std::uint8_t>(done - 1)));
  EXPECT_EQ(tool.Close(), 0);
}

// Runs the system's reg.exe, as `wine reg` does from outside.
void Reg(const std::wstring& arguments) {
  std::wstring commandLine = L"reg.exe " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                             nullptr, &startup, &process));
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  ASSERT_EQ(status, 0u) << "reg.exe " << fs::path(arguments).u8string();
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

}  // namespace

namespace {

// Closing the window while a conversion runs is a press of 中止: the stop
// message comes, and after it the tool ends by itself.
TEST(WindowConversion, ClosingDuringAConversionStopsIt) {
  TempFolder toolFolder("tool");
  TempFolder archiveFolder("archives");
  constexpr int kEntries = 400;
  ArchiveBuilder builder;
  for (int i = 0; i < kEntries; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "E%03d.BIN", i);
    builder.Add(name, Bytes(64 * 1024, static_cast<std::uint8_t>(i)));
  }
  Write(archiveFolder.Path() / L"many.dat", builder.Build());

  ToolWindow tool(toolFolder.Path());
  ToolWindow::Click(tool.StartButton());
  ToolWindow::ChooseFile(tool.WaitForOpenDialog(), (archiveFolder.Path() / L"many.dat").wstring());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (tool.ProgressPosition() < 1 && std::chrono::steady_clock::now() < deadline) {
  }
  PostMessageW(tool.Main(), WM_CLOSE, 0, 0);
  HWND box = tool.WaitForMessageBox();
  EXPECT_EQ(ToolWindow::MessageText(box), kStopped);
  EXPECT_TRUE(IsWindow(tool.Main()));
  const int done = tool.ProgressPosition();
  ToolWindow::PressOk(box);
  EXPECT_EQ(tool.WaitForExit(), 0);
  EXPECT_LT(done, kEntries);
  EXPECT_EQ(OutputFiles(toolFolder.Path()).size(), static_cast<std::size_t>(done));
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

}  // namespace
