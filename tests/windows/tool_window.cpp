#include "tests/windows/tool_window.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>

#include <commctrl.h>

#include "platform/system/win32/win32_text.h"
#include "tests/support/archive_builder.h"

namespace driver {

namespace fs = std::filesystem;
using vcl::win32::Narrow;
using vcl::win32::Widen;

namespace {

const wchar_t kFormClass[] = L"PorteminaConvForm";
const wchar_t kDialogClass[] = L"#32770";
// A message box's text is the static control of this id.
constexpr int kMessageTextId = 0xFFFF;
// Under Wine, starting the tool and opening the file dialog take seconds on
// a busy machine; nothing the tests wait for takes longer than this.
constexpr auto kPatience = std::chrono::seconds(60);

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// Polls until `done`, or fails the test after a while.
void WaitUntil(const std::string& what, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("waited in vain for " + what);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

HWND WaitFor(const std::string& what, const std::function<HWND()>& find) {
  HWND window = nullptr;
  WaitUntil(what, [&] { return (window = find()) != nullptr; });
  return window;
}

HWND ChildWithText(HWND parent, const wchar_t* windowClass, const std::string& text) {
  return FindWindowExW(parent, nullptr, windowClass, Widen(text).c_str());
}

struct OwnedSearch {
  HWND owner;
  bool wantEdit;
  HWND found;
};

BOOL CALLBACK HasEdit(HWND child, LPARAM found) {
  if (ClassOf(child) == L"Edit" && IsWindowVisible(child)) {
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
  }
  return TRUE;
}

HWND FirstEdit(HWND dialog) {
  HWND edit = nullptr;
  EnumChildWindows(dialog, HasEdit, reinterpret_cast<LPARAM>(&edit));
  return edit;
}

// The open dialog and a message box are both dialogs; only the open dialog
// has an edit control, for the file name.
BOOL CALLBACK IsOwnedDialog(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<OwnedSearch*>(parameter);
  if (ClassOf(window) != kDialogClass || !IsWindowVisible(window) || GetWindow(window, GW_OWNER) != search->owner) {
    return TRUE;
  }
  const bool isOpenDialog = FirstEdit(window) != nullptr;
  const bool isMessageBox = !isOpenDialog && GetDlgItem(window, kMessageTextId) != nullptr;
  if (search->wantEdit ? !isOpenDialog : !isMessageBox) return TRUE;
  search->found = window;
  return FALSE;
}

HWND OwnedDialog(HWND owner, bool wantEdit) {
  OwnedSearch search{owner, wantEdit, nullptr};
  EnumWindows(IsOwnedDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

TempFolder::TempFolder(const std::string& name) {
  // A name of its own for each folder: one that a test could not remove (a
  // path beyond MAX_PATH inside it) stays out of every later test's way.
  static int made = 0;
  path_ = fs::temp_directory_path() /
          Widen("portemina-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++made) + "-" + name);
  fs::remove_all(path_);
  fs::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void Write(const fs::path& path, const fixture::Bytes& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file.good()) throw std::runtime_error("cannot write " + Narrow(path.wstring()));
}

fixture::Bytes Read(const fs::path& path) {
  return fixture::ReadFile(path).value_or(fixture::Bytes{'<', 'm', 'i', 's', 's', 'i', 'n', 'g', '>'});
}

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".exe") names.push_back(Narrow(entry.path().filename().wstring()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

fs::path ToolExecutable() {
  const wchar_t* tool = _wgetenv(L"PORTEMINA_TOOL");
  if (tool == nullptr || *tool == L'\0') throw std::runtime_error("PORTEMINA_TOOL names no executable");
  return fs::path(tool);
}

void Screenshot(const std::string& name) {
  const wchar_t* folder = _wgetenv(L"PORTEMINA_SCREENSHOTS");
  if (folder == nullptr || *folder == L'\0') return;
  const fs::path shot = fs::path(folder) / Widen(name + ".png");
  std::ofstream(fs::path(folder) / Widen(name + ".request")).put('\n');
  WaitUntil("screenshot " + name, [&] { return fs::exists(shot); });
}

ToolWindow::ToolWindow(const fs::path& folder) : folder_(folder) {
  std::error_code ignored;
  // A tool that already lies in `folder` (an unpacked release) runs there.
  const fs::path exe = folder / ToolExecutable().filename();
  if (!fs::equivalent(ToolExecutable(), exe, ignored)) {
    // Removed first: the toolchain's copy does not overwrite under Wine.
    fs::remove(exe, ignored);
    fs::copy_file(ToolExecutable(), exe);
  }
  std::wstring commandLine = L"\"" + exe.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // The tool's current folder is elsewhere, so that output landing in its
  // own folder is the tool's doing.
  const std::wstring workingFolder = fs::temp_directory_path().wstring();
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, workingFolder.c_str(),
                      &startup, &process_)) {
    throw std::runtime_error("the tool did not start");
  }
  const std::string caption = "「ポルテミナ」変換プログラム";
  main_ = WaitFor("main window", [&]() -> HWND {
    for (HWND window = FindWindowW(kFormClass, Widen(caption).c_str()); window != nullptr;
         window = FindWindowExW(nullptr, window, kFormClass, Widen(caption).c_str())) {
      DWORD pid = 0;
      GetWindowThreadProcessId(window, &pid);
      if (pid == process_.dwProcessId && IsWindowVisible(window)) return window;
    }
    return nullptr;
  });
  start_ = WaitFor("start button", [&] { return ChildWithText(main_, L"Button", "変換"); });
  stop_ = WaitFor("stop button", [&] { return ChildWithText(main_, L"Button", "中止"); });
  label_ = WaitFor("label", [&] { return FindWindowExW(main_, nullptr, L"Static", nullptr); });
  progress_ = WaitFor("progress bar", [&] { return FindWindowExW(main_, nullptr, PROGRESS_CLASSW, nullptr); });
}

ToolWindow::~ToolWindow() {
  if (process_.hProcess == nullptr) return;
  if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.hProcess, 99);
    WaitForSingleObject(process_.hProcess, INFINITE);
  }
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
}

int ToolWindow::ProgressPosition() const { return static_cast<int>(SendMessageW(progress_, PBM_GETPOS, 0, 0)); }

int ToolWindow::ProgressMax() const { return static_cast<int>(SendMessageW(progress_, PBM_GETRANGE, FALSE, 0)); }

std::string ToolWindow::Text(HWND window) {
  wchar_t text[1024] = {};
  // Another process's text comes by message; GetWindowTextW would not ask it.
  SendMessageW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
  return Narrow(text);
}

void ToolWindow::Click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

HWND ToolWindow::WaitForOpenDialog() const {
  return WaitFor("open dialog", [&] { return OwnedDialog(main_, true); });
}

HWND ToolWindow::WaitForMessageBox() const {
  return WaitFor("message box", [&] { return OwnedDialog(main_, false); });
}

void ToolWindow::EnterFileName(HWND dialog, const std::wstring& name) {
  SendMessageW(FirstEdit(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
  Click(GetDlgItem(dialog, IDOK));
}

HWND ToolWindow::MessageBoxNow() const { return OwnedDialog(main_, false); }

void ToolWindow::ChooseFile(HWND dialog, const std::wstring& name) {
  EnterFileName(dialog, name);
  // While it closes, the dialog loses its controls before it goes itself
  // and could pass for a message box; the next window looked for comes
  // after it.
  WaitUntil("the open dialog to close", [&] { return !IsWindow(dialog); });
}

std::string ToolWindow::MessageText(HWND box) { return Text(GetDlgItem(box, kMessageTextId)); }

void ToolWindow::PressOk(HWND box) {
  HWND ok = GetDlgItem(box, IDOK);
  if (ok == nullptr) ok = GetDlgItem(box, IDCANCEL);
  Click(ok);
}

void ToolWindow::Pause() const { SuspendThread(process_.hThread); }

void ToolWindow::Resume() const { ResumeThread(process_.hThread); }

int ToolWindow::WaitForExit() {
  const DWORD waitMs = static_cast<DWORD>(std::chrono::milliseconds(kPatience).count());
  if (WaitForSingleObject(process_.hProcess, waitMs) != WAIT_OBJECT_0) return -1;
  DWORD status = 0;
  GetExitCodeProcess(process_.hProcess, &status);
  return static_cast<int>(status);
}

int ToolWindow::Close() {
  PostMessageW(main_, WM_CLOSE, 0, 0);
  return WaitForExit();
}

std::string ConvertIn(const fs::path& folder, const fixture::Bytes& archive, int& exitStatus) {
  TempFolder archiveFolder("archives");
  Write(archiveFolder.Path() / L"game.dat", archive);
  ToolWindow tool(folder);
  ToolWindow::Click(tool.StartButton());
  ToolWindow::ChooseFile(tool.WaitForOpenDialog(), (archiveFolder.Path() / L"game.dat").wstring());
  HWND box = tool.WaitForMessageBox();
  const std::string message = ToolWindow::MessageText(box);
  ToolWindow::PressOk(box);
  exitStatus = message == kFinished ? tool.Close() : tool.WaitForExit();
  return message;
}

}  // namespace driver
