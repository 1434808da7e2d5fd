// GTK's open dialog, loaded at run time where the system has GTK 3 or GTK 2,
// so that the executable needs no GTK to start. FLTK's own wrapper of it adds a
// second "all files" choice, a check box in its own language and opens at
// "Recently Used" without a folder; this one is set up as the program's
// other dialogs are: its choices once, GTK's texts alone, the current folder
// by default, modal to the main window.

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <string>

#include "platform/window/fltk/fltk_backend.h"
#include "platform/window/fltk/fltk_home_snapshot.h"

namespace vcl::fltk {

namespace {

// The few parts of GTK's interface used here, as its documentation gives
// them; its objects are only passed back to it.
using Pointer = void*;
using Signal = void (*)();
constexpr int kActionOpen = 0;        // GTK_FILE_CHOOSER_ACTION_OPEN
constexpr int kResponseNone = -1;     // GTK_RESPONSE_NONE
constexpr int kResponseDeleted = -4;  // GTK_RESPONSE_DELETE_EVENT
constexpr int kResponseAccept = -3;   // GTK_RESPONSE_ACCEPT
constexpr int kResponseCancel = -6;   // GTK_RESPONSE_CANCEL

struct Gtk {
  int major = 0;  // 3 or 2
  int (*init_check)(int*, char***);
  Pointer (*file_chooser_dialog_new)(const char*, Pointer, int, const char*, ...);
  Pointer (*file_filter_new)();
  void (*file_filter_set_name)(Pointer, const char*);
  void (*file_filter_add_pattern)(Pointer, const char*);
  void (*file_chooser_add_filter)(Pointer, Pointer);
  void (*file_chooser_set_filter)(Pointer, Pointer);
  int (*file_chooser_set_current_folder)(Pointer, const char*);
  char* (*file_chooser_get_filename)(Pointer);
  void (*window_set_modal)(Pointer, int);
  void (*window_set_wmclass)(Pointer, const char*, const char*);
  void (*widget_realize)(Pointer);
  void (*widget_show)(Pointer);
  void (*widget_destroy)(Pointer);
  Pointer (*widget_get_window)(Pointer);
  // GTK 2 wraps a window of another client in one call, GTK 3 in two.
  Pointer (*gdk_window_foreign_new)(unsigned int);
  Pointer (*gdk_display_get_default)();
  Pointer (*gdk_x11_window_foreign_new_for_display)(Pointer, unsigned long);
  void (*gdk_set_allowed_backends)(const char*);
  void (*gdk_window_set_transient_for)(Pointer, Pointer);
  const char* (*get_user_config_dir)();
  const char* (*get_user_data_dir)();
  const char* (*get_user_cache_dir)();
  int (*events_pending)();
  int (*main_iteration_do)(int);
  void (*gdk_flush)();
  unsigned long (*signal_connect_data)(Pointer, const char*, Signal, Pointer, Pointer, int);
  void (*free)(Pointer);
};

template <typename F>
bool Find(void* library, const char* name, F& function) {
  function = reinterpret_cast<F>(dlsym(library, name));
  return function != nullptr;
}

// The functions both versions have under the same names.
bool FindCommon(void* library, Gtk& gtk) {
  return Find(library, "gtk_init_check", gtk.init_check) &&
         Find(library, "gtk_file_chooser_dialog_new", gtk.file_chooser_dialog_new) &&
         Find(library, "gtk_file_filter_new", gtk.file_filter_new) &&
         Find(library, "gtk_file_filter_set_name", gtk.file_filter_set_name) &&
         Find(library, "gtk_file_filter_add_pattern", gtk.file_filter_add_pattern) &&
         Find(library, "gtk_file_chooser_add_filter", gtk.file_chooser_add_filter) &&
         Find(library, "gtk_file_chooser_set_filter", gtk.file_chooser_set_filter) &&
         Find(library, "gtk_file_chooser_set_current_folder", gtk.file_chooser_set_current_folder) &&
         Find(library, "gtk_file_chooser_get_filename", gtk.file_chooser_get_filename) &&
         Find(library, "gtk_window_set_modal", gtk.window_set_modal) &&
         Find(library, "gtk_window_set_wmclass", gtk.window_set_wmclass) &&
         Find(library, "gtk_widget_realize", gtk.widget_realize) && Find(library, "gtk_widget_show", gtk.widget_show) &&
         Find(library, "gtk_widget_destroy", gtk.widget_destroy) &&
         Find(library, "gtk_widget_get_window", gtk.widget_get_window) &&
         Find(library, "gdk_window_set_transient_for", gtk.gdk_window_set_transient_for) &&
         Find(library, "g_get_user_config_dir", gtk.get_user_config_dir) &&
         Find(library, "g_get_user_data_dir", gtk.get_user_data_dir) &&
         Find(library, "g_get_user_cache_dir", gtk.get_user_cache_dir) &&
         Find(library, "gtk_events_pending", gtk.events_pending) &&
         Find(library, "gtk_main_iteration_do", gtk.main_iteration_do) && Find(library, "gdk_flush", gtk.gdk_flush) &&
         Find(library, "g_signal_connect_data", gtk.signal_connect_data) && Find(library, "g_free", gtk.free);
}

// GTK 3 where it is installed, else GTK 2, with the functions that differ.
bool Open(Gtk& gtk) {
  if (void* library = dlopen("libgtk-3.so.0", RTLD_LAZY | RTLD_LOCAL)) {
    gtk.major = 3;
    if (FindCommon(library, gtk) && Find(library, "gdk_display_get_default", gtk.gdk_display_get_default) &&
        Find(library, "gdk_x11_window_foreign_new_for_display", gtk.gdk_x11_window_foreign_new_for_display) &&
        Find(library, "gdk_set_allowed_backends", gtk.gdk_set_allowed_backends)) {
      return true;
    }
    dlclose(library);
  }
  if (void* library = dlopen("libgtk-x11-2.0.so.0", RTLD_LAZY | RTLD_LOCAL)) {
    gtk.major = 2;
    if (FindCommon(library, gtk) && Find(library, "gdk_window_foreign_new", gtk.gdk_window_foreign_new)) return true;
    dlclose(library);
  }
  return false;
}

// What GTK writes into the user's folders on its own account: its recently
// used files and GTK 2's dialog settings, with the folders it makes for
// them and for its own use, where GLib puts the user's folders.
HomeSnapshot GtkHome(const Gtk& gtk) {
  const std::string config = gtk.get_user_config_dir(), data = gtk.get_user_data_dir();
  std::vector<std::string> folders = FolderWithParents(data);
  for (const std::string& folder : FolderWithParents(config + "/gtk-2.0")) folders.push_back(folder);
  folders.push_back(config + "/gtk-3.0");
  folders.push_back(gtk.get_user_cache_dir());
  return HomeSnapshot({data + "/recently-used.xbel", config + "/gtk-2.0/gtkfilechooser.ini"}, folders);
}

// GTK, loaded and started once; nullptr where it is not installed or
// cannot reach the display.
const Gtk* LoadGtk() {
  static bool tried = false;
  static Gtk gtk{};
  static bool loaded = false;
  if (tried) return loaded ? &gtk : nullptr;
  tried = true;
  if (!Open(gtk)) return nullptr;
  if (gtk.major == 3) {
    // The main window is an X window, which GTK 3 can own a dialog of only
    // through its X backend, whatever other display the session offers.
    gtk.gdk_set_allowed_backends("x11");
    // The dialog's settings (the columns shown, its size) stay in this
    // process: GTK 3 would store them in the user's settings.
    setenv("GSETTINGS_BACKEND", "memory", 1);
  }
  // GTK sets the process's whole locale from the environment as it starts,
  // which its texts need; the rest of the program keeps the one it had, but
  // for the characters' encoding, in which GTK's warnings are written.
  const std::string locale = std::setlocale(LC_ALL, nullptr);
  const HomeSnapshot home = GtkHome(gtk);
  const int started = gtk.init_check(nullptr, nullptr);
  home.Restore();
  std::setlocale(LC_ALL, locale.c_str());
  std::setlocale(LC_MESSAGES, "");
  std::setlocale(LC_CTYPE, "");
  loaded = started != 0;
  return loaded ? &gtk : nullptr;
}

// GTK matches patterns with regard to case; the program's patterns match
// without, as on Windows: "*.DAT" becomes "*.[dD][aA][tT]".
std::string AnyCase(const std::string& pattern) {
  std::string out;
  for (char c : pattern) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      out += '[';
      out += static_cast<char>(std::tolower(u));
      out += static_cast<char>(std::toupper(u));
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

void Responded(Pointer, int response, Pointer data) { *static_cast<int*>(data) = response; }

// While the dialog is up the main window is drawn but takes no input, as
// under a modal dialog of any toolkit; the window manager shows why.
int IgnoreEvent(int, Fl_Window*) { return 0; }

}  // namespace

bool GtkChooserAvailable() { return LoadGtk() != nullptr; }

bool RunGtkChooser(const GtkChooserRequest& request, std::string& fileName) {
  const Gtk* gtk = LoadGtk();
  if (gtk == nullptr) return false;
  // GTK adds a file chosen to the user's recently used files and stores the
  // dialog's settings, some of it only while a later dialog runs: what each
  // dialog has written is undone as it closes.
  const HomeSnapshot home = GtkHome(*gtk);
  Pointer dialog = gtk->file_chooser_dialog_new(request.Title.c_str(), nullptr, kActionOpen, "gtk-cancel",
                                                kResponseCancel, "gtk-open", kResponseAccept, nullptr);
  const char* xclass = Fl_Window::default_xclass();
  if (xclass != nullptr) gtk->window_set_wmclass(dialog, xclass, xclass);
  Pointer selected = nullptr;
  for (std::size_t i = 0; i < request.Choices.size(); ++i) {
    Pointer filter = gtk->file_filter_new();
    gtk->file_filter_set_name(filter, request.Choices[i].Name.c_str());
    for (const std::string& pattern : request.Choices[i].Patterns) {
      gtk->file_filter_add_pattern(filter, AnyCase(pattern).c_str());
    }
    gtk->file_chooser_add_filter(dialog, filter);
    if (i == request.Selected) selected = filter;
  }
  if (selected != nullptr) gtk->file_chooser_set_filter(dialog, selected);
  std::string folder = request.Folder;
  if (folder.empty()) {
    char current[4096];
    if (getcwd(current, sizeof current) != nullptr) folder = current;
  }
  if (!folder.empty()) gtk->file_chooser_set_current_folder(dialog, folder.c_str());

  gtk->window_set_modal(dialog, 1);
  gtk->widget_realize(dialog);
  Fl_Window* owner = MainWindow();
  if (owner != nullptr && owner->shown()) {
    const unsigned long xid = fl_xid(owner);
    Pointer foreign = gtk->major == 3 ? gtk->gdk_x11_window_foreign_new_for_display(gtk->gdk_display_get_default(), xid)
                                      : gtk->gdk_window_foreign_new(static_cast<unsigned int>(xid));
    gtk->gdk_window_set_transient_for(gtk->widget_get_window(dialog), foreign);
  }
  int response = kResponseNone;
  gtk->signal_connect_data(dialog, "response", reinterpret_cast<Signal>(&Responded), &response, nullptr, 0);
  gtk->widget_show(dialog);

  const Fl_Event_Dispatch previous = Fl::event_dispatch();
  Fl::event_dispatch(&IgnoreEvent);
  bool chosen = false;
  for (;;) {
    while (response == kResponseNone) {
      while (gtk->events_pending()) gtk->main_iteration_do(0);
      if (response == kResponseNone) Fl::wait(0.02);
    }
    if (response != kResponseAccept) break;
    char* name = gtk->file_chooser_get_filename(dialog);
    const std::string path = name != nullptr ? name : "";
    if (name != nullptr) gtk->free(name);
    // A choice refused is none, and the dialog stays.
    if (request.Accepts(path)) {
      fileName = path;
      chosen = true;
      break;
    }
    response = kResponseNone;
  }
  // Closed from its title bar or by Escape, GTK has destroyed it already.
  if (response != kResponseDeleted) gtk->widget_destroy(dialog);
  // The dialog is off the screen before the conversion starts.
  while (gtk->events_pending()) gtk->main_iteration_do(0);
  gtk->gdk_flush();
  home.Restore();
  Fl::event_dispatch(previous);
  return chosen;
}

}  // namespace vcl::fltk
