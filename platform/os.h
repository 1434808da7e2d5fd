#pragma once

// What the platform layer asks of the operating system (file streams are in
// file_stream.h). One implementation
// per system: platform/posix/ for Linux (shared by the scripted and desktop
// backends), platform/win32/ for Windows. Only platform/ includes this.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/registry.h"

namespace vcl::os {

// The running executable's full path, UTF-8.
std::string ExecutablePath();

// Decodes one Shift-JIS character (one or two bytes) to UTF-8; false when
// the bytes are no character of code page 932.
bool DecodeShiftJisCharacter(const unsigned char* bytes, std::size_t length, std::string& utf8);

bool RegistryKeyExists(RegistryRoot root, const std::string& keyPath);

// A string value of an existing key; nullopt for a missing value or one
// that is not a string. On Linux the string is Wine's folder turned into a
// path of this system, and a folder that does not map is not found.
std::optional<std::string> RegistryReadString(RegistryRoot root, const std::string& keyPath,
                                              const std::string& valueName);

}  // namespace vcl::os
