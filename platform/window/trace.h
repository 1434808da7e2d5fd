#pragma once

#include <string>

// A trace of what the program shows its user, for tests and for bug reports:
// one line per open dialog ("dialog: FOLDER"), message box ("message: TEXT"),
// beep ("beep: exclamation") and, when the main window has closed, the
// progress bar's last state ("progress: POSITION/MAX"). The shared platform
// code writes it at the one place each of these happens, whatever the
// backend; a backend adds a notice it shows about the system ("notice:
// TEXT"). It goes to standard output when PORTEMINA_TRACE is set and not
// empty, and always in the scripted executable.
namespace vcl::trace {

// Turns the trace on for the rest of the process (the scripted user).
void Enable();

// Writes "kind: text" and a newline at once, a newline inside the text as
// the two characters \n, so that each thing a person would see stays one
// line for the scripts that read it.
void Write(const std::string& kind, const std::string& text);

}  // namespace vcl::trace
