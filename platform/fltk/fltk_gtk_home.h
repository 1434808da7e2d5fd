#pragma once

// The files and folders GTK's open dialog writes into the user's home on
// its own account (its recently used files, its settings), put back as they
// were after each dialog: the program writes nowhere but its own folder.
// Only platform/fltk/ includes this.

#include <string>
#include <vector>

namespace vcl::fltk {

// GTK's own folders of the user, as GLib names them.
struct GtkUserFolders {
  std::string Config;  // ~/.config
  std::string Data;    // ~/.local/share
  std::string Cache;   // ~/.cache
};

class GtkHomeSnapshot {
 public:
  // Notes how the paths GTK may write are before a dialog.
  explicit GtkHomeSnapshot(const GtkUserFolders& folders);
  // Puts them back so: a file GTK made is removed, one it changed gets its
  // old bytes and permissions back, a folder it made is removed if empty.
  void Restore() const;

 private:
  struct File {
    std::string path;
    bool existed = false;
    std::string bytes;
    unsigned mode = 0;
  };
  struct Folder {
    std::string path;
    bool existed = false;
  };
  std::vector<File> files_;
  std::vector<Folder> folders_;  // parents before their children
};

}  // namespace vcl::fltk
