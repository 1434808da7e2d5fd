// A trace of what the desktop tool shows its user, for tests and for bug
// reports: PORTEMINA_TRACE set to anything but empty writes one line per
// dialog, message box, beep and the progress bar's last state on standard
// output, in the scripted backend's form.

#include <cstdlib>
#include <string>

#include "platform/fltk/fltk_backend.h"
#include "platform/trace_line.h"

namespace vcl::fltk {

void Trace(const char* kind, const std::string& text) {
  static const bool enabled = [] {
    const char* value = std::getenv("PORTEMINA_TRACE");
    return value != nullptr && *value != '\0';
  }();
  if (!enabled) return;
  WriteTraceLine(kind, text);
}

}  // namespace vcl::fltk
