#pragma once

// What the Win32 backend's files share about the main window. Include the
// platform headers before this one: it brings in windows.h, whose macros
// would rewrite some of their names.

#include <windows.h>

namespace vcl::win32 {

// The window that owns the modal dialogs and message boxes, so that they
// stay in front of it and it waits for them; nullptr before it exists.
HWND DialogOwner();

// The font of the main window's controls, which carries the program's
// Japanese texts; before the window exists, the system's message font in a
// Japanese face.
LOGFONTW WindowFont();

}  // namespace vcl::win32
