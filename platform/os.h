#pragma once

// What the platform layer asks of the operating system (file streams are in
// file_stream.h). One implementation
// per system: platform/posix/ for Linux (shared by the scripted and desktop
// backends), platform/win32/ for Windows. Only platform/ includes this.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vcl::os {

// The running executable's full path, UTF-8.
std::string ExecutablePath();

// Whether a path names an existing folder, or an existing regular file
// (symbolic links followed), as the open dialog's choices must.
bool IsFolder(const std::string& path);
bool IsRegularFile(const std::string& path);

// Decodes one Shift-JIS character (one or two bytes) to UTF-8, appended to
// utf8. NotACharacter when the bytes are no character of code page 932;
// ConverterFailed when the system's converter could not be opened or did
// not work, which says nothing about the bytes.
enum class CharacterDecoding { Decoded, NotACharacter, ConverterFailed };
CharacterDecoding DecodeShiftJisCharacter(const unsigned char* bytes, std::size_t length, std::string& utf8);

// The string values of an existing key of the current user's registry
// (the path from the root, without leading or trailing backslashes), as
// name and text; values of other types are left out. nullopt when there is
// no such key; nothing is ever created. On Linux each text is Wine's folder
// turned into a path of this system, and a folder that does not map is
// left out.
using RegistryStrings = std::vector<std::pair<std::string, std::string>>;
std::optional<RegistryStrings> ReadRegistryKey(const std::string& keyPath);

}  // namespace vcl::os
