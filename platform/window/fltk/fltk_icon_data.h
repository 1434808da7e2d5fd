#pragma once

// The bytes of platform/window/icons/portemina-conv.png, written into a source file
// by the build (fltk_icon_data.cpp.in).

#include <cstddef>

namespace vcl::fltk {

extern const unsigned char kIconPng[];
extern const std::size_t kIconPngSize;

}  // namespace vcl::fltk
