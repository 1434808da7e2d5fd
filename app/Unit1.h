#pragma once

#include <string>
#include <vector>

#include "platform/window/controls.h"

// The main window and the program's flow: the two buttons, the open dialog
// at the game's install folder, drops, closing, and the conversion around
// the converter of archive/, whose host it is.
class TForm1 : public vcl::TForm {
 public:
  explicit TForm1(vcl::TComponent* Owner);
  ~TForm1() override;

  vcl::TLabel* MessageLabel;
  vcl::TButton* StartButton;
  vcl::TButton* StopButton;
  vcl::TProgressBar* ProgressBar;

  // Output files are named BaseDir + entry name: the executable's own folder.
  std::string BaseDir;
  bool StopRequested = false;

  void StartButtonClick(vcl::TObject* Sender);
  void StopButtonClick(vcl::TObject* Sender);
  void FormCloseQuery(vcl::TObject* Sender, bool& CanClose);
  void FormDropFiles(vcl::TObject* Sender, const std::vector<std::string>& FileNames);
  bool GetInstallFolder(std::string& folder);

  // Converts every entry of the archive at `path` into BaseDir: the
  // converter runs with this window as its host, which processes the
  // window's events between entries, stops at StopRequested, moves the
  // progress bar and shows every message; an output that cannot be made or
  // written ends the process with status 1 after its message.
  void ConvertArchive(const std::string& path);

 private:
  class ConversionHost;

  // The conversion of one chosen archive with its end steps: the beep and
  // the end message, the window back to its prompt.
  void ConvertFile(const std::string& path);
  // Asks the conversion under way to stop before its next entry.
  void RequestStop();
  // False, after saying so, when there is no folder to write to.
  bool OutputFolderKnown();
  // True from the first entry to the end message of a conversion.
  bool Converting = false;
};

extern TForm1* Form1;

// The window as the form designer lays it out.
const vcl::FormLayout& Form1Layout();
