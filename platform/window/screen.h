#pragma once

// The screen object of the class library: what the program sets for all of
// its windows at once. Here that is the mouse pointer's shape.

#include "platform/window/backend_types.h"
#include "platform/window/property.h"

namespace vcl {

class TScreen {
 public:
  TScreen();

  // The pointer over every window of the program: crHourGlass while it is
  // busy, crDefault (each control's own) otherwise. Any other value shows
  // as crDefault.
  Property<TCursor> Cursor;
};

extern TScreen* Screen;

}  // namespace vcl
