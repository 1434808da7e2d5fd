#pragma once

#include <string>

namespace vcl {

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine };
constexpr RegistryRoot HKEY_CURRENT_USER = RegistryRoot::CurrentUser;

// The registry accessor. On Windows it is the system's registry; on Linux,
// where the game runs under Wine, it is Wine's. A value that is not a string
// counts as absent.
class TRegistry {
 public:
  TRegistry();
  ~TRegistry();

  RegistryRoot RootKey = HKEY_CURRENT_USER;

  // Opens an existing key for reading; nothing is ever created. A leading
  // backslash starts the path at the root key; a relative path continues
  // from the key that is open.
  bool OpenKeyReadOnly(const std::string& key);
  bool ValueExists(const std::string& name);
  std::string ReadString(const std::string& name);
  void CloseKey();

 private:
  std::string currentPath_;
  bool open_ = false;
};

}  // namespace vcl
