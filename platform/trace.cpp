/*
 * Hands each trace to the sink if one is set, otherwise prints it as one line when tracing is
 * enabled; all functions share one state.
 */
#include "platform/trace.h"

#include <cstdio>
#include <cstdlib>

namespace vcl::trace {

namespace {

struct TraceState {
  // A variable that is set but empty leaves tracing off.
  bool enabled = [] {
    const char* value = std::getenv("PORTEMINA_TRACE");
    return value != nullptr && *value != '\0';
  }();
  Sink sink = nullptr;
};

TraceState& State() {
  static TraceState state;
  return state;
}

}  // namespace

void Enable() { State().enabled = true; }

void SetSink(Sink sink) { State().sink = sink; }

void Write(const std::string& kind, const std::string& text) {
  const TraceState& state = State();
  // A sink gets the raw text, newlines included, even when tracing is off.
  if (state.sink != nullptr) {
    state.sink(kind, text);
    return;
  }
  if (!state.enabled) return;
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
  std::fflush(stdout);
}

}  // namespace vcl::trace
