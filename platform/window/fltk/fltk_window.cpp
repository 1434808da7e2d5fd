// The desktop window on Linux: the main form as an FLTK window, its controls
// built from the form description and scaled from the design's 120 pixels
// per inch to the screen's.

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Progress.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <errno.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/window/application.h"
#include "platform/window/backend.h"
#include "platform/window/fltk/fltk_backend.h"
#include "platform/window/fltk/fltk_home_snapshot.h"
#include "platform/window/trace.h"

namespace vcl::fltk {

namespace {

double screenDpi = DesignDpi;
Fl_Window* mainWindow = nullptr;

// The layout gives the window's outer size on the desktop it was designed
// for; here the window manager adds its own frame, so the window keeps the
// inside of that size: a fixed frame of 4 pixels and a caption of 24 at the
// design's resolution.
constexpr int kDesignFrame = 4;
constexpr int kDesignCaption = 24;

// The desktop's own text resolution (HiDPI desktops set 144 or 192) wins
// over the screen's reported size, which many X servers fix at 96 whatever
// the monitor.
double DesktopDpi() {
  if (const char* xft = XGetDefault(fl_display, "Xft", "dpi")) {
    const double dpi = std::atof(xft);
    if (dpi > 0) return dpi;
  }
  float horizontal = 0, vertical = 0;
  Fl::screen_dpi(horizontal, vertical, 0);
  return horizontal > 0 ? horizontal : 96.0;
}

Fl_Color ColorOf(SystemColor color) {
  return color == SystemColor::BtnFace ? FL_BACKGROUND_COLOR : FL_FOREGROUND_COLOR;
}

// Paths of the files in a drop: FLTK hands over the text the source gave,
// a URI list ("file:///a%20b", one a line) from file managers, or plain
// paths from some others.
std::vector<std::string> DroppedPaths(const std::string& text) {
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line.compare(0, 7, "file://") == 0) {
      const std::size_t slash = line.find('/', 7);  // after an optional host name
      if (slash == std::string::npos) continue;
      std::string path;
      for (std::size_t i = slash; i < line.size(); ++i) {
        if (line[i] == '%' && i + 2 < line.size() && std::isxdigit(static_cast<unsigned char>(line[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(line[i + 2]))) {
          path += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
          i += 2;
        } else {
          path += line[i];
        }
      }
      paths.push_back(path);
    } else if (line[0] == '/') {
      paths.push_back(line);
    }
  }
  return paths;
}

class FormWindow : public Fl_Double_Window {
 public:
  FormWindow(TForm& form, int w, int h) : Fl_Double_Window(w, h), form_(form) { callback(&FormWindow::CloseRequested); }

  int handle(int event) override {
    switch (event) {
      case FL_DND_ENTER:
      case FL_DND_DRAG:
        // The whole window takes the drop, whatever control lies under the
        // pointer: FLTK hands the release to the widget it last saw there.
        if (form_.OnDropFiles) {
          Fl::belowmouse(this);
          return 1;
        }
        break;
      case FL_DND_LEAVE:
      case FL_DND_RELEASE:
        if (form_.OnDropFiles) return 1;
        break;
      case FL_PASTE:
        if (form_.OnDropFiles) {
          // The source waits for the drop to be taken, so the conversion it
          // starts runs from the event loop, after this event.
          dropped_ = DroppedPaths(std::string(Fl::event_text(), static_cast<std::size_t>(Fl::event_length())));
          Fl::add_timeout(0.0, &FormWindow::DeliverDrop, this);
          return 1;
        }
        break;
      default:
        break;
    }
    return Fl_Double_Window::handle(event);
  }

  ~FormWindow() override { Fl::remove_timeout(&FormWindow::DeliverDrop, this); }

 private:
  static void CloseRequested(Fl_Widget* widget, void*) {
    // Escape closes dialogs, not this window.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    events::CloseRequested(static_cast<FormWindow*>(widget)->form_);
  }

  static void DeliverDrop(void* data) {
    auto* window = static_cast<FormWindow*>(data);
    const std::vector<std::string> paths = std::move(window->dropped_);
    events::FilesDropped(window->form_, paths);
  }

  TForm& form_;
  std::vector<std::string> dropped_;
};

// Enter presses the focused button, as Space does and as it does on the
// desktop the program was made for.
class FormButton : public Fl_Button {
 public:
  FormButton(int x, int y, int w, int h) : Fl_Button(x, y, w, h) {}

