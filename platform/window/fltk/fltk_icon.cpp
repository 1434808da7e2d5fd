// The program's icon on the Linux desktop: the PNG of platform/window/icons/, built
// into the executable, so the one file is all a user copies.

#include <FL/Fl_PNG_Image.H>
#include <FL/Fl_Window.H>

#include <cstddef>

#include "platform/window/fltk/fltk_backend.h"
#include "platform/window/fltk/fltk_icon_data.h"

namespace vcl::fltk {

void SetDefaultIcon() {
  static Fl_PNG_Image icon(nullptr, kIconPng, static_cast<int>(kIconPngSize));
  if (icon.w() > 0 && icon.h() > 0) Fl_Window::default_icon(&icon);
}

}  // namespace vcl::fltk
