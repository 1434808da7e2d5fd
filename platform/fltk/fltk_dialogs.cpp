// The message box and the beep on the Linux desktop.

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <string>

#include "platform/backend.h"
#include "platform/fltk/fltk_backend.h"

namespace vcl::backend {

using namespace vcl::fltk;

namespace {

// Sizes of the message box at the design's resolution, close to those of
// the desktop the program was made for.
constexpr int kBoxMargin = 20;
constexpr int kBoxMinTextWidth = 200;
constexpr int kOkWidth = 94;
constexpr int kOkHeight = 29;
constexpr int kBoxTextSize = 15;
// Room a window manager's title bar takes beside the caption: its buttons
// and margins.
constexpr int kCaptionFrame = 140;

void CloseBox(Fl_Widget* widget, void*) {
  Fl_Window* window = widget->as_window() != nullptr ? widget->as_window() : widget->window();
  window->hide();
}

}  // namespace

void ShowMessageBox(BoxKind, const std::string& caption, const std::string& text) {
  const int margin = Scale(kBoxMargin);
  const int okW = Scale(kOkWidth), okH = Scale(kOkHeight);
  const Fl_Fontsize size = static_cast<Fl_Fontsize>(Scale(kBoxTextSize));

  // The text keeps its lines; one wider than most of the screen wraps.
  int sx = 0, sy = 0, sw = 0, sh = 0;
  Fl::screen_work_area(sx, sy, sw, sh, 0);
  fl_font(FL_HELVETICA, size);
  int textW = sw * 3 / 4, textH = 0;
  fl_measure(text.c_str(), textW, textH, 0);
  textW = std::max(textW, Scale(kBoxMinTextWidth));

  // The box is wide enough for its caption in the title bar as well, which
  // window managers draw in a larger, bold face.
  const int captionW = static_cast<int>(fl_width(caption.c_str()) * 1.25) + Scale(kCaptionFrame);
  const int w = std::max({textW + 2 * margin, okW + 2 * margin, captionW});
  textW = w - 2 * margin;
  const int h = margin + textH + margin + okH + margin;
  Fl_Window window(w, h);
  window.copy_label(caption.c_str());
  window.callback(&CloseBox);

  Fl_Box message(margin, margin, textW, textH);
  message.box(FL_NO_BOX);
  message.align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
  message.labelfont(FL_HELVETICA);
  message.labelsize(size);
  message.copy_label(text.c_str());

  Fl_Button ok((w - okW) / 2, h - margin - okH, okW, okH, "OK");
  ok.labelsize(size);
  ok.shortcut(FL_Enter);
  ok.callback(&CloseBox);
  window.end();
  window.size_range(w, h, w, h);
  window.set_modal();

  Fl_Window* owner = MainWindow();
  if (owner != nullptr && owner->shown()) {
    window.position(owner->x() + (owner->w() - w) / 2, owner->y() + (owner->h() - h) / 2);
  } else {
    window.position(sx + (sw - w) / 2, sy + (sh - h) / 2);
  }
  ShowDialog(
      [&]() -> Fl_Window& {
        window.show();
        return window;
      },
      owner, caption);
  ok.take_focus();
  while (window.shown()) Fl::wait();
}

// FLTK has no exclamation sound of its own; its message beep rings the
// display's bell.
void Beep() { fl_beep(FL_BEEP_MESSAGE); }

// Nothing of the window needs saving: the system takes it down with the
// process.
void ProcessEnding(int) {}

}  // namespace vcl::backend
