/*
 * Passes what a backend reports on to the button or form concerned, whose own methods decide
 * whether handlers run.
 */
#include "platform/application.h"
#include "platform/backend.h"
#include "platform/controls.h"

namespace vcl::events {

void ButtonPressed(TButton& button) { button.Click(); }

void CloseRequested(TForm& form) { form.Close(); }

void FilesDropped(TForm& form, const std::vector<std::string>& paths) { form.DropFiles(paths); }

const std::string& ExecutablePath() { return Application->ExeName; }

}  // namespace vcl::events