  int handle(int event) override {
    if (event == FL_KEYBOARD && Fl::focus() == this &&
        (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter) &&
        (Fl::event_state() & (FL_SHIFT | FL_CTRL | FL_ALT | FL_META)) == 0) {
      do_callback();
      return 1;
    }
    return Fl_Button::handle(event);
  }
};

void ButtonPressed(Fl_Widget*, void* control) { events::ButtonPressed(*static_cast<TButton*>(control)); }

Fl_Widget* MakeWidget(TControl& control) {
  const ControlLayout& layout = control.Layout;
  const int x = Scale(layout.Left), y = Scale(layout.Top);
  const int w = Scale(layout.Width), h = Scale(layout.Height);
  Fl_Widget* widget = nullptr;
  switch (layout.Kind) {
    case ControlKind::Label: {
      auto* box = new Fl_Box(x, y, w, h);
      box->box(FL_NO_BOX);
      box->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE);
      widget = box;
      break;
    }
    case ControlKind::Button: {
      auto* button = new FormButton(x, y, w, h);
      button->callback(&ButtonPressed, &control);
      widget = button;
      break;
    }
    case ControlKind::ProgressBar: {
      auto* bar = new Fl_Progress(x, y, w, h);
      bar->selection_color(fl_rgb_color(0x30, 0x80, 0xd8));
      widget = bar;
      break;
    }
  }
  const FontLayout& font = layout.HasOwnFont ? layout.Font : control.Parent.Layout().Font;
  const ResolvedFont resolved = ResolveFont(font);
  widget->labelfont(resolved.Face);
  widget->labelsize(resolved.Size);
  widget->labelcolor(ColorOf(font.Color));
  control.NativeHandle = widget;
  return widget;
}

// Labels grow to their text, as they do on the desktop the form was made
// for: the face that stands in for the designed one may run wider or
// taller. A label that would then pass the window's designed margin widens
// the window, which keeps its centre; the window never shrinks. The window
// is redrawn because the old text may reach past the new.
void FitLabel(const TControl& control, Fl_Widget& label) {
  int w = 0, h = 0;
  label.measure_label(w, h);
  // FLTK draws a left-aligned label 3 pixels in from each side of its box.
  w += 2 * kLabelIndent;
  const ControlLayout& layout = control.Layout;
  label.size(std::max(w, Scale(layout.Width)), std::max(h, Scale(layout.Height)));
  Fl_Window* window = label.window();
  if (window == nullptr) return;
  const int designClient = control.Parent.Layout().Width - 2 * kDesignFrame;
  const int margin = Scale(std::max(0, designClient - layout.Left - layout.Width));
  const int needed = label.x() + label.w() + margin;
  if (needed > window->w()) {
    const int grown = needed - window->w();
    if (!control.Parent.Layout().CanResize) window->size_range(needed, window->h(), needed, window->h());
    window->resize(window->x() - grown / 2, window->y(), needed, window->h());
  }
  window->redraw();
}

// Where no face covers Japanese, every text of the window is boxes and its
// buttons look alike; a notice in a Latin font below the form's controls
// says why and what to install. The window grows by its height.
const char kNoJapaneseFontNotice[] =
    "No Japanese font is installed, so the texts above show as boxes. Install one, such as Debian's package "
    "fonts-ipafont-gothic or fonts-noto-cjk, and start the program again.";
constexpr int kNoticeMargin = 10;
constexpr int kNoticeTextSize = 13;

void AddFontNotice(Fl_Window& window) {
  const int margin = Scale(kNoticeMargin);
  const ResolvedFont font = LatinFont(kNoticeTextSize);
  fl_font(font.Face, font.Size);
  int textW = window.w() - 2 * margin - 2 * kLabelIndent, textH = 0;
  fl_measure(kNoJapaneseFontNotice, textW, textH, 0);
  auto* notice = new Fl_Box(margin, window.h(), window.w() - 2 * margin, textH + margin);
  notice->box(FL_NO_BOX);
  notice->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
  notice->labelfont(font.Face);
  notice->labelsize(font.Size);
  notice->label(kNoJapaneseFontNotice);
  window.add(notice);
  window.size(window.w(), window.h() + notice->h());
  trace::Write("notice", kNoJapaneseFontNotice);
}

void ShowState(TControl& control) {
  auto* widget = static_cast<Fl_Widget*>(control.NativeHandle);
  if (widget == nullptr) return;
  if (control.Enabled) {
    widget->activate();
  } else {
    widget->deactivate();
  }
  if (auto* bar = dynamic_cast<TProgressBar*>(&control)) {
    auto* progress = static_cast<Fl_Progress*>(widget);
    progress->minimum(static_cast<float>(bar->Min.get()));
    progress->maximum(static_cast<float>(bar->Max.get()));
    progress->value(static_cast<float>(bar->Position.get()));
  } else {
    widget->copy_label(control.Caption.get().c_str());
    if (control.Layout.Kind == ControlKind::Label) FitLabel(control, *widget);
  }
  widget->redraw();
}

}  // namespace

// Where the system cannot tell the program's file (no /proc), the last part
// of the name it was started by, which the C library keeps from the command
// line, names it.
std::string ExecutableName() {
  const std::string& path = Application->ExeName;
  if (path.empty()) return program_invocation_short_name;
  return path.substr(path.find_last_of('/') + 1);
}

