#pragma once

#include <map>
#include <string>

namespace vcl {

// The program reads the current user's registry only.
enum class RegistryRoot { CurrentUser };
constexpr RegistryRoot HKEY_CURRENT_USER = RegistryRoot::CurrentUser;

// The registry accessor, for reading. On Windows it is the system's
// registry; on Linux, where the game runs under Wine, it is Wine's. Opening
// a key reads its string values once; they are kept until CloseKey. A value
// that is not a string counts as absent.
class TRegistry {
 public:
  TRegistry();
  ~TRegistry();

  RegistryRoot RootKey = HKEY_CURRENT_USER;

  // Opens an existing key by its path from the root (\Software\X\,
  // backslashes at either end optional); nothing is ever created.
  bool OpenKeyReadOnly(const std::string& key);
  // Value names are matched in any case, as the registry does.
  bool ValueExists(const std::string& name) const;
  std::string ReadString(const std::string& name) const;
  void CloseKey();

 private:
  std::map<std::string, std::string> values_;  // by lower-cased name
  bool open_ = false;
};

}  // namespace vcl
