#pragma once

#include <string>

namespace vcl {

enum class PathStyle { Windows, Posix };

#ifdef _WIN32
constexpr PathStyle NativePathStyle = PathStyle::Windows;
#else
constexpr PathStyle NativePathStyle = PathStyle::Posix;
#endif

// The folder part of a file's path, like a path library's "directory of".
// Windows: the text up to the last backslash or colon, a trailing backslash
// removed unless it follows a colon or another backslash ("C:\Games\a.exe"
// gives "C:\Games", "C:\a.exe" gives "C:\"). POSIX: the text before the
// last slash, "/" for a file in the root, "" when there is no slash.
std::string ExtractFileDir(const std::string& path, PathStyle style = NativePathStyle);

// The prefix that names files in the folder holding `path`: its folder
// followed by one separator ("C:\Games\", "C:\\" for a drive's root, which
// Windows accepts). A POSIX root is its own prefix: "/".
std::string FolderPrefixOf(const std::string& path, PathStyle style = NativePathStyle);

// Whether a file of this name (a single name, UTF-8) can be created inside
// a folder without leaving it: not empty, not "." or "..", no '/', '\' or
// ':'; for Windows also none of its reserved device names (CON, PRN, AUX,
// NUL, COM1-COM9, LPT1-LPT9, with any extension, in any case).
bool IsSafeFileName(const std::string& name, PathStyle style = NativePathStyle);

}  // namespace vcl
