#pragma once

// What the platform layer asks of the operating system (file streams are in
// file_stream.h). One implementation per system: posix/ beside this header
// for Linux (shared by the scripted and desktop backends), win32/ for
// Windows.

#include <cstddef>
#include <string>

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

}  // namespace vcl::os
