// The registry accessor's reads, on the system's own registry.

#include "platform/window/registry_keys.h"
#include "platform/system/win32/win32_text.h"

// windows.h comes after the platform headers: it defines HKEY_CURRENT_USER
// as a macro, which would rewrite the platform's constant of that name.
#include <windows.h>

#include <algorithm>
#include <vector>

namespace vcl::os {

namespace {

// An open key for reading, closed when it goes; never creates one.
class ReadKey {
 public:
  explicit ReadKey(const std::string& keyPath) {
    if (RegOpenKeyExW(HKEY_CURRENT_USER, win32::Widen(keyPath).c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) {
      key_ = nullptr;
    }
  }
  ~ReadKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  ReadKey(const ReadKey&) = delete;
  ReadKey& operator=(const ReadKey&) = delete;

  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// The text of a string value as stored, which may or may not carry its NUL:
// it ends at the first.
std::string StoredText(const std::vector<wchar_t>& data, DWORD bytes) {
  std::size_t length = bytes / sizeof(wchar_t);
  for (std::size_t i = 0; i < length; ++i) {
    if (data[i] == L'\0') {
      length = i;
      break;
    }
  }
  return win32::Narrow(data.data(), length);
}

}  // namespace

std::optional<RegistryStrings> ReadRegistryKey(const std::string& keyPath) {
  ReadKey key(keyPath);
  if (key.get() == nullptr) return std::nullopt;
  RegistryStrings strings;
  std::vector<wchar_t> name(256);
  std::vector<wchar_t> data(256);
  for (DWORD index = 0;;) {
    DWORD nameLength = static_cast<DWORD>(name.size());
    DWORD type = 0;
    DWORD bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    const LSTATUS status = RegEnumValueW(key.get(), index, name.data(), &nameLength, nullptr, &type,
                                         reinterpret_cast<BYTE*>(data.data()), &bytes);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status == ERROR_MORE_DATA) {
      // A longer name or value than the buffers hold: grow them and ask for
      // the same value again.
      name.resize(name.size() * 2);
      data.resize(std::max<std::size_t>(data.size() * 2, bytes / sizeof(wchar_t) + 1));
      continue;
    }
    if (status != ERROR_SUCCESS) return std::nullopt;
    // Expandable strings are strings too; they are returned as stored.
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
      strings.emplace_back(win32::Narrow(name.data(), nameLength), StoredText(data, bytes));
    }
    ++index;
  }
  return strings;
}

}  // namespace vcl::os
