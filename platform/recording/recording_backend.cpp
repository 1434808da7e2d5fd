#include <utility>

#include "platform/backend.h"
#include "platform/recording/recording.h"

namespace vcl {

namespace {

std::vector<std::string>& Messages() {
  static std::vector<std::string> messages;
  return messages;
}

}  // namespace

std::vector<std::string> recording::TakeMessages() { return std::exchange(Messages(), {}); }

namespace backend {

void Initialize() {}

void CreateFormWindow(TForm& form) { form.NativeHandle = &form; }
void DestroyFormWindow(TForm& form) { form.NativeHandle = nullptr; }

void ControlChanged(TControl&) {}
void FormChanged(TForm&) {}

// Nobody is there to click; the window closes as soon as it would wait.
void RunMessageLoop(TForm&) {}
void ProcessMessages() {}

bool ExecuteOpenDialog(const OpenDialogRequest&, std::string&) { return false; }

void ShowMessageBox(BoxKind, const std::string&, const std::string& text) { Messages().push_back(text); }

void Beep(BeepKind) {}

}  // namespace backend

}  // namespace vcl
