/*
 * Reads a registry key into memory once and answers lookups from that copy. Opening stores the
 * values under folded names and each lookup folds its own name the same way, so both sides must
 * keep using FoldRegistryCase.
 */
#include "platform/window/registry.h"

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

}  // namespace

namespace os {

std::string FoldRegistryCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace os

TRegistry::TRegistry() = default;
TRegistry::~TRegistry() { CloseKey(); }

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  // Closing first means a failed open leaves no values of the previous key behind.
  CloseKey();
  std::optional<os::RegistryStrings> strings = os::ReadRegistryKey(TrimBackslashes(key));
  if (!strings) return false;
  // Of two names that fold alike, emplace keeps the first.
  for (auto& [name, text] : *strings) values_.emplace(os::FoldRegistryCase(name), std::move(text));
  open_ = true;
  return true;
}

bool TRegistry::ValueExists(const std::string& name) const {
  return open_ && values_.count(os::FoldRegistryCase(name)) != 0;
}

std::string TRegistry::ReadString(const std::string& name) const {
  const auto found = values_.find(os::FoldRegistryCase(name));
  return found != values_.end() ? found->second : std::string();
}

void TRegistry::CloseKey() {
  values_.clear();
  open_ = false;
}

}  // namespace vcl
