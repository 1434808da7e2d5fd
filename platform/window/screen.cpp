/*
 * Keeps the one screen object and passes its cursor changes to the backend.
 */
#include "platform/window/screen.h"

#include "platform/window/backend.h"

namespace vcl {

namespace {

TScreen theScreen;

}  // namespace

TScreen* Screen = &theScreen;

TScreen::TScreen()
    : Cursor(crDefault, [this](const TCursor& cursor) {
        // Assigning here instead of calling store would re-enter this setter endlessly.
        Cursor.store(cursor == crHourGlass ? crHourGlass : crDefault);
        backend::CursorChanged(Cursor);
      }) {}

}  // namespace vcl
