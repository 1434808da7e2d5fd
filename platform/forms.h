#pragma once

#include <string>

#include "platform/controls.h"
#include "platform/system.h"

namespace vcl {

class TApplication : public TComponent {
 public:
  TApplication() : TComponent(nullptr) {}

  void Initialize();

  // Creates the main form into `reference` (the class library's CreateForm).
  template <typename T>
  void CreateForm(T*& reference) {
    reference = new T(this);
    if (MainForm == nullptr) MainForm = reference;
  }

  // Shows the main form and runs the message loop until it is closed.
  void Run();

  // Runs the events that are queued now, then returns.
  void ProcessMessages();

  void ShowException(const Exception* e);

  // The executable's name without its extension, unless the program sets it.
  std::string Title;
  std::string ExeName;
  TForm* MainForm = nullptr;
};

extern TApplication* Application;

// A modal message box: the text, one OK button, the application's title.
void ShowMessage(const std::string& text);

constexpr unsigned MB_ICONEXCLAMATION = 0x30;
void MessageBeep(unsigned type);

}  // namespace vcl

// The program's entry, defined by the program; the backend's process entry
// calls it and returns its result as the exit status.
int ProgramMain();
