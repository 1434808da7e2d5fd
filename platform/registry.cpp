/*
 * Tracks a current key path and an open flag, and answers each query by passing that path with
 * RootKey to the os functions, so no system handle is kept between calls.
 */
#include "platform/registry.h"

#include "platform/os.h"
#include "platform/application.h"

namespace vcl {

namespace {

// Registry paths are kept without leading or trailing backslashes.
std::string TrimBackslashes(const std::string& path) {
  const std::size_t first = path.find_first_not_of('\\');
  if (first == std::string::npos) return std::string();
  const std::size_t last = path.find_last_not_of('\\');
  return path.substr(first, last - first + 1);
}

}  // namespace

TRegistry::TRegistry() = default;
TRegistry::~TRegistry() { CloseKey(); }

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  std::string path = TrimBackslashes(key);
  const bool relative = key.empty() || key.front() != '\\';
  // With A\B open, "C\" leads to A\B\C, an empty key to A\B again, and "\C" to C under the root.
  if (relative && open_ && !currentPath_.empty()) {
    path = path.empty() ? currentPath_ : currentPath_ + "\\" + path;
  }
  // A failed open leaves the earlier key current.
  if (!os::RegistryKeyExists(RootKey, path)) return false;
  currentPath_ = path;
  open_ = true;
  return true;
}

bool TRegistry::ValueExists(const std::string& name) {
  return open_ && os::RegistryReadString(RootKey, currentPath_, name).has_value();
}

std::string TRegistry::ReadString(const std::string& name) {
  if (!open_) return std::string();
  std::optional<std::string> value = os::RegistryReadString(RootKey, currentPath_, name);
  // Absent and empty values read alike here; ValueExists tells them apart.
  return value ? *value : std::string();
}

void TRegistry::CloseKey() {
  open_ = false;
  currentPath_.clear();
}

}  // namespace vcl
