// A backend without a display: a scripted user drives the real program, and
// what a person would see is written to standard output, one line each.
//
// The user clicks 変換 once the window is up, picks SCRIPT_OPEN_FILE in the
// open dialog (cancels when it is unset or empty), clicks 中止 at event
// processing number SCRIPT_STOP_AT (0 = the first; unset = never), presses
// OK on every message box, and closes the window once the start button's
// handler has returned.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backend.h"
#include "platform/trace_line.h"

namespace vcl::backend {

namespace {

const char kStartCaption[] = "変換";
const char kStopCaption[] = "中止";

struct ScriptState {
  std::string openFile;
  bool stopScheduled = false;
  unsigned long long stopAt = 0;
  unsigned long long eventRounds = 0;
  TForm* mainForm = nullptr;
};

ScriptState& Script() {
  static ScriptState state;
  return state;
}

TButton* ButtonCaptioned(TForm& form, const std::string& caption) {
  for (const auto& control : form.Controls()) {
    auto* button = dynamic_cast<TButton*>(control.get());
    if (button != nullptr && button->Caption.get() == caption) return button;
  }
  return nullptr;
}

void ClickButton(const std::string& caption) {
  if (Script().mainForm == nullptr) return;
  if (TButton* button = ButtonCaptioned(*Script().mainForm, caption)) button->Click();
}

}  // namespace

void Initialize() {
  ScriptState& state = Script();
  if (const char* file = std::getenv("SCRIPT_OPEN_FILE")) state.openFile = file;
  if (const char* stop = std::getenv("SCRIPT_STOP_AT"); stop != nullptr && *stop != '\0') {
    char* end = nullptr;
    state.stopAt = std::strtoull(stop, &end, 10);
    state.stopScheduled = end != stop && *end == '\0';
  }
}

void CreateFormWindow(TForm& form) {
  form.NativeHandle = &form;
  if (Script().mainForm == nullptr) Script().mainForm = &form;
}

void DestroyFormWindow(TForm& form) {
  form.NativeHandle = nullptr;
  if (Script().mainForm == &form) Script().mainForm = nullptr;
}

void ControlChanged(TControl&) {}
void FormChanged(TForm&) {}

void RunMessageLoop(TForm& mainForm) {
  ClickButton(kStartCaption);
  TProgressBar* bar = nullptr;
  for (const auto& control : mainForm.Controls()) {
    if (bar == nullptr) bar = dynamic_cast<TProgressBar*>(control.get());
  }
  if (bar != nullptr) WriteTraceLine("progress", std::to_string(bar->Position.get()) + "/" + std::to_string(bar->Max.get()));
}

void ProcessMessages() {
  ScriptState& state = Script();
  const unsigned long long round = state.eventRounds++;
  if (state.stopScheduled && round == state.stopAt) ClickButton(kStopCaption);
}

bool ExecuteOpenDialog(const OpenDialogRequest& request, std::string& fileName) {
  WriteTraceLine("dialog", request.InitialDir);
  if (Script().openFile.empty()) return false;
  fileName = Script().openFile;
  return true;
}

void ShowMessageBox(BoxKind, const std::string&, const std::string& text) { WriteTraceLine("message", text); }

void Beep(BeepKind kind) { WriteTraceLine("beep", kind == BeepKind::Exclamation ? "exclamation" : "default"); }

}  // namespace vcl::backend
