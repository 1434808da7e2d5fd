// The open-file dialog, the message box and the beep on the Linux desktop.

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Native_File_Chooser.H>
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

// A pattern as the choosers match it. "*.*" matches every name on Windows,
// with or without a dot; several patterns of one choice become "{a,b}".
std::string FltkPattern(const std::string& patterns) {
  std::string joined;
  std::size_t start = 0;
  int count = 0;
  for (;;) {
    const std::size_t end = patterns.find(';', start);
    std::string pattern = patterns.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (pattern == "*.*") pattern = "*";
    joined += (count++ > 0 ? "," : "") + pattern;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return count > 1 ? "{" + joined + "}" : joined;
}

// FLTK's own chooser shows each choice as "description (pattern)" and takes
// the pattern from the first parenthesis on, so the description's own
// parentheses become full-width ones.
std::string FltkDescription(const std::string& description) {
  std::string text;
  for (char c : description) {
    if (c == '(') {
      text += "（";
    } else if (c == ')') {
      text += "）";
    } else {
      text += c;
    }
  }
  return text;
}

// "description\tpattern" per choice, one per line.
std::string FltkFilter(const std::vector<FileFilter>& filters) {
  std::string text;
  for (const FileFilter& filter : filters) {
    if (!text.empty()) text += '\n';
    text += FltkDescription(filter.Description) + '\t' + FltkPattern(filter.Pattern);
  }
  return text;
}

// Sizes of the message box at the design's resolution, close to those of
// the desktop the program was made for.
constexpr int kBoxMargin = 20;
constexpr int kBoxMinTextWidth = 200;
constexpr int kOkWidth = 94;
constexpr int kOkHeight = 29;
constexpr int kBoxTextSize = 15;

void CloseBox(Fl_Widget* widget, void*) {
  Fl_Window* window = widget->as_window() != nullptr ? widget->as_window() : widget->window();
  window->hide();
}

}  // namespace

bool ExecuteOpenDialog(const OpenDialogRequest& request, std::string& fileName) {
  // BROWSE_FILE picks one existing file in both of FLTK's choosers (its own
  // and GTK's), which is what PathMustExist and FileMustExist ask; neither
  // has a read-only box to hide, and both can be resized.
  Fl_Native_File_Chooser chooser(Fl_Native_File_Chooser::BROWSE_FILE);
  const std::string filter = FltkFilter(request.Filters);
  chooser.filter(filter.c_str());
  chooser.filter_value(static_cast<int>(request.SelectedFilter));
  if (!request.InitialDir.empty()) chooser.directory(request.InitialDir.c_str());
  if (chooser.show() != 0 || chooser.filename() == nullptr || *chooser.filename() == '\0') return false;
  fileName = chooser.filename();
  return true;
}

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

  const int w = std::max(textW, okW) + 2 * margin;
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
  window.show();
  ok.take_focus();
  while (window.shown()) Fl::wait();
}

// FLTK has no exclamation sound of its own; its message beep rings the
// display's bell.
void Beep() { fl_beep(FL_BEEP_MESSAGE); }

}  // namespace vcl::backend
