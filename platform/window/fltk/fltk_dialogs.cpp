// The message box and the beep on the Linux desktop.

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/fl_utf8.h>

#include <algorithm>
#include <string>

#include "platform/window/backend.h"
#include "platform/window/fltk/fltk_backend.h"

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
// Room a window manager's frame takes around a window: its borders, and its
// title bar above.
constexpr int kFrameSides = 8;
constexpr int kFrameHeight = 40;

// Breaks each line of `text` that is wider than `maxWidth` in the current
// font: at its last space that fits, else before the character that does
// not fit, as a path or a Japanese sentence has no space to break at.
std::string WrapLines(const std::string& text, int maxWidth) {
  std::string wrapped;
  std::size_t lineStart = 0;
  while (lineStart <= text.size()) {
    std::size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    std::size_t start = lineStart;
    while (start < lineEnd) {
      std::size_t end = start, lastSpace = std::string::npos;
      while (end < lineEnd) {
        const int length = fl_utf8len1(text[end]);
        const std::size_t next = std::min(lineEnd, end + static_cast<std::size_t>(length > 0 ? length : 1));
        if (end > start && fl_width(text.data() + start, static_cast<int>(next - start)) > maxWidth) break;
        if (text[end] == ' ') lastSpace = end;
        end = next;
      }
      if (end < lineEnd && lastSpace != std::string::npos && lastSpace > start) {
        wrapped.append(text, start, lastSpace - start);
        start = lastSpace + 1;
      } else {
        wrapped.append(text, start, end - start);
        start = end;
      }
      if (start < lineEnd) wrapped += '\n';
    }
    if (lineEnd < text.size()) wrapped += '\n';
    lineStart = lineEnd + 1;
  }
  return wrapped;
}

void CloseBox(Fl_Widget* widget, void*) {
  Fl_Window* window = widget->as_window() != nullptr ? widget->as_window() : widget->window();
  window->hide();
}

}  // namespace

void ShowMessageBox(BoxKind, const std::string& caption, const std::string& text) {
  const int margin = Scale(kBoxMargin);
  const int okW = Scale(kOkWidth), okH = Scale(kOkHeight);
  const Fl_Fontsize size = static_cast<Fl_Fontsize>(Scale(kBoxTextSize));

  // The text keeps its lines; one wider than most of the monitor wraps, and
  // the box stays within the monitor the main window is on, whatever its
  // caption and text.
  Fl_Window* owner = MainWindow();
  int sx = 0, sy = 0, sw = 0, sh = 0;
  WorkAreaOf(owner, sx, sy, sw, sh);
  fl_font(FL_HELVETICA, size);
  const std::string wrapped = WrapLines(text, sw * 3 / 4 - 2 * margin);
  int textW = 0, textH = 0;
  fl_measure(wrapped.c_str(), textW, textH, 0);
  textW = std::max(textW, Scale(kBoxMinTextWidth));

  // The box is wide enough for its caption in the title bar as well, which
  // window managers draw in a larger, bold face.
  const int captionW = static_cast<int>(fl_width(caption.c_str()) * 1.25) + Scale(kCaptionFrame);
  const int w = std::min(std::max({textW + 2 * margin, okW + 2 * margin, captionW}), sw - Scale(kFrameSides));
  textW = w - 2 * margin;
  const int h = std::min(margin + textH + margin + okH + margin, sh - Scale(kFrameHeight));
  textH = h - 3 * margin - okH;
  Fl_Window window(w, h);
  window.copy_label(caption.c_str());
  window.callback(&CloseBox);

  // FLTK draws a left-aligned label 3 pixels in from each side of its box.
  Fl_Box message(margin - kLabelIndent, margin, textW + 2 * kLabelIndent, textH);
  message.box(FL_NO_BOX);
  message.align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
  message.labelfont(FL_HELVETICA);
  message.labelsize(size);
  message.copy_label(wrapped.c_str());

  Fl_Button ok((w - okW) / 2, h - margin - okH, okW, okH, "OK");
  ok.labelsize(size);
  ok.shortcut(FL_Enter);
  ok.callback(&CloseBox);
  window.end();
  window.size_range(w, h, w, h);
  window.set_modal();

  int x = sx + (sw - w) / 2, y = sy + (sh - h) / 2;
  if (owner != nullptr && owner->shown()) {
    x = std::clamp(owner->x() + (owner->w() - w) / 2, sx, sx + sw - w - Scale(kFrameSides));
    y = std::clamp(owner->y() + (owner->h() - h) / 2, sy + Scale(kFrameHeight), sy + sh - h);
  }
  window.position(x, y);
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
