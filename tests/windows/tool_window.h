#pragma once

// Test-only: works the real tool's window from outside, as a user would, with
// window messages: starts the tool from a folder of its own, finds its main
// window and controls, clicks buttons, fills the open dialog, reads and
// closes the message boxes.

#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "tests/support/bytes.h"

namespace driver {

// What the tool says when a conversion has written every entry.
inline constexpr char kFinished[] = "変換終了しました。";

// A fresh folder in the system's temporary folder, removed with the object.
class TempFolder {
 public:
  explicit TempFolder(const std::string& name);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A file's bytes on a path of any characters: written whole (an error is
// thrown otherwise), or read, "<missing>" when there is no file.
void Write(const std::filesystem::path& path, const fixture::Bytes& bytes);
fixture::Bytes Read(const std::filesystem::path& path);

// The names in `folder`, hidden ones too, sorted; the tool itself excepted.
std::vector<std::string> FilesIn(const std::filesystem::path& folder);

// The executable under test: PORTEMINA_TOOL, a Windows path.
std::filesystem::path ToolExecutable();

// Asks the test's runner for a screenshot of the whole screen, named `name`,
// and waits until it has been taken. Nothing happens unless the runner asked
// for screenshots (PORTEMINA_SCREENSHOTS, a folder).
void Screenshot(const std::string& name);

// Converts `archive`, written as game.dat into a folder of its own, with
// the tool started in `folder`, and returns the end message once it has
// been answered; `exitStatus` is the tool's, closed after a finished run.
std::string ConvertIn(const std::filesystem::path& folder, const fixture::Bytes& archive, int& exitStatus);

class ToolWindow {
 public:
  // Copies the tool into `folder`, unless it lies there already, and starts
  // it there; returns once its main window is visible with its controls.
  explicit ToolWindow(const std::filesystem::path& folder);
  // Ends the tool if it is still running.
  ~ToolWindow();
  ToolWindow(const ToolWindow&) = delete;
  ToolWindow& operator=(const ToolWindow&) = delete;

  const std::filesystem::path& Folder() const { return folder_; }
  HWND Main() const { return main_; }
  HWND StartButton() const { return start_; }
  HWND StopButton() const { return stop_; }
  HWND Label() const { return label_; }
  int ProgressPosition() const;
  int ProgressMax() const;

  static std::string Text(HWND window);
  static void Click(HWND button);

  // The visible open dialog or message box that the main window owns; a test
  // failure after a time without one.
  HWND WaitForOpenDialog() const;
  HWND WaitForMessageBox() const;
  // Enters the name and presses the dialog's OK; returns once it has closed.
  static void ChooseFile(HWND dialog, const std::wstring& name);
  // The same without waiting, and the message box if one shows now, for a
  // caller that times what follows.
  static void EnterFileName(HWND dialog, const std::wstring& name);
  HWND MessageBoxNow() const;
  static std::string MessageText(HWND box);
  static void PressOk(HWND box);

  // Holds the tool's window still, its thread suspended, so that what it
  // shows at a moment can be looked at before it goes on; and lets it go.
  void Pause() const;
  void Resume() const;

  // Waits for the process to end; its exit status, or -1 after a time.
  int WaitForExit();
  // Closes the main window as the title bar's close button does, and waits
  // for the process to end.
  int Close();

 private:
  std::filesystem::path folder_;
  PROCESS_INFORMATION process_{};
  HWND main_ = nullptr;
  HWND start_ = nullptr;
  HWND stop_ = nullptr;
  HWND label_ = nullptr;
  HWND progress_ = nullptr;
};

}  // namespace driver
