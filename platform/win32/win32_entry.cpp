#include "platform/application.h"

#include <windows.h>

// The process entry on Windows hands over to the program's own entry. The
// command line is not read: the tool takes no arguments.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return ProgramMain(); }
