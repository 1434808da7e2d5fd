#pragma once

// What the FLTK backend's files share: the screen's scale, the fonts picked
// for the form's faces, and the main window.
// Only platform/window/fltk/ includes this.

#include <FL/Enumerations.H>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/form_layout.h"

class Fl_Window;

namespace vcl::fltk {

// Design pixels (at DesignDpi) to pixels of this screen.
int Scale(int designPixels);
// How far FLTK draws a box's label in from the box's edge, at any
// resolution: a label meant to start at x lies in a box from x - 3.
constexpr int kLabelIndent = 3;
void SetScreenDpi(double dpi);
double ScreenDpi();

// An FLTK font for a face name of the form description and its pixel size.
struct ResolvedFont {
  Fl_Font Face;
  Fl_Fontsize Size;
};
ResolvedFont ResolveFont(const FontLayout& font);

// True once no face covering Japanese was found for a face name: the
// program's texts then show as boxes.
bool JapaneseFontMissing();
// A sans-serif font without regard to Japanese, for text that must show
// where no Japanese face does; its size in design pixels.
ResolvedFont LatinFont(int designSize);

// Makes FLTK's default face (used by its own widgets: the message box, its
// file chooser) the family chosen for this face name.
void UseAsDefaultFace(const FontLayout& font);

// The main form's window, once it is shown: dialogs centre on it.
Fl_Window* MainWindow();

// The work area (without the desktop's panels) of the monitor that holds
// most of `window`; the first monitor's when the window is not shown.
void WorkAreaOf(Fl_Window* window, int& x, int& y, int& w, int& h);

// The window's title, readable by the window manager whatever its locale.
void SetWindowTitle(Fl_Window& window, const std::string& title);

// Shows a dialog through `show`, which maps it and returns its window, as a
// dialog of `owner` for the window manager from its first appearance: kept
// in front of it, minimised with it, asking for no minimise and maximise
// buttons, with `title` as its caption. openbox grants no maximise but keeps
// the minimise button of every window with a title bar; it minimises the
// dialog and its owner together.
void ShowDialog(const std::function<Fl_Window&()>& show, Fl_Window* owner, const std::string& title);

// GTK's open dialog, where the system has GTK 3 or 2 (loaded at run time).
struct GtkChoice {
  std::string Name;
  std::vector<std::string> Patterns;  // matched without regard to case
};
struct GtkChooserRequest {
  std::string Title;
  std::vector<GtkChoice> Choices;
  std::size_t Selected = 0;
  std::string Folder;  // empty: the current folder
  std::function<bool(const std::string& path)> Accepts;
};
bool GtkChooserAvailable();
// Shows the dialog modal to the main window until the user picks a file
// request.Accepts (true, with its path) or cancels.
bool RunGtkChooser(const GtkChooserRequest& request, std::string& fileName);

// The program's icon, for every window it shows.
void SetDefaultIcon();

// The executable's file name, without its folder: the prefix of the lines
// the backend writes to standard error, and the window's class.
std::string ExecutableName();

}  // namespace vcl::fltk
