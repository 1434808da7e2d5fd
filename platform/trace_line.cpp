/*
 * Formats one trace line and prints it unconditionally; whether to trace is left to the caller.
 */
#include "platform/trace_line.h"

#include <cstdio>

namespace vcl {

void WriteTraceLine(const std::string& kind, const std::string& text) {
  std::string line = kind + ": ";
  for (char c : text) {
    if (c == '\n') {
      line += "\\n";
    } else {
      line += c;
    }
  }
  line += '\n';
  // A single write for the whole line.
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace vcl
