#include "platform/window/backend.h"
#include "platform/window/controls.h"

namespace vcl::events {

void ButtonPressed(TButton& button) { button.Click(); }

void CloseRequested(TForm& form) { form.Close(); }

void FilesDropped(TForm& form, const std::vector<std::string>& paths) { form.DropFiles(paths); }

}  // namespace vcl::events
