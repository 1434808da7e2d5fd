// A backend without a display: a scripted user drives the real program. What
// a person would see is the trace (platform/trace.h), which this backend
// always writes.
//
// The user clicks 変換 once the window is up, picks SCRIPT_OPEN_FILE in the
// open dialog (cancels when it is unset or empty), clicks 中止 at event
// processing number SCRIPT_STOP_AT (0 = the first; unset = never), presses
// OK on every message box, and closes the window once the start button's
// handler has returned.
//
// A harness that runs the program inside its own process uses this backend
// too, with no SCRIPT_ variables and a trace sink of its own: then the
// dialog is cancelled and event processing finds no events.

#include <cstdlib>
#include <string>

#include "platform/backend.h"
#include "platform/scripted/script.h"
#include "platform/trace.h"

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
  TForm* stopForm = nullptr;  // where 中止 is clicked; the main form unless a harness says
};

ScriptState& Script() {
  static ScriptState state;
  return state;
}

void ClickButton(TForm* form, const std::string& caption) {
  if (form == nullptr) return;
  for (const auto& control : form->Controls()) {
    auto* button = dynamic_cast<TButton*>(control.get());
    if (button != nullptr && button->Caption.get() == caption) {
      button->Click();
      return;
    }
  }
}

}  // namespace

void Initialize() {
  trace::Enable();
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
  Script().mainForm = &form;
}

void DestroyFormWindow(TForm& form) {
  form.NativeHandle = nullptr;
  Script().mainForm = nullptr;
}

void ControlChanged(TControl&) {}
void FormChanged(TForm&) {}
void FocusControl(TControl&) {}
void CloseFormWindow(TForm&) {}
void CursorChanged(TCursor) {}

void RunMessageLoop(TForm&) { ClickButton(Script().mainForm, kStartCaption); }

void ProcessMessages() {
  ScriptState& state = Script();
  const unsigned long long round = state.eventRounds++;
  if (state.stopScheduled && round == state.stopAt) {
    ClickButton(state.stopForm != nullptr ? state.stopForm : state.mainForm, kStopCaption);
  }
}

bool ExecuteOpenDialog(const OpenDialogRequest&, std::string& fileName) {
  if (Script().openFile.empty()) return false;
  fileName = Script().openFile;
  return true;
}

void ShowMessageBox(BoxKind, const std::string&, const std::string&) {}

void Beep() {}

}  // namespace vcl::backend

void vcl::script::ScheduleStop(TForm& form, std::optional<unsigned long long> rounds) {
  backend::ScriptState& state = backend::Script();
  state.stopForm = &form;
  state.stopScheduled = rounds.has_value();
  state.stopAt = state.eventRounds + rounds.value_or(0);
}
