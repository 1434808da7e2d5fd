#include "platform/window/registry.h"

#include <cctype>
#include <optional>

#include "platform/window/registry_keys.h"

namespace vcl {

namespace {

std::string TrimBackslashes(const std::string& path) {
  const std::size_t first = path.find_first_not_of('\\');
  if (first == std::string::npos) return std::string();
  const std::size_t last = path.find_last_not_of('\\');
  return path.substr(first, last - first + 1);
}

// Registry names differ in case only for letters of ASCII here: the names
// the program asks for are ASCII.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

TRegistry::TRegistry() = default;
TRegistry::~TRegistry() { CloseKey(); }

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  CloseKey();
  std::optional<os::RegistryStrings> strings = os::ReadRegistryKey(TrimBackslashes(key));
  if (!strings) return false;
  for (auto& [name, text] : *strings) values_.emplace(Lower(name), std::move(text));
  open_ = true;
  return true;
}

bool TRegistry::ValueExists(const std::string& name) const { return open_ && values_.count(Lower(name)) != 0; }

std::string TRegistry::ReadString(const std::string& name) const {
  const auto found = values_.find(Lower(name));
  return found != values_.end() ? found->second : std::string();
}

void TRegistry::CloseKey() {
  values_.clear();
  open_ = false;
}

}  // namespace vcl
