#pragma once

// What the registry accessor asks of the system: one implementation per
// system, posix/ beside this header reading Wine's registry for Linux,
// win32/ the system's own.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vcl::os {

// The string values of an existing key of the current user's registry
// (the path from the root, without leading or trailing backslashes), as
// name and text; values of other types are left out. nullopt when there is
// no such key; nothing is ever created. On Linux each text is Wine's folder
// turned into a path of this system, and a folder that does not map is
// left out.
using RegistryStrings = std::vector<std::pair<std::string, std::string>>;
std::optional<RegistryStrings> ReadRegistryKey(const std::string& keyPath);

// A registry name or key path in the one case it is compared in: the
// registry tells names apart without regard to the case of their ASCII
// letters, and the names the program asks for are ASCII.
std::string FoldRegistryCase(std::string text);

}  // namespace vcl::os
