#include <fstream>
#include <sstream>

#include "platform/os.h"
#include "platform/posix/wine_registry.h"

namespace vcl::os {

namespace {

// Wine's user.reg holds HKEY_CURRENT_USER; the other roots are not read.
std::optional<wine::RegistryKey> ReadKey(RegistryRoot root, const std::string& keyPath) {
  if (root != RegistryRoot::CurrentUser) return std::nullopt;
  std::ifstream file(wine::PrefixFolder() + "/user.reg", std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return wine::FindKey(text.str(), keyPath);
}

}  // namespace

bool RegistryKeyExists(RegistryRoot root, const std::string& keyPath) {
  return ReadKey(root, keyPath).has_value();
}

std::optional<std::string> RegistryReadString(RegistryRoot root, const std::string& keyPath,
                                              const std::string& valueName) {
  std::optional<wine::RegistryKey> key = ReadKey(root, keyPath);
  if (!key) return std::nullopt;
  auto value = key->find(wine::ToLowerAscii(valueName));
  if (value == key->end() || !value->second.IsString) return std::nullopt;
  // The values this registry is asked for are folders of the Windows side.
  return wine::MapFolder(wine::PrefixFolder(), value->second.Text);
}

}  // namespace vcl::os
