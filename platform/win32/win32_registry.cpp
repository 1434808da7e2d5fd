// The registry accessor's reads, on the system's own registry.

#include "platform/os.h"
#include "platform/win32/win32_text.h"

// windows.h comes after the platform headers: it defines HKEY_CURRENT_USER
// as a macro, which would rewrite the platform's constant of that name.
#include <windows.h>

#include <vector>

namespace vcl::os {

namespace {

HKEY RootHandle(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::ClassesRoot: return HKEY_CLASSES_ROOT;
    case RegistryRoot::LocalMachine: return HKEY_LOCAL_MACHINE;
    case RegistryRoot::CurrentUser: break;
  }
  return HKEY_CURRENT_USER;
}

// An open key for reading, closed when it goes; never creates one.
class ReadKey {
 public:
  ReadKey(RegistryRoot root, const std::string& keyPath) {
    if (RegOpenKeyExW(RootHandle(root), win32::Widen(keyPath).c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) {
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

}  // namespace

bool RegistryKeyExists(RegistryRoot root, const std::string& keyPath) {
  return ReadKey(root, keyPath).get() != nullptr;
}

std::optional<std::string> RegistryReadString(RegistryRoot root, const std::string& keyPath,
                                              const std::string& valueName) {
  ReadKey key(root, keyPath);
  if (key.get() == nullptr) return std::nullopt;
  const std::wstring name = win32::Widen(valueName);
  // The value may change between asking its size and reading it; ask again
  // until the buffer holds it.
  for (;;) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    // Expandable strings are strings too; they are returned as stored.
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    const LSTATUS status =
        RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got);
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
    // The stored text may or may not carry its NUL; it ends at the first.
    std::size_t length = got / sizeof(wchar_t);
    for (std::size_t i = 0; i < length; ++i) {
      if (data[i] == L'\0') {
        length = i;
        break;
      }
    }
    return win32::Narrow(data.data(), length);
  }
}

}  // namespace vcl::os
