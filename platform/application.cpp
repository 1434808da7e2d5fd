/*
 * Carries the program from start to exit over the window backend: Initialize sets the name and
 * title that message boxes use as caption, then Run blocks until the main form's window closes,
 * unless Halt ends the process sooner.
 */
#include <cstdlib>

#include "platform/backend.h"
#include "platform/application.h"
#include "platform/os.h"
#include "platform/paths.h"

namespace vcl {

namespace {

TApplication theApplication;

HaltHandler haltHandler = nullptr;

// The executable's file name without folder and extension.
std::string DefaultTitle(const std::string& exePath) {
  std::string name = exePath.substr(ExtractFileDir(exePath).size());
  while (!name.empty() && (name.front() == '/' || name.front() == '\\' || name.front() == ':')) {
    name.erase(0, 1);
  }
  const std::size_t dot = name.rfind('.');
  // Only the last dot counts: "tool.v2.exe" becomes "tool.v2", while ".tool" stays whole.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

}  // namespace

TApplication* Application = &theApplication;

std::string ParamStr(int index) { return index == 0 ? os::ExecutablePath() : std::string(); }

void Halt(int status) {
  // The handler gets its turn first because std::exit does not return or unwind the stack, so
  // callers' locals are not destroyed.
  if (haltHandler != nullptr) haltHandler(status);
  std::exit(status);
}

void SetHaltHandler(HaltHandler handler) { haltHandler = handler; }

void TApplication::Initialize() {
  ExeName = os::ExecutablePath();
  Title = DefaultTitle(ExeName);
  // Comes last because the FLTK backend reads ExeName here for its X class and error text.
  backend::Initialize();
}

void TApplication::Run() {
  if (MainForm == nullptr) return;
  // Must precede the loop: without a native window the FLTK loop returns at once.
  backend::CreateFormWindow(*MainForm);
  backend::RunMessageLoop(*MainForm);
}

void TApplication::ProcessMessages() { backend::ProcessMessages(); }

void TApplication::ShowException(const Exception* e) {
  backend::ShowMessageBox(backend::BoxKind::Error, Title, e != nullptr ? e->Message : std::string());
}

void ShowMessage(const std::string& text) {
  backend::ShowMessageBox(backend::BoxKind::Message, Application->Title, text);
}

void MessageBeep(unsigned type) {
  backend::Beep(type == MB_ICONEXCLAMATION ? backend::BeepKind::Exclamation
                                           : backend::BeepKind::Default);
}

}  // namespace vcl
