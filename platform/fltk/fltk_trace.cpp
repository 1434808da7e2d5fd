// A trace of what the desktop tool shows its user, for tests and for bug
// reports: PORTEMINA_TRACE set to anything but empty writes one line per
// dialog, message box, beep and the progress bar's last state on standard
// output, in the scripted backend's form.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/fltk/fltk_backend.h"

namespace vcl::fltk {

void Trace(const char* kind, const std::string& text) {
  static const bool enabled = [] {
    const char* value = std::getenv("PORTEMINA_TRACE");
    return value != nullptr && *value != '\0';
  }();
  if (!enabled) return;
  std::string line = std::string(kind) + ": ";
  for (char c : text) {
    if (c == '\n') {
      line += "\\n";
    } else {
      line += c;
    }
  }
  line += '\n';
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace vcl::fltk
