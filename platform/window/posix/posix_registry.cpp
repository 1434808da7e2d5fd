#include <fstream>
#include <sstream>

#include "platform/window/registry_keys.h"
#include "platform/window/posix/wine_registry.h"

namespace vcl::os {

// Wine's user.reg holds the current user's registry; it is read and parsed
// once per opened key.
std::optional<RegistryStrings> ReadRegistryKey(const std::string& keyPath) {
  const std::string prefix = wine::PrefixFolder();
  std::ifstream file(prefix + "/user.reg", std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  std::optional<wine::RegistryKey> key = wine::FindKey(text.str(), keyPath);
  if (!key) return std::nullopt;
  RegistryStrings strings;
  for (const auto& [name, value] : *key) {
    if (!value.IsString) continue;
    // The values this registry is asked for are folders of the Windows side.
    if (std::optional<std::string> folder = wine::MapFolder(prefix, value.Text)) strings.emplace_back(name, *folder);
  }
  return strings;
}

}  // namespace vcl::os
