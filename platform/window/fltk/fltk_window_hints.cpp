// What the window manager is told about the program's windows beyond what
// FLTK tells it: titles it can read in any locale, and which windows are
// dialogs of the main one.

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <functional>
#include <string>

#include "platform/window/fltk/fltk_backend.h"

namespace vcl::fltk {

namespace {

Atom AtomOf(const char* name) { return XInternAtom(fl_display, name, False); }

// The hints of the Motif window manager, which most window managers read:
// which buttons of the frame a window has.
struct MotifHints {
  unsigned long flags, functions, decorations;
  long inputMode;
  unsigned long status;
};
constexpr unsigned long kMotifFunctions = 1, kMotifDecorations = 2;
constexpr unsigned long kFunctionMove = 4, kFunctionClose = 32;
constexpr unsigned long kDecorBorder = 2, kDecorTitle = 8, kDecorMenu = 16;

}  // namespace

void SetWindowTitle(Fl_Window& window, const std::string& title) {
  if (!window.shown()) return;
  const Window xid = fl_xid(&window);
  // FLTK writes the UTF-8 bytes into WM_NAME as if they were Latin-1; the
  // older property gets the title as compound text, which holds Japanese
  // in any locale, and the newer one the UTF-8 itself.
  char* list[] = {const_cast<char*>(title.c_str())};
  XTextProperty property{};
  if (Xutf8TextListToTextProperty(fl_display, list, 1, XStdICCTextStyle, &property) >= Success) {
    XSetWMName(fl_display, xid, &property);
    XSetWMIconName(fl_display, xid, &property);
    XFree(property.value);
  }
  const Atom utf8 = AtomOf("UTF8_STRING");
  for (const char* name : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"}) {
    XChangeProperty(fl_display, xid, AtomOf(name), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  }
  XFlush(fl_display);
}

void ShowDialog(const std::function<Fl_Window&()>& show, Fl_Window* owner, const std::string& title) {
  // A window manager reads a window's type and frame hints when the window
  // is first mapped and keeps them. FLTK maps a window as it creates it, so
  // the server is held for this client alone from before the map to after
  // the hints: the window manager handles the map only once they are there.
  // Nothing here waits for the window to appear, which it may never do when
  // the user is quicker than the window manager.
  XGrabServer(fl_display);
  struct Release {
    ~Release() {
      XUngrabServer(fl_display);
      XFlush(fl_display);
    }
  } release;
  Fl_Window& dialog = show();
  if (!dialog.shown()) return;
  const Window xid = fl_xid(&dialog);
  if (owner != nullptr && owner->shown()) XSetTransientForHint(fl_display, xid, fl_xid(owner));
  const Atom dialogType = AtomOf("_NET_WM_WINDOW_TYPE_DIALOG");
  XChangeProperty(fl_display, xid, AtomOf("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&dialogType), 1);
  const Atom states[] = {AtomOf("_NET_WM_STATE_MODAL"), AtomOf("_NET_WM_STATE_SKIP_TASKBAR")};
  XChangeProperty(fl_display, xid, AtomOf("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(states), 2);
  MotifHints hints{kMotifFunctions | kMotifDecorations, kFunctionMove | kFunctionClose,
                   kDecorBorder | kDecorTitle | kDecorMenu, 0, 0};
  const Atom motif = AtomOf("_MOTIF_WM_HINTS");
  XChangeProperty(fl_display, xid, motif, motif, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&hints),
                  5);
  SetWindowTitle(dialog, title);
}

}  // namespace vcl::fltk