int Scale(int designPixels) { return static_cast<int>(std::lround(designPixels * screenDpi / DesignDpi)); }

void SetScreenDpi(double dpi) { screenDpi = dpi; }

double ScreenDpi() { return screenDpi; }

Fl_Window* MainWindow() { return mainWindow; }

void WorkAreaOf(Fl_Window* window, int& x, int& y, int& w, int& h) {
  const int monitor =
      window != nullptr && window->shown() ? Fl::screen_num(window->x(), window->y(), window->w(), window->h()) : 0;
  Fl::screen_xywh(x, y, w, h, monitor);
  // FLTK gives the desktop's work area (the screen without its panels) for
  // all monitors together; this monitor's is the part of it on the monitor.
  const int left = std::max(x, Fl::x()), top = std::max(y, Fl::y());
  const int right = std::min(x + w, Fl::x() + Fl::w()), bottom = std::min(y + h, Fl::y() + Fl::h());
  if (right > left && bottom > top) {
    x = left;
    y = top;
    w = right - left;
    h = bottom - top;
  }
}

}  // namespace vcl::fltk

namespace vcl::backend {

using namespace vcl::fltk;

void Initialize() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
      std::fprintf(stderr, "%s: no X display (DISPLAY is not set); start it from a desktop session\n",
                   ExecutableName().c_str());
    } else {
      std::fprintf(stderr, "%s: cannot open the X display %s\n", ExecutableName().c_str(), name);
    }
    std::exit(1);
  }
  fl_open_display(display);
  // FLTK reads its options from the user's home once, at the first asked
  // for, and writes the file again as it does: here, and put back so.
  {
    const HomeSnapshot kept = FltkSettings();
    Fl::option(Fl::OPTION_FNFC_USES_GTK);
    kept.Restore();
  }
  Fl::get_system_colors();
  Fl::scheme("gtk+");
  SetScreenDpi(DesktopDpi());
  // Every window of the program, dialogs included, carries the executable's
  // name as its X class: scripts and window managers find it by that, as
  // they cannot match the Japanese title.
  static const std::string xclass = ExecutableName();
  Fl_Window::default_xclass(xclass.c_str());
}

void CreateFormWindow(TForm& form) {
  const FormLayout& layout = form.Layout();
  const int w = Scale(layout.Width - 2 * kDesignFrame);
  const int h = Scale(layout.Height - 2 * kDesignFrame - kDesignCaption);
  UseAsDefaultFace(layout.Font);

  auto* window = new FormWindow(form, w, h);
  window->color(ColorOf(layout.Color));
  window->copy_label(form.Caption.get().c_str());
  // FLTK moves the focus in the order of a window's children.
  for (TControl* control : InTabOrder(form)) window->add(MakeWidget(*control));
  window->end();
  for (const auto& control : form.Controls()) ShowState(*control);
  if (JapaneseFontMissing()) AddFontNotice(*window);

  // A label may have widened the window, the notice made it taller.
  if (!layout.CanResize) window->size_range(window->w(), window->h(), window->w(), window->h());
  int sx = 0, sy = 0, sw = 0, sh = 0;
  Fl::screen_work_area(sx, sy, sw, sh, 0);
  window->position(sx + (sw - window->w()) / 2, sy + (sh - window->h()) / 2);

  form.NativeHandle = window;
  mainWindow = window;
  SetDefaultIcon();
  window->show();
  SetWindowTitle(*window, form.Caption);
}

void DestroyFormWindow(TForm& form) {
  auto* window = static_cast<Fl_Window*>(form.NativeHandle);
  for (const auto& control : form.Controls()) control->NativeHandle = nullptr;
  form.NativeHandle = nullptr;
  mainWindow = nullptr;
  delete window;
}

void ControlChanged(TControl& control) { ShowState(control); }

void FormChanged(TForm& form) {
  if (auto* window = static_cast<Fl_Window*>(form.NativeHandle)) {
    window->copy_label(form.Caption.get().c_str());
    SetWindowTitle(*window, form.Caption);
  }
}

void FocusControl(TControl& control) {
  if (auto* widget = static_cast<Fl_Widget*>(control.NativeHandle)) widget->take_focus();
}

void CloseFormWindow(TForm& form) {
  if (auto* window = static_cast<Fl_Window*>(form.NativeHandle)) window->hide();
}

void CursorChanged(TCursor cursor) {
  if (mainWindow == nullptr) return;
  mainWindow->cursor(cursor == crHourGlass ? FL_CURSOR_WAIT : FL_CURSOR_DEFAULT);
  Fl::flush();
}

void RunMessageLoop(TForm& mainForm) {
  auto* window = static_cast<Fl_Window*>(mainForm.NativeHandle);
  while (window != nullptr && window->shown()) Fl::wait();
}

void ProcessMessages() { Fl::check(); }

}  // namespace vcl::backend
