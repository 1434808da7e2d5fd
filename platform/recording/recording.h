#pragma once

// The recording backend: no display and no user. It keeps the texts of the
// message boxes the program shows, in order, so that a harness running the
// program inside its own process (the fuzz targets, in-process tests) can
// read them. Message boxes return at once, as if OK were pressed; the open
// dialog is always cancelled; event processing finds no events.

#include <string>
#include <vector>

namespace vcl::recording {

// Every message box text shown since the last call, oldest first.
std::vector<std::string> TakeMessages();

}  // namespace vcl::recording
