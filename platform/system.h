#pragma once

#include <string>

namespace vcl {

// The one exception type the platform raises; the application object shows
// it in its standard error box.
class Exception {
 public:
  explicit Exception(std::string message) : Message(std::move(message)) {}
  virtual ~Exception() = default;
  std::string Message;
};

// The program's own full path (parameter 0), as text.
std::string ParamStr(int index);

// Ends the process at once with this status through the standard library's
// normal exit: exit handlers run and open streams are flushed and closed.
// When a halt handler is set, Halt calls it first; a handler that returns
// still ends the process.
[[noreturn]] void Halt(int status);

// Lets a harness that runs the program inside its own process (the fuzz
// targets) see the end of the process instead of suffering it, by throwing
// from the handler. nullptr, the default, leaves Halt as it is.
using HaltHandler = void (*)(int status);
void SetHaltHandler(HaltHandler handler);

}  // namespace vcl
