// The executable's own path and code page 932, from the system.

#include "platform/system/os.h"
#include "platform/system/win32/win32_os.h"
#include "platform/system/win32/win32_text.h"

#include <windows.h>

namespace vcl::win32 {

std::wstring ModulePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::wstring();
    // A path that filled the buffer may have been cut; try a larger one.
    if (n < buffer.size()) return buffer.substr(0, n);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace vcl::win32

namespace vcl::os {

std::string ExecutablePath() { return win32::Narrow(win32::ModulePath()); }

namespace {

DWORD AttributesOf(const std::string& path) {
  return path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(win32::Widen(path).c_str());
}

}  // namespace

bool IsFolder(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsRegularFile(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

CharacterDecoding DecodeShiftJisCharacter(const unsigned char* bytes, std::size_t length, std::string& utf8) {
  // Code page 932's single-byte characters are ASCII and the half-width
  // katakana; Windows maps the unused bytes 0x80, 0xA0 and 0xFD-0xFF to
  // placeholders, which are no characters of the game's names.
  if (length == 1 && bytes[0] >= 0x80 && (bytes[0] < 0xA1 || bytes[0] > 0xDF)) {
    return CharacterDecoding::NotACharacter;
  }
  wchar_t wide[2];
  const int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(bytes),
                                    static_cast<int>(length), wide, 2);
  if (n > 0) {
    utf8 += win32::Narrow(wide, static_cast<std::size_t>(n));
    return CharacterDecoding::Decoded;
  }
  // A code page the system does not have is its failure, not the name's.
  return GetLastError() == ERROR_NO_UNICODE_TRANSLATION ? CharacterDecoding::NotACharacter
                                                        : CharacterDecoding::ConverterFailed;
}

}  // namespace vcl::os
