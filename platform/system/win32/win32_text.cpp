#include "platform/system/win32/win32_text.h"

#include <windows.h>

namespace vcl::win32 {

// Invalid UTF-8 or lone surrogates are replaced rather than refused: a text
// shown to the user or a path is better with U+FFFD than empty.
std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int size = static_cast<int>(utf8.size());
  const int wide = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), wide);
  return out;
}

std::string Narrow(const wchar_t* utf16, std::size_t length) {
  if (length == 0) return std::string();
  const int size = static_cast<int>(length);
  const int narrow = WideCharToMultiByte(CP_UTF8, 0, utf16, size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(narrow), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16, size, out.data(), narrow, nullptr, nullptr);
  return out;
}

std::string Narrow(const std::wstring& utf16) { return Narrow(utf16.data(), utf16.size()); }

}  // namespace vcl::win32
