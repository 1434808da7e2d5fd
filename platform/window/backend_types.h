#pragma once

// The small values that pass the seam to a backend (backend.h) as they are,
// and that the program's own headers use too: below both, so that the seam
// needs nothing above it.

#include <string>

namespace vcl {

// One choice of an open dialog's filter.
struct FileFilter {
  std::string Description;
  std::string Pattern;  // one or more patterns joined by ';'
};

// The pointer shapes the program asks for, with the class library's values.
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crHourGlass = -11;

}  // namespace vcl
