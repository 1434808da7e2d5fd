#include "platform/system/paths.h"

#include <algorithm>
#include <cctype>

namespace vcl {

namespace {

bool IsWindowsDelimiter(char c) { return c == '\\' || c == ':'; }

// CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9 name devices on Windows,
// whatever follows a dot and in any case.
bool IsReservedWindowsName(const std::string& name) {
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  std::transform(stem.begin(), stem.end(), stem.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
  return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) && stem[3] >= '1' &&
         stem[3] <= '9';
}

}  // namespace

std::string ExtractFileDir(const std::string& path, PathStyle style) {
  if (style == PathStyle::Posix) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
  }
  // UTF-8 never puts an ASCII byte inside a character, so every backslash
  // byte found here is a real separator.
  const std::size_t last = path.find_last_of("\\:");
  if (last == std::string::npos) return std::string();
  std::size_t end = last + 1;
  if (path[last] == '\\' && last > 0 && !IsWindowsDelimiter(path[last - 1])) end = last;
  return path.substr(0, end);
}

std::string FolderPrefixOf(const std::string& path, PathStyle style) {
  const std::string folder = ExtractFileDir(path, style);
  if (style == PathStyle::Posix) return folder == "/" ? folder : folder + "/";
  return folder + "\\";
}

bool IsSafeFileName(const std::string& name, PathStyle style) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find_first_of("/\\:") != std::string::npos) return false;
  return style != PathStyle::Windows || !IsReservedWindowsName(name);
}

}  // namespace vcl
