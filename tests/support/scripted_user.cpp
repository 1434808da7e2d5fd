// The user of the scripted executable: the whole program on the headless
// backend, worked as the tests describe in environment variables. What a
// person would see is the trace (platform/trace.h), always on here.
//
// The user clicks 変換 once the window is up, picks SCRIPT_OPEN_FILE in the
// open dialog (cancels when it is unset or empty), clicks 中止 at event
// processing number SCRIPT_STOP_AT (0 = the first; unset = never), presses
// OK on every message box, and closes the window once the start button's
// handler has returned.

#include <cstdlib>
#include <string>

#include "platform/window/backend.h"
#include "platform/window/headless/headless_user.h"
#include "platform/window/trace.h"
#include "tests/support/window_buttons.h"

namespace {

class ScriptedUser final : public vcl::headless::User {
 public:
  ScriptedUser() {
    vcl::trace::Enable();
    if (const char* file = std::getenv("SCRIPT_OPEN_FILE")) openFile_ = file;
    if (const char* stop = std::getenv("SCRIPT_STOP_AT"); stop != nullptr && *stop != '\0') {
      char* end = nullptr;
      stopAt_ = std::strtoull(stop, &end, 10);
      stopScheduled_ = end != stop && *end == '\0';
    }
    vcl::headless::SetUser(this);
  }

  void WindowShown(vcl::TForm& form) override {
    form_ = &form;
    fixture::PressButton(form, fixture::kStartCaption);
    form_ = nullptr;
  }

  void EventsProcessed() override {
    const unsigned long long round = rounds_++;
    if (stopScheduled_ && round == stopAt_ && form_ != nullptr) fixture::PressButton(*form_, fixture::kStopCaption);
  }

  bool PickFile(const vcl::backend::OpenDialogRequest&, std::string& fileName) override {
    if (openFile_.empty()) return false;
    fileName = openFile_;
    return true;
  }

 private:
  std::string openFile_;
  bool stopScheduled_ = false;
  unsigned long long stopAt_ = 0;
  unsigned long long rounds_ = 0;
  vcl::TForm* form_ = nullptr;
};

// Installed before the program's entry runs.
ScriptedUser theUser;

}  // namespace
