#include <cstdlib>

#include "platform/window/backend.h"
#include "platform/window/application.h"
#include "platform/system/os.h"
#include "platform/system/paths.h"
#include "platform/window/trace.h"

namespace vcl {

namespace {

TApplication theApplication;

// The executable's file name without folder and extension.
std::string DefaultTitle(const std::string& exePath) {
  std::string name = exePath.substr(ExtractFileDir(exePath).size());
  while (!name.empty() && (name.front() == '/' || name.front() == '\\' || name.front() == ':')) {
    name.erase(0, 1);
  }
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

}  // namespace

TApplication* Application = &theApplication;

std::string ParamStr(int index) { return index == 0 ? os::ExecutablePath() : std::string(); }

void Halt(int status) {
  backend::ProcessEnding(status);
  std::exit(status);
}

void TApplication::Initialize() {
  ExeName = os::ExecutablePath();
  Title = DefaultTitle(ExeName);
  backend::Initialize();
}

void TApplication::Run() {
  if (MainForm == nullptr) return;
  backend::CreateFormWindow(*MainForm);
  backend::RunMessageLoop(*MainForm);
  for (const auto& control : MainForm->Controls()) {
    if (const auto* bar = dynamic_cast<const TProgressBar*>(control.get())) {
      trace::Write("progress", std::to_string(bar->Position.get()) + "/" + std::to_string(bar->Max.get()));
      break;
    }
  }
}

void TApplication::ProcessMessages() { backend::ProcessMessages(); }

void TApplication::ShowException(const Exception* e) {
  const std::string text = e != nullptr ? e->Message : std::string();
  trace::Write("message", text);
  backend::ShowMessageBox(backend::BoxKind::Error, Title, text);
}

void ShowMessage(const std::string& text) {
  trace::Write("message", text);
  backend::ShowMessageBox(backend::BoxKind::Message, Application->Title, text);
}

void MessageBeep(unsigned) {
  // The program asks for the exclamation sound only; every backend has one.
  trace::Write("beep", "exclamation");
  backend::Beep();
}

}  // namespace vcl
