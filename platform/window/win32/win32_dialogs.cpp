// The open-file dialog and the beep.

#include <string>

#include "platform/window/backend.h"
#include "platform/system/win32/win32_text.h"
#include "platform/window/win32/win32_window.h"

#include <commdlg.h>

namespace vcl::backend {

namespace {

// The dialog's filter: pairs of description and pattern, each ended by a
// NUL, the whole list by a second NUL.
std::wstring FilterList(const std::vector<FileFilter>& filters) {
  std::wstring list;
  for (const FileFilter& filter : filters) {
    list += win32::Widen(filter.Description);
    list += L'\0';
    list += win32::Widen(filter.Pattern);
    list += L'\0';
  }
  list += L'\0';
  return list;
}

}  // namespace

bool ExecuteOpenDialog(const OpenDialogRequest& request, std::string& fileName) {
  const std::wstring filter = FilterList(request.Filters);
  // The dialog takes a starting folder of fewer than MAX_PATH characters
  // only (a longer one crashes some versions of it); a longer one is treated
  // as a folder that is not there, and the dialog opens at its default.
  std::wstring initialDir = win32::Widen(request.InitialDir);
  if (initialDir.size() >= MAX_PATH) initialDir.clear();
  // Room for the longest path the system takes, not only MAX_PATH.
  std::wstring chosen(32768, L'\0');

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = win32::DialogOwner();
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = static_cast<DWORD>(request.SelectedFilter + 1);
  dialog.lpstrFile = chosen.data();
  dialog.nMaxFile = static_cast<DWORD>(chosen.size());
  dialog.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
  dialog.Flags = OFN_EXPLORER;
  if (request.HideReadOnly) dialog.Flags |= OFN_HIDEREADONLY;
  if (request.PathMustExist) dialog.Flags |= OFN_PATHMUSTEXIST;
  if (request.FileMustExist) dialog.Flags |= OFN_FILEMUSTEXIST;
  if (request.EnableSizing) dialog.Flags |= OFN_ENABLESIZING;

  if (!GetOpenFileNameW(&dialog)) return false;
  fileName = win32::Narrow(chosen.c_str(), std::char_traits<wchar_t>::length(chosen.c_str()));
  // The system's dialog has closed on its own checks; a choice the
  // program's rule refuses is no choice.
  return request.Accepts(fileName);
}

void Beep() { ::MessageBeep(MB_ICONEXCLAMATION); }

// Nothing of the window needs saving: the system takes it down with the
// process.
void ProcessEnding(int) {}

}  // namespace vcl::backend
