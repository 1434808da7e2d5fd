#pragma once

// The files and folders a toolkit's dialog writes into the user's home on
// its own account (recently used files, the dialog's settings), put back as
// they were after the dialog: the program writes nowhere but its own
// folder. Only platform/fltk/ includes this.

#include <string>
#include <vector>

namespace vcl::fltk {

class HomeSnapshot {
 public:
  // Notes how these files and folders are; a folder's parents come before
  // it.
  HomeSnapshot(const std::vector<std::string>& files, const std::vector<std::string>& folders);
  // Puts them back so: a file made since is removed, one changed gets its
  // old bytes and permissions back, a folder made since is removed if empty.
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
  std::vector<Folder> folders_;
};

// A folder and each of its parents, the outermost first.
std::vector<std::string> FolderWithParents(const std::string& folder);

// FLTK's settings in the home: its options, which it writes again as it
// reads them, and its chooser's, which the chooser stores.
HomeSnapshot FltkSettings();

}  // namespace vcl::fltk
