#pragma once

// What the Windows files of the system part share beyond os.h.

#include <string>

namespace vcl::win32 {

// The running executable's full path as the system gives it; empty when it
// gives none.
std::wstring ModulePath();

}  // namespace vcl::win32
