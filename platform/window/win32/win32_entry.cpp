#include "platform/window/application.h"

#include <windows.h>

namespace {

// DLLs are looked for in the system folder only, never in the tool's own
// folder, where the archive's entries are written. Set before any DLL but
// kernel32 and the C runtime is loaded: all others are delay-loaded. Only
// through kernel32's export, which a Windows without the call lacks.
void LoadSystemDllsFromTheSystemFolder() {
  using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
  const auto setDefaultDllDirectories = reinterpret_cast<SetDefaultDllDirectoriesFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
  if (setDefaultDllDirectories != nullptr) setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace

// The process entry on Windows hands over to the program's own entry. The
// command line is not read: the tool takes no arguments.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  LoadSystemDllsFromTheSystemFolder();
  return ProgramMain();
}
