#include "platform/window/dialogs.h"

#include "platform/window/backend.h"
#include "platform/system/os.h"
#include "platform/window/trace.h"

namespace vcl {

std::vector<FileFilter> ParseFilter(const std::string& filter) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= filter.size() && !filter.empty()) {
    const std::size_t bar = filter.find('|', start);
    if (bar == std::string::npos) {
      parts.push_back(filter.substr(start));
      break;
    }
    parts.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<FileFilter> filters;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    filters.push_back({parts[i], parts[i + 1]});
  }
  return filters;
}

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}

bool TOpenDialog::Execute() {
  backend::OpenDialogRequest request;
  request.Filters = ParseFilter(Filter);
  if (request.Filters.empty()) request.Filters.push_back({"*.*", "*.*"});
  // FilterIndex is one-based; out of range it falls back to the first choice.
  const bool inRange = FilterIndex >= 1 && static_cast<std::size_t>(FilterIndex) <= request.Filters.size();
  request.SelectedFilter = inRange ? static_cast<std::size_t>(FilterIndex - 1) : 0;
  // A folder that is not there (an install folder the game no longer has)
  // opens the dialog at its default, as if none had been given.
  request.InitialDir = os::IsFolder(InitialDir) ? InitialDir : std::string();
  request.HideReadOnly = Options.count(ofHideReadOnly) != 0;
  request.PathMustExist = Options.count(ofPathMustExist) != 0;
  request.FileMustExist = Options.count(ofFileMustExist) != 0;
  request.EnableSizing = Options.count(ofEnableSizing) != 0;
  // Whatever a system's dialog lets through, the program is only ever
  // handed an existing regular file when it asks for one that exists.
  const bool fileMustExist = request.FileMustExist;
  request.Accepts = [fileMustExist](const std::string& path) { return !fileMustExist || os::IsRegularFile(path); };

  trace::Write("dialog", request.InitialDir);
  std::string chosen;
  if (!backend::ExecuteOpenDialog(request, chosen)) return false;
  FileName = chosen;
  return true;
}

}  // namespace vcl
