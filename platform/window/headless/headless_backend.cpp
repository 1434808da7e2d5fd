// A backend without a display. The window exists only as the shared code's
// state; what happens to it comes from the user that the executable or the
// harness installed (headless_user.h).

#include "platform/window/backend.h"
#include "platform/window/controls.h"
#include "platform/window/headless/headless_user.h"

namespace vcl::headless {

namespace {

User* theUser = nullptr;

}  // namespace

void SetUser(User* user) { theUser = user; }

}  // namespace vcl::headless

namespace vcl::backend {

using headless::theUser;

void Initialize() {}

void CreateFormWindow(TForm& form) { form.NativeHandle = &form; }
void DestroyFormWindow(TForm& form) { form.NativeHandle = nullptr; }

void ControlChanged(TControl&) {}
void FormChanged(TForm&) {}
void FocusControl(TControl&) {}
void CloseFormWindow(TForm&) {}
void CursorChanged(TCursor) {}

void RunMessageLoop(TForm& mainForm) {
  if (theUser != nullptr) theUser->WindowShown(mainForm);
}

void ProcessMessages() {
  if (theUser != nullptr) theUser->EventsProcessed();
}

bool ExecuteOpenDialog(const OpenDialogRequest& request, std::string& fileName) {
  // A pick closes the dialog at once; one refused is no choice.
  return theUser != nullptr && theUser->PickFile(request, fileName) && request.Accepts(fileName);
}

void ShowMessageBox(BoxKind, const std::string&, const std::string& text) {
  if (theUser != nullptr) theUser->MessageShown(text);
}

void Beep() {}

void ProcessEnding(int status) {
  if (theUser != nullptr) theUser->ProcessEnding(status);
}

}  // namespace vcl::backend
