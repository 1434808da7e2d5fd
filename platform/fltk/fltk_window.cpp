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

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/fltk/fltk_backend.h"
#include "platform/application.h"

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

std::string ExecutableName() {
  const std::string& path = Application->ExeName;
  return path.substr(path.find_last_of('/') + 1);
}

Fl_Color ColorOf(SystemColor color) {
  return color == SystemColor::BtnFace ? FL_BACKGROUND_COLOR : FL_FOREGROUND_COLOR;
}

class FormWindow : public Fl_Double_Window {
 public:
  FormWindow(int w, int h) : Fl_Double_Window(w, h) {
    callback(&FormWindow::CloseRequested);
  }

  // A button's handler may run for long (a whole conversion, with events
  // processed in between). A close asked for meanwhile is kept until it has
  // returned, so no handler outlives its window.
  void RunHandler(TButton& button) {
    ++handlersRunning_;
    struct Done {
      FormWindow& window;
      ~Done() {
        if (--window.handlersRunning_ == 0 && window.closePending_) window.hide();
      }
    } done{*this};
    button.Click();
  }

 private:
  static void CloseRequested(Fl_Widget* widget, void*) {
    auto* window = static_cast<FormWindow*>(widget);
    // Escape closes dialogs, not this window.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    if (window->handlersRunning_ > 0) {
      window->closePending_ = true;
      return;
    }
    window->hide();
  }

  int handlersRunning_ = 0;
  bool closePending_ = false;
};

void ButtonPressed(Fl_Widget* widget, void* control) {
  static_cast<FormWindow*>(widget->window())->RunHandler(*static_cast<TButton*>(control));
}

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
      auto* button = new Fl_Button(x, y, w, h);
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
// for; the window is redrawn because the old text may reach past the new.
void FitLabel(const TControl& control, Fl_Widget& label) {
  int w = 0, h = 0;
  label.measure_label(w, h);
  label.size(std::max(w, Scale(control.Layout.Width)), label.h());
  if (label.window() != nullptr) label.window()->redraw();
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

int Scale(int designPixels) { return static_cast<int>(std::lround(designPixels * screenDpi / DesignDpi)); }

void SetScreenDpi(double dpi) { screenDpi = dpi; }

Fl_Window* MainWindow() { return mainWindow; }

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

  auto* window = new FormWindow(w, h);
  window->color(ColorOf(layout.Color));
  window->copy_label(form.Caption.get().c_str());
  // FLTK moves the focus in the order of a window's children.
  for (TControl* control : InTabOrder(form)) window->add(MakeWidget(*control));
  window->end();
  for (const auto& control : form.Controls()) ShowState(*control);

  if (!layout.CanResize) window->size_range(w, h, w, h);
  int sx = 0, sy = 0, sw = 0, sh = 0;
  Fl::screen_work_area(sx, sy, sw, sh, 0);
  window->position(sx + (sw - w) / 2, sy + (sh - h) / 2);

  form.NativeHandle = window;
  mainWindow = window;
  window->show();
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
  if (auto* window = static_cast<Fl_Window*>(form.NativeHandle)) window->copy_label(form.Caption.get().c_str());
}

void RunMessageLoop(TForm& mainForm) {
  auto* window = static_cast<Fl_Window*>(mainForm.NativeHandle);
  while (window != nullptr && window->shown()) Fl::wait();
}

void ProcessMessages() { Fl::check(); }

}  // namespace vcl::backend
