#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/window/backend_types.h"
#include "platform/window/controls.h"

namespace vcl {

enum TOpenOption { ofHideReadOnly, ofPathMustExist, ofFileMustExist, ofEnableSizing };
using TOpenOptions = std::set<TOpenOption>;

// Splits "text|pattern|text|pattern" into its choices. A trailing text
// without a pattern is dropped.
std::vector<FileFilter> ParseFilter(const std::string& filter);

class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* AOwner);

  std::string Filter;
  int FilterIndex = 1;  // one-based, as in the class library
  std::string InitialDir;
  std::string FileName;
  TOpenOptions Options = {ofHideReadOnly, ofEnableSizing};

  // Shows the dialog; true with FileName set when the user picked a file.
  bool Execute();
};

}  // namespace vcl
