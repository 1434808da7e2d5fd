/*
 * Writes trace lines to standard output while a process-wide switch is on.
 */
#include "platform/window/trace.h"

#include <cstdio>
#include <cstdlib>

namespace vcl::trace {

namespace {

struct TraceState {
  // Read once, when State is first called; later changes to the variable have no effect.
  bool enabled = [] {
    const char* value = std::getenv("PORTEMINA_TRACE");
    return value != nullptr && *value != '\0';
  }();
};

TraceState& State() {
  static TraceState state;
  return state;
}

}  // namespace

void Enable() { State().enabled = true; }

void Write(const std::string& kind, const std::string& text) {
  if (!State().enabled) return;
  std::string line = kind + ": ";
  for (char c : text) {
    if (c == '\n') {
      line += "\\n";
    } else {
      line += c;
    }
  }
  line += '\n';
  std::fputs(line.c_str(), stdout);
  // Flushed per line, so lines already written survive a crash.
  std::fflush(stdout);
}

}  // namespace vcl::trace
