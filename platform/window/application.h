#pragma once

// The application object and what the program asks of the process around
// it: its own path, its end, the message box and the beep.

#include <string>

#include "platform/window/controls.h"
#include "platform/window/exception.h"

namespace vcl {

// The program's own full path (parameter 0), as text.
std::string ParamStr(int index);

// Ends the process at once with this status through the standard library's
// normal exit: exit handlers run and open streams are flushed and closed.
// The backend hears of it first.
[[noreturn]] void Halt(int status);

class TApplication : public TComponent {
 public:
  TApplication() : TComponent(nullptr) {}

  void Initialize();

  // Creates the main form into `reference` (the class library's CreateForm).
  // The program has one form; it is the main one.
  template <typename T>
  void CreateForm(T*& reference) {
    reference = new T(this);
    MainForm = reference;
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

// The system's exclamation sound, the one the program asks for.
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
void MessageBeep(unsigned type);

}  // namespace vcl

// The program's entry, defined by the program; the backend's process entry
// calls it and returns its result as the exit status.
int ProgramMain();
